/*
 * Tests colour conversion, the alignment of children, and the panel, check box and up-down
 * controls, without showing a window. Setting an alignment, hiding an aligned child or changing
 * its height through the vcl helpers lays out its siblings at once, so each test compares geometry
 * right after the call. The control tests set properties by name or send mouse events, then read
 * back state and count signals.
 */
#include "platform/flatpanel/flatcheckbox.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/updown.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonavix;

TEST(TColorTest, PlainAndSystemColours)
{
    EXPECT_EQ(to_qcolor(0x0000FF), QColor(255, 0, 0));  // red in the low byte
    EXPECT_EQ(to_qcolor(0xFF0000), QColor(0, 0, 255));
    // 1127142 is 0x1132E6, with blue in the high byte: 0xE6 = 230 red, 0x32 = 50 green, 0x11 = 17
    // blue.
    EXPECT_EQ(to_qcolor(1127142), QColor(230, 50, 17)); // channel colour 0
    EXPECT_EQ(to_tcolor(QColor(230, 50, 17)), 1127142);
    // System colours follow the application's palette, so the expected values are read from it and
    // not written as numbers.
    EXPECT_EQ(to_qcolor(clBtnFace), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(to_qcolor(clWindow), QGuiApplication::palette().color(QPalette::Base));
    // The older system-colour prefix names the same colours.
    EXPECT_EQ(to_qcolor(static_cast<TColor>(0x8000000F)), to_qcolor(clBtnFace));
}

// Children aligned top, bottom, left, right and client share the panel's inner rectangle.
TEST(AlignTest, AlignedChildrenFillThePanelInOrder)
{
    TFlatPanel p;
    p.set_BevelOuter(vcl::bvNone);
    p.resize(200, 100);
    // The children belong to the panel as their Qt parent, which deletes them, so the test does
    // not.
    auto* top = new TFlatPanel(&p);
    top->resize(10, 20);
    vcl::set_align(top, vcl::alTop);
    auto* bottom = new TFlatPanel(&p);
    bottom->resize(10, 10);
    vcl::set_align(bottom, vcl::alBottom);
    auto* left = new TFlatPanel(&p);
    left->resize(30, 5);
    vcl::set_align(left, vcl::alLeft);
    auto* right = new TFlatPanel(&p);
    right->resize(40, 5);
    vcl::set_align(right, vcl::alRight);
    auto* client = new TFlatPanel(&p);
    vcl::set_align(client, vcl::alClient);

    // Top and bottom take the full width first, and their 20 and 10 leave a height of 70 from y =
    // 20. Left and right then take 30 and 40 of the width, which leaves 130 for the client. A
    // child keeps only its size away from its edge: the top one's width of 10 gives way to 200.
    EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 20));
    EXPECT_EQ(bottom->geometry(), QRect(0, 90, 200, 10));
    EXPECT_EQ(left->geometry(), QRect(0, 20, 30, 70));
    EXPECT_EQ(right->geometry(), QRect(160, 20, 40, 70));
    EXPECT_EQ(client->geometry(), QRect(30, 20, 130, 70));

    // Resizing the parent, hiding a child and changing a child's height reflow the rest.
    p.setProperty("Width", 300);
    // The side panels keep their widths, so the client gets all the growth: 300 - 30 - 40 = 230.
    EXPECT_EQ(client->geometry(), QRect(30, 20, 230, 70));
    vcl::set_visible(top, false);
    // The hidden panel gives up its 20 rows: left starts at 0 and is 100 - 10 = 90 high.
    EXPECT_EQ(left->geometry(), QRect(0, 0, 30, 90));
    vcl::set_visible(top, true);
    vcl::set_height(top, 40);
    // The new top height moves the client down to 40 and leaves it 100 - 40 - 10 = 50 rows.
    EXPECT_EQ(client->geometry(), QRect(30, 40, 230, 50));
}

