// The stage library's USB adapter layer over the virtual FTDI back end.
#include "emulator/core/timed_port.h"
#include "platform/d2xx/d2xx.h"
#include "stagelib/usb/k_usb_axo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using sonavix::emu::PortIdentity;
using sonavix::emu::TimedPort;

struct Silent : sonavix::emu::PortModel {
    void received(TimedPort&, const std::uint8_t*, std::size_t, std::int64_t) override {}
};

class UsbAxo : public ::testing::Test {
protected:
    void SetUp() override { sonavix::select_backend(sonavix::FtdiBackend::virtual_devices); }
    void TearDown() override
    {
        usb.reset();
        ports.clear();
    }
    TimedPort& add(const std::string& serial, const std::string& desc, std::uint32_t loc = 0x11)
    {
        ports.push_back(std::make_unique<TimedPort>(model, PortIdentity{serial, desc, loc}));
        return *ports.back();
    }
    Silent model;
    std::vector<std::unique_ptr<TimedPort>> ports;
    std::unique_ptr<axo::Tusb> usb = std::make_unique<axo::Tusb>();
};

TEST_F(UsbAxo, StartsWithTheLayerDefaults)
{
    EXPECT_EQ(usb->DeviceIndex, 255u);
    EXPECT_EQ(usb->ReadTimeOut, 400);
    EXPECT_EQ(usb->InSize, 2048u);
    EXPECT_EQ(usb->Latency, 2);
    EXPECT_TRUE(usb->quiet());
    EXPECT_FALSE(usb->FT_Enable_Error_Report);
    usb->init(QStringLiteral("bkfr"));
    EXPECT_EQ(usb->idstrings(), (QStringList{QStringLiteral("bkfr"), QStringLiteral("FTDGBG19")}));
}

TEST_F(UsbAxo, AnotherProductsAdapterGivesWrongAdapterId)
{
    add("FT77AB", "USB Serial Converter");
    usb->init(QStringLiteral("bkfr"));
    EXPECT_FALSE(usb->open());
    EXPECT_EQ(usb->err(), 100);
    EXPECT_FALSE(usb->is_open());
    EXPECT_EQ(usb->errtxt(100), QStringLiteral(" - wrong adapter id"));
    // The unopened adapter found instead is what the information shows.
    EXPECT_EQ(usb->usb_info_string(), QStringLiteral("FT77AB\rUSB Serial Converter"));
}

TEST_F(UsbAxo, NoAdapterAtAllGivesNoAdapterInfo)
{
    usb->init(QStringLiteral("bkfr"));
    EXPECT_TRUE(usb->test_for_error()); // nothing listed: a driver problem, so it reloads
    EXPECT_FALSE(usb->open());
    EXPECT_EQ(usb->err(), 200);
    EXPECT_EQ(usb->errtxt(200), QStringLiteral(" - no adapter info found"));
    EXPECT_EQ(usb->usb_info_string(), QStringLiteral("no adapter info found"));
    EXPECT_FALSE(usb->get_isopen());
}

TEST_F(UsbAxo, MatchesSerialOrDescriptionAndJudgesPresenceByTheOpenedFlag)
{
    add("A1", "other");
    add("BK77", "BKFR stage adapter", 0x42);
    usb->init(QStringLiteral("bkfr"));
    ASSERT_TRUE(usb->open()) << usb->err();
    EXPECT_EQ(usb->DeviceIndex, 1u);
    EXPECT_EQ(usb->serialNo, QStringLiteral("BK77"));
    EXPECT_EQ(usb->location, 0x42u);
    EXPECT_EQ(usb->usb_info_string(), QStringLiteral("BK77\rBKFR stage adapter"));
    EXPECT_TRUE(usb->get_isopen());
    EXPECT_TRUE(usb->check_id() == false); // the ID is in the description, not in the serial
    usb->close();
    EXPECT_FALSE(usb->get_isopen());
    ports[1]->unplug();
    EXPECT_FALSE(usb->open());
    EXPECT_EQ(usb->err(), 100); // the other adapter is still there
}

TEST_F(UsbAxo, SecondIdMatchesTheBuiltInAdapter)
{
    add("FTDGBG19", "whatever");
    usb->init(QStringLiteral("nothing-like-it"));
    EXPECT_TRUE(usb->open());
    EXPECT_TRUE(usb->check_id());
}

TEST_F(UsbAxo, TwelveAdaptersAreAllListedAndSearched)
{
    for (int i = 0; i < 11; ++i)
        add("S" + std::to_string(i), "foreign " + std::to_string(i));
    add("S11", "bkfr twelfth");
    usb->init(QStringLiteral("bkfr"));
    ASSERT_TRUE(usb->get_list());
    EXPECT_EQ(usb->FT_Device_Count, 12u);
    EXPECT_GE(usb->FT_DeviceInfoList.size(), 12u);
    EXPECT_EQ(usb->get_devindex(), 11);
    ASSERT_TRUE(usb->open());
    EXPECT_EQ(usb->DeviceIndex, 11u);
}

TEST_F(UsbAxo, ListIsAtLeastTenEntriesWithPlaceholders)
{
    add("A1", "x");
    ASSERT_TRUE(usb->get_list());
    ASSERT_EQ(usb->FT_DeviceInfoList.size(), 10u);
    const FT_Device_Info_Node& p = usb->FT_DeviceInfoList[5];
    EXPECT_EQ(p.Flags, 250u);
    EXPECT_EQ(p.DeviceHandle, 250u);
    EXPECT_EQ(p.SerialNumber[0], '\0');
    EXPECT_FALSE(axo::Tusb::bad_entry(p));
}

FT_Device_Info_Node entry(std::uint32_t flags, std::uint32_t type, std::uint32_t handle)
{
    FT_Device_Info_Node n;
    n.Flags = flags;
    n.DeviceType = type;
    n.DeviceHandle = handle;
    return n;
}

TEST(UsbAxoState, AnotherProgramsOpenAdapterIsNotJudged)
{
    using sonavix::FT_DEVICE_2232H;
    using sonavix::FT_DEVICE_UNKNOWN;
    const FT_Device_Info_Node foreign_open = entry(1, FT_DEVICE_2232H, 0);
    const FT_Device_Info_Node ours_open = entry(1, FT_DEVICE_2232H, 7);
    const FT_Device_Info_Node idle = entry(0, FT_DEVICE_2232H, 0);
    const FT_Device_Info_Node unknown = entry(0, FT_DEVICE_UNKNOWN, 0);
    // Our open link stays "open" while another program holds its own adapter.
    EXPECT_FALSE(axo::Tusb::list_in_bad_state({foreign_open, ours_open}, 2, 1));
    // Before a device is chosen, another program's adapter triggers no driver reload ...
    EXPECT_FALSE(axo::Tusb::list_in_bad_state({foreign_open, idle}, 2, -1));
    // ... but an adapter the driver cannot identify does.
    EXPECT_TRUE(axo::Tusb::list_in_bad_state({foreign_open, unknown}, 2, -1));
    // The chosen device held by someone else is not ours: bad.
    EXPECT_TRUE(axo::Tusb::list_in_bad_state({foreign_open, ours_open}, 2, 0));
    // A chosen index beyond the list is never read.
    EXPECT_TRUE(axo::Tusb::list_in_bad_state({idle}, 5, 3));
}

} // namespace
