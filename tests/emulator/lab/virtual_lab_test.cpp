#include "emulator/lab/virtual_lab.h"
#include "platform/d2xx/d2xx.h"

#include <gtest/gtest.h>

using namespace sonavix;

TEST(VirtualLab, InstalledOnlyBehindTheVirtualBackEnd)
{
    select_backend(FtdiBackend::libftdi);
    EXPECT_EQ(emu::install_virtual_lab(), nullptr);
    EXPECT_EQ(emu::virtual_lab(), nullptr);

    select_backend(FtdiBackend::virtual_devices);
    emu::VirtualLab* lab = emu::install_virtual_lab();
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(emu::install_virtual_lab(), lab);
    EXPECT_EQ(lab->orvi.external_trigger(), &lab->trigger_wire);

    std::uint32_t n = 0;
    ASSERT_EQ(FT_ListDevices(&n), FT_OK);
    EXPECT_EQ(n, 3u);
    FT_HANDLE h = 0;
    EXPECT_EQ(FT_OpenEx("ORVIB", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    EXPECT_EQ(FT_Close(h), FT_OK);
    EXPECT_EQ(FT_OpenEx("BKCT0001", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    EXPECT_EQ(FT_Close(h), FT_OK);
}
