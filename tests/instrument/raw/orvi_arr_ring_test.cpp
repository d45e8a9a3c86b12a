#include "raw_fixture.h"

#include <limits>

namespace {

class RingTest : public RawTest {
protected:
    void start(int nch, int danz, int spl)
    {
        make_set(aparaset, nch, danz, spl);
        ASSERT_TRUE(arr.init_arr1(&aparaset));
    }
    void add(float allz)
    {
        fill_row(aparaset, allz);
        arr.add_zeile(&aparaset);
    }
    TOrviarr arr;
};

TEST_F(RingTest, SmallRingAlternatesPositionsAndFlipsDirectionAtEachWrap)
{
    start(1, 4, 3);
    EXPECT_EQ(arr.datarr.lanz, 2);
    struct Step {
        int wpos, posv;
    };
    const Step expect[] = {{1, 1}, {0, -1}, {1, -1}, {0, 1}, {1, 1}};
    float allz = 10;
    for (const Step& s : expect) {
        add(allz++);
        EXPECT_EQ(arr.datarr.wpos, s.wpos);
        EXPECT_EQ(arr.datarr.posv, s.posv);
    }
    // The newest row sits at wpos, its predecessor at the other position.
    ASSERT_TRUE(arr.get_zeile(1, &aparaset));
    EXPECT_EQ(aparaset.rzeile.headrow.allz, 14);
    EXPECT_FLOAT_EQ(aparaset.rzeile.data[1][3], 14.103f);
    ASSERT_TRUE(arr.get_zeile(0, &aparaset));
    EXPECT_EQ(aparaset.rzeile.headrow.allz, 13);
}

TEST_F(RingTest, RowWithoutFrameLeavesRingUnchanged)
{
    start(1, 4, 10);
    add(5);
    const int wpos = arr.datarr.wpos;
    add(-1);
    fill_row(aparaset, std::nanf(""));
    arr.add_zeile(&aparaset);
    EXPECT_EQ(arr.datarr.wpos, wpos);
    EXPECT_EQ(arr.datarr.lines[static_cast<std::size_t>(wpos)].headrow.allz, 5);
}

TEST_F(RingTest, MissedShotsCountFromTheSecondRowOn)
{
    start(2, 4, 10);
    add(1000); // first row after the start: nothing to miss against
    EXPECT_EQ(arr.datarr.errors[static_cast<std::size_t>(arr.datarr.wpos)], 0);
    add(1002); // two channels: the counter moves by 2 per row
    EXPECT_EQ(arr.datarr.errors[static_cast<std::size_t>(arr.datarr.wpos)], 0);
    add(1006);
    EXPECT_EQ(arr.datarr.errors[static_cast<std::size_t>(arr.datarr.wpos)], 2);
    EXPECT_EQ(arr.datarr.run_f, 2);
    EXPECT_EQ(arr.datarr.errorsum, 2);
    EXPECT_EQ(arr.datarr.run_z, 6);

    ASSERT_TRUE(arr.init_arr1(&aparaset)); // a new start forgets the old counter
    add(50);
    EXPECT_EQ(arr.datarr.run_f, 0);

    // Counters of a replayed file may leap anywhere: the sums stop at the largest int.
    add(2.0e9f);
    add(4.0e9f);
    add(0);
    add(3.0e9f);
    EXPECT_EQ(arr.datarr.run_f, std::numeric_limits<int>::max());
    EXPECT_EQ(arr.datarr.errorsum, std::numeric_limits<int>::max());
}

TEST_F(RingTest, QueueFillIsStoredInPercentOf64KiB)
{
    start(1, 4, 10);
    arr.drv_rb1 = 32768;
    add(1);
    EXPECT_EQ(arr.datarr.rb1[static_cast<std::size_t>(arr.datarr.wpos)], 50);
}

TEST_F(RingTest, ScanModeFillsSkippedPositionsWithCopiesMarkedMissed)
{
    start(1, 4, 20);
    arr.scan_mode = true;
    scan_rows = 0;
    add(100); // position 0
    add(101); // position 1
    add(104); // positions 2 and 3 are copies, 4 the row itself
    EXPECT_EQ(arr.datarr.wpos, 4);
    EXPECT_EQ(scan_rows, 3);
    const int errors[] = {0, 0, 1, 1, 0};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(arr.datarr.errors[static_cast<std::size_t>(i)], errors[i]) << i;
        EXPECT_EQ(arr.datarr.lines[static_cast<std::size_t>(i)].headrow.allz, static_cast<float>(i)) << i;
    }
    EXPECT_FLOAT_EQ(arr.datarr.lines[2].data[1][0], 104.1f);
    EXPECT_EQ(arr.datarr.run_f, 2);

