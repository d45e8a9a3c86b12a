/*
 * Checks how an adapter is found by its id, opened, released and reported on, using virtual ports
 * that never answer. A test adds its ports in index order, gives a Tusb an id with init() and then
 * searches or opens. Results are compared on both sides: the state Tusb keeps (error, DeviceIndex,
 * texts) and the number of handles open on the port itself, which reveals a handle left behind.
 * The last test runs on the libftdi backend instead.
 */
#include "emulator/core/timed_port.h"
#include "instrument/usb/k_usb.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sonavix;
using sonavix::emu::PortIdentity;
using sonavix::emu::PortModel;
using sonavix::emu::TimedPort;

namespace {

struct Mute : PortModel {
    void received(TimedPort&, const std::uint8_t*, std::size_t, std::int64_t) override {}
};

class TusbTest : public ::testing::Test {
protected:
    void SetUp() override { select_backend(FtdiBackend::virtual_devices); }
    // Plugs in one more device; the order of the calls gives the device index. The returned
    // reference stays valid when more ports are added, because the vector holds pointers and the
    // ports themselves do not move.
    TimedPort& add(const char* serial, const char* desc)
    {
        ports.push_back(std::make_unique<TimedPort>(mute, PortIdentity{serial, desc, next_loc++}));
        return *ports.back();
    }
    ManualClock clock;
    ScopedClock use{clock};
    Mute mute;
    // Declared after mute, so the ports are destroyed before the model they refer to.
    std::vector<std::unique_ptr<TimedPort>> ports;
    std::uint32_t next_loc = 0x31;
};

TEST_F(TusbTest, SearchFindsTheFirstDeviceContainingAnId)
{
    struct Case {
        const char* id;
        int expected;
    };
    add("STAGE1", "Stage controller");
    add("XORVIA77", "Unit A");
    add("ORVIA", "Unit A");
    add("FTDGBG19B", "Built-in");
    const Case cases[] = {
        {"ORVIA", 1},  // lower index wins
        {"orvia", 1},  // case-insensitive containment
        {"Stage", 0},  // the description counts too
        {"NOTHERE", 3}, // the built-in adapter ID always matches
    };
    // Every id gets a new Tusb, so no result can come from an earlier search.
    for (const auto& c : cases) {
        Tusb u;
        u.init(c.id);
        EXPECT_EQ(u.get_devindex(), c.expected) << c.id;
    }
    Tusb u;
    u.init("ORVIA");
    u.get_devindex();
    // The list ends with the device that matched, index 1; the two ports after it are not
    // included.
    EXPECT_EQ(u.allserials, "STAGE1 : Stage controller\rXORVIA77 : Unit A\r");
}

TEST_F(TusbTest, OpenConfiguresTheChosenChannel)
{
    add("ORVIB", "Unit B");
    Tusb u;
    u.init("ORVIB");
    ASSERT_TRUE(u.open());
    EXPECT_EQ(u.err(), 0);
    EXPECT_EQ(u.DeviceIndex, 0u);
    EXPECT_EQ(u.serialNo, "ORVIB");
    EXPECT_EQ(u.location, 0x31u);
    EXPECT_EQ(u.usb_info_string(), "ORVIB : Unit B");
    EXPECT_TRUE(u.check_id());
    std::uint8_t lat = 0;
    // Asks the driver directly, so the check covers what the device was really set to, 2 ms, and
    // not a value remembered by Tusb.
    ASSERT_EQ(FT_GetLatencyTimer(u.fth(), &lat), FT_OK);
    EXPECT_EQ(lat, 2);
    EXPECT_EQ(ports[0]->open_handles(), 1);
    EXPECT_TRUE(u.get_isopen());

    // Opening again releases the previous handle first.
    ASSERT_TRUE(u.open());
    EXPECT_EQ(ports[0]->open_handles(), 1);
    u.close();
    EXPECT_FALSE(u.is_open());
    EXPECT_EQ(ports[0]->open_handles(), 0);
    EXPECT_EQ(u.DeviceIndex, 0u); // close keeps the chosen device
}

TEST_F(TusbTest, NoDeviceGivesErr200)
{
    Tusb u;
    u.init("ORVIA");
    EXPECT_EQ(u.usb_info_string(), "no adapter info found");
    EXPECT_FALSE(u.open());
    EXPECT_EQ(u.err(), 200);
    EXPECT_EQ(u.allserials, "no FTDI devices found");
    EXPECT_EQ(u.errtxt(200), " - no adapter info found");
    // 255 stands for no device chosen; the refused open further down leaves the same value.
    EXPECT_EQ(u.DeviceIndex, 255u);
    EXPECT_FALSE(u.get_isopen());
}

TEST_F(TusbTest, DeviceMatchedOnlyByDescriptionIsReleasedBeforeNotFound)
{
    TimedPort& p = add("", "ORVI A");
    Tusb u;
    u.init("ORVI A");
    EXPECT_FALSE(u.open());
    EXPECT_EQ(u.err(), 200);
    // The description is enough for the search but not for open(), which ends with err 200. The
    // port's own count shows that this failure path keeps no handle.
    EXPECT_EQ(p.open_handles(), 0); // no handle left open
    EXPECT_EQ(u.DeviceIndex, 255u);
    // The channel can be opened by someone else now.
    Tusb other;
    other.init("FTDGBG19");
    FT_HANDLE h = 0;
    EXPECT_EQ(FT_Open(0, &h), FT_OK);
    FT_Close(h);
}

TEST_F(TusbTest, EmptyIdMatchesNothing)
{
    add("ORVIA", "Unit A");
    Tusb u;
    u.init("");
    EXPECT_EQ(u.get_devindex(), -1);
    EXPECT_FALSE(u.open());
    EXPECT_EQ(u.err(), 200);
}

TEST_F(TusbTest, UnpluggedDeviceIsNotPresentThoughStillMarkedOpen)
{
    TimedPort& p = add("ORVIA", "Unit A");
    Tusb u;
    u.init("ORVIA");
    ASSERT_TRUE(u.open());
    p.unplug();
    // is_open() tells only whether Tusb holds a handle, while get_isopen() also needs the device
    // to be present. Plugging it in again makes the second true without a new open.
    EXPECT_TRUE(u.is_open());
    EXPECT_FALSE(u.get_isopen());
    p.plug();
    EXPECT_TRUE(u.get_isopen());
}

TEST_F(TusbTest, RefusedOpenKeepsTheStatusAndSaysWhy)
{
    TimedPort& p = add("ORVIA", "Unit A");
    p.set_open_refusal(FT_DEVICE_NOT_OPENED, "no permission to open /dev/bus/usb/001/004: read and write access is missing");
    Tusb u;
    u.init("ORVIA");
    EXPECT_FALSE(u.open());
    EXPECT_EQ(u.err(), 3);
    EXPECT_EQ(u.DeviceIndex, 255u);
    // The driver's reason is added after a \r, and only to the text of the code the open failed
    // with.
    EXPECT_EQ(u.errtxt(3), " - Device not opened...\rno permission to open /dev/bus/usb/001/004: read and write "
                           "access is missing");
    EXPECT_EQ(u.errtxt(2), " - Device not found..."); // other codes carry no detail
}

TEST_F(TusbTest, DeviceStrings)
{
    add("ORVIA", "Unit A");
    add("ORVIB", "Unit B");
    Tusb u;
    EXPECT_EQ(u.get_devices(), 2);
    EXPECT_EQ(u.get_devicestring(1), "ORVIB | Unit B");
    // Indexes outside 0 to 1 give an empty text, on either side of the range.
    EXPECT_EQ(u.get_devicestring(2), QString());
    EXPECT_EQ(u.get_devicestring(-1), QString());
}

TEST(TusbLibftdi, NoAdapterAttachedReportsNoDevicesCleanly)
{
    // The backend is a global choice, so every way out of this test has to put the virtual one
    // back. GTEST_SKIP leaves the function, which is why the reset stands before it, and the
    // checks are EXPECTs because a failing ASSERT would return without the reset.
    select_backend(FtdiBackend::libftdi);
    Tusb u;
    u.init("ORVIA");
    if (u.get_devices() > 0) {
        select_backend(FtdiBackend::virtual_devices);
        GTEST_SKIP() << "an FTDI adapter is attached to this machine";
    }
    EXPECT_FALSE(u.open());
    EXPECT_EQ(u.err(), 200);
    EXPECT_EQ(u.allserials, "no FTDI devices found");
    select_backend(FtdiBackend::virtual_devices);
}

} // namespace
