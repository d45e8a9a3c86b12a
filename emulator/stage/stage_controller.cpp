#include "emulator/stage/stage_controller.h"

#include "platform/clock/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonavix::emu {

namespace {
constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

std::uint8_t nibbles(std::uint8_t b) { return static_cast<std::uint8_t>((b & 0x0F) + (b >> 4)); }

std::vector<std::uint8_t> three(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>((u >> 8) & 0xFF),
            static_cast<std::uint8_t>((u >> 16) & 0xFF)};
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// Clock time (whole us) at which step k of a move started at t0 is done; its trigger pulse is
// dated the same.
std::int64_t step_done_at(std::int64_t t0, double period, std::int64_t k)
{
    return t0 + std::llround(static_cast<double>(k) * period);
}

// Steps done by clock time t: the largest k whose step_done_at is not after t, so that a shot
// dated by its pulse sees the axis at that pulse's step.
std::int64_t steps_done_by(std::int64_t t0, double period, std::int64_t t)
{
    if (t < t0 || !(period > 0))
        return 0;
    auto k = static_cast<std::int64_t>(std::floor(static_cast<double>(t - t0) / period));
    while (step_done_at(t0, period, k + 1) <= t)
        ++k;
    while (k > 0 && step_done_at(t0, period, k) > t)
        --k;
    return k;
}
} // namespace

bool StageAxis::switch_active(int idx) const
{
    if (forced[static_cast<std::size_t>(idx)])
        return *forced[static_cast<std::size_t>(idx)];
    return idx == 0 ? position >= limit_plus : position <= limit_minus;
}

StageController::StageController(std::string serial, std::string description, std::uint32_t location)
    : port_(*this, PortIdentity{std::move(serial), std::move(description), location, FT_DEVICE_232R, 0x04036001})
{
}

StageController::~StageController() = default;

double StageController::period_us() const { return coarse_ * 50 + fine_ * 0.3255 + 6; }

std::uint8_t StageController::switch_bits() const
{
    std::uint8_t bits = 0;
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 2; ++i)
            if (axes[static_cast<std::size_t>(a)].switch_active(i))
                bits = static_cast<std::uint8_t>(bits | (1u << (2 * a + i)));
    return bits;
}

void StageController::force_switch(int axis, int idx, std::optional<bool> on)
{
    const std::int64_t now = active_clock().now_us();
    settle(now);
    axes[static_cast<std::size_t>(axis)].forced[static_cast<std::size_t>(idx)] = on;
    if (move_.axis == axis) {
        const std::int64_t rest = step_limit(axes[static_cast<std::size_t>(axis)], move_.dir, move_.micro);
        move_.limit = rest == unlimited ? unlimited : move_.done + rest;
        settle(now);
    }
}

std::int64_t StageController::step_limit(const StageAxis& a, int dir, std::int64_t micro) const
{
    const int idx = dir > 0 ? 0 : 1;
    if (a.forced[static_cast<std::size_t>(idx)])
        return *a.forced[static_cast<std::size_t>(idx)] ? 0 : unlimited;
    if (!a.current_on)
        return unlimited; // the axis stands still, its switch never comes
    if (dir > 0)
        return a.position >= a.limit_plus ? 0 : ceil_div(a.limit_plus - a.position, micro);
    return a.position <= a.limit_minus ? 0 : ceil_div(a.position - a.limit_minus, micro);
}

void StageController::advance_to(std::int64_t now_us) { settle(now_us); }

void StageController::advance(TimedPort&, std::int64_t now_us) { settle(now_us); }

void StageController::received(TimedPort&, const std::uint8_t* data, std::size_t n, std::int64_t now_us)
{
    for (std::size_t i = 0; i < n; ++i)
        byte(data[i], std::max(now_us, restart_end_));
}

void StageController::rts_changed(TimedPort& port, bool on)
{
    if (rts_ && !on) {
        const std::int64_t now = active_clock().now_us();
        settle(now);
        port.drop_output();
        restart();
        restart_end_ = now + restart_us;
    }
    rts_ = on;
}

