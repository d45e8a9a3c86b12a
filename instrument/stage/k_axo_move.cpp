// Moves, currents and the trigger output of the stage.
#include "instrument/stage/axo_move_scope.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"

#include "platform/clock/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr float purge_pause_us = 200;
constexpr float switch_off_pause_us = 50000;

int sign(std::int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Nanometres in 32 bits reach about 2.147 m either way; beyond that the value stops at the limit
// instead of wrapping.
std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

bool valid_axis(int a) { return a >= 1 && a <= 3; }
} // namespace

// --- currents and settings --------------------------------------------------------------------

bool Taxo::axes_current(bool full)
{
    if (!link_ready()) {
        ferr = axo_err_open_allcurrent;
        views_->show_vollstrom(-1);
        return false;
    }
    clearReceivefifo();
    const bool ok = send_expect(full ? axo_cmd::full_current : axo_cmd::half_current, mc_poll);
    if (ok)
        vollstrom = full;
    views_->show_vollstrom(ok ? (full ? 0 : 1) : -1);
    return ok;
}

bool Taxo::send_axis_switch(std::uint8_t achse, bool an, std::uint8_t on_cmd)
{
    link_ready();
    clearReceivefifo();
    if (!an)
        oti.Pause(switch_off_pause_us, false);
    // Axis 2 off with on_cmd 9 gives 10 + 2 = 12; axis 3 on with on_cmd 23 gives 23 + 4 = 27.
    const auto cmd = static_cast<std::uint8_t>((an ? on_cmd : on_cmd + 1) + 2 * (achse - 1));
    return send_expect(cmd, mc_poll);
}

bool Taxo::axes_enabled(std::uint8_t achse, bool an)
{
    if (!valid_axis(achse))
        return false;
    if (!send_axis_switch(achse, an, 9)) {
        ferr = axo_err_fix_current;
        return false;
    }
    // The flag changes after the controller has confirmed. Enabling then sends the stored
    // reduction again, so a caller that wants unreduced current clears reduced first, as
    // prepare_move does.
    r_axis& a = ax(achse);
    a.enabled = an;
    if (a.enabled)
        axes_stromreduce(achse, a.reduced);
    show_current();
    return true;
}

bool Taxo::axes_stromreduce(std::uint8_t achse, bool an)
{
    if (!valid_axis(achse))
        return false;
    const bool ok = send_axis_switch(achse, an, 23);
    if (ok)
        ax(achse).reduced = an;
    show_currentreduce();
    return ok;
}

bool Taxo::set_stepsize(int achse)
{
    // The command is built at each call, so the retry uses the changed index: axis 3 with index 1
    // gives stepsize_x + 5, after the fallback stepsize_x + 4.
    auto cmd = [&] { return static_cast<std::uint8_t>(axo_cmd::stepsize_x + 2 * (achse - 1) + ax(achse).stepsizeindex); };
    if (send_expect(cmd(), mc_poll))
        return true;
    ax(achse).stepsizeindex = 0;
    calc_resolutions();
    return send_expect(cmd(), mc_poll);
}

bool Taxo::send_speed(int p, int achse)
{
    // The value stays in fspeed, which move_to_zero uses later. The command byte is answered with
    // mc_poll and its data bytes with mc_data; the first wrong answer ends the sequence.
    if (p < 2)
        p = 1;
    fspeed = static_cast<std::uint8_t>(std::clamp(p, 0, 255));
    const speed_bytes b = speed_timing(ax(achse).minpause, fspeed, speedfak);
    return send_expect(axo_cmd::speed, mc_poll) && send_expect(b.coarse, mc_data) && send_expect(b.fine, mc_data);
}

bool Taxo::send_count(std::uint8_t cmd, std::int64_t n)
{
    // Zero and negative counts are refused, and int_to_bytes3 cuts counts above 16777215. Example:
    // 1000 is sent as 232, 3, 0 after the command byte.
    if (n <= 0)
        return false;
    std::uint8_t b[3];
    int_to_bytes3(n, b);
    if (cmd == axo_cmd::step_count) {
        lib.fill(0);
        std::copy(b, b + 3, lib.begin());
    }
    return send_expect(cmd, mc_poll) && send_expect(b[0], mc_data) && send_expect(b[1], mc_data) &&
           send_expect(b[2], mc_data);
}

