/*
 * Checks the scope widget from its data and axis limits through to its pixels, without showing a
 * window. Most tests start from make_scope, whose fixed size and limits make expected values easy
 * to work out, then act through setters, tool bar buttons or synthetic mouse events. Results are
 * read back as values, as the layout that frame() computes, or as colours in a rendered picture.
 * The default locale, the file chooser and the image printer are shared by the whole process, so a
 * test that replaces one puts it back before it ends.
 */
#include "platform/plot/scope.h"

#include "plot_test_util.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace sonavix;
using plot_test::mouse;

namespace {

// The limits are set as home values, the ones that switching the zoom off returns to: x from 0 to
// 1000 and y from -1 to 1.
std::unique_ptr<TSLScope> make_scope()
{
    auto s = std::make_unique<TSLScope>();
    s->resize(800, 400);
    s->Title()->setText(QStringLiteral("scope"));
    s->XAxis()->Min()->setDataValue(0);
    s->XAxis()->Max()->setDataValue(1000);
    s->YAxis()->Min()->setDataValue(-1);
    s->YAxis()->Max()->setDataValue(1);
    return s;
}

// Whole numbers up to 2^24 are exact in a float, so tests can compare the values of a step of 1 or
// 0.5 without a tolerance.
std::vector<float> ramp(int n, float step = 1)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = float(i) * step;
    return v;
}

} // namespace

TEST(Scope, ChannelDataComesBackAsDrawnWithinThePointLimit)
{
    TSLScope s;
    ScopeChannel* c = s.Channels()->Add();
    EXPECT_EQ(s.Channels()->Count(), 1);
    EXPECT_EQ(c->Name(), "Channel0");

    const auto x = ramp(100000), y = ramp(100000, 0.5f);
    c->SetXYData(x, y);
    ASSERT_EQ(c->Count(), 100000);
    // The floats are read back as doubles. 99999 * 0.5 = 49999.5 has an exact float form, so
    // equality holds.
    EXPECT_EQ(c->XData()[99999], 99999.0);
    EXPECT_EQ(c->YData()[99999], 49999.5);

    // The limit keeps the first points; appending stops at the limit.
    s.setPointLimit(16385);
    // Of the 20000 points offered the first 16385 stay, so the last one kept has index and value
    // 16384.
    c->SetXYData(x.data(), y.data(), 20000);
    ASSERT_EQ(c->Count(), 16385);
    EXPECT_EQ(c->XData().back(), 16384.0);
    c->AddXYPoint(-1, -1);
    EXPECT_EQ(c->Count(), 16385);

    c->Clear();
    EXPECT_EQ(c->Count(), 0);
    c->AddXYPoint(2.5, 3.5);
    // This x is smaller than the one before it: appended points keep their order of arrival and
    // are not sorted.
    c->AddXYPoint(1.5, 4.5);
    ASSERT_EQ(c->Count(), 2);
    EXPECT_EQ(c->XData()[1], 1.5);
    EXPECT_EQ(c->YData()[1], 4.5);
    // The cast names the element type, which a bare null pointer could not. The two points already
    // there are dropped as well.
    c->SetXYData(static_cast<const double*>(nullptr), nullptr, 5); // no arrays: no points
    EXPECT_EQ(c->Count(), 0);
}

TEST(Scope, AutomaticLimitsFollowTheVisibleChannelsAndFixedOnesStay)
{
    auto s = make_scope();
    ScopeChannel* a = s->Channels()->Add();
    ScopeChannel* b = s->Channels()->Add();
    a->SetXYData(std::vector<double>{10, 20, 30}, std::vector<double>{-0.5, 2, 0});
    b->SetXYData(std::vector<double>{0, 500}, std::vector<double>{-7, 9});
    s->YAxis()->Min()->setAutoScale(true);
    s->YAxis()->Max()->setAutoScale(true);
    // The limits span both channels: -7 and 9 come from b, beyond a's own -0.5 and 2.
    EXPECT_EQ(s->YAxis()->Min()->DataValue(), -7);
    EXPECT_EQ(s->YAxis()->Max()->Value(), 9);
    // Hiding b takes it out of the scaling at once, without new data being set.
    b->setVisible(false);
    EXPECT_EQ(s->YAxis()->Min()->Value(), -0.5);
    EXPECT_EQ(s->YAxis()->Max()->DataValue(), 2);
    // Only the maximum scales: the minimum keeps its set value.
    s->YAxis()->Min()->setAutoScale(false);
    // The -1 from make_scope was kept aside while the minimum was automatic, and it counts again
    // once scaling is off.
    EXPECT_EQ(s->YAxis()->Min()->Value(), -1);
    // A fixed x axis ignores the data.
    EXPECT_EQ(s->XAxis()->Max()->Value(), 1000);
    // Setting the current value while not zoomed sets the home value too.
    s->XAxis()->Max()->setValue(800);
    EXPECT_EQ(s->XAxis()->Max()->DataValue(), 800);
}

