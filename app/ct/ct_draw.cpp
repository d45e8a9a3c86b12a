/*
 * Passes curves, depth labels, titles and colours on to the CT page's diagrams through the shared
 * pointer f_ct. Each function stands alone and keeps nothing between calls, so they need no fixed
 * order, and a later call simply overwrites what an earlier one set.
 */
#include "app/ct/ct_draw.h"

#include "app/ct/uf_ct.h"
#include "app/ct/ufr_ct.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_diaf.h"
#include "platform/plot/scope.h"

void ct_show_dias()
{
    if (f_ct)
        show_ascan_curves(f_ct->fr_dia1, f_ct->fr_dia2, false);
}

void ct_init_axes(const QString& unit_text)
{
    if (!f_ct)
        return;
    // A braced list needs one element type. fr_dia1 is a derived frame, so without the cast the
    // loop would not compile.
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ct->fr_dia1), f_ct->fr_dia2})
        fr->Scope->XAxis()->setLabel(QStringLiteral("Depth") + unit_text);
}

void ct_titles(bool fft_on, int selection, double ymin)
{
    if (!f_ct)
        return;
    Tfr_diaf* fr = f_ct->fr_dia1;
    fr->Scope->Title()->setText(fft_on ? QStringLiteral("Ascan with FFT filter") : QStringLiteral("Ascan"));
    show_ascan_channels(fr, selection);
    fr->Scope->YAxis()->Min()->setValue(ymin);
    fr->Scope->YAxis()->Min()->setDataValue(ymin);
    show_fft_marks(fr, fft_on);
    fr->set_fcursor();
    for (Tfr_dia* d : {static_cast<Tfr_dia*>(fr), f_ct->fr_dia2, f_ct->fr_dia3})
        d->cb_showstoreClick();
}

void ct_colors(int col1, int col2)
{
    if (!f_ct)
        return;
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ct->fr_dia1), f_ct->fr_dia2, f_ct->fr_dia3})
        fr->set_colors(col1, col2);
    if (f_ct->fr_dia1->cb_fftcursor)
        dia_colour_checkbox(f_ct->fr_dia1->cb_fftcursor, col1, col2);
    // These displays may be null while the page exists; the diagrams above are used untested.
    for (Tfr_ct* fr : {f_ct->fr_amp1, f_ct->fr_amp2, f_ct->fr_amp3, f_ct->fr_vel1, f_ct->fr_vel2, f_ct->fr_vel3})
        if (fr)
            fr->set_colors(col1, col2);
    for (Tcollapse* c : {f_ct->cp_mil, f_ct->cp_amp, f_ct->cp_vel})
        c->set_Color(col1);
}
