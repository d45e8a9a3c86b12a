// The main window's "Scanner" tab in the whole program on the virtual stage: moves by a path and
// an angle, the zero point against the X end switch, the currents, and the "Scanner" panel.
#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/stage/k_axo.h"
#include "tests/app/program/program_fixture.h"

#include <QTimer>

#include <cstdlib>
#include <functional>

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

// A run holds the stage from its Start to its last return move. While the stage moves for the
// run, the Scanner tab's controls (and the control window's, the move-test window's and the
// main window's measure) take no input, and "Move Path" reached all the same moves nothing and
// keeps the zero point; the run returns to where it started and nothing else moved. Afterwards
// every control is back.
TEST_F(ScannerTabTest, RunsHoldTheStageAndTheScannerTabWaits)
{
    struct Kind {
        const char* what;
        std::function<void()> run;
        bool returns; // the run comes back to its start point
    };
    auto ct = [this](bool continuous) {
        if (mode_nr != 4) {
            f_main->bsw_ctmode->set_Down(true);
            f_main->modeshow(f_main->bsw_ctmode);
        }
        f_ct->ev_length->set_value(10);
        f_ct->ev_accu->set_value(1);
        f_ct->ev_angle->set_value(90);
        f_ct->cb_externaltrigger->setChecked(continuous);
        script.answer(sonavix::mb_yes);
        script.cancel_save();
        f_ct->b_startClick(f_ct->b_start);
    };
    auto sfs = [this](int kind) {
        if (mode_nr != 6) {
            f_main->bsw_SFS->set_Down(true);
            f_main->modeshow(f_main->bsw_SFS);
        }
        f_sfs->ev_length->set_value(kind == 1 ? 10 : 5);
        f_sfs->ev_accul->set_value(0.5);
        f_sfs->cb_centerl->setChecked(kind == 1);
        f_sfs->ev_acculvaluechanged();
        f_sfs->rg_direction->set_ItemIndex(1);
        f_sfs->ev_lineoffset->set_value(40);
        f_sfs->ev_width->set_value(20);
        f_sfs->ev_accuw->set_value(0.5);
        f_sfs->ev_anganz->set_value(2);
        f_sfs->ev_anglelength->set_value(20);
        script.answer(sonavix::mb_yes);
        f_sfs->startClick(kind);
    };
    const Kind kinds[] = {
        {"B-scan",
         [] {
             f_main->bsw_bmode->set_Down(true);
             f_main->modeshow(f_main->bsw_bmode);
             f_bmode->rg_scantyp->set_ItemIndex(1);
             f_bmode->cb_externaltrigger->setChecked(true);
             f_bmode->ev_ctwidth->set_value(10);
             f_bmode->ev_ctaccu->set_value(1);
             f_bmode->ev_ctspeed->set_value(100);
             f_bmode->bsw_start->set_Down(true);
             f_bmode->bsw_startClick(f_bmode->bsw_start);
         },
         true},
        {"CT step by step", [&] { ct(false); }, true},
        {"CT continuous", [&] { ct(true); }, true},
        {"sound-field line", [&] { sfs(1); }, true},
        {"sound-field angle", [&] { sfs(2); }, true},
        {"trigger test",
         [] {
             f_ct->ev_length->set_value(10);
             f_ct->ev_accu->set_value(0.5);
             f_orvi->b_triggertest->click();
         },
         false},
    };
    tab->ev_length->set_value(7); // 1400 steps: a move none of the runs makes
    tab->rg_direction->set_ItemIndex(1);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        script.clear();
        lab->stage.clear_move_log();
        const std::int64_t x0 = lab->stage.axes[0].position;
        bool tried = false;
        bool locked = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (tried || lab->stage.moving_axis() < 0)
                return;
            tried = true;
            locked = !tab->b_movepath->isEnabled() && !tab->b_move2zero->isEnabled() && !tab->cb_allcurrent->isEnabled() &&
                     !f_main->bsw_measure->isEnabled() && !f_orvi->b_triggertest->isEnabled() &&
                     !f_axomove->cp_moving->isEnabled() && !f_axomove->b_fixoff->isEnabled() &&
                     !f_main->fb_refreshfront->isEnabled();
            tab->b_movepathClick();
            f_axomove->b_zeroClick();
        });
        during.start(0);
        k.run();
        during.stop();
        EXPECT_TRUE(tried);
        EXPECT_TRUE(locked);
        for (const auto& m : lab->stage.move_log())
            EXPECT_NE(m.steps, 1400);
        if (k.returns) {
            EXPECT_EQ(lab->stage.axes[0].position, x0);
            EXPECT_EQ(o_axo->aktpos()[0], 0);
        }
        EXPECT_TRUE(tab->b_movepath->isEnabled());
        EXPECT_TRUE(tab->cb_allcurrent->isEnabled());
        EXPECT_TRUE(f_orvi->b_triggertest->isEnabled());
        EXPECT_TRUE(f_axomove->cp_moving->isEnabled());
        EXPECT_TRUE(f_main->fb_refreshfront->isEnabled());
    }
    // The trigger test's rows: one for each of its 21 pulses.
    EXPECT_EQ(f_orvi->sv_trig2->l1_text(), QStringLiteral("21"));
    EXPECT_EQ(f_orvi->sv_trig2->l2_text(), QStringLiteral("20"));
    // Once no run holds it, the tab moves the stage again.
    lab->stage.clear_move_log();
    tab->b_movepath->click();
    ASSERT_EQ(x_moves().size(), 1u);
    EXPECT_EQ(x_moves()[0].steps, 1400);
}
