/*
 * Plays the unit's controller: bytes the host writes on channel B go one by one to command(), or
 * into param_ while a parameter message is being collected. They move state_ between the idle
 * loop, asynchronous and synchronous mode, and replies are scheduled on the same channel after a
 * delay. A complete synchronous parameter message starts the stream; leaving the mode, a port
 * cycle or an unplug stops it. The shots on channel A use the params_ decoded here.
 */
#include "emulator/orvi/orvi_unit.h"

namespace sonavix::emu {

std::uint8_t orvi_reverse(std::uint8_t b)
{
    // Bit i moves to bit 7 - i, so 0x06 becomes 0x60; reversing twice gives the first value back,
    // which is how the host can undo it.
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<std::uint8_t>(r | (0x80u >> i));
    return r;
}

bool decode_param_message(const std::uint8_t* m, std::size_t n, OrviWireParams* out)
{
    // A short message leaves *out untouched.
    if (n < orvi_param_message_size)
        return false;
    // Words come low byte first: 0x34, 0x12 give 0x1234. Byte 0 is the command itself, so the
    // fields start at 1.
    auto word = [&](std::size_t i) { return static_cast<std::uint16_t>(m[i] | (m[i + 1] << 8)); };
    OrviWireParams p;
    p.prt = word(1);
    p.getanz = word(3);
    p.trigger = word(5);
    p.samplerate = m[7];
    p.channel = m[8];
    p.adcset = m[9];
    p.trans = m[10];
    p.gain = m[11];
    p.rt = m[12];
    p.filter1 = m[13];
    p.filter2 = m[14];
    p.triggerset = m[15];
    p.setrefresh = m[16];
    p.anzsyncch = m[17];
    // The channel codes fill bytes 18 to 21 and the rt values 22 to 25: two blocks of four, not
    // pairs.
    for (std::size_t i = 0; i < 4; ++i) {
        p.syncch[i] = m[18 + i];
        p.syncrt[i] = m[22 + i];
    }
    *out = p;
    return true;
}

OrviUnit::OrviUnit(std::string serial_base, std::string description, std::uint32_t location)
    : a_(*this, PortIdentity{serial_base + "A", description + " A", location + 1}),
      b_(*this, PortIdentity{serial_base + "B", description + " B", location + 2}),
      signal_(std::make_unique<PlateInWater>())
{
}

OrviUnit::~OrviUnit() = default;

std::unique_ptr<OrviSignal> OrviUnit::set_signal(std::unique_ptr<OrviSignal> s)
{
    // Null brings back the default signal, so signal_ is never empty and shot_channel() can use it
    // unchecked. After the swap, s holds the previous signal for the caller.
    if (!s)
        s = std::make_unique<PlateInWater>();
    signal_.swap(s);
    return s;
}

std::uint8_t OrviUnit::info_byte1() const
{
    // Bits 0-1 hold rt, 2-4 the output and 5-7 the gain: rt 2, output 3 and gain 1 give 2 + 12 +
    // 32 = 46.
    return static_cast<std::uint8_t>((rt_switch & 3) | ((output_switch & 7) << 2) | ((gain_switch & 7) << 5));
}

std::uint8_t OrviUnit::info_byte2() const
{
    return static_cast<std::uint8_t>((channel_code & 7) | (external_trigger_switch ? 0x80 : 0));
}

std::optional<std::uint8_t> OrviUnit::reply_for(std::uint8_t c) const
{
    // An override comes before the state checks, so it answers even where the command would get no
    // reply; the state change in command() takes no notice of it.
    if (auto it = reply_override.find(c); it != reply_override.end())
        return it->second;
    if (c == orvi_cmd::status) {
        switch (state_) {
        case OrviState::loop: return orvi_reply_loop;
        case OrviState::async_mode: return orvi_reply_async;
        case OrviState::sync_mode: return orvi_reply_sync;
        }
    }
    switch (c) {
    case orvi_cmd::enter_async:
        if (state_ != OrviState::sync_mode)
            return c;
        return std::nullopt;
    case orvi_cmd::leave_async:
        if (state_ == OrviState::async_mode && !stuck_in_mode)
            return c;
        return std::nullopt;
    case orvi_cmd::leave_sync:
        if (state_ == OrviState::sync_mode && !stuck_in_mode)
            return c;
        return std::nullopt;
    default: break;
    }
    if (c >= orvi_cmd::shot_first && c <= orvi_cmd::shot_double)
        return state_ == OrviState::async_mode ? std::optional<std::uint8_t>(c) : std::nullopt;
    // The information queries are served from the idle loop.
    if (state_ != OrviState::loop)
        return std::nullopt;
    switch (c) {
    case orvi_cmd::adc_version: return adc_version;
    case orvi_cmd::tr_version: return tr_version;
    case orvi_cmd::info1: return info_byte1();
    case orvi_cmd::info2: return info_byte2();
    case orvi_cmd::probe1: return probe1_raw;
    case orvi_cmd::probe2: return probe2_raw;
    case orvi_cmd::transmit_level: return transmit_digit;
    default: return std::nullopt;
    }
}

void OrviUnit::reply(std::uint8_t value, std::int64_t due_us)
{
    if (!silent)
        b_.send_at(due_us, orvi_reverse(value));
}

void OrviUnit::received(TimedPort& port, const std::uint8_t* data, std::size_t n, std::int64_t now_us)
{
    if (&port != &b_)
        return; // the unit reads no bytes on its data channel
    for (std::size_t i = 0; i < n; ++i) {
        if (collecting_) {
            param_.push_back(data[i]);
            if (param_.size() == orvi_param_message_size)
                param_complete(now_us);
        } else {
            command(data[i], now_us);
        }
    }
}

void OrviUnit::command(std::uint8_t c, std::int64_t now_us)
{
    commands_.push_back(c);
    if (c == orvi_cmd::param_async || c == orvi_cmd::param_sync) {
        // The command byte is stored as byte 0, so the size test in received() and the offsets in
        // decode_param_message() count from it.
        param_.assign(1, c);
        collecting_ = true;
        return;
    }
    // Worked out before the state changes: leave_async is answered only in asynchronous mode, and
    // after the switch below reply_for() would find the idle loop and return nothing.
    const std::optional<std::uint8_t> r = reply_for(c);
    switch (c) {
    case orvi_cmd::enter_async:
        if (state_ == OrviState::loop)
            state_ = OrviState::async_mode;
        break;
    case orvi_cmd::leave_async:
        if (state_ == OrviState::async_mode && !stuck_in_mode)
            state_ = OrviState::loop;
        break;
    case orvi_cmd::leave_sync:
        if (state_ == OrviState::sync_mode && !stuck_in_mode) {
            state_ = OrviState::loop;
            stop_stream();
        }
        break;
    default: break;
    }
    if (r)
        reply(*r, now_us + reply_delay_us);
    if (c >= orvi_cmd::shot_first && c <= orvi_cmd::shot_double && state_ == OrviState::async_mode)
        async_shot(c, now_us + reply_delay_us);
}

void OrviUnit::param_complete(std::int64_t now_us)
{
    collecting_ = false;
    last_param_ = param_;
    // The parameters take effect even when the state does not accept the message and no echo
    // follows.
    decode_param_message(param_.data(), param_.size(), &params_);
    ++param_messages_;
    const std::uint8_t c = param_[0];
    bool accepted = false;
    // Also accepted in synchronous mode, where it restarts the stream with the new parameters. The
    // stream starts at the time the echo is due.
    if (c == orvi_cmd::param_sync && state_ != OrviState::async_mode) {
        state_ = OrviState::sync_mode;
        accepted = true;
        start_stream(now_us + echo_delay_us);
    } else if (c == orvi_cmd::param_async && state_ == OrviState::async_mode) {
        accepted = true;
    }
    std::optional<std::uint8_t> echo;
    if (auto it = reply_override.find(c); it != reply_override.end())
        echo = it->second;
    else if (accepted)
        echo = c;
    if (echo)
        reply(*echo, now_us + echo_delay_us);
}

void OrviUnit::port_cycled(TimedPort& port)
{
    // The adapter re-enumerates and the controller restarts in its idle loop.
    ++port_cycles_;
    state_ = OrviState::loop;
    stop_stream();
    collecting_ = false;
    param_.clear();
    a_.drop_output();
    b_.drop_output();
    TimedPort& other = &port == &a_ ? b_ : a_;
    // cycle_port() has already cleared the bit mode of the port it was called on, so only the
    // other channel is left to reset.
    if (other.bit_mode() != 0)
        other.set_bit_mode(0, 0);
}

void OrviUnit::unplug()
{
    stop_stream();
    a_.unplug();
    b_.unplug();
    // Without this, bytes scheduled before the unplug could still reach the host after plug().
    a_.drop_output();
    b_.drop_output();
}

void OrviUnit::plug()
{
    a_.plug();
    b_.plug();
}

} // namespace sonavix::emu
