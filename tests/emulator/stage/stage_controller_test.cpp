#include "emulator/stage/stage_controller.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sonavix;
using namespace sonavix::emu;

namespace {

std::uint8_t check(std::uint8_t b) { return static_cast<std::uint8_t>((b & 0x0F) + (b >> 4)); }
std::uint8_t rep(std::uint8_t b, int state) { return static_cast<std::uint8_t>((state << 5) | check(b)); }

struct CountingSink : TriggerSink {
    std::vector<std::int64_t> at;
    void trigger_pulse(std::int64_t t) override { at.push_back(t); }
};

class StageControllerTest : public ::testing::Test {
protected:
    // Sends bytes one at a time and collects everything that came back, letting the clock run
    // past each reply.
    std::vector<std::uint8_t> talk(std::vector<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> out;
        for (std::uint8_t b : bytes) {
            std::uint32_t w = 0;
            EXPECT_EQ(mc.port().write(&b, 1, &w), FT_OK);
            clock.advance_us(mc.reply_delay_us);
            std::vector<std::uint8_t> got(mc.port().rx_available());
            mc.port().rx_take(got.data(), static_cast<std::uint32_t>(got.size()));
            out.insert(out.end(), got.begin(), got.end());
        }
        return out;
    }
    // Speed 100 % at 1/16 (100 us per step), count n, current of X on.
    void prepare(std::int32_t n)
    {
        talk({9, 7, 1, 135, 8, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF),
              static_cast<std::uint8_t>((n >> 16) & 0xFF)});
    }

    ManualClock clock;
    ScopedClock use{clock};
    StageController mc;
};

TEST_F(StageControllerTest, EveryByteGetsStateAndNibbleSumAndDataBytesAreAnsweredInDataState)
{
    EXPECT_EQ(talk({100}), (std::vector<std::uint8_t>{rep(100, 0)}));
    // Speed command, then its two data bytes answered in state 3; back to idle afterwards.
    EXPECT_EQ(talk({7, 0x37, 0x20, 100}),
              (std::vector<std::uint8_t>{rep(7, 0), rep(0x37, 3), rep(0x20, 3), rep(100, 0)}));
    EXPECT_EQ(mc.coarse(), 0x37);
    EXPECT_EQ(mc.fine(), 0x20);
    // Step count: three bytes, low first.
    talk({8, 0x70, 0x11, 0x01});
    EXPECT_EQ(mc.step_count(), 70000);
    // Raw answers follow the reply byte: init state, version, switches, counter.
    EXPECT_EQ(talk({16}), (std::vector<std::uint8_t>{rep(16, 0), 2}));
    talk({15});
    EXPECT_EQ(talk({16}), (std::vector<std::uint8_t>{rep(16, 0), 3}));
    EXPECT_EQ(talk({35}), (std::vector<std::uint8_t>{rep(35, 0), 21}));
    EXPECT_EQ(talk({17}), (std::vector<std::uint8_t>{rep(17, 0), 0}));
    EXPECT_EQ(talk({19}), (std::vector<std::uint8_t>{rep(19, 0), 0, 0, 0}));
}