TEST(Scope, PixelsAndValuesConvertBothWaysWithReversedAxes)
{
    auto s = make_scope();
    const QRect r = s->PlotRect();
    struct Case {
        bool xrev, yrev;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "x reversed " << c.xrev << ", y reversed " << c.yrev);
        s->XAxis()->setReversed(c.xrev);
        s->YAxis()->setReversed(c.yrev);
        const QPointF lo = s->ValueToPixel(0, -1), hi = s->ValueToPixel(1000, 1);
        // The upper limit lies at left + width, one pixel beyond QRect::right(), which is left +
        // width - 1.
        EXPECT_NEAR(lo.x(), c.xrev ? r.left() + r.width() : r.left(), 1e-9);
        EXPECT_NEAR(hi.x(), c.xrev ? r.left() : r.left() + r.width(), 1e-9);
        // Not reversed, larger y values are higher up the screen.
        EXPECT_NEAR(hi.y(), c.yrev ? r.top() + r.height() : r.top(), 1e-9);
        // Going to pixels and back must return the same value for each combination of directions,
        // so both conversions have to reverse alike.
        const QPointF v = s->PixelToValue(s->ValueToPixel(123.25, 0.375).x(), s->ValueToPixel(123.25, 0.375).y());
        EXPECT_NEAR(v.x(), 123.25, 1e-9);
        EXPECT_NEAR(v.y(), 0.375, 1e-9);
    }
}

// A reversed axis prints its values from right to left as many as the plain one prints.
TEST(Scope, ReversedAxisPrintsEveryValue)
{
    auto s = make_scope();
    // Counts the pixel columns that hold text in the strip of axis values. The direction is set
    // first because both the layout and the picture depend on it.
    auto ink = [&](bool reversed) {
        s->XAxis()->setReversed(reversed);
        const PlotFrame f = s->frame(s->size());
        QImage img(s->size(), QImage::Format_RGB32);
        s->render(&img);
        // Columns of the strip of values below the plot that hold any text.
        const int top = f.plot.bottom() + 6, rows = QFontMetrics(s->font()).height() - 2;
        int columns = 0;
        for (int x = 1; x < img.width(); ++x) {
            // Column 0 serves as the background of its row, so the count does not depend on the
            // actual colours. The first differing pixel settles a column.
            bool any = false;
            for (int y = top; y < top + rows && !any; ++y)
                any = img.pixel(x, y) != img.pixel(0, y);
            columns += any;
        }
        return columns;
    };
    const int plain = ink(false);
    // A blank strip would make the comparison below meaningless, for instance if the strip were
    // looked for in the wrong place.
    ASSERT_GT(plain, 0);
    // The digits fall on other pixels when reversed, so the counts need not be equal: with 200
    // columns plain, more than 160 are enough.
    EXPECT_GT(ink(true), plain * 8 / 10);
}

