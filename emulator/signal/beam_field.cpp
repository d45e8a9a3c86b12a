#include "emulator/signal/beam_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavix::emu {

const std::vector<float>& noise_table(); // orvi_signal.cpp

double BeamField::width_at(double z_mm) const
{
    const double zr = rayleigh_mm > 0 ? rayleigh_mm : 1e-9;
    const double d = (z_mm - focus_mm) / zr;
    return waist_mm * std::sqrt(1.0 + d * d);
}

BeamField::Seen BeamField::seen_at(double x_mm, double angle_deg) const
{
    const double axial0 = x_along_beam ? distance_mm + x_mm : distance_mm;
    const double lateral0 = x_along_beam ? 0.0 : x_mm;
    const double th = angle_deg * std::numbers::pi / 180.0;
    // A turn by th puts the receiver at th off the beam axis (lateral r sin th).
    Seen s;
    s.axial_mm = axial0 * std::cos(th) - lateral0 * std::sin(th);
    s.lateral_mm = axial0 * std::sin(th) + lateral0 * std::cos(th);
    const double w = width_at(s.axial_mm);
    const double d = (s.lateral_mm - axis_mm) / w;
    s.amplitude = s.axial_mm > 0 && w > 0 ? amplitude * waist_mm / w * std::exp(-d * d) : 0.0;
    s.arrival_us = std::hypot(s.axial_mm, s.lateral_mm) * 1e3 / water_m_s;
    return s;
}

void BeamField::render(const OrviShot& shot, float* out, int n)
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
            if (shot.stage_known) {
                if (x_microsteps_per_mm != 0)
                    x_mm = double(shot.stage_microsteps[0]) / x_microsteps_per_mm;
                if (z_microsteps_per_degree != 0)
                    angle = double(shot.stage_microsteps[2]) / z_microsteps_per_degree;
            }
            const Seen s = seen_at(x_mm, angle);
            t_a = s.arrival_us;
            a = s.amplitude * level;
        } else {
            f = 5;
        }
        // The same burst as the CT scene: a quarter sine up to the peak, then a Gaussian decay.
        const double rise = std::max(rise_us, 1e-6);
        const double decay = 1.2 / f;
        const double two_pi = 2.0 * std::numbers::pi;
        const int i0 = std::max(0, int(std::ceil((t_a - shot.delay_us) / dt_us)));
        const int i1 = std::min(n - 1, int(std::floor((t_a + rise + 4 * decay - shot.delay_us) / dt_us)));
        for (int i = i0; i <= i1; ++i) {
            const double tau = shot.delay_us + i * dt_us - t_a;
            if (tau < 0)
                continue;
            const double env = tau < rise ? a * std::sin(0.5 * std::numbers::pi * tau / rise)
                                          : a * std::exp(-((tau - rise) * (tau - rise)) / (decay * decay));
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
