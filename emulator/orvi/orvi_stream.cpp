// The virtual ORVI unit's acquisition: shots, their frames on channel A and the faults of the
// stream. Frames are rendered by the signal model and scheduled on the process clock.
#include "emulator/orvi/orvi_unit.h"

#include "emulator/signal/orvi_frame_encoder.h"

#include <algorithm>
#include <cmath>

namespace sonavix::emu {

namespace {

constexpr int sync_tail = 4;  // bytes after the samples in synchronous mode
constexpr int async_tail = 5; // and in asynchronous mode
constexpr std::int64_t max_transfer_lag_us = 200'000; // a frame later than this is lost

// Turns the encoded value of a parameter message into 1 to 4, and any other value into 0. Front
// switch mode bypasses it and uses rt_switch directly.
std::uint8_t rt_decode(std::uint8_t encoded)
{
    switch (encoded) {
    case 9: return 1;
    case 6: return 2;
    case 10: return 3;
    case 21: return 4;
    default: return 0;
    }
}

double probe_mhz(std::uint8_t raw)
{
    // Rounding to the nearest step gives each probe a band of raw values: 63 to 87 all round to 3
    // and mean 4 MHz. Steps not listed fall to 2 MHz.
    switch (std::lrint(raw / 25.0)) {
    case 1: return 1;
    case 3: return 4;
    case 10: return 0; // no probe
    default: return 2;
    }
}

} // namespace

bool OrviUnit::external_trigger_active() const
{
    return external_trigger_switch || (!front_switch_mode && params_.triggerset == 1);
}

void OrviUnit::trigger_pulse(std::int64_t at_us) { pulses_.pulse(at_us); }

void OrviUnit::start_stream(std::int64_t at_us)
{
    streaming_ = true;
    // The first internal shot falls on the start time itself, and resetting last_due_us_ keeps the
    // last frame of an earlier stream from delaying the new ones.
    next_internal_us_ = at_us;
    last_due_us_ = at_us;
    slot_ = 0;
    // Pulses from before the start trigger nothing.
    pulses_.take_until(at_us - 1);
    if (trigger_in_)
        trigger_in_->take_until(at_us - 1);
}

void OrviUnit::stop_stream() { streaming_ = false; }

std::size_t OrviUnit::backlog() { return a_.rx_available() + a_.pending_bytes(); }

std::int64_t OrviUnit::next_shot_us() const
{
    // A silent stream has no shot to announce, although advance() keeps moving its internal
    // trigger time.
    if (!streaming_ || stream_silent)
        return -1;
    if (!external_trigger_active())
        return next_internal_us_;
    std::int64_t next = pulses_.next_pulse_us();
    if (trigger_in_) {
        const std::int64_t w = trigger_in_->next_pulse_us();
        if (w >= 0 && (next < 0 || w < next))
            next = w;
    }
    return next;
}

std::int64_t OrviUnit::next_output_us(const TimedPort& port) const
{
    if (&port != &a_)
        return -1;
    // This is the time of the shot, not of its frame's arrival: the frame is scheduled only when
    // advance() reaches the shot. A planned unplug counts as an event as well.
    std::int64_t next = next_shot_us();
    if (unplug_at_us_ >= 0 && (next < 0 || unplug_at_us_ < next))
        next = unplug_at_us_;
    return next;
}

void OrviUnit::advance(TimedPort& /*port*/, std::int64_t now_us)
{
    if (in_advance_)
        return; // asking channel A for its backlog settles it again
    in_advance_ = true;
    // Done before the shots, because unplug() stops the stream and a shot due at the same moment
    // must not happen. Clearing the time first makes it a single event.
    if (unplug_at_us_ >= 0 && now_us >= unplug_at_us_) {
        unplug_at_us_ = -1;
        unplug();
    }
    // Pulses are taken in every mode, so those arriving while the internal trigger runs are
    // discarded and cannot fire late after a change to external triggering. Both sources are
    // merged in time order because each pulse moves the slot on.
    std::vector<std::int64_t> pulses = pulses_.take_until(now_us);
    if (trigger_in_) {
        const auto wire = trigger_in_->take_until(now_us);
        pulses.insert(pulses.end(), wire.begin(), wire.end());
        std::sort(pulses.begin(), pulses.end());
    }
    // The count comes from the host's message; the clamp keeps the modulo below from dividing by
    // zero and the slot within the four table entries.
    const int nch = std::clamp<int>(params_.anzsyncch, 1, 4);
    if (streaming_ && stream_silent) {
        // The unit does not shoot; its own trigger moves on without it.
        const std::int64_t prt = std::max<std::int64_t>(1, std::lrint(params_.prt * 64.0 / 25.0) + (params_.setrefresh ? 250 : 50));
        // Jumps by whole periods to the first trigger time after now_us, which keeps the phase:
        // period 100, next 1000 and now 1250 give 1300.
        if (next_internal_us_ <= now_us)
            next_internal_us_ += ((now_us - next_internal_us_) / prt + 1) * prt;
    } else if (streaming_ && external_trigger_active()) {
        for (std::int64_t t : pulses) {
            shot(slot_, t, sync_tail);
            slot_ = (slot_ + 1) % nch;
        }
    } else if (streaming_) {
        // The period is prt steps of 64/25 = 2.56 us plus a fixed part: prt 1000 without
        // setrefresh gives 2560 + 50 = 2610 us.
        const std::int64_t prt = std::max<std::int64_t>(1, std::lrint(params_.prt * 64.0 / 25.0) + (params_.setrefresh ? 250 : 50));
        while (streaming_ && next_internal_us_ <= now_us) {
            // A full FIFO is handled in one step instead of shot by shot. With a period of 2610,
            // next 10000 and now 20000, k is 3 + 1 = 4 and the next shot falls at 20440; both
            // counters and the slot move by the same k, so the numbering stays in step with time.
            if (backlog() >= fifo_bytes) {
                // The FIFO stays full until the host reads: every shot up to now is lost.
                const std::int64_t k = (now_us - next_internal_us_) / prt + 1;
                allz_ += static_cast<std::uint32_t>(k);
                leerz_ = static_cast<std::uint16_t>(leerz_ + k);
                slot_ = static_cast<int>((slot_ + k) % nch);
                next_internal_us_ += k * prt;
                break;
            }
            shot(slot_, next_internal_us_, sync_tail);
            slot_ = (slot_ + 1) % nch;
            next_internal_us_ += prt;
        }
    }
    in_advance_ = false;
}

void OrviUnit::async_shot(std::uint8_t command, std::int64_t at_us)
{
    if (stream_silent)
        return;
    auto rt_of = [this](int slot) { return front_switch_mode ? static_cast<std::uint8_t>(rt_switch & 3) : rt_decode(params_.syncrt[static_cast<std::size_t>(slot)]); };
    // With fewer than two channels set, the second shot repeats slot 0. Both shots carry the same
    // time, and last_due_us_ queues the second frame behind the first.
    if (command == orvi_cmd::shot_double) {
        const int second = params_.anzsyncch >= 2 ? 1 : 0;
        shot_channel(params_.syncch[0], rt_of(0), at_us, async_tail);
        shot_channel(params_.syncch[static_cast<std::size_t>(second)], rt_of(second), at_us, async_tail);
        return;
    }
    // The first single-shot command gives code 1, the next one 2. The slot search serves only to
    // find the rt setting; a code found in no slot uses that of slot 0.
    const std::uint8_t code = static_cast<std::uint8_t>(command - orvi_cmd::shot_first + 1);
    int slot = 0;
    for (int i = 0; i < 4; ++i)
        if (params_.syncch[static_cast<std::size_t>(i)] == code) {
            slot = i;
            break;
        }
    shot_channel(code, rt_of(slot), at_us, async_tail);
}

void OrviUnit::note_shot(std::int64_t t_us, bool sent)
{
    if (!log_shots)
        return;
    ShotSeen seen;
    // Callers must log before they increment allz_, so that the entry holds the same number as the
    // shot's frame.
    seen.counter = allz_;
    seen.time_us = t_us;
    if (stage_position_)
        seen.stage = stage_position_(t_us);
    seen.sent = sent;
    shot_log.push_back(seen);
}

void OrviUnit::shot(int slot, std::int64_t t_us, int tail)
{
    // Applies to the synchronous stream only, since async_shot() calls shot_channel() directly.
    // The lost shot still uses up a number, so the host sees a gap in allz, while leerz_ does not
    // move.
    if (lose_shots > 0) {
        --lose_shots;
        note_shot(t_us, false);
        ++allz_;
        return;
    }
    const std::uint8_t code = params_.syncch[static_cast<std::size_t>(slot & 3)];
    const std::uint8_t rt = front_switch_mode ? static_cast<std::uint8_t>(rt_switch & 3) : rt_decode(params_.syncrt[static_cast<std::size_t>(slot & 3)]);
    shot_channel(code, rt, t_us, tail);
}

void OrviUnit::shot_channel(std::uint8_t code, std::uint8_t rt, std::int64_t t_us, int tail)
{
    // getanz counts units of four bytes, capped at 32767 bytes in total: 8192 units would be 32768
    // and are cut. What remains after the head is filled with two-byte samples.
    const int getbyte = std::min(params_.getanz * 4, 32767);
    const int n = std::max(0, (getbyte - orvi_frame_head_bytes) / 2);
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, late_head_bytes)) + orvi_frame_head_bytes + 2 * static_cast<std::size_t>(n) + static_cast<std::size_t>(tail);
    const double fs = params_.samplerate < 3 ? 100e6 : 50e6;
    const double delay_us = params_.trigger / 25.0;
    // The last sample is in after the delay plus n sample times: trigger 250 and 5000 samples at
    // 100 MHz give 10 + 50 = 60 us after the shot.
    const std::int64_t acquired = t_us + std::lrint(delay_us + n * 1e6 / fs);
    // The transfer starts once the samples are in and the previous frame is through, so frames
    // follow one another on the link and cannot overtake.
    const std::int64_t due = std::max(acquired, last_due_us_) + std::lrint(static_cast<double>(bytes) / usb_bytes_per_us);
    // A dropped frame leaves last_due_us_ alone and so takes up no link time.
    if (backlog() + bytes > fifo_bytes || due - t_us > max_transfer_lag_us) {
        note_shot(t_us, false);
        ++allz_; // the shot happened, its frame did not fit
        ++leerz_;
        return;
    }

    OrviShot s;
    s.counter = allz_;
    s.channel_code = code;
    s.rt = rt;
    s.sample_rate_hz = fs;
    s.delay_us = delay_us;
    if (front_switch_mode) {
        s.gain_db = 5.0 * (gain_switch & 7);
        s.output_db = (output_switch & 7) == 0 ? -1 : 5.0 * (output_switch & 7);
    } else {
        // Both levels run backwards: gain 255 is 0 dB and gain 0 is 40 dB. A trans of 255 gives
        // -1, as the output switch does at 0.
        s.gain_db = (255 - params_.gain) * 40.0 / 255.0;
        s.output_db = params_.trans == 255 ? -1 : (255 - params_.trans) * 30.0 / 255.0;
    }
    s.probe_mhz = probe_mhz((rt == 1 || rt == 3) ? probe2_raw : probe1_raw);
    s.time_us = t_us;
    if (stage_position_) {
        s.stage_known = true;
        s.stage_microsteps = stage_position_(t_us);
    }
    note_shot(t_us, true);
    render_.resize(static_cast<std::size_t>(n));
    values_.resize(static_cast<std::size_t>(n));
    signal_->render(s, render_.data(), n);
    for (int i = 0; i < n; ++i)
        values_[static_cast<std::size_t>(i)] = orvi_sample_value(render_[static_cast<std::size_t>(i)]);

    OrviFrameHead h;
    // The head carries only the low 24 bits, so the host sees the number return to 0 after
    // 16777215.
    h.allz = allz_ & 0xFFFFFFu;
    h.leerz = leerz_;
    h.info1 = info_byte1();
    h.adc1 = (params_.adcset & 1) ? static_cast<std::uint16_t>(0x0400 + (allz_ & 0x0F)) : 0;
    h.adc2 = (params_.adcset & 4) ? static_cast<std::uint16_t>(0x0800 + (allz_ & 0x0F)) : 0;
    h.probe1 = probe1_raw;
    h.probe2 = probe2_raw;
    h.ss = transmit_digit;
    h.info2 = static_cast<std::uint8_t>((code & 7) | (external_trigger_active() ? 0x80 : 0));
    frame_.assign(static_cast<std::size_t>(std::max(0, late_head_bytes)), 0x55);
    // The fault hits one frame only; a shot dropped further up leaves it armed for the next. The
    // extra bytes are already counted in the due time.
    late_head_bytes = 0;
    encode_orvi_frame(h, values_.data(), n, tail, allz_, frame_);
    if (short_frame_bytes > 0) {
        frame_.resize(frame_.size() - std::min(frame_.size(), static_cast<std::size_t>(short_frame_bytes)));
        short_frame_bytes = 0;
    }
    if (unplug_after_frames == 0) {
        a_.send_at(due, frame_.data(), frame_.size() / 2);
        unplug_at_us_ = due;
        unplug_after_frames = -1;
    } else {
        a_.send_at(due, frame_.data(), frame_.size());
        if (unplug_after_frames > 0)
            --unplug_after_frames;
    }
    last_due_us_ = due;
    ++allz_;
    ++frames_sent_;
}

} // namespace sonavix::emu
