/*
 * Drives a waterfall plot without showing it on screen and checks it in two ways. Stored lines,
 * level range and colours are read back through getters, while painting is checked by rendering to
 * an image and comparing pixels with the colours that Levels()->rgb gives. ValueToPixel links the
 * two, so orientation, zoom and axis ranges must be set before rendering and left alone until the
 * pixels have been looked up. The sample count of the x axis doubles as the number of lines the
 * plot can hold.
 */
#include "platform/plot/waterfall.h"

#include "plot_test_util.h"

#include <gtest/gtest.h>
#include <memory>

using namespace sonavix;

namespace {

std::unique_ptr<TSLWaterfall> make_waterfall(int samples)
{
    auto w = std::make_unique<TSLWaterfall>();
    w->resize(600, 400);
    w->XAxis()->setSamples(samples);
    return w;
}

std::vector<float> constant(int n, float v)
{
    return std::vector<float>(size_t(n), v);
}

// Colour of the image at the centre of value index i of line c.
QColor cell_color(const TSLWaterfall& w, const QImage& img, int c, int i)
{
    // Line c covers c to c + 1 and value i covers i to i + 1, so the added halves hit the middle
    // of the cell, where truncating to whole pixels does not slip into a neighbour.
    const QPointF p = w.ValueToPixel(c + 0.5, i + 0.5);
    return img.pixelColor(int(p.x()), int(p.y()));
}

} // namespace

TEST(Waterfall, LinesScrollOutWhenTheWidthIsFull)
{
    auto w = make_waterfall(3);
    // Five lines go into three places: 0 and 1 drop out, 2, 3 and 4 stay, and index 0 is the
    // oldest line kept.
    for (int k = 0; k < 5; ++k)
        w->AddLine(constant(4, float(k)));
    ASSERT_EQ(w->LineCount(), 3);
    EXPECT_EQ(w->Line(0), constant(4, 2));
    EXPECT_EQ(w->Line(2), constant(4, 4));
    // An index past the last line yields an empty vector instead of failing.
    EXPECT_TRUE(w->Line(3).empty());

    w->AddEmptyLine();
    EXPECT_EQ(w->LineCount(), 3);
    EXPECT_TRUE(w->Line(2).empty());
    EXPECT_EQ(w->Line(0), constant(4, 3));

    // Growing keeps every line; shrinking keeps the newest.
    w->XAxis()->setSamples(6);
    EXPECT_EQ(w->XAxis()->Samples(), 6);
    EXPECT_EQ(w->LineCount(), 3);
    // Lines may differ in length, and doubles are read back as floats; 1.5 and 2.5 are exact in
    // both types, so plain equality holds below.
    w->AddLine(std::vector<double>{1.5, 2.5});
    EXPECT_EQ(w->LineCount(), 4);
    // The store holds 3, 4, the empty line and the pair; cutting it to two leaves the empty line
    // and the pair.
    w->XAxis()->setSamples(2);
    ASSERT_EQ(w->LineCount(), 2);
    EXPECT_TRUE(w->Line(0).empty());
    EXPECT_EQ(w->Line(1), (std::vector<float>{1.5f, 2.5f}));

    w->Clear();
    EXPECT_EQ(w->LineCount(), 0);
    EXPECT_EQ(w->XAxis()->Samples(), 2);
}

TEST(Waterfall, MatrixColumnsBecomeLines)
{
    auto w = make_waterfall(10);
    const double m[] = {1, 2, 3, //
                        4, 5, 6};
    w->SetMatrix(m, 2, 3);
    EXPECT_EQ(w->XAxis()->Samples(), 3);
    ASSERT_EQ(w->LineCount(), 3);
    EXPECT_EQ(w->Line(0), (std::vector<float>{1, 4}));
    EXPECT_EQ(w->Line(2), (std::vector<float>{3, 6}));
    w->SetMatrix(nullptr, 0, 0);
    EXPECT_EQ(w->LineCount(), 0);
}

