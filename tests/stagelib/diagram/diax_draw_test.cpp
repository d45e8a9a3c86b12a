// Drawing of the diagram into its fixed-size buffer: layout, lines, dots, bars, labels, ruler,
// throttling and the settings key of the interval.
#include "lib_settings_fixture.h"

#include "platform/clock/clock.h"
#include "stagelib/diagram/k_diax.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// These have no alpha byte, so pixels must be masked to 24 bits before they are compared with
// them.
const QRgb red = 0xFF0000;
const QRgb blue = 0x0000FF;

// Gives each test a fresh 300 x 200 diagram with known axis ranges that has been drawn once. Tests
// then change series or axes, draw again and inspect the canvas or the child boxes.
class DiaxDraw : public LibSettingsFixture {
protected:
    void SetUp() override
    {
        LibSettingsFixture::SetUp();
        d = std::make_unique<TDiax>();
        // The object name becomes the first part of the settings key, dia1_interval, that the last
        // test looks up.
        d->setObjectName(QStringLiteral("dia1"));
        d->resize(300, 200);
        d->x_Achse().set_Maximum(10);   // x 0..10
        d->y_Achse().set_Maximum(5);    // y 0..5
        // Some tests measure the boxes without drawing first, so the ranges set above are drawn in
        // here.
        d->redraw();
    }
    // A series of n points at x = 0..n-1 scaled to step dx, y from f.
    void fill(int series, int n, double dx, const std::function<double(int)>& f, TColor colour = sonavix::clRed)
    {
        TDaten& s = d->Daten(series);
        s.set_Punktanzahl(n);
        for (int i = 0; i < n; ++i) {
            s.x[std::size_t(i)] = i * dx;
            s.y[std::size_t(i)] = f(i);
        }
        s.set_Color(colour);
        s.set_visible(true);
    }
    QRgb at(int x, int y) const { return d->canvas().pixel(x, y) & 0xFFFFFF; }
    // Counts exact matches, so a blended shade at the edge of a line would not be included.
    int count_colour(QRgb c) const
    {
        int n = 0;
        const QImage& img = d->canvas();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
        return n;
    }
    std::unique_ptr<TDiax> d;
};

TEST_F(DiaxDraw, LaysOutTheBoxesInsideTheMargin)
{
    EXPECT_EQ(d->Color(), sonavix::clWhite);
    EXPECT_EQ(d->Rand(), 5);
    EXPECT_GT(d->datenboxwidth(), 200);
    EXPECT_GT(d->datenboxheight(), 120);
    EXPECT_EQ(d->canvas().size(), QSize(d->datenboxwidth(), d->datenboxheight()));
    const QRect db = d->datenbox()->geometry();
    // QRect::right() and bottom() name the last pixel inside, so one more is the first pixel of
    // the adjoining box: the three boxes touch without gap or overlap.
    EXPECT_EQ(d->ybox()->geometry().right() + 1, db.left());
    EXPECT_EQ(d->xbox()->geometry().top(), db.bottom() + 1);
    EXPECT_GE(d->ybox()->geometry().left(), 5);
    // The diagram is never shown, so isVisible() would be false for its children in any case;
    // isVisibleTo() tells whether they would appear along with it.
    EXPECT_FALSE(d->xcaptionbox()->isVisibleTo(d.get()));
    d->x_Achse().set_achslabel(QStringLiteral("mm"));
    d->redraw();
    EXPECT_TRUE(d->xcaptionbox()->isVisibleTo(d.get()));
    // The caption takes its height from the data box, whose lower edge moves up.
    EXPECT_LT(d->datenbox()->geometry().bottom(), db.bottom());
}

