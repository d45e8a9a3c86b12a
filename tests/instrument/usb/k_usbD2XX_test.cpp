/*
 * Checks the thin layer over the FTDI driver calls, first its pure text functions and then its
 * device calls on a virtual port that echoes what it receives. The calls share state in the Td2xx
 * object: the in and out buffers, the device count and list, and the last status, which the tests
 * read back after each step. Time comes from a manual clock.
 */
#include "emulator/core/timed_port.h"
#include "instrument/usb/k_usbD2XX.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

using namespace sonavix;
using sonavix::emu::PortIdentity;
using sonavix::emu::PortModel;
using sonavix::emu::TimedPort;

namespace {

// Sends the received bytes back with a delay, so they are not readable at the moment of writing.
struct Echo : PortModel {
    void received(TimedPort& p, const std::uint8_t* d, std::size_t n, std::int64_t now) override
    {
        p.send_at(now + 1000, d, n);
    }
};

TEST(Td2xx, StatusTextsFollowTheTable)
{
    Td2xx d;
    struct Case {
        int status;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {1, "FT_Read Invalid handle...\rwait a moment and try again"},
        {2, "FT_Read - Device not found..."},
        {8, "FT_Read Device not opened for erase..."},
        {17, "FT_Read - Other error ..."},
        {100, "FT_Read - wrong adapter id"},
        {200, "FT_Read - no adapter info found"},
        {18, ""},
        {-1, ""},
    };
    // The two unknown statuses come last, so the check after the loop also shows that the text
    // stored for 200 has been replaced.
    for (const auto& c : cases) {
        EXPECT_EQ(d.FT_Error_Report("FT_Read", c.status), QString::fromLatin1(c.text)) << c.status;
        EXPECT_EQ(d.ft_err, c.status);
    }
    EXPECT_EQ(d.last_err, QString()); // an unknown status stores the empty text

    d.FT_Enable_Error_Report = false;
    // Switching reports off suppresses the text only; the status is still recorded in ft_err.
    EXPECT_EQ(d.FT_Error_Report("FT_Write", 4), QString());
    EXPECT_EQ(d.ft_err, 4);
}

TEST(Td2xx, VersionTextAndDeviceString)
{
    // The word is written as at least six hex digits, which are cut into pairs: 0x5 becomes
    // 000005, and the seven digits 1021210 lose their last one.
    EXPECT_EQ(Td2xx::word_to_version(0x00021210), "02.12.10");
    EXPECT_EQ(Td2xx::word_to_version(0x5), "00.00.05");
    EXPECT_EQ(Td2xx::word_to_version(0x1021210), "10.21.21"); // the first six digits

    Td2xx d;
    d.SetDeviceString(QString(60, QLatin1Char('x')));
    EXPECT_EQ(d.GetDeviceString().size(), 49);
    d.SetDeviceString(QString());
    EXPECT_EQ(d.GetDeviceString(), QString());
}

class Td2xxOnPort : public ::testing::Test {
protected:
    // Selects the virtual driver before the test body makes its first device call, so real
    // adapters play no part.
    void SetUp() override { select_backend(FtdiBackend::virtual_devices); }
    ManualClock clock;
    ScopedClock use{clock};
    Echo echo;
    TimedPort port{echo, PortIdentity{"DEVA", "DEV A", 0x21}};
    Td2xx d;
};

TEST_F(Td2xxOnPort, ShortReadKeepsTheRestOfTheInputBuffer)
{
    ASSERT_EQ(d.Open_USB_Device_By_Serial_Number("DEVA"), 0);
    ASSERT_EQ(d.Set_USB_Device_TimeOuts(20, 20), 0);
    // The marker value shows which bytes a read touches: after 2 of the 5 requested bytes arrive,
    // byte 2 must still be 0xAA. A short read counts as success, with status 0.
    d.FT_In_Buffer.fill(0xAA);
    d.FT_Out_Buffer[0] = 1;
    d.FT_Out_Buffer[1] = 2;
    EXPECT_EQ(d.Write_USB_Device_Buffer(2), 2);
    EXPECT_EQ(d.Read_USB_Device_Buffer(5), 2);
    EXPECT_EQ(d.FT_IO_Status, 0);
    EXPECT_EQ(d.FT_In_Buffer[1], 2);
    EXPECT_EQ(d.FT_In_Buffer[2], 0xAA);
    EXPECT_EQ(d.Close_USB_Device(), 0);
    EXPECT_EQ(d.FT_HANDLE, d.last_ok_HANDLE); // the handle stays; the owner forgets it
    EXPECT_EQ(d.Write_USB_Device_Buffer(1), 0);
    EXPECT_EQ(d.FT_IO_Status, 1);
    EXPECT_EQ(d.ft_err, 1);
}

TEST_F(Td2xxOnPort, DeviceListGrowingAfterTheCountIsFetchedWhole)
{
    EXPECT_EQ(d.GetFTDeviceCount(), 0);
    EXPECT_EQ(d.FT_Device_Count, 1u);
    TimedPort second{echo, PortIdentity{"DEVB", "DEV B", 0x22}}; // plugged in meanwhile
    EXPECT_EQ(d.Create_USB_Device_List(), 0);
    // Puts back the outdated count on purpose: fetching must go by the real number of devices, 2,
    // and correct the count as well.
    d.FT_Device_Count = 1; // a count from before
    EXPECT_EQ(d.Get_USB_Device_List(), 0);
    ASSERT_EQ(d.FT_DeviceInfoList.size(), 2u);
    EXPECT_STREQ(d.FT_DeviceInfoList[1].SerialNumber, "DEVB");
    EXPECT_EQ(d.FT_Device_Count, 2u);
}

TEST_F(Td2xxOnPort, DrainReadsUntilTheQueueIsEmpty)
{
    ASSERT_EQ(d.Open_USB_Device_by_index(0), 0);
    d.FT_Out_Buffer.fill(7);
    EXPECT_EQ(d.Write_USB_Device_Buffer(300), 300);
    // Moves time past the echo delay so that the 300 bytes are waiting when the drain starts.
    clock.advance_us(2000);
    EXPECT_EQ(d.loesche_in(), 0);
    EXPECT_EQ(d.FT_Q_Bytes, 0u);
    d.Close_USB_Device();
}

} // namespace