TEST(Scope, ReductionKeepsEverySpikeAndEdgePoint)
{
    TSLScope s;
    ScopeChannel* c = s.Channels()->Add();
    const int n = 16383;
    std::vector<double> x(n), y(n, 0.0);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = i;
    y[7777] = 1;
    y[100] = -1;
    // The fields are offset, pixels per unit, and lowest and highest value. Here value 0 maps to
    // pixel 0 and 16382 to pixel 800; in the y map below, 1 maps to 0 and -1 to 400.
    AxisMap mx{0, 800.0 / (n - 1), 0, double(n - 1)};
    AxisMap my{200, -200, -1, 1};
    std::vector<QPointF> out;

    c->SetXYData(x, y);
    c->polyline(mx, my, out);
    ASSERT_FALSE(out.empty());
    // At most four points for each of the 801 pixel columns, 3204 in place of 16383.
    EXPECT_LE(out.size(), size_t(4 * 801));
    // The starting values lie far outside the picture, so the first point replaces them. Pixel y
    // grows downwards, hence the top is the smallest.
    double top = 1e9, bottom = -1e9, top_x = 0;
    for (const QPointF& q : out) {
        if (q.y() < top)
            top = q.y(), top_x = q.x();
        bottom = std::max(bottom, q.y());
    }
    EXPECT_EQ(top, 0);      // the one-sample spike up
    EXPECT_EQ(bottom, 400); // and the one down
    // Sample 7777 maps to about pixel 379.8; reduction may move the spike by no more than one
    // pixel.
    EXPECT_NEAR(top_x, mx.px(7777), 1.0);

    // An upright curve (depth along y) is reduced per pixel row the same way.
    c->SetXYData(y, x);
    // Now -1 maps to pixel 0 and 1 to pixel 800 across, while the samples spread over 401 rows, so
    // the bound becomes 1604 points.
    c->polyline(AxisMap{400, 400, -1, 1}, AxisMap{0, 400.0 / (n - 1), 0, double(n - 1)}, out);
    EXPECT_LE(out.size(), size_t(4 * 401));
    double right = -1e9;
    for (const QPointF& q : out)
        right = std::max(right, q.x());
    // The sample of height 1 must reach x = 800; a reduction that looked only at columns could
    // lose it.
    EXPECT_EQ(right, 800);

    // Without any order every point is drawn.
    c->SetXYData(std::vector<double>{0, 5, 1, 4, 2}, std::vector<double>{0, 1, 0, 1, 0});
    // Neither x nor y runs in one direction here, so no pixel column or row can be closed early
    // and all five points must remain.
    c->polyline(mx, my, out);
    EXPECT_EQ(out.size(), 5u);

    // Zoomed in: a line leaving the view ends on the view's edge at its interpolated value.
    c->SetXYData(std::vector<double>{0, 10, 20, 30}, std::vector<double>{0, 10, 20, 30});
    // The view shows 15 to 25 at 40 pixels per unit: 15 maps to x = 0 and y = 400, and 25 to x =
    // 400 and y = 0.
    AxisMap zx{-15 * 40.0, 40, 15, 25}, zy{400 + 15 * 40.0, -40, 15, 25};
    c->polyline(zx, zy, out);
    // The line from 10 to 20 enters at 15, the point 20 is inside, and the line to 30 leaves at
    // 25. That makes three points, the outer two interpolated.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out.front().x(), 0, 1e-9);
    EXPECT_NEAR(out.front().y(), 400, 1e-9);
    EXPECT_NEAR(out.back().x(), 400, 1e-9);
    EXPECT_NEAR(out.back().y(), 0, 1e-9);
}

TEST(Scope, SpikeIsDrawnAtEveryZoom)
{
    auto s = make_scope();
    ScopeChannel* c = s->Channels()->Add();
    c->setColor(clRed);
    const int n = 16383;
    std::vector<float> x = ramp(n), y(n, 0.f);
    y[9000] = 0.9f;
    c->SetXYData(x, y);
    s->XAxis()->Max()->setDataValue(n);
    // The full span puts more than 20 samples on each pixel column, so the spike survives only if
    // reduction keeps it; at 50 the samples are many pixels apart.
    for (double span : {double(n), 2000.0, 50.0}) {
        SCOPED_TRACE(span);
        // The first pass stays unzoomed. Later ones centre on sample 9000, so the spike is in the
        // middle of the view.
        if (span < n)
            s->XAxis()->ZoomTo(9000 - span / 2, 9000 + span / 2);
        const QImage img = s->RenderImage();
        const QPointF tip = s->ValueToPixel(9000, 0.9);
        bool found = false;
        // Looks one row below the tip and two columns to either side, which allows for rounding of
        // the line's position.
        for (int px = int(tip.x()) - 2; px <= int(tip.x()) + 2 && !found; ++px)
            found = img.pixelColor(px, int(std::lround(tip.y())) + 1) == QColor(Qt::red);
        EXPECT_TRUE(found);
    }
}

