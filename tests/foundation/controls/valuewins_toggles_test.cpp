/*
 * Checks the composed text displays and the toggling controls by exact geometry, colours, signals
 * and stored values. The storage tests share one path: a control gets an object name,
 * regwrite(true, section) puts its state out under keys built from that name, and regwrite(false,
 * section) takes it back in. Tests that only read seed their keys with put() first. Where a
 * written value is looked up with key(), oreg is freed beforehand. Both suite names stand for the
 * same IniFixture.
 */
#include "foundation/controls/k_valuewins.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using DisplayTest = IniFixture;

TEST_F(DisplayTest, TsvLayoutSideBySideAndStacked)
{
    QWidget w;
    Tsv sv(&w);
    sv.setProperty("Width", 200);
    EXPECT_EQ(sv.height(), 20);
    EXPECT_EQ(sv.proz(), 35);
    // Strip hidden: the labels share the inside of the panel's one-pixel frame.
    EXPECT_EQ(sv.mainp->geometry(), QRect(1, 1, 198, 18));
    // proz is the percentage of the inner width given to the first label: 198 * 35 / 100 is 69
    // with the fraction dropped. The other 129 pixels are halved to 64 per value label, so the
    // second value starts at 69 + 64 = 133 and one pixel stays unused at the right.
    EXPECT_EQ(sv.fl_na->geometry(), QRect(0, 0, 69, 18));
    EXPECT_EQ(sv.fl_v1->geometry(), QRect(69, 0, 64, 18));
    EXPECT_EQ(sv.fl_v2->geometry(), QRect(133, 0, 64, 18));
    // Hiding the second value hands its half to the first, which then gets the whole rest of 198 -
    // 69 = 129.
    sv.set_l2_visible(false);
    EXPECT_EQ(sv.fl_v1->width(), 129);
    EXPECT_TRUE(sv.fl_v2->isHidden());
    sv.set_proz(150); // ignored
    EXPECT_EQ(sv.proz(), 35);

    sv.setProperty("farbpanel_width", 6);
    sv.setProperty("farbpanel_randh", 2);
    sv.setProperty("farbpanel_randv", 1);
    sv.set_farbpanel_visible(true);
    // The strip starts after the frame (1) and randh (2), and randv (1) is kept free above and
    // below, so its height is 18 - 2 = 16. The main panel follows at 1 + 2 + 6 + 2 = 11 and ends
    // at the frame, x = 199, which leaves 188 pixels.
    EXPECT_EQ(sv.farbp->geometry(), QRect(3, 2, 6, 16));
    EXPECT_EQ(sv.mainp->geometry(), QRect(11, 1, 188, 18));

    // Taking the strip away and showing the second value again gives the stacked layout below the
    // full inner width and all three labels.
    sv.set_farbpanel_visible(false);
    sv.set_l2_visible(true);
    sv.setProperty("Height", 60);
    sv.set_nebeneinander(false);
    sv.set_proz(50);
    // Stacked, proz divides the height instead: the inside is 60 - 2 = 58 high, half of it is 29,
    // and the remaining 29 are halved to 14 per value, again with one pixel left over.
    EXPECT_EQ(sv.fl_na->geometry(), QRect(0, 0, 198, 29));
    EXPECT_EQ(sv.fl_v1->geometry(), QRect(0, 29, 198, 14));
    EXPECT_EQ(sv.fl_v2->geometry(), QRect(0, 43, 198, 14));
}

