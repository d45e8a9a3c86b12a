// The CT window's Start, Cancel and Break, and the return of the borrowed main-window parts.
#include "app/ascan/uf_ascan.h"
#include "app/ct/u_ctmessen.h"
#include "app/ct/uf_ct.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/run_settings.h"
#include "app/scanner/scan_borrow.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/u_scanner.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"
#include "foundation/ui/wait_events.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"

using namespace sonavix::vcl;

namespace {

ScanBorrow remembered;

} // namespace

void Tf_ct::b_startClick(QObject*)
{
    if (!f_main || !f_orvi || !o_orvi)
        return;
    // The run's own Cancel, Break and breaks stay live.
    RunHold hold({b_cancel, bsw_break, cb_linebreak, cb_shotbreak});
    if (hold.refused())
        return;
    hold.on_end([this] { b_cancelClick(b_cancel); });
    // The control window's values are the user's again before the measurement restarts.
    RunSettings kept;
    // 1. Buttons for a running CT.
    set_width(b_start, 0);
    set_width(bsw_break, 0);
    set_width(b_cancel, 70);
    for (QWidget* w : {static_cast<QWidget*>(b_start), static_cast<QWidget*>(bsw_break), static_cast<QWidget*>(b_cancel)})
        w->show();
    fit_buttons();
    // 2. What is borrowed is remembered; without the TGC channel.
    remembered.take(cb_dia12);
    p_mitteResize(this);
    f_main->refresh_connection_ascan(true);
    check_scanner();

    // 3., 4. What is there, and the question.
    const bool echo_ready = f_main->rg_ascanonline->ItemIndex() == 0;
    const bool stage_ready = f_main->rg_ctonline->ItemIndex() == 0;
    const bool simulate = !(echo_ready && stage_ready);
    if (!simulate) {
        o_orvi->Tarr->simul = false;
        // The run's set-up starts from the unit's state, not from a replay's recording.
        if (f_orvi->take_unit_state())
            f_main->update_infos(f_main);
    }
    const QString text = scan_start_question(
        echo_ready, stage_ready, cb_externaltrigger->isChecked(), true,
        QStringLiteral("Please check the USB connection and selections\r\rProgram can only start in simulation mode !\r\r"));
    // A close of the program given while the question was up: the run does not start.
    const bool yes = sonavix::ui().question(product_name, text, sonavix::mb_yes | sonavix::mb_no) == sonavix::mb_yes &&
                     !RunHold::ending();

    // 5.
    remembered.note_online();
    f_main->ts_params->setEnabled(false);

    if (yes) {
        // The user's start of the run: its rows are recorded with raw saving on.
        f_main->release_raw_hold();
        // 6. The acquisition for the mode of the run.
        if (simulate) {
            f_main->rg_ascanonline->set_ItemIndex(1);
            f_main->rg_ctonline->set_ItemIndex(1);
        }
        f_orvi->get_mcinfo();
        const bool continuous = choose_scan_acquisition(o_orvi->Tarr->simul, cb_externaltrigger->isChecked());
        // 7. The measurement and the run.
        f_main->bsw_measure->set_Down(true);
        f_main->starten(0);
        if (f_main->rg_hfamp->ItemIndex() == 0)
            f_main->rg_hfamp->set_ItemIndex(2);
        // A close of the program asked for meanwhile ends the run at once.
        scan_cancel = RunHold::ending();
        set_width(bsw_break, continuous ? 0 : 70);
        fit_buttons();
        f_main->cp_scannerstatus->show();
        ct_run(simulate);
        f_main->cp_scannerstatus->setVisible(!(o_axo && o_axo->simul));
        all_axes_current(ct_currents_wanted());
        show_scanner_status();
    }
    hold.release();
    // 8. Always.
    end_ct_ui();
    kept.give_back();
    remembered.give_back_measurement();
}

void Tf_ct::end_ct_ui()
{
    set_width(b_start, 70);
    set_width(bsw_break, 0);
    set_width(b_cancel, 0);
    bsw_break->set_Down(false);
    bsw_break->set_Caption(QStringLiteral("Break CT"));
    b_start->setEnabled(true);
    fit_buttons();
    remembered.give_back_display(cb_dia12);
    p_mitteResize(this);
    if (f_orvi && o_orvi) {
        f_orvi->get_mcinfo();
        f_orvi->rg_Schalter->set_ItemIndex(1);
        if (f_orvi->rg_trigger->ItemIndex() == 1) {
            o_orvi->Tarr->scan_mode = false;
            if (f_main) {
                f_main->bsw_measure->set_Down(false);
                f_main->bsw_measureClick();
            }
            f_orvi->rg_typ->set_ItemIndex(1);
            f_orvi->set_rg_trigger(0);
        }
        // A step-mode run leaves the scan mode off as well.
        o_orvi->Tarr->scan_mode = false;
    }
    cb_dia12->set_checked(remembered.dia12);
    p_mitteResize(this);
    omessage->close();
}

void Tf_ct::b_cancelClick(QObject*)
{
    omessage->show(QStringLiteral("info"), QStringLiteral("CT canceled,\rplease, wait a moment!"));
    scan_cancel = true;
    bsw_break->set_Down(false);
}

void Tf_ct::bsw_breakClick(QObject*)
{
    if (scan_cancel) {
        bsw_break->set_Down(false);
        return;
    }
    bsw_break->set_Caption(bsw_break->Down() ? QStringLiteral("Continue CT") : QStringLiteral("Break CT"));
    b_start->setEnabled(!bsw_break->Down());
    sonavix::wait_events([this] { return !bsw_break->Down() || scan_cancel; });
    if (scan_cancel)
        bsw_break->set_Down(false);
    bsw_break->set_Caption(QStringLiteral("Break CT"));
    b_start->setEnabled(true);
    const bool continuous = o_orvi && o_orvi->Tarr->scan_mode;
    set_width(bsw_break, continuous ? 0 : 70);
    fit_buttons();
}

void Tf_ct::wait_break(const QString& caption, int width)
{
    bsw_break->set_Down(true);
    set_width(bsw_break, width);
    bsw_break->set_Caption(caption);
    fit_buttons();
    sonavix::wait_events([this] { return !bsw_break->Down() || scan_cancel; });
    bsw_break->set_Down(false);
    bsw_break->set_Caption(QStringLiteral("Break CT"));
}
