#include "emulator/simfiles/simfiles.h"

#include "instrument/raw/orvi_arr.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

int peak_index(const Arrsingle& a, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::fabs(a[static_cast<std::size_t>(i)]) > std::fabs(a[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

TEST(SimFiles, AModeFileReplaysAPlateInWater)
{
    QTemporaryDir dir;
    QString why;
    ASSERT_TRUE(simfiles::write(dir.path(), "simamode.barr", &why)) << why.toStdString();
    TOrviarr arr;
    arr.simdat = dir.filePath("simamode.barr");
    r_paraset set;
    arr.paraset2zero(&set);
    ASSERT_EQ(arr.load_zeile(&set), 2000);
    EXPECT_EQ(set.headarr.sc_anz, 2);
    EXPECT_EQ(set.headarr.sc_cha[1], 2);
    EXPECT_EQ(set.headarr.sc_cha[2], 3);
    EXPECT_EQ(set.headarr.samplerate, 1);
    EXPECT_EQ(set.rzeile.headrow.allz, 2); // two shots per row
    // Front wall after 2 x 30 mm of water (40.5 us), 35 us delay, 50 MHz: sample 277; the back
    // wall 2 x 10 mm of steel (3.4 us) later.
    const Arrsingle& hf = set.rzeile.data[1];
    EXPECT_NEAR(peak_index(hf, 0, 360), 277, 8); // a quarter period off the centre at most
    EXPECT_NEAR(peak_index(hf, 360, 520), 446, 8);
    EXPECT_GT(std::fabs(hf[static_cast<std::size_t>(peak_index(hf, 0, 360))]), 0.3);
    EXPECT_LT(std::fabs(hf[100]), 0.02); // noise before the echo
    // Samples are 14-bit values.
    EXPECT_FLOAT_EQ(std::nearbyint((hf[10] + 1) * 8192), (hf[10] + 1) * 8192);
    int rows = 1;
    while (arr.load_zeile(&set) > 0)
        ++rows;
    EXPECT_EQ(rows, 200);
}

TEST(SimFiles, ScanFilesCarryTheirGeometryInTheHeader)
{
    QTemporaryDir dir;
    QString why;
    ASSERT_TRUE(simfiles::write(dir.path(), "simctmode.barr", &why)) << why.toStdString();
    TOrviarr arr;
    arr.simdat = dir.filePath("simctmode.barr");
    r_paraset set;
    arr.paraset2zero(&set);
    ASSERT_TRUE(arr.load_head(&set));
    EXPECT_EQ(set.headarr.reserve[1], 20);
    EXPECT_EQ(set.headarr.reserve[2], 42);
    EXPECT_EQ(set.headarr.reserve[3], 1.5);
    EXPECT_EQ(set.headarr.sc_rt[1], 1);
    // The B-scan recording tells how far apart along X its rows lie: 0 to 100 mm in 301 rows.
    ASSERT_TRUE(simfiles::write(dir.path(), "simbmode.barr", &why)) << why.toStdString();
    arr.simdat = dir.filePath("simbmode.barr");
    ASSERT_TRUE(arr.load_head(&set));
    EXPECT_FLOAT_EQ(set.headarr.reserve[raw_reserve_row_travel], 1 / 3.0f);
    EXPECT_EQ(arr.sim_rows(), 301);
    EXPECT_FALSE(simfiles::write(dir.path(), "other.barr", &why));
    EXPECT_EQ(simfiles::names().size(), 6);
}

} // namespace
