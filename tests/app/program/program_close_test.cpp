// Closing the main window while a run goes: the run ends as its own Cancel or Stop ends it,
// with the stage stopped and what it changed put back, and then the program closes as it does
// when idle, writing the user's settings, not the run's.
#include "tests/app/program/program_fixture.h"

#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/stage/k_axo.h"

#include <QCloseEvent>
#include <QPointer>

#include <functional>

namespace {

void choose(sonavix::TFlatSpeedButton* Tf_main::*button)
{
    sonavix::TFlatSpeedButton* b = f_main->*button;
    b->set_Down(true);
    f_main->modeshow(b);
}

bool stage_moves() { return sonavix::emu::virtual_lab()->stage.moving_axis() >= 0; }

struct RunCase {
    const char* what;
    std::function<void()> prepare; // the mode and the run's settings
    std::function<void()> start;   // blocks while the run goes
    std::function<bool()> ready;   // the run is where the close comes
    const char* ended_by = nullptr; // the run's own final message, when it has one
};

} // namespace

class CloseDuringRunTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The virtual stage keeps the time line of its moves across programs of this process.
        clock.advance_us(std::int64_t{3600} * 1'000'000);
    }

    // The user's own values of what the runs borrow.
    void set_user_values()
    {
        f_ascan->cb_dia2->setChecked(true);
        f_ct->cb_dia12->set_checked(true);
        f_sfs->cb_dia12->set_checked(true);
        f_orvi->set_rg_trigger(0);
        f_main->cb_diaautosave->setChecked(false);
    }

    // Runs start() and closes the main window by its close event once ready() holds.
    // True when the close came while the run went.
    bool close_during(const RunCase& c)
    {
        bool closed = false;
        auto* t = new QTimer(f_main);
        QPointer<QTimer> timer = t;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, t, [&, t] {
            clock.advance_us(5000);
            if (!RunHold::active() || !c.ready())
                return;
            t->stop();
            closed = true;
            // The same event the title bar's close gives the window.
            QCloseEvent e;
            QApplication::sendEvent(f_main, &e);
            EXPECT_FALSE(e.isAccepted()) << "the window closed under the run";
        });
        t->start();
        c.start();
        delete timer.data();
        return closed;
    }
};

TEST_F(CloseDuringRunTest, EveryRunEndsThroughItsOwnCleanUpAndTheUsersSettingsAreWritten)
{
    const RunCase cases[] = {
        {"CT continuous",
         [] {
             choose(&Tf_main::bsw_ctmode);
             f_ct->ev_length->set_value(20);
             f_ct->ev_accu->set_value(1);
             f_ct->ev_angle->set_value(20);
             f_ct->cb_externaltrigger->setChecked(true);
             f_ct->cb_ctresults->setChecked(false);
             f_ct->rg_ctorg->set_ItemIndex(0);
         },
         [] { f_ct->b_startClick(f_ct->b_start); }, [] { return scan_active && scan_nr >= 1 && stage_moves(); }, "CT canceled!"},
        {"CT step by step",
         [] {
             choose(&Tf_main::bsw_ctmode);
             f_ct->ev_length->set_value(20);
             f_ct->ev_accu->set_value(1);
             f_ct->ev_angle->set_value(20);
             f_ct->cb_externaltrigger->setChecked(false);
             scan_nr = 0;
         },
         [] { f_ct->b_startClick(f_ct->b_start); }, [] { return scan_nr >= 1; }, "CT canceled!"},
        {"B-scan",
         [] {
             choose(&Tf_main::bsw_bmode);
             f_bmode->rg_scantyp->set_ItemIndex(0);
         },
         [] {
             f_bmode->bsw_start->set_Down(true);
             f_bmode->bsw_startClick(f_bmode->bsw_start);
         },
         [passes = 0]() mutable { return ++passes > 20; }},
        {"B-scan on the stage's trigger",
         [] {
             choose(&Tf_main::bsw_bmode);
             f_bmode->rg_scantyp->set_ItemIndex(1);
             f_bmode->cb_externaltrigger->setChecked(true);
         },
         [] {
             f_bmode->bsw_start->set_Down(true);
             f_bmode->bsw_startClick(f_bmode->bsw_start);
         },
         [] { return scan_active && stage_moves(); }},
        {"M-scan", [] { choose(&Tf_main::bsw_mmode); },
         [] {
             f_bmode->bsw_start->set_Down(true);
             f_bmode->bsw_startClick(f_bmode->bsw_start);
         },
         [passes = 0]() mutable { return ++passes > 20; }},
        {"line scan", [] { choose(&Tf_main::bsw_SFS); }, [] { f_sfs->startClick(1); },
         [] { return scan_active && stage_moves(); }},
        {"angle scan", [] { choose(&Tf_main::bsw_SFS); }, [] { f_sfs->startClick(2); },
         [] { return scan_active && stage_moves(); }},
        {"trigger test", [] {}, [] { f_orvi->b_triggertestClick(f_orvi->b_triggertest); }, stage_moves},
        {"Scanner tab move",
         [] {
             f_main->scanner_tab->ev_length->set_value(100);
             f_main->scanner_tab->ev_speed->set_value(1);
         },
         [] { f_main->scanner_tab->b_movepathClick(); }, stage_moves},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        start_program();
        ASSERT_NE(f_main, nullptr);
        set_user_values();
        c.prepare();
        script.clear();
        script.answer(sonavix::mb_yes); // "Start Scans?"
        lab->stage.clear_move_log();

        const bool closed = close_during(c);
        std::string asked;
        for (const auto& a : script.asked())
            asked += a.text.toStdString() + "\n";
        ASSERT_TRUE(closed) << "the run ended before the close; asked:\n" << asked;
        // The run's own end, and only then the program's.
        if (c.ended_by) {
            bool said = false;
            for (const auto& a : script.asked())
                said = said || a.text == QLatin1String(c.ended_by);
            EXPECT_TRUE(said);
        }
        ASSERT_NE(f_main, nullptr) << "closed inside the run";
        EXPECT_FALSE(RunHold::active());
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(f_main, nullptr) << "the program did not close after the run";
        if (f_main)
            close_program();

        // The stage stopped with its trigger output off.
        lab->stage.advance_to(clock.now_us());
        EXPECT_EQ(lab->stage.moving_axis(), -1);
        EXPECT_FALSE(lab->stage.trigger_output());
        // The settings hold the user's values, and the main window's own.
        EXPECT_EQ(ini_value(QStringLiteral("f_ascan"), QStringLiteral("cb_dia2_checked")), QStringLiteral("1"));
        EXPECT_EQ(ini_value(QStringLiteral("f_ct"), QStringLiteral("cb_dia12_checked")), QStringLiteral("1"));
        EXPECT_EQ(ini_value(QStringLiteral("f_sfs"), QStringLiteral("cb_dia12_checked")), QStringLiteral("1"));
        EXPECT_EQ(ini_value(QStringLiteral("f_orvi"), QStringLiteral("rg_trigger")), QStringLiteral("0"));
        EXPECT_NE(ini_value(QStringLiteral("f_main"), QStringLiteral("width")), QStringLiteral("<none>"));
        QFile::remove(prog + QStringLiteral("sonavix.ini"));
    }
}
