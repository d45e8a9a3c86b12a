#include "emulator/orvi/orvi_unit.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace sonavix;
using namespace sonavix::emu;

namespace {

class OrviUnitTest : public ::testing::Test {
protected:
    void write_b(std::vector<std::uint8_t> bytes)
    {
        std::uint32_t w = 0;
        ASSERT_EQ(unit.port_b().write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &w), FT_OK);
    }
    // Bytes arrived on channel B by now, as sent (bit-reversed).
    std::vector<std::uint8_t> read_b()
    {
        std::vector<std::uint8_t> out(unit.port_b().rx_available());
        unit.port_b().rx_take(out.data(), static_cast<std::uint32_t>(out.size()));
        return out;
    }

    ManualClock clock;
    ScopedClock use{clock};
    OrviUnit unit;
};

TEST_F(OrviUnitTest, RepliesDependOnTheState)
{
    using R = std::optional<std::uint8_t>;
    struct Case {
        OrviState state;
        std::uint8_t cmd;
        R reply;
    };
    const Case cases[] = {
        {OrviState::loop, 250, 251},       {OrviState::async_mode, 250, 252}, {OrviState::sync_mode, 250, 253},
        {OrviState::loop, 35, 23},         {OrviState::loop, 38, 12},         {OrviState::loop, 40, 50},
        {OrviState::loop, 41, 250},        {OrviState::loop, 42, 100},        {OrviState::loop, 36, (2 << 5) | (3 << 2)},
        {OrviState::loop, 39, 2},          {OrviState::sync_mode, 35, R{}},   {OrviState::loop, 2, 2},
        {OrviState::async_mode, 2, 2},     {OrviState::sync_mode, 2, R{}},    {OrviState::async_mode, 4, 4},
        {OrviState::loop, 4, R{}},         {OrviState::sync_mode, 6, 6},      {OrviState::async_mode, 6, R{}},
        {OrviState::loop, 99, R{}},
    };
    for (const auto& c : cases) {
        unit.set_state(c.state);
        EXPECT_EQ(unit.reply_for(c.cmd), c.reply) << int(c.cmd);
    }
    unit.stuck_in_mode = true;
    unit.set_state(OrviState::sync_mode);
    EXPECT_EQ(unit.reply_for(6), R{});
}

TEST_F(OrviUnitTest, RepliesArriveBitReversedAfterTheirDelay)
{
    write_b({250});
    EXPECT_TRUE(read_b().empty());
    clock.advance_us(unit.reply_delay_us);
    EXPECT_EQ(read_b(), (std::vector<std::uint8_t>{0xDF}));

    write_b({2}); // into asynchronous mode
    clock.advance_us(unit.reply_delay_us);
    EXPECT_EQ(read_b(), (std::vector<std::uint8_t>{orvi_reverse(2)}));
    EXPECT_EQ(unit.state(), OrviState::async_mode);

    unit.silent = true;
    write_b({250});
    clock.advance_us(1000000);
    EXPECT_TRUE(read_b().empty());
}

TEST_F(OrviUnitTest, ParameterMessageIsCollectedAcrossWritesAndEchoedOnce)
{
    std::vector<std::uint8_t> msg(orvi_param_message_size, 0);
    msg[0] = 5;
    msg[1] = 250; // a parameter byte that looks like a command
    msg[3] = 0x98;
    msg[4] = 0x13;
    write_b(std::vector<std::uint8_t>(msg.begin(), msg.begin() + 10));
    clock.advance_us(1000);
    write_b(std::vector<std::uint8_t>(msg.begin() + 10, msg.end()));
    EXPECT_EQ(unit.commands(), (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(unit.param_messages(), 1);
    EXPECT_EQ(unit.params().prt, 250);
    EXPECT_EQ(unit.params().getanz, 0x1398);
    EXPECT_EQ(unit.state(), OrviState::sync_mode);
    clock.advance_us(unit.echo_delay_us - 1);
    EXPECT_TRUE(read_b().empty());
    clock.advance_us(1);
    EXPECT_EQ(read_b(), (std::vector<std::uint8_t>{orvi_reverse(5)}));

    // Mode 3 messages belong to asynchronous mode: elsewhere they are taken but not echoed.
    msg[0] = 3;
    write_b(msg);
    clock.advance_us(unit.echo_delay_us);
    EXPECT_TRUE(read_b().empty());
    EXPECT_EQ(unit.state(), OrviState::sync_mode);
}

TEST_F(OrviUnitTest, PortCycleReturnsToTheIdleLoop)
{
    unit.set_state(OrviState::sync_mode);
    unit.port_a().set_bit_mode(0xFF, 0x40);
    write_b({250});
    EXPECT_EQ(unit.port_b().pending_bytes(), 1u);
    unit.port_b().cycle_port();
    EXPECT_EQ(unit.state(), OrviState::loop);
    EXPECT_EQ(unit.port_cycles(), 1);
    EXPECT_EQ(unit.port_b().pending_bytes(), 0u); // a reply in flight is lost
    EXPECT_EQ(unit.port_a().bit_mode(), 0);
}

TEST_F(OrviUnitTest, ListedAsTwoChannels)
{
    EXPECT_EQ(unit.port_a().serial(), "ORVIA");
    EXPECT_EQ(unit.port_b().serial(), "ORVIB");
    EXPECT_EQ(unit.port_a().description(), "ORVI USB A");
    unit.unplug();
    EXPECT_FALSE(unit.port_a().present());
    EXPECT_FALSE(unit.port_b().present());
    unit.plug();
    EXPECT_TRUE(unit.port_b().present());
}

} // namespace
