/*
 * Keeps the shared scan state and links the stage, the ring buffer and the panel.
 * show_scanner_status gathers the stage's values and the scan globals into one scanner_view and
 * hands it to the panel. The row helpers work as a chain: pulses_of gives the rows a move should
 * yield, PulseAnchor estimates how many were lost at its start, and shift_scan_rows moves the
 * ring's rows by that number. A current switch the stage did not take at the end of a run is
 * remembered here and retried by refresh_scanner.
 */
#include "app/scanner/u_scanner.h"

#include "app/scanner/scanner_panel.h"
#include "foundation/controls/k_valuewins_base.h"
#include "foundation/ui/bk_omess.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"
#include "instrument/stagewin/axo_windows.h"
#include "platform/flatpanel/vcl_types.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

int scan_nr = 0;
int scan_last = 0;
double scan_starttime = -1.0;
int3arr scan_zpos{};
bool scan_cancel = false;

namespace {

// A function-local static is built on first use, so the source can be set or read even during
// static initialisation.
std::function<double()>& now_source()
{
    static std::function<double()> f;
    return f;
}

// Day 0 of the date-time.
QDate date_time_origin() { return QDate(1899, 12, 30); }

constexpr double ms_per_day = 86400000.0;

// The chosen item of a radio group, empty when none is chosen.
QString chosen_item(const Trg* rg)
{
    if (!rg)
        return {};
    const int i = rg->ItemIndex();
    const QStringList items = rg->Items();
    return i >= 0 && i < items.size() ? items[i] : QString();
}

} // namespace

// ---- date-time

double to_date_time(const QDateTime& t)
{
    // Counted on the local wall clock, as the Windows date-time is.
    const QDateTime wall = t.toLocalTime();
    // Whole days plus the fraction of the day: 1900-01-01 06:00 gives 2 + 0.25 = 2.25.
    return static_cast<double>(date_time_origin().daysTo(wall.date())) + wall.time().msecsSinceStartOfDay() / ms_per_day;
}

double scan_now()
{
    const auto& f = now_source();
    return f ? f() : to_date_time(QDateTime::currentDateTime());
}

void set_scan_now_source(std::function<double()> source) { now_source() = std::move(source); }

QString elapsed_time_text(double from, double to)
{
    const double d = to - from;
    // Written as a negation so that a NaN difference also ends here.
    if (!(d > 0))
        return QStringLiteral("00:00:00");
    // Whole days are dropped: 1.25 days show as 06:00:00. Rounding to whole milliseconds matters
    // because 65 s may come out just below 65000 ms, and cutting it off would show 00:01:04.
    const double day_part = d - std::floor(d);
    const auto ms = static_cast<int>(std::nearbyint(day_part * ms_per_day));
    return QTime(0, 0).addMSecs(ms).toString(QStringLiteral("HH:mm:ss"));
}

// ---- angle and Z axis

float angle_to_z(const r_axis& z, float angle)
{
    // With a mindist of 1000 and a step angle of 0.5, 45 degrees give 1000 * 45 / 0.5 = 90000;
    // z_to_angle turns that back into 45.
    const double d = step_angle_deg(z);
    if (!(d > 0))
        return 0.0f;
    return static_cast<float>(z.mindist * static_cast<double>(angle) / d);
}

float z_to_angle(const r_axis& z, float zpos)
{
    // The inverse divides by mindist, so this is the value it has to guard, not the step angle.
    if (z.mindist == 0)
        return 0.0f;
    return static_cast<float>(step_angle_deg(z) * static_cast<double>(zpos) / z.mindist);
}

float angle_to_z(float angle) { return o_axo ? angle_to_z(o_axo->ax(3), angle) : 0.0f; }

float z_to_angle(float zpos) { return o_axo ? z_to_angle(o_axo->ax(3), zpos) : 0.0f; }

// ---- rows of a continuous scan

int pulses_of(std::int64_t steps, int spacing)
{
    if (spacing <= 0 || steps < 0)
        return 1;
    // 1000 steps at a spacing of 100 give 10 + 1 = 11 pulses. The limit is applied in 64 bits,
    // before the cast to int could overflow.
    return static_cast<int>(std::min<std::int64_t>(steps / spacing + 1, std::numeric_limits<int>::max()));
}

