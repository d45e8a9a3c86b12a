#include "instrument/orvi/orvi_frames.h"

#include "emulator/signal/orvi_frame_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using sonavix::emu::encode_orvi_frame;
using sonavix::emu::OrviFrameHead;

std::vector<std::uint8_t> frame_with_head_at(int k, int total)
{
    std::vector<std::uint8_t> b(static_cast<std::size_t>(total), 0xAA);
    std::memset(b.data() + k, 0, 64);
    b[static_cast<std::size_t>(k) + 59] = 1;
    return b;
}

TEST(OrviFrames, SampleBytesToAmplitude)
{
    const struct {
        std::uint8_t low, high;
        int sign;
        float amp;
    } cases[] = {
        {0x01, 0x02, 1, -0.984375f}, // reversed 0x80, 0x40: value 128
        {0x01, 0x02, -1, 0.984375f},
        {0x01, 0x00, 1, -0.984375f}, // the 0x02 above only sets a masked bit
        {0x01, 0x03, 1, -0.984375f}, // high bits 0 and 1 reverse into the masked bits 7 and 6
        {0x00, 0x00, 1, -1.0f},
        {0x00, 0x04, 1, 0.0f},       // reversed high 0x20: value 8192
        {0xFF, 0xFC, 1, 16383 / 8192.0f - 1}, // reversed 0xFF, 0x3F
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(orvi_amplitude(c.low, c.high, c.sign), c.amp) << int(c.low) << " " << int(c.high);
}

TEST(OrviFrames, HeadSearchLooksOnlyWhereAWholeHeadFits)
{
    auto b = frame_with_head_at(3, 200);
    EXPECT_EQ(orvi_find_head(b.data(), 200, 0), 3);  // late by three bytes: searched
    EXPECT_EQ(orvi_find_head(b.data(), 200, 3), 3);  // where the last one was: taken at once
    EXPECT_EQ(orvi_find_head(b.data(), 66, 0), -1);  // 3 + 64 > 66: the head is not whole
    EXPECT_EQ(orvi_find_head(b.data(), 67, 0), 3);
    EXPECT_EQ(orvi_find_head(b.data(), 63, 0), -1);
    EXPECT_EQ(orvi_find_head(b.data(), 200, 500), 3); // an expected offset beyond the data
    EXPECT_EQ(orvi_find_head(b.data(), 0, 0), -1);
    // A mark whose following bytes are not 0 0 0 is no mark.
    b[63] = 7;
    EXPECT_EQ(orvi_find_head(b.data(), 200, 0), -1);
    // A whole mark at offset 37 + 59 = 96, but its head would run to 101: not a head.
    std::vector<std::uint8_t> tail(100, 0xAA);
    tail[96] = 1;
    tail[97] = tail[98] = tail[99] = 0;
    EXPECT_EQ(orvi_find_head(tail.data(), 100, 0), -1);
}

TEST(OrviFrames, HeadFieldsAsTheyArrive)
{
    OrviFrameHead h;
    h.allz = 0x123456;
    h.leerz = 0xBEEF;
    h.info1 = 0b101'011'10;
    h.adc1 = 0x0102;
    h.adc2 = 0xFFFE;
    h.probe1 = 50;
    h.probe2 = 250;
    h.ss = 87;
    h.info2 = 0x83;
    std::vector<std::uint8_t> b;
    encode_orvi_frame(h, nullptr, 0, 0, 1, b);
    ASSERT_EQ(b.size(), 64u);
    ASSERT_TRUE(orvi_head_at(b.data(), 64, 0));
    const orvi_head r = orvi_read_head(b.data());
    EXPECT_EQ(r.allz, 0x123456u);
    EXPECT_EQ(r.leerz, 0xBEEF);
    EXPECT_EQ(r.info1, h.info1);
    EXPECT_EQ(r.adc1, 0x0102);
    EXPECT_EQ(r.adc2, 0xFFFE);
    EXPECT_EQ(r.probe1, 50);
    EXPECT_EQ(r.probe2, 250);
    EXPECT_EQ(r.ss, 87);
    EXPECT_EQ(r.info2, 0x83);
}

class OrviKernels : public ::testing::TestWithParam<orvi_kernel> {
protected:
    void SetUp() override
    {
        if (!orvi_select_kernel(GetParam()))
            GTEST_SKIP() << "this processor has no such vector unit";
    }
    void TearDown() override
    {
        for (orvi_kernel k : {orvi_kernel::avx512, orvi_kernel::avx2, orvi_kernel::plain})
            if (orvi_select_kernel(k))
                break;
    }
};

TEST_P(OrviKernels, DecodeEverySampleValueWithAnyLengthAndSign)
{
    // Every 14-bit value with every junk pattern, at lengths that leave every kind of remainder.
    std::vector<std::uint16_t> v(16384);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint16_t>(i);
    std::vector<std::uint8_t> b;
    encode_orvi_frame(OrviFrameHead{}, v.data(), 16384, 4, 11, b);
    const int count = static_cast<int>(b.size());
    std::vector<float> out(16384);
    for (int sign : {1, -1}) {
        ASSERT_EQ(orvi_decode_samples(b.data(), count, 0, 1, sign, out.data(), 16384), 16384);
        for (int i = 0; i < 16384; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], (i / 8192.0f - 1) * sign) << i;
    }
    for (int cap : {1, 15, 16, 17, 31, 33, 47}) {
        std::fill(out.begin(), out.end(), 9.0f);
        orvi_decode_samples(b.data(), count, 0, 1, 1, out.data(), cap);
        EXPECT_EQ(out[static_cast<std::size_t>(cap - 1)], (cap - 1) / 8192.0f - 1) << cap;
        EXPECT_EQ(out[static_cast<std::size_t>(cap)], 9.0f) << cap;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, OrviKernels, ::testing::Values(orvi_kernel::plain, orvi_kernel::avx2, orvi_kernel::avx512));

TEST(OrviFrames, FramesOfTheReadLengthKeepEverySampleTheUnitSent)
{
    // 25 MHz: the unit sends f * danz samples, the reader keeps every second one.
    std::mt19937 rng(7);
    for (int f : {1, 2, 5}) {
        SCOPED_TRACE(f);
        const int danz = 500;
        const int sent = danz * f;
        std::vector<std::uint16_t> v(static_cast<std::size_t>(sent));
        for (auto& x : v)
            x = static_cast<std::uint16_t>(rng() % 16384);
        for (int over : {4, 5}) { // synchronous and asynchronous reads
            std::vector<std::uint8_t> b;
            encode_orvi_frame(OrviFrameHead{}, v.data(), sent, over, 3, b);
            const int count = 64 + 2 * sent + over;
            ASSERT_EQ(static_cast<int>(b.size()), count);
            std::vector<float> out(static_cast<std::size_t>(danz), 9.0f);
            ASSERT_EQ(orvi_decode_samples(b.data(), count, 0, f, 1, out.data(), danz), danz);
            for (int i = 0; i < danz; ++i)
                ASSERT_FLOAT_EQ(out[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i * f)] / 8192.0f - 1) << i;
        }
    }
}

