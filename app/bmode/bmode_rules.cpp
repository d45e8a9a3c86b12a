/*
 * Turns a scan's width, line distance and stage resolution into line, step and pulse counts, and
 * judges the finished run. The plan comes from quantities, which the continuous and step-and-shoot
 * helpers build on; the pulse and ring helpers take its result. The functions share no state, so
 * the order of calls matters just where one takes another's result.
 */
#include "app/bmode/bmode_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace bmode {

namespace {

int to_int(double v)
{
    // Casting a double outside int's range is undefined, and std::clamp lets NaN through, so
    // non-finite values become 0 first. The cast truncates; callers round beforehand.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

run_quantities quantities(double width_mm, double line_mm, int nm_per_step)
{
    run_quantities q;
    const double ratio = line_mm != 0 ? std::nearbyint(width_mm / line_mm) : 0.0;
    q.lines = to_int(std::fabs(ratio) + 1);
    if (width_mm != 0 && nm_per_step != 0)
        q.steps = to_int(std::fabs(std::nearbyint(std::nearbyint(width_mm * 1000000) / nm_per_step)));
    // 100 mm at 1 mm lines and 1000 nm per step: 101 lines, 100000 steps, spacing 1000.
    q.spacing = q.lines > 1 ? q.steps / (q.lines - 1) : q.steps;
    return q;
}

run_quantities continuous_quantities(double width_mm, double line_mm, int nm_per_step, bool* raised)
{
    run_quantities q = quantities(width_mm, line_mm, nm_per_step);
    const bool up = q.lines < ring_min_rows;
    if (up) {
        q.lines = ring_min_rows;
        // A 4 mm path with 1 mm lines and 4000 steps rises from 5 to 10 lines; spacing falls from
        // 1000 to 444.
        q.spacing = q.steps / (q.lines - 1);
    }
    if (raised)
        *raised = up;
    return q;
}

int free_ring_rows(double prf_hz, double seconds, int channels)
{
    return to_int(std::nearbyint(prf_hz * seconds / std::max(1, channels)));
}

int continuous_pulses(const run_quantities& q)
{
    // Truncated spacing can yield more pulses than lines: 19 steps over 11 lines give spacing 1
    // and 20 pulses. 64 bits keep the + 1 from overflowing.
    const std::int64_t pulses = q.spacing > 0 ? std::int64_t{q.steps} / q.spacing + 1 : q.lines;
    return static_cast<int>(std::min<std::int64_t>(pulses, std::numeric_limits<int>::max()));
}

int continuous_ring_rows(const run_quantities& q)
{
    return std::max({continuous_pulses(q), q.lines, ring_min_rows});
}

long long replay_row(double travel_mm, int index, double row_travel_mm, long long rows, bool repeat)
{
    if (rows <= 0)
        return -1;
    double r = index;
    if (row_travel_mm > 0 && std::isfinite(row_travel_mm))
        r = std::nearbyint(std::fabs(travel_mm) / row_travel_mm);
    // Far beyond any file: also what a NaN travel gives.
    if (!(r >= 0 && r < 9e18))
        return -1;
    const auto row = static_cast<long long>(r);
    if (row < rows)
        return row;
    return repeat ? row % rows : -1;
}

std::vector<int> shoot_positions(double width_mm, double line_mm, int direction)
{
    const run_quantities q = quantities(width_mm, line_mm, 1);
    const int step = to_int(std::nearbyint((direction < 0 ? -1 : 1) * line_mm * 1000000));
    std::vector<int> p;
    p.reserve(static_cast<std::size_t>(q.lines));
    for (int k = 0; k < q.lines; ++k)
        p.push_back(to_int(double(k) * step));
    return p;
}

// Of 101 lines, 91 rows pass and 90 fail, the limit being 90.9.
bool too_many_lost(int rows, int lines) { return rows < lines - lines / 10.0; }

bool path_short(double reached_mm, double width_mm) { return reached_mm + 0.1 < width_mm; }

QString state_text(int state)
{
    switch (state) {
    case st_ok: return QStringLiteral("Ok, scan finished");
    case st_move: return QStringLiteral("error moving the path");
    case st_measure: return QStringLiteral("error during measurement");
    case st_lost: return QStringLiteral("more than 10% Ascans lost!");
    case st_short: return QStringLiteral("not the complete path was moved!\r(check end point switch)");
    case st_canceled: return QStringLiteral("scan canceled");
    default: return {};
    }
}

QString state_report(int state)
{
    if (state == st_ok)
        return state_text(state) + QStringLiteral("\rmoving back to start point");
    return QStringLiteral("error: ") + QString::number(state) + QStringLiteral("\r") + state_text(state) +
           QStringLiteral("\rNow moving back to start point");
}

} // namespace bmode
