#include "emulator/signal/orvi_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace sonavix::emu;

float peak(const OrviShot& s, PlateInWater& m, int n = 2000)
{
    std::vector<float> out(static_cast<std::size_t>(n));
    m.render(s, out.data(), n);
    float p = 0;
    for (float v : out)
        p = std::max(p, std::fabs(v));
    return p;
}

TEST(PlateInWater, EchoSizeFollowsGainAndOutput)
{
    PlateInWater m;
    m.noise = 0;
    OrviShot s;
    s.sample_rate_hz = 50e6;
    s.delay_us = 35;
    s.gain_db = 10;
    s.output_db = 10;
    const float base = peak(s, m);
    EXPECT_NEAR(base, 0.2, 0.01); // 0.02 at 0 dB, +20 dB
    s.gain_db = 16;
    EXPECT_NEAR(peak(s, m) / base, 2.0, 0.02);
    s.gain_db = 10;
    s.output_db = 4;
    EXPECT_NEAR(peak(s, m) / base, 0.5, 0.01);
    s.output_db = -1; // transmitter off
    EXPECT_EQ(peak(s, m), 0.0f);
    s.output_db = 60; // the ADC clips
    EXPECT_EQ(peak(s, m), 1.0f);
    s.output_db = 10;
    s.probe_mhz = 0; // no probe in the socket
    EXPECT_EQ(peak(s, m), 0.0f);
}

TEST(PlateInWater, ChannelsAndArrangements)
{
    PlateInWater m;
    m.noise = 0;
    OrviShot s;
    s.sample_rate_hz = 50e6;
    s.delay_us = 35;
    std::vector<float> out(2000);
    s.channel_code = orvi_ch_tgc;
    m.render(s, out.data(), 2000);
    EXPECT_FLOAT_EQ(out[0], -0.8f);
    EXPECT_GT(out[1999], 0.79f);
    s.channel_code = orvi_ch_nf; // envelope: never below its baseline
    m.render(s, out.data(), 2000);
    EXPECT_GE(*std::min_element(out.begin(), out.end()), -0.9f);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), -0.7f);
    s.channel_code = orvi_ch_hf;
    s.rt = 1; // transmission: one pulse at 2 x 30 mm water + 10 mm steel, no front-wall echo
    m.render(s, out.data(), 2000);
    const auto at = std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - out.begin();
    EXPECT_NEAR(static_cast<double>(at), (2 * 30 / 1.48 + 10 / 5.9 - 35) * 50, 8);
}

} // namespace
