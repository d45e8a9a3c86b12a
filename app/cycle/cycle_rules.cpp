/*
 * Decides when the measuring cycle displays, warns, recovers and ticks. The functions keep no
 * state: counts and earlier values come in as arguments, and the caller stores what is returned.
 */
#include "app/cycle/cycle_rules.h"

#include <algorithm>
#include <cmath>

namespace cycle {

bool frame_due(double dt_us, double frame_rate_hz)
{
    if (!(frame_rate_hz > 0))
        return false;
    // At 10 Hz the period is 100000 us, and 91000 us already pass: 91000 + 9100 = 100100.
    return dt_us + dt_us / 10.0 >= 1000000.0 / frame_rate_hz;
}

MissOutcome judge_fetch(int count, int danz, bool external_trigger, bool scan_active, int miss_count)
{
    MissOutcome o;
    if (count == danz) {
        o.miss_count = 0;
        o.close_message = true;
        return o;
    }
    o.miss_count = miss_count + 1;
    // Without a trigger pulse there is nothing to fetch, so this branch returns before the
    // recovery.
    if (external_trigger) {
        if (o.miss_count > 5)
            o.text = 1;
        return o;
    }
    if (!scan_active) {
        // An empty fetch (-1) is also below danz, so the first two report 3 and the third reports
        // 2.
        if (count < 0 && o.miss_count > 2)
            o.text = 2;
        else if (count < danz)
            o.text = 3;
    }
    if (o.miss_count > 5) {
        o.recover = true;
        // After an attempt the count starts again, so the next one comes five misses later.
        o.miss_count = 0;
    }
    return o;
}

int snap_frame_rate(int prf, int old_rate, int requested, int max_rate)
{
    if (prf <= 0)
        return old_rate;
    const int step = requested - old_rate;
    double candidate = old_rate;
    int snapped = old_rate;
    // Bounded: the candidate leaves 1..prf after at most prf steps.
    for (int guard = 0; guard <= prf + 1; ++guard) {
        // Example with prf 1000, old 100, requested 101: candidates 101 to 105 round to divisor
        // 10, which is 100 again; 106 gives 9.43, divisor 9 and 111.
        candidate += step;
        // A candidate of 0 or below divides by nothing sensible: the divisor stays in 1..prf.
        const double q = candidate > 0 ? prf / candidate : prf;
        const int n = static_cast<int>(std::clamp(std::nearbyint(q), 1.0, static_cast<double>(prf)));
        snapped = static_cast<int>(std::nearbyint(static_cast<double>(prf) / n));
        if (snapped != old_rate || step == 0 || candidate < 1 || candidate > prf)
            break;
    }
    return snapped > max_rate ? old_rate : snapped;
}

int display_change_level(const DisplayParams& now, const DisplayParams& before)
{
    if (now.begin != before.begin || now.end != before.end)
        return 4;
    if (now.samplerate != before.samplerate)
        return 3;
    if (now.units != before.units)
        return 2;
    if (now.svel != before.svel)
        return 1;
    return 0;
}

int timer_interval_ms(double frame_rate_hz)
{
    if (!(frame_rate_hz > 0))
        return 1000;
    // Five ticks per frame period: 25 Hz gives 1000 / 125 = 8 ms.
    const double ms = std::nearbyint(1000.0 / (5.0 * frame_rate_hz));
    return std::max(1, static_cast<int>(ms));
}

} // namespace cycle