TEST(Scope, ZoomHistoryStepsBackAndForth)
{
    auto s = make_scope();
    int changes = 0;
    QObject::connect(s.get(), &PlotWidget::ZoomChanged, [&] { ++changes; });
    double lo, hi;

    // One call on the scope is one step for both axes, while the next call adds a step that
    // changes x alone.
    s->ZoomTo(100, 200, -0.5, 0.5);
    s->XAxis()->ZoomTo(120, 150);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(s->XAxis()->Zoomed());
    EXPECT_EQ(s->XAxis()->Min()->Value(), 120);
    EXPECT_EQ(s->XAxis()->Min()->DataValue(), 0); // home unchanged

    s->PrevZoom();
    s->XAxis()->currentRange(lo, hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 200);
    // The second step back undoes the first zoom, so both axes leave it together and nothing
    // earlier remains.
    s->PrevZoom();
    EXPECT_FALSE(s->XAxis()->Zoomed());
    EXPECT_FALSE(s->YAxis()->Zoomed());
    EXPECT_FALSE(s->CanPrevZoom());
    s->NextZoom();
    s->NextZoom();
    // Two steps forward arrive at the narrower x range of 120 to 150 again.
    EXPECT_EQ(s->XAxis()->Max()->Value(), 150);
    EXPECT_FALSE(s->CanNextZoom());

    // Zoom off is a step of its own: back returns to the zoom before it.
    s->ZoomOff();
    EXPECT_EQ(s->XAxis()->Max()->Value(), 1000);
    s->PrevZoom();
    EXPECT_EQ(s->XAxis()->Max()->Value(), 150);
    // Each move through the history reports once: 2 zooms, then 2 back and 2 forward, then the
    // zoom off and the step back from it.
    EXPECT_EQ(changes, 2 + 4 + 2);

    // A new zoom drops the forward steps; the minimum span holds.
    s->PrevZoom();
    s->XAxis()->setMinZoomSpan(10);
    // A span of 1 is below the minimum of 10, so it is widened about its centre 500.5 by 5 to each
    // side, giving 495.5 to 505.5.
    s->XAxis()->ZoomTo(500, 501);
    s->XAxis()->currentRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 495.5);
    EXPECT_DOUBLE_EQ(hi, 505.5);
    EXPECT_FALSE(s->CanNextZoom());

    // In and out halve and double the span around the centre.
    s->YAxis()->ZoomOff();
    // From -1..1 the first step gives -0.5..0.5. Two steps out then give -1..1 and -2..2, so
    // zooming out can go beyond the home limits.
    s->YAxis()->ZoomIn();
    EXPECT_DOUBLE_EQ(s->YAxis()->Max()->Value(), 0.5);
    s->YAxis()->ZoomOut();
    s->YAxis()->ZoomOut();
    EXPECT_DOUBLE_EQ(s->YAxis()->Max()->Value(), 2);
}

TEST(Scope, MouseZoomsWithRubberBandAndMiddleButtonResets)
{
    auto s = make_scope();
    int changes = 0;
    QObject::connect(s.get(), &PlotWidget::ZoomChanged, [&] { ++changes; });
    // The drag runs from the upper left corner of the wanted range to the lower right one, so y
    // falls while the limits must still come out in rising order.
    const QPointF a = s->ValueToPixel(200, 0.5), b = s->ValueToPixel(400, -0.5);
    plot_test::drag(s.get(), a, b);
    EXPECT_EQ(changes, 1);
    // The size of one pixel in axis units. The checks allow one and a half pixels, since a band
    // dragged on screen cannot be more exact than that.
    const double px_x = 1000.0 / s->PlotRect().width(), px_y = 2.0 / s->PlotRect().height();
    EXPECT_NEAR(s->XAxis()->Min()->Value(), 200, 1.5 * px_x);
    EXPECT_NEAR(s->XAxis()->Max()->Value(), 400, 1.5 * px_x);
    EXPECT_NEAR(s->YAxis()->Min()->Value(), -0.5, 1.5 * px_y);
    EXPECT_NEAR(s->YAxis()->Max()->Value(), 0.5, 1.5 * px_y);

    // A click without a drag zooms nothing.
    plot_test::drag(s.get(), a, a + QPointF(2, 2));
    // A move of two pixels each way still counts as a click, so no further change is reported.
    EXPECT_EQ(changes, 1);

    // The middle button resets the zoom, and this is reported like any other zoom change.
    plot_test::click(s.get(), a, Qt::MiddleButton);
    EXPECT_FALSE(s->XAxis()->Zoomed());
    EXPECT_EQ(changes, 2);

    // The zoom-mode button switches the band to the x axis only.
    s->ToolBar()->Buttons()->ZoomMode()->click();
    EXPECT_EQ(s->ZoomMode(), PlotEnums::zmX);
    // The drag also covers a small range of y, which must be ignored in this mode.
    plot_test::drag(s.get(), s->ValueToPixel(100, 0.9), s->ValueToPixel(300, 0.8));
    EXPECT_TRUE(s->XAxis()->Zoomed());
    EXPECT_FALSE(s->YAxis()->Zoomed());

    // Without mouse zoom the band does nothing.
    s->ZoomOff();
    s->setMouseZoom(false);
    plot_test::drag(s.get(), a, b);
    EXPECT_FALSE(s->XAxis()->Zoomed());
}

