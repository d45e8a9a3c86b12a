/*
 * Checks the pure arithmetic of the stage protocol, without a controller or a clock. The tests
 * cover both directions of the link: bytes built for sending (counts, speed) and replies taken
 * apart. The axis tests work from pitch, step number and step size to distances, angles and times.
 */
#include "instrument/stage/axo_wire.h"

#include <gtest/gtest.h>

TEST(AxoWire, ReplyDecoding)
{
    struct Case {
        std::uint8_t sent, reply;
        TMCS state;
    };
    // The low five bits of a reply hold the nibble sum of the sent byte, bits 5 and 6 the state:
    // 0x37 sums to 3 + 7 = 10, so 0x6A is 0x0A plus 0x60 for mc_data. With bit 7 set, as in 0x87,
    // the result is mc_undef although the sum matches.
    const Case cases[] = {
        {7, 0x07, mc_poll},    {7, 0x27, mc_pcf},     {7, 0x47, mc_manf},  {7, 0x67, mc_data},
        {7, 0x87, mc_undef},   {7, 0xE7, mc_undef},   {7, 0x08, mc_undef}, // wrong check value
        {0x37, 0x6A, mc_data}, {0xFF, 0x1E, mc_poll}, {100, 0x2A, mc_pcf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_reply(c.sent, c.reply), c.state) << int(c.sent) << " " << int(c.reply);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(decode_reply(0x9C, encode_reply(0x9C, static_cast<std::uint8_t>(s))), s);
}

TEST(AxoWire, ThreeByteCountsLowByteFirst)
{
    std::uint8_t b[3];
    // 70000 is 0x011170, stored as 0x70, 0x11, 0x01.
    int_to_bytes3(70000, b);
    EXPECT_EQ(b[0], 0x70);
    EXPECT_EQ(b[1], 0x11);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(bytes3_to_int(b), 70000);
    int_to_bytes3(max_count3, b);
    EXPECT_EQ(bytes3_to_int(b), max_count3);
    int_to_bytes3(std::int64_t{max_count3} + 5, b); // the controller's largest count, not a wrap
    EXPECT_EQ(bytes3_to_int(b), max_count3);
}

TEST(AxoWire, AxisArithmetic)
{
    struct Case {
        double slope_um;
        int steps, index;
        int mindist, minangle, minpause;
        double speed100;
        double step_deg; // exact, where minangle is rounded
    };
    // Row one: 6000 um / 200 steps / 16 = 1875 nm, and 360 / 200 / 16 = 0.1125 degrees, kept in
    // minangle as 112 thousandths. Index 1 is the full step, 16 times as long. The speed is
    // mindist / minpause, since nm per us equals mm per s: 1875 / 100 = 18.75.
    const Case cases[] = {
        {6000, 200, 0, 1875, 112, 100, 18.75, 0.1125},
        {6000, 200, 1, 30000, 1800, 1600, 30000.0 / 1600, 1.8},
        {4000, 200, 0, 1250, 112, 100, 12.5, 0.1125},
        {6000, 400, 0, 938, 56, 100, 9.38, 0.05625},
    };
    for (const auto& c : cases) {
        r_axis a;
        a.slope = static_cast<int>(c.slope_um);
        a.steps = c.steps;
        a.stepsizeindex = c.index;
        calc_axis(a);
        EXPECT_EQ(a.mindist, c.mindist);
        EXPECT_EQ(a.minangle, c.minangle);
        EXPECT_EQ(a.minpause, c.minpause);
        EXPECT_DOUBLE_EQ(step_angle_deg(a), c.step_deg);
        EXPECT_DOUBLE_EQ(axis_speed(a, 100, 1), c.speed100);
        EXPECT_EQ(a.direction, -1);
        a.dirinvert = true;
        calc_axis(a);
        EXPECT_EQ(a.direction, 1);
    }
}

TEST(AxoWire, SpeedBytesAndPeriods)
{
    struct Case {
        int minpause, p;
        int coarse, fine, period;
    };
    // The period is minpause * 100 / p, so 100 at 50 % gives 200 us and at 255 % gives 39. The
    // rows with fine 135 fit 50 * (coarse + 1): coarse 31 gives 1600.
    const Case cases[] = {
        {100, 100, 1, 135, 100}, {100, 50, 3, 135, 200}, {100, 200, 0, 135, 50},
        {100, 0, 199, 135, 10000}, // 0 % is taken as 1 %
        {1600, 100, 31, 135, 1600}, {100, 255, 0, 101, 39},
    };
    for (const auto& c : cases) {
        const speed_bytes b = speed_timing(c.minpause, c.p, 1);
        EXPECT_EQ(b.coarse, c.coarse) << c.p;
        EXPECT_EQ(b.fine, c.fine) << c.p;
        EXPECT_EQ(b.period_us, c.period) << c.p;
    }
    // The divisor scales the percentage.
    EXPECT_EQ(speed_timing(100, 100, 2).period_us, 200);
}

TEST(AxoWire, StepsOfADistance)
{
    EXPECT_EQ(weg_to_steps(1875, 1000), 1);
    EXPECT_EQ(weg_to_steps(1875, 900), 0);
    // The sign is dropped: 10000000 / 1875 = 5333.3, rounded to 5333.
    EXPECT_EQ(weg_to_steps(1875, -10000000), 5333);
    EXPECT_EQ(weg_to_steps(2, 1), 0); // an exact half rounds to even
    EXPECT_EQ(weg_to_steps(2, 3), 2);
    EXPECT_EQ(weg_to_steps(0, 1000), 0);
    EXPECT_EQ(weg_to_steps(1875, 0), 0);
}

TEST(AxoWire, ErrorTexts)
{
    EXPECT_EQ(axo_code_text(0), "OK !!!");
    EXPECT_EQ(axo_code_text(211), "end position reached");
    // The literal is split before the C because C is a hex digit and would otherwise be read as
    // part of the \xb5 escape.
    EXPECT_EQ(axo_code_text(604), QString::fromUtf8("no connection, reset \xc2\xb5" "C"));
    EXPECT_EQ(axo_code_text(1211), "other error");
    EXPECT_EQ(axo_state_text(mc_noconn), "no connection to device");
    EXPECT_EQ(axo_state_text(mc_poll), "");
}
