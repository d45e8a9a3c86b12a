#include "app/scanner/scanner_panel.h"
#include "app/scanner/u_scanner.h"
#include "instrument/stage/axo_wire.h"

#include "tests/instrument/stagewin/stagewin_fixture.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

r_axis z_axis(int mindist, int steps)
{
    r_axis a;
    a.slope = mindist * steps * 16 / 1000;
    a.steps = steps;
    calc_axis(a);
    a.mindist = mindist;
    return a;
}

// The stage with its windows as the program's o_axo, a Scanner panel, and a fixed "now".
class ScannerTest : public StageWindowTest {
protected:
    void SetUp() override
    {
        StageWindowTest::SetUp();
        o_axo = axo.get();
        panel = new Tscannerpanel();
        sonavix::vcl::set_width(panel, 150);
        sonavix::vcl::set_height(panel, 200);
        scanner_panel = panel;
        scan_starttime = -1.0;
        scan_nr = 0;
        scan_last = 0;
        scan_zpos = {0, 0, 0};
        set_scan_now_source([this] { return now; });
    }
    void TearDown() override
    {
        set_scan_now_source(nullptr);
        scan_starttime = -1.0;
        delete panel;
        o_axo = nullptr;
        StageWindowTest::TearDown();
    }
    // Command bytes the controller got among those of interest.
    Bytes sent_of(std::initializer_list<std::uint8_t> wanted) const
    {
        Bytes out;
        for (std::uint8_t b : mc.received_bytes())
            if (std::find(wanted.begin(), wanted.end(), b) != wanted.end())
                out.push_back(b);
        return out;
    }

    Tscannerpanel* panel = nullptr;
    double now = 45000.25; // 2023-03-15 06:00
};

} // namespace

// ---- pure parts

