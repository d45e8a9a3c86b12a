/*
 * Drives the library's about box through its global objects and reads back captions, visibility
 * and two globals, firma_nr and koenner. The fixture plants version strings and an empty host
 * file, builds the box and puts a recorder in place of its address opener. The globals outlive a
 * test, so they are set back before the box is built, and the opener is restored afterwards.
 */
#include "stagelib/legacy/k_about_axo.h"

#include "foundation/types/bkvar.h"
#include "platform/flatpanel/flatpanel.h"
#include "stagelib/legacy/k_valuewins_axo.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

class AxoAboutTest : public IniFixture {
protected:
    void SetUp() override
    {
        IniFixture::SetUp();
        oreg_env().version = {{"ProductName", "axo"},
                              {"ProductVersion", "1.0.0"},
                              {"FileVersion", "2.3.0.1"},
                              {"FileDescription", "stage control"}};
        // Opening for writing creates the file, so get_info() has something to take filedate and
        // filetime from; the first test removes it to see the time line vanish.
        QFile host(oreg_env().file_name);
        ASSERT_TRUE(host.open(QIODevice::WriteOnly));
        koenner = false;
        axo::firma_nr = 0;
        axo::about_init();
        ASSERT_NE(axo::f_about, nullptr);
        // open_address is static and outlives the box. The recorder captures this fixture, so
        // TearDown has to put the saved function back before the fixture is gone.
        saved_open = axo::Tf_about::open_address;
        axo::Tf_about::open_address = [this](const QUrl& u) { opened.push_back(u); };
    }
    void TearDown() override
    {
        axo::Tf_about::open_address = saved_open;
        axo::about_final();
        koenner = false;
        IniFixture::TearDown();
    }
    static void ctrl_right_click_on_company()
    {
        // A press without a release is enough, and it goes to the inner widget fl_na, not to
        // sv_firma around it.
        QTest::mousePress(axo::f_about->sv_firma->fl_na, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
    }
    // Gives the index of the one block on show, -1 for none and 99 for several: with 0 and 2
    // shown, i = 0 sets 0 and i = 2 turns it into 99, which matches no branding. isHidden() works
    // even while the box is closed, when isVisible() is false for every child.
    static int shown_address_block()
    {
        int shown = -1;
        for (int i = 0; i < axo::branding_count; ++i)
            if (!axo::f_about->p_adresse[size_t(i)]->isHidden())
                shown = shown < 0 ? i : 99; // more than one: wrong
        return shown;
    }

    std::function<void(const QUrl&)> saved_open;
    std::vector<QUrl> opened;
};

} // namespace

TEST_F(AxoAboutTest, ProductAndVersionLinesWithoutDatePart)
{
    axo::oabout->get_info();
    EXPECT_EQ(axo::oabout->FileVersion, "2.3.0.1");
    EXPECT_FALSE(axo::oabout->filedate.isEmpty());
    axo::f_about->FormShow();
    EXPECT_EQ(axo::f_about->fp_produkt->Caption(), "axo 1.0.0");
    EXPECT_EQ(axo::f_about->fp_fileversion->Caption(), "Software Version :  2.3.0.1");
    EXPECT_EQ(axo::f_about->fp_description->Caption(), "stage control");
    EXPECT_EQ(axo::f_about->fp_zeit->Caption(), axo::oabout->filedate + " / " + axo::oabout->filetime);
    EXPECT_FALSE(axo::f_about->fp_fileversion->font().italic());
    EXPECT_EQ(axo::f_about->width(), 350);

    // No version strings and no file: empty lines are hidden.
    oreg_env().version.clear();
    QFile::remove(oreg_env().file_name);
    axo::oabout->get_info();
    axo::f_about->FormShow();
    EXPECT_TRUE(axo::f_about->fp_description->isHidden());
    EXPECT_TRUE(axo::f_about->fp_zeit->isHidden());
    // This line keeps its prefix when no version follows, so it does not become empty like the
    // other two.
    EXPECT_EQ(axo::f_about->fp_fileversion->Caption(), "Software Version :  ");
}

