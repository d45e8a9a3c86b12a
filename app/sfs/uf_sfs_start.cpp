// The sound-field window's Start, Cancel and Break, and the return of the borrowed main-window
// parts.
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
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"
#include "foundation/ui/wait_events.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"

using namespace sonavix::vcl;

namespace {

ScanBorrow remembered;

// The main window's A-scan range before the run: a simulated run shows the recording's and an
// angle scan moves it from arc to arc; the user gets their own back.
struct UserRange {
    int samplerate = 0;
    double begin = 0, end = 0;
    void take()
    {
        samplerate = f_main->rg_samplerate->ItemIndex();
        begin = f_main->ev_beginms->value();
        end = f_main->ev_endms->value();
    }
    void give_back() const
    {
        o_orvi->Tarr->simul = remembered.ring_simul;
        f_main->rg_samplerate->set_ItemIndex(samplerate);
        f_main->ev_beginms->set_value(begin);
        f_main->ev_endms->set_value(end);
        f_main->change_paramain();
    }
};
UserRange user_range;

} // namespace

void Tf_sfs::startClick(int kind)
{
    if (!f_main || !f_orvi || !o_orvi || !o_axo)
        return;
    // The run's own Cancel, Break and breaks stay live.
    RunHold hold({b_cancel, bsw_break, cb_linebreak, cb_shotbreak});
    if (hold.refused())
        return;
    hold.on_end([this] { b_cancelClick(b_cancel); });
    // The control window's values are the user's again before the measurement restarts.
    RunSettings kept;
    // 1.
    set_width(b_startls, 0);
    set_width(b_startas, 0);
    set_width(bsw_break, 0);
    set_width(b_cancel, 70);
    b_cancel->show();
    bsw_break->show();
    fit_buttons();
    user_range.take();
    remembered.take(cb_dia12);
    p_mitteResize(this);
    f_main->refresh_connection_ascan(true);
    if (f_ct)
        f_ct->check_scanner();
    // 2.-3.
    const bool echo_ready = f_main->rg_ascanonline->ItemIndex() == 0;
    const bool stage_ready = f_main->rg_ctonline->ItemIndex() == 0;
    if (!o_axo->simul) {
        o_axo->update_eps();
        if (o_axo->eps(-1) || o_axo->eps(1)) {
            const auto answer = sonavix::ui().question(product_name, QStringLiteral("endswitch activated\rIgnore it?"),
                                                       sonavix::mb_yes | sonavix::mb_no, sonavix::MsgKind::Error);
            if (answer != sonavix::mb_yes) {
                hold.release();
                end_sfs_ui();
                kept.give_back();
                all_axes_current(ct_currents_wanted());
                refresh_scanner(true);
                resume_measurement(remembered.measure_down);
                return;
            }
        }
    }
    // 4.
    const bool simulate = !(echo_ready && stage_ready);
    if (!simulate) {
        o_orvi->Tarr->simul = false;
        // The run's set-up starts from the unit's state, not from a replay's recording.
        if (f_orvi->take_unit_state())
            f_main->update_infos(f_main);
    }
    const QString text = scan_start_question(
        echo_ready, stage_ready, cb_externaltrigger->isChecked(), false,
        QStringLiteral("Please check the USB connection and selections\r\rProgram can start in simulation mode !\r"));
    // A close of the program given while the question was up: the run does not start.
    const bool yes = sonavix::ui().question(product_name, text, sonavix::mb_yes | sonavix::mb_no) == sonavix::mb_yes &&
                     !RunHold::ending();
    remembered.note_online();
    // 5.-6.
    f_main->ts_params->setEnabled(false);
    if (yes) {
        // The user's start of the run: its rows are recorded with raw saving on.
        f_main->release_raw_hold();
        omessage->show(QStringLiteral("moment please"), QStringLiteral("prepare scan !"));
        if (simulate) {
            f_main->rg_ascanonline->set_ItemIndex(1);
            f_main->rg_ctonline->set_ItemIndex(1);
        }
        f_orvi->get_mcinfo();
        const bool continuous = choose_scan_acquisition(o_orvi->Tarr->simul, cb_externaltrigger->isChecked());
        // 7.
        f_main->bsw_measure->set_Down(true);
        f_main->starten(0);
        omessage->show(QStringLiteral("moment please"), QStringLiteral("prepare scan !"));
        if (f_main->rg_hfamp->ItemIndex() == 0)
            f_main->rg_hfamp->set_ItemIndex(2);
        // A close of the program asked for meanwhile ends the run at once.
        scan_cancel = RunHold::ending();
        set_width(bsw_break, continuous ? 0 : 70);
        fit_buttons();
        omessage->close();
        f_main->cp_scannerstatus->show();
        sfs_scan(simulate, kind);
        f_main->cp_scannerstatus->setVisible(!(o_axo && o_axo->simul));
        all_axes_current(ct_currents_wanted());
    }
    // 8.
    all_axes_current(ct_currents_wanted());
    show_scanner_status();
    hold.release();
    end_sfs_ui();
    kept.give_back();
    omessage->close();
    user_range.give_back();
    remembered.give_back_measurement();
}

void Tf_sfs::end_sfs_ui()
{
    set_width(b_startls, 100);
    set_width(b_startas, koenner ? 100 : 0);
    set_width(bsw_break, 0);
    set_width(b_cancel, 0);
    bsw_break->set_Down(false);
    bsw_break->set_Caption(QStringLiteral("Break Scan"));
    fit_buttons();
    remembered.give_back_display(cb_dia12);
    p_mitteResize(this);
    // The acquisition stops before the control window is set back; the caller then restarts
    // the A-scan as it was before the scan.
    if (f_main && f_main->bsw_measure->Down()) {
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    }
    if (f_orvi && o_orvi) {
        f_orvi->get_mcinfo();
        f_orvi->rg_Schalter->set_ItemIndex(1);
        f_orvi->rg_typ->set_ItemIndex(1);
        if (f_orvi->rg_trigger->ItemIndex() == 1)
            f_orvi->set_rg_trigger(0);
        o_orvi->Tarr->scan_mode = false;
    }
    p_mitteResize(this);
    omessage->close();
}

void Tf_sfs::b_cancelClick(QObject*)
{
    omessage->show(QStringLiteral("moment please"), QStringLiteral("scan canceled!"));
    scan_cancel = true;
    bsw_break->set_Down(false);
}

void Tf_sfs::bsw_breakClick(QObject*)
{
    if (scan_cancel) {
        bsw_break->set_Down(false);
        return;
    }
    bsw_break->set_Caption(bsw_break->Down() ? QStringLiteral("Continue Scan") : QStringLiteral("Break Scan"));
    sonavix::wait_events([this] { return !bsw_break->Down() || scan_cancel; });
    if (scan_cancel)
        bsw_break->set_Down(false);
    bsw_break->set_Caption(QStringLiteral("Break Scan"));
}

void Tf_sfs::wait_break(const QString& caption, int width, const QString& after)
{
    bsw_break->set_Down(true);
    set_width(bsw_break, width);
    bsw_break->set_Caption(caption);
    fit_buttons();
    sonavix::wait_events([this] { return !bsw_break->Down() || scan_cancel; });
    bsw_break->set_Down(false);
    bsw_break->set_Caption(after);
}
