/*
 * Stores the points and line attributes of a series and turns value ranges into axes with round
 * bounds, tick counts and decimals. The extremes of the series go to scale(), which gets bounds
 * from diax_scale_linear() or diax_scale_log() and stores them through setters that report by
 * OnChange. put_in_order() then gives the axis a positive span. The setters for point count, range
 * and drawing factor report nothing.
 */
#include "stagelib/diagram/k_diax_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// ---- TDaten -------------------------------------------------------------------------------

TDaten::TDaten() : x(array_size, 0.0), y(array_size, 0.0) {}

void TDaten::assign(const TDaten& src)
{
    if (&src == this)
        return;
    // OnChange is not copied: the receiver keeps its own listener and reports once, after the last
    // field.
    x = src.x;
    y = src.y;
    fcolor = src.fcolor;
    fvisible = src.fvisible;
    flinestyle = src.flinestyle;
    fstyle = src.fstyle;
    fbreite = src.fbreite;
    fpunktanzahl = src.fpunktanzahl;
    fstartp = src.fstartp;
    fstopp = src.fstopp;
    fdrawfak = src.fdrawfak;
    changed();
}

void TDaten::changed()
{
    if (OnChange)
        OnChange();
}

void TDaten::set_Color(TColor v)
{
    fcolor = v;
    changed();
}

void TDaten::set_visible(bool v)
{
    fvisible = v;
    changed();
}

void TDaten::set_lineStyle(Tlinienstyle v)
{
    flinestyle = v;
    changed();
}

void TDaten::set_Style(Qt::PenStyle v)
{
    fstyle = v;
    changed();
}

void TDaten::set_Breite(int v)
{
    fbreite = v <= 0 ? 1 : std::min(v, 5);
    changed();
}

void TDaten::set_Punktanzahl(int v)
{
    // The limit comes before the cast, which would wrap a larger number. A new count resets the
    // range, so startp and stopp have to be set after it.
    fpunktanzahl = static_cast<std::uint16_t>(std::clamp(v, 0, max_points));
    fstartp = 0;
    fstopp = fpunktanzahl;
}

void TDaten::set_startp(int v) { fstartp = static_cast<std::uint16_t>(std::clamp(v, 0, max_points)); }

void TDaten::set_stopp(int v) { fstopp = static_cast<std::uint16_t>(std::clamp(v, 0, int(fpunktanzahl))); }

void TDaten::set_Drawfak(int v) { fdrawfak = static_cast<std::uint16_t>(std::clamp(v, 1, 65535)); }

void TDaten::clear()
{
    fpunktanzahl = 0;
    fstartp = 0;
    fstopp = 0;
    std::fill(x.begin(), x.end(), 0.0);
    std::fill(y.begin(), y.end(), 0.0);
}

int TDaten::get_xpos(double xv) const
{
    // Finds the first x above xv, passing over equal ones: 1, 2, 2, 3 with xv 2 gives 3. Without
    // such a point the result is the point count.
    for (int i = 0; i < fpunktanzahl; ++i)
        if (x[std::size_t(i)] > xv)
            return i;
    return fpunktanzahl;
}

namespace {
void merge(const std::vector<double>& v, int a, int b, double& lo, double& hi)
{
    // Both ends are inclusive. An empty range, such as 0 to -1 for no points, leaves lo and hi
    // untouched, and a NaN value changes neither.
    a = std::max(a, 0);
    b = std::min(b, int(v.size()) - 1);
    for (int i = a; i <= b; ++i) {
        lo = std::min(lo, v[std::size_t(i)]);
        hi = std::max(hi, v[std::size_t(i)]);
    }
}
} // namespace

void TDaten::minmax_x(double& lo, double& hi) const { merge(x, 0, fpunktanzahl - 1, lo, hi); }

void TDaten::minmax_y(double& lo, double& hi) const { merge(y, 0, fpunktanzahl - 1, lo, hi); }

void TDaten::minmax_y_between(int i1, int i2, double& lo, double& hi) const { merge(y, i1, i2, lo, hi); }

// ---- scaling ------------------------------------------------------------------------------

