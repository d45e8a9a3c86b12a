#include "emulator/signal/ct_phantom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavix::emu {

const std::vector<float>& noise_table(); // orvi_signal.cpp

CtPhantom::Path CtPhantom::path_at(double x_mm, double angle_deg) const
{
    const double th = angle_deg * std::numbers::pi / 180.0;
    // Lateral place of the turned centre: a point (x, y) of the sample lies at
    // x cos - y sin across the beam.
    const double c_lab = centre_x_mm * std::cos(th) - centre_y_mm * std::sin(th);
    const double d = x_mm - c_lab;
    Path p;
    if (std::fabs(d) < radius_mm)
        p.chord_mm = 2.0 * std::sqrt(radius_mm * radius_mm - d * d);
    // mm / (m/s) = ms, times 1000 for us
    p.arrival_us = path_mm * 1e3 / water_m_s + p.chord_mm * 1e3 * (1.0 / sample_m_s - 1.0 / water_m_s);
    p.amplitude = amplitude * std::exp(-mu_per_mm * p.chord_mm);
    return p;
}

void CtPhantom::stage_of(const OrviShot& shot, double& x_mm, double& angle_deg) const
{
    x_mm = 0;
    angle_deg = 0;
    if (!shot.stage_known)
        return;
    if (x_microsteps_per_mm != 0)
        x_mm = (double(shot.stage_microsteps[0]) - axis_x_microsteps) / x_microsteps_per_mm;
    if (z_microsteps_per_degree != 0)
        angle_deg = double(shot.stage_microsteps[2]) / z_microsteps_per_degree;
}

void CtPhantom::render(const OrviShot& shot, float* out, int n)
{
    if (n <= 0)
        return;
    std::fill(out, out + n, 0.0f);
    if (shot.channel_code == orvi_ch_tgc) {
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<float>(-0.8 + 1.6 * i / n);
        return;
    }
    const bool sound = shot.channel_code != orvi_ch_spare && shot.output_db >= 0 && shot.probe_mhz > 0;
    const bool envelope = shot.channel_code == orvi_ch_nf;
    if (sound) {
        const double dt_us = 1e6 / shot.sample_rate_hz;
        const double level = std::pow(10.0, (shot.gain_db + shot.output_db - reference_db) / 20.0);
        double f = shot.probe_mhz, t_a = 1.0, a = amplitude * level;
        if (shot.rt != 4) {
            double x_mm = 0, angle = 0;
            stage_of(shot, x_mm, angle);
            const Path p = path_at(x_mm, angle);
            t_a = p.arrival_us;
            a = p.amplitude * level;
        } else {
            f = 5;
        }
        // Envelope: a quarter sine up to the peak within rise_us, then a Gaussian decay about
        // two cycles long; the carrier starts at its peak so the burst begins at once.
        const double rise = std::max(rise_us, 1e-6);
        const double decay = 1.2 / f;
        const double two_pi = 2.0 * std::numbers::pi;
        const int i0 = std::max(0, int(std::ceil((t_a - shot.delay_us) / dt_us)));
        const int i1 = std::min(n - 1, int(std::floor((t_a + rise + 4 * decay - shot.delay_us) / dt_us)));
        for (int i = i0; i <= i1; ++i) {
            const double tau = shot.delay_us + i * dt_us - t_a;
            double env = 0;
            if (tau < 0)
                continue;
            if (tau < rise)
                env = a * std::sin(0.5 * std::numbers::pi * tau / rise);
            else
                env = a * std::exp(-((tau - rise) * (tau - rise)) / (decay * decay));
            out[i] = static_cast<float>(envelope ? env : env * std::cos(two_pi * f * (tau - rise)));
        }
    }
    const std::vector<float>& table = noise_table();
    const std::size_t mask = table.size() - 1;
    const std::size_t start = (std::size_t{shot.counter} * 2654435761u + shot.channel_code * 40503u) & mask;
    const float sd = static_cast<float>(noise);
    for (int i = 0; i < n; ++i) {
        float v = out[i] + sd * table[(start + std::size_t(i)) & mask];
        if (envelope && sound)
            v = std::fabs(v) - 0.9f;
        out[i] = std::clamp(v, -1.0f, 1.0f);
    }
}

} // namespace sonavix::emu
