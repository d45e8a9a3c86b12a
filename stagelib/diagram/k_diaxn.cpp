/*
 * Lets the user move, zoom and rescale a diagram's axes from two navigator bars, and exports its
 * visible curves as text. A click runs from a bar's OnClick through navixklick or naviyklick to
 * bar_click, which asks the before handler, turns the button into an action, lets navi_linachse
 * change the axis and informs the after handler. The bars' sides pass between widgets and settings
 * in regwrite: Loaded calls it to read, open_definitions to write. The series are numbered from 1
 * to series_count, and hidden ones are left out of scaling and export.
 */
#include "stagelib/diagram/k_diaxn.h"

#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/ui_services.h"
#include "stagelib/diagram/uf_diadef.h"
#include "stagelib/small/bk_mathe_axo.h"
#include "stagelib/small/bktools_axo.h"

#include <QDialog>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vcl = sonavix::vcl;

// The default blocks in exec() until the dialog closes. A replacement must leave the dialog alive,
// because open_definitions reads its controls afterwards and deletes it itself.
std::function<int(QDialog*)> Tdiaxn_n0::modal_runner = [](QDialog* d) { return d->exec(); };

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Actions of the buttons 0..9 of the x bar and of the y bar.
constexpr int x_actions[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// The first four are mirrored against the x bar: button 0 gives action 4 (a screen up) here and
// action 1 (a screen down) there. Buttons 7 to 9 give 8 to 10, which navi_linachse does not handle
// and answers with false.
constexpr int y_actions[10] = {4, 3, 2, 1, 5, 6, 7, 8, 9, 10};

// The settings file names alignments in an enumeration of its own, in the same order.
TAlign to_ini(vcl::TAlign a) { return TAlign(int(a)); }
// Both casts go by position, so the two enumerations must change together; otherwise a stored side
// is read back as another one.
vcl::TAlign from_ini(TAlign a) { return vcl::TAlign(int(a)); }

TNavi_n0* make_bar(Tdiaxn_n0* owner, bool horizontal)
{
    auto* bar = new TNavi_n0(owner);
    bar->setObjectName(horizontal ? QStringLiteral("navx") : QStringLiteral("navy"));
    bar->set_waagerecht(horizontal);
    bar->set_VisibleButtons(int(TNavi_n0::default_buttons));
    // Only the thickness is fixed here, at 18; the length is left as it is.
    if (horizontal)
        bar->resize(bar->width(), 18);
    else
        bar->resize(18, bar->height());
    bar->set_Flat(true);
    bar->set_Color(sonavix::clWhite);
    return bar;
}

} // namespace

Tdiaxn_n0::Tdiaxn_n0(QWidget* parent) : Tdiax_n0(parent)
{
    fnavx = make_bar(this, true);
    fnavy = make_bar(this, false);
    fnavx->OnClick = [this](QObject* s, int b) { navixklick(s, b); };
    fnavy->OnClick = [this](QObject* s, int b) { naviyklick(s, b); };
    // The plot fills what the bars leave over, so the layout is computed once, after both bars
    // exist and this alignment is set.
    set_AlignDia(vcl::alClient);
    vcl::realign(this);
}

Tdiaxn_n0::~Tdiaxn_n0() = default;

// Moving a bar also changes the room left for the plot, so the new side needs the realign and then
// mark_dirty for the drawing.
void Tdiaxn_n0::set_navx_align(vcl::TAlign v)
{
    fnavx->set_Align(v);
    vcl::realign(this);
    mark_dirty();
}

void Tdiaxn_n0::set_navy_align(vcl::TAlign v)
{
    fnavy->set_Align(v);
    vcl::realign(this);
    mark_dirty();
}

void Tdiaxn_n0::set_navx_visible(bool v)
{
    vcl::set_visible(fnavx, v);
    vcl::realign(this);
    mark_dirty();
}

void Tdiaxn_n0::set_navy_visible(bool v)
{
    vcl::set_visible(fnavy, v);
    vcl::realign(this);
    mark_dirty();
}

void Tdiaxn_n0::set_navx_bevel(int v) { fnavx_bevel = std::abs(v); }

void Tdiaxn_n0::set_navy_bevel(int v) { fnavy_bevel = std::abs(v); }

void Tdiaxn_n0::set_Color(TColor v)
{
    Tdiax_n0::set_Color(v);
    // The bars are made in the constructor; while fnavx is still null a colour reaches only the
    // base diagram.
    if (fnavx) {
        fnavx->set_Color(v);
        fnavy->set_Color(v);
    }
}

