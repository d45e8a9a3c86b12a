/*
 * Checks the library's value controls, namely the number field, the pair, the coloured display and
 * the combo box, with an eye on where they differ from the program's own. The controls sit on
 * windows that are not shown and are driven by setters, arrow clicks and synthetic events. Results
 * are read as values, colours and signal counts. Storage goes through regwrite(), which writes
 * with true and reads with false.
 */
#include "stagelib/legacy/k_valuewins_axo.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <utility>

namespace {

// The parent owns the field and frees it with the test's window. No value is set, so a test that
// sets none starts from 0.
axo::Tev* make_ev(QWidget* parent, double lo, double hi)
{
    auto* e = new axo::Tev(parent);
    e->setObjectName("ev_speed");
    e->set_valmin(lo);
    e->set_valmax(hi);
    return e;
}

// Part 0 is fl_na, 1 is fl_v1 and any other number fl_v2. The colour comes from the palette, so
// nothing has to be painted.
QColor part_colour(const axo::Tsv& sv, int i)
{
    const QWidget* w = i == 0 ? sv.fl_na : i == 1 ? sv.fl_v1 : sv.fl_v2;
    return w->palette().color(QPalette::Window);
}

} // namespace

using AxoValueTest = IniFixture;

// The program's field ignores changes below the value grid; this one takes every change.
TEST_F(AxoValueTest, TevTakesAnyDifferingValueWithoutTheGrid)
{
    QWidget w;
    axo::Tev* e = make_ev(&w, -1000, 1000);
    e->set_value(1.25);
    // Made after the first set_value(), so the change to 1.25 is not counted.
    QSignalSpy changed(e, &Tev::valuechanged);
    e->set_value(1.25 + 5e-11);
    EXPECT_EQ(e->value(), 1.25 + 5e-11);
    EXPECT_EQ(changed.count(), 1);
    e->set_value(1.25 + 5e-11);
    EXPECT_EQ(changed.count(), 1);
    e->set_value(0.1 + 0.2); // not snapped to 0.3
    // In double the sum is 0.30000000000000004, so the exact comparison would notice any rounding
    // to 0.3.
    EXPECT_EQ(e->value(), 0.1 + 0.2);
    e->set_value(5000); // clamped, shown red
    EXPECT_EQ(e->value(), 1000);
    EXPECT_EQ(e->edit->palette().color(QPalette::Text), QColor(Qt::red));
    // The three are the tiny step, the sum and the clamp to 1000; setting the same value again
    // added none.
    EXPECT_EQ(changed.count(), 3);
    // NaN differs from every number, itself included, so a bare test for a difference would let it
    // in.
    e->set_value(std::nan(""));
    EXPECT_EQ(e->value(), 1000);
}

TEST_F(AxoValueTest, UpDownFiresAtOnceAndNothingOnRelease)
{
    QWidget w;
    axo::Tev* e = make_ev(&w, 0, 100);
    e->resize(150, 24);
    QSignalSpy changed(e, &Tev::valuechanged);
    // Three pixels in from the right edge, which is on the arrow that counts up.
    const QPoint right(e->UpDown->width() - 3, e->UpDown->height() / 2);
    QTest::mousePress(e->UpDown, Qt::LeftButton, {}, right);
    EXPECT_EQ(e->value(), 1);
    EXPECT_EQ(changed.count(), 1);
    e->UpDown->Click(sonavix::TUpDown::btNext); // the repeat of the held arrow
    EXPECT_EQ(changed.count(), 2);
    QTest::mouseRelease(e->UpDown, Qt::LeftButton, {}, right);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(e->lastbutton(), axo::updown_dir::up);
    e->UpDown->Click(sonavix::TUpDown::btPrev);
    // Two steps up had reached 2, so one step down gives 1.
    EXPECT_EQ(e->value(), 1);
    EXPECT_EQ(e->lastbutton(), axo::updown_dir::down);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(AxoValueTest, LastButtonAndLastKey)
{
    QWidget w;
    axo::Tev* e = make_ev(&w, -100, 100);
    struct Case {
        Qt::Key key;
        axo::updown_dir dir;
        double value;
    };
    // Each row goes on from the one before: 0 + 1 = 1, 1 - 10 = -9, -9 + 10 = 1, 1 - 1 = 0. The
    // order of the rows therefore matters.
    const Case cases[] = {{Qt::Key_Up, axo::updown_dir::up, 1},
                          {Qt::Key_PageDown, axo::updown_dir::down, -9},
                          {Qt::Key_PageUp, axo::updown_dir::up, 1},
                          {Qt::Key_Down, axo::updown_dir::down, 0}};
    for (const Case& c : cases) {
        QTest::keyClick(e->edit, c.key);
        EXPECT_EQ(e->lastbutton(), c.dir) << c.key;
        EXPECT_EQ(e->lastkey(), int(c.key));
        EXPECT_EQ(e->value(), c.value);
    }
    QTest::keyClick(e->edit, Qt::Key_7);
    EXPECT_EQ(e->lastkey(), int(Qt::Key_7));
    EXPECT_EQ(e->lastbutton(), axo::updown_dir::down); // a digit is no direction
    EXPECT_EQ(e->property("lastbutton").toInt(), int(axo::updown_dir::down));
    e->UpDown->Click(sonavix::TUpDown::btNext);
    // A click on the arrows clears the last key, so 0 tells a mouse step from a key step.
    EXPECT_EQ(e->lastkey(), 0);
    EXPECT_TRUE(QMetaObject::invokeMethod(e, "reset_lastbutton"));
    EXPECT_EQ(e->lastbutton(), axo::updown_dir::none);
    EXPECT_EQ(e->lastkey(), 0);
}

TEST_F(AxoValueTest, LeavingTheFieldFiresAndTheUpDownFollowsEnabled)
{
    QWidget w;
    axo::Tev* e = make_ev(&w, 0, 10);
    QSignalSpy changed(e, &Tev::valuechanged);
    e->edit->setText("25");
    // The window is not shown and has no focus to lose, so the event is sent by hand. The typed 25
    // is then taken over as 10, with a single signal.
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e->edit, &left);
    EXPECT_EQ(e->value(), 10); // taken and clamped
    EXPECT_EQ(changed.count(), 1);

    // isHidden() reflects the field's own setting; isVisible() would be false throughout, as the
    // window is not shown.
    EXPECT_FALSE(e->UpDown->isHidden());
    e->set_Enabled(false);
    EXPECT_TRUE(e->UpDown->isHidden());
    e->set_Enabled(true);
    EXPECT_FALSE(e->UpDown->isHidden());
}

