/*
 * Tests a range slider with an arrow at each end and a movable block between two handles. Setters
 * limit Start and Finish, which are turned into handle pixels; a mouse press is then sorted by hit
 * area into stepping, paging, dragging a handle or scrolling the block. Dragging emits OnZooming
 * or OnScrolling on the way and OnChanged once at the end. A vertical slider stores its values
 * mirrored, so the tests compare the public values with the raw ones.
 */
#include "foundation/widgets/k_zoom.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A slider on a shown parent, 200 x 14 (or 14 x 200 when vertical).
struct Slider {
    explicit Slider(TZoom::TOrientation o = TZoom::Horizontal)
    {
        parent.resize(300, 300);
        z = new TZoom(&parent);
        z->set_Orientation(o);
        if (o == TZoom::Vertical) z->resize(14, 200);
        parent.show();
    }
    QWidget parent;
    TZoom* z = nullptr;
};

// Sends one press, two moves (midpoint, then end) and one release. Tests that count signals per
// move depend on there being exactly two moves.
void drag(TZoom* z, QPoint from, QPoint to)
{
    QTest::mousePress(z, Qt::LeftButton, {}, from);
    QTest::mouseMove(z, (from + to) / 2);
    QTest::mouseMove(z, to);
    QTest::mouseRelease(z, Qt::LeftButton, {}, to);
}

TEST(TZoom, DefaultsAndSetterRules)
{
    TZoom z;
    EXPECT_EQ(z.size(), QSize(200, 14));
    EXPECT_EQ(z.get_Min(), 0);
    EXPECT_EQ(z.get_Max(), 100);
    EXPECT_EQ(z.get_Start(), 0);
    EXPECT_EQ(z.get_Finish(), 100);
    EXPECT_TRUE(z.get_DblClkEnable());
    EXPECT_EQ(z.get_color1(), 0x808080);
    EXPECT_EQ(z.get_color2(), 0xC0C0C0);
    EXPECT_EQ(z.get_color3(), 0);
    EXPECT_FALSE(z.repeat_timer()->isActive());

    // Min and Max must stay at least 1 apart: with Max at 100, 150 becomes 99, and below, with Min
    // at 0, a Max of -5 becomes 1.
    z.set_Min(150);
    EXPECT_EQ(z.get_Min(), 99);
    z.set_Min(0);
    z.set_Max(-5);
    EXPECT_EQ(z.get_Max(), 1);
    z.set_Max(100);
    z.set_Start(-10);
    EXPECT_EQ(z.get_Start(), 0);
    z.set_Start(120);  // not held against Finish
    EXPECT_EQ(z.get_Start(), 120);
    z.set_Finish(200);
    EXPECT_EQ(z.get_Finish(), 100);
    EXPECT_TRUE(z.setProperty("Min", 10.0));
    EXPECT_EQ(z.property("Min").toDouble(), 10.0);
}

TEST(TZoom, VerticalStartAndFinishRoundTrip)
{
    TZoom z;
    z.set_Start(10);  // horizontal: FStart 10, FFinish 100
    z.set_Orientation(TZoom::Vertical);
    // Vertical values are mirrored as Min + Max - raw, and the ends swap roles: Start is 100 - 100
    // = 0 and Finish is 100 - 10 = 90.
    EXPECT_EQ(z.get_Start(), 0);
    EXPECT_EQ(z.get_Finish(), 90);

    z.set_Start(10);
    z.set_Finish(70);
    EXPECT_EQ(z.get_Start(), 10);
    EXPECT_EQ(z.get_Finish(), 70);
    EXPECT_EQ(z.raw_start(), 30);   // top end of the block
    EXPECT_EQ(z.raw_finish(), 90);
    z.set_Start(-5);
    EXPECT_EQ(z.get_Start(), 0);
    z.set_Finish(500);
    EXPECT_EQ(z.get_Finish(), 100);

    // A range not starting at 0 mirrors within itself.
    z.set_Min(-50);
    z.set_Max(50);
    // Min + Max is now 0, so mirroring only flips the sign: Start -50 is stored as raw finish 50,
    // and Finish 20 as raw start -20.
    z.set_Start(-50);
    z.set_Finish(20);
    EXPECT_EQ(z.get_Start(), -50);
    EXPECT_EQ(z.get_Finish(), 20);
    EXPECT_EQ(z.raw_start(), -20);
    EXPECT_EQ(z.raw_finish(), 50);
}

