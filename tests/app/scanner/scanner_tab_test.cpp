// The main window's "Scanner" tab in the whole program on the virtual stage: moves by a path and
// an angle, the zero point against the X end switch, the currents, and the "Scanner" panel.
#include "app/bmode/uf_bmode.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/uf_ct.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "app/settings/uf_presets.h"
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/k_axo.h"
#include "instrument/stagewin/uf_axomove.h"
#include "platform/flatpanel/updown.h"
#include "tests/app/program/program_fixture.h"

#include <QAction>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace {

// The user's mouse, through the application as a real click goes: a disabled control takes none.
void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A click near the left edge: on a check box's or radio button's mark, inside any button.
void user_click(QWidget* w)
{
    const QPoint at(std::min(8, w->width() / 2), w->height() / 2);
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
}

void user_double_click(QWidget* w)
{
    const QPoint at(std::min(8, w->width() / 2), w->height() / 2);
    // A handler may rebuild the control.
    QPointer<QWidget> alive(w);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        if (alive)
            mouse(w, t, at);
}

// A click on an arrow of a number field: up, or down at the top of its range.
void user_step(Tev* ev)
{
    sonavix::TUpDown* u = ev->UpDown;
    const auto arrow = ev->value() < ev->valmax() ? sonavix::TUpDown::btNext : sonavix::TUpDown::btPrev;
    QPoint at(u->width() - 2, u->height() / 2);
    for (int x = 0; x < u->width(); ++x)
        if (u->button_at(QPoint(x, at.y())) == arrow) {
            at.setX(x);
            break;
        }
    mouse(u, QEvent::MouseButtonPress, at);
    mouse(u, QEvent::MouseButtonRelease, at);
}

// The item of a radio group that is not chosen.
void user_choose_other(Trg* rg) { user_click(rg->button(rg->ItemIndex() == 1 ? 2 % rg->Items().size() : 1)); }

