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
#include <map>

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

namespace {

enum class Way { finish, stop, cancel, close };
const char* const way_names[] = {"finish", "stop", "cancel", "close"};

// The stored values of the control window, the A-scan page, the spectrum windows and the stage's
// move window, without their places on the screen.
std::map<QString, QString> stored_values(const QString& ini_file)
{
    std::map<QString, QString> values;
    TBmeminifile f(ini_file);
    static const QStringList place = {QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("width"),
                                      QStringLiteral("height"), QStringLiteral("windowstate")};
    static const QStringList windows = {QStringLiteral("f_orvi"), QStringLiteral("f_ascan"), QStringLiteral("f_fft"),
                                        QStringLiteral("f_hilbert"), QStringLiteral("f_cepstrum"), QStringLiteral("f_axomove")};
    for (const QString& section : f.ReadSections()) {
        if (!windows.contains(section))
            continue;
        for (const QString& key : f.ReadSection(section))
            if (!place.contains(key))
                values[section + QStringLiteral("/") + key] = f.ReadString(section, key, QString());
    }
    return values;
}

std::string unattended_told_text()
{
    return sonavix::unattended_told().join(QLatin1Char('\n')).toStdString();
}

// A CT of the given length and angle step that writes no result files.
void small_ct(double length, double angle, bool continuous)
{
    choose(&Tf_main::bsw_ctmode);
    f_ct->ev_length->set_value(length);
    f_ct->ev_accu->set_value(1);
    f_ct->ev_angle->set_value(angle);
    f_ct->cb_externaltrigger->setChecked(continuous);
    f_ct->cb_ctresults->setChecked(false);
    f_ct->rg_ctorg->set_ItemIndex(0);
    scan_nr = 0;
}

} // namespace

