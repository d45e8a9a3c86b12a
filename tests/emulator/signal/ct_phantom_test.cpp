#include "emulator/signal/ct_phantom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sonavix::emu;

namespace {

OrviShot shot_at(const CtPhantom& p, double x_mm, double angle_deg, std::uint8_t code = orvi_ch_hf)
{
    OrviShot s;
    s.channel_code = code;
    s.rt = 1;
    s.sample_rate_hz = 100e6;
    s.delay_us = 30;
    s.gain_db = 20;
    s.output_db = 15; // reference level: A0 as set
    s.stage_known = true;
    s.stage_microsteps = {std::int64_t(std::llround(x_mm * p.x_microsteps_per_mm + p.axis_x_microsteps)), 0,
                          std::int64_t(std::llround(angle_deg * p.z_microsteps_per_degree))};
    return s;
}

struct Seen {
    double first_us; // first sample above the threshold
    double peak;
};

Seen look(CtPhantom& p, const OrviShot& s, double threshold)
{
    std::vector<float> out(4000);
    p.render(s, out.data(), int(out.size()));
    Seen r{-1, 0};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double v = std::fabs(out[i]);
        if (r.first_us < 0 && v >= threshold)
            r.first_us = s.delay_us + double(i) * 1e6 / s.sample_rate_hz;
        r.peak = std::max(r.peak, v);
    }
    return r;
}

} // namespace

TEST(CtPhantom, ChordArrivalAndAmplitudeFollowXAndAngle)
{
    CtPhantom p;
    p.noise = 0;
    p.centre_x_mm = 5; // off the axis, so that the turn shows
    p.x_microsteps_per_mm = 1e6 / 312.0;
    p.z_microsteps_per_degree = 1000.0 / 112.0;
    const double water_us = p.path_mm * 1e3 / p.water_m_s;
    struct Case {
        double x, angle, chord;
    };
    // The centre turns from (5, 0) to (0, 5) at 90 degrees and to (-5, 0) at 180.
    const Case cases[] = {
        {5, 0, 20},  {0, 0, 2 * std::sqrt(75.0)}, {16, 0, 0},   {0, 90, 20},
        {-5, 180, 20}, {5, 180, 0},  {-5, 0, 2 * std::sqrt(100.0 - 100.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " angle " << c.angle);
        double x_mm = 0, angle = 0;
        const OrviShot s = shot_at(p, c.x, c.angle);
        p.stage_of(s, x_mm, angle);
        EXPECT_NEAR(x_mm, c.x, 1e-3);
        EXPECT_NEAR(angle, c.angle, 0.06);
        const CtPhantom::Path path = p.path_at(x_mm, angle);
        EXPECT_NEAR(path.chord_mm, c.chord, 0.05);
        const double expect_t = water_us + c.chord * 1e3 * (1 / p.sample_m_s - 1 / p.water_m_s);
        EXPECT_NEAR(path.arrival_us, expect_t, 0.01);
        EXPECT_NEAR(path.amplitude, p.amplitude * std::exp(-p.mu_per_mm * c.chord), 0.002);
        // The rendered burst: its threshold crossing follows the arrival within the rise,
        // its peak is the amplitude.
        const Seen seen = look(p, s, 0.1 * path.amplitude);
        EXPECT_NEAR(seen.peak, path.amplitude, 0.01 * path.amplitude);
        EXPECT_GE(seen.first_us, path.arrival_us - 0.011);
        EXPECT_LE(seen.first_us, path.arrival_us + p.rise_us);
    }
}

TEST(CtPhantom, FasterSampleArrivesEarlierAndGainScales)
{
    CtPhantom p;
    p.noise = 0;
    const Seen water = look(p, shot_at(p, 20, 0), 0.02);
    const Seen centre = look(p, shot_at(p, 0, 0), 0.02);
    EXPECT_LT(centre.first_us, water.first_us - 1.0); // 20 mm at 1700 instead of 1480 m/s
    EXPECT_NEAR(water.peak, p.amplitude, 0.005);
    OrviShot louder = shot_at(p, 20, 0);
    louder.gain_db += 6;
    p.amplitude = 0.2;
    EXPECT_NEAR(look(p, louder, 0.02).peak, 0.2 * std::pow(10.0, 6.0 / 20.0), 0.005);
}

TEST(CtPhantom, EnvelopeChannelAndSilence)
{
    CtPhantom p;
    p.noise = 0;
    std::vector<float> out(4000);
    OrviShot s = shot_at(p, 20, 0, orvi_ch_nf);
    p.render(s, out.data(), int(out.size()));
    // The envelope channel shows magnitudes on the -0.9 base line, never below it.
    EXPECT_FLOAT_EQ(*std::min_element(out.begin(), out.end()), -0.9f);
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), p.amplitude - 0.9, 0.005);
    s = shot_at(p, 20, 0);
    s.output_db = -1; // transmitter off
    p.render(s, out.data(), int(out.size()));
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    // Without a known stage the shot is taken at X 0 and angle 0.
    CtPhantom q;
    q.noise = 0;
    s = shot_at(q, 20, 0);
    s.stage_known = false;
    EXPECT_NEAR(look(q, s, 0.02).peak, q.amplitude * std::exp(-q.mu_per_mm * 20), 0.005);
}

namespace {

// A bore of radius 3 at (4, 3) in a cylinder of radius 10: the chord loses the bore's chord
// where the ray crosses it, and the bore turns with the sample.
TEST(CtPhantom, BoreShortensTheChordWhereItStands)
{
    CtPhantom p;
    p.radius_mm = 10;
    p.bore_radius_mm = 3;
    p.bore_x_mm = 4;
    p.bore_y_mm = 3;
    auto cyl = [](double d) { return 2 * std::sqrt(100 - d * d); };
    struct Case {
        double x, angle, chord;
    };
    const Case cases[] = {
        {4, 0, cyl(4) - 6},   // through the bore's centre (lateral 4 at 0 degrees)
        {-4, 0, cyl(4)},      // the mirror place: solid
        {-3, 90, cyl(3) - 6}, // turned by 90 degrees the bore lies at x cos - y sin = -3
        {3, 90, cyl(3)},
        {12, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(p.path_at(c.x, c.angle).chord_mm, c.chord, 1e-9) << c.x << " at " << c.angle;
}

} // namespace