    // A counter below the first one has no position: refused, nothing moves.
    add(90);
    EXPECT_EQ(arr.datarr.wpos, 4);
    EXPECT_EQ(arr.datarr.run_f, 2);
    // Positions beyond the ring end at its last usable position.
    add(1000);
    EXPECT_EQ(arr.datarr.wpos, arr.datarr.lanz);
}

TEST_F(RingTest, ScanCountsItsRowsAndTheRingGoesOnCountingShotsAfterIt)
{
    start(1, 4, 20);
    arr.scan_mode = true;
    add(42000); // row 0
    add(42001); // row 1
    add(42004); // rows 2 and 3 got no shot
    EXPECT_EQ(arr.datarr.run_z, 4);
    EXPECT_EQ(arr.datarr.run_f, 2);
    // After the scan the unit's counter goes on where it was: nothing missed, then two shots.
    arr.scan_mode = false;
    add(42005);
    EXPECT_EQ(arr.datarr.run_f, 2);
    EXPECT_EQ(arr.datarr.run_z, 5);
    add(42008);
    EXPECT_EQ(arr.datarr.run_f, 4);
    EXPECT_EQ(arr.datarr.errors[static_cast<std::size_t>(arr.datarr.wpos)], 2);
}

TEST_F(RingTest, ScanFactorScalesShotsToPositions)
{
    start(1, 4, 20);
    arr.scan_mode = true;
    arr.scan_fak = 0.5f;
    add(10);
    add(14);
    EXPECT_EQ(arr.datarr.wpos, 2);
}

TEST_F(RingTest, AverageCoversTheNewestRows)
{
    start(1, 4, 10);
    add(10);
    add(20);
    add(30);
    arr.average_anz = 2;
    ASSERT_TRUE(arr.get_zeile(arr.datarr.wpos, &aparaset));
    ASSERT_TRUE(arr.average_calc(&aparaset));
    EXPECT_FLOAT_EQ(arr.average_zeile.data[1][0], 25.1f);
    EXPECT_FLOAT_EQ(arr.average_zeile.data[1][3], 25.103f);
    EXPECT_EQ(arr.datarr.posv, 1); // walking back does not turn the ring

    arr.average_anz = 1;
    ASSERT_TRUE(arr.get_zeile(arr.datarr.wpos, &aparaset));
    ASSERT_TRUE(arr.average_calc(&aparaset));
    EXPECT_FLOAT_EQ(arr.average_zeile.data[1][0], 30.1f);

    arr.average_anz = 0; // no rows to average over: refused, the last average stays
    EXPECT_FALSE(arr.average_calc(&aparaset));
    EXPECT_FLOAT_EQ(arr.average_zeile.data[1][0], 30.1f);
}

TEST_F(RingTest, CopiesAreBoundedByBothArrays)
{
    start(2, 8, 5);
    add(1);
    // The caller's arrays shrink (a set whose header differs from its synchronous part).
    aparaset.rzeile.data[1].assign(3, -1.0f);
    aparaset.rzeile.data[2].clear();
    EXPECT_TRUE(arr.get_zeile(arr.datarr.wpos, &aparaset));
    EXPECT_FLOAT_EQ(aparaset.rzeile.data[1][2], 1.102f);
    aparaset.rzeile.headrow.allz = 2;
    arr.add_zeile(&aparaset); // stores only what both hold
    EXPECT_FLOAT_EQ(arr.datarr.lines[static_cast<std::size_t>(arr.datarr.wpos)].data[1][2], 1.102f);
    EXPECT_FALSE(arr.get_zeile(-1, &aparaset));
    EXPECT_FALSE(arr.get_zeile(static_cast<int>(arr.datarr.lines.size()), &aparaset));
}

TEST_F(RingTest, RingBeyondTheMemoryBudgetIsOutOfMemory)
{
    TOrviarr::memory_budget = 1 << 20;
    make_set(aparaset, 2, 1000, 200); // 210 rows of 8000 bytes
    EXPECT_FALSE(arr.init_arr1(&aparaset));
    TOrviarr::memory_budget = 0;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "ring buffer|out of memory\rplease reduce PRF,B-mode image width or data number");
    add(1); // a refused ring takes rows without harm
    EXPECT_FALSE(arr.get_zeile(5, &aparaset));
}

} // namespace