// A run sets the control window up for itself (acquisition type, trigger, front switches, the
// ring) and the A-scan page's filter: by whichever way it ends, the settings file then holds the
// values the user had before it, as after an idle session.
TEST_F(CloseDuringRunTest, EveryWayOutOfEveryRunLeavesTheUsersSettings)
{
    struct Kind {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> start;
        std::function<bool()> ready;
        std::vector<std::pair<Way, std::function<void()>>> ways; // the way and what takes it
    };
    const auto ct_cancel = [] { f_ct->b_cancelClick(f_ct->b_cancel); };
    const auto bscan_stop = [] {
        f_bmode->bsw_start->set_Down(false);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
    };
    const auto bscan_start = [] {
        f_bmode->bsw_start->set_Down(true);
        f_bmode->bsw_startClick(f_bmode->bsw_start);
    };
    const auto sfs_cancel = [] { f_sfs->b_cancelClick(f_sfs->b_cancel); };
    const auto small_bscan = [](int kind) {
        choose(&Tf_main::bsw_bmode);
        f_bmode->rg_scantyp->set_ItemIndex(kind == 0 ? 0 : 1);
        f_bmode->cb_externaltrigger->setChecked(kind == 2);
        f_bmode->ev_ctwidth->set_value(10);
        f_bmode->ev_ctaccu->set_value(2);
    };
    const auto small_sfs = [] {
        choose(&Tf_main::bsw_SFS);
        f_sfs->ev_length->set_value(5);
        f_sfs->ev_accul->set_value(1);
        f_sfs->ev_lineoffset->set_value(40);
        f_sfs->ev_width->set_value(5);
        f_sfs->ev_accuw->set_value(1);
        f_sfs->ev_anganz->set_value(1);
        f_sfs->ev_anglelength->set_value(5);
    };
    const auto passes = [](int n) { return [n, k = 0]() mutable { return ++k > n; }; };
    const Kind kinds[] = {
        {"CT step and shoot", [] { small_ct(4, 90, false); }, [] { f_ct->b_startClick(f_ct->b_start); },
         [] { return scan_nr >= 1; }, {{Way::finish, nullptr}, {Way::cancel, ct_cancel}, {Way::close, nullptr}}},
        {"CT continuous", [] { small_ct(4, 90, true); }, [] { f_ct->b_startClick(f_ct->b_start); },
         [] { return scan_active && stage_moves(); }, {{Way::finish, nullptr}, {Way::cancel, ct_cancel}, {Way::close, nullptr}}},
        {"B-scan free", [&] { small_bscan(0); }, bscan_start, passes(20), {{Way::stop, bscan_stop}, {Way::close, nullptr}}},
        {"B-scan step and shoot", [&] { small_bscan(1); }, bscan_start, [] { return stage_moves(); },
         {{Way::finish, nullptr}, {Way::stop, bscan_stop}, {Way::close, nullptr}}},
        {"B-scan continuous", [&] { small_bscan(2); }, bscan_start, [] { return scan_active && stage_moves(); },
         {{Way::finish, nullptr}, {Way::stop, bscan_stop}, {Way::close, nullptr}}},
        {"M-scan", [] { choose(&Tf_main::bsw_mmode); }, bscan_start, passes(20), {{Way::stop, bscan_stop}, {Way::close, nullptr}}},
        {"line scan", small_sfs, [] { f_sfs->startClick(1); }, [] { return scan_active && stage_moves(); },
         {{Way::finish, nullptr}, {Way::cancel, sfs_cancel}, {Way::close, nullptr}}},
        {"angle scan", small_sfs, [] { f_sfs->startClick(2); }, [] { return scan_active && stage_moves(); },
         {{Way::finish, nullptr}, {Way::cancel, sfs_cancel}, {Way::close, nullptr}}},
        {"trigger test", [] {}, [] { f_orvi->b_triggertestClick(f_orvi->b_triggertest); }, stage_moves,
         {{Way::finish, nullptr}, {Way::cancel, [] { o_axo->move_stop(); }}, {Way::close, nullptr}}},
    };

    // The user's values, as an idle session leaves them.
    const QString ini = prog + QStringLiteral("sonavix.ini");
    auto file = [&ini] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto put = [&ini](const QByteArray& bytes) {
        QFile f(ini);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    start_program();
    set_user_values();
    f_orvi->ev_spldauer->set_value(3);
    f_orvi->ev_scanz->set_value(2);
    close_program();
    const QByteArray users = file();
    ASSERT_EQ(stored_values(ini).at(QStringLiteral("f_orvi/rg_typ")), QStringLiteral("1"));

    for (const Kind& k : kinds) {
        // The run's choices, set by the user in an idle session.
        ASSERT_TRUE(put(users));
        start_program();
        k.prepare();
        close_program();
        const QByteArray chosen = file();
        const std::map<QString, QString> before = stored_values(ini);
        for (const auto& [way, take] : k.ways) {
            SCOPED_TRACE(std::string(k.what) + ", " + way_names[static_cast<int>(way)]);
            ASSERT_TRUE(put(chosen));
            start_program();
            ASSERT_NE(f_main, nullptr);
            k.prepare();
            script.clear();
            script.answer(sonavix::mb_yes); // "Start Scans?"
            lab->stage.clear_move_log();
            bool went = false, taken = false;
            auto* t = new QTimer(f_main);
            QPointer<QTimer> timer = t;
            t->setInterval(0);
            const Way w = way;
            const std::function<void()> act = take;
            QObject::connect(t, &QTimer::timeout, t, [&, t, w, act] {
                clock.advance_us(5000);
                if (!RunHold::active())
                    return;
                went = true;
                if (w == Way::finish || !k.ready())
                    return;
                t->stop();
                taken = true;
                if (w == Way::close) {
                    QCloseEvent e;
                    QApplication::sendEvent(f_main, &e);
                } else {
                    act();
                }
            });
            t->start();
            k.start();
            delete timer.data();
            EXPECT_TRUE(went);
            EXPECT_TRUE(way == Way::finish || taken) << "the run ended before it was ended";
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            if (f_main)
                close_program();
            for (const auto& [key, value] : stored_values(ini)) {
                const auto was = before.find(key);
                EXPECT_TRUE(was != before.end() && was->second == value)
                    << key.toStdString() << ": " << (was == before.end() ? std::string("<none>") : was->second.toStdString())
                    << " -> " << value.toStdString();
            }
        }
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
    auto ct_step = [] { small_ct(20, 20, false); };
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
    const auto back = qScopeGuard([] {
        give_signals_back();
        sonavix::set_unattended(false);
    });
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
            small_ct(20, 20, true);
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
            // Nobody answers after a signal: the run's final box is said, not asked.
            bool told = false;
            for (const QString& t : sonavix::unattended_told())
                told = told || t.contains(QLatin1String("CT canceled!"));
            EXPECT_TRUE(told) << unattended_told_text();
            for (const auto& a : script.asked())
                EXPECT_NE(a.text, QLatin1String("CT canceled!")) << "a box waited for an answer after the signal";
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
        sonavix::set_unattended(false);
    }
}