TEST_F(DiaxDraw, DrawsALineSeriesWhereThePixelRuleSaysAndNothingElseInItsColour)
{
    fill(1, 11, 1.0, [](int) { return 2.5; });
    d->redraw();
    const int h = d->datenboxheight();
    // 2.5 is half of the axis, and rows run from 0 to h - 1. With h = 151 the row is 75; with h =
    // 150 it is 74.5, which nearbyint in its default mode rounds to the even 74.
    const int row = int(std::nearbyint(0.5 * (h - 1)));
    EXPECT_EQ(at(d->datenboxwidth() / 2, row), red);
    EXPECT_EQ(at(1, row), red);
    EXPECT_NE(at(d->datenboxwidth() / 2, row - 3), red);
    // A count equal to the width proves that the line is one pixel thick, reaches both edges and
    // leaves no red elsewhere.
    EXPECT_EQ(count_colour(red), d->datenboxwidth()); // one pixel row across the box
}

TEST_F(DiaxDraw, DrawsEveryDrawfakthPointFromStartpToStopp)
{
    // Points 0..9 at x = 0..9, y = 2.5; dot style draws a circle per point drawn.
    fill(1, 10, 1.0, [](int) { return 2.5; });
    TDaten& s = d->Daten(1);
    s.set_lineStyle(Punkt);
    // Steps of three from point 1 give 1, 4 and 7; the next would be 10, past the last point, 9.
    s.set_Drawfak(3);
    s.set_startp(1);
    s.set_stopp(10);
    d->redraw();
    const int row = int(std::nearbyint(0.5 * (d->datenboxheight() - 1)));
    for (int k = 0; k < 10; ++k) {
        const int px = int(std::nearbyint(k * (d->datenboxwidth() - 1) / 10.0));
        const bool drawn = k == 1 || k == 4 || k == 7;
        // A circle of radius 2 marks the point two pixels above it.
        EXPECT_EQ(at(px, row - 2) == red || at(px + 1, row - 2) == red || at(px - 1, row - 2) == red, drawn) << k;
    }
}

TEST_F(DiaxDraw, AlternatesTheBarsOfTwoSeries)
{
    d->set_Diagrammart(Balken);
    fill(1, 5, 1.0, [](int) { return 4.0; }, sonavix::clRed);
    fill(2, 5, 1.0, [](int) { return 4.0; }, sonavix::clBlue);
    d->redraw();
    const int w = d->datenboxwidth(), h = d->datenboxheight();
    for (int slot = 0; slot < 10; ++slot) {
        // Ten bars are spaced by a ninth of the width, so the last one starts at the right edge.
        // With w = 201 the middles run from 11 for slot 0 to 188 for slot 8, while slot 9 gives
        // 211 and is skipped.
        const int mid = int((slot + 0.5) / 9.0 * (w - 1));
        if (mid >= w)
            continue;
        // Row h - 2 is just above the lower edge, inside bars of any height used here; even slots
        // belong to series 1 and odd ones to series 2.
        EXPECT_EQ(at(mid, h - 2), slot % 2 == 0 ? red : blue) << slot;
    }
}

TEST_F(DiaxDraw, OneBarOfOneSeriesFillsTheWidth)
{
    d->set_Diagrammart(Balken);
    // With a single bar, the spacing by bars minus one would divide by zero; the bar has to cover
    // the box from edge to edge instead.
    fill(1, 1, 1.0, [](int) { return 5.0; });
    d->redraw();
    const int w = d->datenboxwidth(), h = d->datenboxheight();
    EXPECT_EQ(at(0, h - 2), red);
    EXPECT_EQ(at(w / 2, h - 2), red);
    EXPECT_EQ(at(w - 2, h - 2), red);
}

TEST_F(DiaxDraw, BothDrawsBarsThenTheOtherSeriesAsLines)
{
    d->set_Diagrammart(Beides);
    fill(1, 2, 10.0, [](int) { return 1.0; }, sonavix::clRed);
    fill(3, 11, 1.0, [](int) { return 4.0; }, sonavix::clBlue);
    d->redraw();
    const int h = d->datenboxheight();
    EXPECT_EQ(at(5, h - 2), red);
    // Rows count from the top, so 4 of 5 lies 0.2 of the height down. The bars reach up just one
    // fifth and cannot hide the line there.
    EXPECT_EQ(at(5, int(std::nearbyint(0.2 * (h - 1)))), blue);
    // Series 1 is drawn as bars and not as a line, yet its visible flag must survive the drawing.
    EXPECT_TRUE(d->Daten(1).visible());
    EXPECT_TRUE(d->dirty());
}

