#include "emulator/signal/beam_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sonavix::emu;

namespace {

OrviShot shot_at(const BeamField& b, double x_mm, double angle_deg)
{
    OrviShot s;
    s.channel_code = orvi_ch_hf;
    s.rt = 1;
    s.sample_rate_hz = 100e6;
    s.delay_us = 0;
    s.gain_db = 0;
    s.output_db = 15; // reference level
    s.stage_known = true;
    s.stage_microsteps = {std::int64_t(std::llround(x_mm * b.x_microsteps_per_mm)), 0,
                          std::int64_t(std::llround(angle_deg * b.z_microsteps_per_degree))};
    return s;
}

double peak(BeamField& b, double x_mm, double angle_deg, double* at_us = nullptr)
{
    std::vector<float> out(6000);
    b.noise = 0;
    b.render(shot_at(b, x_mm, angle_deg), out.data(), int(out.size()));
    const auto it = std::max_element(out.begin(), out.end(), [](float a, float c) { return std::fabs(a) < std::fabs(c); });
    if (at_us)
        *at_us = double(it - out.begin()) / 100.0;
    return std::fabs(*it);
}

TEST(BeamField, AxisWidthAndNearFieldMaximum)
{
    BeamField b;
    b.focus_mm = 40;
    b.waist_mm = 2;
    b.rayleigh_mm = 20;
    b.axis_mm = 1.5;
    // Narrowest at the focus, sqrt(2) wider one Rayleigh length away.
    EXPECT_DOUBLE_EQ(b.width_at(40), 2);
    EXPECT_NEAR(b.width_at(60), 2 * std::sqrt(2.0), 1e-12);
    // Across the beam at the focus: the maximum on the axis, 1/e at one width from it.
    b.distance_mm = 40;
    EXPECT_NEAR(peak(b, 1.5, 0), 0.5, 0.01);
    EXPECT_NEAR(peak(b, 3.5, 0) / peak(b, 1.5, 0), std::exp(-1.0), 0.02);
    EXPECT_NEAR(peak(b, -0.5, 0) / peak(b, 1.5, 0), std::exp(-1.0), 0.02);
    // Along the axis the amplitude peaks at the focus.
    b.axis_mm = 0;
    b.x_along_beam = true;
    b.distance_mm = 20;
    EXPECT_LT(peak(b, 0, 0), peak(b, 20, 0));
    EXPECT_GT(peak(b, 20, 0), peak(b, 40, 0));
    // Arrival after the water path.
    double t = 0;
    peak(b, 20, 0, &t);
    EXPECT_NEAR(t, 40e3 / 1480, 0.3);
}

TEST(BeamField, TurningMovesTheReceiverAcrossTheBeam)
{
    BeamField b;
    b.x_along_beam = true;
    b.distance_mm = 50;
    b.axis_mm = 2;
    const BeamField::Seen s = b.seen_at(0, std::atan(2.0 / 50.0) * 180 / 3.141592653589793);
    EXPECT_NEAR(s.lateral_mm / s.axial_mm, 2.0 / 50.0, 1e-12);
    EXPECT_NEAR(std::hypot(s.axial_mm, s.lateral_mm), 50, 1e-9);
}

} // namespace