std::uint32_t StageController::modem_status(const TimedPort&) const
{
    return active_clock().now_us() < restart_end_ ? 0u : FT_MODEM_CTS;
}

void StageController::restart()
{
    end_move();
    move_ = Move{};
    state_ = StageState::poll;
    init_state_ = 2;
    full_current_ = true;
    coarse_ = 1;
    fine_ = 135;
    step_count_ = 0;
    counter_ = 0;
    trigger_on_ = false;
    trigger_spacing_ = 0;
    data_.clear();
    for (auto& a : axes) {
        a.current_on = false;
        a.reduced = false;
        a.full_step = false;
    }
    ++resets_;
}

void StageController::emit_pulse(std::int64_t at_us)
{
    pulses_.push_back(at_us);
    if (sink_)
        sink_->trigger_pulse(at_us);
}

void StageController::settle(std::int64_t t)
{
    if (move_.axis < 0 || t < move_.t0)
        return;
    const std::int64_t by_time = steps_done_by(move_.t0, move_.period, t);
    const std::int64_t end_steps = std::min(move_.target, move_.limit);
    const std::int64_t done = std::min(by_time, end_steps);
    if (!move_.manual && trigger_on_) {
        while (move_.next_pulse <= done) {
            emit_pulse(step_done_at(move_.t0, move_.period, move_.next_pulse));
            move_.next_pulse = trigger_spacing_ > 0 ? move_.next_pulse + trigger_spacing_ : unlimited;
        }
    }
    move_.done = done;
    if (!spans_.empty())
        spans_.back().done = done;
    counter_ = static_cast<std::int32_t>(std::min<std::int64_t>(done, 0xFFFFFF));
    if (move_.moves)
        axes[static_cast<std::size_t>(move_.axis)].position = move_.pos0 + move_.dir * done * move_.micro;
    if (done >= end_steps)
        end_move();
}

void StageController::end_move()
{
    if (move_.axis >= 0)
        log_.push_back({move_.axis, move_.dir, move_.done, move_.manual});
    move_.axis = -1;
    state_ = StageState::poll;
}

void StageController::start(int axis, int dir, std::int64_t steps, bool manual, std::int64_t t)
{
    StageAxis& a = axes[static_cast<std::size_t>(axis)];
    move_ = Move{};
    move_.axis = axis;
    move_.dir = dir;
    move_.manual = manual;
    move_.t0 = t;
    move_.period = period_us();
    move_.target = std::max<std::int64_t>(steps, 0);
    move_.micro = a.full_step ? 16 : 1;
    move_.moves = a.current_on;
    move_.pos0 = a.position;
    move_.limit = step_limit(a, dir, move_.micro);
    note_span();
    counter_ = 0;
    state_ = manual ? StageState::manual_move : StageState::pc_move;
    settle(t);
}

void StageController::note_span()
{
    constexpr std::size_t kept = 64;
    // A clock that went back (a test's fresh clock) starts a new timeline.
    if (!spans_.empty() && move_.t0 < spans_.back().t0)
        spans_.clear();
    if (spans_.size() >= kept)
        spans_.erase(spans_.begin());
    spans_.push_back({move_.axis, move_.dir, move_.t0, move_.period, move_.pos0, move_.micro, move_.moves, 0});
}

std::array<std::int64_t, 3> StageController::position_at(std::int64_t t_us) const
{
    std::array<std::int64_t, 3> p{axes[0].position, axes[1].position, axes[2].position};
    const std::int64_t now = active_clock().now_us();
    for (int axis = 0; axis < 3; ++axis) {
        for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
            if (it->axis != axis || it->t0 > now) // moves of an older timeline
                continue;
            if (t_us < it->t0) {
                p[static_cast<std::size_t>(axis)] = it->pos0;
                continue;
            }
            const std::int64_t steps = std::clamp<std::int64_t>(steps_done_by(it->t0, it->period, t_us), 0, it->done);
            p[static_cast<std::size_t>(axis)] = it->moves ? it->pos0 + it->dir * steps * it->micro : it->pos0;
            break;
        }
    }
    return p;
}