void PulseAnchor::note(std::int64_t steps_done, int newest)
{
    if (newest < 0 || spacing_ <= 0 || steps_done < 0)
        return;
    // The latest pulse given has index steps_done / spacing_, and the newest row cannot come from
    // a later one. With spacing 100, 1000 steps done and newest 7, at most 10 - 7 = 3 shots were
    // lost in front. Each call can only tighten the bound, so the smallest value is kept.
    const std::int64_t b = steps_done / spacing_ - newest;
    if (bound_ < 0 || b < bound_)
        bound_ = std::max<std::int64_t>(b, 0);
}

int PulseAnchor::leading_lost(int pulses, int newest) const
{
    if (newest < 0)
        return 0;
    // 11 pulses whose last row lies at 7 leave 11 - 1 - 7 = 3 missing. If the bound is 2, the
    // result is 2 and the third counts as lost at the end.
    std::int64_t lost = std::int64_t{pulses} - 1 - newest;
    if (bound_ >= 0)
        lost = std::min(lost, bound_);
    return static_cast<int>(std::max<std::int64_t>(lost, 0));
}

void shift_scan_rows(TOrviarr& ring, int lost)
{
    r_dataarr& d = ring.datarr;
    // The shortest of the three arrays sets the limit, so one index is valid in all of them.
    const int size = static_cast<int>(std::min({d.lines.size(), d.errors.size(), d.rb1.size()}));
    if (lost <= 0 || d.wpos < 0 || ring.scan_firstallz < 0 || size == 0)
        return;
    // Rows pushed past the end are dropped: with wpos 9, lost 3 and size 11, row 7 lands at 10 and
    // rows 8 and 9 are gone.
    const int last = std::min(d.wpos + lost, size - 1);
    // Runs from the top down so that each source row is read before it is overwritten. Row 0 is
    // handled last and thus stays intact as the source for the filled rows.
    for (int i = last; i >= 0; --i) {
        const int from = std::max(i - lost, 0);
        const auto at = static_cast<std::size_t>(i);
        const auto src = static_cast<std::size_t>(from);
        if (from != i) {
            d.lines[at] = d.lines[src];
            d.rb1[at] = d.rb1[src];
        }
        d.errors[at] = i < lost ? 1 : d.errors[src];
        // A copied row brings its old number along, so allz is set to the new position.
        d.lines[at].headrow.allz = static_cast<float>(i);
    }
    d.wpos = last;
    // Converts positions to shots: 3 lost positions at a scan_fak of 0.5 move the first shot
    // number back by 6. The lower limit prevents a division by zero.
    ring.scan_firstallz -= static_cast<int>(std::lrint(lost / std::max(ring.scan_fak, 1e-6f)));
    d.errorsum = ring.error_sum();
}

// ---- stage actions

bool all_axes_current(bool an)
{
    if (!o_axo)
        return false;
    // An axis that fails does not end the loop; the ones after it are still switched.
    bool ok = false;
    for (std::uint8_t a = 1; a <= 3; ++a)
        ok = o_axo->axes_enabled(a, an);
    return ok;
}

namespace {
int owed_currents = -1; // -1 none, else the wanted state (0 off, 1 on)
} // namespace

bool currents_owed() { return owed_currents >= 0; }

bool end_run_currents(bool an)
{
    if (!o_axo || o_axo->simul)
        return false;
    // The new request replaces any older debt, so a later refresh cannot apply an outdated state.
    owed_currents = -1;
    if (all_axes_current(an))
        return true;
    o_axo->move_stop();
    if (all_axes_current(an))
        return true;
    owed_currents = an ? 1 : 0;
    if (omessage)
        omessage->show(QStringLiteral("Scanner"), QStringLiteral("the stage does not answer: its motor currents could not be switched ") +
                                                      (an ? QStringLiteral("on") : QStringLiteral("off")) +
                                                      QStringLiteral("\rthey are switched as soon as it answers again (Refresh)"));
    return false;
}

bool stage_link_failed()
{
    if (!o_axo || o_axo->simul)
        return false;
    // Only polling and PC moving count as a working link; any other state, manual moving included,
    // is treated as failed.
    return o_axo->MCstatus != mc_poll && o_axo->MCstatus != mc_pcf;
}