// The section is the object name of the top-level window, so diagrams with the same name on
// differently named forms keep separate settings. For a diagram dia1 on a form f_main the x bar's
// key is dia1_navx-align in section f_main.
void Tdiaxn_n0::Loaded()
{
    Tdiax_n0::Loaded();
    const QWidget* owner = window();
    regwrite(false, owner ? owner->objectName() : QString());
}

void Tdiaxn_n0::regwrite(bool raus, const QString& section)
{
    // Remembers who opened the settings: if a caller already has them open, they stay open for its
    // further entries.
    const bool opened_here = !oreg.reg;
    if (opened_here)
        oreg.auto_open();
    Tdiax_n0::regwrite(raus, section);
    TBmeminifile& r = *oreg.reg;
    const QString kx = objectName() + QStringLiteral("_navx-align");
    const QString ky = objectName() + QStringLiteral("_navy-align");
    if (raus) {
        r.reg_talign(true, section, kx, to_ini(navx_align()));
        r.reg_talign(true, section, ky, to_ini(navy_align()));
    } else {
        // The values read go through the setters, so the layout and the drawing follow the loaded
        // sides.
        set_navx_align(from_ini(r.reg_talign(false, section, kx, to_ini(navx_align()))));
        set_navy_align(from_ini(r.reg_talign(false, section, ky, to_ini(navy_align()))));
    }
    // Written to disk at once: nothing else may close the settings after a lone change.
    if (opened_here)
        oreg.free();
    update();
}

// ---- autoscaling --------------------------------------------------------------------------

void Tdiaxn_n0::xautoscale()
{
    try {
        // Starting from the present range means it can grow but not shrink: an axis of 0..10 with
        // data from 3 to 12 becomes 0..12. An exception while reading the series leaves the axis
        // as it was and does not reach the caller.
        double lo = x_Achse().Minimum(), hi = x_Achse().Maximum();
        for (int i = 1; i <= series_count; ++i)
            if (Daten(i).visible())
                Daten(i).minmax_x(lo, hi);
        x_Achse().set_Minimum(lo);
        x_Achse().set_Maximum(hi);
        redraw_if_due();
    } catch (...) {
    }
}

void Tdiaxn_n0::yautoscale()
{
    try {
        double lo = y_Achse().Minimum(), hi = y_Achse().Maximum();
        for (int i = 1; i <= series_count; ++i)
            if (Daten(i).visible())
                Daten(i).minmax_y(lo, hi);
        y_Achse().set_Minimum(lo);
        y_Achse().set_Maximum(hi);
        redraw_if_due();
    } catch (...) {
    }
}

// Looks up where the x axis' ends lie in xs and takes the smallest and largest y of the visible
// series between these two positions. Unlike yautoscale it starts from an empty range, so the y
// axis can also shrink.
void Tdiaxn_n0::autoscale_yinx(int index, const std::vector<double>& xs)
{
    try {
        const int n = int(xs.size());
        if (n == 0 || index < 0)
            return;
        // Never past the end of xs or of the series' arrays.
        index = std::min({index, n - 1, TDaten::array_size - 1});
        int i1 = axo::xtoi2(x_Achse().Minimum(), 0, index, xs.data(), n);
        int i2 = axo::xtoi2(x_Achse().Maximum(), 0, index, xs.data(), n);
        // The positions come out reversed when the axis minimum lies further along xs than the
        // maximum; the search below gets them in ascending order.
        if (i1 > i2)
            std::swap(i1, i2);
        double lo = inf, hi = -inf;
        for (int i = 1; i <= series_count; ++i) {
            TDaten& s = Daten(i);
            if (!s.visible())
                continue;
            double mn, mx;
            axo::pget_minmax(s.y.data(), TDaten::array_size, i1, i2, &mn, &mx);
            lo = std::min(lo, mn);
            hi = std::max(hi, mx);
        }
        // Without a visible series lo is still +inf and hi -inf, and the axis keeps its range.
        if (!(lo <= hi))
            return;
        y_Achse().set_Minimum(lo);
        y_Achse().set_Maximum(hi);
        y_Achse().scale(lo, hi);
        y_Achse().set_autoscale(false);
        redraw_if_due();
    } catch (...) {
    }
}

// ---- navigation ---------------------------------------------------------------------------

void Tdiaxn_n0::navixklick(QObject* bar, int button) { bar_click(true, bar, button); }

void Tdiaxn_n0::naviyklick(QObject* bar, int button) { bar_click(false, bar, button); }