TEST(TZoom, HandlePositionsKeepThirtyPixelsApart)
{
    TZoom z;
    EXPECT_EQ(z.handle_first(), 12);
    EXPECT_EQ(z.handle_second(), 188);
    z.set_Start(40);
    z.set_Finish(45);
    // The 200 pixels less 12 at each end leave 176 for 100 units, or 1.76 per unit. Finish 45
    // alone would land at 91, so the second handle is pushed on to 112.
    EXPECT_EQ(z.handle_first(), 82);  // round(40 * 1.76) + 12
    EXPECT_EQ(z.handle_second() - z.handle_first(), 30);

    // Hit areas along the slider, across it only between 3 and H - 3.
    z.set_Start(20);
    z.set_Finish(80);
    // These are 47 and 153. The handles lie inside the block, so sl + 5 and sr - 5 hit them, while
    // sr + 5 is already the paging area; the edge pixel sl belongs to no area.
    const int sl = z.handle_first(), sr = z.handle_second();
    const struct {
        int x, y;
        TZoom::THitArea area;
    } cases[] = {
        {5, 7, TZoom::ha_first_arrow},   {20, 7, TZoom::ha_page_back},
        {sl + 5, 7, TZoom::ha_first_handle}, {(sl + sr) / 2, 7, TZoom::ha_middle},
        {sr - 5, 7, TZoom::ha_second_handle}, {sr + 5, 7, TZoom::ha_page_forward},
        {195, 7, TZoom::ha_second_arrow}, {(sl + sr) / 2, 1, TZoom::ha_none},
        {(sl + sr) / 2, 11, TZoom::ha_none}, {sl, 7, TZoom::ha_none},
    };
    for (const auto& c : cases) EXPECT_EQ(z.hit_test({c.x, c.y}), c.area) << c.x << "," << c.y;
}

