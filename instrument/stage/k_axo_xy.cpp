// The interpolated X/Y move and the command test.
#include "instrument/stage/axo_move_scope.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"

#include <cmath>
#include <cstdlib>

namespace {
int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
} // namespace

bool Taxo::xy_part(int r, int fail_start, int fail_wait, int& steps)
{
    // move_xy loads step count and speed once for all packets. The caller's codes replace those of
    // start_move and wait_move_end, to name the phase that failed; after a failed wait the counter
    // supplies the steps of the broken packet.
    if (!start_move(r)) {
        ferr = fail_start;
        return false;
    }
    if (!wait_move_end()) {
        ferr = fail_wait;
        int n = 0;
        if (read_counter(n))
            steps += n;
        return false;
    }
    steps += xy_stepsize;
    return true;
}

int Taxo::move_xy(std::uint8_t speed, int xweg, int yweg, int* pmovx, int* pmovy)
{
    if (inmove)
        return axo_err_busy;
    TaxoMoveScope scope(*this);
    const std::int32_t x0 = faktpos[0];
    const std::int32_t y0 = faktpos[1];
    if (pmovx)
        *pmovx = 0;
    if (pmovy)
        *pmovy = 0;
    // Has to come before inmove is set, as move_it would refuse otherwise; it also keeps zero out
    // of the division for k.
    if (xweg == 0 || yweg == 0) {
        if (xweg != 0)
            return move_it(speed, 1, xweg, pmovx);
        return move_it(speed, 2, yweg, pmovy);
    }
    const double mdx = ax(1).mindist;
    const double mdy = ax(2).mindist;
    const double fx = xweg / mdx;
    const double fy = yweg / mdy;
    const auto sx = static_cast<std::int64_t>(std::trunc(fx));
    const auto sy = static_cast<std::int64_t>(std::trunc(fy));
    // k is the number of X steps per Y step: with 10000 nm per step on both axes, 3000000 by
    // 1000000 nm gives 300 and 100 steps, so k = 3.
    const double k = std::fabs(fx / fy);
    const int rx = sign(xweg);
    const int ry = 2 * sign(yweg);

    ferr = 0;
    inmove = true;
    bool well = true;
    if (!axes_enabled(1, true) || !axes_enabled(2, true)) {
        ferr = axo_err_fix_current;
        well = false;
    } else if (!send_speed(speed, 1)) {
        ferr = axo_err_speed;
        well = false;
    } else if (!send_count(axo_cmd::step_count, xy_stepsize)) {
        ferr = axo_err_step_size;
        well = false;
    }
    auto going = [&] { return well && !movecanceled; };
    int xs = 0;
    int ys = 0;
    // The axis with fewer steps leads by one packet and the other catches up. With k = 3, sy = 100
    // and xy_stepsize 10, each Y packet is followed by three X packets until ys = 100 and xs =
    // 300. The first packet goes out even when the way is shorter; the rest move below then runs
    // back.
    if (well && k >= 1) {
        do {
            show_pos();
            well = xy_part(ry, axo_err_xy_send_large_y, axo_err_xy_wait_large_y, ys);
            while (going() && xs < k * ys) {
                well = xy_part(rx, axo_err_xy_send_small_x, axo_err_xy_wait_small_x, xs);
                process_events();
            }
        } while (going() && std::llabs(sy) >= ys + xy_stepsize);
    } else if (well) {
        do {
            show_pos();
            well = xy_part(rx, axo_err_xy_send_large_x, axo_err_xy_wait_large_x, xs);
            while (going() && ys < xs / k) {
                well = xy_part(ry, axo_err_xy_send_small_y, axo_err_xy_wait_small_y, ys);
                process_events();
            }
        } while (going() && std::llabs(sx) >= xs + xy_stepsize);
    }
    // Cleared before the rest moves, which go through move_it and would be refused as busy.
    inmove = false;
    if (movecanceled)
        ferr = axo_err_cancel_xy;

    if (ferr == 0) {
        // What whole packets left over, or a negative value after an overshoot, which reverses the
        // move. 3050000 wanted and 3000000 made leave 50000 nm; a rest within one step is left
        // alone.
        const std::int64_t rest_x = std::llabs(xweg) - std::llabs(std::int64_t{faktpos[0]} - x0);
        if (std::llabs(rest_x) > mdx) {
            const int e = move_it(speed, 1, static_cast<int>(sign(xweg) * rest_x), nullptr);
            if (e != 0)
                ferr = e + 1000;
        }
    }
    if (ferr == 0) {
        const std::int64_t rest_y = std::llabs(yweg) - std::llabs(std::int64_t{faktpos[1]} - y0);
        if (std::llabs(rest_y) > mdy) {
            const int e = move_it(speed, 2, static_cast<int>(sign(yweg) * rest_y), nullptr);
            if (e != 0)
                ferr = e + 1001;
        }
    }
    const int result = ferr;
    if (result == 0) {
        const std::int64_t dev_x = std::llabs(std::llabs(xweg) - std::llabs(std::int64_t{faktpos[0]} - x0));
        const std::int64_t dev_y = std::llabs(std::llabs(yweg) - std::llabs(std::int64_t{faktpos[1]} - y0));
        if (dev_x > mdx)
            ferr = axo_err_rest_x_xy;
        if (dev_y > mdy)
            ferr = axo_err_rest_y_xy;
    }
    show_erg();
    return result;
}

bool Taxo::test()
{
    views_->show_status(nosend); // clears the choice
    // Loads the speed and 100 steps for axis 1 but starts no move; the first failing step gives
    // the code and skips the others.
    int code = 0;
    if (get_MCstatus() != mc_poll)
        code = axo_err_wrong_state;
    if (!code && !axes_current(views_->full_current()))
        code = axo_err_full_current;
    if (!code) {
        ax(1).reduced = false;
        if (!axes_enabled(1, true))
            code = axo_err_fix_current;
    }
    if (!code && !send_speed(100, 1))
        code = axo_err_speed;
    if (!code && !send_count(axo_cmd::step_count, 100))
        code = axo_err_step_number;
    if (code)
        ferr = code;
    show_erg();
    return code == 0;
}
