#include "app/diagrams/u_dias.h"

#include "app/ascan/uf_ascan.h"
#include "app/bmode/bmode_draw.h"
#include "app/ct/ct_draw.h"
#include "app/ct/uf_ct.h"
#include "app/sfs/uf_sfs.h"
#include "app/sfs/sfs_draw.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/spectra/uf_fft.h"
#include "foundation/globals/bktools.h"
#include "instrument/params/orvi_type.h"
#include "platform/flatpanel/flatcheckbox.h"
#include "platform/plot/scope.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

int ascan_cursor_idx[2] = {0, 0};

namespace {

using sonavix::PlotAxis;
using sonavix::PlotCursor;
using sonavix::PlotCursors;
using sonavix::ScopeChannel;

constexpr int fft_marks_on_colour = 13158655; // light red
// The FFT-range colour while the filter is off.
constexpr int fft_marks_off_colour = sonavix::clSilver;

// Cursor read-outs rewritten while the axis is rebuilt must not overwrite the kept samples.
bool cursor_sync_hold = false;

bool drawn(const QWidget* w) { return w && w->isVisible() && w->width() > 0 && w->height() > 0; }

int size_of(const Arrsingle& a) { return static_cast<int>(a.size()); }

ScopeChannel* channel(Tfr_dia* fr, int i) { return fr && fr->Scope ? (*fr->Scope->Channels())[i] : nullptr; }

// n points of x against y (turned: y against x), never beyond either array.
void set_curve(Tfr_dia* fr, int ch, const Arrsingle& x, const Arrsingle& y, int n, bool turned)
{
    ScopeChannel* c = channel(fr, ch);
    if (!c)
        return;
    n = std::max(0, std::min({n, size_of(x), size_of(y)}));
    if (turned)
        c->SetXYData(y.data(), x.data(), n);
    else
        c->SetXYData(x.data(), y.data(), n);
}

void show_spectrum(Tfr_dia* fr, Tf_fft* f)
{
    if (!f || !drawn(fr))
        return;
    const int n = f->fanz2;
    set_curve(fr, 0, f->xfft, f->yrein, n, false);
    set_curve(fr, 1, f->xfft, f->yraus, n, false);
    set_curve(fr, 2, f->xfft, f->filts, n, false);
    fr->Scope->Refresh();
}

// A-mode: the four diagrams of the A-scan page.
void show_amode()
{
    if (!f_ascan)
        return;
    show_ascan_curves(f_ascan->fr_dia1, f_ascan->fr_dia2, false);
    show_spectrum(f_ascan->fr_dia3, f_fft);
    show_spectrum(f_ascan->fr_dia4, f_cepstrum);
}

void set_visible(Tfr_dia* fr, int ch, bool on)
{
    if (ScopeChannel* c = channel(fr, ch))
        c->setVisible(on);
}

void label_x(Tfr_dia* fr, const QString& text)
{
    if (fr)
        fr->Scope->XAxis()->setLabel(text);
}

// The x minimum of a depth axis: automatic, or fixed at 0 when the range starts before 0.
void depth_x_min(Tfr_dia* fr, bool starts_below_zero)
{
    if (!fr)
        return;
    sonavix::PlotAxisLimit* m = fr->Scope->XAxis()->Min();
    if (starts_below_zero) {
        m->setAutoScale(false);
        m->setDataValue(0);
    } else {
        m->setAutoScale(true);
    }
}

// The home range of an x axis that follows its data: where the data will lie, shown before
// the first rows come (an axis the user or the mode fixed keeps its own).
void home_x(Tfr_dia* fr, double lo, double hi)
{
    if (!fr || !std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo))
        return;
    PlotAxis* x = fr->Scope->XAxis();
    if (x->Min()->AutoScale())
        x->Min()->setDataValue(lo);
    if (x->Max()->AutoScale())
        x->Max()->setDataValue(hi);
}

