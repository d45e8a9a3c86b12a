#include "app/scanner/run_settings.h"

#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "foundation/controls/k_valuewins.h"
#include "instrument/orvi/k_orvi.h"
#include "platform/flatbutton/flatbutton.h"

RunSettings::RunSettings()
{
    if (!f_orvi)
        return;
    kept_ = true;
    typ_ = f_orvi->rg_typ->ItemIndex();
    trigger_ = f_orvi->rg_trigger->ItemIndex();
    schalter_ = f_orvi->rg_Schalter->ItemIndex();
    scanz_ = f_orvi->ev_scanz->value();
    prt_ = f_orvi->ev_prt->value();
    spldauer_ = f_orvi->ev_spldauer->value();
    spl_ = f_orvi->ev_spl->value();
}

RunSettings::~RunSettings() { restore(); }

void RunSettings::give_back()
{
    if (!kept_ || !f_orvi)
        return;
    // The run's acquisition ends first: its stop shows the run's acquisition type. The caller
    // starts the measurement again as the user had it.
    if (f_main && o_orvi && o_orvi->running()) {
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    }
    restore();
}

void RunSettings::restore()
{
    if (!kept_ || !f_orvi)
        return;
    kept_ = false;
    const bool was = f_orvi->para_changing;
    f_orvi->para_changing = true;
    f_orvi->set_rg_trigger(trigger_);
    f_orvi->rg_Schalter->set_ItemIndex(schalter_);
    f_orvi->rg_typ->set_ItemIndex(typ_);
    // The channel count sets the repetition time from the wanted rate: the user's comes after.
    f_orvi->ev_scanz->set_value(scanz_);
    f_orvi->ev_prt->set_value(prt_);
    f_orvi->ev_spldauer->set_value(spldauer_);
    f_orvi->ev_spl->set_value(spl_);
    f_orvi->para_changing = was;
}