// Controls aligned in code stack in that order; later, moving one reorders the stack.
TEST(AlignTest, NewlyAlignedControlsStackInnermost)
{
    TFlatPanel p;
    p.set_BevelOuter(vcl::bvNone);
    p.resize(100, 100);
    auto* a = new TFlatPanel(&p);
    a->resize(10, 10);
    vcl::set_align(a, vcl::alTop);
    auto* b = new TFlatPanel(&p); // at 0,0 like a, but aligned later
    b->resize(10, 20);
    vcl::set_align(b, vcl::alTop);
    EXPECT_EQ(a->y(), 0);
    EXPECT_EQ(b->y(), 10);
    a->move(0, 25);
    // At y = 25, a now lies below b, which is at 10. The new layout follows these positions: b
    // goes to 0 and a to 20, the height of b.
    vcl::realign(&p);
    EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(a->y(), 20);
}

TEST(AlignTest, InsetByBevelsBorderWidthPaddingAndMargins)
{
    TFlatPanel p;
    p.resize(100, 100);
    p.set_BevelOuter(vcl::bvRaised);
    p.set_BevelWidth(2);
    p.set_BorderWidth(3);
    p.set_Padding(QMargins(1, 2, 3, 4));
    auto* c = new TFlatPanel(&p);
    vcl::set_align(c, vcl::alClient);
    // Bevel 2 and border 3 inset each side by 5. The padding adds 1, 2, 3 and 4 for left, top,
    // right and bottom, which gives 6, 7, 8 and 9.
    EXPECT_EQ(c->geometry(), QRect(6, 7, 100 - 6 - 8, 100 - 7 - 9));

    auto* strip = new TFlatPanel(&p);
    strip->resize(5, 5);
    vcl::set_margins(strip, QMargins(2, 1, 2, 1));
    vcl::set_align_with_margins(strip, true);
    vcl::set_align(strip, vcl::alLeft);
    // The margins count from the inner rectangle: x = 6 + 2, y = 7 + 1, and the height loses 1 at
    // each end. Across, the strip uses 2 + 5 + 2 = 9, so the client starts 9 further right.
    EXPECT_EQ(strip->geometry(), QRect(8, 8, 5, 100 - 7 - 9 - 2));
    EXPECT_EQ(c->x(), 6 + 9);
}

TEST(FlatPanelTest, AutoSizeFollowsTopAlignedChildrenAndClientHeightExcludesEdges)
{
    TFlatPanel p;
    p.set_BevelOuter(vcl::bvNone);
    p.resize(100, 200);
    p.set_AutoSize(true);
    auto* a = new TFlatPanel(&p);
    a->resize(10, 30);
    vcl::set_align(a, vcl::alTop);
    auto* b = new TFlatPanel(&p);
    b->resize(10, 25);
    vcl::set_align(b, vcl::alTop);
    // The height of 200 gives way to the children's sum, 30 + 25 = 55, and follows when one
    // shrinks: 10 + 25 = 35.
    EXPECT_EQ(p.height(), 55);
    vcl::set_height(a, 10);
    EXPECT_EQ(p.height(), 35);

    TFlatPanel q;
    q.resize(100, 50);
    q.set_BorderStyle(vcl::bsSingle);
    q.set_BevelKind(vcl::bkFlat);
    // The edges take 4 of the height, so 50 leaves 46. Setting the client height adds them back:
    // 17 + 4 = 21.
    EXPECT_EQ(q.ClientHeight(), 46);
    q.set_ClientHeight(17);
    EXPECT_EQ(q.height(), 21);
}

