#include "app/sfs/sfs_draw.h"

#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/sfs/uf_sfs.h"
#include "platform/plot/scope.h"

void sfs_show_dias()
{
    if (f_sfs)
        show_ascan_curves(f_sfs->fr_dia1, f_sfs->fr_dia2, false);
}

void sfs_init_axes(const QString& unit_text)
{
    if (f_sfs)
        f_sfs->fr_dia1->Scope->XAxis()->setLabel(QStringLiteral("Depth") + unit_text);
}

void sfs_titles(int selection, double ymin)
{
    if (!f_sfs)
        return;
    show_ascan_channels(f_sfs->fr_dia1, selection);
    f_sfs->fr_dia1->Scope->YAxis()->Min()->setDataValue(ymin);
}

void sfs_colors(int col1, int col2)
{
    if (!f_sfs)
        return;
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_sfs->fr_dia1), f_sfs->fr_dia2, f_sfs->fr_dia3})
        fr->set_colors(col1, col2);
    f_sfs->fr_2dia->set_colors(col1, col2);
    for (Tcollapse* c : {f_sfs->cp_mil, f_sfs->cp_sfs})
        c->set_Color(col1);
}
