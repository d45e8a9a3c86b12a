#include "platform/d2xx/d2xx.h"

#include <gtest/gtest.h>

using namespace sonavix;

namespace {

// The real back end without hardware: an empty list and clean "not found" answers.
TEST(LibftdiBackend, WithoutAdaptersListsNothingAndOpensNothing)
{
    select_backend(FtdiBackend::libftdi);
    std::uint32_t n = 0;
    ASSERT_EQ(FT_ListDevices(&n), FT_OK);
    if (n > 0) {
        select_backend(FtdiBackend::virtual_devices);
        GTEST_SKIP() << "an FTDI adapter is attached to this machine";
    }
    FT_HANDLE h = 1;
    EXPECT_EQ(FT_Open(0, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(FT_OpenEx("ORVIA", FT_OPEN_BY_SERIAL_NUMBER, &h), FT_DEVICE_NOT_FOUND);
    std::uint32_t v = 0;
    EXPECT_EQ(FT_GetLibraryVersion(&v), FT_OK);
    EXPECT_GT(v, 0u);
    select_backend(FtdiBackend::virtual_devices);
}

} // namespace
