// Speed of the plot widgets against what they must keep up with:
//  scope_redraw:     a full redraw of 3 channels x 16383 points into an 800 x 400 image, against
//                    bare QPainter::drawPolyline calls of the same points into the same image;
//  waterfall_append: appending 1000 lines of 16383 values and repainting, against the 0.1 s
//                    those lines take to arrive at 10000 lines per second.
#include "bench/common/bench_ratio.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QApplication>
#include <QPainter>
#include <cmath>
#include <random>

using namespace sonavix;

namespace {

constexpr int points = 16383;

// An A-scan: echoes of a 5 MHz burst in noise, its envelope and a TGC ramp.
std::vector<std::vector<double>> ascan_curves(std::vector<double>& x)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.03);
    x.resize(points);
    std::vector<std::vector<double>> y(3, std::vector<double>(points));
    for (int i = 0; i < points; ++i) {
        const double t = i * 0.01;
        x[size_t(i)] = t;
        double e = 0;
        for (double at : {20.0, 61.0, 118.0})
            e += 0.8 * std::exp(-std::pow((t - at) / 1.5, 2));
        y[0][size_t(i)] = e * std::sin(2 * M_PI * 5 * t) + noise(rng);
        y[1][size_t(i)] = e + 0.03;
        y[2][size_t(i)] = -0.9 + 0.011 * t;
    }
    return y;
}

struct ScopeSetup {
    TSLScope scope;
    QImage image{800, 400, QImage::Format_ARGB32_Premultiplied};
    std::vector<std::vector<QPointF>> pixels; // the same points, mapped
    ScopeSetup()
    {
        scope.resize(800, 400);
        scope.Title()->setText(QStringLiteral("Ascan"));
        scope.XAxis()->setLabel(QStringLiteral("Depth [µs]"));
        scope.YAxis()->setLabel(QStringLiteral("Amplitude [V]"));
        scope.XAxis()->Min()->setDataValue(0);
        scope.XAxis()->Max()->setDataValue(points * 0.01);
        std::vector<double> x;
        const auto y = ascan_curves(x);
        for (const auto& c : y)
            scope.Channels()->Add()->SetXYData(x, c);
        const PlotFrame f = scope.frame(image.size());
        for (const auto& c : y) {
            pixels.emplace_back();
            for (int i = 0; i < points; ++i)
                pixels.back().emplace_back(f.mx.px(x[size_t(i)]), f.my.px(c[size_t(i)]));
        }
    }
};

ScopeSetup& scope_setup()
{
    static ScopeSetup s;
    return s;
}

void BM_ScopeRedraw(benchmark::State& state)
{
    ScopeSetup& s = scope_setup();
    for (auto _ : state) {
        s.scope.RenderTo(s.image);
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_ScopeRedraw);

void BM_ScopeBarePolylines(benchmark::State& state)
{
    ScopeSetup& s = scope_setup();
    const QColor colors[] = {Qt::yellow, Qt::red, Qt::green};
    for (auto _ : state) {
        QPainter p(&s.image);
        for (size_t c = 0; c < s.pixels.size(); ++c) {
            p.setPen(QPen(colors[c], 0));
            p.drawPolyline(s.pixels[c].data(), int(s.pixels[c].size()));
        }
        p.end();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_ScopeBarePolylines);

void BM_WaterfallAppend(benchmark::State& state)
{
    constexpr int lines = 1000;
    // The program appends a line it has just composed, so the values come from the cache: a
    // pool of a few different lines stands for them.
    std::vector<std::vector<float>> data(16, std::vector<float>(points));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (auto& l : data)
        for (auto& v : l)
            v = u(rng);
    TSLWaterfall w;
    w.resize(800, 400);
    w.Title()->setText(QStringLiteral("M-scan"));
    w.XAxis()->setSamples(lines);
    w.Levels()->setVisible(true);
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < lines; ++i)
        w.AddLine(data[size_t(i) % data.size()]);
    w.RenderTo(image);
    for (auto _ : state) {
        for (int i = 0; i < lines; ++i)
            w.AddLine(data[size_t(i) % data.size()]);
        w.RenderTo(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WaterfallAppend)->Unit(benchmark::kMillisecond);

// The time 1000 lines take to arrive at 10000 lines per second.
void BM_WaterfallArrival(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.1);
}
BENCHMARK(BM_WaterfallArrival)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return sonavix_bench::main_with_goals(argc, argv,
                                          {{"scope_redraw", "BM_ScopeRedraw", "BM_ScopeBarePolylines"},
                                           {"waterfall_append", "BM_WaterfallAppend", "BM_WaterfallArrival"}});
}