TEST(Waterfall, LevelColoursRunFromLowToHighInterpolated)
{
    TSLWaterfall w;
    LevelDisplay* l = w.Levels();
    // Both ends are fixed because this plot has no lines to take a range from. Over 0 to 3 the
    // four colours fall on the whole numbers 0, 1, 2 and 3, and 2.5 lies halfway from yellow to
    // red, with green at 127.5.
    l->Axis()->Min()->setAutoScale(false);
    l->Axis()->Max()->setAutoScale(false);
    l->Axis()->Min()->setValue(0);
    l->Axis()->Max()->setValue(3);
    struct Case {
        QList<int> colors;
        bool gray;
        double v;
        QColor expect;
    };
    const QList<int> four{clBlue, clLime, clYellow, clRed};
    const QList<int> four_inverted{clRed, clYellow, clLime, clBlue};
    for (const Case& c : {
             Case{four, false, 0, QColor(0, 0, 255)},
             Case{four, false, 1, QColor(0, 255, 0)},
             Case{four, false, 3, QColor(255, 0, 0)},
             Case{four, false, 2.5, QColor(255, 128, 0)},
             Case{four, false, -7, QColor(0, 0, 255)}, // below the range: the low end
             Case{four, false, 99, QColor(255, 0, 0)},
             Case{four_inverted, false, 0, QColor(255, 0, 0)},
             Case{{clWhite, clBlack}, false, 0, QColor(255, 255, 255)},
             Case{{clWhite, clBlack}, false, 3, QColor(0, 0, 0)},
             Case{four, true, 0, QColor(0, 0, 0)}, // gray mode ignores the list
             Case{four, true, 3, QColor(255, 255, 255)},
         }) {
        SCOPED_TRACE(testing::Message() << c.v << " gray " << c.gray);
        // The list is emptied first because AddColor appends; otherwise the colours of earlier
        // cases would stay in it.
        l->ClearColors();
        for (int col : c.colors)
            l->AddColor(col);
        l->setGrayScale(c.gray);
        const QColor got = l->ColorOf(c.v);
        // One step of tolerance per channel absorbs the rounding of interpolated colours such as
        // 127.5.
        EXPECT_NEAR(got.red(), c.expect.red(), 1);
        EXPECT_NEAR(got.green(), c.expect.green(), 1);
        EXPECT_NEAR(got.blue(), c.expect.blue(), 1);
    }
    // Spaces are accepted and an entry that is no number is dropped, so the list reads back with
    // three entries. In these integers red is the low byte: 255 is red and 16711680 is blue.
    l->setColorList(QStringLiteral("255, 65280,x,16711680"));
    EXPECT_EQ(l->Colors(), (QList<int>{clRed, clLime, clBlue}));
    EXPECT_EQ(l->ColorList(), "255,65280,16711680");
}

TEST(Waterfall, LevelRangeIsAutomaticOrFixedAndReadable)
{
    auto w = make_waterfall(10);
    w->AddLine(std::vector<float>{-0.5f, 0.25f});
    w->AddLine(std::vector<float>{2.0f, 1.0f});
    // An empty line has no values and must leave the automatic range at -0.5 to 2.
    w->AddEmptyLine();
    double lo, hi;
    w->Levels()->range(lo, hi);
    EXPECT_EQ(lo, -0.5);
    EXPECT_EQ(hi, 2.0);
    EXPECT_EQ(w->Levels()->Axis()->Max()->Value(), 2.0);
    // Fixed: the set values, whatever the data.
    w->Levels()->Axis()->Min()->setAutoScale(false);
    w->Levels()->Axis()->Max()->setAutoScale(false);
    w->Levels()->Axis()->Min()->setValue(0);
    w->Levels()->Axis()->Max()->setValue(1.5);
    w->Levels()->range(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1.5);
    // Lines that scrolled out no longer count.
    w->Levels()->Axis()->Max()->setAutoScale(true);
    w->XAxis()->setSamples(1);
    // Shrinking to one sample left just the empty line, which this one replaces. The earlier 2.0
    // is gone, so the automatic maximum falls to 0.75 while the minimum stays fixed.
    w->AddLine(std::vector<float>{0.75f});
    w->Levels()->range(lo, hi);
    EXPECT_EQ(hi, 0.75);
}

TEST(Waterfall, LinesArePaintedAsColumnsFromTheBottom)
{
    auto w = make_waterfall(4);
    w->Levels()->setColors({clBlack, clWhite});
    w->Levels()->Axis()->Min()->setAutoScale(false);
    w->Levels()->Axis()->Max()->setAutoScale(false);
    w->Levels()->Axis()->Min()->setValue(0);
    w->Levels()->Axis()->Max()->setValue(3);
    // Blue does not occur between black and white, so a background pixel cannot be mistaken for a
    // data cell. The grids are off to keep their lines out of the sampled pixels.
    w->setColor(clBlue);
    w->XAxis()->setGridVisible(false);
    w->YAxis()->setGridVisible(false);
    // Line k: value index 0 holds k, index 1 holds 3 - k.
    for (int k = 0; k < 3; ++k)
        w->AddLine(std::vector<float>{float(k), float(3 - k)});
    for (bool vertical : {false, true}) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "vertical " << vertical << " reversed " << reversed);
            w->setVertical(vertical);
            w->XAxis()->setReversed(reversed);
            const QImage img = w->RenderImage();
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(cell_color(*w, img, k, 0), QColor::fromRgb(w->Levels()->rgb(k, 0, 3)));
                EXPECT_EQ(cell_color(*w, img, k, 1), QColor::fromRgb(w->Levels()->rgb(3 - k, 0, 3)));
            }
            EXPECT_EQ(cell_color(*w, img, 3, 0), QColor(Qt::blue)); // no line yet: background
            // Pixel y grows downwards, so lines running up the screen have the first one at the
            // larger y.
            const QPointF first = w->ValueToPixel(0.5, 0.5), last = w->ValueToPixel(2.5, 0.5);
            if (vertical) // lines run up the screen (down when reversed)
                EXPECT_EQ(first.y() > last.y(), !reversed);
            else
                EXPECT_EQ(first.x() < last.x(), !reversed);
        }
    }
}