TEST_F(DisplayTest, TsvColoursClicksAndRoundTrip)
{
    QWidget w;
    Tsv sv(&w);
    sv.setObjectName("sv_x");
    sv.set_l1_color(sonavix::clLime);
    EXPECT_EQ(sv.fl_v1->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(sv.ColorHighLight(), sonavix::clLime);
    QSignalSpy clicks(&sv, &Tsv::OnClick);
    QSignalSpy downs(&sv, &Tsv::OnMouseDown);
    sv.resize(150, 20);
    QTest::mouseClick(sv.fl_v1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(downs.count(), 1);
    // The fourth signal argument is x in the coordinates of the display, not of the label that was
    // hit, so the label's offset has to be added to the 3 pixels clicked.
    EXPECT_EQ(downs[0][3].toInt(), sv.fl_v1->mapTo(&sv, QPoint(3, 3)).x());
    // A double click on a part is the display's; a disabled display takes no clicks at all,
    // though its parts' events still pass its filter.
    QSignalSpy doubles(&sv, &Tsv::OnDblClick);
    QTest::mouseDClick(sv.fl_v2, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(doubles.count(), 1);
    // Earlier counts are dropped so that the zeros below speak for the disabled display alone.
    clicks.clear();
    downs.clear();
    doubles.clear();
    sv.setEnabled(false);
    for (QWidget* part : {sv.fl_na, sv.fl_v1, sv.fl_v2}) {
        QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseDClick(part, Qt::LeftButton, {}, QPoint(3, 3));
    }
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(downs.count(), 0);
    EXPECT_EQ(doubles.count(), 0);
    sv.setEnabled(true);

    sv.set_l0_text("X [mm]");
    sv.set_l1_text("12,5");
    sv.set_l2_text("end");
    sv.regwrite(true, "Fstage");
    // Clearing between write and read ensures that the texts checked afterwards come from storage
    // and are not simply those still in the labels.
    sv.clear_txt();
    EXPECT_EQ(static_cast<QLabel*>(sv.fl_na)->text(), "");
    sv.regwrite(false, "Fstage");
    EXPECT_EQ(sv.l0_text(), "X [mm]");
    EXPECT_EQ(sv.l1_text(), "12,5");
    EXPECT_EQ(static_cast<QLabel*>(sv.fl_v2)->text(), "end");
    oreg.free();
    // The key joins the object name and the number of the text: sv_x and l0 become sv_x_txt0.
    EXPECT_EQ(key("Fstage", "sv_x_txt0"), "X [mm]");
}

// A display holding a file name keeps it relative to the program folder when the file lies
// inside it, so a copied program folder shows and uses its own file.
TEST_F(DisplayTest, TsvFileNamePartIsStoredRelativeToTheProgramFolder)
{
    QWidget w;
    Tsv sv(&w);
    sv.setObjectName("sv_simamode");
    // Selects text 2 as the one holding a path. Text 1 gets a bare file name below and is stored
    // as it is.
    sv.set_path_part(2);
    oreg.auto_open();
    const QString prog = oreg.programpath;
    // One file lies inside the program folder and one outside. The first loses the prefix when
    // stored and regains it when read; the second keeps its full name both ways. programpath must
    // end with a separator for the remainder to be data/simamode.barr.
    for (const QString& file : {prog + "data/simamode.barr", QStringLiteral("/elsewhere/sim.barr")}) {
        sv.set_l1_text(QFileInfo(file).fileName());
        sv.set_l2_text(file);
        sv.regwrite(true, "Forvi");
        oreg.free();
        EXPECT_EQ(key("Forvi", "sv_simamode_txt2"), file.startsWith(prog) ? QStringLiteral("data/simamode.barr") : file);
        EXPECT_EQ(key("Forvi", "sv_simamode_txt1"), QFileInfo(file).fileName());
        sv.clear_txt();
        sv.regwrite(false, "Forvi");
        EXPECT_EQ(sv.l2_text(), file);
    }
    // An older settings file's full name is read as it stands.
    oreg.free();
    put("Forvi", "sv_simamode_txt2", "/old/folder/data/simamode.barr");
    sv.regwrite(false, "Forvi");
    EXPECT_EQ(sv.l2_text(), "/old/folder/data/simamode.barr");
    oreg.free();
}

TEST_F(DisplayTest, TfsvShowsItsTextsInFlatPanels)
{
    QWidget w;
    Tfsv sv(&w);
    sv.set_l1_text("on");
    sv.set_l1_color(sonavix::clRed);
    // The cast is unchecked, so it relies on Tfsv building its parts as TFlatPanel, whereas the
    // parts of a Tsv are cast to QLabel above.
    auto* part = static_cast<sonavix::TFlatPanel*>(sv.fl_v1);
    EXPECT_EQ(part->Caption(), "on");
    EXPECT_EQ(part->Color(), sonavix::clRed);
    EXPECT_EQ(part->ColorShadow(), sonavix::clRed);
}

using ToggleTest = IniFixture;

TEST_F(ToggleTest, TbpTogglesLookAndCaptions)
{
    QWidget w;
    Tbp b(&w);
    EXPECT_EQ(b.width(), 100);
    EXPECT_EQ(b.height(), 30);
    b.set_Caption("run");
    bool checked_at_click = false;
    QObject::connect(&b, &Tbp::OnClick, [&](QObject*) { checked_at_click = b.checked(); });
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(checked_at_click); // toggled before OnClick fires
    EXPECT_EQ(b.Caption(), "run"); // no captions given: kept
    EXPECT_EQ(b.BevelInner(), sonavix::vcl::bvLowered);
    EXPECT_EQ(b.Color(), 0xEEEEEE);
    // The first caption belongs to the unchecked state, the second to the checked one. The button
    // is checked at this point, and set_checked() then picks the caption along with bevel and
    // colour.
    b.set_captions("Start", "Stop");
    b.set_checked(false);
    EXPECT_EQ(b.Caption(), "Start");
    EXPECT_EQ(b.BevelInner(), sonavix::vcl::bvRaised);
    EXPECT_EQ(b.Color(), sonavix::clBtnFace);
    b.set_checked(true);
    EXPECT_EQ(b.Caption(), "Stop");

    b.setProperty("Enabled", false);
    EXPECT_EQ(b.FontColor(), sonavix::clGray);
    b.setProperty("Enabled", true);
    EXPECT_EQ(b.FontColor(), sonavix::clWindowText);
}

TEST_F(ToggleTest, TmcbPanelClicksToggleTheBox)
{
    QWidget w;
    Tmcb m(&w);
    m.set_Caption("raw save");
    QSignalSpy clicks(&m, &Tmcb::onclick);
    QTest::mouseClick(&m, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_TRUE(m.checked());
    QTest::mouseDClick(&m, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(m.cb->x(), 1);
    // The box keeps one pixel plus arand from the side it is aligned to: 4 gives x = 5 on the
    // left, and a right edge at 80 - 5 = 75 once it is aligned right.
    m.set_arand(4);
    EXPECT_EQ(m.cb->x(), 5);
    m.set_align_rand(sonavix::vcl::alRight);
    EXPECT_EQ(m.cb->x() + m.cb->width(), 80 - 5);
}

TEST_F(ToggleTest, RadioGroupIndexFromSettings)
{
    put("Fcfg", "rg_mode", "2");
    put("Fcfg", "rg_big", "7");
    QWidget w;
    Trg rg(&w);
    rg.setObjectName("rg_mode");
    rg.set_Items({"A", "B", "C"});
    // Done before the spy is attached, so the single OnClick counted below comes from restoring
    // index 2: a read reports a changed index just as a click would.
    rg.set_ItemIndex(0);
    QSignalSpy clicks(&rg, &Trg::OnClick);
    rg.regwrite(false, "Fcfg");
    EXPECT_EQ(rg.ItemIndex(), 2);
    EXPECT_TRUE(rg.button(2)->isChecked());
    EXPECT_FALSE(rg.button(0)->isChecked());
    EXPECT_EQ(clicks.count(), 1);
    // Without a stored value the present index stays, rather than falling back to the first item.
    rg.regwrite(false, "Missing");
    EXPECT_EQ(rg.ItemIndex(), 2);
    rg.setObjectName("rg_big");
    rg.regwrite(false, "Fcfg");
    EXPECT_EQ(rg.ItemIndex(), 2); // clamped to the last item
    // A click on a button selects it.
    rg.resize(185, 105);
    QTest::mouseClick(rg.button(1), Qt::LeftButton, {}, QPoint(5, rg.button(1)->height() / 2));
    EXPECT_EQ(rg.ItemIndex(), 1);
    EXPECT_FALSE(rg.button(2)->isChecked());
}

// Every stored control written and read back through the settings file.
TEST_F(ToggleTest, StoredControlsRoundTrip)
{
    // Both halves of the test need identical object names, since the keys are built from them. The
    // controls are children of w and are destroyed with it.
    auto build = [](QWidget* w) {
        auto* cb = new Tcb(w);
        cb->setObjectName("cb_a");
        auto* fcb = new Tfcb(w);
        fcb->setObjectName("fcb_a");
        auto* mcb = new Tmcb(w);
        mcb->setObjectName("mcb_a");
        auto* bp = new Tbp(w);
        bp->setObjectName("bp_a");
        auto* ed = new Ted(w);
        ed->setObjectName("ed_a");
        auto* rg = new Trg(w);
        rg->setObjectName("rg_a");
        rg->set_Items({"x", "y"});
        return std::make_tuple(cb, fcb, mcb, bp, ed, rg);
    };
    {
        // This window and its controls are gone at the end of the block, so state can reach the
        // second set only through the settings.
        QWidget w;
        auto [cb, fcb, mcb, bp, ed, rg] = build(&w);
        cb->setChecked(true);
        fcb->setChecked(true);
        mcb->set_checked(true);
        bp->set_checked(true);
        ed->setText("c:/data/run 1");
        ed->text1 = "first";
        ed->text2 = "";
        rg->set_ItemIndex(1);
        cb->regwrite(true, "S");
        fcb->regwrite(true, "S");
        mcb->regwrite(true, "S");
        bp->regwrite(true, "S");
        ed->regwrite(true, "S");
        rg->regwrite(true, "S");
        oreg.free();
    }
    EXPECT_EQ(key("S", "cb_a_checked"), "1");
    EXPECT_EQ(key("S", "ed_a_text"), "c:/data/run 1");
    EXPECT_EQ(key("S", "rg_a"), "1");
    QWidget w;
    auto [cb, fcb, mcb, bp, ed, rg] = build(&w);
    // Differs from what was written, so the last check on text2 fails if the read leaves the field
    // untouched.
    ed->text2 = "design";
    cb->regwrite(false, "S");
    fcb->regwrite(false, "S");
    mcb->regwrite(false, "S");
    bp->regwrite(false, "S");
    ed->regwrite(false, "S");
    rg->regwrite(false, "S");
    EXPECT_TRUE(cb->isChecked());
    EXPECT_TRUE(fcb->isChecked());
    EXPECT_TRUE(mcb->checked());
    EXPECT_TRUE(bp->checked());
    EXPECT_EQ(ed->text(), "c:/data/run 1");
    EXPECT_EQ(ed->text1, "first");
    EXPECT_EQ(ed->text2, "");
    EXPECT_EQ(rg->ItemIndex(), 1);
}

TEST_F(ToggleTest, ReadSwitchOffIgnoresTheStoredState)
{
    put("S", "cb_b_checked", "1");
    QWidget w;
    Tcb cb(&w);
    cb.setObjectName("cb_b");
    // With aus the read is skipped although 1 is stored. The same call with an then checks the
    // box, which shows that the key itself was readable.
    cb.freg_read = m_anaus::aus;
    cb.regwrite(false, "S");
    EXPECT_FALSE(cb.isChecked());
    cb.freg_read = m_anaus::an;
    cb.regwrite(false, "S");
    EXPECT_TRUE(cb.isChecked());
}