namespace {

constexpr double tol = 1e-10;

double pow10_scaled(double v, int e)
{
    // Divides for a negative exponent because 0.1 has no exact double: 3 / 10 gives the double
    // nearest 0.3, 3 * 0.1 does not.
    return e < 0 ? v / std::pow(10.0, -e) : v * std::pow(10.0, e);
}

struct round_result {
    double lo_r = 0;  // rounded-down lo, scaled back
    double step = 0;  // scaled back
    bool crosses = false;
};

// Scales the range by powers of ten until its span is 2 to 20, rounds the bounds to whole numbers
// and picks the step from their distance. 0.12 to 0.87 becomes 1.2 to 8.7 with e = -1, rounds to 1
// and 9, and distance 8 gives step 1; scaled back, lo_r is 0.1 and step 0.1.
bool round_step(double lo, double hi, round_result& r)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    if (lo > hi)
        std::swap(lo, hi);
    double wl = lo, wh = hi;
    int e = 0;
    if (!(wl == 0 && wh == 0)) {
        if (wh == wl) {
            // A single value is widened by one hundredth. For a negative value wh then lies below
            // wl, which is why the spans below use fabs().
            double nh = wl + wl / 100;
            if (nh == wl || !std::isfinite(nh)) {
                // One hundredth of a subnormal or of a near-overflow value is not representable
                // beside it: bring the value into 1..10 first.
                while (std::fabs(wl) < 1) {
                    wl *= 10;
                    --e;
                }
                while (std::fabs(wl) >= 10) {
                    wl /= 10;
                    ++e;
                }
                nh = wl + wl / 100;
            }
            wh = nh;
        }
        int guard = 0;
        while (std::fabs(wh - wl) < 2 && guard++ < 2000) {
            wl *= 10;
            wh *= 10;
            --e;
        }
        // A span beyond the largest double is brought down by dividing each bound.
        while ((!std::isfinite(wh - wl) || std::fabs(wh - wl) > 20) && guard++ < 4000) {
            wl /= 10;
            wh /= 10;
            ++e;
        }
        const double span = std::fabs(wh - wl);
        if (!std::isfinite(wl) || !std::isfinite(wh) || span < 2 || span > 20)
            return false;
    }
    // trunc() goes towards zero, so a negative lower bound and a positive upper one need another
    // unit: -2.5 gives -3, unless within tol of a whole number.
    double lr = std::trunc(wl);
    if (wl < 0 && std::fabs(wl - lr) > tol)
        lr -= 1;
    double hr = std::trunc(wh);
    if (hr > 0 && std::fabs(wh - hr) > tol)
        hr += 1;
    r.crosses = lr * hr < 0;
    long h = std::lround(std::fabs(hr - lr));
    double step = 0;
    // A distance with no entry moves up to the next that has one: 13 goes to 14 and step 2, 19
    // goes to 20 and step 5.
    for (; step == 0; ++h) {
        switch (h) {
        case 1: step = 0.2; break;
        case 2: step = 0.5; break;
        case 3: case 4: case 5: case 6: case 7: case 8: case 9: step = 1; break;
        case 10: case 12: case 14: case 16: case 18: step = 2; break;
        case 15: case 20: case 25: step = 5; break;
        default:
            if (h > 25)
                step = 5;
            break;
        }
    }
    r.lo_r = pow10_scaled(lr, e);
    r.step = pow10_scaled(step, e);
    return std::isfinite(r.lo_r) && std::isfinite(r.step) && r.step > 0;
}

} // namespace

bool diax_round_step(double lo, double hi, double& lo_r, double& step)
{
    round_result r;
    if (!round_step(lo, hi, r))
        return false;
    lo_r = r.lo_r;
    step = r.step;
    return true;
}

void diax_ticks_for_step(double mn, double mx, double step, int& tickanzahl, int& dezimalstellen)
{
    int d = 0;
    // Counts the decimals while bringing the step to 1 or more; the bounds are scaled with it. 0
    // to 1 with step 0.2 becomes 0 to 10 with step 2: one decimal and 10 / 2 - 1 = 4 ticks between
    // the ends.
    while (step > 0 && std::fabs(step) < 1 && d < 5) {
        step *= 10;
        mn *= 10;
        mx *= 10;
        ++d;
    }
    const double t = step != 0 ? (mx - mn) / step - 1 : 0;
    tickanzahl = std::isfinite(t) ? int(std::clamp(std::nearbyint(t), -1e6, 1e6)) : 0;
    dezimalstellen = d;
}

bool diax_scale_linear(double lo, double hi, axis_scale& out)
{
    round_result r;
    if (!round_step(lo, hi, r))
        return false;
    if (lo > hi)
        std::swap(lo, hi);
    double step = r.step;
    for (int g = 0; std::fabs(step) < (hi - lo) / 1000 && g < 400; ++g)
        step *= 10;

    // Steps that no longer move a bound (bounds far larger than the step) end the scaling.
    constexpr int max_steps = 100000;
    double mn = 0, mx = 0;
    // Across zero the walk starts at 0 in both directions, which keeps 0 on a tick: -3 to 7 has
    // step 2 and becomes -4 to 8.
    if (r.crosses) {
        for (int g = 0; mn > r.lo_r + tol; ++g) {
            const double next = mn - step;
            if (next == mn || g > max_steps)
                return false;
            mn = next;
        }
    } else {
        mn = r.lo_r;
        mx = r.lo_r;
    }
    for (int g = 0; hi > mx + tol; ++g) {
        const double next = mx + step;
        if (next == mx || g > max_steps)
            return false;
        mx = next;
    }
    if (mn == mx)
        mx = mn + step;
    if (!std::isfinite(mn) || !std::isfinite(mx) || !(mx > mn))
        return false;
    out.minimum = mn;
    out.maximum = mx;
    diax_ticks_for_step(mn, mx, step, out.tickanzahl, out.dezimalstellen);
    return true;
}