TEST(Scope, CursorsAreDraggedWithTheMouseAndReportIt)
{
    auto s = make_scope();
    PlotCursor* v = s->Cursors()->Add();
    PlotCursor* h = s->Cursors()->Add();
    v->setKind(PlotEnums::ckVerticalLine);
    v->setPosition(500, 0);
    h->setKind(PlotEnums::ckHorizontalLine);
    h->setPosition(0, -0.5);
    std::vector<int> moved;
    QObject::connect(s->Cursors(), &PlotCursors::PositionChange, [&](int i) { moved.push_back(i); });
    int zooms = 0;
    QObject::connect(s.get(), &PlotWidget::ZoomChanged, [&] { ++zooms; });

    // The press lies on the vertical line at a height of 0.7, away from its own y of 0: the line
    // can be grabbed there too. The other cursor, at -0.5, is well clear of it.
    plot_test::drag(s.get(), s->ValueToPixel(500, 0.7), s->ValueToPixel(700, 0.2));
    const double px_x = 1000.0 / s->PlotRect().width();
    EXPECT_NEAR(v->X(), 700, px_x);
    EXPECT_EQ(v->Y(), 0); // a vertical line moves along x only
    ASSERT_FALSE(moved.empty());
    // The signal carries the cursor's index: 0 for the vertical line and 1 for the horizontal one.
    EXPECT_EQ(moved.back(), 0);
    EXPECT_EQ(zooms, 0); // grabbing a cursor is no rubber band

    moved.clear();
    // The vertical line is now near 700, so a press at 100 meets only the horizontal line.
    plot_test::drag(s.get(), s->ValueToPixel(100, -0.5), s->ValueToPixel(300, 0.25));
    EXPECT_NEAR(h->Y(), 0.25, 2.0 / s->PlotRect().height());
    EXPECT_EQ(h->X(), 0);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back(), 1);

    // Hidden cursors cannot be grabbed; setting a position in code reports nothing.
    moved.clear();
    v->setVisible(false);
    h->setVisible(false);
    // The drag starts where the vertical line was left, so it would be grabbed there if it were
    // still visible.
    plot_test::drag(s.get(), s->ValueToPixel(700, 0), s->ValueToPixel(900, 0));
    v->setX(10);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(v->X(), 10);
}

TEST(Scope, MouseDownReportsButtonsKeysAndDoubleClicks)
{
    auto s = make_scope();
    struct Down {
        Qt::MouseButton b;
        ShiftState shift;
        int x, y;
    };
    std::vector<Down> downs;
    QObject::connect(s.get(), &PlotWidget::MouseDown,
                     [&](Qt::MouseButton b, ShiftState sh, int x, int y) { downs.push_back({b, sh, x, y}); });
    const QPointF at(300, 200);
    mouse(s.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // The last argument names the button already down, and the helper adds the pressed one, so the
    // event carries both.
    mouse(s.get(), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::LeftButton);
    mouse(s.get(), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::LeftButton);
    mouse(s.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
    // Qt sends this event in place of the second press, so it has to be reported as a mouse down
    // of its own.
    mouse(s.get(), QEvent::MouseButtonDblClick, at, Qt::RightButton);
    // Five events give three reports, because the two releases add none.
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].b, Qt::LeftButton);
    EXPECT_EQ(downs[0].shift, ShiftState(ssCtrl | ssLeft));
    EXPECT_EQ(downs[0].x, 300);
    EXPECT_EQ(downs[0].y, 200);
    EXPECT_EQ(downs[1].shift, ShiftState(ssLeft | ssRight)); // both buttons down
    EXPECT_EQ(downs[2].b, Qt::RightButton);
    EXPECT_EQ(downs[2].shift, ShiftState(ssRight | ssDouble));
    const QPointF v = s->PixelToValue(downs[2].x, downs[2].y);
    // The reported position can be turned into a value and back to the same pixel, so a receiver
    // can work in axis units.
    EXPECT_NEAR(s->ValueToPixel(v.x(), v.y()).x(), 300, 1e-9);
}

