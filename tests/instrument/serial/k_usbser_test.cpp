#include "emulator/core/timed_port.h"
#include "instrument/serial/k_usbser.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sonavix;
using sonavix::emu::PortIdentity;
using sonavix::emu::PortModel;
using sonavix::emu::TimedPort;

namespace {

// A device that answers each byte with the bytes queued for it, after a delay. It drops CTS on
// a falling RTS edge.
struct Scripted : PortModel {
    std::vector<std::vector<std::uint8_t>> answers;
    std::int64_t delay_us = 500;
    std::vector<bool> rts;
    bool cts = true;
    void received(TimedPort& port, const std::uint8_t*, std::size_t n, std::int64_t now) override
    {
        for (std::size_t i = 0; i < n && !answers.empty(); ++i) {
            port.send_at(now + delay_us, answers.front().data(), answers.front().size());
            answers.erase(answers.begin());
        }
    }
    void rts_changed(TimedPort&, bool on) override
    {
        if (!rts.empty() && rts.back() && !on)
            cts = false;
        rts.push_back(on);
    }
    std::uint32_t modem_status(const TimedPort&) const override { return cts ? FT_MODEM_CTS : 0; }
};

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        select_backend(FtdiBackend::virtual_devices);
        link.ReadTimeOut = 1000;
        ASSERT_TRUE(link.open());
    }
    ManualClock clock;
    ScopedClock use{clock};
    Scripted dev;
    TimedPort port{dev, PortIdentity{"SER01", "Serial test", 0x51}};
    Tusbserial link{nullptr, "SER01"};
};

TEST_F(SerialTest, OpenSetsTheLineAndReadsRespectTheirCounts)
{
    EXPECT_EQ(port.baud(), 115200u);
    EXPECT_EQ(link.err(), 0);

    dev.answers = {{0x11, 0x22}};
    link.FT_Out_Buffer[0] = 1;
    link.Write_USB_Device_Buffer(1);
    const std::int64_t t0 = clock.now_us();
    EXPECT_EQ(link.Readdata(3), nullptr); // two of three bytes: none
    EXPECT_GE(clock.now_us() - t0, 1000 * 1000);

    std::uint8_t b = 7;
    EXPECT_FALSE(link.Readbyte(b));
    EXPECT_EQ(link.err(), -1);
    EXPECT_EQ(b, 7);

    dev.answers = {{0x42, 0x43, 0x44}};
    link.Write_USB_Device_Buffer(1);
    const std::uint8_t* d = link.Readdata(3);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[2], 0x44);
    EXPECT_EQ(link.err(), 0);

    // The echo check of Writebyte.
    dev.answers = {{0x5A}, {0x00}};
    EXPECT_TRUE(link.Writebyte(0x5A));
    EXPECT_FALSE(link.Writebyte(0x5A));
}

TEST_F(SerialTest, ClearReceivefifoDropsALateReply)
{
    dev.answers = {{0xAA}, {0xBB}};
    dev.delay_us = 1500 * 1000; // later than the read time-out
    std::uint8_t b = 0;
    link.Write_USB_Device_Buffer(1);
    EXPECT_FALSE(link.Readbyte(b));
    clock.advance_us(1000 * 1000); // the late byte arrives
    ASSERT_TRUE(link.clearReceivefifo());
    dev.delay_us = 500;
    link.Write_USB_Device_Buffer(1);
    ASSERT_TRUE(link.Readbyte(b));
    EXPECT_EQ(b, 0xBB);
}

TEST_F(SerialTest, ResetPulseAndCtsWaits)
{
    // CTS asserted (LOW) before, dropped (HIGH) after the pulse.
    EXPECT_EQ(link.CTS(), Zustand::LOW);
    const std::int64_t t_reset = clock.now_us();
    EXPECT_TRUE(link.MC_reset());
    EXPECT_LT(clock.now_us() - t_reset, 1000);
    EXPECT_EQ(link.CTS(), Zustand::HIGH);
    EXPECT_EQ(dev.rts, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(link.fRTS, Zustand::HIGH);

    // Modem status unreadable: the link is reopened and the wait gives up after 1000 ms.
    port.unplug();
    const std::int64_t t0 = clock.now_us();
    EXPECT_FALSE(link.wait_for_CTS_HIGH());
    EXPECT_GE(clock.now_us() - t0, 1000 * 1000);
    EXPECT_LT(clock.now_us() - t0, 1100 * 1000);
    EXPECT_EQ(link.CTS(), Zustand::NONE);

    // RTS cannot be set: the remaining steps are skipped.
    dev.rts.clear();
    EXPECT_FALSE(link.MC_reset());
    EXPECT_EQ(link.fRTS, Zustand::NONE);
    EXPECT_TRUE(dev.rts.empty());

    // A fresh link drives RTS again.
    port.plug();
    dev.cts = true;
    ASSERT_TRUE(link.open());
    EXPECT_EQ(link.fRTS, Zustand::HIGH);
    EXPECT_TRUE(link.MC_reset());
    EXPECT_EQ(dev.rts, (std::vector<bool>{true, false, true}));
}

} // namespace
