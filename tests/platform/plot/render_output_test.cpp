// Renders a scope and a waterfall as the program shows them, for a person to look at.
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace sonavix;

namespace {

// Gives an empty string when the variable is unset or empty, which the test turns into a skip.
// Otherwise it returns the plot folder below the given one.
QString output_dir()
{
    const QByteArray base = qgetenv("SONAVIX_TEST_OUTPUT");
    if (base.isEmpty())
        return {};
    const QString dir = QString::fromLocal8Bit(base) + QStringLiteral("/plot");
    // Missing parent folders are made as well, and an existing folder is no obstacle, so later
    // runs write over the same picture names.
    QDir().mkpath(dir);
    return dir;
}

// Dark scheme of the diagrams: background 3355443, text and axes light.
void dark(PlotWidget& w)
{
    // 3355443 is 0x333333, a grey with three equal parts, and 0xE0E0E0 is too, so the byte order
    // of the colour does not matter for either.
    const int bg = 3355443, fg = 0xE0E0E0;
    w.setColor(bg);
    w.Title()->setFontColor(fg);
    w.setZoomColor(fg);
    w.Trails()->setColor(clGreen);
    w.Trails()->setFontColor(clGreen);
    w.HitPoint()->setFontColor(fg);
    for (PlotAxis* a : {w.XAxis(), w.YAxis()}) {
        a->setColor(fg);
        a->setTickFontColor(fg);
        a->setLabelFontColor(fg);
        a->setGridColor(fg);
        a->setZeroLineColor(fg);
    }
    w.Legend()->setFontColor(fg);
}

} // namespace