TEST(ScannerAngle, AngleAndZOfTheRotationAxis)
{
    // 1/16 steps of a 6 mm pitch, 200 steps a turn: 0.1125 degrees a step, shown as 112
    // millidegrees; the conversion takes the exact angle (a turn is 3200 steps, not 3214).
    const r_axis z = z_axis(1875, 200);
    ASSERT_EQ(z.minangle, 112);
    const struct {
        float angle;
        float z_nm;
    } cases[] = {{0, 0}, {90, 1500000}, {-90, -1500000}, {0.1125f, 1875}, {-360, -6000000}, {336, 5600000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(angle_to_z(z, c.angle), c.z_nm, std::fabs(c.z_nm) * 1e-6 + 1e-3);
        EXPECT_NEAR(z_to_angle(z, angle_to_z(z, c.angle)), c.angle, 1e-4);
    }
    EXPECT_LT(angle_to_z(z, -0.5f), 0);
    EXPECT_EQ(std::lrint(angle_to_z(z, 0)), 0);
    // An axis without step data gives 0, not a number that cannot be rounded.
    EXPECT_EQ(angle_to_z(z_axis(1875, 0), 90), 0.0f);
    EXPECT_EQ(z_to_angle(z_axis(0, 200), 1000), 0.0f);
    // Without a stage object there is no axis.
    ASSERT_EQ(o_axo, nullptr);
    EXPECT_EQ(angle_to_z(90.0f), 0.0f);
    EXPECT_EQ(z_to_angle(1000.0f), 0.0f);
    EXPECT_FALSE(all_axes_current(true));
    EXPECT_FALSE(drive_x_to_end(true));
    refresh_scanner(true); // nothing to refresh, nothing to show
}

TEST(ScannerDateTime, DaysSince1899AndElapsedText)
{
    EXPECT_DOUBLE_EQ(to_date_time(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(to_date_time(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_DOUBLE_EQ(to_date_time(QDateTime(QDate(2015, 6, 9), QTime(6, 0))), 42164.25);
    const double t0 = 42164.25;
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {1, "00:00:01"}, {3725, "01:02:05"}, {86399, "23:59:59"},
                 {90000, "01:00:00"}, // a day and an hour: the time of day of the difference
                 {-5, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(elapsed_time_text(t0, t0 + c.seconds / 86400.0), c.text) << c.seconds;
    // The program's clock by default.
    set_scan_now_source(nullptr);
    EXPECT_NEAR(scan_now(), to_date_time(QDateTime::currentDateTime()), 1.0 / 86400);
}

TEST(ScannerLooks, ControllerStatesAndReductionColours)
{
    const struct {
        int state;
        const char* text;
        std::int32_t colour;
    } cases[] = {{0, "polling", 2995300},   {1, "PC moving", 1127142}, {2, "manual moving", 1127142},
                 {3, "data", 0x00FFFF},     {4, "connected", 0x00FFFF}, {5, "undefined", 1127142},
                 {6, "no send", 1127142},   {7, "not defined", 1127142}, {255, "not defined", 1127142}};
    for (const auto& c : cases) {
        const mcstatus_look m = mcstatus_look_of(c.state);
        EXPECT_EQ(m.text, c.text) << c.state;
        EXPECT_EQ(m.colour, c.colour) << c.state;
    }
    EXPECT_EQ(reduce_colour("max", 77), 1127142);
    EXPECT_EQ(reduce_colour("min", 77), 0x00FFFF);
    EXPECT_EQ(reduce_colour("", 77), 77);
}

// ---- stage actions on the virtual stage

TEST_F(ScannerTest, AllAxesCurrentSwitchesXYZInOrderAndGivesTheResultOfZ)
{
    open_stage();
    EXPECT_TRUE(all_axes_current(true));
    EXPECT_EQ(sent_of({9, 10, 11, 12, 13, 14}), (Bytes{9, 11, 13}));
    for (const auto& a : mc.axes)
        EXPECT_TRUE(a.current_on);

    mc.clear_received();
    EXPECT_TRUE(all_axes_current(false));
    EXPECT_EQ(sent_of({9, 10, 11, 12, 13, 14}), (Bytes{10, 12, 14}));
    EXPECT_FALSE(axo->ax(1).enabled || axo->ax(2).enabled || axo->ax(3).enabled);

    // X refused: still true, the result is that of Z.
    mc.refuse[9] = {1, 1};
    EXPECT_TRUE(all_axes_current(true));
    EXPECT_FALSE(axo->ax(1).enabled);
    EXPECT_TRUE(axo->ax(3).enabled);
    // Z refused: false although X and Y are on.
    all_axes_current(false);
    mc.refuse[13] = {1, 1};
    EXPECT_FALSE(all_axes_current(true));
    EXPECT_TRUE(axo->ax(1).enabled && axo->ax(2).enabled);
    EXPECT_EQ(axo->err(), axo_err_fix_current);
}

TEST_F(ScannerTest, DriveXToEndStopsAtAnEndSwitch)
{
    open_stage();
    for (auto& a : mc.axes) {
        a.current_on = true;
        a.limit_plus = 3000;
        a.limit_minus = -3000;
    }
    ASSERT_TRUE(drive_x_to_end(true));
    ASSERT_FALSE(mc.move_log().empty());
    EXPECT_EQ(mc.move_log().back().axis, 0);
    EXPECT_GT(axo->aktpos()[0], 0);
    EXPECT_TRUE(axo->eps(1));
    EXPECT_FALSE(axo->eps(-1));

    mc.clear_move_log();
    ASSERT_TRUE(drive_x_to_end(false));
    ASSERT_EQ(mc.move_log().size(), 1u);
    EXPECT_EQ(mc.move_log()[0].axis, 0);
    EXPECT_LT(axo->aktpos()[0], 0);
    EXPECT_TRUE(axo->eps(-1));
    EXPECT_FALSE(axo->eps(1));

    // The link gone: the move ends without a switch.
    axo->close();
    mc.unplug();
    axo->ax(1).endswitch = {false, false};
    EXPECT_FALSE(drive_x_to_end(true));
}

TEST_F(ScannerTest, RefreshReadsSwitchesOnlyWhenAsked)
{
    open_stage();
    refresh_scanner(false);
    // The state, then the live position (which asks for the state again before the counter).
    EXPECT_EQ(sent_of({17, 100, 18, 19}), (Bytes{100, 100, 19}));
    EXPECT_EQ(panel->sv_mcstatus->l0_text(), "polling");
    mc.clear_received();
    mc.force_switch(0, 0, true);
    refresh_scanner(true);
    EXPECT_EQ(sent_of({17, 100, 18, 19}), (Bytes{17, 100, 100, 19}));
    EXPECT_TRUE(axo->ax(1).endswitch[0]);
}

// ---- the panel

TEST_F(ScannerTest, PanelShowsPositionAndAngle)
{
    open_stage();
    // Simulation: the run's target position, not the stage's.
    axo->simul = true;
    scan_zpos = {12345678, 0, static_cast<std::int32_t>(std::lrint(angle_to_z(45.0f)))};
    show_scanner_status();
    EXPECT_EQ(panel->sv_xpos->l0_text(), "12.35mm");
    EXPECT_EQ(panel->sv_ypos->l0_text(), QString::fromUtf8("45.0\xc2\xb0"));
    use_german_locale();
    scan_zpos[0] = -500000;
    scan_zpos[2] = static_cast<std::int32_t>(std::lrint(angle_to_z(-12.5f)));
    show_scanner_status();
    EXPECT_EQ(panel->sv_xpos->l0_text(), "-0,50mm");
    EXPECT_EQ(panel->sv_ypos->l0_text(), QString::fromUtf8("-12,5\xc2\xb0"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Online: the stage's position.
    axo->simul = false;
    mc.axes[0].current_on = true;
    ASSERT_EQ(axo->move_it(100, 1, 100 * 1875, nullptr), 0);
    refresh_scanner(true);
    EXPECT_EQ(axo->aktpos()[0], 187500);
    EXPECT_EQ(panel->sv_xpos->l0_text(), "0.19mm");
    EXPECT_EQ(panel->sv_ypos->l0_text(), QString::fromUtf8("0.0\xc2\xb0"));
}

TEST_F(ScannerTest, PanelShowsControllerStateAndEndSwitches)
{
    open_stage();
    for (const int s : {0, 1, 3, 4, 6}) {
        axo->MCstatus = static_cast<TMCS>(s);
        show_scanner_status();
        EXPECT_EQ(panel->sv_mcstatus->l0_text(), mcstatus_look_of(s).text);
        EXPECT_EQ(panel->sv_mcstatus->farbpanel_color(), mcstatus_look_of(s).colour);
    }
    // X's switch 0 ends the negative travel while the axis runs in its default direction.
    mc.force_switch(0, 0, true);
    refresh_scanner(true);
    EXPECT_EQ(panel->sv_endpos->l1_color(), axo_colour_active); // Left
    EXPECT_EQ(panel->sv_endpos->l2_color(), axo_colour_ok);     // Right
    EXPECT_EQ(panel->sv_endpos->l1_text(), "Left");
    axo->ax(1).direction = 1; // inverted axis: switch 0 ends the positive travel
    show_scanner_status();
    EXPECT_EQ(panel->sv_endpos->l1_color(), axo_colour_ok);
    EXPECT_EQ(panel->sv_endpos->l2_color(), axo_colour_active);
}

TEST_F(ScannerTest, CurrentCellsFollowTheMoveTestWindowsReduction)
{
    const TColor neutral = 0x00123456;
    panel->sv_current1->set_l0_color(neutral);
    const struct {
        int x_item, z_item;
        TColor trans, rotat;
    } cases[] = {{-1, -1, neutral, neutral}, {0, -1, 1127142, neutral}, {1, 0, 0x00FFFF, 1127142},
                 {-1, 1, neutral, 0x00FFFF}};
    for (const auto& c : cases) {
        mv->rg_xreduce->set_ItemIndex(c.x_item);
        mv->rg_zreduce->set_ItemIndex(c.z_item);
        mv->rg_yreduce->set_ItemIndex(0); // Y plays no part
        show_scanner_status();
        EXPECT_EQ(panel->sv_current->l0_color(), c.trans) << c.x_item;
        EXPECT_EQ(panel->sv_current->l1_color(), c.rotat) << c.z_item;
    }
    EXPECT_EQ(panel->sv_current->l0_text(), "Trans.");
    EXPECT_EQ(panel->sv_current->l1_text(), "Rotat.");
    EXPECT_EQ(panel->sv_current1->l0_text(), "Current");
}

TEST_F(ScannerTest, ScanLineOnlyWhileAScanRuns)
{
    show_scanner_status();
    EXPECT_TRUE(panel->sv_scaninfo->isHidden());
    EXPECT_TRUE(panel->sv_shots->isHidden());
    const int idle_height = panel->height();
    EXPECT_LT(idle_height, 200); // fits its cells

    scan_starttime = now - 3725.0 / 86400;
    scan_nr = 2;
    scan_last = 16;
    panel->sv_scaninfo->set_l2_text("old");
    show_scanner_status();
    EXPECT_FALSE(panel->sv_scaninfo->isHidden());
    EXPECT_EQ(panel->sv_scaninfo->l0_text(), "Scan : 3|17");
    EXPECT_EQ(panel->sv_scaninfo->l1_text(), "time = 01:02:05");
    EXPECT_EQ(panel->sv_scaninfo->l2_text(), "");
    EXPECT_GT(panel->height(), idle_height); // the panel makes room for it

    now += 10.0 / 86400;
    show_scanner_status();
    EXPECT_EQ(panel->sv_scaninfo->l1_text(), "time = 01:02:15");

    scan_starttime = -1.0;
    show_scanner_status();
    EXPECT_TRUE(panel->sv_scaninfo->isHidden());
    EXPECT_EQ(panel->height(), idle_height);

    const QString base = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    if (!base.isEmpty()) {
        scan_starttime = now - 65.0 / 86400;
        show_scanner_status();
        QDir().mkpath(base + "/app");
        panel->grab().save(base + "/app/scanner_panel.png");
    }
}

TEST_F(ScannerTest, NoPanelNothingToFill)
{
    delete panel;
    panel = nullptr;
    EXPECT_EQ(scanner_panel, nullptr); // a freed panel leaves no dangling pointer
    show_scanner_status();
    auto* other = new Tscannerpanel();
    auto* second = new Tscannerpanel();
    scanner_panel = other;
    delete second; // freeing another panel leaves the global alone
    EXPECT_EQ(scanner_panel, other);
    delete other;
    EXPECT_EQ(scanner_panel, nullptr);
}