axis_scale diax_scale_log(double hi)
{
    axis_scale s;
    s.minimum = 1;
    if (!(hi > 0))
        hi = 1; // no logarithm of 0 (or below)
    if (hi < 1) {
        s.maximum = 10;
    } else {
        // The next power of ten, so 250 gives 1000. The small deduction keeps an exact power from
        // moving up a decade through rounding in log10(); 308 is the largest power of ten a double
        // holds.
        const double e = std::ceil(std::log10(hi) - 1e-12);
        s.maximum = std::pow(10.0, std::min(e, 308.0));
    }
    s.tickanzahl = int(std::nearbyint(std::log10(s.maximum))) - 1;
    s.dezimalstellen = 0;
    return s;
}

// ---- TAchse -------------------------------------------------------------------------------

void TAchse::changed()
{
    if (OnChange)
        OnChange();
}

void TAchse::set_Minimum(double v)
{
    fminimum = fart == logarithmisch ? 1.0 : v;
    changed();
}

void TAchse::set_Maximum(double v)
{
    fmaximum = v;
    changed();
}

void TAchse::set_Tickanzahl(int v)
{
    ftickanzahl = std::clamp(v, 0, 28);
    changed();
}

void TAchse::set_Dezimalstellen(int v)
{
    fdezimalstellen = std::clamp(v, 0, 4);
    changed();
}

void TAchse::set_Ticklaenge(int v)
{
    fticklaenge = std::clamp(v, 0, 20);
    changed();
}

void TAchse::set_Tickbreite(int v)
{
    ftickbreite = std::clamp(v, 0, 4);
    changed();
}

void TAchse::set_Linienbreite(int v)
{
    flinienbreite = std::clamp(v, 0, 5);
    changed();
}

void TAchse::set_Art(Tachsenart v)
{
    fart = v;
    if (v == logarithmisch)
        fminimum = 1;
    changed();
}

void TAchse::set_Gitterlinien(bool v)
{
    fgitterlinien = v;
    changed();
}

void TAchse::set_Zwischenticks(int v)
{
    fzwischenticks = std::max(v, 0);
    changed();
}

void TAchse::set_achslabel(const QString& v)
{
    fachslabel = v;
    changed();
}

void TAchse::set_autoscale(bool v)
{
    fautoscale = v;
    changed();
}

bool TAchse::scale(double lo, double hi)
{
    // The result is true only if a bound moved; a refused range also gives false. Each setter
    // below reports, so one call can run OnChange several times.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    if (lo > hi)
        std::swap(lo, hi);
    const double old_min = fminimum, old_max = fmaximum;
    axis_scale s;
    if (fart == logarithmisch) {
        s = diax_scale_log(hi);
    } else if (!diax_scale_linear(lo, hi, s)) {
        // No round bounds exist for this range: take it as it is.
        if (!(hi > lo))
            return false;
        set_Minimum(lo);
        set_Maximum(hi);
        return fminimum != old_min || fmaximum != old_max;
    }
    set_Minimum(s.minimum);
    set_Maximum(s.maximum);
    set_Tickanzahl(s.tickanzahl);
    set_Dezimalstellen(s.dezimalstellen);
    return fminimum != old_min || fmaximum != old_max;
}

void TAchse::put_in_order()
{
    // Writes the fields directly, without OnChange, since redraw() calls it after clearing the
    // dirty flag and a report would set it again.
    if (fminimum > fmaximum)
        std::swap(fminimum, fmaximum);
    if (fminimum == fmaximum)
        fmaximum = fminimum + 0.01;
    // Far from zero 0.01 vanishes in rounding: take the next representable value instead.
    if (fminimum == fmaximum) {
        // At the largest double there is no finite value above, so the lower bound moves down.
        if (std::isfinite(std::nextafter(fminimum, std::numeric_limits<double>::infinity())))
            fmaximum = std::nextafter(fminimum, std::numeric_limits<double>::infinity());
        else
            fminimum = std::nextafter(fmaximum, -std::numeric_limits<double>::infinity());
    }
}
