// The program's windows on the screen: every text readable whole, every window inside the
// screen, and the tool windows (the spectrum windows too) back at their place and size.
#include "tests/app/program/program_fixture.h"
#include "tests/app/program/text_fit.h"

#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "app/sfs/uf_sfs.h"
#include "foundation/print/bk_special.h"
#include "instrument/stagewin/axo_windows.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QPointer>
#include <QScreen>
#include <QTabWidget>

#include <functional>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

QRect free_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The margins the screen's frame gives the window.
QMargins frame_of(const QWidget* w)
{
    const QRect g = w->geometry(), f = w->frameGeometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

struct Mode {
    sonavix::TFlatSpeedButton* Tf_main::*button;
    const char* name;
};
const Mode modes[] = {{&Tf_main::bsw_amode, "A-mode"}, {&Tf_main::bsw_bmode, "B-mode"}, {&Tf_main::bsw_mmode, "M-mode"},
                      {&Tf_main::bsw_ctmode, "CT-mode"}, {&Tf_main::bsw_SFS, "SFS"}};

void choose(const Mode& m)
{
    sonavix::TFlatSpeedButton* b = f_main->*m.button;
    b->set_Down(true);
    f_main->modeshow(b);
}

} // namespace

// Walks the program's windows on the screen the tests run on (1920 x 1080, and 1366 x 768 in
// a registration of its own) and gathers every text the user cannot read whole: cut, out of
// view or covered, the tabs and what the diagrams paint included. Expert mode shows the most.
class TextWalkTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_program();
        ASSERT_NE(f_main, nullptr);
        koenner = true;
        f_config->cb_preset->setChecked(true);
        f_config->fb_setClick();
        f_main->show();
        f_main->show_it();
        settle();
        come_up = f_main->geometry();
    }

    void TearDown() override
    {
        EXPECT_TRUE(found.empty()) << found.size() << " texts cut, out of view or covered:\n" << joined(found);
        ProgramTest::TearDown();
    }

    void check(QWidget* w, const QString& where)
    {
        settle();
        for (const std::string& p : text_fit::problems(w, where))
            found.push_back(p);
    }

    // Every tab of the main window in every mode.
    void walk_modes(const QString& where)
    {
        for (const Mode& m : modes) {
            choose(m);
            QTabWidget* tabs = f_main->PC_main;
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                check(f_main, where + QLatin1Char('/') + QString::fromLatin1(m.name) + QLatin1Char('/') + tabs->tabText(i).trimmed());
            }
        }
    }

    // The sizes a user has the main window in: as it comes up, and filling the screen.
    void walk_sizes(const std::function<void(const QString&)>& walk)
    {
        f_main->setGeometry(come_up);
        walk(QStringLiteral("%1x%2").arg(come_up.width()).arg(come_up.height()));
        const QRect full = TFautoform::fit_place(free_area(), free_area(), frame_of(f_main));
        f_main->setGeometry(full);
        walk(QStringLiteral("%1x%2").arg(full.width()).arg(full.height()));
        f_main->setGeometry(come_up);
        settle();
    }

    // "Echoscope" on "Simulation" and the A-scan running: the red label is up.
    void simulate()
    {
        f_main->rg_ascanonline->set_ItemIndex(1);
        press_measure();
        for (int i = 0; i < 10; ++i)
            tick(50000);
        ASSERT_TRUE(f_main->l_simulation->isVisibleTo(f_main));
    }

    // Walks the main window once, as soon as ready() holds while run() blocks, then lets
    // leave() end the run.
    void walk_during(const QString& where, const std::function<void()>& run, std::function<bool()> ready,
                     std::function<void()> leave)
    {
        bool walked = false;
        auto* t = new QTimer(f_main);
        QPointer<QTimer> runner = t;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, t, [=, this, &walked] {
            clock.advance_us(20000);
            if (!ready())
                return;
            t->stop();
            walked = true;
            check(f_main, where);
            leave();
        });
        t->start();
        script.answer(sonavix::mb_yes); // "Start Scans?"
        run();
        delete runner.data();
        EXPECT_TRUE(walked) << where.toStdString() << ": the run ended before it was walked";
        script.clear();
    }

    std::vector<std::string> found;
    QRect come_up;
};

TEST_F(TextWalkTest, MainWindowInEveryModeAndTab)
{
    walk_sizes([this](const QString& size) { walk_modes(size + QStringLiteral(" online")); });
    ASSERT_NO_FATAL_FAILURE(simulate());
    // Every diagram's cursors and their read-outs shown; in the A-scan diagrams the first cursor
    // near the right end, where the "FFT range" box lies.
    for (QWidget* page : {static_cast<QWidget*>(f_main), static_cast<QWidget*>(f_fft)}) {
        for (Tfr_dia* fr : page->findChildren<Tfr_dia*>())
            fr->cb_cursor->setChecked(true);
        for (Tfr_2dia* fr : page->findChildren<Tfr_2dia*>())
            fr->cb_cursor->setChecked(true);
    }
    for (Tfr_diaf* fr : {f_ascan->fr_dia1, f_bmode->fr_dia1, f_ct->fr_dia1, f_sfs->fr_dia1}) {
        double lo = 0, hi = 0;
        fr->Scope->XAxis()->currentRange(lo, hi);
        fr->Scope->Cursors()->Items(0)->setPosition(lo + 0.9 * (hi - lo), 0);
    }
    walk_sizes([this](const QString& size) { walk_modes(size + QStringLiteral(" simulation")); });
}