bool Taxo::trigger_on(bool an) { return send_expect(an ? axo_cmd::trigger_on : axo_cmd::trigger_off, mc_poll); }

bool Taxo::trigger_weg(int achse, int weg)
{
    if (!valid_axis(achse))
        return false;
    return trigger_sw(weg_to_sw(ax(achse).mindist, weg));
}

bool Taxo::trigger_sw(int sw) { return send_count(axo_cmd::trigger_spacing, sw); }

// --- moves ------------------------------------------------------------------------------------

bool Taxo::eps(int richtachse) const
{
    const int a = std::abs(richtachse);
    if (!valid_axis(a))
        return false;
    const r_axis& x = ax(a);
    // The flags are those of the last read_endswitches. Signed axis number times direction picks
    // the switch ahead of the move: -2 on an axis with direction -1 gives 2, hence endswitch[0].
    return richtachse * x.direction >= 1 ? x.endswitch[0] : x.endswitch[1];
}

bool Taxo::start_move(int r)
{
    bool started = false;
    const int a = std::abs(r);
    // Without a fresh switch state the start would be blind.
    if (read_endswitches()) {
        if (eps(r)) {
            ferr = axo_err_end_position;
        } else {
            // Positive q gives the odd commands and negative q the even ones: 2 becomes 3, -2
            // becomes 4. A direction of 0 leaves cmd at 0.
            const int q = valid_axis(a) ? r * ax(a).direction : 0;
            std::uint8_t cmd = 0;
            if (q >= 1 && q <= 3)
                cmd = static_cast<std::uint8_t>(2 * q - 1);
            else if (q <= -1 && q >= -3)
                cmd = static_cast<std::uint8_t>(-2 * q);
            if (cmd == 0) {
                ferr = axo_err_direction;
            } else if (!send_expect(cmd, mc_poll)) {
                ferr = axo_err_start;
            } else {
                // A short move may be over before the status query arrives; the step counter
                // then tells what it did.
                const TMCS s = get_MCstatus();
                started = s == mc_pcf || s == mc_poll;
            }
        }
    }
    if (started) {
        // losposi keeps the start position from which get_livepos counts. After a failed start
        // last_rachse is 0 instead, so wait_move_end books no steps.
        last_rachse = r;
        losposi = faktpos[static_cast<std::size_t>(a - 1)];
        newstart = false;
    } else {
        last_rachse = 0;
    }
    return started;
}

int Taxo::poll_move()
{
    // A cancel request is carried out before the status is asked. Of the results, 1 alone means
    // moving; 0 is idle and negatives are other states.
    if (dll_movecancel)
        move_stop();
    int p;
    switch (get_MCstatus()) {
    case mc_poll: p = 0; break;
    case mc_pcf: p = 1; break;
    case mc_data: p = -1; break;
    case mc_noconn: p = -2; break;
    case mc_undef: p = -3; break;
    default: p = -4; break;
    }
    fire(onaktpos);
    return p;
}

bool Taxo::wait_move_end()
{
    int p;
    do {
        process_events();
        p = poll_move();
    } while (p > 0);
    bool result = false;
    bool at_switch = false;
    if (p == 0) {
        // Idle alone does not mean success: the switches are read afresh, and an end switch in the
        // direction of travel makes the result false.
        read_endswitches();
        at_switch = eps(last_rachse);
        result = !at_switch;
    }
    show_eps();
    int n = 0;
    // Booked even when the wait failed, so the position follows the steps really made. The product
    // can exceed 32 bits, as n reaches 16777215. Example: last_rachse -2, n = 400 and mindist
    // 15000 lower Y by 6000000 nm.
    if (read_counter(n) && last_rachse != 0) {
        const int a = std::abs(last_rachse);
        auto& pos = faktpos[static_cast<std::size_t>(a - 1)];
        pos = clamp32(pos + std::int64_t{sign(last_rachse)} * n * ax(a).mindist);
    }
    if (at_switch)
        ferr = axo_err_end_position;
    return result;
}

