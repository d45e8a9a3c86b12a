// The main window's "Scanner" tab in the whole program on the virtual stage: moves by a path and
// an angle, the zero point against the X end switch, the currents, and the "Scanner" panel.
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "instrument/stage/k_axo.h"
#include "tests/app/program/program_fixture.h"

#include <cstdlib>

namespace {

class ScannerTabTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (auto& a : lab->stage.axes) {
            a = sonavix::emu::StageAxis{};
        }
        lab->stage.clear_move_log();
        start_program();
        ASSERT_TRUE(o_axo && f_main && f_main->scanner_tab);
        ASSERT_FALSE(o_axo->simul);
        tab = f_main->scanner_tab;
        // 5000 nm per step on X: 16 mm a revolution of 200 steps in 1/16 steps.
        o_axo->ax(1).slope = 16000;
        o_axo->calc_resolutions();
        ASSERT_EQ(o_axo->ax(1).mindist, 5000);
        lab->stage.clear_move_log();
        script.clear();
    }

    // Moves of the X axis the controller made since the log was cleared.
    std::vector<sonavix::emu::StageMoveRecord> x_moves() const
    {
        std::vector<sonavix::emu::StageMoveRecord> out;
        for (const auto& m : lab->stage.move_log())
            if (m.axis == 0)
                out.push_back(m);
        return out;
    }

    bool told(const QString& text) const
    {
        for (const auto& a : script.asked())
            if (a.kind == sonavix::ScriptedUi::Kind::Message && a.text == text)
                return true;
        return false;
    }

    Tscannertab* tab = nullptr;
};

} // namespace

TEST_F(ScannerTabTest, TabIsShownOnlyWhileTheStageIsOnline)
{
    const int i = f_main->PC_main->indexOf(f_main->ts_scanner);
    EXPECT_TRUE(f_main->PC_main->isTabVisible(i));
    f_main->rg_ctonline->set_ItemIndex(1); // "Simulation"
    EXPECT_FALSE(f_main->PC_main->isTabVisible(i));
    f_main->rg_ctonline->set_ItemIndex(0);
    EXPECT_TRUE(f_main->PC_main->isTabVisible(i));
    // A picture of the tab as the user sees it.
    f_main->PC_main->setCurrentIndex(i);
    QApplication::processEvents();
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/app");
    QDir().mkpath(out);
    EXPECT_TRUE(f_main->grab().save(out + QStringLiteral("/scanner_tab.png")));
}

TEST_F(ScannerTabTest, MovePathGoesByTheLengthInTheChosenDirectionAndThePanelShowsIt)
{
    tab->ev_length->set_value(80);
    tab->rg_direction->set_ItemIndex(0); // "Left"
    tab->b_movepath->click();
    EXPECT_EQ(o_axo->aktpos()[0], -80000000);
    ASSERT_EQ(x_moves().size(), 1u);
    EXPECT_EQ(x_moves()[0].steps, 16000);
    EXPECT_EQ(f_main->cp_scannerstatus->sv_xpos->l0_text(), QStringLiteral("-80.00mm"));

    // "Right" from the new zero: the current place is the zero point of each move.
    const int dir_left = x_moves()[0].dir;
    tab->ev_length->set_value(12.5);
    tab->rg_direction->set_ItemIndex(1);
    tab->b_movepath->click();
    EXPECT_EQ(o_axo->aktpos()[0], 12500000);
    ASSERT_EQ(x_moves().size(), 2u);
    EXPECT_EQ(x_moves()[1].steps, 2500);
    EXPECT_EQ(x_moves()[1].dir, -dir_left);
    EXPECT_EQ(f_main->cp_scannerstatus->sv_xpos->l0_text(), QStringLiteral("12.50mm"));
    // The move switched its axis on; afterwards the currents follow the box (off).
    for (const auto& a : lab->stage.axes)
        EXPECT_FALSE(a.current_on);
}