TEST(Waterfall, OneSampleSpikeStaysVisibleInALongLine)
{
    auto w = make_waterfall(50);
    w->Levels()->setColors({clBlue, clRed});
    // At most 400 pixel rows share 16383 values, about 41 values a row, so skipping or averaging
    // values would lose a single spike.
    std::vector<float> line(16383, 0.f);
    line[12345] = 1.f;
    std::vector<float> dip(16383, 0.f);
    dip[4000] = -2.f;
    for (int k = 0; k < 50; ++k)
        w->AddLine(k == 20 ? line : k == 30 ? dip : constant(16383, 0.f));
    const QImage img = w->RenderImage();
    const QRect r = w->PlotRect();
    auto column_has = [&](int c, QColor want) {
        // Lines are upright here, so x alone picks the column and the y value passed does not
        // matter. The whole plot height is then searched for an exact colour match.
        const int x = int(w->ValueToPixel(c + 0.5, 0).x());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (img.pixelColor(x, y) == want)
                return true;
        }
        return false;
    };
    // Levels run from -2 (blue) to 1 (red): the spike is the only red cell, the dip the only blue.
    EXPECT_TRUE(column_has(20, QColor(Qt::red)));
    EXPECT_FALSE(column_has(19, QColor(Qt::red)));
    EXPECT_TRUE(column_has(30, QColor(Qt::blue)));
    EXPECT_EQ(cell_color(*w, img, 20, 12345), QColor(Qt::red));
}

TEST(Waterfall, ZoomAndCustomLabelsWorkOnRowsAndColumns)
{
    auto w = make_waterfall(100);
    for (int k = 0; k < 100; ++k)
        w->AddLine(constant(200, float(k)));
    EXPECT_EQ(w->YAxis()->Max()->Value(), 200); // rows: one per value
    EXPECT_EQ(w->XAxis()->Max()->Value(), 100); // columns: the sample count
    // The handler replaces the label text through the pointer; a tick at 50 would read 150.
    QObject::connect(w->YAxis(), &PlotAxis::CustomLabel,
                     [](double v, QString* text) { *text = QString::number(200 - v); });
    const PlotFrame f = w->frame(w->size());
    ASSERT_FALSE(f.vlabels.isEmpty());
    EXPECT_EQ(f.vlabels.front(), QString::number(200 - f.vticks.front()));

    w->ZoomTo(10, 20, 50, 60);
    const QImage img = w->RenderImage();
    EXPECT_EQ(cell_color(*w, img, 15, 55), QColor::fromRgb(w->Levels()->rgb(15, 0, 99)));
    // A fixed x range maps the columns onto it (e.g. seconds) without changing the data.
    w->ZoomOff();
    w->XAxis()->Min()->setAutoScale(false);
    w->XAxis()->Max()->setAutoScale(false);
    w->XAxis()->Min()->setValue(0);
    w->XAxis()->Max()->setValue(10);
    const QImage img2 = w->RenderImage();
    // Each of the 100 columns is now 0.1 wide, so 7.05 is the middle of column 70, whose value is
    // 70.
    const QPointF p = w->ValueToPixel(7.05, 100);
    EXPECT_EQ(img2.pixelColor(int(p.x()), int(p.y())), QColor::fromRgb(w->Levels()->rgb(70, 0, 99)));
}

TEST(Waterfall, CursorsAndClicksWorkAsOnTheScope)
{
    auto w = make_waterfall(100);
    for (int k = 0; k < 100; ++k)
        w->AddLine(constant(100, 0));
    PlotCursor* c = w->Cursors()->Add();
    c->setPosition(10, 10);
    int moved = 0;
    QObject::connect(w->Cursors(), &PlotCursors::PositionChange, [&](int) { ++moved; });
    // The drag has to start on the cursor to grab it. A pixel is worth at least 1/6 of a value in
    // x and 1/4 in y, which is why the end position is compared with a tolerance.
    plot_test::drag(w.get(), w->ValueToPixel(10, 10), w->ValueToPixel(60, 70));
    EXPECT_GT(moved, 0);
    EXPECT_NEAR(c->X(), 60, 0.5);
    EXPECT_NEAR(c->Y(), 70, 0.5);
    // Drawn vertically, the same drag in values moves the cursor the same way.
    w->setVertical(true);
    // This starts at 60, 70, where the first drag left the cursor, and the pixels are worked out
    // after the switch to vertical.
    plot_test::drag(w.get(), w->ValueToPixel(60, 70), w->ValueToPixel(30, 20));
    EXPECT_NEAR(c->X(), 30, 0.5);
    EXPECT_NEAR(c->Y(), 20, 0.5);
}