TEST(RenderOutput, ScopeWithThreeChannelsAndCursorsAndWaterfallWithLevelBar)
{
    // The folder is looked up before any widget is made, so a normal run without the variable ends
    // here.
    const QString dir = output_dir();
    if (dir.isEmpty())
        GTEST_SKIP() << "SONAVIX_TEST_OUTPUT is not set";

    TSLScope s;
    s.resize(800, 400);
    dark(s);
    s.Title()->setText(QStringLiteral("Ascan"));
    s.XAxis()->setLabel(QStringLiteral("Depth [µs]"));
    s.YAxis()->setLabel(QStringLiteral("Amplitude [V]"));
    s.XAxis()->Min()->setDataValue(0);
    s.XAxis()->Max()->setDataValue(163.83);
    s.XAxis()->ToolBar()->setVisible(true);
    s.YAxis()->ToolBar()->setVisible(true);
    // With a step of 0.01 the last sample lies at 163.82, just inside the axis maximum of 163.83.
    const int n = 16383;
    std::vector<double> x(n), hf(n), env(n), tgc(n);
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.01;
        x[size_t(i)] = t;
        double e = 0;
        // Three bell curves are summed, 0.9 high at 20 and 0.5 high at 61 and 118. They are so
        // narrow that at t = 20 the other two add practically nothing.
        for (double at : {20.0, 61.0, 118.0})
            e += (at < 30 ? 0.9 : 0.5) * std::exp(-std::pow((t - at) / 1.5, 2));
        // The added 0.02 equals the amplitude of the ripple in hf, so env stays at or above hf
        // everywhere.
        env[size_t(i)] = e + 0.02;
        // Five cycles per unit of t at a step of 0.01 give 20 samples for each cycle.
        hf[size_t(i)] = e * std::sin(2 * M_PI * 5 * t) + 0.02 * std::sin(i * 1.7);
        // A straight line rising from -0.9 to about 1.07 at the last sample.
        tgc[size_t(i)] = -0.9 + 0.012 * t;
    }
    const char* names[] = {"HF", "Amp", "TGC"};
    const int colors[] = {0x00FFFF, 0x0000FF, 0x00FF00};
    const std::vector<double>* data[] = {&hf, &env, &tgc};
    for (int i = 0; i < 3; ++i) {
        ScopeChannel* c = s.Channels()->Add();
        c->setName(QString::fromLatin1(names[i]));
        c->setColor(colors[i]);
        c->SetXYData(x, *data[i]);
    }
    const int cursor_colors[] = {0x00FF80, 0xFF8000, clSilver, clSilver};
    for (int i = 0; i < 4; ++i)
        s.Cursors()->Add()->setColor(cursor_colors[i]);
    s.Cursors()->Items(0)->setName(QStringLiteral("Cursor 1"));
    s.Cursors()->Items(0)->setPosition(20, 0.9);
    s.Cursors()->Items(1)->setName(QStringLiteral("Cursor 2"));
    s.Cursors()->Items(1)->setPosition(61, 0.5);
    // The last two cursors become upright lines at 50 and 75, the two ends of the band linked
    // below.
    for (int i = 2; i < 4; ++i) {
        PlotCursor* c = s.Cursors()->Items(i);
        c->setKind(PlotEnums::ckVerticalLine);
        c->setName(i == 2 ? QStringLiteral("Cursor FFT 1") : QStringLiteral("Cursor FFT 2"));
    }
    s.Cursors()->Items(2)->setX(50);
    s.Cursors()->Items(3)->setX(75);
    CursorLink* band = s.CursorLinks()->Add();
    band->setName(QStringLiteral("FFT range"));
    // The indexes count cursors in the order they were added, so adding one earlier would move the
    // band to other cursors.
    band->setFirstIndex(2);
    band->setSecondIndex(3);
    band->setSelectionColor(13158655);
    band->setMeasureLineVisible(false);
    s.Legend()->setShowCursors(false);
    s.Legend()->setShowCursorLinks(false);
    EXPECT_TRUE(s.SaveToFile(dir + QStringLiteral("/scope.png")));

    TSLWaterfall w;
    w.resize(800, 400);
    dark(w);
    w.Title()->setText(QStringLiteral("B-scan"));
    w.XAxis()->setLabel(QStringLiteral("Time [s]"));
    w.YAxis()->setLabel(QStringLiteral("Depth [µs]"));
    w.Levels()->Axis()->setLabel(QStringLiteral("Amplitude"));
    w.Levels()->Axis()->setTickFontColor(0xE0E0E0);
    w.Levels()->Axis()->setLabelFontColor(0xE0E0E0);
    w.Levels()->Axis()->setColor(0xE0E0E0);
    w.XAxis()->setSamples(400);
    const int depth = 1000;
    // Turns a row position back into a depth: v = 1000 prints 0.0 and v = 0 prints 100.0, since
    // the rows are stored deepest first.
    QObject::connect(w.YAxis(), &PlotAxis::CustomLabel, [&](double v, QString* text) {
        *text = QString::number((depth - v) * 0.1, 'f', 1);
    });
    for (int k = 0; k < 300; ++k) {
        std::vector<float> line(depth);
        // The layer wanders between depths 520 and 680 as k grows, while the other echo below
        // stays at 150.
        const double layer = 600 + 80 * std::sin(k / 40.0);
        for (int i = 0; i < depth; ++i) {
            const int d = depth - 1 - i; // stored deepest first, as the B-scan does
            double v = 0.8 * std::exp(-std::pow((d - 150) / 6.0, 2)) + 0.6 * std::exp(-std::pow((d - layer) / 10.0, 2));
            v += 0.05 * std::sin(i * 0.7 + k);
            line[size_t(i)] = float(v);
        }
        if (k % 50 == 49)
            w.AddEmptyLine();
        else
            w.AddLine(line);
    }
    for (int i = 0; i < 2; ++i) {
        PlotCursor* c = w.Cursors()->Add();
        c->setColor(i == 0 ? 2995300 : 47257);
        c->setName(i == 0 ? QStringLiteral("Cursor1") : QStringLiteral("Cursor2"));
        // Row 850 lies next to the fixed echo, whose depth 150 is stored at i = 849; row 400 is
        // close to the layer's middle depth of 600.
        c->setPosition(i == 0 ? 100 : 250, i == 0 ? 850 : 400);
    }
    EXPECT_TRUE(w.SaveToFile(dir + QStringLiteral("/waterfall.png")));
    // The same widget is reused with its data, so the first picture has to be saved before these
    // changes.
    w.setVertical(true);
    w.Levels()->setGrayScale(true);
    EXPECT_TRUE(w.SaveToFile(dir + QStringLiteral("/waterfall_vertical_gray.png")));
}