// The before handler can clear change; that ends the click without a call of the after handler.
// Otherwise, for buttons 0 to 9, the after handler is called even when nothing moved, with change
// telling the result.
void Tdiaxn_n0::bar_click(bool x_bar, QObject* bar, int button)
{
    bool change = true;
    const EMyNavClick& before = x_bar ? onNavXClickbefore : onNavYClickbefore;
    if (before)
        before(bar, button, change);
    if (!change)
        return;
    // The action tables have ten entries, so the button must be checked before it is used as an
    // index.
    if (button < 0 || button > 9)
        return;
    const int action = (x_bar ? x_actions : y_actions)[button];
    TAchse& axis = x_bar ? static_cast<TAchse&>(x_Achse()) : static_cast<TAchse&>(y_Achse());
    // The steps in navi_linachse are equal distances, which suits linear axes only; a logarithmic
    // axis is reported as unchanged.
    if (axis.Art() == logarithmisch) {
        change = false;
    } else {
        change = navi_linachse(action, x_bar, axis);
        if (change)
            redraw_if_due();
    }
    const EMyNavClick& after = x_bar ? OnNavXClick : OnNavYClick;
    if (after)
        after(bar, button, change);
}

bool Tdiaxn_n0::navi_linachse(int action, bool x_axis, TAchse& axis)
{
    // Switched off before the action is looked at, so it stays off even when the result is false.
    // Only nav_autoscale with a range found switches it on again.
    axis.set_autoscale(false);
    double lo = axis.Minimum(), hi = axis.Maximum();
    // Ticks divide the range into one more part than their number. With 0..10 and 4 ticks d is 2
    // and s is 10: nav_div_up gives 2..12, nav_screen_up 10..20.
    const double d = (hi - lo) / (axis.Tickanzahl() + 1);
    const double s = d * (axis.Tickanzahl() + 1);
    bool ticks = false;
    int tc = 0, dz = 0;
    switch (action) {
    case nav_screen_down: lo -= s; hi -= s; break;
    case nav_div_down: lo -= d; hi -= d; break;
    case nav_div_up: lo += d; hi += d; break;
    case nav_screen_up: lo += s; hi += s; break;
    case nav_zoom_in:
    case nav_zoom_out: {
        if (std::fabs(d - 0.0001) < 1e-10)
            return false;
        const double old_hi = hi;
        // Zooming holds lo and moves only the upper end, by one division. The rounded lower end
        // lo_r serves the tick calculation and is not given to the axis.
        hi = action == nav_zoom_in ? hi - d : hi + d;
        double lo_r = 0, step = 0;
        if (!diax_round_step(lo, hi, lo_r, step))
            return false;
        diax_ticks_for_step(lo_r, hi, step, tc, dz);
        if (step != d) {
            // When rounding chose another step, the upper end is moved to a whole number of steps:
            // lo 0, tc 3 and step 2.5 give hi 10. The ticks must then be worked out again for the
            // new range.
            hi = lo + (tc + 1) * step;
            if (!diax_round_step(lo, hi, lo_r, step))
                return false;
            diax_ticks_for_step(lo_r, hi, step, tc, dz);
        }
        // An empty or reversed range is given up: hi goes back, and with ticks still false the
        // tick count and decimals stay too.
        if (lo >= hi)
            hi = old_hi;
        else
            ticks = true;
        break;
    }
    case nav_autoscale:
        // Starts from an empty range, so the axis can shrink to the data. If no series is visible,
        // hi stays below lo and the check after the switch leaves the range alone.
        lo = inf;
        hi = -inf;
        for (int i = 1; i <= series_count; ++i) {
            TDaten& ser = Daten(i);
            if (!ser.visible())
                continue;
            if (x_axis)
                ser.minmax_x(lo, hi);
            else
                ser.minmax_y(lo, hi);
        }
        break;
    default:
        return false;
    }
    if (hi >= lo) {
        if (action == nav_autoscale) {
            axis.scale(lo, hi);
            axis.set_autoscale(true);
        } else {
            axis.set_Minimum(lo);
            axis.set_Maximum(hi);
        }
    }
    if (ticks) {
        axis.set_Tickanzahl(tc);
        axis.set_Dezimalstellen(dz);
    }
    return true;
}

// ---- mouse, dialog, export ----------------------------------------------------------------

