#include "emulator/orvi/orvi_unit.h"
#include "instrument/orvi/orvi_frames.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace sonavix;
using namespace sonavix::emu;

namespace {

// 33-byte parameter message: prt word 371 (1000 us), getanz 266 (1064 bytes), delay 35 us at
// 50 MHz, two channels of codes 2 and 3, T1-R1.
std::vector<std::uint8_t> param_message(std::uint8_t cmd, std::uint8_t triggerset = 0)
{
    std::vector<std::uint8_t> m(33, 0);
    m[0] = cmd;
    m[1] = 371 & 0xFF, m[2] = 371 >> 8;
    m[3] = 266 & 0xFF, m[4] = 266 >> 8;
    m[5] = 875 & 0xFF, m[6] = 875 >> 8;
    m[7] = 4;
    m[8] = 2;
    m[10] = 220, m[11] = 205;
    m[12] = 5;
    m[15] = triggerset;
    m[17] = 2;
    m[18] = 2, m[19] = 3;
    m[22] = 5, m[23] = 5;
    return m;
}

class OrviStreamTest : public ::testing::Test {
protected:
    void write_b(std::vector<std::uint8_t> bytes)
    {
        std::uint32_t w = 0;
        ASSERT_EQ(unit.port_b().write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &w), FT_OK);
    }
    std::vector<std::uint8_t> take_a()
    {
        std::vector<std::uint8_t> out(unit.port_a().rx_available());
        unit.port_a().rx_take(out.data(), static_cast<std::uint32_t>(out.size()));
        return out;
    }
    // Splits channel A's bytes into frames of n bytes; each must start with a head.
    std::vector<orvi_head> frames(const std::vector<std::uint8_t>& bytes, std::size_t n)
    {
        std::vector<orvi_head> heads;
        EXPECT_EQ(bytes.size() % n, 0u);
        for (std::size_t at = 0; at + n <= bytes.size(); at += n) {
            EXPECT_TRUE(orvi_head_at(bytes.data() + at, static_cast<int>(n), 0)) << at;
            heads.push_back(orvi_read_head(bytes.data() + at));
        }
        return heads;
    }
    void start_sync(std::uint8_t triggerset = 0)
    {
        write_b(param_message(orvi_cmd::param_sync, triggerset));
        clock.advance_us(unit.echo_delay_us + 1);
        take_a();
    }

    ManualClock clock;
    ScopedClock use{clock};
    OrviUnit unit;
};

TEST_F(OrviStreamTest, SynchronousFramesAreAsLongAsTheDriverReadsAndCycleTheChannels)
{
    start_sync();
    ASSERT_TRUE(unit.streaming());
    clock.advance_us(4000);
    const auto heads = frames(take_a(), 1064 + 4);
    ASSERT_EQ(heads.size(), 4u);
    for (std::size_t i = 0; i < heads.size(); ++i) {
        EXPECT_EQ(heads[i].info2 & 7, i % 2 == 0 ? 2 : 3);
        if (i > 0) {
            EXPECT_EQ(heads[i].allz, heads[i - 1].allz + 1);
        }
        EXPECT_EQ(heads[i].probe1, unit.probe1_raw);
        EXPECT_EQ(heads[i].ss, unit.transmit_digit);
    }
    write_b({orvi_cmd::leave_sync});
    clock.advance_us(10000);
    take_a();
    clock.advance_us(10000);
    EXPECT_TRUE(take_a().empty());
}

TEST_F(OrviStreamTest, AsynchronousShotsAnswerEachRequest)
{
    write_b({orvi_cmd::enter_async});
    write_b(param_message(orvi_cmd::param_async));
    clock.advance_us(unit.echo_delay_us + 1);
    write_b({13});
    clock.advance_us(1000);
    auto heads = frames(take_a(), 1064 + 5);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].info2 & 7, 3);
    write_b({orvi_cmd::shot_double});
    clock.advance_us(1000);
    heads = frames(take_a(), 1064 + 5);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].info2 & 7, 2);
    EXPECT_EQ(heads[1].info2 & 7, 3);
    clock.advance_us(100000); // nothing on its own in asynchronous mode
    EXPECT_TRUE(take_a().empty());
}