TEST_F(DiaxDraw, SwitchesYLabelsToExponentNotationAtTenToTheYexp)
{
    d->y_Achse().set_Maximum(250000);
    d->y_Achse().set_Dezimalstellen(2);
    d->redraw();
    EXPECT_EQ(d->y_label(250000), QStringLiteral(" 2.5E+05"));
    // Ten to the sixth is above the axis end of 250000, so labels return to plain notation with
    // the two decimals set above.
    d->set_yexp(6);
    d->paint_now(); // the label mode is measured when the axes are drawn anew
    EXPECT_EQ(d->y_label(250000), QStringLiteral("250000.00"));
    // Hiding the numbers and changing the decimals both affect the labels at once, without another
    // draw.
    d->y_Achse().set_show_numbers(false);
    EXPECT_TRUE(d->y_label(3).isEmpty());
    d->x_Achse().set_Dezimalstellen(1);
    EXPECT_EQ(d->x_label(2.24), QStringLiteral("2.2"));
}

TEST_F(DiaxDraw, AutoscaleWidensTheAxisToRoundBoundsWhenDataLeaveIt)
{
    d->y_Achse().set_autoscale(true);
    // The values -2 and 7.3 leave the range 0 to 5. The lower bound becomes -2, already round, and
    // the upper one goes up to 8.
    fill(1, 3, 1.0, [](int i) { return i == 1 ? 7.3 : -2.0; });
    d->redraw();
    EXPECT_EQ(d->y_Achse().Minimum(), -2);
    EXPECT_EQ(d->y_Achse().Maximum(), 8);
    d->x_Achse().set_autoscale(false);
    EXPECT_EQ(d->x_Achse().Maximum(), 10);
}

TEST_F(DiaxDraw, EqualOrReversedAxisBoundsAreDrawnWithoutFailing)
{
    // Equal bounds would make the scale divide by zero, so the maximum is moved up by 0.01 to
    // 3.01. Reversed bounds, 9 and 1, are swapped.
    d->x_Achse().set_Minimum(3);
    d->x_Achse().set_Maximum(3);
    d->y_Achse().set_Minimum(9);
    d->y_Achse().set_Maximum(1);
    fill(1, 3, 1.0, [](int) { return 1.0; });
    d->redraw();
    EXPECT_DOUBLE_EQ(d->x_Achse().Maximum(), 3.01);
    EXPECT_EQ(d->y_Achse().Minimum(), 1);
    EXPECT_EQ(d->y_Achse().Maximum(), 9);
}

