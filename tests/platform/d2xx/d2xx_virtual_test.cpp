/*
 * Drives the FT_ calls against emulated ports, with no hardware attached. The fixture sets up two
 * ports that share one echoing model and one manual clock. A write reaches the model, which
 * schedules the same bytes for later, and a blocking read moves the clock on until they are due or
 * its time-out ends. Elapsed times can therefore be compared exactly.
 */
#include "emulator/core/timed_port.h"
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace sonavix;
using sonavix::emu::PortIdentity;
using sonavix::emu::PortModel;
using sonavix::emu::TimedPort;

namespace {

// Sends back every byte written, each after a fixed delay; records bit modes.
struct Loopback : PortModel {
    // Counted from the write, in microseconds. At 5000 the echo arrives before the 10 ms read
    // time-out used below has passed.
    std::int64_t delay_us = 5000;
    std::vector<std::uint8_t> modes;
    void received(TimedPort& p, const std::uint8_t* d, std::size_t n, std::int64_t now) override
    {
        p.send_at(now + delay_us, d, n);
    }
    void bit_mode_changed(TimedPort&, std::uint8_t, std::uint8_t mode) override { modes.push_back(mode); }
};

class VirtualLayer : public ::testing::Test {
protected:
    // The chosen back end outlives a test, so each test selects its own and does not depend on
    // what ran before.
    void SetUp() override { select_backend(FtdiBackend::virtual_devices); }
    void TearDown() override { select_backend(FtdiBackend::virtual_devices); } // closes leftovers

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
    // open the test goes on with the handle it got.
    FT_HANDLE open_serial(const char* s)
    {
        FT_HANDLE h = 0;
        EXPECT_EQ(FT_OpenEx(s, FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
        return h;
    }

    // The member order matters: the clock exists before the scope that installs it, and the model
    // before the ports that are given it. Destruction runs in reverse, after TearDown, so the
    // ports go first.
    ManualClock clock;
    ScopedClock use{clock};
    Loopback model;
    // The third value is the location, which the device list reports and FT_OPEN_BY_LOCATION
    // accepts: 0x12 finds UNITB.
    TimedPort a{model, PortIdentity{"UNITA", "UNIT A", 0x11}};
    TimedPort b{model, PortIdentity{"UNITB", "UNIT B", 0x12}};
};

TEST_F(VirtualLayer, ListShowsRegisteredPortsAndHidesUnpluggedOnes)
{
    std::uint32_t n = 0;
    ASSERT_EQ(FT_CreateDeviceInfoList(&n), FT_OK);
    EXPECT_EQ(n, 2u);

    char serial[16], desc[64];
    // Non-zero start values in flags and h show that the call really writes the zeros checked
    // below.
    std::uint32_t flags = 9, loc = 0;
    FT_HANDLE h = 7;
    ASSERT_EQ(FT_GetDeviceInfoDetail(1, &flags, nullptr, nullptr, &loc, serial, desc, &h), FT_OK);
    EXPECT_STREQ(serial, "UNITB");
    EXPECT_STREQ(desc, "UNIT B");
    EXPECT_EQ(loc, 0x12u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(h, 0u);

    FT_HANDLE open = open_serial("UNITB");
    ASSERT_EQ(FT_GetDeviceInfoDetail(1, &flags, nullptr, nullptr, nullptr, serial, desc, &h), FT_OK);
    EXPECT_EQ(flags, FT_FLAGS_OPENED);
    EXPECT_EQ(h, open);

    // UNITB stays open while the other port goes. The list shrinks to one entry, so index 1 no
    // longer exists, yet the handle still closes normally.
    a.unplug();
    ASSERT_EQ(FT_ListDevices(&n), FT_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(FT_GetDeviceInfoDetail(1, &flags, nullptr, nullptr, nullptr, serial, desc, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(FT_Close(open), FT_OK);
}

TEST_F(VirtualLayer, DeviceListCopiesNoMoreThanTheCapacity)
{
    std::uint32_t n = 0;
    ASSERT_EQ(FT_CreateDeviceInfoList(&n), FT_OK);
    ASSERT_EQ(n, 2u);
    // A list sized by an older count of one: the second entry must not be written past it.
    std::vector<FT_Device_Info_Node> list(2);
    std::memset(static_cast<void*>(&list[1]), 0x5A, sizeof list[1]);
    std::uint32_t count = 0;
    ASSERT_EQ(FT_GetDeviceInfoList(list.data(), 1, &count), FT_OK);
    EXPECT_EQ(count, 2u); // the caller learns the list grew
    EXPECT_STREQ(list[0].SerialNumber, "UNITA");
    EXPECT_EQ(static_cast<unsigned char>(list[1].SerialNumber[0]), 0x5Au);
}

TEST_F(VirtualLayer, ReadWaitsOnTheClockUntilBytesArriveOrTheTimeOutPasses)
{
    FT_HANDLE h = open_serial("UNITA");
    // The time-outs are in milliseconds and the clock is in microseconds: 10 here is the 10000
    // measured below.
    ASSERT_EQ(FT_SetTimeouts(h, 10, 10), FT_OK);
    const std::uint8_t out[3] = {1, 2, 3};
    std::uint32_t w = 0;
    ASSERT_EQ(FT_Write(h, out, 3, &w), FT_OK);
    EXPECT_EQ(w, 3u);

    std::uint32_t q = 99;
    ASSERT_EQ(FT_GetQueueStatus(h, &q), FT_OK);
    EXPECT_EQ(q, 0u); // nothing arrived yet

    const std::int64_t t0 = clock.now_us();
    std::uint8_t in[8] = {};
    std::uint32_t got = 0;
    ASSERT_EQ(FT_Read(h, in, 3, &got), FT_OK);
    EXPECT_EQ(got, 3u);
    // The queue check took no clock time, so the whole 5000 passed inside the read, which ended
    // before its limit of 10000.
    EXPECT_EQ(clock.now_us() - t0, 5000); // woke when the bytes arrived
    EXPECT_EQ(in[2], 3);

    // Asking for more than will come: the read returns what came, after the full time-out.
    ASSERT_EQ(FT_Write(h, out, 2, &w), FT_OK);
    const std::int64_t t1 = clock.now_us();
    in[2] = 0xEE;
    // Two bytes are in after 5000 µs, but eight were asked for, so the wait goes on to 10000. The
    // result is still FT_OK; only the count tells that the read was short.
    ASSERT_EQ(FT_Read(h, in, 8, &got), FT_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(clock.now_us() - t1, 10000);
    EXPECT_EQ(in[2], 0xEE); // bytes beyond the count keep their values
    FT_Close(h);
}

TEST_F(VirtualLayer, PurgeCodesKeepTheirMeaning)
{
    FT_HANDLE h = open_serial("UNITA");
    const std::uint8_t out[4] = {1, 2, 3, 4};
    std::uint32_t w = 0, q = 0;
    ASSERT_EQ(FT_Write(h, out, 4, &w), FT_OK);
    // 6000 is past the echo delay of 5000, so all four bytes are waiting when the first purge
    // runs.
    clock.advance_us(6000);
    ASSERT_EQ(FT_Purge(h, FT_PURGE_TX), FT_OK);
    ASSERT_EQ(FT_GetQueueStatus(h, &q), FT_OK);
    EXPECT_EQ(q, 4u); // transmit purge leaves the receive queue alone
    ASSERT_EQ(FT_Purge(h, FT_PURGE_RX), FT_OK);
    ASSERT_EQ(FT_GetQueueStatus(h, &q), FT_OK);
    EXPECT_EQ(q, 0u);
    EXPECT_EQ(FT_Purge(h, 8), FT_INVALID_PARAMETER);
    FT_Close(h);
}

TEST_F(VirtualLayer, FifoModeIsEnteredFromResetAndLeftOnEveryWayOut)
{
    FT_HANDLE h = open_serial("UNITA");
    // Opening can change the mode too, so the record is emptied to keep only what FT_SetBitMode
    // causes.
    model.modes.clear();
    ASSERT_EQ(FT_SetBitMode(h, 0xFF, FT_BITMODE_SYNC_FIFO), FT_OK);
    // One call reaches the port as two changes: back to 0x00 first, then 0x40.
    EXPECT_EQ(model.modes, (std::vector<std::uint8_t>{0x00, 0x40}));
    std::uint8_t mode = 0;
    ASSERT_EQ(FT_GetBitMode(h, &mode), FT_OK);
    EXPECT_EQ(mode, 0x40);

    // Close.
    ASSERT_EQ(FT_Close(h), FT_OK);
    EXPECT_EQ(a.bit_mode(), 0x00);

    // An I/O error.
    h = open_serial("UNITA");
    ASSERT_EQ(FT_SetBitMode(h, 0xFF, FT_BITMODE_SYNC_FIFO), FT_OK);
    a.set_write_failure(true);
    std::uint32_t w = 0;
    const std::uint8_t x = 1;
    // The failed write takes the port out of FIFO mode but leaves the handle valid: FT_GetBitMode
    // still answers, and the handle is closed further down.
    EXPECT_EQ(FT_Write(h, &x, 1, &w), FT_IO_ERROR);
    EXPECT_EQ(a.bit_mode(), 0x00);
    ASSERT_EQ(FT_GetBitMode(h, &mode), FT_OK);
    EXPECT_EQ(mode, 0x00);
    a.set_write_failure(false);

    // A channel left in FIFO mode (a run that crashed) is reset when opened again.
    FT_Close(h);
    // Set on the port itself with no handle open, because FT_Close would have cleared the mode.
    a.set_bit_mode(0xFF, 0x40);
    h = open_serial("UNITA");
    EXPECT_EQ(a.bit_mode(), 0x00);
    FT_Close(h);
}

TEST_F(VirtualLayer, HandlesDieWithCloseAndUnplug)
{
    FT_HANDLE h = open_serial("UNITA");
    ASSERT_EQ(FT_Close(h), FT_OK);
    std::uint32_t q = 0;
    // A closed handle is unknown, so even a second close is refused. An unplugged one, below,
    // stays known: it reports FT_IO_ERROR and can still be closed.
    EXPECT_EQ(FT_GetQueueStatus(h, &q), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Close(h), FT_INVALID_HANDLE);

    h = open_serial("UNITA");
    FT_HANDLE again = 0;
    EXPECT_EQ(FT_OpenEx("UNITA", FT_OPEN_BY_SERIAL_NUMBER, &again), FT_DEVICE_NOT_OPENED);
    a.unplug();
    EXPECT_EQ(FT_GetQueueStatus(h, &q), FT_IO_ERROR);
    a.plug(); // a plugged-in device needs a new open
    EXPECT_EQ(FT_GetQueueStatus(h, &q), FT_IO_ERROR);
    EXPECT_EQ(FT_Close(h), FT_OK);
    h = open_serial("UNITA");
    EXPECT_EQ(FT_GetQueueStatus(h, &q), FT_OK);
    FT_Close(h);

    // h still holds the old handle value here, so the 0 checked next shows that a failed open
    // clears it.
    EXPECT_EQ(FT_OpenEx("NOPE", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(FT_Open(5, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(FT_OpenEx(0x12u, FT_OPEN_BY_LOCATION, &h), FT_OK);
    FT_Close(h);
}

TEST_F(VirtualLayer, CallsWithoutCounterpartSucceed)
{
    EXPECT_EQ(FT_Reload(0x0403, 0x6001), FT_OK);
    EXPECT_EQ(FT_Rescan(), FT_OK);
    FT_HANDLE h = open_serial("UNITA");
    EXPECT_EQ(FT_SetDeadmanTimeout(h, 100), FT_OK);
    EXPECT_EQ(FT_SetResetPipeRetryCount(h, 3), FT_OK);
    FT_Close(h);
}

} // namespace