int Taxo::prepare_move(std::uint8_t speed, std::uint8_t achse, int n)
{
    // The first failure stops the chain and its code is returned. Speed comes after the step size
    // because set_stepsize may recalculate minpause, from which send_speed takes its bytes.
    int code = 0;
    if (!link_ready())
        code = -1;
    if (!code && !send_init())
        code = -2;
    if (!code && !valid_axis(achse))
        code = axo_err_no_axis;
    if (!code && !set_stepsize(achse))
        code = axo_err_step_size;
    if (!code && !axes_current(views_->full_current()))
        code = axo_err_full_current;
    if (!code) {
        ax(achse).reduced = false;
        if (!axes_enabled(achse, true))
            code = axo_err_fix_current;
    }
    if (!code && !send_speed(speed, achse))
        code = axo_err_speed;
    if (!code && !send_count(axo_cmd::step_count, n))
        code = axo_err_step_number;
    return code;
}

int Taxo::move_it(std::uint8_t speed, std::uint8_t achse, int weg, int* pmoved)
{
    if (inmove || dll_movecancel)
        return axo_err_busy;
    TaxoMoveScope scope(*this);
    const bool valid = valid_axis(achse);
    const int n = valid ? weg_to_sw(ax(achse).mindist, weg) : 0;
    // An invalid axis goes on with n = 0, so that prepare_move reports it; a valid one with no
    // step to make ends here, and *pmoved stays untouched.
    if (valid && n == 0)
        return 0;
    try {
        clearReceivefifo();
        oti.Pause(purge_pause_us, false);
        last_speed = 0;
        inmove = true;
        const std::int32_t p0 = valid ? faktpos[achse - 1u] : 0;
        const int s = sign(weg);
        int result = prepare_move(speed, achse, n);
        if (result == 0) {
            ferr = 0;
            if (start_move(achse * s)) {
                auto& clk = sonavix::active_clock();
                const std::int64_t t0 = clk.now_us();
                const bool ok = wait_move_end();
                const std::int64_t dt = clk.now_us() - t0;
                // nm per us equals mm/s: 2000000 nm in 800000 us are 2.5.
                if (dt != 0)
                    last_speed = std::fabs(static_cast<double>(faktpos[achse - 1u] - p0)) / static_cast<double>(dt);
                if (!ok && ferr == 0)
                    ferr = axo_err_wait_end;
            }
            // A cancel outranks the other codes, since move_stop has put its own code into ferr
            // and the end of the wait may add another.
            if (movecanceled)
                ferr = axo_err_cancel;
            result = ferr;
        }
        if (pmoved)
            *pmoved = valid ? faktpos[achse - 1u] - p0 : 0;
        if (valid && views_->reduce_after_moving())
            axes_stromreduce(achse, true);
        ferr = result;
        // inmove is still set here, so a move asked for by these handlers is refused; the onaktpos
        // fired after it is cleared may start one.
        show_erg();
        inmove = false;
        fire(onaktpos);
        return result;
    } catch (...) {
        inmove = false;
        return ferr;
    }
}

int Taxo::move_los(std::uint8_t speed, std::uint8_t achse, int weg)
{
    if (inmove)
        return axo_err_busy;
    TaxoMoveScope scope(*this);
    const bool valid = valid_axis(achse);
    const int n = valid ? weg_to_sw(ax(achse).mindist, weg) : 0;
    if (valid && n == 0)
        return 0;
    clearReceivefifo();
    oti.Pause(purge_pause_us, false);
    last_speed = 0;
    inmove = true;
    // inmove covers the start alone. The caller follows the running move with ende_fahren and
    // get_livepos; the position is not advanced here.
    const int code = prepare_move(speed, achse, n);
    if (code == 0) {
        ferr = 0;
        start_move(achse * sign(weg));
        if (movecanceled)
            ferr = axo_err_cancel;
    } else {
        ferr = code;
    }
    show_erg();
    inmove = false;
    return ferr;
}

bool Taxo::ende_fahren()
{
    const int p = poll_move();
    // eps uses stored flags, which poll_move does not refresh; update_eps between calls brings a
    // switch reached on the way into view.
    const bool at_switch = eps(last_rachse);
    if (p == 1 && !at_switch)
        return false;
    if (at_switch)
        ferr = axo_err_end_position;
    return true;
}