TEST_F(AxoValueTest, PairUsesTheLibraryFields)
{
    QWidget w;
    // Both objects are on the stack. p is declared after w and so destroyed first, which takes it
    // off its parent; in the other order w would try to delete it.
    axo::Tevp p(&w);
    p.setObjectName("evp_xy");
    p.set_valmin(-500);
    p.set_valmax(500);
    // qobject_cast gives null if the pair had built its fields from the program's class, and the
    // exact values below depend on the library's.
    ASSERT_NE(qobject_cast<axo::Tev*>(p.fval1), nullptr);
    ASSERT_NE(qobject_cast<axo::Tev*>(p.fval2), nullptr);
    p.set_cb_checked(true);
    QSignalSpy v1(&p, &Tevp::value1changed);
    p.setvalue(1, 7 + 3e-11);
    EXPECT_EQ(p.val1(), 7 + 3e-11);
    EXPECT_EQ(p.val2(), 7 + 3e-11); // follows through the "=" box
    EXPECT_EQ(v1.count(), 1);
    p.ev2()->set_Enabled(true);
    p.ev1()->UpDown->Click(sonavix::TUpDown::btNext);
    EXPECT_EQ(v1.count(), 2);
    p.regwrite(true, "f_axomove");
    // One arrow step of 1 on top of 7 + 3e-11; the stored text has enough digits to read back
    // exactly equal.
    EXPECT_EQ(key("f_axomove", "evp_xy_1").toDouble(), 8 + 3e-11);
}

TEST_F(AxoValueTest, DisplayShowsValuesOnRedAndLimeWithoutStrip)
{
    QWidget w;
    axo::Tsv sv(&w);
    sv.resize(150, 20);
    EXPECT_EQ(part_colour(sv, 1), QColor(Qt::red));
    EXPECT_EQ(part_colour(sv, 2), QColor(Qt::green)); // lime
    EXPECT_EQ(sv.farbp->width(), 0);
    // isVisibleTo() asks whether the strip would appear if sv did, which can be answered without
    // showing the window.
    EXPECT_FALSE(sv.farbp->isVisibleTo(&sv));
    // A part colour does not recolour the panel's frame, as it does on the flat panel.
    sv.set_l0_color(sonavix::clYellow);
    EXPECT_EQ(part_colour(sv, 0), QColor(Qt::yellow));
    EXPECT_EQ(sv.ColorHighLight(), sonavix::clWhite);
    EXPECT_EQ(sv.ColorShadow(), sonavix::clGray);
    // Stored like the program's display.
    sv.setObjectName("sv_xap");
    sv.set_l1_text("12.5 mm");
    sv.regwrite(true, "f_axomove");
    EXPECT_EQ(key("f_axomove", "sv_xap_txt1"), "12.5 mm");
}

TEST_F(AxoValueTest, ComboStoresItemIndexAndLastItemIndex)
{
    QWidget w;
    axo::Tcobo c(&w);
    c.setObjectName("cobo_port");
    c.addItems({"a", "b", "c"});
    c.set_ItemIndex(2);
    c.lastitemindex = 1;
    c.regwrite(true, "f_axodef");
    EXPECT_EQ(key("f_axodef", "cobo_port_itemindex"), "2");
    EXPECT_EQ(key("f_axodef", "cobo_port_lastitemindex"), "1");

    struct Case {
        QString index, last; // "" : no key
        int want_index, want_last;
    };
    const Case cases[] = {
        {"1", "0", 1, 0},
        {"", "", 0, 0},   // defaults: the current index for both
        {"2", "", 2, 2},  // the last one defaults to the index just read
        {"7", "5", -1, 5}, // beyond the items: none selected
    };
    for (const Case& k : cases) {
        {
            // The inner block ends this object's life before the combo box reads the same file.
            TBmeminifile f(ini_path());
            for (auto [name, v] : {std::pair{"cobo_port_itemindex", k.index}, {"cobo_port_lastitemindex", k.last}})
                v.isEmpty() ? f.DeleteKey("f_axodef", name) : f.WriteString("f_axodef", name, v);
            ASSERT_TRUE(f.UpdateFile());
        }
        // The default for a missing key is the current index, so without this the second row would
        // get what the first one left.
        c.set_ItemIndex(0);
        c.regwrite(false, "f_axodef");
        EXPECT_EQ(c.ItemIndex(), k.want_index) << k.index.toStdString();
        // Unlike the index, the last one is not checked against the items: 5 is kept although
        // there are three.
        EXPECT_EQ(c.lastitemindex, k.want_last) << k.last.toStdString();
    }
    // The file still holds 7 from the last row, which would give -1. With freg_read off the index
    // stays 1.
    c.freg_read = m_anaus::aus;
    c.set_ItemIndex(1);
    c.regwrite(false, "f_axodef");
    EXPECT_EQ(c.ItemIndex(), 1);
}
