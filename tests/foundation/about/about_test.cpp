/*
 * Checks the info box, the main window's small frame and their text helpers through the real
 * widgets. Version entries and the modification time of a program file in a temporary folder go
 * in; get_info turns them into fields of oabout, FormShow puts those on the labels, and the tests
 * compare captions, pixmaps and sizes. The branding number firma_nr and the expert flag koenner
 * are shared with the code under test, which also writes them, so the fixture sets both before a
 * test and resets them after it. The modal run is either replaced by a counter or ended by a
 * timer.
 */
#include "foundation/about/k_about.h"
#include "foundation/about/ufr_about.h"

#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/globals/bktools.h"
#include "foundation/types/bkvar.h"
#include "platform/flatpanel/flatpanel.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>

namespace {

// Gives the tail 15.6.9 in the version line; the one-digit month and day show that no zeros are
// padded.
const QDateTime file_time(QDate(2015, 6, 9), QTime(10, 11, 12));

class AboutTest : public IniFixture {
protected:
    void SetUp() override
    {
        // The base replaces the whole oreg_env(), so the version entries and the program file have
        // to come after it.
        IniFixture::SetUp();
        oreg_env().version = {{"ProductName", "sonavix"},
                              {"ProductVersion", "2.3"},
                              {"FileVersion", "2.3.0.1"},
                              {"FileDescription", "ultrasound measuring"}};
        set_program_date(file_time);
        koenner = false;
        firma_nr = 0;
        saved_runner = Tf_about::modal_runner;
        ASSERT_NE(about_box(), nullptr);
    }
    void TearDown() override
    {
        // Goes back first: a runner set by a test may hold references to that test's local
        // variables.
        Tf_about::modal_runner = saved_runner;
        // A test may have deleted the box itself; f_about is null then and the delete does
        // nothing.
        delete f_about;
        koenner = false;
        firma_nr = 0;
        IniFixture::TearDown();
    }
    // Append creates the file if it is missing and keeps an existing one, so a test can call this
    // again just to move the date. The file has to be open for setFileTime to work.
    void set_program_date(const QDateTime& t)
    {
        QFile f(oreg_env().file_name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    // Counts with isHidden, not isVisible: the box is mostly never shown in these tests, and the
    // children of a window that is not shown are not visible even when nobody hid them.
    static int shown_lines(std::initializer_list<QLabel*> lines)
    {
        int n = 0;
        for (QLabel* l : lines)
            n += l->isHidden() ? 0 : 1;
        return n;
    }

    std::function<int(QDialog*)> saved_runner;
};

// A picture of a widget for a person to look at, when the build asks for them.
void save_picture(QWidget* w, const char* name)
{
    const QString base = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    if (base.isEmpty())
        return;
    // QPixmap::save creates no folders. Its result is not checked, so a picture that cannot be
    // written fails no test.
    QDir().mkpath(base + "/foundation");
    w->grab().save(base + "/foundation/" + QString::fromLatin1(name));
}

} // namespace

TEST(AboutVersionLine, FirstTwoNumbersAndTheFileDate)
{
    const struct {
        const char* version;
        QDate date;
        const char* line;
    } cases[] = {
        {"2.3.0.1", QDate(2015, 6, 9), "2.3.15.6.9"},
        {"1.0", QDate(2015, 6, 9), "1.15.6.9"},       // no second point
        {"2.3.0.1", QDate(1999, 12, 31), "2.3.-1.12.31"},
        {"2.3.0.1", QDate(2000, 1, 1), "2.3.0.1.1"},
        {"2.3.0.1", QDate(), "2.3."},                  // no file date
        {"", QDate(2021, 11, 30), "21.11.30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compose_version_line(QString::fromLatin1(c.version), c.date), QString::fromLatin1(c.line))
            << c.version << " " << c.date.toString().toStdString();
}

TEST(AboutTimeText, LongTimeWithoutZone)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(about_time_text(QTime(13, 2, 3)), "13:02:03");
    EXPECT_EQ(about_date_text(QDate(2015, 6, 9)), "09.06.15");
    // The default locale is process-wide and this test has no fixture to restore it; it ends on
    // the one IniFixture sets as well.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(about_time_text(QTime(13, 2, 3)).contains("UTC"));
    // Only the start is compared; how the locale writes the part after the seconds stays open.
    EXPECT_TRUE(about_time_text(QTime(13, 2, 3)).startsWith("1:02:03"));
}

TEST_F(AboutTest, InfoFromTheProgramFileAndItsDate)
{
    oabout->get_info();
    EXPECT_EQ(oabout->FileVersion, "2.3.15.6.9");
    EXPECT_EQ(oabout->ProductName, "sonavix");
    EXPECT_EQ(oabout->FileDescription, "ultrasound measuring");
    // The expected text comes from the same helpers, so this checks which date is used and not how
    // the locale writes it.
    EXPECT_EQ(oabout->filedate, about_date_text(file_time.date()));
    EXPECT_EQ(oabout->filetime, about_time_text(file_time.time()));

    set_program_date(QDateTime(QDate(1999, 12, 31), QTime(23, 0)));
    // No get_info in between: get_fileversion reads the file date and the version entry afresh on
    // each call.
    EXPECT_EQ(oabout->get_fileversion(), "2.3.-1.12.31");
    oreg_env().version["FileVersion"] = "1.0";
    EXPECT_EQ(oabout->get_fileversion(), "1.-1.12.31");

    // Without the file: no date, no date part.
    QFile::remove(oreg_env().file_name);
    // The fields still hold the values of the first call; get_info has to empty them, not keep
    // them.
    oabout->get_info();
    EXPECT_TRUE(oabout->filedate.isEmpty());
    EXPECT_TRUE(oabout->filetime.isEmpty());
    EXPECT_EQ(oabout->FileVersion, "1.");
}

// FormShow takes its texts from the fields of oabout, so get_info runs again before it whenever
// the version entries or the file have changed.
TEST_F(AboutTest, FormShowTexts)
{
    oabout->get_info();
    f_about->FormShow();
    EXPECT_EQ(f_about->fp_produkt->Caption(), "sonavix");
    EXPECT_EQ(f_about->fp_fileversion->Caption(), "Software Version :  2.3.15.6.9");
    EXPECT_EQ(f_about->fp_description->Caption(), "ultrasound measuring");
    EXPECT_EQ(f_about->fp_zeit->Caption(), oabout->filedate + " / " + oabout->filetime);
    EXPECT_FALSE(f_about->fp_description->isHidden());
    EXPECT_FALSE(f_about->fp_zeit->isHidden());
    // Italic marks the expert mode, which SetUp switched off.
    EXPECT_FALSE(f_about->fp_fileversion->font().italic());
    EXPECT_EQ(f_about->width(), 350);
    EXPECT_EQ(f_about->windowTitle(), "Info");
    save_picture(f_about, "about_box.png");

    // Empty description and no file date: both lines hidden.
    oreg_env().version.remove("FileDescription");
    QFile::remove(oreg_env().file_name);
    oabout->get_info();
    f_about->FormShow();
    EXPECT_TRUE(f_about->fp_description->isHidden());
    EXPECT_TRUE(f_about->fp_zeit->isHidden());
    EXPECT_EQ(f_about->fp_fileversion->Caption(), "Software Version :  2.3.");
}

TEST_F(AboutTest, FourBrandings)
{
    // asked is the number passed in, applied the one that must result: 4 and -1 lie outside the
    // table of four and fall back to 0. contacts tells whether phone, fax and e-mail are shown,
    // which branding 3 lacks.
    const struct {
        int asked, applied, height;
        bool contacts;
    } cases[] = {{0, 0, 80, true}, {1, 1, 60, true}, {2, 2, 60, true}, {3, 3, 80, false}, {4, 0, 80, true},
                 {-1, 0, 80, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        f_about->apply_branding(c.asked);
        const about_branding& b = about_brandings()[size_t(c.applied)];
        EXPECT_EQ(firma_nr, c.applied);
        EXPECT_EQ(f_about->sv_firma->l0_text(), b.company);
        EXPECT_EQ(f_about->sv_firma->height(), c.height);
        // Pixmaps cannot be compared directly; as images they are compared by content.
        EXPECT_EQ(f_about->im_logo->pixmap().toImage(), f_about->logo_list[size_t(c.applied)].toImage());
        EXPECT_EQ(f_about->fp_addr[0]->text(), b.address[0]);
        EXPECT_EQ(f_about->fp_addr[2]->text(), b.address[2]);
        EXPECT_TRUE(f_about->fp_addr[3]->isHidden());
        EXPECT_TRUE(f_about->fp_addr[4]->isHidden());
        EXPECT_EQ(shown_lines({f_about->fp_phone, f_about->fp_fax, f_about->fp_email}), c.contacts ? 3 : 0);
        EXPECT_FALSE(f_about->fp_web->isHidden());
        for (QLabel* l : {f_about->fp_addr[0], f_about->fp_phone, f_about->fp_web})
            EXPECT_EQ(l->indent(), 100) << l->objectName().toStdString();
    }
    // A set drops duplicates, so a size of 4 proves that the four company names differ.
    std::set<QString> companies;
    for (const about_branding& b : about_brandings())
        companies.insert(b.company);
    EXPECT_EQ(companies.size(), 4u);
    EXPECT_NE(f_about->logo_list[0].toImage(), f_about->logo_list[1].toImage());

    // logo_nr does not just return a valid number, it also writes the 0 back into firma_nr.
    firma_nr = 7;
    EXPECT_EQ(oabout->logo_nr(), 0);
    EXPECT_EQ(firma_nr, 0);
    // The box still wears branding 0 from the last case (-1), so the logo must be chosen by
    // firma_nr and not by what was applied last.
    firma_nr = 2;
    EXPECT_EQ(oabout->logo_bmp32().toImage(), f_about->logo_list[2].toImage());
}

// Three conditions must hold together: expert mode, right button and Ctrl. The first presses each
// miss one of them and must leave the 3 alone.
TEST_F(AboutTest, CtrlRightClickOnTheLogoStepsTheBrandingInExpertMode)
{
    firma_nr = 3;
    f_about->FormShow();
    QTest::mousePress(f_about->im_logo, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(firma_nr, 3); // expert mode off
    koenner = true;
    QTest::mousePress(f_about->im_logo, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mousePress(f_about->im_logo, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(firma_nr, 3);
    // The step after 3, the last branding, wraps to 0; the next press gives 1.
    QTest::mousePress(f_about->im_logo, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(firma_nr, 0);
    EXPECT_EQ(f_about->sv_firma->l0_text(), about_brandings()[0].company);
    QTest::mousePress(f_about->im_logo, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(firma_nr, 1);
}

TEST_F(AboutTest, ClickOnTheVersionLineTogglesTheExpertMode)
{
    for (const bool start : {false, true}) {
        koenner = start;
        // koenner was set directly, without a click, so FormShow runs to bring the box in line
        // with it. Two clicks then lead back to the starting state.
        f_about->FormShow();
        QTest::mouseClick(f_about->fp_fileversion, Qt::LeftButton);
        EXPECT_EQ(koenner, !start);
        EXPECT_EQ(f_about->fp_fileversion->font().italic(), !start);
        QTest::mouseClick(f_about->fp_fileversion, Qt::LeftButton);
        EXPECT_EQ(koenner, start);
        EXPECT_EQ(f_about->fp_fileversion->font().italic(), start);
    }
}

TEST_F(AboutTest, WebAndMailLinesOpenThroughTheOpenerAsOneArgument)
{
    const QString out = tmp.path() + "/opened.txt";
    const QString opener = tmp.path() + "/opener.sh";
    {
        QFile f(opener);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes each argument on a line of its own, so an address split into several
        // arguments would show up as extra lines.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(out).toUtf8());
        // Closed before it is used: the text must be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!oapi)
        create_tools();
    const QString saved_opener = oapi->shell_opener;
    oapi->shell_opener = opener;
    // Until the opener has run there is no output file; that counts as an empty list, so the
    // polling below can start at once.
    const auto lines = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    };
    // The opener runs as a separate process, so its output is polled for up to 5 seconds. Waiting
    // after each click also fixes the order of the lines compared below.
    const auto wait_lines = [&](int n) { return QTest::qWaitFor([&] { return lines().size() >= n; }, 5000); };

    f_about->apply_branding(1);
    QTest::mouseClick(f_about->fp_web, Qt::LeftButton);
    ASSERT_TRUE(wait_lines(1));
    QTest::mouseClick(f_about->fp_email, Qt::LeftButton);
    ASSERT_TRUE(wait_lines(2));
    // Shell characters reach the opener as text: nothing runs them.
    f_about->fp_web->setText("x.example.org; touch '" + tmp.path() + "/ran'");
    QTest::mouseClick(f_about->fp_web, Qt::LeftButton);
    ASSERT_TRUE(wait_lines(3));
    oapi->shell_opener = saved_opener;

    const QStringList got = lines();
    EXPECT_EQ(got[0], "http://lab.example.org");
    EXPECT_EQ(got[1], "mailto:lab@example.org");
    EXPECT_EQ(got[2], "http://x.example.org; touch '" + tmp.path() + "/ran'");
    // The file would exist if a shell had run the touch command contained in the label's text.
    EXPECT_FALSE(QFile::exists(tmp.path() + "/ran"));

    // Branding 3 has no e-mail line: a click there opens nothing.
    f_about->apply_branding(3);
    f_about->fp_emailClick();
    QTest::qWait(200);
    EXPECT_EQ(lines().size(), 3);
}

TEST_F(AboutTest, ShowRunsTheBoxModallyAndDeletesNoFile)
{
    // A file of that name belongs to the user; closing the box leaves it alone.
    const QString saved_dir = QDir::currentPath();
    // With the temporary folder as current directory, a relative about.xml would mean the file
    // created here.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    QFile keep(tmp.path() + "/about.xml");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    Tf_about* box = f_about;
    bool was_modal = false;
    QString product;
    // show() blocks in the modal loop, so the checks and the closing click are queued beforehand
    // and run inside it. The results go into locals because the box is closed again when show()
    // returns.
    QTimer::singleShot(0, box, [&] {
        was_modal = box->isModal() && box->isVisible();
        product = box->fp_produkt->Caption();
        QTest::mouseClick(static_cast<QPushButton*>(box->bsw_close), Qt::LeftButton);
    });
    // A second o_about shows the same box with its own texts, read by show() itself without a
    // get_info call here.
    o_about other;
    oreg_env().version["ProductName"] = "other";
    other.show();
    EXPECT_TRUE(was_modal);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(product, "other");
    EXPECT_EQ(f_about, box); // lives on after closing
    EXPECT_TRUE(QFile::exists(tmp.path() + "/about.xml"));
    QDir::setCurrent(saved_dir);

    delete f_about;
    EXPECT_EQ(f_about, nullptr);
    EXPECT_FALSE(oabout->logo_bmp32().isNull()); // creates the box again
    EXPECT_NE(f_about, nullptr);
}

// ---- the main window's frame

TEST_F(AboutTest, FrameShowsLogoVersionAndTheClockOnRequest)
{
    firma_nr = 2;
    QDateTime now(QDate(2024, 3, 5), QTime(8, 9, 10));
    const auto saved_now = Tfr_about::now;
    // Captures the local by reference: changing now moves the frame's clock.
    Tfr_about::now = [&] { return now; };
    int shown = 0;
    // Counts the openings instead of running a modal loop, which would block the test.
    Tf_about::modal_runner = [&](QDialog*) { return ++shown, 0; };

    Tfr_about fr;
    fr.resize(150, 80);
    fr.init();
    EXPECT_EQ(fr.height(), 50);
    EXPECT_EQ(fr.FP_version->Caption(), "2.3.15.6.9");
    EXPECT_EQ(fr.im_logo->pixmap().toImage(), f_about->logo_list[2].toImage());
    EXPECT_TRUE(fr.l_logo->isHidden());
    EXPECT_FALSE(fr.FP_version->isHidden());
    fr.is_idle();
    EXPECT_TRUE(fr.l_logo->text().isEmpty()); // the clock runs only while shown

    QTest::mousePress(fr.im_logo, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_TRUE(fr.im_logo->isHidden());
    EXPECT_FALSE(fr.l_logo->isHidden());
    EXPECT_TRUE(fr.FP_version->isHidden());
    const QString first = about_date_text(now.date()) + "\n" + about_time_text(now.time());
    EXPECT_EQ(fr.l_logo->text(), first);
    // 65 seconds turn 8:09:10 into 8:10:15, so minutes and seconds both change.
    now = now.addSecs(65);
    fr.is_idle();
    EXPECT_EQ(fr.l_logo->text(), about_date_text(now.date()) + "\n" + about_time_text(now.time()));
    // The right button only switched to the clock and did not open the box.
    EXPECT_EQ(shown, 0);

    fr.show();
    save_picture(&fr, "about_frame_clock.png");
    QTest::mouseClick(fr.l_logo, Qt::LeftButton);
    EXPECT_FALSE(fr.im_logo->isHidden());
    EXPECT_TRUE(fr.l_logo->isHidden());
    EXPECT_FALSE(fr.FP_version->isHidden());
    save_picture(&fr, "about_frame_logo.png");

    // Any other button opens the box and keeps the logo.
    QTest::mousePress(fr.im_logo, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fr.im_logo->isHidden());
    EXPECT_TRUE(fr.l_logo->isHidden());
    // The replacement refers to the local now and must not outlive this test.
    Tfr_about::now = saved_now;
}