TEST_F(OrviStreamTest, ExternalTriggerShootsOncePerPulse)
{
    start_sync(1);
    EXPECT_TRUE(unit.external_trigger_active());
    TriggerLine wire;
    unit.connect_external_trigger(&wire);
    clock.advance_us(5000);
    EXPECT_TRUE(take_a().empty()); // no pulse, no shot
    const std::int64_t t = clock.now_us();
    wire.pulse(t + 100);
    unit.trigger_pulse(t + 200); // the same input, as a trigger sink
    clock.advance_us(1000);
    const auto heads = frames(take_a(), 1068);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].info2 & 0x80, 0x80);
}

TEST_F(OrviStreamTest, FaultsOfTheStream)
{
    start_sync();
    clock.advance_us(1000);
    auto heads = frames(take_a(), 1068);
    ASSERT_FALSE(heads.empty());
    const std::uint32_t last = heads.back().allz;
    unit.lose_shots = 3;
    clock.advance_us(6000);
    heads = frames(take_a(), 1068);
    ASSERT_GE(heads.size(), 2u);
    // One gap of three skipped counters (a frame may have left before the fault was set).
    std::vector<std::uint32_t> steps{heads[0].allz - last};
    for (std::size_t i = 1; i < heads.size(); ++i)
        steps.push_back(heads[i].allz - heads[i - 1].allz);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 4u), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 1u), static_cast<long>(steps.size()) - 1);

    // The next frame comes 3 bytes late, then one lacks 1000 bytes: the stream's length shows it.
    unit.late_head_bytes = 3;
    clock.advance_us(3000);
    auto bytes = take_a();
    ASSERT_EQ(bytes.size() % 1068, 3u);
    std::size_t late = 0;
    while (orvi_head_at(bytes.data() + late, 1068, 0))
        late += 1068;
    EXPECT_TRUE(orvi_head_at(bytes.data() + late, 1068, 3));
    unit.short_frame_bytes = 1000;
    clock.advance_us(3000);
    EXPECT_EQ(take_a().size() % 1068, 68u);

    unit.stream_silent = true;
    clock.advance_us(1000);
    take_a(); // a frame already on its way
    clock.advance_us(10000);
    EXPECT_TRUE(take_a().empty());
    unit.stream_silent = false;

    unit.unplug_after_frames = 1;
    clock.advance_us(3000);
    take_a();
    clock.advance_us(1000);
    take_a();
    EXPECT_FALSE(unit.port_a().present());
    EXPECT_FALSE(unit.streaming());
}

TEST_F(OrviStreamTest, FullFifoLosesShotsUntilTheHostReads)
{
    unit.fifo_bytes = 5 * 1068;
    start_sync();
    clock.advance_us(20000); // 20 shots, room for 5 frames
    const auto heads = frames(take_a(), 1068);
    ASSERT_EQ(heads.size(), 5u);
    clock.advance_us(2000);
    const auto next = frames(take_a(), 1068);
    ASSERT_FALSE(next.empty());
    EXPECT_GE(next[0].allz, heads.back().allz + 15);
    EXPECT_GE(next[0].leerz, 15); // the unit counts its lost shots
}

} // namespace

namespace {

// A signal of one constant amplitude.
class Level final : public OrviSignal {
public:
    explicit Level(float v) : v_(v) {}
    void render(const OrviShot&, float* out, int n) override { std::fill(out, out + n, v_); }

private:
    float v_;
};

} // namespace

// The unit always has a signal: taking it away puts the plate back, and what a swap hands back
// is the signal that was there, so the one who swapped can leave the unit as found.
TEST_F(OrviStreamTest, UnitNeverStreamsWithoutASignal)
{
    std::unique_ptr<OrviSignal> before = unit.set_signal(std::make_unique<Level>(0.5f));
    ASSERT_NE(before, nullptr);
    EXPECT_NE(dynamic_cast<PlateInWater*>(before.get()), nullptr);
    std::unique_ptr<OrviSignal> level = unit.set_signal(nullptr);
    EXPECT_NE(dynamic_cast<Level*>(level.get()), nullptr);
    EXPECT_NE(dynamic_cast<PlateInWater*>(&unit.signal()), nullptr);
    start_sync();
    clock.advance_us(2000);
    EXPECT_EQ(frames(take_a(), 1068).size(), 2u);
    OrviSignal* kept = before.get();
    unit.set_signal(std::move(before));
    EXPECT_EQ(&unit.signal(), kept);
}