TEST_F(AxoAboutTest, ThreeBrandingsEachWithItsOwnAddressBlock)
{
    // Numbers outside 0 to 2 fall back to branding 0, so 3 and -1 expect its height of 80 as well.
    const struct {
        int asked, applied, height;
    } cases[] = {{0, 0, 80}, {1, 1, 60}, {2, 2, 60}, {3, 0, 80}, {-1, 0, 80}};
    for (const auto& c : cases) {
        axo::f_about->apply_branding(c.asked);
        EXPECT_EQ(axo::firma_nr, c.applied) << c.asked;
        EXPECT_EQ(shown_address_block(), c.applied);
        EXPECT_EQ(axo::f_about->sv_firma->l0_text(), axo::brandings()[size_t(c.applied)].company);
        EXPECT_EQ(axo::f_about->sv_firma->height(), c.height);
        EXPECT_EQ(axo::f_about->im_logo->pixmap().toImage(), axo::f_about->logo_list[size_t(c.applied)].toImage());
    }
    // logo_nr() corrects the stray 7 in the global too, not just in its result.
    axo::firma_nr = 7;
    EXPECT_EQ(axo::oabout->logo_nr(), 0);
    EXPECT_EQ(axo::firma_nr, 0);
}

TEST_F(AxoAboutTest, CtrlRightClickOnTheCompanyStepsTheBrandingInExpertMode)
{
    axo::f_about->FormShow();
    ctrl_right_click_on_company();
    EXPECT_EQ(axo::firma_nr, 0); // expert mode off
    koenner = true;
    QTest::mousePress(axo::f_about->sv_firma->fl_na, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mousePress(axo::f_about->sv_firma->fl_na, Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(axo::firma_nr, 0); // not Ctrl + right
    // The refused clicks left firma_nr at 0, so the steps go to 1 and 2 and then wrap to 0.
    const int expected[] = {1, 2, 0};
    for (int want : expected) {
        ctrl_right_click_on_company();
        EXPECT_EQ(axo::firma_nr, want);
        EXPECT_EQ(shown_address_block(), want);
    }
}

TEST_F(AxoAboutTest, DoubleClickOnVersionSwitchesExpertModeAndCloses)
{
    axo::f_about->show();
    QTest::mouseDClick(axo::f_about->fp_fileversion, Qt::LeftButton);
    EXPECT_TRUE(koenner);
    EXPECT_FALSE(axo::f_about->isVisible());
    // The double click closed the box, so it is shown again; italics on the version line mark
    // expert mode.
    axo::f_about->show();
    EXPECT_TRUE(axo::f_about->fp_fileversion->font().italic());
    QTest::mouseClick(axo::f_about->fp_fileversion, Qt::LeftButton); // a single click does nothing
    EXPECT_TRUE(koenner);
    axo::f_about->koennerclick();
    EXPECT_FALSE(koenner);
}

TEST_F(AxoAboutTest, WebAndMailLinesOpenTheirAddresses)
{
    axo::f_about->apply_branding(1);
    QTest::mouseClick(axo::f_about->fp_web[1], Qt::LeftButton);
    QTest::mouseClick(axo::f_about->fp_email[1], Qt::LeftButton);
    // The next lines index opened, so a shorter list has to end the test here.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl("http://www.example.org"));
    EXPECT_EQ(opened[1], QUrl("mailto:lab@example.org"));
}

TEST_F(AxoAboutTest, ShowIsModalAndTheBoxLivesUntilTheEnd)
{
    axo::Tf_about* box = axo::f_about;
    bool was_modal = false;
    // show() does not return until the box is closed, so the look at it and the close() are queued
    // beforehand and run inside its event loop.
    QTimer::singleShot(0, box, [&] {
        was_modal = box->isModal() && box->isVisible();
        box->close();
    });
    axo::oabout->show();
    EXPECT_TRUE(was_modal);
    EXPECT_EQ(axo::f_about, box); // not freed by closing
    // TearDown calls about_final() once more, so it has to cope with a box that is already gone.
    axo::about_final();
    EXPECT_EQ(axo::f_about, nullptr);
}