// A measuring cursor off a depth axis comes onto it; the others keep their places. Bit k is
// set when cursor k moved.
int cursors_onto(Tfr_dia* fr, double lo, double hi)
{
    if (!fr || !(hi >= lo))
        return 0;
    PlotCursors* cu = fr->Scope->Cursors();
    int moved = 0;
    for (int k = 0; k < 2 && k < cu->Count(); ++k) {
        PlotCursor* c = cu->Items(k);
        if (c->X() >= lo && c->X() <= hi)
            continue;
        c->setX(std::clamp(c->X(), lo, hi));
        moved |= 1 << k;
    }
    return moved;
}

// The set range and the spectra's ranges in the A-scan page's diagrams, the spectrum windows
// and the TGC diagrams, before and between their rows (and while the rows carry no TGC); the
// A-scan page's cursors inside the depth axis.
void home_ranges()
{
    // The last sample drawn is the row's last: danz of the axis' danz + 1 values.
    const double lo = ascan_x.front(), hi = ascan_x[std::max<std::size_t>(ascan_x.size(), 2) - 2];
    const double nyquist = dx_mys > 0 ? 1.0 / (2.0 * dx_mys) : 0.0;
    // The cepstrum of the whole window: its quefrencies reach half the spectrum's FFT length.
    const int danz = static_cast<int>(aparaset.syncpara.danz);
    const int n = omath && danz > 0 ? std::min(omath->next2pot(std::min(danz, fft_max_points)), fft_max_points) : 0;
    const double quefrency = dx_mys > 0 && n > 0 ? depth_fak * n * dx_mys / 2.0 : 0.0;
    if (f_ascan) {
        for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ascan->fr_dia1), f_ascan->fr_dia2})
            home_x(fr, lo, hi);
        home_x(f_ascan->fr_dia3, 0, nyquist);
        home_x(f_ascan->fr_dia4, 0, quefrency);
        // The cursors kept on the axis keep their samples; one brought onto it takes its new one.
        const int moved = cursors_onto(f_ascan->fr_dia1, lo, hi);
        PlotCursors* cu = f_ascan->fr_dia1->Scope->Cursors();
        const int last = size_of(ascan_x) - 1;
        for (int k = 0; k < 2 && k < cu->Count(); ++k)
            if ((moved & (1 << k)) && omath)
                ascan_cursor_idx[k] = omath->xtoi(static_cast<float>(cu->Items(k)->X()), 0, last, &ascan_x);
    }
    for (Tf_fft* f : {f_fft, f_cepstrum})
        if (f)
            home_x(f->fr_dia, 0, f == f_fft ? nyquist : quefrency);
    // The scan windows' TGC diagrams, empty while their runs' rows carry no TGC.
    for (Tfr_dia* fr : {f_ct ? f_ct->fr_dia2 : nullptr, f_sfs ? f_sfs->fr_dia2 : nullptr})
        home_x(fr, lo, hi);
}

} // namespace

QString depth_unit_text(int unit)
{
    switch (unit) {
    case 0: return QStringLiteral(" [\u00b5s]");
    case 1: return QStringLiteral(" [mm]");
    default: return {};
    }
}

void show_ascan_curves(Tfr_dia* fr_hf, Tfr_dia* fr_tgc, bool turned)
{
    const int n = aparaset.syncpara.danz;
    if (drawn(fr_hf)) {
        set_curve(fr_hf, 0, ascan_x, ascan_hf, n, turned);
        set_curve(fr_hf, 1, ascan_x, ascan_env, n, turned);
        fr_hf->Scope->Refresh();
    }
    if (drawn(fr_tgc)) {
        set_curve(fr_tgc, 0, ascan_x, ascan_tgc, std::min(n, ascan_tgc_n), turned);
        fr_tgc->Scope->Refresh();
    }
}

double ascan_selection_ymin(int selection) { return selection == 1 ? 0.0 : -1.0; }