TEST(Scope, ToolBarClicksCanBeTakenOver)
{
    auto s = make_scope();
    PlotButton* off = s->ToolBar()->Buttons()->ZoomOff();
    bool take_over = true;
    int clicks = 0;
    // The receiver answers through the pointer: true keeps the button from doing its own action.
    // The flag is captured by reference, so changing it later affects the next click.
    QObject::connect(off, &PlotButton::Click, [&](bool* handled) {
        ++clicks;
        *handled = take_over;
    });
    // A zoom is needed first, or switching it off would change nothing that could be checked.
    s->ZoomTo(1, 2, 0, 1);
    // A mouse click on the button's place.
    QRect where;
    for (const auto& [b, r] : s->frame(s->size()).buttons) {
        if (b == off)
            where = r;
    }
    // Without a place for the button the click would miss it, and the checks after it would
    // mislead.
    ASSERT_FALSE(where.isNull());
    plot_test::click(s.get(), where.center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(s->XAxis()->Zoomed()); // handled: the scope's own action did not run
    take_over = false;
    // A click made in code also sends the signal first and then runs the button's own action when
    // nobody took it over.
    off->click();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(s->XAxis()->Zoomed());

    // Hidden buttons and a hidden tool bar take no place and no clicks.
    off->setVisible(false);
    bool hit = false;
    // The layout lists only what is shown, so a hidden button must not appear with any rectangle.
    for (const auto& [b, r] : s->frame(s->size()).buttons)
        hit = hit || b == off;
    EXPECT_FALSE(hit);
    s->ToolBar()->setVisible(false);
    EXPECT_TRUE(s->frame(s->size()).buttons.empty());

    // The axis tool bar's zoom off acts on its axis only.
    s->ZoomTo(1, 2, 0, 0.5);
    s->XAxis()->ToolBar()->Buttons()->ZoomOff()->click();
    EXPECT_FALSE(s->XAxis()->Zoomed());
    EXPECT_TRUE(s->YAxis()->Zoomed());
}

TEST(Scope, PictureIsSavedByExtensionAndFailuresAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto s = make_scope();
    s->Channels()->Add()->SetXYData(ramp(1000), ramp(1000, 0.001f));
    struct Case {
        const char* name;
        const char* written;
        QByteArray format;
    };
    // The name without an extension gets .png added. An extension in capitals still selects its
    // format, and the file keeps the name as given.
    for (Case c : {Case{"a.png", "a.png", "png"}, Case{"b", "b.png", "png"}, Case{"c.bmp", "c.bmp", "bmp"},
                   Case{"d.JPG", "d.JPG", "jpeg"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s->SaveToFile(dir.filePath(c.name)));
        QImageReader r(dir.filePath(c.written));
        EXPECT_EQ(r.format(), c.format);
        EXPECT_EQ(r.size(), QSize(800, 400));
    }
    EXPECT_FALSE(s->SaveToFile(dir.filePath("e.nosuchformat")));
    // A refused format must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("e.nosuchformat")));
    // Saving does not create missing folders but reports failure.
    EXPECT_FALSE(s->SaveToFile(dir.filePath("missing/f.png")));

    // The Save button's own action asks for a name, then saves.
    QString asked;
    // This replaces the file dialog, which would wait for a person. The function refers to local
    // variables, so it must be removed again before the test returns.
    set_picture_file_chooser([&](QWidget*, const QString& proposed) {
        asked = proposed;
        return dir.filePath("g.png");
    });
    s->ToolBar()->Buttons()->Save()->click();
    set_picture_file_chooser({});
    EXPECT_EQ(asked, "scope.png");
    EXPECT_TRUE(QFile::exists(dir.filePath("g.png")));
}

TEST(Scope, AxisLabelsFollowFormatLocaleAndCustomTexts)
{
    auto s = make_scope();
    PlotAxis* y = s->YAxis();
    // The second argument decides the number of decimals: 0.25 gives two and 0.5 gives one.
    EXPECT_EQ(y->formatValue(0.25, 0.25), "0.25");
    EXPECT_EQ(y->formatValue(-1, 0.5), "-1.0");
    // Negative zero prints without its sign.
    EXPECT_EQ(y->formatValue(-0.0, 0.5), "0.0");
    EXPECT_EQ(y->formatValue(2e-9, 1e-9), "2.00E-09");
    y->setFormatKind(PlotEnums::fkFixed);
    y->setDigits(3);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(y->formatValue(1234.5, 1), "1234,500"); // locale separator, no grouping
    // Put back at once, because other tests expect a decimal point in number texts.
    QLocale::setDefault(QLocale::c());

    QObject::connect(s->XAxis(), &PlotAxis::CustomLabel,
                     [](double v, QString* text) { *text = QStringLiteral("<%1>").arg(v); });
    const PlotFrame f = s->frame(s->size());
    // Without this check an empty list would let the loop below pass with nothing compared. Labels
    // and ticks run in parallel, so label i belongs to tick i.
    ASSERT_FALSE(f.hlabels.isEmpty());
    for (int i = 0; i < f.hlabels.size(); ++i)
        EXPECT_EQ(f.hlabels[i], QStringLiteral("<%1>").arg(f.hticks[size_t(i)]));
}

TEST(Scope, ItemsOverTheDataAreDrawnWhereTheyLie)
{
    auto s = make_scope();
    s->setColor(clWhite);
    // With the grid and zero lines gone, a pixel in the data area that is not white must come from
    // one of the items.
    s->XAxis()->setGridVisible(false);
    s->YAxis()->setGridVisible(false);
    s->XAxis()->setZeroLineVisible(false);
    s->YAxis()->setZeroLineVisible(false);
    PlotZone* zone = s->Zones()->Add();
    zone->setX1(100), zone->setX2(200), zone->setY1(0.2), zone->setY2(0.8);
    PlotZone* ellipse = s->Ellipses()->Add();
    ellipse->setX1(300), ellipse->setX2(500), ellipse->setY1(-0.8), ellipse->setY2(-0.2);
    ScopeChannel* a = s->Channels()->Add();
    ScopeChannel* b = s->Channels()->Add();
    a->SetXYData(std::vector<double>{600, 800}, std::vector<double>{0.5, 0.5});
    b->SetXYData(std::vector<double>{600, 800}, std::vector<double>{-0.5, -0.5});
    s->ChannelLinks()->Add(); // channels 0 and 1
    PlotLabel* label = s->Labels()->Add();
    label->setText(QStringLiteral("XXXX"));
    label->setFontColor(clRed);
    label->setX(850);
    label->setY(0.5);
    PlotCursor* c1 = s->Cursors()->Add();
    PlotCursor* c2 = s->Cursors()->Add();
    c1->setKind(PlotEnums::ckVerticalLine), c2->setKind(PlotEnums::ckVerticalLine);
    c1->setX(20), c2->setX(80);
    // The new link joins the first two cursors without being told to, and only its band is left to
    // be drawn.
    s->CursorLinks()->Add()->setMeasureLineVisible(false);
    const QImage img = s->RenderImage();
    auto at = [&](double x, double y) { return img.pixelColor(s->ValueToPixel(x, y).toPoint()); };
    const QColor white(Qt::white);
    EXPECT_NE(at(150, 0.5), white);  // zone
    EXPECT_EQ(at(150, -0.5), white);
    EXPECT_NE(at(400, -0.5), white); // ellipse centre
    // Relative to the centre this point is at 0.95 and 0.83 of the half axes. Their squares sum to
    // about 1.6, above 1, so it lies in the bounding box but outside the ellipse.
    EXPECT_EQ(at(305, -0.25), white); // ellipse corner stays free
    EXPECT_NE(at(700, 0), white);    // band between the linked channels
    EXPECT_EQ(at(700, 0.8), white);
    EXPECT_NE(at(50, 0.9), white);   // band between the linked cursors
    // x = 90 is just past the second cursor at 80, so the band must have ended.
    EXPECT_EQ(at(90, 0.0), white);
    bool red = false;
    const QPoint lp = s->ValueToPixel(850, 0.5).toPoint();
    // Glyph shapes depend on the font, so one pure red pixel in a small area right of and below
    // the label's position is enough.
    for (int y = lp.y(); y < lp.y() + 15 && !red; ++y)
        for (int x = lp.x(); x < lp.x() + 30 && !red; ++x)
            red = img.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red); // label text

    // Hidden items leave the data area blank.
    zone->setVisible(false);
    s->CursorLinks()->Items(0)->setSelectionVisible(false);
    // The first picture is a copy and does not change, so a new one is needed to see the effect.
    const QImage img2 = s->RenderImage();
    EXPECT_EQ(img2.pixelColor(s->ValueToPixel(150, 0.5).toPoint()), white);
    EXPECT_EQ(img2.pixelColor(s->ValueToPixel(50, 0.9).toPoint()), white);
}

TEST(Scope, LegendListsTheVisibleItemsOfItsShownGroups)
{
    auto s = make_scope();
    EXPECT_TRUE(s->frame(s->size()).legend.isNull()); // nothing to list
    ScopeChannel* c = s->Channels()->Add();
    s->Cursors()->Add();
    // The value kept is the legend's height, which shrinks when a group is no longer listed.
    const int width_both = s->frame(s->size()).legend.height();
    EXPECT_GT(width_both, 0);
    s->Legend()->setShowCursors(false);
    EXPECT_LT(s->frame(s->size()).legend.height(), width_both);
    c->setVisible(false);
    // The cursor group is still off, so hiding the only channel leaves no entry and the legend
    // takes no place at all.
    EXPECT_TRUE(s->frame(s->size()).legend.isNull());
    c->setVisible(true);
    s->Legend()->setVisible(false);
    EXPECT_TRUE(s->frame(s->size()).legend.isNull());
}

TEST(Scope, ScreenShowsTheHitPointUnderTheMouseAndCopiesAndPrintsThePicture)
{
    auto s = make_scope();
    s->Channels()->Add()->SetXYData(ramp(1001), std::vector<float>(1001, 0.f));
    // Equality of QImage includes the pixel format, so both sides are converted to the same one
    // first.
    EXPECT_EQ(s->grab().toImage().convertToFormat(QImage::Format_RGB32),
              s->RenderImage().convertToFormat(QImage::Format_RGB32));
    // A move without a button adds marks on the screen only; the rendered picture stays free of
    // them.
    mouse(s.get(), QEvent::MouseMove, s->ValueToPixel(500, 0.02), Qt::NoButton);
    EXPECT_NE(s->grab().toImage().convertToFormat(QImage::Format_RGB32),
              s->RenderImage().convertToFormat(QImage::Format_RGB32));
    // Both kinds of marks must be off before screen and picture agree again, although the mouse
    // has not left.
    s->HitPoint()->setVisible(false);
    s->Trails()->setVisible(false);
    EXPECT_EQ(s->grab().toImage().convertToFormat(QImage::Format_RGB32),
              s->RenderImage().convertToFormat(QImage::Format_RGB32));

    QImage printed;
    // The picture is caught here instead of going to a printer. The function writes to a local
    // variable, so it is taken out again right after the click.
    set_image_printer([&](QWidget*, const QImage& img) { printed = img; });
    s->ToolBar()->Buttons()->Print()->click();
    set_image_printer({});
    EXPECT_EQ(printed.size(), QSize(800, 400));
    s->ToolBar()->Buttons()->Copy()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(800, 400));
}