// What a menu or a shortcut does with an item: a disabled one is not triggered.
void user_trigger(QAction* a)
{
    if (a->isEnabled())
        a->trigger();
}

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

    // The kinds of run, each started as the user starts it.
    struct RunKind {
        const char* what;
        std::function<void()> run;
        bool returns;     // the run comes back to its start point
        bool stage_moves; // else it runs until its start button stops it
        QWidget* stop;    // the run's own stop or cancel
    };

    std::vector<RunKind> run_kinds()
    {
        auto bmode = [](int mode, int scan, bool external) {
            return [=] {
                sonavix::TFlatSpeedButton* b = mode == 3 ? f_main->bsw_mmode : f_main->bsw_bmode;
                b->set_Down(true);
                f_main->modeshow(b);
                f_bmode->rg_scantyp->set_ItemIndex(scan);
                f_bmode->cb_externaltrigger->setChecked(external);
                f_bmode->ev_ctwidth->set_value(10);
                f_bmode->ev_ctaccu->set_value(1);
                f_bmode->ev_ctspeed->set_value(100);
                f_bmode->bsw_start->set_Down(true);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            };
        };
        QWidget* b_stop = f_bmode->bsw_start;
        auto ct = [this](bool continuous) {
            return [=, this] {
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
        };
        auto sfs = [this](int kind) {
            return [=, this] {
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
        };
        auto trigger_test = [] {
            f_main->bsw_amode->set_Down(true);
            f_main->modeshow(f_main->bsw_amode);
            f_ct->ev_length->set_value(10);
            f_ct->ev_accu->set_value(0.5);
            f_orvi->b_triggertest->click();
        };
        return {
            {"B-scan continuous", bmode(2, 1, true), true, true, b_stop},
            {"B-scan step and shoot", bmode(2, 1, false), true, true, b_stop},
            {"B-scan free", bmode(2, 0, false), true, false, b_stop},
            {"M-scan", bmode(3, 0, false), true, false, b_stop},
            {"CT step by step", ct(false), true, true, f_ct->b_cancel},
            {"CT continuous", ct(true), true, true, f_ct->b_cancel},
            {"sound-field line", sfs(1), true, true, f_sfs->b_cancel},
            {"sound-field angle", sfs(2), true, true, f_sfs->b_cancel},
            {"trigger test", trigger_test, false, true, nullptr},
        };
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

// "Cancel moving" during "Move to zero point" ends the attempts with the move it stopped.
TEST_F(ScannerTabTest, CancelMovingEndsTheAttemptsToReachZero)
{
    lab->stage.force_switch(0, 0, false);
    lab->stage.force_switch(0, 1, false);
    bool stopped = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (!stopped && lab->stage.moving_axis() == 0) {
            EXPECT_TRUE(tab->b_movecancel->isEnabled());
            tab->b_movecancel->click();
            stopped = true;
        }
    });
    t.start(0);
    tab->b_move2zero->click();
    t.stop();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(x_moves().size(), 1u);
    EXPECT_TRUE(told(QStringLiteral("ZeroPoint not reached")));
    lab->stage.force_switch(0, 0, std::nullopt);
    lab->stage.force_switch(0, 1, std::nullopt);
}

// What waits for a run (the program's close) runs once the run's hold is gone, its clean-up
// after the release included; the run is asked to stop once, and no other run starts meanwhile.
TEST_F(ScannerTabTest, WhatWaitsForARunFollowsTheEndOfItsHold)
{
    EXPECT_FALSE(RunHold::end_then([] {})); // no run
    int stops = 0, after = 0;
    {
        RunHold hold;
        hold.on_end([&] { ++stops; });
        EXPECT_TRUE(RunHold::end_then([&] { ++after; }));
        EXPECT_TRUE(RunHold::end_then([&] { ++after; }));
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(RunHold().refused());
        hold.release();
        QApplication::processEvents();
        EXPECT_EQ(after, 0);
    }
    EXPECT_EQ(after, 0); // from the event loop, once the handler has returned
    QApplication::processEvents();
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(RunHold::ending());
    {
        // Asked for after the release: the run has ended, only its clean-up is awaited.
        RunHold hold;
        hold.on_end([&] { ++stops; });
        hold.release();
        EXPECT_TRUE(RunHold::end_then([&] { ++after; }));
    }
    QApplication::processEvents();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(after, 2);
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

// "Move to zero point" ends the zero path away from the switch of "Zero Point Direction",
// whatever the sign of the zero path: the default +50, a negative one, or the signed one "Define
// zero point" stored. The stage stands off both switches, and a CT and a line scan start there.
TEST_F(ScannerTabTest, MoveToZeroEndsTheZeroPathOffTheSwitchInEitherDirection)
{
    struct Case {
        const char* what;
        int dir; // 0 "Left", 1 "Right"
        std::optional<double> zero_path_mm; // none: "Define zero point" sets it
    };
    const Case cases[] = {
        {"Left, +50", 0, 50.0}, {"Left, -50", 0, -50.0}, {"Left, defined", 0, std::nullopt},
        {"Right, +50", 1, 50.0}, {"Right, -50", 1, -50.0}, {"Right, defined", 1, std::nullopt},
    };
    const int steps_per_mm = 200; // 5000 nm a step
    const int direction = o_axo->ax(1).direction;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // End switches 100 mm either side of the middle; the stage 30 mm off it.
        lab->stage.axes[0].limit_plus = 20000;
        lab->stage.axes[0].limit_minus = -20000;
        lab->stage.axes[0].position = 6000;
        tab->rg_zerodir->set_ItemIndex(c.dir);
        if (c.zero_path_mm) {
            tab->ev_zeropath->set_value(*c.zero_path_mm);
        } else {
            tab->b_defzero->click();
            ASSERT_TRUE(told(QStringLiteral("New ZeroPoint was defined")));
        }
        const double zp = tab->ev_zeropath->value();
        script.clear();
        tab->b_move2zero->click();
        EXPECT_TRUE(told(QStringLiteral("ZeroPoint reached")));
        const std::int64_t x = lab->stage.axes[0].position;
        EXPECT_FALSE(lab->stage.axes[0].switch_active(0));
        EXPECT_FALSE(lab->stage.axes[0].switch_active(1));
        EXPECT_FALSE(o_axo->eps(-1) || o_axo->eps(1));
        EXPECT_EQ(o_axo->aktpos()[0], 0);
        // The switch of the chosen side lies |zero path| away, on that side of the program's X.
        const std::int64_t sw = (c.dir == 0) == (direction > 0) ? lab->stage.axes[0].limit_minus : lab->stage.axes[0].limit_plus;
        EXPECT_EQ(std::llabs(sw - x), std::llround(std::fabs(zp) * steps_per_mm));
        EXPECT_EQ((sw - x) * direction < 0, c.dir == 0);
        if (!c.zero_path_mm) {
            EXPECT_EQ(x, 6000); // back where "Define zero point" started
        }

        // A run starts from there: the first line goes 5 mm towards "Left".
        const std::vector<RunKind> runs = run_kinds();
        for (const RunKind& k : runs) {
            const std::string what = k.what;
            if (what != (c.dir == 0 ? "CT continuous" : "sound-field line"))
                continue;
            script.clear();
            k.run();
            for (const auto& a : script.asked()) {
                EXPECT_FALSE(a.text.contains(QStringLiteral("moving to start position"), Qt::CaseInsensitive)) << what;
                EXPECT_FALSE(a.text.contains(QStringLiteral("Error moving"))) << what;
            }
            if (what == "CT continuous") {
                EXPECT_TRUE(told(QStringLiteral("CT finished!")));
            }
            EXPECT_EQ(lab->stage.axes[0].position, x);
        }
    }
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
    tab->ev_length->set_value(7); // 1400 steps: a move none of the runs makes
    tab->rg_direction->set_ItemIndex(1);
    for (const RunKind& k : run_kinds()) {
        if (!k.stage_moves)
            continue;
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

// A run owns everything that feeds it: whatever the user tries on the other controls while it
// runs (its own tab's parameters, the diagram selection, Draw "Load", the other tabs, the
// control window, the menu, a resize of the window) changes neither the control nor what the
// run works with (the ring's scale, the expected shots, the positions, the channels, the
// trigger, the acquisition type, the sample rate). The run's own stop and "Cancel moving" stay
// live. Once no run holds them, every one of these gestures takes effect.
TEST_F(ScannerTabTest, RunsHoldEveryInputThatFeedsThem)
{
    struct Try {
        std::string what;
        std::function<void()> act;
        std::function<double()> value; // what the gesture changes when it is taken
    };
    auto number = [](Tev* ev) { return Try{ev->objectName().toStdString(), [ev] { user_step(ev); }, [ev] { return ev->value(); }}; };
    auto loads = [this] {
        double n = 0;
        for (const Trace& t : trace)
            n += t.text == "loading diagrams\rmoment please";
        return n;
    };
    const Try tries[] = {
        {"SFS Length", [] { user_step(f_sfs->ev_length); }, [] { return f_sfs->ev_length->value(); }},
        {"SFS Accuracy length", [] { user_step(f_sfs->ev_accul); }, [] { return f_sfs->ev_accul->value(); }},
        {"SFS center start length", [] { user_click(f_sfs->cb_centerl); }, [] { return double(f_sfs->cb_centerl->isChecked()); }},
        {"SFS Width", [] { user_step(f_sfs->ev_width); }, [] { return f_sfs->ev_width->value(); }},
        {"SFS Accuracy width", [] { user_step(f_sfs->ev_accuw); }, [] { return f_sfs->ev_accuw->value(); }},
        {"SFS Speed", [] { user_step(f_sfs->ev_speed); }, [] { return f_sfs->ev_speed->value(); }},
        {"SFS Dia 12", [] { user_click(f_sfs->cb_dia12->cb); }, [] { return double(f_sfs->cb_dia12->checked()); }},
        {"CT Length", [] { user_step(f_ct->ev_length); }, [] { return f_ct->ev_length->value(); }},
        {"CT Accuracy", [] { user_step(f_ct->ev_accu); }, [] { return f_ct->ev_accu->value(); }},
        {"CT Speed", [] { user_step(f_ct->ev_speed); }, [] { return f_ct->ev_speed->value(); }},
        {"CT Dia 12", [] { user_click(f_ct->cb_dia12->cb); }, [] { return double(f_ct->cb_dia12->checked()); }},
        {"B-mode Image width[mm]", [] { user_step(f_bmode->ev_ctwidth); }, [] { return f_bmode->ev_ctwidth->value(); }},
        {"B-mode Image width [s]", [] { user_step(f_bmode->ev_mmodewidth); }, [] { return f_bmode->ev_mmodewidth->value(); }},
        {"B-mode Direction", [] { user_choose_other(f_bmode->rg_direction); }, [] { return double(f_bmode->rg_direction->ItemIndex()); }},
        {"B-mode Dia 3", [] { user_click(f_bmode->cb_dia3); }, [] { return double(f_bmode->cb_dia3->isChecked()); }},
        {"A-scan Dia 2", [] { user_click(f_ascan->cb_dia2); }, [] { return double(f_ascan->cb_dia2->isChecked()); }},
        {"Draw Load", [] { user_click(f_main->bsw_diasload); }, loads},
        {"Params sample rate", [] { user_choose_other(f_main->rg_samplerate); }, [] { return double(f_main->rg_samplerate->ItemIndex()); }},
        number(f_main->ev_endms),
        number(f_main->ev_prf),
        number(tab->ev_length),
        {"Scanner Direction", [this] { user_choose_other(tab->rg_direction); }, [this] { return double(tab->rg_direction->ItemIndex()); }},
        number(f_orvi->ev_scanz),
        {"control window sample rate", [] { user_choose_other(f_orvi->rg_samplerate); }, [] { return double(f_orvi->rg_samplerate->ItemIndex()); }},
        {"control window sim Amode", [] { user_click(f_orvi->sv_simamode->fl_v1); },
         [this] { return double(script.count(sonavix::ScriptedUi::Kind::OpenFile)); }},
        {"preset list", [] { user_double_click(f_presets->rg_presets->button(0)); }, [this] { return double(script.asked().size()); }},
        {"menu rawsave", [] { user_trigger(f_main->m_rawsave); }, [] { return double(f_orvi->cb_rawsave->isChecked()); }},
        {"window resize",
         [] {
             f_main->resize(f_main->width() + 24, f_main->height());
             QApplication::processEvents();
         },
         nullptr},
    };
    f_presets->show_list(); // the preset list's items
    ASSERT_NE(f_presets->rg_presets->button(0), nullptr);
    auto run_state = [] {
        return std::make_tuple(o_orvi->Tarr->scan_fak, sfs_expected, pos_anz, f_orvi->ev_scanz->value(), aparaset.syncpara.sc_anz,
                               f_orvi->rg_trigger->ItemIndex(), f_orvi->rg_typ->ItemIndex(), f_orvi->rg_samplerate->ItemIndex(),
                               f_orvi->ev_spl->value(), mode_nr);
    };
    for (const RunKind& k : run_kinds()) {
        SCOPED_TRACE(k.what);
        script.clear();
        bool tried = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            const bool under_way = k.stage_moves ? lab->stage.moving_axis() >= 0 : f_bmode->bsw_start->Down();
            if (tried || !RunHold::active() || !under_way)
                return;
            tried = true;
            for (const Try& t : tries) {
                SCOPED_TRACE(t.what);
                const auto before = run_state();
                const double v = t.value ? t.value() : 0;
                t.act();
                if (t.value) {
                    EXPECT_EQ(t.value(), v);
                }
                EXPECT_EQ(run_state(), before);
            }
            EXPECT_TRUE(tab->b_movecancel->isEnabled());
            if (k.stop) {
                EXPECT_TRUE(k.stop->isEnabled());
            }
            // The free runs end by their own stop.
            if (!k.stage_moves)
                user_click(f_bmode->bsw_start);
        });
        during.start(0);
        k.run();
        during.stop();
        EXPECT_TRUE(tried);
        EXPECT_FALSE(RunHold::active());
    }
    for (const Try& t : tries) {
        if (!t.value)
            continue;
        SCOPED_TRACE(t.what);
        const double v = t.value();
        t.act();
        EXPECT_NE(t.value(), v);
    }
}

// The trigger test has no stop of its own: "Cancel moving", like the move-test window's stop,
// ends its move there and then, and the test ends as it does after a whole path.
TEST_F(ScannerTabTest, StopsOfTheStageEndTheTriggerTestsMove)
{
    for (QWidget* stop : {static_cast<QWidget*>(tab->b_movecancel), static_cast<QWidget*>(f_axomove->b_stop)}) {
        SCOPED_TRACE(qPrintable(stop->objectName()));
        f_ct->ev_length->set_value(80);
        f_ct->ev_accu->set_value(0.5);
        const QString caption = f_orvi->b_triggertest->text();
        const std::int64_t x0 = lab->stage.axes[0].position;
        bool stopped = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (stopped || lab->stage.moving_axis() < 0 || std::llabs(lab->stage.axes[0].position - x0) < 1000)
                return;
            stopped = true;
            user_click(stop);
        });
        during.start(0);
        f_orvi->b_triggertest->click();
        during.stop();
        ASSERT_TRUE(stopped);
        // 80 mm are 16000 steps; the stage stopped after some 1000.
        const std::int64_t moved = std::llabs(lab->stage.axes[0].position - x0);
        EXPECT_GE(moved, 1000);
        EXPECT_LT(moved, 8000);
        EXPECT_FALSE(RunHold::active());
        EXPECT_EQ(f_orvi->b_triggertest->text(), caption);
        EXPECT_TRUE(f_main->bsw_measure->isEnabled());
    }
}