// During every kind of run, in simulation (the red label up) and at a line break where the
// run has one: the top bar with the run's buttons, the scanner panel's run rows.
TEST_F(TextWalkTest, MainWindowDuringEveryRun)
{
    ASSERT_NO_FATAL_FAILURE(simulate());
    script.clear();
    for (const Mode& m : {modes[1], modes[2]}) {
        choose(m);
        int passes = 0;
        walk_during(
            QStringLiteral("%1 run").arg(QString::fromLatin1(m.name)),
            [] {
                f_bmode->bsw_start->set_Down(true);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            },
            [&passes] { return f_bmode->bsw_start->Down() && ++passes > 50; },
            [] {
                f_bmode->bsw_start->set_Down(false);
                f_bmode->bsw_startClick(f_bmode->bsw_start);
            });
    }

    choose(modes[3]);
    f_ct->cb_linebreak->setChecked(true);
    walk_during(
        QStringLiteral("CT run, line break"), [] { f_ct->b_startClick(f_ct->b_start); },
        [] { return f_ct->bsw_break->Down(); }, [] { f_ct->b_cancelClick(f_ct->b_cancel); });
    f_ct->cb_linebreak->setChecked(false);

    // The line scan waits at its first shot, the angle scan after its first arc.
    choose(modes[4]);
    f_sfs->cb_shotbreak->setChecked(true);
    walk_during(
        QStringLiteral("line scan, shot break"), [] { f_sfs->startClick(1); }, [] { return f_sfs->bsw_break->Down(); },
        [] { f_sfs->b_cancelClick(f_sfs->b_cancel); });
    f_sfs->cb_shotbreak->setChecked(false);
    f_sfs->cb_linebreak->setChecked(true);
    walk_during(
        QStringLiteral("angle scan, line break"), [] { f_sfs->startClick(2); }, [] { return f_sfs->bsw_break->Down(); },
        [] { f_sfs->b_cancelClick(f_sfs->b_cancel); });
    f_sfs->cb_linebreak->setChecked(false);
}

TEST_F(TextWalkTest, EveryToolWindow)
{
    // The control window with the statistics of a running measurement.
    f_orvi->show();
    press_measure();
    for (int i = 0; i < 40; ++i)
        tick(50000);
    for (QWidget* w : std::initializer_list<QWidget*>{f_orvi, f_params, f_config, f_presets, f_axodef, f_fft, f_hilbert,
                                                      f_cepstrum, f_def}) {
        ASSERT_NE(w, nullptr);
        w->show();
        check(w, w->objectName());
        w->hide();
    }
    // The about box and the message window with the longest text the program shows in it.
    const std::function<int(QDialog*)> runner = Tf_about::modal_runner;
    Tf_about::modal_runner = [this](QDialog* box) {
        box->show();
        check(box, QStringLiteral("about box"));
        box->hide();
        return 0;
    };
    oabout2.show();
    Tf_about::modal_runner = runner;
    omessage->show(product_name, QStringLiteral("program is closing\rsaving data"));
    ASSERT_NE(omessage->form(), nullptr);
    check(omessage->form(), QStringLiteral("message window"));
    omessage->close();
    // The stage's move-test window with all of its panels: it scrolls them on a small screen.
    ASSERT_NE(f_axomove, nullptr);
    f_axomove->show();
    if (!f_axomove->bp_usbopen->checked())
        f_axomove->bp_usbopen->Click();
    ASSERT_FALSE(f_axomove->cp_moving->isHidden());
    settle();
    EXPECT_TRUE(free_area().contains(f_axomove->frameGeometry()));
    check(f_axomove, f_axomove->objectName());
    f_axomove->hide();
}

TEST_F(ProgramTest, SpectrumWindowsKeepTheirPlaceAndSize)
{
    start_program();
    const QRect fft(40, 60, 700, 420), hilbert(90, 110, 640, 380), cepstrum(140, 160, 600, 360);
    f_fft->setGeometry(fft);
    f_hilbert->setGeometry(hilbert);
    f_cepstrum->setGeometry(cepstrum);
    close_program();
    for (const char* section : {"f_fft", "f_hilbert", "f_cepstrum"})
        EXPECT_NE(ini_value(QString::fromLatin1(section), QStringLiteral("width")), QStringLiteral("<none>")) << section;

    start_program();
    EXPECT_EQ(f_fft->geometry(), fft);
    EXPECT_EQ(f_hilbert->geometry(), hilbert);
    EXPECT_EQ(f_cepstrum->geometry(), cepstrum);
    EXPECT_EQ(f_hilbert->windowTitle(), QStringLiteral("Hilbert"));
}

// The windows that are larger than a small screen come up inside it.
TEST_F(ProgramTest, ToolWindowsComeUpInsideTheScreen)
{
    start_program();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget* w : std::initializer_list<QWidget*>{f_main, f_orvi, f_params, f_axodef, f_fft}) {
        w->resize(avail.width() + 300, avail.height() + 300);
        w->hide();
        w->show();
        EXPECT_TRUE(avail.contains(w->frameGeometry())) << w->objectName().toStdString();
        if (w != f_main)
            w->hide();
    }
}
