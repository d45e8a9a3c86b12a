// Closing the main window while a run goes: the run ends as its own Cancel or Stop ends it,
// with the stage stopped and what it changed put back, and then the program closes as it does
// when idle, writing the user's settings, not the run's.
#include "tests/app/program/program_fixture.h"

#include "app/bmode/uf_bmode.h"
#include "app/program/close_request.h"
#include "app/ct/uf_ct.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_tab.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/stage/k_axo.h"

#include <QCloseEvent>
#include <QPointer>
#include <QScopeGuard>

#include <csignal>
#include <cstring>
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

    // The program has ended after the call that ran the run returned: nothing but the event
    // loop is left to carry out a close that was kept.
    bool program_ended()
    {
        for (int i = 0; i < 50 && f_main; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return f_main == nullptr;
    }

    // Runs start() with the clock moving on at every turn of the event loop; act() runs at each
    // turn while a run holds the stage until it returns true.
    void run_with(const std::function<void()>& start, const std::function<bool()>& act)
    {
        auto* t = new QTimer(f_main);
        QPointer<QTimer> timer = t;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, t, [&, t] {
            clock.advance_us(5000);
            if (RunHold::active() && act())
                t->stop();
        });
        t->start();
        start();
        delete timer.data();
    }

    void expect_settings_written()
    {
        EXPECT_EQ(ini_value(QStringLiteral("f_ascan"), QStringLiteral("cb_dia2_checked")), QStringLiteral("1"));
        EXPECT_EQ(ini_value(QStringLiteral("f_orvi"), QStringLiteral("rg_trigger")), QStringLiteral("0"));
        EXPECT_NE(ini_value(QStringLiteral("f_main"), QStringLiteral("width")), QStringLiteral("<none>"));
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

// A close given while a box of the program is up (its modal loop runs; under X the window
// under it takes no close) is kept and carried out once the box is answered: a run's start
// question then starts no run, a run's final box lets the program close after it, the Exit
// question's No does not undo the close.
TEST_F(CloseDuringRunTest, CloseWhileABoxIsUpIsCarriedOutOnceItIsAnswered)
{
    struct BoxCase {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> start;
        std::function<void()> act; // at the first turn of the run's loop (may be empty)
        const char* box;           // the close comes while a box showing this is up
        bool run_starts;           // the stage sets off
    };
    auto ct_step = [] {
        choose(&Tf_main::bsw_ctmode);
        f_ct->ev_length->set_value(20);
        f_ct->ev_accu->set_value(1);
        f_ct->ev_angle->set_value(20);
        f_ct->cb_externaltrigger->setChecked(false);
        f_ct->cb_ctresults->setChecked(false);
        f_ct->rg_ctorg->set_ItemIndex(0);
        scan_nr = 0;
    };
    const BoxCase cases[] = {
        {"CT: its start question", ct_step, [] { f_ct->b_startClick(f_ct->b_start); }, {}, "Start Scans?", false},
        {"line scan: its start question", [] { choose(&Tf_main::bsw_SFS); }, [] { f_sfs->startClick(1); }, {}, "Start Scans?", false},
        {"angle scan: its start question", [] { choose(&Tf_main::bsw_SFS); }, [] { f_sfs->startClick(2); }, {}, "Start Scans?", false},
        {"CT: its final box", ct_step, [] { f_ct->b_startClick(f_ct->b_start); }, [] { f_ct->b_cancelClick(f_ct->b_cancel); },
         "CT canceled!", true},
        {"line scan: its final box", [] { choose(&Tf_main::bsw_SFS); }, [] { f_sfs->startClick(1); },
         [] { f_sfs->b_cancelClick(f_sfs->b_cancel); }, "Scan canceled", true},
        {"the Exit question, answered No", [] {}, [] { f_main->m_exitClick(); }, {}, "Exit program  now?", false},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        start_program();
        ASSERT_NE(f_main, nullptr);
        set_user_values();
        c.prepare();
        script.clear();
        script.answer(sonavix::mb_yes); // the start question; No for the Exit question
        if (QString::fromLatin1(c.box).startsWith(QLatin1String("Exit"))) {
            script.clear();
            script.answer(sonavix::mb_no);
        }
        bool closed = false;
        script.while_open([&](const sonavix::ScriptedUi::Asked& a) {
            if (closed || !a.text.contains(QLatin1String(c.box)) || !f_main)
                return;
            closed = true;
            f_main->close();
            // Kept, not done under the box.
            EXPECT_NE(f_main, nullptr);
            EXPECT_TRUE(f_main->isVisible());
        });
        lab->stage.clear_move_log();
        bool acted = false;
        run_with(c.start, [&] {
            if (!acted && c.act && stage_moves()) {
                acted = true;
                c.act();
            }
            return acted || !c.act;
        });
        script.while_open(nullptr);
        std::string asked;
        for (const auto& a : script.asked())
            asked += a.text.toStdString() + "\n";
        ASSERT_TRUE(closed) << "no box showed \"" << c.box << "\"; asked:\n" << asked;
        EXPECT_EQ(!lab->stage.move_log().empty(), c.run_starts) << asked;
        if (!c.run_starts) {
            for (const auto& a : script.asked())
                EXPECT_FALSE(a.text.contains(QLatin1String("finished")) || a.text.contains(QLatin1String("canceled")))
                    << "the run started: " << a.text.toStdString();
        }
        EXPECT_TRUE(program_ended()) << "the close was lost; asked:\n" << asked;
        if (f_main)
            close_program();
        lab->stage.advance_to(clock.now_us());
        EXPECT_EQ(lab->stage.moving_axis(), -1);
        expect_settings_written();
        QFile::remove(prog + QStringLiteral("sonavix.ini"));
    }

    // A close given while the start shows its warning (a signal: the window is not shown yet):
    // the program comes up and closes.
    SCOPED_TRACE("the start's warning");
    lab->orvi.external_trigger_switch = true;
    script.clear();
    bool closed = false;
    script.while_open([&](const sonavix::ScriptedUi::Asked& a) {
        if (closed || !a.text.contains(QLatin1String("external trigger switch")) || !f_main)
            return;
        closed = true;
        f_main->ask_close();
        EXPECT_NE(f_main, nullptr);
    });
    TFautoform::create<Tf_main>(nullptr);
    script.while_open(nullptr);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(program_ended());
    EXPECT_NE(ini_value(QStringLiteral("f_main"), QStringLiteral("width")), QStringLiteral("<none>"));
}

// SIGTERM, SIGINT and SIGHUP take the path of the window's close: during a run the run ends
// through its own clean-up, then the program closes and writes the user's settings.
TEST_F(CloseDuringRunTest, SignalsCloseAsTheWindowsCloseDoes)
{
    take_signals_as_close();
    const auto back = qScopeGuard([] { give_signals_back(); });
    struct SignalCase {
        int signal;
        bool during_run;
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, false}, {SIGTERM, false}};
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.during_run ? " during a CT" : " while idle"));
        start_program();
        ASSERT_NE(f_main, nullptr);
        set_user_values();
        script.clear();
        if (c.during_run) {
            choose(&Tf_main::bsw_ctmode);
            f_ct->ev_length->set_value(20);
            f_ct->ev_accu->set_value(1);
            f_ct->ev_angle->set_value(20);
            f_ct->cb_externaltrigger->setChecked(true);
            f_ct->cb_ctresults->setChecked(false);
            f_ct->rg_ctorg->set_ItemIndex(0);
            script.answer(sonavix::mb_yes);
            bool sent = false;
            run_with([] { f_ct->b_startClick(f_ct->b_start); }, [&] {
                if (!sent && scan_active && stage_moves()) {
                    sent = true;
                    std::raise(c.signal);
                }
                return false;
            });
            ASSERT_TRUE(sent);
            bool cancelled = false;
            for (const auto& a : script.asked())
                cancelled = cancelled || a.text == QLatin1String("CT canceled!");
            EXPECT_TRUE(cancelled) << "the CT did not end as its Cancel ends it";
        } else {
            std::raise(c.signal);
        }
        EXPECT_TRUE(program_ended());
        if (f_main)
            close_program();
        lab->stage.advance_to(clock.now_us());
        EXPECT_EQ(lab->stage.moving_axis(), -1);
        EXPECT_FALSE(lab->stage.trigger_output());
        expect_settings_written();
        QFile::remove(prog + QStringLiteral("sonavix.ini"));
    }
}
