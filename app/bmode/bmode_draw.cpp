/*
 * Brings the B-mode page's diagrams up to date: image lines and curves, depth axes, titles and
 * marks, and colours. Each function works on the global f_bmode and returns at once when it is
 * null, so callers need not check for the page. The two curve diagrams stand upright, with depth
 * on the y axis.
 */
#include "app/bmode/bmode_draw.h"

#include "app/bmode/uf_bmode.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "platform/plot/scope.h"

void bmode_show_dias()
{
    if (!f_bmode)
        return;
    // Image lines are added only while bsw_start is down and bscan_lines_by_loop is not set; the
    // curves below are refreshed in either case.
    if (f_bmode->bsw_start->Down() && !bscan_lines_by_loop)
        add_scan_lines(f_bmode->counters, f_bmode->fr_2dia, f_bmode->sv_mtime, f_bmode->sv_shots);
    show_ascan_curves(f_bmode->fr_dia1, f_bmode->fr_dia2, true);
}

void bmode_init_axes(const QString& unit_text)
{
    // Without samples there is no first or last depth to read, so the axes stay as they are.
    if (!f_bmode || ascan_x.empty())
        return;
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_bmode->fr_dia1), f_bmode->fr_dia2}) {
        sonavix::PlotAxis* y = fr->Scope->YAxis();
        y->setLabel(QStringLiteral("Depth") + unit_text);
        y->Min()->setValue(ascan_x.front());
        y->Min()->setDataValue(ascan_x.front());
        y->Max()->setValue(ascan_x.back());
        y->Max()->setDataValue(ascan_x.back());
    }
    f_bmode->fr_dia2->Scope->ZoomOff();
    show_waterfall_depth(f_bmode->fr_2dia, unit_text);
}

void bmode_titles(bool fft_on, int selection, double ymin)
{
    if (!f_bmode)
        return;
    Tfr_diaf* fr = f_bmode->fr_dia1;
    fr->Scope->Title()->setText(fft_on ? QStringLiteral("Ascan with FFT filter") : QStringLiteral("Ascan"));
    show_ascan_channels(fr, selection);
    // As the diagram is turned, the lower limit ymin belongs to the x axis.
    sonavix::PlotAxis* x = fr->Scope->XAxis();
    x->Min()->setValue(ymin);
    x->Min()->setDataValue(ymin);
    show_fft_marks(fr, fft_on);
    fr->set_fcursor();
    fr->cb_showstoreClick();
    f_bmode->fr_dia2->cb_showstoreClick();
}

void bmode_colors(int col1, int col2)
{
    if (!f_bmode)
        return;
    f_bmode->fr_dia1->set_colors(col1, col2);
    f_bmode->fr_dia2->set_colors(col1, col2);
    f_bmode->fr_2dia->set_colors(col1, col2);
    // The check box may be absent, so it is tested before it is coloured.
    if (f_bmode->fr_dia1->cb_fftcursor)
        dia_colour_checkbox(f_bmode->fr_dia1->cb_fftcursor, col1, col2);
}