TEST_F(StageControllerTest, MoveRunsOnTheClockCountsStepsAndStopsAtItsSwitch)
{
    prepare(1000);
    EXPECT_EQ(talk({2}), (std::vector<std::uint8_t>{rep(2, 0)})); // X motor -
    EXPECT_EQ(mc.state(), StageState::pc_move);
    // Moving: commands answered with state 1; the counter runs.
    const auto during = talk({18});
    ASSERT_EQ(during.size(), 4u);
    EXPECT_EQ(during[0], rep(18, 1));
    EXPECT_GT(during[1] | (during[2] << 8), 0);
    EXPECT_EQ(talk({9}), (std::vector<std::uint8_t>{rep(9, 1)}));
    clock.advance_us(100 * 1000);
    EXPECT_EQ(talk({100}), (std::vector<std::uint8_t>{rep(100, 0)}));
    EXPECT_EQ(talk({19}), (std::vector<std::uint8_t>{rep(19, 0), 0xE8, 0x03, 0}));
    EXPECT_EQ(mc.axes[0].position, -1000);

    // Full step: 16 micro-steps a step; the + switch ends the move early.
    mc.axes[0].limit_plus = -1000 + 16 * 10 - 5;
    talk({30, 1});
    clock.advance_us(200 * 1000);
    mc.advance_to(clock.now_us());
    ASSERT_EQ(mc.move_log().size(), 2u);
    EXPECT_EQ(mc.move_log().back().steps, 10);
    EXPECT_EQ(mc.axes[0].position, -1000 + 160);
    EXPECT_EQ(talk({17})[1], 0x01); // X switch 0
    // A start toward the active switch makes no step.
    talk({1});
    mc.advance_to(clock.now_us());
    EXPECT_EQ(mc.move_log().back().steps, 0);
    EXPECT_EQ(mc.state(), StageState::poll);
}

