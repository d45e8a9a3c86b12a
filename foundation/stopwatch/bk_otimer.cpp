#include "foundation/stopwatch/bk_otimer.h"

#include "platform/clock/clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {
// Longest stretch Pause sleeps before it looks at pending events again.
constexpr std::int64_t pause_slice_us = 1000;
} // namespace

o_timer::o_timer()
{
    init(0);
}

void o_timer::init(int diff_ms)
{
    internzeit = sonavix::active_clock().now_us();
    start = internzeit;
    difftime = diff_ms;
}

double o_timer::get_dt()
{
    const std::int64_t now = sonavix::active_clock().now_us();
    if (now < internzeit)
        internzeit = now;
    return static_cast<double>(now - internzeit) / frequency;
}

double o_timer::lz()
{
    return get_dt() * 1000000.0;
}

std::int64_t o_timer::laufz()
{
    return static_cast<std::int64_t>(get_dt() * 1000.0);
}

std::int64_t o_timer::lz_sec()
{
    return static_cast<std::int64_t>(get_dt());
}

bool o_timer::over_cont()
{
    return get_dt() * 1000.0 >= static_cast<double>(difftime);
}

bool o_timer::over()
{
    if (!over_cont())
        return false;
    init(static_cast<int>(difftime));
    return true;
}

void o_timer::set_mp(std::uint8_t nr)
{
    if (nr >= mark_count)
        return;
    mp_ms[nr] = laufz();
}

void o_timer::calc_deltas()
{
    for (int i = 0; i < mark_count; ++i)
        dmp[static_cast<std::size_t>(i)] = mp_ms[static_cast<std::size_t>(i)] - mp_ms[0];
}

void o_timer::Pause(float zeit, bool brk)
{
    sonavix::Clock& clock = sonavix::active_clock();
    const std::int64_t t0 = clock.now_us();
    for (;;) {
        if (brk && QCoreApplication::instance())
            QCoreApplication::processEvents();
        const double elapsed = static_cast<double>(clock.now_us() - t0);
        if (!(elapsed < zeit))
            return;
        // Sleep on the clock instead of spinning: frees the core, and a test's manual clock
        // moves on. With brk, come back for pending events at least every slice.
        auto rest = static_cast<std::int64_t>(std::ceil(zeit - elapsed));
        if (brk)
            rest = std::min(rest, pause_slice_us);
        clock.sleep_us(std::max<std::int64_t>(rest, 1));
    }
}