// The published properties read the control's own flags, as the forms store them.
TEST(FlatPanelTest, PublishedPropertiesByName)
{
    TFlatPanel parent;
    auto* p = new TFlatPanel(&parent);
    // setProperty returns true only for a declared property. An unknown name would become a
    // dynamic property and return false, so a misspelt one fails here.
    EXPECT_TRUE(p->setProperty("Name", "pn_status"));
    EXPECT_TRUE(p->setProperty("Left", 12));
    EXPECT_TRUE(p->setProperty("Top", 7));
    EXPECT_TRUE(p->setProperty("Width", 80));
    EXPECT_TRUE(p->setProperty("Height", 30));
    EXPECT_TRUE(p->setProperty("Color", 0x00FF00));
    EXPECT_TRUE(p->setProperty("Caption", "ready"));
    EXPECT_EQ(p->objectName(), "pn_status");
    EXPECT_EQ(p->geometry(), QRect(12, 7, 80, 30));
    EXPECT_EQ(p->property("Color").toInt(), 0x00FF00);
    EXPECT_EQ(p->property("Align").value<vcl::TAlign>(), vcl::alNone);

    parent.setEnabled(false);
    EXPECT_TRUE(p->property("Enabled").toBool()); // disabled only through its parent
    // This clears the panel's own flag, so enabling the parent again must not enable the panel.
    p->setProperty("Enabled", false);
    parent.setEnabled(true);
    EXPECT_FALSE(p->isEnabled());
    // Nothing has been shown, so Qt's isVisible would be false here; the property still reads
    // true.
    EXPECT_TRUE(p->property("Visible").toBool());

    p->setProperty("Hint", "the status");
    // The hint is stored but becomes the Qt tool tip only once ShowHint is on.
    EXPECT_TRUE(p->toolTip().isEmpty());
    p->setProperty("ShowHint", true);
    EXPECT_EQ(p->toolTip(), "the status");
}

TEST(FlatPanelTest, ClickAndParentColour)
{
    TFlatPanel outer;
    outer.set_Color(0x123456);
    auto* p = new TFlatPanel(&outer);
    p->resize(50, 20);
    QSignalSpy clicks(p, &TFlatPanel::OnClick);
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    p->set_ParentColor(true);
    EXPECT_EQ(p->effective_color(), to_qcolor(0x123456));
    // Giving the panel a colour of its own ends the use of the parent's, so ParentColor turns
    // itself off.
    p->set_Color(0xFF);
    EXPECT_FALSE(p->ParentColor());
}

TEST(FlatCheckBoxTest, ClickTogglesAndEveryChangeFiresOnClick)
{
    TFlatCheckBox cb;
    cb.setText("raw");
    cb.resize(cb.sizeHint());
    QSignalSpy clicks(&cb, &TFlatCheckBox::OnClick);
    QTest::mouseClick(&cb, Qt::LeftButton, {}, cb.box_rect().center());
    EXPECT_TRUE(cb.property("Checked").toBool());
    cb.setProperty("Checked", false);
    // One click signal came from the mouse and one from the property. Setting the value it already
    // has, next, adds none.
    EXPECT_EQ(clicks.count(), 2);
    cb.setProperty("Checked", false);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(UpDownTest, ArrowsClickAndReleaseEndsTheHold)
{
    TUpDown ud;
    ud.resize(40, 20);
    QSignalSpy clicks(&ud, &TUpDown::OnClick);
    QSignalSpy released(&ud, &TUpDown::OnReleased);
    // The control is 40 wide, so x = 30 falls on the right arrow, btNext, and x = 5 further down
    // on the left one, btPrev.
    QTest::mousePress(&ud, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_TRUE(ud.repeat_timer()->isActive());
    EXPECT_EQ(ud.repeat_timer()->interval(), 400);
    QTest::mouseRelease(&ud, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(ud.repeat_timer()->isActive());
    QTest::mouseClick(&ud, Qt::LeftButton, {}, QPoint(5, 10));
    // Each release comes before the 400 ms hold time is over, so no repeat adds a click: two
    // presses, two signals.
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][1].value<TUpDown::TUDBtnType>(), TUpDown::btNext);
    EXPECT_EQ(clicks[1][1].value<TUpDown::TUDBtnType>(), TUpDown::btPrev);
    EXPECT_EQ(released.count(), 2);
}
