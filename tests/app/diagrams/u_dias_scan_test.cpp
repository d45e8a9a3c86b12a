// The free-running B-scan / M-scan image: lines from the driver's ring into a standalone
// waterfall frame, and the depth scale of its rows (line content, cursor read-out, axis
// labels and depth range all put sample i at depth ascan_x[i]).
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_dia.h"
#include "foundation/controls/k_valuewins.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "platform/plot/waterfall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class ScanLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        mode_nr = 3;
        o_orvi = new TOrvi(nullptr);
        start_ring(8, 50);
        image = std::make_unique<Tfr_2dia>(nullptr, QStringLiteral("fr_2dia"));
        image->set_oldversion(true);
        image->Init();
        mtime = new Tsv(image.get());
        shots = new Tsv(image.get());
    }
    void TearDown() override
    {
        image.reset();
        delete o_orvi;
        o_orvi = nullptr;
        mode_nr = 0;
        aparaset.syncpara = zero_syncpara;
    }
    // One HF channel of danz samples; the depth axis 3 us + 0.5 us per sample.
    void start_ring(int danz, int spl)
    {
        aparaset.syncpara = zero_syncpara;
        aparaset.headarr = zero_headarr;
        aparaset.syncpara.danz = static_cast<std::uint16_t>(danz);
        aparaset.syncpara.sc_anz = 1;
        aparaset.syncpara.sc_cha[1] = 2;
        aparaset.headarr.danz = float(danz);
        aparaset.headarr.sc_anz = 1;
        aparaset.headarr.sc_cha[1] = 2;
        aparaset.headarr.spl = float(spl);
        for (int ch = 1; ch <= 4; ++ch)
            aparaset.rzeile.data[ch].assign(ch == 1 ? std::size_t(danz) : 0, 0.0f);
        ASSERT_TRUE(ring().init_arr1(&aparaset));
        dx_mys = 0.5;
        begin_mys = 3;
        depth_fak = 1;
        init_diaarrays(0);
    }
    TOrviarr& ring() { return *o_orvi->Tarr; }
    // A shot: sample i of the HF channel is allz + i / 1000.
    void shot(int allz)
    {
        aparaset.rzeile.headrow.allz = float(allz);
        for (std::size_t i = 0; i < aparaset.rzeile.data[1].size(); ++i)
            aparaset.rzeile.data[1][i] = float(allz) + float(i) / 1000.0f;
        ring().add_zeile(&aparaset);
    }
    void add() { add_scan_lines(c, image.get(), mtime, shots); }
    sonavix::TSLWaterfall* w() const { return image->wscope; }
    // Starts a scan on shot first: the first call is skipped, the second takes the newest row.
    void start_at(int first)
    {
        shot(first);
        add();
        EXPECT_EQ(w()->LineCount(), 0);
        add();
        EXPECT_EQ(c.bfirstz, first);
        EXPECT_EQ(w()->LineCount(), 0);
    }

    bscan_counters c;
    std::unique_ptr<Tfr_2dia> image;
    Tsv* mtime = nullptr;
    Tsv* shots = nullptr;
};

TEST_F(ScanLines, OneLinePerShotAndRepeatedLinesForLostShots)
{
    start_at(100);
    shot(101);
    shot(102);
    add(); // takes 101 (the newest row waits for the next one)
    EXPECT_EQ(w()->LineCount(), 1);
    shot(105);
    add(); // takes 102
    EXPECT_EQ(w()->LineCount(), 2);
    EXPECT_EQ(c.blostz, 0);
    shot(106);
    add(); // takes 105: three shots later, three identical lines, two of them lost
    ASSERT_EQ(w()->LineCount(), 5);
    EXPECT_EQ(c.xpos, 5);
    EXPECT_EQ(c.blostz, 2);
    EXPECT_EQ(w()->Line(2), w()->Line(4));
    EXPECT_EQ(w()->Line(3), w()->Line(4));
    // The line holds the row in reverse sample order.
    EXPECT_FLOAT_EQ(w()->Line(4)[0], 105.0f + 7 / 1000.0f);
    EXPECT_FLOAT_EQ(w()->Line(4)[7], 105.0f);
    EXPECT_EQ(shots->l1_text(), QStringLiteral("2 | 5"));
    add(); // nothing new
    EXPECT_EQ(w()->LineCount(), 5);
}

