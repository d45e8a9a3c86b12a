#include "acq_fixture.h"

#include <QFileInfo>

namespace {

using sonavix::emu::OrviState;

constexpr std::int64_t prt_us = 1000;

TEST_F(AcqTest, SynchronousStartAndStopOnTheWire)
{
    ASSERT_TRUE(drv->start_adc(1));
    EXPECT_TRUE(drv->running());
    EXPECT_EQ(drv->adcmode(), 1);
    EXPECT_EQ(drv->MCstatus, mcsync);
    EXPECT_EQ(drv->usbbitmode(), bitsync);
    EXPECT_EQ(unit.port_a().bit_mode(), sonavix::FT_BITMODE_SYNC_FIFO);
    EXPECT_EQ(unit.state(), OrviState::sync_mode);
    EXPECT_FALSE(drv->Tarr->simul);
    EXPECT_EQ(aparaset.headarr.sync, -1);
    // The start ends with the parameter message of command 5, the block built from the set.
    ASSERT_FALSE(unit.commands().empty());
    EXPECT_EQ(unit.commands().back(), orvi::cmd_para_sync);
    const auto msg = orvi_param_message(orvi::cmd_para_sync, bytepara);
    EXPECT_EQ(unit.last_param_message(), std::vector<std::uint8_t>(msg.begin(), msg.end()));
    EXPECT_EQ(aparaset.syncpara.getbyte, 1064);

    unit.clear_commands();
    EXPECT_EQ(drv->stop_adc(), 1);
    EXPECT_FALSE(drv->running());
    EXPECT_EQ(unit.commands(), std::vector<std::uint8_t>{orvi::cmd_leave_sync});
    EXPECT_EQ(unit.state(), OrviState::loop);
    EXPECT_EQ(drv->MCstatus, mcloop);
    EXPECT_EQ(unit.port_a().bit_mode(), 0);
    wait_us(50000); // nothing streams any more
    EXPECT_EQ(unit.port_a().rx_available(), 0u);
}

TEST_F(AcqTest, FramesBecomeRowsWithTheirHeadsAndKnownSamples)
{
    signal->fixed = true;
    signal->amplitude = 128 / 8192.0f - 1; // travels as the bytes 0x01 and 0x02 (masked bits vary)
    window.shown = true;
    ASSERT_TRUE(drv->start_adc(1));
    drain();
    wait_us(2 * prt_us);
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(window.shown_counts.back(), 500);
    const r_zeile& row = newest();
    for (int ch = 1; ch <= 2; ++ch) {
        ASSERT_EQ(row.data[ch].size(), 500u);
        EXPECT_TRUE(std::all_of(row.data[ch].begin(), row.data[ch].end(), [](float v) { return v == -0.984375f; })) << ch;
    }
    // The row carries the head of its last frame (the second channel, code 3).
    EXPECT_EQ(row.headrow.reserve[6], 3);
    EXPECT_EQ(static_cast<std::uint32_t>(row.headrow.allz) + 1, unit.shot_counter());
    EXPECT_EQ(row.headrow.ss, unit.transmit_digit);
    EXPECT_EQ(row.headrow.igain, unit.gain_switch);
    EXPECT_EQ(row.headrow.ioutput, unit.output_switch);
    EXPECT_EQ(aparaset.headarr.sk1, 2);
    EXPECT_EQ(aparaset.headarr.sk2, 10);
    EXPECT_EQ(aparaset.headarr.triggerset, 0);

    drv->set_inverted(-1);
    wait_us(2 * prt_us);
    drv->hole_Data(true);
    EXPECT_EQ(newest().data[2][499], 0.984375f);
}

TEST_F(AcqTest, SeveralRoundsAreDrainedInOneStep)
{
    set_up(1, 500, prt_us);
    ASSERT_TRUE(drv->start_adc(1));
    drain();
    const int from = wpos();
    const int blocks = blocks_read;
    wait_us(5 * prt_us + prt_us / 2);
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(fetch_rounds, 5);
    EXPECT_EQ(rows_since(from), 5);
    EXPECT_EQ(blocks_read - blocks, 5);
    EXPECT_EQ(drv->Tarr->datarr.run_f, 0);
    EXPECT_GT(drv->rb1, 4 * 1068);
    EXPECT_EQ(drv->rb2, 0);
}

TEST_F(AcqTest, LostShotsAreCountedAsMissed)
{
    ASSERT_TRUE(drv->start_adc(1));
    drain();
    const int from = wpos();
    unit.lose_shots = 4; // two rows of two channels
    wait_us(8 * prt_us + prt_us / 2);
    drv->hole_Data(true);
    EXPECT_EQ(rows_since(from), 2);
    const int first = (from + 1) % drv->Tarr->datarr.lanz;
    EXPECT_EQ(drv->Tarr->datarr.errors[static_cast<std::size_t>(first)], 4);
    EXPECT_EQ(drv->Tarr->datarr.errors[static_cast<std::size_t>(wpos())], 0);
    EXPECT_EQ(drv->Tarr->datarr.run_f, 4);
}

TEST_F(AcqTest, FrameOfAnotherChannelIsReadAgain)
{
    for (bool correct : {true, false}) {
        SCOPED_TRACE(correct);
        drv->correct_reading = correct;
        ASSERT_TRUE(drv->start_adc(1));
        drain();
        const int from = wpos();
        unit.lose_shots = 1; // the stream now starts with a frame of channel code 3
        wait_us(6 * prt_us + prt_us / 2);
        drv->hole_Data(true);
        ASSERT_EQ(rows_since(from), 2);
        const r_zeile& first = drv->Tarr->datarr.lines[static_cast<std::size_t>((from + 1) % drv->Tarr->datarr.lanz)];
        if (correct) { // the stray frame was skipped
            EXPECT_EQ(first.data[1][0], code_amplitude(2));
            EXPECT_EQ(first.data[2][0], code_amplitude(3));
            EXPECT_EQ(first.headrow.reserve[6], 3);
        } else { // kept as it came
            EXPECT_EQ(first.data[1][0], code_amplitude(3));
            EXPECT_EQ(first.data[2][0], code_amplitude(2));
            EXPECT_EQ(first.headrow.reserve[6], 2);
        }
        drv->stop_adc();
    }
}

TEST_F(AcqTest, LateHeadIsFoundAndTheStreamStaysInStep)
{
    set_up(1, 500, prt_us);
    ASSERT_TRUE(drv->start_adc(1));
    drain();
    unit.late_head_bytes = 3;
    wait_us(prt_us + prt_us / 2);
    const int late = drv->hole_Data(true);
    EXPECT_EQ(drv->kopfoffset, 3);
    EXPECT_EQ(late, 498); // the last pair behind a late head is not kept
    EXPECT_EQ(newest().data[1][0], code_amplitude(2));
    wait_us(3 * prt_us);
    EXPECT_EQ(drv->hole_Data(true), 500); // looked at 3 first, found the next head at 0
    EXPECT_EQ(drv->kopfoffset, 0);
    EXPECT_EQ(fetch_rounds, 3);
}

TEST_F(AcqTest, NothingWaitingReadsOncePerChannelAndAddsNoRow)
{
    unit.external_trigger_switch = true; // no pulses: no frames
    ASSERT_TRUE(drv->start_adc(1));
    const int from = wpos();
    const int blocks = blocks_read;
    const std::int64_t t0 = clock.now_us();
    EXPECT_EQ(drv->hole_Data(true), -1);
    EXPECT_EQ(clock.now_us() - t0, 200000); // two reads of 100 ms
    EXPECT_EQ(fetch_rounds, 1);
    EXPECT_EQ(wpos(), from);
    EXPECT_EQ(blocks_read, blocks);
}

TEST_F(AcqTest, ExternalTriggerGivesOneFramePerPulse)
{
    set_up(1, 500, prt_us);
    unit.external_trigger_switch = true;
    ASSERT_TRUE(drv->start_adc(1));
    const int from = wpos();
    const std::int64_t t = clock.now_us();
    for (int i = 1; i <= 3; ++i)
        unit.trigger_pulse(t + i * 700);
    wait_us(5000);
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(fetch_rounds, 3);
    EXPECT_EQ(rows_since(from), 3);
    EXPECT_EQ(aparaset.headarr.triggerset, 1); // the frames' trigger bit
    EXPECT_EQ(window.trigger, -1);             // the window follows it only in front-switch mode
}

TEST_F(AcqTest, HeadWithoutSamplesAndFailedReadsCountNothing)
{
    unit.external_trigger_switch = true;
    ASSERT_TRUE(drv->start_adc(1));
    const int blocks = blocks_read;
    const int from = wpos();
    // One good shot pair.
    unit.trigger_pulse(clock.now_us() + 100);
    unit.trigger_pulse(clock.now_us() + 200);
    wait_us(1000);
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(blocks_read - blocks, 2);
    EXPECT_EQ(rows_since(from), 1);
    // Then reads that bring nothing: no blocks, no rows.
    EXPECT_EQ(drv->hole_Data(true), -1);
    EXPECT_EQ(blocks_read - blocks, 2);
    // A shot of the first channel only: one block, and no row that would show the second
    // channel's old samples.
    unit.trigger_pulse(clock.now_us() + 100);
    wait_us(1000);
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(blocks_read - blocks, 3);
    EXPECT_EQ(rows_since(from), 1);
    // Then a frame of nothing but its head (of the second channel, kept where it came): no
    // samples, and no row with the old ones.
    drv->correct_reading = false;
    unit.short_frame_bytes = 1004;
    unit.trigger_pulse(clock.now_us() + 100);
    wait_us(1000);
    EXPECT_EQ(drv->hole_Data(true), 0);
    EXPECT_EQ(blocks_read - blocks, 3);
    EXPECT_EQ(rows_since(from), 1);
}

TEST_F(AcqTest, UnpluggingDuringRawSavingKeepsTheFileWhole)
{
    drv->Tarr->rawsave = true;
    ASSERT_TRUE(drv->start_adc(1));
    drain();
    wait_us(4 * prt_us + prt_us / 2);
    drv->hole_Data(true);
    unit.unplug_after_frames = 1;
    wait_us(4 * prt_us);
    drv->hole_Data(true);
    EXPECT_EQ(drv->hole_Data(true), -1);
    drv->stop_adc(); // the unit is gone: leaving the mode fails
    EXPECT_FALSE(drv->Tarr->fraw.is_open());

    const qint64 row = 64 + 2 * 500 * 4;
    const qint64 size = QFileInfo(drv->Tarr->rawdat).size();
    ASSERT_GT(size, 136);
    EXPECT_EQ((size - 136) % row, 0);
    TOrviarr reader;
    reader.simdat = drv->Tarr->rawdat;
    r_paraset set;
    reader.paraset2zero(&set);
    std::vector<float> counters;
    while (reader.load_zeile(&set) == 500)
        counters.push_back(set.rzeile.headrow.allz);
    ASSERT_EQ(static_cast<qint64>(counters.size()), (size - 136) / row);
    for (std::size_t i = 1; i < counters.size(); ++i)
        EXPECT_EQ(counters[i] - counters[i - 1], 2);
}

} // namespace
