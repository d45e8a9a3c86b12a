#include "emulator/signal/transmission.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonavix::emu {

void render_transmission(const OrviShot& shot, float* out, int n, const TransmissionBurst& b)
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
        const double level = std::pow(10.0, (shot.gain_db + shot.output_db - b.reference_db) / 20.0);
        double f = shot.probe_mhz, t_a = 1.0, a = b.amplitude * level;
        if (shot.rt != 4) {
            t_a = b.arrival_us;
            a = b.seen_amplitude * level;
        } else {
            f = 5;
        }
        const double rise = std::max(b.rise_us, 1e-6);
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
    const float sd = static_cast<float>(b.noise);
    for (int i = 0; i < n; ++i) {
        float v = out[i] + sd * table[(start + std::size_t(i)) & mask];
        if (envelope && sound)
            v = std::fabs(v) - 0.9f;
        out[i] = std::clamp(v, -1.0f, 1.0f);
    }
}

} // namespace sonavix::emu
