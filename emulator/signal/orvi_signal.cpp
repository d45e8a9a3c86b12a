#include "emulator/signal/orvi_signal.h"
#include "emulator/signal/transmission.h"

#include <algorithm>
#include <cmath>

namespace sonavix::emu {

namespace {

constexpr double two_pi = 6.283185307179586;

// Small fast generator: the same shot always renders the same noise.
struct Noise {
    std::uint64_t s;
    explicit Noise(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    double uniform()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
    }
    // Roughly normal, unit variance (sum of four uniforms).
    double gauss() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }
};

struct Echo {
    double t_us;  // arrival after the pulse
    double amp;   // peak amplitude
};

// Adds a pulse at the probe's frequency under a Gaussian envelope (or the envelope alone).
void add_pulse(const Echo& e, double f_mhz, bool envelope, double t0_us, double dt_us, float* out, int n)
{
    const double sigma = 1.2 / f_mhz; // about two cycles wide
    const double from = (e.t_us - 4 * sigma - t0_us) / dt_us;
    const double to = (e.t_us + 4 * sigma - t0_us) / dt_us;
    const int i0 = std::max(0, static_cast<int>(std::floor(from)));
    const int i1 = std::min(n - 1, static_cast<int>(std::ceil(to)));
    for (int i = i0; i <= i1; ++i) {
        const double t = t0_us + i * dt_us - e.t_us;
        const double env = e.amp * std::exp(-(t * t) / (sigma * sigma));
        out[i] += static_cast<float>(envelope ? env : env * std::sin(two_pi * f_mhz * t));
    }
}

} // namespace

const std::vector<float>& noise_table()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(1u << 16);
        Noise rng(0x5eed);
        for (float& v : t)
            v = static_cast<float>(rng.gauss());
        return t;
    }();
    return table;
}

std::vector<double> PlateInWater::clean_key(const OrviShot& shot, int n) const
{
    return {double(n), double(shot.channel_code), double(shot.rt), shot.sample_rate_hz, shot.delay_us,
            shot.gain_db, shot.output_db, shot.probe_mhz, water_mm, plate_mm, water_m_s, plate_m_s,
            front_echo, back_ratio, multiple_ratio, plate_db_per_mm, through_gain, flaw_mm, flaw_echo, noise};
}

// The echoes of the shot without noise (envelope channel: the signed sum before its magnitude).
void PlateInWater::render_clean(const OrviShot& shot, float* out, int n) const
{
    std::fill(out, out + n, 0.0f);
    if (shot.channel_code == orvi_ch_tgc) { // the time-gain curve: a ramp over the window
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<float>(-0.8 + 1.6 * i / n);
        return;
    }
    if (shot.channel_code == orvi_ch_spare || shot.output_db < 0 || shot.probe_mhz <= 0)
        return;
    const double dt_us = 1e6 / shot.sample_rate_hz;
    const double t0 = shot.delay_us;
    const double level = front_echo * std::pow(10.0, (shot.gain_db + shot.output_db) / 20.0);
    const double water_us = water_mm * 1e3 / water_m_s;  // one way, mm / (m/s) in us
    const double plate_us = plate_mm * 1e3 / plate_m_s;
    const bool envelope = shot.channel_code == orvi_ch_nf;
    double f = shot.probe_mhz;
    if (shot.rt == 4) { // test pulse: wide band, shortly after the trigger
        f = 5;
        add_pulse({1.0, level}, f, envelope, t0, dt_us, out, n);
    } else if (shot.rt == 1 || shot.rt == 2) { // through the water, the plate and the water again
        const double att = std::pow(10.0, -plate_db_per_mm * plate_mm / 20.0);
        add_pulse({2 * water_us + plate_us, level * through_gain * att}, f, envelope, t0, dt_us, out, n);
    } else {
        const double front = 2 * water_us;
        add_pulse({front, level}, f, envelope, t0, dt_us, out, n);
        if (flaw_mm > 0 && flaw_mm < plate_mm)
            add_pulse({front + 2 * flaw_mm * 1e3 / plate_m_s, -level * flaw_echo}, f, envelope, t0, dt_us, out, n);
        const double round_trip = std::pow(10.0, -plate_db_per_mm * 2 * plate_mm / 20.0);
        double a = level * back_ratio * round_trip;
        for (int k = 1; k <= 6 && a > noise; ++k, a *= multiple_ratio * round_trip)
            add_pulse({front + 2 * k * plate_us, -a}, f, envelope, t0, dt_us, out, n);
    }
}

void PlateInWater::render(const OrviShot& shot, float* out, int n)
{
    if (n <= 0)
        return;
    Clean& c = clean_[std::min<int>(shot.channel_code, 4)];
    std::vector<double> key = clean_key(shot, n);
    if (key != c.key) {
        c.values.resize(static_cast<std::size_t>(n));
        render_clean(shot, c.values.data(), n);
        c.key = std::move(key);
    }
    const std::vector<float>& table = noise_table();
    const std::size_t mask = table.size() - 1;
    Noise pick((std::uint64_t{shot.counter} << 3) ^ shot.channel_code);
    const std::size_t start = static_cast<std::size_t>(pick.uniform() * double(table.size()));
    const float sd = static_cast<float>(noise);
    const bool envelope = shot.channel_code == orvi_ch_nf && shot.output_db >= 0 && shot.probe_mhz > 0;
    for (int i = 0; i < n; ++i) {
        float v = sd * table[(start + static_cast<std::size_t>(i)) & mask] + c.values[static_cast<std::size_t>(i)];
        if (envelope) // the envelope channel shows magnitudes
            v = std::fabs(v) - 0.9f;
        out[i] = std::clamp(v, -1.0f, 1.0f);
    }
}

} // namespace sonavix::emu