TEST(TZoom, DraggingHandlesAndBlockStopsAtTheLimits)
{
    Slider s;
    TZoom* z = s.z;
    z->set_Start(20);
    z->set_Finish(60);
    QSignalSpy zooming(z, &TZoom::OnZooming), scrolling(z, &TZoom::OnScrolling), changed(z, &TZoom::OnChanged);

    // First handle far past the second: stops at Finish.
    drag(z, {z->handle_first() + 5, 7}, {400, 7});
    EXPECT_DOUBLE_EQ(z->get_Start(), 60);
    EXPECT_DOUBLE_EQ(z->get_Finish(), 60);
    // One signal per mouse move, even though the first move already takes Start to its limit.
    EXPECT_EQ(zooming.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(z->status(), TZoom::st_NONE);

    // Second handle by 44 px = 25 units, then the block far left: it keeps its length.
    z->set_Start(20);
    z->set_Finish(40);
    drag(z, {z->handle_second() - 5, 7}, {z->handle_second() - 5 + 44, 7});
    EXPECT_NEAR(z->get_Finish(), 65, 1e-9);
    drag(z, {(z->handle_first() + z->handle_second()) / 2, 7}, {-300, 7});
    // The block stops as a whole when Start reaches Min: 20 to 65 becomes 0 to 45, still 45 long.
    EXPECT_DOUBLE_EQ(z->get_Start(), 0);
    EXPECT_NEAR(z->get_Finish(), 45, 1e-9);
    EXPECT_EQ(scrolling.count(), 2);
    EXPECT_EQ(changed.count(), 3);
}

TEST(TZoom, ArrowRepeatStepsAndStopsAtMin)
{
    Slider s;
    TZoom* z = s.z;
    z->set_Start(2);
    z->set_Finish(12);
    QSignalSpy changed(z, &TZoom::OnChanged);
    QTest::mousePress(z, Qt::LeftButton, {}, {5, 7});
    EXPECT_EQ(z->get_Start(), 1);  // at once
    EXPECT_TRUE(z->repeat_timer()->isActive());
    EXPECT_EQ(z->repeat_timer()->interval(), 500);
    // The tick is called directly, so the test need not wait out the 500 ms delay before the
    // faster 50 ms repeat.
    z->timer_tick();
    EXPECT_EQ(z->repeat_timer()->interval(), 50);
    EXPECT_EQ(z->get_Start(), 0);
    z->timer_tick();  // no overshoot past Min
    EXPECT_EQ(z->get_Start(), 0);
    EXPECT_EQ(z->get_Finish(), 10);
    QTest::mouseRelease(z, Qt::LeftButton, {}, {5, 7});
    EXPECT_FALSE(z->repeat_timer()->isActive());
    EXPECT_EQ(changed.count(), 3);

    z->set_Start(85);
    z->set_Finish(99.5);
    QTest::mouseClick(z, Qt::LeftButton, {}, {195, 7});
    // Only 0.5 is left before Max, so both ends move by 0.5 instead of a full step and the length
    // stays 14.5.
    EXPECT_DOUBLE_EQ(z->get_Finish(), 100);
    EXPECT_DOUBLE_EQ(z->get_Start(), 85.5);
}

TEST(TZoom, PageJumpsKeepTheBlockLength)
{
    Slider h;
    h.z->set_Start(50);
    h.z->set_Finish(60);
    ASSERT_EQ(h.z->handle_first(), 100);
    QTest::mouseClick(h.z, Qt::LeftButton, {}, {56, 7});
    // The click at 56 is midway between the track's start at 12 and the handle at 100, so Start
    // drops by about half its distance from Min: 50 / 89 * 44 is 24.72, giving 25.28.
    EXPECT_NEAR(h.z->get_Start(), 50 - 50.0 / 89 * 44, 1e-9);
    EXPECT_NEAR(h.z->get_Finish() - h.z->get_Start(), 10, 1e-9);

    Slider v(TZoom::Vertical);
    v.z->set_Start(10);
    v.z->set_Finish(30);
    const double len = v.z->raw_finish() - v.z->raw_start();
    QSignalSpy changed(v.z, &TZoom::OnChanged);
    // Clicks above the block, halfway between the top arrow and the first handle. Raw values fall
    // towards the top, so the public ones rise.
    QTest::mouseClick(v.z, Qt::LeftButton, {}, {7, (v.z->handle_first() + 12) / 2});
    EXPECT_NEAR(v.z->raw_finish() - v.z->raw_start(), len, 1e-9);
    EXPECT_GT(v.z->get_Start(), 10);  // towards the top: larger values
    EXPECT_EQ(changed.count(), 1);
}

TEST(TZoom, DoubleClickShowsTheWholeRangeWhenEnabled)
{
    Slider s;
    TZoom* z = s.z;
    z->set_Start(20);
    z->set_Finish(60);
    const QPoint mid((z->handle_first() + z->handle_second()) / 2, 7);
    z->set_DblClkEnable(false);
    QTest::mouseDClick(z, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(z, Qt::LeftButton, {}, mid);
    EXPECT_EQ(z->get_Start(), 20);
    EXPECT_EQ(z->get_Finish(), 60);

    z->set_DblClkEnable(true);
    QSignalSpy changed(z, &TZoom::OnChanged);
    QTest::mouseDClick(z, Qt::LeftButton, {}, mid);
    QTest::mouseRelease(z, Qt::LeftButton, {}, mid);
    EXPECT_EQ(z->get_Start(), 0);
    EXPECT_EQ(z->get_Finish(), 100);
    // The double click and its release together count as one change, so listeners update once.
    EXPECT_EQ(changed.count(), 1);
}

TEST(TZoom, TooShortForTheHandlesOnlyTheArrowsWork)
{
    for (int len : {0, 10, 24, 30, TZoom::min_length - 1}) {
        Slider s;
        TZoom* z = s.z;
        z->resize(len, 14);
        z->set_Start(20);
        z->set_Finish(60);
        for (int x = 0; x < len; ++x) {
            const TZoom::THitArea a = z->hit_test({x, 7});
            EXPECT_TRUE(a == TZoom::ha_none || a == TZoom::ha_first_arrow || a == TZoom::ha_second_arrow) << len;
        }
        // Called directly, as no hit area leads here on so short a slider; they must still leave
        // the range alone.
        z->page_back(1);
        z->page_forward(len);
        z->drag_to(len + 50);
        // On the shortest sliders the middle may lie on an arrow, where a press would rightly step
        // the range, so the drag is tried only on dead ground.
        if (z->hit_test({len / 2, 7}) == TZoom::ha_none) drag(z, {len / 2, 7}, {len + 50, 7});
        EXPECT_EQ(z->get_Start(), 20) << len;
        EXPECT_EQ(z->get_Finish(), 60) << len;
        z->grab();  // paints without trouble
        if (len > 11) {
            QTest::mouseClick(z, Qt::LeftButton, {}, {5, 7});
            EXPECT_EQ(z->get_Start(), 19) << len;
        }
    }
}

} // namespace