TEST_F(ScanLines, BModeImageDoublesBelowTenThousandMModeNever)
{
    w()->setSamples(4);
    mode_nr = 2;
    start_at(10);
    for (int s = 11; s <= 16; ++s)
        shot(s);
    add(); // 5 lines: the image was full
    EXPECT_EQ(c.xpos, 5);
    EXPECT_EQ(w()->samples(), 8);
    w()->setSamples(9000);
    c.xpos = 9000;
    shot(17);
    add();
    EXPECT_EQ(w()->samples(), 18000);
    c.xpos = 20000;
    shot(18);
    add();
    EXPECT_EQ(w()->samples(), 18000); // not below 10000 any more

    mode_nr = 3;
    w()->setSamples(4);
    c.xpos = 100;
    shot(19);
    add();
    EXPECT_EQ(w()->samples(), 4);
}

TEST_F(ScanLines, AJumpingCounterAddsNoMoreLinesThanTheImageIsWide)
{
    w()->setSamples(50);
    start_at(1000);
    shot(1001);
    shot(10001000); // corrupt counter
    shot(10001001);
    add(); // takes 1001 and the jump
    EXPECT_EQ(w()->LineCount(), 50);
    EXPECT_EQ(c.xpos, 10000000);
    EXPECT_EQ(c.blostz, 10000000 - 2);
    shot(10001002);
    add(); // and the image goes on one line per shot
    EXPECT_EQ(c.xpos, 10000001);
    EXPECT_EQ(w()->LineCount(), 50);
}

TEST_F(ScanLines, FirstFrameAndMeasuringTime)
{
    // Before the start frame nothing is read; a pending start counts the frames up.
    c.bfirstz = -1;
    add();
    EXPECT_EQ(c.bfirstz, 0);
    shot(7);
    add();
    add();
    EXPECT_EQ(c.bfirstz, 7);
    EXPECT_EQ(c.blastz, 7);
    EXPECT_EQ(ring().datarr.rpos, ring().datarr.wpos);
    // No control window: the time stays; the display shows it with one decimal.
    add();
    EXPECT_EQ(mtime->l1_text(), float_to_strf(0.0, TFloatFormat::ffFixed, 4, 1) + QStringLiteral("s"));
}

TEST_F(ScanLines, SampleDepthAgreesInLineReadOutAndRange)
{
    start_at(41);
    shot(42);
    shot(43);
    add();
    ASSERT_EQ(w()->LineCount(), 1);
    show_waterfall_depth(image.get(), depth_unit_text(0));
    EXPECT_EQ(w()->YAxis()->Label(), QStringLiteral("Depth [\u00b5s]"));
    const int danz = 8;
    sonavix::PlotCursor* cur = w()->Cursors()->Items(0);
    for (int i = 0; i < danz; ++i) {
        const double row = waterfall_depth_row(ascan_x[std::size_t(i)]);
        // Line content: the value at that row is sample i.
        EXPECT_FLOAT_EQ(w()->Line(0)[std::size_t(row)], 42.0f + float(i) / 1000.0f) << i;
        // Read-out of a cursor on that row.
        cur->setX(0.5);
        cur->setY(row);
        image->show_cursor();
        EXPECT_TRUE(image->fsv_cur1->l1_text().endsWith(float_to_strf(ascan_x[std::size_t(i)], TFloatFormat::ffFixed, 4, 2) + ")"))
            << image->fsv_cur1->l1_text().toStdString();
        // The depth of the row.
        EXPECT_DOUBLE_EQ(waterfall_row_depth(row), double(ascan_x[std::size_t(i)]));
    }
    EXPECT_TRUE(std::isnan(waterfall_row_depth(-1)));
    EXPECT_TRUE(std::isnan(waterfall_row_depth(danz)));
}

} // namespace