void Tdiaxn_n0::datenbox_mouse_down(Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers s, QPoint p)
{
    Tdiax_n0::datenbox_mouse_down(b, held, s, p);
    // Ctrl must be the only modifier; Ctrl + Shift with a click does nothing more than the base
    // class does.
    if (s == Qt::ControlModifier && b == Qt::RightButton)
        open_definitions();
    else if (s == Qt::ControlModifier && b == Qt::LeftButton)
        export_data();
}

// Runs the dialog, then copies the bar sides from its sample diagram, stores them under this
// diagram's own name and applies the line style. The runner's result is ignored, so the choices
// count however the dialog was closed.
void Tdiaxn_n0::open_definitions()
{
    auto* dlg = new Tf_diadef(this);
    modal_runner(dlg);
    set_navx_align(dlg->dia_dummy->navx_align());
    set_navy_align(dlg->dia_dummy->navy_align());
    const QWidget* owner = window();
    regwrite(true, owner ? owner->objectName() : QString());
    const int item = dlg->rg_linestyle->ItemIndex();
    // The index is -1 as long as no style was chosen, and the series then keep theirs.
    if (item >= 0 && item <= 2) {
        for (int i = 1; i <= series_count; ++i)
            Daten(i).set_lineStyle(Tlinienstyle(item));
    }
    delete dlg;
    paint_now();
}

namespace {

// Gives three decimals and an exponent in the default locale: 1500 becomes 1.500E+03, or 1,500E+03
// where the decimal sign is a comma.
QString export_number(double v)
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'E', 3);
}

} // namespace

int Tdiaxn_n0::export_data()
{
    int longest = 0, n = 0;
    for (int i = 1; i <= series_count; ++i) {
        TDaten& s = Daten(i);
        // The strict comparison lets the first of equally long series win. With 100 points in
        // series 1 and 250 in series 3, the file gets 250 rows with the x values of series 3.
        if (s.visible() && s.Punktanzahl() >= 1 && s.Punktanzahl() > n) {
            n = s.Punktanzahl();
            longest = i;
        }
    }
    int outcome = 0;
    QString name;
    if (n < 1) {
        outcome = 1;
    } else {
        axo::get_savename(QString(), QStringLiteral("*.dat"), name);
        if (name.isEmpty()) {
            outcome = 2;
        } else {
            // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
            // existing file survives a failed export.
            QSaveFile f(name);
            if (write_denied(name) || !f.open(QIODevice::WriteOnly)) {
                outcome = 3;
            } else {
                QByteArray out;
                const QByteArray tab("\t"), crlf("\r\n");
                out += "nr\t";
                // Headings carry the series numbers, so with series 2 hidden Y1 is followed by Y3.
                // The rows below must use the same visibility test, or columns and headings drift
                // apart.
                for (int i = 1; i <= series_count; ++i)
                    if (Daten(i).visible())
                        out += "Y" + QByteArray::number(i) + tab;
                out += tab + "(X-values from longest column!!!" + crlf;
                const TDaten& xs = Daten(longest);
                for (int k = 0; k < n; ++k) {
                    out += export_number(xs.x[std::size_t(k)]).toLatin1() + tab;
                    // Every visible series is read up to the longest one's count, so its y array
                    // must hold at least n values.
                    for (int i = 1; i <= series_count; ++i)
                        if (Daten(i).visible())
                            out += export_number(Daten(i).y[std::size_t(k)]).toLatin1() + tab;
                    out += crlf;
                }
                // A short write skips commit(), and the temporary file is then discarded.
                if (f.write(out) != out.size() || !f.commit())
                    outcome = 4;
            }
        }
    }
    QString text;
    switch (outcome) {
    case 0: text = QStringLiteral("Ok, data saved to \r") + name; break;
    case 1: text = QStringLiteral("no data to save"); break;
    case 2: text = QStringLiteral("no file selected"); break;
    case 3: text = QStringLiteral("error creating file:\r") + name; break;
    default: text = QStringLiteral("error writing data to:\r") + name; break;
    }
    sonavix::ui().message(QString(), text, sonavix::MsgKind::Information);
    return outcome;
}

// A Tdiaxn_n0 is also a Tdiax_n0, so the derived class must be tested first; otherwise the base
// branch would take it. A null c fails both casts and gives false.
bool diax_regwrite_component(QObject* c, bool raus, const QString& section)
{
    if (auto* n = qobject_cast<Tdiaxn_n0*>(c)) {
        n->regwrite(raus, section);
        return true;
    }
    if (auto* d = qobject_cast<Tdiax_n0*>(c)) {
        d->regwrite(raus, section);
        return true;
    }
    return false;
}