void StageController::start_manual_move(int axis, int motor_dir, std::int32_t steps)
{
    const std::int64_t now = active_clock().now_us();
    settle(now);
    start(axis, motor_dir >= 0 ? 1 : -1, steps, true, now);
}

void StageController::reply(std::uint8_t b, std::int64_t t, std::vector<std::uint8_t> extra)
{
    std::uint8_t check = nibbles(b);
    if (corrupt_replies > 0) {
        --corrupt_replies;
        check = static_cast<std::uint8_t>((check + 1) & 0x1F);
    }
    std::int64_t due = t + reply_delay_us;
    if (late_replies > 0) {
        --late_replies;
        due += late_by_us;
    }
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>((static_cast<unsigned>(state_) << 5) | check));
    out.insert(out.end(), extra.begin(), extra.end());
    port_.send_at(due, out.data(), out.size());
}

void StageController::byte(std::uint8_t b, std::int64_t t)
{
    trace_.push_back(b);
    if (silent)
        return;
    settle(t);
    if (state_ == StageState::data) {
        data_.push_back(b);
        reply(b, t);
        const std::size_t need = data_cmd_ == 7 ? 2 : 3;
        if (data_.size() >= need)
            data_complete(t);
        return;
    }
    command(b, t);
}

void StageController::data_complete(std::int64_t)
{
    if (data_cmd_ == 7) {
        coarse_ = data_[0];
        fine_ = data_[1];
    } else {
        const std::int32_t v = data_[0] | (data_[1] << 8) | (data_[2] << 16);
        if (data_cmd_ == 8)
            step_count_ = v;
        else
            trigger_spacing_ = v;
    }
    data_.clear();
    state_ = StageState::poll;
}

void StageController::command(std::uint8_t c, std::int64_t t)
{
    if (auto it = refuse.find(c); it != refuse.end() && it->second.times != 0) {
        if (it->second.times > 0)
            --it->second.times;
        const StageState keep = state_;
        state_ = static_cast<StageState>(it->second.state & 7);
        reply(c, t);
        state_ = keep;
        return;
    }
    if (c == 100) {
        reply(c, t);
        return;
    }
    if (state_ == StageState::pc_move) {
        if (c == 18) {
            reply(c, t, three(counter_));
        } else {
            reply(c, t);
            if (c == 20)
                end_move();
        }
        return;
    }
    if (state_ != StageState::poll) { // manual move: nothing but the state
        reply(c, t);
        return;
    }
    switch (c) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        reply(c, t);
        start((c - 1) / 2, (c % 2) ? 1 : -1, step_count_, false, t);
        break;
    case 7: case 8: case 38:
        reply(c, t);
        data_cmd_ = c;
        data_.clear();
        state_ = StageState::data;
        break;
    case 9: case 10: case 11: case 12: case 13: case 14:
        reply(c, t);
        axes[static_cast<std::size_t>((c - 9) / 2)].current_on = (c - 9) % 2 == 0;
        break;
    case 15:
        reply(c, t);
        init_state_ = 3;
        break;
    case 16: reply(c, t, {init_state_}); break;
    case 17: reply(c, t, {switch_bits()}); break;
    case 19: reply(c, t, three(counter_)); break;
    case 21: case 22:
        reply(c, t);
        full_current_ = c == 22;
        break;
    case 23: case 24: case 25: case 26: case 27: case 28:
        reply(c, t);
        axes[static_cast<std::size_t>((c - 23) / 2)].reduced = (c - 23) % 2 == 0;
        break;
    case 29: case 30: case 31: case 32: case 33: case 34:
        reply(c, t);
        axes[static_cast<std::size_t>((c - 29) / 2)].full_step = (c - 29) % 2 == 1;
        break;
    case 35: reply(c, t, {version}); break;
    case 36: case 37:
        reply(c, t);
        trigger_on_ = c == 36;
        break;
    default: reply(c, t); break; // unknown: acknowledged, nothing done
    }
}

} // namespace sonavix::emu