TEST(OrviFrames, SampleCountsOfShortAndOddFrames)
{
    auto b = frame_with_head_at(0, 300);
    std::vector<float> out(10, 9.0f);
    const struct {
        int count, k, f, cap, result, written;
    } cases[] = {
        {64, 0, 1, 10, 0, 0},    // head only: no samples
        {40, 0, 1, 10, -12, 0},  // shorter than a head
        {70, 0, 1, 10, 2, 2},    // 3 slots: pairs 0..1, two kept
        {72, 0, 1, 10, 2, 2},    // 4 slots: the last pair is never kept
        {74, 0, 1, 10, 4, 4},
        {74, 3, 1, 10, 2, 2},    // head late: fewer slots behind it
        {300, 0, 1, 10, 116, 10}, // bounded by the row's array
        {300, 0, 5, 10, 23, 10},
        {74, 0, 0, 10, 4, 4},    // a thinning factor below 1 counts as 1
    };
    for (const auto& c : cases) {
        std::fill(out.begin(), out.end(), 9.0f);
        EXPECT_EQ(orvi_decode_samples(b.data(), c.count, c.k, c.f, 1, out.data(), c.cap), c.result) << c.count << " " << c.k;
        const auto written = std::count_if(out.begin(), out.end(), [](float x) { return x != 9.0f; });
        EXPECT_EQ(written, c.written) << c.count;
    }
}

} // namespace