TEST_F(ScannerTabTest, MoveAngleTurnsZAtTheAngleOfItsSteps)
{
    tab->ev_angle->set_value(24);
    tab->rg_direction->set_ItemIndex(1);
    tab->b_moveangle->click();
    const int z = std::lrint(angle_to_z(24.0f));
    ASSERT_GT(z, 0);
    ASSERT_FALSE(lab->stage.move_log().empty());
    const auto m = lab->stage.move_log().back();
    EXPECT_EQ(m.axis, 2);
    EXPECT_EQ(m.steps, Taxo::weg_to_sw(o_axo->ax(3).mindist, z));
    EXPECT_NEAR(z_to_angle(float(o_axo->aktpos()[2])), 24.0f, 0.2f);
    EXPECT_EQ(f_main->cp_scannerstatus->sv_ypos->l0_text().left(4), QStringLiteral("24.0"));
}

TEST_F(ScannerTabTest, CurrentBoxSwitchesAllAxes)
{
    tab->cb_allcurrent->setChecked(true);
    for (const auto& a : lab->stage.axes)
        EXPECT_TRUE(a.current_on);
    // A move leaves them on while the box is checked.
    tab->ev_length->set_value(5);
    tab->b_movepath->click();
    for (const auto& a : lab->stage.axes)
        EXPECT_TRUE(a.current_on);
    tab->cb_allcurrent->setChecked(false);
    for (const auto& a : lab->stage.axes)
        EXPECT_FALSE(a.current_on);
}

TEST_F(ScannerTabTest, MoveToZeroWithoutEndSwitchGivesUpAfterSixAttempts)
{
    lab->stage.force_switch(0, 0, false);
    lab->stage.force_switch(0, 1, false);
    tab->ev_zeropath->set_value(50);
    tab->b_move2zero->click();
    // Six drives against the switch, no move to the zero path.
    const auto moves = x_moves();
    ASSERT_EQ(moves.size(), std::size_t(Tscannertab::zero_attempts));
    for (const auto& m : moves)
        EXPECT_EQ(m.steps, Taxo::weg_to_sw(5000, drive_to_end_nm));
    EXPECT_TRUE(told(QStringLiteral("ZeroPoint not reached")));
    EXPECT_FALSE(told(QStringLiteral("ZeroPoint reached")));
    lab->stage.force_switch(0, 0, std::nullopt);
    lab->stage.force_switch(0, 1, std::nullopt);
}

TEST_F(ScannerTabTest, DefinedZeroPathBringsMoveToZeroBackToTheSamePlace)
{
    // End switches 100 mm either side of where the stage stands.
    lab->stage.axes[0].limit_plus = 20000;
    lab->stage.axes[0].limit_minus = -20000;
    lab->stage.axes[0].position = 6000; // 30 mm off the middle
    const std::int64_t start = lab->stage.axes[0].position;
    tab->rg_zerodir->set_ItemIndex(0); // "Left"
    tab->b_defzero->click();
    EXPECT_TRUE(told(QStringLiteral("New ZeroPoint was defined")));
    // The switch lies 130 mm or 70 mm away, whichever end "Left" drives to; the stage is back.
    const double zp = tab->ev_zeropath->value();
    EXPECT_TRUE(std::fabs(zp) == 130 || std::fabs(zp) == 70) << zp;
    EXPECT_LT(zp, 0); // "Left" is the negative side of X
    EXPECT_EQ(lab->stage.axes[0].position, start);
    EXPECT_EQ(o_axo->aktpos()[0], 0);

    // From anywhere, "Move to zero point" finds the switch and comes back the zero path.
    lab->stage.axes[0].position = -3000;
    script.clear();
    tab->b_move2zero->click();
    EXPECT_TRUE(told(QStringLiteral("ZeroPoint reached")));
    EXPECT_EQ(lab->stage.axes[0].position, start);
    EXPECT_EQ(o_axo->aktpos(), (int3arr{0, 0, 0}));
    EXPECT_EQ(f_main->cp_scannerstatus->sv_xpos->l0_text(), QStringLiteral("0.00mm"));
}

TEST_F(ScannerTabTest, DefineZeroWithoutSwitchKeepsTheZeroPath)
{
    lab->stage.force_switch(0, 0, false);
    lab->stage.force_switch(0, 1, false);
    tab->ev_zeropath->set_value(42);
    tab->b_defzero->click();
    EXPECT_TRUE(told(QStringLiteral("New ZeroPoint could not defined")));
    EXPECT_EQ(tab->ev_zeropath->value(), 42);
    lab->stage.force_switch(0, 0, std::nullopt);
    lab->stage.force_switch(0, 1, std::nullopt);
}