int Taxo::get_livepos()
{
    int n = 0;
    if (!read_counter(n))
        return 0;
    const int a = std::abs(last_rachse);
    if (!valid_axis(a))
        return 0;
    // The position is rebuilt from losposi, so repeated calls do not add up: losposi 1000000 with
    // 50 forward steps of 15000 gives 1750000, and 750000 is returned. After set_zero newstart
    // holds the progress at 0, whatever the counter says.
    const std::int64_t progress = newstart ? 0 : std::int64_t{sign(last_rachse)} * n * ax(a).mindist;
    faktpos[static_cast<std::size_t>(a - 1)] = clamp32(losposi + progress);
    return clamp32(progress);
}

bool Taxo::move_to(std::uint8_t speed, const int3arr& zpos)
{
    TaxoMoveScope scope(*this);
    for (std::uint8_t a = 1; a <= 3; ++a)
        if (!ax(a).enabled)
            axes_enabled(a, true);
    std::array<std::int64_t, 3> d{};
    for (std::size_t i = 0; i < 3; ++i)
        d[i] = std::int64_t{zpos[i]} - faktpos[i];
    int first = 0;
    for (std::uint8_t a = 1; a <= 3; ++a) {
        if (movecanceled)
            break;
        int e = 0;
        if (d[a - 1u] != 0)
            e = move_it(speed, a, clamp32(d[a - 1u]), nullptr);
        if (views_->reduce_after_moving())
            axes_stromreduce(a, true);
        // An axis that fails does not stop the ones after it, and the first code is reported; a
        // cancel ends the loop.
        if (e != 0 && first == 0)
            first = e;
    }
    if (first == 0)
        return true;
    ferr = first;
    return false;
}

bool Taxo::move_to_zero()
{
    movecanceled = false;
    return move_to(fspeed, int3arr{0, 0, 0});
}

bool Taxo::move2zero()
{
    movecanceled = false;
    return move_to(100, int3arr{0, 0, 0});
}

int Taxo::move_stop()
{
    int code;
    // States other than idle and moving get the link reopened and the controller reset.
    // movecanceled is set in each case, so move_to also ends between two axes.
    switch (get_MCstatus()) {
    case mc_poll: code = axo_stop_idle; break;
    case mc_pcf: code = send_expect(axo_cmd::stop, mc_pcf) ? axo_stop_ok : axo_stop_failed; break;
    default:
        reopen();
        MC_reset();
        code = axo_stop_reset;
        break;
    }
    ferr = code;
    movecanceled = true;
    return code;
}

void Taxo::set_zero()
{
    newstart = true;
    losposi = 0;
    faktpos = {0, 0, 0};
    show_pos();
}

void Taxo::setpos(double x, double y, double z)
{
    faktpos = {clamp32(static_cast<std::int64_t>(std::nearbyint(x * 1000000))),
               clamp32(static_cast<std::int64_t>(std::nearbyint(y * 1000000))),
               clamp32(static_cast<std::int64_t>(std::nearbyint(z * 1000000)))};
}

bool Taxo::move_to_endlagen()
{
    TaxoMoveScope scope(*this);
    movecanceled = false;
    constexpr int travel = 100 * 1000000;
    // eps needs fresh flags before the first loop. A leg is at most 100 mm and repeats until the
    // switch is reached; move_it then returns the end-position code, so the break is the normal
    // way out. Z finishes before Y and X start.
    if (read_endswitches()) {
        while (!eps(+3))
            if (move_it(static_cast<std::uint8_t>(ax(3).vposi), 3, +travel, nullptr) != 0)
                break;
        while (!eps(-2))
            if (move_it(static_cast<std::uint8_t>(ax(2).vposi), 2, -travel, nullptr) != 0)
                break;
        while (!eps(-1))
            if (move_it(static_cast<std::uint8_t>(ax(1).vposi), 1, -travel, nullptr) != 0)
                break;
    }
    return eps(+3) && eps(-2) && eps(-1);
}
