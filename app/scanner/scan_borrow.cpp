/*
 * Saves the state of other windows before a scan run, restores it afterwards, and picks how the
 * run acquires its data. The restore has two halves: give_back_display covers the widgets,
 * give_back_measurement the ring buffer, the parameter set and the measurement button. take has to
 * come before either, and note_online before give_back_measurement, because otherwise the struct's
 * defaults are written into the windows.
 */
#include "app/scanner/scan_borrow.h"

#include "app/ascan/uf_ascan.h"
#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "instrument/orvi/k_orvi.h"

// A button that is already up is skipped, so its click handler runs only after a real change of
// state.
void stop_freeze_and_measurement()
{
    if (f_main->bsw_freeze->Down()) {
        f_main->bsw_freeze->set_Down(false);
        f_main->bsw_freezeClick();
    }
    if (f_main->bsw_measure->Down()) {
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    }
}

bool choose_scan_acquisition(bool continuous, bool external)
{
    if (!continuous && external) {
        o_orvi->get_MCstatus();
        o_orvi->get_MCinfos();
        f_orvi->set_rg_trigger(1);
        f_orvi->rg_Schalter->set_ItemIndex(0);
        f_orvi->repaint();
        // Reading the item back after the repaint shows whether the request for item 1 held; if it
        // did not, the run goes step by step.
        continuous = f_orvi->rg_trigger->ItemIndex() == 1;
    }
    o_orvi->Tarr->scan_mode = continuous;
    if (continuous) {
        f_orvi->rg_typ->set_ItemIndex(1);
        f_orvi->ev_scanz->set_value(1);
    } else {
        f_orvi->rg_typ->set_ItemIndex(2);
    }
    return continuous;
}

void ScanBorrow::take(Tmcb* page_dia12)
{
    ring_simul = o_orvi->Tarr->simul;
    head_reserve = aparaset.headarr.reserve;
    f_main->panelonoff(false);
    // Read before stop_freeze_and_measurement releases the button; read later it would be false
    // and the measurement would not resume after the run.
    measure_down = f_main->bsw_measure->Down();
    yoff = f_main->cb_yoff->isChecked();
    dia12 = page_dia12->checked();
    ascan_dia2 = f_ascan ? f_ascan->cb_dia2->isChecked() : true;
    stop_freeze_and_measurement();
    f_main->b_refreshClick();
    o_orvi->get_MCstatus();
    page_dia12->set_checked(false);
    if (f_ascan)
        f_ascan->cb_dia2->setChecked(false);
}

void ScanBorrow::note_online()
{
    ascan_online = f_main->rg_ascanonline->ItemIndex();
    ct_online = f_main->rg_ctonline->ItemIndex();
}

void ScanBorrow::give_back_display(Tmcb* page_dia12) const
{
    // Each window is tested on its own, so a null one does not keep the rest from being restored.
    if (f_main) {
        f_main->panelonoff(true);
        f_main->cb_yoff->setChecked(yoff);
    }
    page_dia12->set_checked(dia12);
    if (f_ascan)
        f_ascan->cb_dia2->setChecked(ascan_dia2);
}

void ScanBorrow::give_back_measurement() const
{
    o_orvi->Tarr->simul = ring_simul;
    aparaset.headarr.reserve = head_reserve;
    f_main->rg_ascanonline->set_ItemIndex(ascan_online);
    f_main->rg_ctonline->set_ItemIndex(ct_online);
    // Comes after the ring switch and the header fields, so a restarted measurement already finds
    // the restored values.
    resume_measurement(measure_down);
    f_main->ts_params->setEnabled(true);
}

void resume_measurement(bool down)
{
    if (down)
        f_main->hold_raw_saving();
    f_main->bsw_measure->set_Down(down);
    f_main->bsw_measureClick();
}

QString scan_start_question(bool echo_ready, bool stage_ready, bool external, bool trigger_note,
                            const QString& no_connection)
{
    // With echo_ready true and stage_ready false the text is the two status lines, no_connection
    // and the final question; external and trigger_note then have no effect.
    QString text = QStringLiteral("Status: \r");
    text += echo_ready ? QStringLiteral("  - connection to RQ740 checked") : QStringLiteral("  - no connection to RQ740");
    text += QStringLiteral("\r");
    text += stage_ready ? QStringLiteral("  - connection to Scanner Control checked") : QStringLiteral("  - no connection to Scanner Control");
    text += QStringLiteral("\r");
    if (echo_ready && stage_ready) {
        text += external ? QStringLiteral("  - external trigger selected") : QStringLiteral("  - internal trigger selected");
        text += trigger_note ? QStringLiteral("\r(the trigger source will be set from software during the measurement)\r\r")
                             : QStringLiteral("\r\r");
        text += QStringLiteral("1. Move Scanner to start position\r2. Be sure scan path is free (both end position switches far away)\r");
        text += QStringLiteral("3. Be sure TGC is off or have constant level! \r\r");
    } else {
        text += no_connection;
    }
    return text + QStringLiteral("Start Scans?\r");
}