// However narrow the plot, its tool bar buttons stay in view (on further rows), its axis titles
// clear of the axis tool bars, and cursor names inside the plot and clear of a control that
// lies over it; a wide plot keeps one row and its titles centred.
TEST(Scope, ButtonsTitlesAndCursorNamesStayWholeAtEveryWidth)
{
    // The last is too low for the left title below the axis buttons: it gets a column of its own.
    for (const auto& [width, height] : {std::pair{800, 240}, {190, 240}, {150, 240}, {300, 110}}) {
        SCOPED_TRACE(width);
        auto s = make_scope();
        s->resize(width, height);
        s->Legend()->setVisible(false);
        s->XAxis()->setLabel(QStringLiteral("Amplitude [V]"));
        s->YAxis()->setLabel(QStringLiteral("TGC [dB]"));
        s->XAxis()->ToolBar()->setVisible(true);
        s->YAxis()->ToolBar()->setVisible(true);
        PlotCursor* near_end = s->Cursors()->Add();
        near_end->setName(QStringLiteral("Cursor 1"));
        near_end->setKind(PlotEnums::ckVerticalLine);
        // 990 of 1000 leaves hardly any room to the right of the line, so the name has to be
        // placed with care to stay inside the plot.
        near_end->setX(990);
        PlotCursor* outside = s->Cursors()->Add();
        outside->setName(QStringLiteral("Cursor 2"));
        outside->setKind(PlotEnums::ckVerticalLine);
        outside->setX(2000);
        PlotFrame f = s->frame(s->size());
        const QRect all(QPoint(0, 0), s->size());
        std::set<int> rows;
        for (const auto& [button, r] : f.buttons) {
            EXPECT_TRUE(all.contains(r)) << r.x() << "," << r.y();
            // Only buttons as wide as the first one count, so buttons of another size do not add
            // rows.
            if (r.width() == f.buttons.front().second.width())
                rows.insert(r.y());
        }
        // Widths 800 and 300 must keep a single row, while 190 and 150 must need more.
        EXPECT_EQ(rows.size() == 1, width >= 300);
        for (const QRect& title : {f.hlabel, f.vlabel}) {
            ASSERT_FALSE(title.isEmpty());
            EXPECT_TRUE(all.contains(title));
            // Each title is checked against every button, those of the main tool bar and of both
            // axes alike.
            for (const auto& [button, r] : f.buttons)
                EXPECT_FALSE(r.intersects(title)) << title.x() << "," << title.y() << " " << title.width() << "x" << title.height();
        }
        if (width == 800) {
            EXPECT_NEAR(f.hlabel.center().x(), f.plot.center().x(), 30);
        }
        ASSERT_EQ(f.names.size(), 1u); // the cursor out of range has no name
        // The pair starts with the cursor's index, so 0 is the cursor at 990.
        EXPECT_EQ(f.names[0].first, 0);
        EXPECT_TRUE(f.plot.contains(f.names[0].second));
        // A box over the plot's top right corner: the name goes below it.
        const QRect box(f.plot.right() - 80, f.plot.top() + 2, 80, 17);
        // The box covers the plot's right end near the top, where a name at 990 would lie. The
        // layout has to be fetched again, because the earlier one is a copy made before this call.
        s->setKeepClear(box);
        f = s->frame(s->size());
        ASSERT_EQ(f.names.size(), 1u);
        EXPECT_FALSE(f.names[0].second.intersects(box));
    }
}