void ascan_zoom_off_keep_y(Tfr_dia* fr, Tfr_dia* follower)
{
    PlotAxis* y = fr->Scope->YAxis();
    const bool y_zoomed = y->Zoomed();
    double lo = 0, hi = 0;
    y->currentRange(lo, hi);
    fr->Scope->ZoomOff();
    QCoreApplication::processEvents();
    if (y_zoomed)
        y->ZoomTo(lo, hi);
    double xl = 0, xh = 0;
    fr->Scope->XAxis()->currentRange(xl, xh);
    if (fr->Scope->XAxis()->Zoomed())
        follower->Scope->XAxis()->ZoomTo(xl, xh);
    else
        follower->Scope->XAxis()->ZoomOff();
}

void show_ascan_channels(Tfr_dia* fr, int selection)
{
    set_visible(fr, 0, selection != 1);
    set_visible(fr, 1, selection == 1 || selection == 2);
}

void show_fft_marks(Tfr_diaf* fr, bool fft_on)
{
    if (!fr || !fr->cb_fftcursor)
        return;
    const int colour = fft_on ? fft_marks_on_colour : fft_marks_off_colour;
    const bool on = fr->cb_fftcursor->isChecked();
    if (sonavix::CursorLink* l = fr->Scope->CursorLinks()->Items(0)) {
        l->setVisible(on);
        l->setSelectionVisible(on);
        l->setSelectionColor(colour);
    }
    for (int k : {2, 3}) {
        if (sonavix::PlotCursor* c = fr->Scope->Cursors()->Items(k)) {
            c->setVisible(on);
            c->setColor(colour);
        }
    }
}

void show_dias()
{
    try {
        switch (mode_nr) {
        case 1:
            show_amode();
            break;
        case 2:
        case 3:
            bmode_show_dias();
            break;
        case 4:
            ct_show_dias();
            break;
        case 6:
            sfs_show_dias();
            break;
        default:
            break;
        }
    } catch (...) {
        // A display fault must never stop the measuring cycle.
    }
}

void init_diaarrays(int unit)
{
    try {
        const std::size_t len = static_cast<std::size_t>(aparaset.syncpara.danz) + 1;
        for (Arrsingle* a : {&ascan_hf, &ascan_tgc, &ascan_env, &ascan_x, &ascan_in, &ascan_wline, &ascan_work1, &ascan_work2})
            a->resize(len);
        ascan_tgc_n = 0; // the curve on the old axis is not the TGC of the coming rows
        for (std::size_t i = 0; i < len; ++i)
            ascan_x[i] = static_cast<float>((double(i) * dx_mys + begin_mys) * depth_fak);

        if (f_ascan) {
            cursor_sync_hold = true;
            // The FFT range stays where its cursors are on the new axis: its sample indices and
            // its read-out follow every change of range, rate, sample count or a replay.
            f_ascan->fr_dia1->show_fcursor();
            cursor_sync_hold = false;
        }
        if (f_def) {
            f_def->alz = 0;
            if (f_def->dtimer)
                f_def->dtimer->init(10);
        }
        const QString u = depth_unit_text(unit);
        if (f_ascan) {
            label_x(f_ascan->fr_dia1, QStringLiteral("Depth") + u);
            label_x(f_ascan->fr_dia2, QStringLiteral("Depth") + u);
            label_x(f_ascan->fr_dia4, QStringLiteral("Distance | Gap | Interval") + u);
            f_ascan->fr_dia2->Scope->ZoomOff();
            const bool below = ascan_x[0] < 0;
            for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ascan->fr_dia1), f_ascan->fr_dia2, f_ascan->fr_dia4})
                depth_x_min(fr, below);
        }
        home_ranges();
        bmode_init_axes(u);
        ct_init_axes(u);
        sfs_init_axes(u);
    } catch (...) {
        cursor_sync_hold = false;
    }
}

