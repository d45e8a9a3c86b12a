/*
 * Operates the settings window as a user would and checks that values reach the stage's axis data,
 * the calculated texts and the settings file. The window numbers its axes from 0 and the stage
 * from 1, so def->ax[0] belongs to axo->ax(1). Link tests call open_stage() first; the others need
 * no open connection. The last tests cover expert mode and the values kept when the windows are
 * destroyed and built again.
 */
#include "tests/instrument/stagewin/stagewin_fixture.h"

#include <QFileInfo>
#include <QTest>

using namespace sonavix;

namespace {

TEST_F(StageWindowTest, CalculationTexts)
{
    // The pitch is entered in mm: 4 mm / 200 steps / 16 = 1.25 um, which mindist holds as 1250 nm.
    def->ax[0].slope->set_value(4);
    EXPECT_EQ(axo->ax(1).mindist, 1250);
    EXPECT_EQ(def->ax[0].minweg->text(), QString::fromUtf8("min.distance\t= 1.25 \xc2\xb5m\nmin. angle\t= 0.112 "
                                                           "\xc2\xb0\nmax. speed\t~ 12.5 mm/sec"));
    // The accuracy is one X/Y part, step size times smallest distance: 100 * 1.25 = 125 um for X
    // and 100 * 1.875 = 187.5 um for Y, whose pitch is still 6 mm.
    EXPECT_EQ(def->l_accuracy->text(), QString::fromUtf8("   --> Accuracy:\tX =125.00 \xc2\xb5m\tY =187.50 \xc2\xb5m\t"));
    EXPECT_EQ(axo->xy_stepsize, 100);
    def->ev_xystepsize->set_value(10);
    EXPECT_EQ(axo->xy_stepsize, 10);
    EXPECT_TRUE(def->l_accuracy->text().contains(QString::fromUtf8("X =12.50 \xc2\xb5m")));
    // The locale's separator.
    use_german_locale();
    // Item 1 selects the full step: 6 mm / 200 = 30 um and 360 / 200 = 1.8 degrees. The speed of
    // 18.75 is shown with one decimal.
    def->ax[2].stepsize->set_ItemIndex(1);
    EXPECT_EQ(def->ax[2].minweg->text(), QString::fromUtf8("min.distance\t= 30,00 \xc2\xb5m\nmin. angle\t= 1,800 "
                                                           "\xc2\xb0\nmax. speed\t~ 18,8 mm/sec"));
}

TEST_F(StageWindowTest, AxisControlsFeedTheirOwnAxis)
{
    // The neighbours are checked too, so a control wired to the wrong axis would show up.
    def->ax[1].vposi->set_value(40);
    EXPECT_EQ(axo->ax(2).vposi, 40);
    EXPECT_EQ(axo->ax(1).vposi, 100);
    EXPECT_EQ(axo->ax(3).vposi, 100);
    def->ax[2].invert->setChecked(true);
    EXPECT_EQ(axo->ax(3).direction, 1);
    EXPECT_EQ(axo->ax(1).direction, -1);
    def->ax[0].number->set_value(400);
    EXPECT_EQ(axo->ax(1).mindist, 938); // 6 mm / 400 / 16, halves to even
    EXPECT_EQ(axo->ax(3).maxpath, 200);
    // Currents before a move come from the special panel.
    def->cb_vollstrom->setChecked(false);
    open_stage();
    EXPECT_EQ(axo->move_it(100, 1, 100000, nullptr), 0);
    // Bytes 0 to 2 are init, its query and the step size; the current command follows, which would
    // be 22 for full current.
    EXPECT_EQ(mc.received_bytes()[3], 21); // half current
}

TEST_F(StageWindowTest, TypingTheIdClosesTheLink)
{
    open_stage();
    EXPECT_TRUE(def->bp_usbopen->checked());
    // One key press is enough to close the link and release the button. Without a modifier the key
    // yields a lower-case x, and the resulting ID BKCTx matches no adapter, hence error 201 on the
    // next attempt.
    QTest::keyClick(def->e_ids, Qt::Key_X);
    EXPECT_FALSE(axo->is_open());
    EXPECT_FALSE(def->bp_usbopen->checked());
    EXPECT_EQ(def->sv_ids->l1_text(), "BKCTx");
    def->bp_usbopen->Click();
    EXPECT_FALSE(def->bp_usbopen->checked());
    EXPECT_EQ(axo->err(), 201);
    // The stage's own way in: the ID goes into the field, then the link opens.
    EXPECT_TRUE(axo->openstr("bkct"));
    EXPECT_EQ(def->e_ids->text(), "bkct");
    EXPECT_TRUE(def->bp_usbopen->checked());
}

TEST_F(StageWindowTest, SettingsSavedToAFileAndLoadedBack)
{
    // Every value saved here differs from the one set before loading, so the later checks can pass
    // only if the file restores it.
    def->ax[0].slope->set_value(4);
    def->ax[1].number->set_value(400);
    def->ax[2].stepsize->set_ItemIndex(1);
    def->ax[1].invert->setChecked(true);
    def->ax[0].max->set_value(300);
    def->ax[2].vposi->set_value(50);
    def->ev_xystepsize->set_value(20);
    def->e_ids->setText("BKCT7");
    def->save2ini = false; // an explicit save writes anyway
    const QString file = tmp.path() + "/stage.ini";
    // The dialog's answer must be queued before the click that opens the dialog.
    script.answer_save(file);
    def->b_save->click();
    ASSERT_TRUE(QFileInfo::exists(file));

    def->ax[0].slope->set_value(6);
    def->ax[1].number->set_value(200);
    def->ax[2].stepsize->set_ItemIndex(0);
    def->ax[1].invert->setChecked(false);
    def->ax[0].max->set_value(430);
    def->ax[2].vposi->set_value(100);
    def->ev_xystepsize->set_value(100);
    def->e_ids->setText("BKCT");
    script.cancel_open();
    def->b_load->click(); // no file chosen: nothing changes
    EXPECT_EQ(def->ax[0].slope->value(), 6);

    script.answer_open(file);
    def->b_load->click();
    EXPECT_EQ(def->ax[0].slope->value(), 4);
    EXPECT_EQ(def->ax[1].number->value(), 400);
    EXPECT_EQ(def->ax[2].stepsize->ItemIndex(), 1);
    EXPECT_TRUE(def->ax[1].invert->isChecked());
    EXPECT_EQ(def->ax[0].max->value(), 300);
    EXPECT_EQ(def->ax[2].vposi->value(), 50);
    EXPECT_EQ(def->e_ids->text(), "BKCT7");
    // Loading has to reach the stage as well as the controls: the axis data and the texts are
    // recalculated from the restored pitch of 4 mm.
    EXPECT_EQ(axo->ax(1).mindist, 1250);
    EXPECT_EQ(axo->ax(2).direction, 1);
    EXPECT_EQ(axo->xy_stepsize, 20);
    EXPECT_TRUE(def->ax[0].minweg->text().startsWith("min.distance\t= 1.25 "));
    // The settings object is back on the program's own file.
    oreg.auto_open();
    EXPECT_EQ(oreg.ininame, ini_path());
    oreg.free();
}

TEST_F(StageWindowTest, ExpertModeShowsTheSpecialPanel)
{
    def->show();
    EXPECT_TRUE(def->cp_special->isHidden());
    def->m_koennerClick();
    EXPECT_TRUE(koenner);
    EXPECT_FALSE(def->cp_special->isHidden());
    EXPECT_TRUE(def->m_spezial->menuAction()->isVisible());
    def->m_moveClick();
    EXPECT_TRUE(mv->isVisible());
    // isHidden() asks for the button's own state; isVisible() would be false while its panel is
    // hidden.
    EXPECT_FALSE(mv->bp_test->isHidden()); // its panel shows once the link is open
}

TEST_F(StageWindowTest, WindowsKeepTheirValuesInTheSettings)
{
    def->ax[1].slope->set_value(2.5);
    def->e_ids->setText("STAGE2");
    mv->ev_speed->set_value(60);
    axo.reset(); // both windows go with the stage (no owner) and write their settings
    EXPECT_EQ(f_axodef, nullptr);
    // SetUp() cleared the factory after the first stage was built, so it has to be installed
    // again. The fixture's def and mv still point to the destroyed windows, which is why the
    // checks below use f_axodef and f_axomove.
    use_stage_windows();
    axo = std::make_unique<Taxo>();
    set_taxo_views_factory(nullptr);
    EXPECT_EQ(f_axodef->ax[1].slope->value(), 2.5);
    EXPECT_EQ(f_axodef->e_ids->text(), "STAGE2");
    EXPECT_EQ(f_axomove->ev_speed->value(), 60);
    // The restored value also reaches the new stage, converted from 2.5 mm to 2500 um.
    EXPECT_EQ(axo->ax(2).slope, 2500);
    EXPECT_EQ(axo->views().ids(), "STAGE2");
}

} // namespace