// A run's start checks the connections as Refresh does, although its hold greys the button: a
// unit that went away since the program started is found missing there and the user is asked,
// and the held "CT control" choice does not turn the stage into a simulation.
TEST_F(ScannerTabTest, RunStartsCheckTheConnectionsThoughTheyHoldRefresh)
{
    for (const RunKind& k : run_kinds()) {
        const std::string what = k.what;
        if (what != "B-scan step and shoot" && what != "CT step by step" && what != "sound-field line")
            continue;
        SCOPED_TRACE(what);
        lab->orvi.plug();
        f_main->rg_ascanonline->set_ItemIndex(0);
        f_main->b_refreshClick();
        ASSERT_FALSE(o_orvi->Tarr->simul);
        lab->orvi.unplug();
        script.clear();
        k.run();
        int asked = 0;
        for (const auto& a : script.asked())
            asked += a.kind == sonavix::ScriptedUi::Kind::Question && a.text.contains(QStringLiteral("Repeat Connection Check"));
        EXPECT_GE(asked, 1);
        EXPECT_EQ(f_main->rg_ascanonline->ItemIndex(), 1);
        EXPECT_FALSE(o_axo->simul);
        EXPECT_FALSE(RunHold::active());
    }
    lab->orvi.plug();
}

// The hold takes every input of every window but what is live: the run's own controls, the
// stops of the stage, and what only changes the view. What the program sets on a held control
// meanwhile is what the end gives back; everything else comes back as it was.
TEST_F(ScannerTabTest, HoldGivesBackWhatTheProgramSetMeanwhile)
{
    std::map<QWidget*, bool> widgets;
    std::map<QAction*, bool> actions;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QWidget* w : top->findChildren<QWidget*>())
            widgets[w] = w->isEnabled();
        for (QAction* a : top->findChildren<QAction*>())
            actions[a] = a->isEnabled();
    }
    ASSERT_TRUE(f_main->b_refresh->isEnabled());
    ASSERT_FALSE(f_main->bsw_freeze->isEnabled());
    ASSERT_TRUE(f_main->m_getdata->isEnabled());
    {
        RunHold hold({f_ct->b_cancel});
        ASSERT_FALSE(hold.refused());
        EXPECT_TRUE(RunHold().refused());
        for (QWidget* w : std::initializer_list<QWidget*>{f_main->bsw_measure, f_main->bsw_diasload, f_sfs->ev_length, f_sfs->b_cancel,
                                                          f_orvi->b_triggertest, f_orvi->sv_simamode, f_axomove->b_fixoff})
            EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
        for (QWidget* w : std::initializer_list<QWidget*>{f_ct->b_cancel, tab->b_movecancel, f_axomove->b_stop, f_main->cp_navil->Collapser,
                                                          f_ascan->fr_dia1->cb_cursor, f_main->rg_diacolors})
            EXPECT_TRUE(w->isEnabled()) << qPrintable(w->objectName());
        EXPECT_FALSE(f_main->m_rawsave->isEnabled());
        EXPECT_TRUE(f_main->m_orvi->isEnabled());

        // The program enables one held control and disables others; the hold keeps them all.
        f_main->bsw_freeze->setEnabled(true);
        f_main->b_refresh->setEnabled(false);
        f_main->m_getdata->setEnabled(false);
        EXPECT_FALSE(f_main->bsw_freeze->isEnabled());
        EXPECT_FALSE(f_main->m_getdata->isEnabled());
    }
    EXPECT_FALSE(RunHold::active());
    EXPECT_TRUE(f_main->bsw_freeze->isEnabled());
    EXPECT_FALSE(f_main->b_refresh->isEnabled());
    EXPECT_FALSE(f_main->m_getdata->isEnabled());
    widgets.erase(f_main->bsw_freeze);
    widgets.erase(f_main->b_refresh);
    actions.erase(f_main->m_getdata);
    for (const auto& [w, enabled] : widgets)
        EXPECT_EQ(w->isEnabled(), enabled) << qPrintable(w->objectName()) << " " << w->metaObject()->className();
    for (const auto& [a, enabled] : actions)
        EXPECT_EQ(a->isEnabled(), enabled) << qPrintable(a->objectName()) << " " << qPrintable(a->text());
}