bool drive_x_to_end(bool positive)
{
    if (!o_axo)
        return false;
    o_axo->move_it(100, 1, positive ? drive_to_end_nm : -drive_to_end_nm, nullptr);
    // Either switch counts, not just the one in the direction of travel. A move stopped on the way
    // gives false unless a switch is active.
    return o_axo->eps(-1) || o_axo->eps(1);
}

void refresh_scanner(bool read_switches)
{
    if (o_axo) {
        if (read_switches)
            o_axo->update_eps();
        // Has to come before the owed currents are tried, because stage_link_failed judges by the
        // status read here.
        o_axo->get_MCstatus();
        // Only a stage that answered is asked: an unreachable one would cost a time-out each.
        if (owed_currents >= 0 && !o_axo->simul && !stage_link_failed() && all_axes_current(owed_currents == 1))
            owed_currents = -1;
        o_axo->get_livepos();
    }
    show_scanner_status();
}

void show_scanner_status()
{
    Tscannerpanel* p = scanner_panel;
    if (!p)
        return;
    scanner_view v;
    if (o_axo) {
        v.stage = true;
        // A simulated stage shows the run's target instead of its own position.
        v.pos = o_axo->simul ? scan_zpos : o_axo->aktpos();
        v.angle = z_to_angle(static_cast<float>(v.pos[2]));
        // "Left" is the end of the X axis's negative travel, whichever switch that is.
        const switch_colours c = o_axo->get_switches(1);
        const bool negative_is_first = o_axo->ax(1).direction < 0;
        v.left_colour = negative_is_first ? c.first : c.third;
        v.right_colour = negative_is_first ? c.third : c.first;
        v.mcstatus = o_axo->MCstatus;
    } else {
        v.pos = scan_zpos;
    }
    if (f_axomove) {
        v.x_reduce = chosen_item(f_axomove->rg_xreduce);
        v.z_reduce = chosen_item(f_axomove->rg_zreduce);
    }
    v.scan_running = scan_starttime >= 0;
    if (v.scan_running) {
        // Both indices start at 0, so scan_nr 2 and scan_last 16 show as 3|17.
        v.scan_text = QStringLiteral("Scan : %1|%2").arg(scan_nr + 1).arg(scan_last + 1);
        v.time_text = QStringLiteral("time = ") + elapsed_time_text(scan_starttime, scan_now());
    }
    p->show_status(v);
}

// ---- what the panel shows

mcstatus_look mcstatus_look_of(int mcstatus)
{
    switch (mcstatus) {
    case mc_poll: return {QStringLiteral("polling"), axo_colour_ok};
    case mc_pcf: return {QStringLiteral("PC moving"), axo_colour_active};
    case mc_manf: return {QStringLiteral("manual moving"), axo_colour_active};
    case mc_data: return {QStringLiteral("data"), sonavix::clYellow};
    case mc_noconn: return {QStringLiteral("connected"), sonavix::clYellow};
    case mc_undef: return {QStringLiteral("undefined"), axo_colour_active};
    case nosend: return {QStringLiteral("no send"), axo_colour_active};
    default: return {QStringLiteral("not defined"), axo_colour_active};
    }
}

std::int32_t reduce_colour(const QString& item, std::int32_t neutral)
{
    // The match is exact and case-sensitive: "Max" or an empty item stays neutral.
    if (item == QLatin1String("max"))
        return axo_colour_active;
    if (item == QLatin1String("min"))
        return sonavix::clYellow;
    return neutral;
}

QString position_text(std::int32_t x_nm) { return value_text(x_nm * 1e-6, 2) + QStringLiteral("mm"); }

QString angle_text(float degrees) { return value_text(degrees, 1) + QString(QChar(0x00B0)); }

// Needs a stage object, since o_axo is used here without a test.
bool x_end_switch_active()
{
    o_axo->update_eps();
    return o_axo->eps(-1) || o_axo->eps(1);
}

void show_scan_shots(double done, double of)
{
    if (!scanner_panel)
        return;
    // The counts are doubles printed without decimals, in the locale's number format.
    const auto count = [](double v) { return QLocale().toString(v, 'f', 0); };
    scanner_panel->sv_shots->show();
    scanner_panel->sv_shots->set_l1_text(count(done) + QStringLiteral("|") + count(of));
}