TEST_F(StageControllerTest, PositionAtDatesShotsDuringRecentMoves)
{
    prepare(1000);
    const std::int64_t t0 = clock.now_us();
    talk({2}); // X motor -, 100 us a step, starts when the byte arrives
    clock.advance_us(100 * 1000);
    talk({100});
    prepare(500);
    const std::int64_t t1 = clock.now_us();
    talk({1}); // back by 500
    clock.advance_us(100 * 1000);
    mc.advance_to(clock.now_us());
    ASSERT_EQ(mc.axes[0].position, -500);
    // Asked after both moves ended, the positions are those at the times asked for.
    EXPECT_EQ(mc.position_at(t0 - 10)[0], 0);
    EXPECT_NEAR(static_cast<double>(mc.position_at(t0 + 50'000)[0]), -500, 2);
    EXPECT_NEAR(static_cast<double>(mc.position_at(t0 + 99'000)[0]), -990, 20);
    EXPECT_EQ(mc.position_at(t1 - 1)[0], -1000);
    EXPECT_NEAR(static_cast<double>(mc.position_at(t1 + 25'000)[0]), -750, 20);
    EXPECT_EQ(mc.position_at(clock.now_us())[0], -500);
    EXPECT_EQ(mc.position_at(t0 + 50'000)[1], 0);
}

TEST_F(StageControllerTest, StopCurrentOffAndManualMove)
{
    prepare(1000);
    talk({10, 4}); // X current off again; Y motor -
    clock.advance_us(20 * 1000);
    EXPECT_EQ(talk({20}), (std::vector<std::uint8_t>{rep(20, 1)}));
    EXPECT_EQ(mc.state(), StageState::poll);
    const std::int64_t made = mc.move_log().back().steps;
    EXPECT_GT(made, 100);
    EXPECT_LT(made, 1000);
    EXPECT_EQ(mc.counter(), made);
    EXPECT_EQ(mc.axes[1].position, 0); // no current: counted, not moved

    mc.start_manual_move(2, +1, 50);
    EXPECT_EQ(talk({100, 19}), (std::vector<std::uint8_t>{rep(100, 2), rep(19, 2)}));
    clock.advance_us(10 * 1000);
    EXPECT_EQ(talk({100}), (std::vector<std::uint8_t>{rep(100, 0)}));
    EXPECT_TRUE(mc.move_log().back().manual);
}

TEST_F(StageControllerTest, ResetReactsToTheFallingRtsEdgeAndCtsComesBack)
{
    talk({15, 9});
    ASSERT_EQ(mc.init_state(), 3);
    EXPECT_EQ(mc.modem_status(mc.port()), FT_MODEM_CTS);
    mc.rts_changed(mc.port(), true); // a rising edge does nothing
    EXPECT_EQ(mc.resets(), 0);
    mc.rts_changed(mc.port(), false);
    EXPECT_EQ(mc.resets(), 1);
    EXPECT_EQ(mc.modem_status(mc.port()), 0u);
    EXPECT_EQ(mc.init_state(), 2);
    EXPECT_FALSE(mc.axes[0].current_on);
    // A byte written while it restarts is answered once it runs again.
    const std::int64_t t = clock.now_us();
    std::uint8_t b = 16;
    std::uint32_t w = 0;
    mc.port().write(&b, 1, &w);
    EXPECT_EQ(mc.port().rx_next_us(), t + mc.restart_us + mc.reply_delay_us);
    clock.advance_us(mc.restart_us);
    EXPECT_EQ(mc.modem_status(mc.port()), FT_MODEM_CTS);
}

TEST_F(StageControllerTest, TriggerPulsesAtStartAndEverySpacingSteps)
{
    CountingSink sink;
    mc.connect_trigger(&sink);
    struct Case {
        std::int32_t steps;
        std::int32_t spacing;
        std::size_t pulses;
    };
    // floor(n / s) + 1
    const Case cases[] = {{1000, 100, 11}, {1050, 100, 11}, {999, 100, 10}, {40000 / 100, 250 / 100, 201}, {5, 0, 1}};
    for (const auto& c : cases) {
        sink.at.clear();
        prepare(c.steps);
        talk({38, static_cast<std::uint8_t>(c.spacing), 0, 0, 36});
        const std::int64_t t0 = clock.now_us();
        talk({1});
        clock.advance_us(c.steps * 100 + 1000);
        mc.advance_to(clock.now_us());
        ASSERT_EQ(sink.at.size(), c.pulses) << c.steps << "/" << c.spacing;
        // Dated at the start and at every spacing-th step.
        EXPECT_GE(sink.at[0], t0);
        for (std::size_t k = 1; k < sink.at.size(); ++k)
            EXPECT_NEAR(static_cast<double>(sink.at[k] - sink.at[0]), k * c.spacing * mc.period_us(), 1.0);
        // A shot at a pulse's time sees the axis at that pulse's step, not one short of it
        // (the period is not a whole number of us).
        const std::int64_t p0 = mc.position_at(sink.at[0])[0];
        for (std::size_t k = 1; k < sink.at.size(); ++k) {
            EXPECT_EQ(mc.position_at(sink.at[k])[0] - p0, std::int64_t(k) * c.spacing) << k;
            EXPECT_EQ(mc.position_at(sink.at[k] - 1)[0] - p0, std::int64_t(k) * c.spacing - 1) << k;
        }
    }
    // A stop after m steps: floor(m / s) + 1; output off: none.
    sink.at.clear();
    prepare(1000);
    talk({38, 100, 0, 0, 36, 1});
    clock.advance_us(35 * 1000);
    talk({20});
    EXPECT_EQ(sink.at.size(), static_cast<std::size_t>(mc.move_log().back().steps / 100 + 1));
    sink.at.clear();
    talk({37, 2});
    clock.advance_us(200 * 1000);
    mc.advance_to(clock.now_us());
    EXPECT_TRUE(sink.at.empty());
}

TEST_F(StageControllerTest, FaultHooks)
{
    mc.corrupt_replies = 1;
    EXPECT_EQ(talk({100, 100}), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(rep(100, 0) + 1), rep(100, 0)}));
    mc.refuse[9] = {1, 1};
    EXPECT_EQ(talk({9}), (std::vector<std::uint8_t>{rep(9, 1)}));
    EXPECT_FALSE(mc.axes[0].current_on);
    talk({9});
    EXPECT_TRUE(mc.axes[0].current_on);
    mc.force_switch(1, 1, true);
    EXPECT_EQ(talk({17})[1], 0x08);
    mc.silent = true;
    EXPECT_TRUE(talk({100}).empty());
    EXPECT_EQ(mc.received_bytes().back(), 100);
}

} // namespace