TEST_F(DiaxDraw, IntervalThrottlesRedrawing)
{
    sonavix::ManualClock clock;
    // Declared after the clock it installs, so it is destroyed first and the clock outlives its
    // use.
    sonavix::ScopedClock scoped_clock(clock);
    int drawn = 0;
    d->OnAfterDraw = [&](QObject*) { ++drawn; };
    // The interval is in milliseconds while the clock advances in microseconds, so 100 here means
    // 100'000 there.
    d->set_interval(100);
    d->redraw_if_due(); // due at once after setting the interval
    EXPECT_EQ(drawn, 1);
    clock.advance_us(50'000);
    d->paint_now();
    EXPECT_EQ(drawn, 1);
    clock.advance_us(50'000);
    // Exactly 100 ms have passed since the first draw, and that already counts as due; the call at
    // 50 ms was dropped.
    d->paint_now();
    EXPECT_EQ(drawn, 2);
    // An interval of zero turns throttling off, so both calls draw although the clock stands
    // still.
    d->set_interval(0);
    d->paint_now();
    d->paint_now();
    EXPECT_EQ(drawn, 4);
}

TEST_F(DiaxDraw, RulerMeasuresBetweenTwoCursorsAndTwoButtonsToggleIt)
{
    d->redraw();
    int passed_on = 0;
    d->OnDatenMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++passed_on; };
    d->datenbox_mouse_down(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {10, 10});
    EXPECT_EQ(passed_on, 1); // ruler off: the press goes on
    // The first argument is the button just pressed, the second all buttons held. A press while
    // the other button is down toggles the ruler and is not passed on to the handler.
    d->datenbox_mouse_down(Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier, {10, 10});
    EXPECT_TRUE(d->ruler_on());
    EXPECT_TRUE(d->ruler_panel()->isVisibleTo(d.get()));
    const int w = d->datenboxwidth(), h = d->datenboxheight();
    // With the ruler on, the left button places cursor 1 and the right one cursor 2. Pixel 0, h is
    // the origin, and half the width stands for x = 5: at w = 240, 120 / 240 * 10.
    d->datenbox_mouse_down(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {0, h});
    d->datenbox_mouse_down(Qt::RightButton, Qt::RightButton, Qt::NoModifier, {w / 2, h / 2});
    EXPECT_EQ(passed_on, 1);
    EXPECT_TRUE(d->cursor(1).set && d->cursor(2).set);
    EXPECT_NEAR(d->cursor(1).x, 0, 1e-9);
    EXPECT_NEAR(d->cursor(2).x, 5, 1e-9);
    const QString t = d->ruler_text();
    EXPECT_TRUE(t.startsWith(QStringLiteral("ruler: ") + QChar(0x0394) + QStringLiteral("x= 5.00\n ") + QChar(0x0394) +
                             QStringLiteral("y= ")))
        << t.toStdString();
    // Cursor 2 is marked by a red circle of radius 4 on what the data box shows.
    const QImage& shown = d->datenbox()->image;
    // The centre plus the radius of 4 is the rightmost pixel of the circle.
    EXPECT_EQ(shown.pixel(w / 2 + 4, h / 2) & 0xFFFFFF, red & 0xFFFFFF);
    // The opposite order of buttons toggles as well. Switching off also forgets both cursors, and
    // this press does not set a new one.
    d->datenbox_mouse_down(Qt::LeftButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier, {1, 1});
    EXPECT_FALSE(d->ruler_on());
    EXPECT_FALSE(d->cursor(1).set || d->cursor(2).set);
    EXPECT_FALSE(d->ruler_panel()->isVisibleTo(d.get()));
}

TEST_F(DiaxDraw, ConvertsBetweenPixelsAndValues)
{
    const int w = d->datenboxwidth(), h = d->datenboxheight();
    // Conversion divides by the full width and height, whereas drawing scales to w - 1 and h - 1.
    // Pixel w, one past the last column, is therefore the axis end, and pixel h is the lower bound
    // of y.
    EXPECT_DOUBLE_EQ(d->x_from_pixel(w), 10);
    EXPECT_DOUBLE_EQ(d->y_from_pixel(0), 5);
    EXPECT_EQ(d->pixel_from_x(5), int(std::nearbyint(5.0 * w / 10)));
    EXPECT_EQ(d->pixel_from_y(0), h);
}

TEST_F(DiaxDraw, StoresItsIntervalUnderItsName)
{
    d->set_interval(250);
    d->regwrite(true, QStringLiteral("f_test"));
    EXPECT_EQ(key(QStringLiteral("f_test"), QStringLiteral("dia1_interval")), QStringLiteral("250"));
    // The stored value is changed behind the diagram's back, so reading 40 proves that it came
    // from the settings and not from the 250 still held.
    put(QStringLiteral("f_test"), QStringLiteral("dia1_interval"), QStringLiteral("40"));
    d->regwrite(false, QStringLiteral("f_test"));
    EXPECT_EQ(d->interval(), 40);
    d->regwrite(false, QStringLiteral("other")); // no key: the current value stays
    EXPECT_EQ(d->interval(), 40);
}

} // namespace
