// The program's windows on a small screen: every text readable whole, every window inside the
// screen, and the tool windows (the spectrum windows too) back at their place and size.
#include "tests/app/program/program_fixture.h"
#include "tests/app/program/text_fit.h"

#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/stagewin/axo_windows.h"
#include "platform/flatbutton/flatbutton.h"

#include <QScreen>
#include <QTabWidget>

namespace {

// The free area of a 1366 x 768 screen below a panel of 30 pixels.
const QRect small_screen(0, 30, 1366, 738);

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

void fit_small(QWidget* w)
{
    w->setGeometry(TFautoform::fit_place(w->geometry(), small_screen));
    settle();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

} // namespace

TEST_F(ProgramTest, EveryTextOfEveryWindowFitsItsRoomOnASmallScreen)
{
    start_program();
    koenner = true;
    f_main->show_it();
    fit_small(f_main);
    std::vector<std::string> found;
    auto check = [&](QWidget* w, const QString& where) {
        settle();
        for (const std::string& p : text_fit::problems(w, where))
            found.push_back(p);
    };
    struct Mode {
        sonavix::TFlatSpeedButton* button;
        const char* name;
    };
    const Mode modes[] = {{f_main->bsw_amode, "A-mode"},
                          {f_main->bsw_bmode, "B-mode"},
                          {f_main->bsw_ctmode, "CT-mode"},
                          {f_main->bsw_SFS, "SFS"}};
    for (const Mode& m : modes) {
        m.button->set_Down(true);
        f_main->modeshow(m.button);
        QTabWidget* tabs = f_main->PC_main;
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            check(f_main, QString::fromLatin1(m.name) + QLatin1Char('/') + tabs->tabText(i).trimmed());
        }
    }
    // The button bars of running scans: Cancel and a waiting Break in the widths the runs give.
    using sonavix::vcl::set_width;
    set_width(f_ct->b_start, 0);
    set_width(f_ct->b_cancel, 70);
    set_width(f_ct->bsw_break, 80);
    f_ct->bsw_break->set_Caption(QStringLiteral("Continue Shot"));
    for (QWidget* b : {static_cast<QWidget*>(f_ct->b_cancel), static_cast<QWidget*>(f_ct->bsw_break)})
        b->show();
    f_ct->fit_buttons();
    f_main->bsw_ctmode->set_Down(true);
    f_main->modeshow(f_main->bsw_ctmode);
    check(f_main, QStringLiteral("CT-mode running"));
    set_width(f_sfs->b_startls, 0);
    set_width(f_sfs->b_startas, 0);
    set_width(f_sfs->b_cancel, 70);
    set_width(f_sfs->bsw_break, 80);
    f_sfs->bsw_break->set_Caption(QStringLiteral("Continue lines"));
    for (QWidget* b : {static_cast<QWidget*>(f_sfs->b_cancel), static_cast<QWidget*>(f_sfs->bsw_break)})
        b->show();
    f_sfs->fit_buttons();
    f_main->bsw_SFS->set_Down(true);
    f_main->modeshow(f_main->bsw_SFS);
    check(f_main, QStringLiteral("SFS running"));

    for (QWidget* w : std::initializer_list<QWidget*>{f_orvi, f_params, f_config, f_presets, f_axodef, f_fft}) {
        ASSERT_NE(w, nullptr);
        w->show();
        fit_small(w);
        check(w, w->objectName());
        w->hide();
    }
    // The stage's move-test window with all of its panels: it scrolls them on this screen.
    ASSERT_NE(f_axomove, nullptr);
    f_axomove->show();
    if (!f_axomove->bp_usbopen->checked())
        f_axomove->bp_usbopen->Click();
    ASSERT_FALSE(f_axomove->cp_moving->isHidden());
    fit_small(f_axomove);
    EXPECT_TRUE(small_screen.contains(f_axomove->geometry()));
    check(f_axomove, f_axomove->objectName());
    f_axomove->hide();
    EXPECT_TRUE(found.empty()) << found.size() << " texts cut or covered:\n" << joined(found);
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
