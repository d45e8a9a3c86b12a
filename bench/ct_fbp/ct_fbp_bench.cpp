// The CT reconstruction against scikit-image's filtered back projection of the same size:
//  ct_fbp: iradon (filter "shepp-logan") of 801 positions x 200 angles, timed inside a python3
//          started with an argument list, against our reconstruction as the run does it with
//          angles arriving back to back: every angle's projections filled and queued (both
//          ramp-filtered), one flush adding all of them into the four summed images and
//          setting the last angle's images, and the copies of the sums for display.
#include "bench/common/bench_ratio.h"

#include "app/ct/u_ctcalc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int positions = 801;
constexpr int angles = 200;
constexpr float angle_step = 360.0f / angles;
constexpr int iradon_runs = 3;

// A disc off the centre and a smaller one inside it, as a sample would give.
double chord(double t, double centre, double r)
{
    const double d = t - centre;
    return std::fabs(d) < r ? 2 * std::sqrt(r * r - d * d) : 0.0;
}

std::vector<double> sinogram()
{
    std::vector<double> s(std::size_t(positions) * angles);
    const int n = positions / 2;
    for (int k = 0; k < angles; ++k) {
        const double th = double(k) * angle_step * std::numbers::pi / 180.0;
        const double c1 = 100 * std::cos(th) - 50 * std::sin(th);
        const double c2 = 120 * std::cos(th) - 40 * std::sin(th);
        for (int p = 0; p < positions; ++p)
            s[std::size_t(k) * positions + std::size_t(p)] =
                0.01 * chord(p - n, c1, 150) + 0.02 * chord(p - n, c2, 30);
    }
    return s;
}

// Seconds per iradon call, measured by the python process itself (import and set-up excluded).
std::vector<double> iradon_seconds()
{
    static std::vector<double> times = [] {
        const char* script = R"PY(
import sys, time
import numpy as np
from skimage.transform import iradon
n, m, runs = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
t = np.arange(n) - n // 2
th = np.arange(m) * (360.0 / m)
rad = np.deg2rad(th)
def chord(c, r):
    d = t[:, None] - c[None, :]
    return 2 * np.sqrt(np.clip(r * r - d * d, 0, None))
s = 0.01 * chord(100 * np.cos(rad) - 50 * np.sin(rad), 150) + 0.02 * chord(120 * np.cos(rad) - 40 * np.sin(rad), 30)
iradon(s[:, :4], theta=th[:4], filter_name="shepp-logan")
for _ in range(runs):
    t0 = time.perf_counter()
    iradon(s, theta=th, filter_name="shepp-logan")
    print(time.perf_counter() - t0, flush=True)
)PY";
        // The distribution's python3 is the one its scikit-image package serves.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), QString::number(positions),
                         QString::number(angles), QString::number(iradon_runs)});
        std::vector<double> out;
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "python3 with scikit-image failed: %s\n",
                         p.readAllStandardError().constData());
            return out;
        }
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            bool ok = false;
            const double v = line.trimmed().toDouble(&ok);
            if (ok && v > 0)
                out.push_back(v);
        }
        return out;
    }();
    return times;
}

void BM_iradon(benchmark::State& state)
{
    const std::vector<double> t = iradon_seconds();
    if (t.size() != std::size_t(iradon_runs)) {
        state.SkipWithError("scikit-image's iradon could not be run");
        for (auto _ : state)
            state.SetIterationTime(1);
        return;
    }
    std::size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(t[i++ % t.size()]);
}
BENCHMARK(BM_iradon)->Iterations(iradon_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

void run_ct_fbp(benchmark::State& state)
{
    const ct_geometry g = ct_prepare(1.0f, float(positions - 1), angle_step);
    if (!g.ok || pos_anz != positions || g.angles != angles) {
        state.SkipWithError("geometry");
        return;
    }
    const std::vector<double> s = sinogram();
    for (auto _ : state) {
        for (auto* m : {&ct_att_sum, &ct_att_sum_f, &ct_vel_sum, &ct_vel_sum_f})
            m->clear();
        for (int k = 0; k < angles; ++k) {
            const double* row = s.data() + std::size_t(k) * positions;
            for (int p = 0; p < positions; ++p) {
                ct_att[std::size_t(p)] = row[p];
                ct_vel[std::size_t(p)] = -0.5 * row[p];
            }
            ct_queue_angle(ct_angle_at(k, angle_step));
        }
        ct_flush_images();
        ct_att_show = ct_att_sum;
        ct_vel_show = ct_vel_sum;
        benchmark::DoNotOptimize(ct_att_show.data.data());
        benchmark::DoNotOptimize(ct_vel_show.data.data());
    }
}

void BM_ct_fbp(benchmark::State& state)
{
    set_ct_threads(0);
    run_ct_fbp(state);
}
BENCHMARK(BM_ct_fbp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Not part of the goal: the same on one core, to see what the threads bring.
void BM_ct_fbp_one_thread(benchmark::State& state)
{
    set_ct_threads(1);
    run_ct_fbp(state);
    set_ct_threads(0);
}
BENCHMARK(BM_ct_fbp_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return sonavix_bench::main_with_goals(argc, argv, {{"ct_fbp", "BM_iradon", "BM_ct_fbp"}});
}
