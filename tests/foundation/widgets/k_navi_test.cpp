/*
 * Tests a navigation bar whose buttons are chosen by a bit mask, laid out in a row or a column,
 * and reported by index through OnClick. Layout checks read the button geometry after resizing a
 * bar on a shown parent, while the input checks send mouse and key events and read the recorded
 * signals. Orientation changes the captions, the hints and the default alignment together.
 */
#include "foundation/widgets/k_navi.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Collects the widths of the visible buttons in index order. isVisibleTo() asks whether a button
// would show if the bar did, so this also works on a bar that was never shown.
QList<int> widths(const TNavi& n)
{
    QList<int> out;
    for (int i = 0; i < TNavi::button_count; ++i)
        if (n.button(i)->isVisibleTo(&n)) out << n.button(i)->width();
    return out;
}

TEST(TNavi, NewBarIsHorizontalRightAlignedWithTenButtons)
{
    TNavi n;
    EXPECT_TRUE(n.waagerecht());
    EXPECT_EQ(n.vcl_Align(), sonavix::vcl::alRight);
    EXPECT_EQ(n.size(), QSize(250, 18));
    // 1023 is 2^10 - 1, so bits 0 to 9 are set and button 10 stays hidden; 250 pixels over ten
    // buttons gives 25 each.
    EXPECT_EQ(n.VisibleButtons(), 1023);
    EXPECT_EQ(widths(n), QList<int>(10, 25));
    EXPECT_FALSE(n.button(10)->isVisibleTo(&n));
    EXPECT_GT(n.button(10)->x(), n.width());  // parked out of sight
    const QStringList captions = {"\u2b05", "\u2190", "\u2192", "\u27a1", "\u21e6", "\u21e8", "\u2b04", "\u2639", "\u2612", "\u263a"};
    const QStringList hints = {"screen left", "div left", "div right", "screen right", "zoom div in", "zoom div out", "autoscale", "", "", ""};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(n.button(i)->Caption(), captions[i]) << i;
        EXPECT_EQ(n.button(i)->vcl_Hint(), hints[i]) << i;
    }
    EXPECT_TRUE(n.button(0)->autoRepeat());
    EXPECT_TRUE(n.button(5)->autoRepeat());
    EXPECT_FALSE(n.button(6)->autoRepeat());
}

// Arrangement follows resize events, which a hidden widget gets only when shown.
struct ShownBar {
    ShownBar()
    {
        parent.resize(300, 300);
        // The parent owns the bar and deletes it, so the struct needs no destructor.
        bar = new TNavi(&parent);
        parent.show();
    }
    QWidget parent;
    TNavi* bar = nullptr;
};

TEST(TNavi, ButtonWidthsAndTheSpreadRemainder)
{
    ShownBar s;
    TNavi& n = *s.bar;
    n.set_VisibleButtons(0b1111);
    n.set_Align(sonavix::vcl::alNone);
    n.resize(100, 18);
    EXPECT_EQ(widths(n), (QList<int>{25, 25, 25, 25}));
    n.resize(103, 18);  // a free bar is trimmed to whole buttons
    EXPECT_EQ(n.width(), 100);

    n.set_Align(sonavix::vcl::alRight);
    n.resize(103, 18);
    EXPECT_EQ(n.width(), 103);
    n.set_Align(sonavix::vcl::alNone);  // keeps 103, now free again
    n.set_Align(sonavix::vcl::alCustom);
    n.resize(103, 18);
    // 103 pixels over 4 buttons is 25 with 3 left over; buttons 0, 2 and 3 take one extra pixel
    // each, so the row fills the bar without a gap.
    EXPECT_EQ(widths(n), (QList<int>{26, 25, 26, 26}));
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(n.button(i)->x(), x);
        x += n.button(i)->width();
    }

    // No visible button still counts one; the bar keeps at least 5 x 5 pixels.
    n.set_VisibleButtons(0);
    n.resize(1, 1);
    EXPECT_GE(n.width(), 5);
    EXPECT_GE(n.height(), 5);
}

TEST(TNavi, VerticalBarTakesVerticalCaptionsAndAlignsToTop)
{
    ShownBar s;
    TNavi& n = *s.bar;
    n.set_waagerecht(false);
    EXPECT_EQ(n.vcl_Align(), sonavix::vcl::alTop);
    const QStringList captions = {"\u2b06", "\u2191", "\u2193", "\u2b07", "\u21e7", "\u21e9", "\u21f3"};
    const QStringList hints = {"screen up", "div up", "div down", "screen down", "zoom div in", "zoom div out", "autoscale"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(n.button(i)->Caption(), captions[i]) << i;
        EXPECT_EQ(n.button(i)->vcl_Hint(), hints[i]) << i;
    }
    n.set_Align(sonavix::vcl::alCustom);
    n.resize(18, 200);
    // All ten default buttons share the height, 200 / 10 = 20, and each takes the full width of
    // 18.
    EXPECT_EQ(n.button(0)->height(), 20);
    EXPECT_EQ(n.button(0)->width(), 18);
    EXPECT_EQ(n.button(1)->y(), 20);
}

TEST(TNavi, ClicksReportTheIndexAndFollowTheEnabledState)
{
    QWidget parent;
    parent.resize(300, 40);
    TNavi n(&parent);
    parent.show();
    QSignalSpy clicks(&n, &TNavi::OnClick);
    QTest::mouseClick(n.button(3), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    // The signal carries the bar itself first and the button index second, so one slot can serve
    // several bars.
    EXPECT_EQ(clicks.at(0).at(0).value<QObject*>(), &n);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), int(nbLast));

    n.set_Enabled(false);
    for (int i = 0; i < TNavi::button_count; ++i) EXPECT_FALSE(n.button(i)->isEnabled()) << i;
    // Qt delivers no mouse press to a disabled button, so the count must stay at 1.
    QTest::mouseClick(n.button(3), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    n.set_Enabled(true);
    for (int i = 0; i < TNavi::button_count; ++i) EXPECT_TRUE(n.button(i)->isEnabled()) << i;
}

TEST(TNavi, KeysMoveTheFocusOverVisibleButtonsAndSpaceClicks)
{
    QWidget parent;
    parent.resize(300, 40);
    TNavi n(&parent);
    n.set_TabStop(true);
    // Buttons 0 and 3 are left out on purpose: 3 makes a gap that the arrow keys must jump, and 0
    // makes the first visible index differ from the lowest index.
    n.set_VisibleButtons(nav_bit(1) | nav_bit(2) | nav_bit(4) | nav_bit(5) | nav_bit(6));
    parent.show();
    QSignalSpy clicks(&n, &TNavi::OnClick);

    QTest::mousePress(n.button(2), Qt::LeftButton);
    QTest::mouseRelease(n.button(2), Qt::LeftButton);
    EXPECT_EQ(n.focused_button(), 2);
    QTest::keyClick(&n, Qt::Key_Right);
    EXPECT_EQ(n.focused_button(), 4);  // 3 is hidden
    QTest::keyClick(&n, Qt::Key_Space);
    // The last signal is read because the earlier mouse click on button 2 is recorded by the same
    // spy.
    EXPECT_EQ(clicks.last().at(1).toInt(), 4);
    // From 4 the first step skips hidden 3 and lands on 2, the second reaches 1, and the third has
    // nowhere to go.
    QTest::keyClick(&n, Qt::Key_Left);
    QTest::keyClick(&n, Qt::Key_Left);
    QTest::keyClick(&n, Qt::Key_Left);
    EXPECT_EQ(n.focused_button(), 1);  // not below the first visible one
}

} // namespace