void set_diatitles()
{
    if (!f_main || !f_main->is_init)
        return;
    try {
        const bool fft_on = f_ascan && f_ascan->bsw_fft->Down();
        const bool cep_on = f_ascan && f_ascan->bsw_cep->Down();
        f_main->warning(2, fft_on);
        if (f_fft)
            f_fft->rg_filter->set_ItemIndex(fft_on ? 1 : 0);
        if (f_cepstrum)
            f_cepstrum->rg_filter->set_ItemIndex(cep_on ? 1 : 0);
        const int selection = f_main->rg_hfamp ? f_main->rg_hfamp->ItemIndex() : 0;
        const double ymin = ascan_selection_ymin(selection);

        if (f_ascan) {
            Tfr_diaf* fr = f_ascan->fr_dia1;
            fr->Scope->Title()->setText(fft_on ? QStringLiteral("Ascan with FFT filter") : QStringLiteral("Ascan"));
            show_ascan_channels(fr, selection);
            PlotAxis* y = fr->Scope->YAxis();
            y->Min()->setDataValue(ymin);
            y->Min()->setValue(ymin);
            y->ZoomOff();
            show_fft_marks(fr, fft_on);
            fr->show_fcursor();
            fr->set_fcursor();

            set_visible(f_ascan->fr_dia3, 0, true);
            set_visible(f_ascan->fr_dia3, 1, fft_on || cep_on);
            set_visible(f_ascan->fr_dia3, 2, fft_on);
            set_visible(f_ascan->fr_dia4, 0, true);
            set_visible(f_ascan->fr_dia4, 1, cep_on);
            set_visible(f_ascan->fr_dia4, 2, cep_on);
        }
        bmode_titles(fft_on, selection, ymin);
        ct_titles(fft_on, selection, ymin);
        sfs_titles(selection, ymin);
        sync_ascan_cursors(0);
        if (f_ascan)
            for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ascan->fr_dia1), f_ascan->fr_dia2, f_ascan->fr_dia3, f_ascan->fr_dia4})
                fr->cb_showstoreClick();
    } catch (...) {
        // Titles are display only: a fault here must not stop the caller.
    }
}

void sync_ascan_cursors(int how)
{
    if (!f_ascan || !f_ascan->fr_dia1)
        return;
    Tfr_diaf* fr = f_ascan->fr_dia1;
    sonavix::PlotCursors* cu = fr->Scope->Cursors();
    if (how == 0) {
        if (cursor_sync_hold)
            return;
        if (!ascan_x.empty() && omath) {
            const int last = size_of(ascan_x) - 1;
            for (int k = 0; k < 2; ++k)
                if (const sonavix::PlotCursor* c = cu->Items(k))
                    ascan_cursor_idx[k] = omath->xtoi(static_cast<float>(c->X()), 0, last, &ascan_x);
        }
        if (f_main) {
            calc_analysis();
            show_dias();
        }
    } else if (how == 1) {
        fr->Scope->Refresh();
        QCoreApplication::processEvents();
        if (ascan_x.empty())
            return;
        const int last = size_of(ascan_x) - 1;
        for (int k = 0; k < 2; ++k)
            if (sonavix::PlotCursor* c = cu->Items(k))
                c->setX(ascan_x[static_cast<std::size_t>(std::clamp(ascan_cursor_idx[k], 0, last))]);
        fr->show_cursor();
    }
}

void set_diacolors(int col1, int col2)
{
    if (!f_ascan)
        return;
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ascan->fr_dia1), f_ascan->fr_dia2, f_ascan->fr_dia3, f_ascan->fr_dia4})
        fr->set_colors(col1, col2);
    dia_colour_readout(f_ascan->fsv_fftxsource, col1, col2);
    dia_colour_checkbox(f_ascan->fr_dia1->cb_fftcursor, col1, col2);
    bmode_colors(col1, col2);
    ct_colors(col1, col2);
    sfs_colors(col1, col2);
}
