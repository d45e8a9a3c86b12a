/*
 * Works out, without any window, the circle files' names, the auto-save timer's interval and the
 * row counts the trigger test expects. The clock source is one static shared by circle_now() and
 * its setter; the planners keep no state and report failure through ok.
 */
#include "app/orvi/orvi_service_rules.h"

#include "instrument/stage/k_axo.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace orvi_service {

namespace {

std::function<QDateTime()>& now_source()
{
    static std::function<QDateTime()> f;
    return f;
}

// Whole seconds below this excess count as exact: the auto-save time is a value on a grid of
// 1e-10 minutes, so time * 60 carries noise of a few 1e-9 s.
constexpr double second_slack = 1e-6;

} // namespace

QString circle_file_name(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy_HH.mm.ss")) + QStringLiteral(".cir");
}

QDateTime circle_now()
{
    const auto& f = now_source();
    return f ? f() : QDateTime::currentDateTime();
}

void set_circle_now_source(std::function<QDateTime()> source) { now_source() = std::move(source); }

autosave_period plan_autosave(double minutes, double ring_seconds)
{
    autosave_period r;
    r.minutes = minutes;
    // With 1 minute and a ring of 90 seconds the time is raised to 1.5 minutes, giving 90000 ms.
    if (minutes < ring_seconds / 60) {
        r.minutes = ring_seconds / 60;
        r.raised = true;
    }
    const double s = std::ceil(r.minutes * 60 - second_slack);
    // Rejects values that are not finite and periods whose milliseconds would overflow an int.
    r.ok = std::isfinite(s) && s >= ring_seconds - second_slack && s * 1000 <= 2147483647.0;
    if (r.ok)
        r.interval_ms = static_cast<int>(s * 1000);
    return r;
}

trigger_plan plan_trigger(double length_mm, double step_mm, bool left, int mindist)
{
    trigger_plan p;
    auto nm = [](double mm) {
        const double v = std::nearbyint(mm * 1000000);
        // The limits are symmetric, so changing the sign for a path to the left cannot overflow.
        return static_cast<int>(std::fmax(std::fmin(v, 2147483647.0), -2147483647.0));
    };
    p.L_nm = nm(length_mm) * (left ? -1 : 1);
    p.A_nm = nm(step_mm);
    p.sL = Taxo::weg_to_sw(mindist, p.L_nm);
    p.sA = Taxo::weg_to_sw(mindist, p.A_nm);
    if (p.A_nm == 0 || p.sA == 0)
        return p;
    // A path of 80 mm in steps of 0.5 mm gives 160 rows.
    p.e1 = static_cast<float>(std::fabs(double(p.L_nm) / p.A_nm));
    p.e2 = static_cast<float>(std::fabs(double(p.sL) / p.sA));
    if (p.e2 == 0)
        return p;
    p.scan_fak = p.e1 / p.e2;
    p.ok = true;
    return p;
}

} // namespace orvi_service
