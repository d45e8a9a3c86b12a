// The main window around measuring: modes, start and stop, the display parameters and their
// exchange with the ORVI control window, the connection check and the simulation files.
#include "app/main/uf_main.h"

#include "app/ascan/uf_ascan.h"
#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/sfs/uf_sfs.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/main/app_build.h"
#include "app/scanner/run_hold.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/u_scanner.h"
#include "app/settings/uf_config.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/live_control.h"
#include "foundation/ui/ui_services.h"
#include "foundation/ui/wait_events.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/waterfall.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace {

// Handlers of other controls can run inside this call, so members may have changed by the time it
// returns.
void process_messages() { QCoreApplication::processEvents(); }

// The empty first entry lets the mode number index the table directly: 4 gives "CT-mode", while 0
// or 7 gives an empty string.
QString mode_name(int nr)
{
    static const char* names[] = {"", "A-mode", "B-mode", "M-mode", "CT-mode", "Imaging", "Sound Field Scans"};
    return nr >= 1 && nr <= 6 ? QString::fromLatin1(names[nr]) : QString();
}

} // namespace

// Takes the new mode from whichever mode button is down, not from the sender. All pages and their
// buttons are hidden first, then the one page of the new mode is shown, so calling it again for
// the current mode just rebuilds the same view.
void Tf_main::modeshow(QObject* /*Sender*/)
{
    fp_mitte->hide();
    bool restart = false;
    // A simulated measurement is stopped before its files are closed and the path is changed
    // below, and started again once the new path is set. A measurement on the real unit keeps
    // running through the switch, except into Imaging, which stops it.
    if (o_orvi && o_orvi->Tarr->simul && bsw_measure->Down()) {
        bsw_measure->set_Down(false);
        bsw_measureClick();
        restart = true;
    }
    if (f_orvi) {
        f_orvi->rg_trigger->set_ItemIndex(0);
        f_orvi->rg_Schalter->set_ItemIndex(1);
    }
    // Must come before the buttons are read, since mode_nr is overwritten there.
    last_mode = mode_nr;
    for (QWidget* t : {ts_amode, ts_bmode, ts_ctmode, ts_sfs})
        PC_main->setTabVisible(PC_main->indexOf(t), false);
    if (f_ascan && f_ascan->p_mitte)
        f_ascan->p_mitte->hide();
    if (f_bmode) {
        f_bmode->p_mitte->hide();
        f_bmode->fp_buttons->hide();
    }
    if (f_ct) {
        f_ct->p_mitte->hide();
        f_ct->fp_buttons->hide();
    }
    if (f_sfs) {
        f_sfs->p_mitte->hide();
        f_sfs->fp_buttons->hide();
    }

    QString name;
    // The order follows the mode numbers, so index i stands for mode i + 1. If several buttons are
    // down, the first one wins.
    sonavix::TFlatSpeedButton* const buttons[] = {bsw_amode, bsw_bmode, bsw_mmode, bsw_ctmode, bsw_imag, bsw_SFS};
    int pressed = 0;
    for (int i = 0; i < 6; ++i)
        if (buttons[i]->Down()) {
            pressed = i + 1;
            break;
        }
    if (pressed > 0) {
        mode_nr = pressed;
        name = mode_name(pressed);
    } else if (mode_nr >= 1 && mode_nr <= 6) {
        // No button is down: the mode stays as it was and its button is pressed again.
        buttons[mode_nr - 1]->set_Down(true);
    }
    if (f_config)
        f_config->mode_titel = name;
    setWindowTitle(product_name + QStringLiteral(": ") + name);

    QString remembered;
    if (o_orvi) {
        // The path is kept before the mode's own file replaces it, because a file chosen by the
        // user may have to be put back after the switch.
        remembered = o_orvi->Tarr->simdat;
        o_orvi->Tarr->close_files();
    }
    switch (mode_nr) {
    // Imaging has no page here. The main window is hidden for run_imaging and comes back in
    // A-mode. The nested modeshow does the rest of the switch, so this call returns at once and a
    // simulated measurement stopped above is not restarted.
    case 5:
        bsw_freeze->set_Down(false);
        bsw_measure->set_Down(false);
        stoppen();
        hide();
        f_def->run_imaging();
        // One pixel is added here and taken away after the switch to A-mode, so the window is
        // resized twice and ends at its old height.
        resize(width(), height() + 1);
        show();
        fp_mitte->repaint();
        // A-mode is first in the button table, so the nested call picks it even if the Imaging
        // button is still down.
        bsw_amode->set_Down(true);
        modeshow(bsw_amode);
        resize(width(), height() - 1);
        return;
    case 2:
    case 3:
        // B-mode and M-mode share one page; only the captions, the scan type group and the
        // simulation file differ. The group is hidden and reduced to a height of 1 for M-mode.
        if (f_bmode) {
            const bool b = mode_nr == 2;
            f_bmode->p_mitte->show();
            PC_main->setTabVisible(PC_main->indexOf(ts_bmode), true);
            PC_main->setTabText(PC_main->indexOf(ts_bmode), b ? QStringLiteral("B-mode") : QStringLiteral("M-mode"));
            PC_main->setCurrentWidget(ts_bmode);
            f_bmode->fp_buttons->show();
            f_bmode->bsw_start->set_Caption(b ? QStringLiteral("Start B-scan") : QStringLiteral("Start M-scan"));
            f_bmode->fr_2dia->wscope->Title()->setText(b ? QStringLiteral("B-scan") : QStringLiteral("M-scan"));
            sonavix::vcl::set_height(f_bmode->rg_scantyp, b ? 35 : 1);
            f_bmode->rg_scantyp->setVisible(b);
            f_bmode->ev_mmodewidthvaluechanged(this);
            f_bmode->rg_scantypClick(this);
            f_bmode->show_it();
            f_bmode->p_mitteResize(this);
        }
        if (o_orvi)
            o_orvi->Tarr->simdat = mode_nr == 2 ? simbmode_file : simmmode_file;
        break;
    case 4:
        if (f_ct) {
            f_ct->p_mitte->show();
            PC_main->setTabVisible(PC_main->indexOf(ts_ctmode), true);
            PC_main->setCurrentWidget(ts_ctmode);
            f_ct->fp_buttons->show();
            f_ct->activate();
            f_ct->p_mitteResize(this);
        }
        if (o_orvi)
            o_orvi->Tarr->simdat = simctmode_file;
        break;
    case 6:
        if (f_sfs) {
            f_sfs->p_mitte->show();
            PC_main->setTabVisible(PC_main->indexOf(ts_sfs), true);
            PC_main->setCurrentWidget(ts_sfs);
            f_sfs->fp_buttons->show();
            f_sfs->activate();
            f_sfs->p_mitteResize(this);
        }
        if (o_orvi)
            o_orvi->Tarr->simdat = simctmode_file;
        break;
    case 1:
    default:
        // A mode number outside 1..6 with no button down also lands here and becomes A-mode.
        mode_nr = 1;
        if (f_orvi) {
            f_orvi->ev_scanz->set_value(2);
            f_orvi->rg_sc1->set_ItemIndex(1);
            f_orvi->rg_sc2->set_ItemIndex(2);
        }
        change_paramain();
        if (f_ascan && f_ascan->p_mitte) {
            f_ascan->p_mitte->show();
            PC_main->setTabVisible(PC_main->indexOf(ts_amode), true);
            PC_main->setCurrentWidget(ts_amode);
            f_ascan->p_mitteResize();
        }
        if (o_orvi)
            o_orvi->Tarr->simdat = simamode_file;
        break;
    }
    // With the mark set, the file in use before the switch replaces the one the mode has just
    // chosen. An empty path is not put back, so the mode's own file then stays.
    if (m_useselectedsimdat->isChecked() && o_orvi && !remembered.isEmpty())
        o_orvi->Tarr->simdat = remembered;
    set_diatitles();
    // Only now is the simulation path final; an earlier restart would start on the file of the
    // wrong mode.
    if (restart) {
        bsw_measure->set_Down(true);
        bsw_measureClick();
    }
    fp_mitte->show();
    if (f_config)
        f_config->fill_infobar();
}

// The button's state is the input: down starts, up stops. Code that calls this must set the state
// first, and after a failed start the button is up again, so read it afterwards to learn whether
// the measurement runs.
void Tf_main::bsw_measureClick()
{
    if (!bsw_measure->Down())
        stoppen();
    else
        starten(1);
    show_it();
    process_messages();
}

void Tf_main::m_getdataClick()
{
    bsw_measure->set_Down(!bsw_measure->Down());
    // The hold is lifted only when this click starts the measurement, and before the start, so
    // that the first rows can already be recorded. Stopping leaves a hold in place.
    if (bsw_measure->Down())
        release_raw_hold();
    bsw_measureClick();
}

// Does nothing when raw saving is off. A repeated call during a hold is also ignored, so the file
// is closed only once.
void Tf_main::hold_raw_saving()
{
    if (!o_orvi || !o_orvi->Tarr->rawsave)
        return;
    TOrviarr& ring = *o_orvi->Tarr;
    if (ring.raw_held)
        return;
    // The recording ends on its last whole row; the restart that follows must not create the
    // file anew.
    ring.fraw.fclose();
    ring.raw_held = true;
    show_raw_hold();
}

// Only clears the flag and updates the note; no file is opened here.
void Tf_main::release_raw_hold()
{
    if (!o_orvi || !o_orvi->Tarr->raw_held)
        return;
    o_orvi->Tarr->raw_held = false;
    show_raw_hold();
}

void Tf_main::m_StartStopClick()
{
    // The B-mode page's start button while that page is shown, likewise "Start CT".
    if (f_bmode && (mode_nr == 2 || mode_nr == 3)) {
        // The handler is called directly, so the button is toggled by hand first, as a click would
        // have done.
        f_bmode->bsw_start->set_Down(!f_bmode->bsw_start->Down());
        f_bmode->bsw_startClick(f_bmode->bsw_start);
    }
    // A start button of zero width counts as not present, and the menu command then does nothing.
    if (f_ct && mode_nr == 4 && f_ct->b_start->width() > 0)
        f_ct->b_startClick(f_ct->b_start);
}

// Checks the connection, settles simulation or online, brings both windows' parameters into line,
// starts the acquisition and fetches data once before the timer is involved. The measure button
// stays down only if Start_ADC succeeded.
void Tf_main::starten(int wie)
{
    if (!f_orvi || !o_orvi)
        return;
    bsw_measure->set_Down(true);
    bsw_freeze->setEnabled(bsw_measure->Down());
    bsw_freeze->set_Down(false);
    // The check may find no unit and move the selection to simulation, so it has to run before the
    // source is read below.
    b_refreshClick();
    if (o_orvi->Tarr->simul)
        rg_ascanonline->set_ItemIndex(1);
    // Index 1 of the group means simulation and forces type 0 in the control window. Online, a
    // type of 0 is raised to 1, while another type chosen there is kept unless this is the
    // button's own start (wie 1).
    if (rg_ascanonline->ItemIndex() == 1) {
        f_orvi->rg_typ->set_ItemIndex(0);
        o_orvi->Tarr->simul = true;
    } else if (f_orvi->rg_typ->ItemIndex() == 0) {
        f_orvi->rg_typ->set_ItemIndex(1);
    }
    // Set for the time of the measurement; stoppen clears it again.
    f_orvi->oninfochange = [this](QObject* s) { update_infos(s); };
    change_paramain();
    // change_paramain rebuilds only what a changed value concerns, so the arrays and axes are
    // rebuilt here even when nothing has changed.
    change_it_paramain(1);
    o_orvi->get_MCstatus();
    o_orvi->get_MCinfos();
    if (wie == 1) {
        f_orvi->get_mcinfo();
        f_orvi->rg_Schalter->set_ItemIndex(1);
        if (!o_orvi->Tarr->simul)
            f_orvi->rg_typ->set_ItemIndex(1);
        aparaset.syncpara.triggerset = 0;
    }
    // The result becomes the button's state. On failure the freeze button is locked again and the
    // function leaves before the timer and the warnings are touched.
    bsw_measure->set_Down(f_orvi->Start_ADC());
    if (!bsw_measure->Down()) {
        bsw_freeze->setEnabled(false);
        return;
    }
    o_orvi->hole_Data(f_orvi->cb_bufleer->isChecked());
    // After the first fetch of simulated data the display takes over the control window's values
    // and rebuilds its arrays, before change_paramain sends anything the other way.
    if (o_orvi->Tarr->simul) {
        get_forvi();
        change_it_paramain(1);
        change_paramain();
    }
    if (f_ascan)
        f_ascan->filter_changed();
    f_orvi->get_info();
    otimer->init(100);
    warning(1, o_orvi->Tarr->simul);
    // Sample rate, begin and end are locked while simulated data are shown and stay open with the
    // real unit. stoppen unlocks them in both cases.
    cpascanenabled(!o_orvi->Tarr->simul);
    ev_prfvaluechanged();
    ev_averagevaluechanged();
    f_def->losts = 0;
    // With wie 0 the timer-driven measurement is not begun, because the caller fetches the data
    // itself.
    if (wie == 1)
        start_messung();
}

// Can be called when nothing runs. Raising both buttons also ends a freeze loop still waiting in
// bsw_freezeClick, since its condition tests them.
void Tf_main::stoppen()
{
    bsw_measure->set_Down(false);
    bsw_freeze->setEnabled(false);
    bsw_freeze->set_Down(false);
    omessage->close();
    if (f_orvi) {
        f_orvi->Stop_ADC();
        f_orvi->oninfochange = nullptr;
    }
    cpascanenabled(true);
    if (f_def)
        f_def->messtimer->stop();
}

// Freezing waits inside this handler while events go on being handled, so other handlers run
// during the freeze. A click that releases the button finds the condition already met and goes
// straight on to restarting the timer.
void Tf_main::bsw_freezeClick()
{
    // The loop also ends when the measurement stops or the program closes.
    sonavix::wait_events([this] {
        if (!bsw_freeze->Down() || !bsw_measure->Down() || closing)
            return true;
        // Stopped again on each pass, because a handler run during the wait may have started it.
        f_def->messtimer->stop(); // held off for as long as the freeze lasts
        return false;
    });
    // The wait may have ended through a stop or the closing of the program, and then the timer
    // must stay off.
    if (bsw_measure->Down() && !closing)
        f_def->messtimer->start();
}

void Tf_main::cpascanenabled(bool value)
{
    rg_samplerate->setEnabled(value);
    ev_beginms->setEnabled(value);
    ev_endms->setEnabled(value);
}

// Main window to control window. The three values are set under the control window's own flag and
// reported by one para_change call, so it works on a complete set.
void Tf_main::set_forvi()
{
    if (para_changing || !f_orvi)
        return;
    f_orvi->para_changing = true;
    f_orvi->rg_samplerate->set_ItemIndex(rg_samplerate->ItemIndex());
    f_orvi->ev_delay->set_value(ev_beginms->value());
    const double sps = TOrvi::get_sps(static_cast<std::uint8_t>(rg_samplerate->ItemIndex()));
    // The times are in microseconds, despite the control names, and the control window wants a
    // number of samples: at 100 MS/s a range from 10 to 60 gives 100 * 50 = 5000.
    f_orvi->ev_danz->set_value(sps / 1e6 * (ev_endms->value() - ev_beginms->value()));
    f_orvi->para_changing = false;
    // The control window takes the main window's values here: it has nothing to give back.
    pushing_params_ = true;
    f_orvi->para_change(this);
    pushing_params_ = false;
}

// Control window to main window, the inverse of set_forvi: 5000 samples at 100 MS/s from 10 give
// an end of 60. para_changing keeps the setters below from starting change_paramain, set_forvi or
// follow_unit again.
void Tf_main::get_forvi()
{
    if (para_changing || !f_orvi)
        return;
    para_changing = true;
    rg_samplerate->set_ItemIndex(f_orvi->rg_samplerate->ItemIndex());
    const double sps = TOrvi::get_sps(static_cast<std::uint8_t>(rg_samplerate->ItemIndex()));
    if (ev_beginms->value() != f_orvi->ev_delay->value())
        ev_beginms->set_value(f_orvi->ev_delay->value());
    if (sps > 0) {
        const double end = ev_beginms->value() + f_orvi->ev_danz->value() / (sps / 1e6);
        if (ev_endms->value() != end)
            ev_endms->set_value(end);
    }
    // From here on the rate in the parameter set counts, not the one selected in the group, and
    // the end time is computed again with it. A rate of zero leaves the end as it is and uses a
    // step of 1.
    const double rate = TOrvi::get_sps(aparaset.syncpara.samplerate);
    dx_mys = rate != 0 ? 1e6 / rate : 1.0;
    begin_mys = f_orvi->ev_delay->value();
    if (rate != 0)
        ev_endms->set_value(f_orvi->ev_danz->value() / (rate / 1e6) + ev_beginms->value());
    // Millimetres per microsecond. At 1480 m/s schallmode 0 gives 1.48 and schallmode 1 gives
    // 0.74, so an end of 60 microseconds is shown as 88.8 or 44.4 mm.
    const double c = 1.0 / (aparaset.syncpara.schallmode + 1) * ev_soundspeed->value() * 0.001;
    ev_beginmm->set_value(ev_beginms->value() * c);
    ev_endmm->set_value(c * ev_endms->value());
    depth_fak = rg_unit->ItemIndex() == 0 ? 1.0 : c;
    para_changing = false;
}

// Sends the values to the control window and reads them back, so the display is built from what
// the unit accepted and not from what was typed. The timer is paused meanwhile, so no timed
// measurement meets half-changed arrays.
void Tf_main::change_paramain()
{
    if (!is_init || para_changing)
        return;
    const bool slow = cb_paramsslowmode->isChecked();
    // Disabling the panel takes the keyboard focus from the field being edited, so it is
    // remembered and given back at the end.
    QWidget* focused = slow ? focusWidget() : nullptr;
    if (slow)
        p_navil->setEnabled(false);
    const bool timer_on = f_def && f_def->messtimer->isActive();
    if (f_def)
        f_def->messtimer->stop();
    sync_ascan_cursors(0);
    set_forvi();
    get_forvi();
    apply_display_params();
    if (f_bmode)
        f_bmode->fr_2dia->wscope->Refresh();
    if (timer_on && f_def)
        f_def->messtimer->start();
    if (slow) {
        p_navil->setEnabled(true);
        if (focused)
            focused->setFocus();
    }
}

// Values are rounded to whole numbers before the comparison: a begin going from 10.3 to 10.4 is 10
// both times and rebuilds nothing.
void Tf_main::apply_display_params()
{
    aparamain.samplerate = static_cast<std::uint8_t>(rg_samplerate->ItemIndex());
    aparamain.beginms = std::nearbyint(ev_beginms->value());
    aparamain.endms = std::nearbyint(ev_endms->value());
    aparamain.svel = static_cast<std::int32_t>(std::nearbyint(ev_soundspeed->value()));
    aparamain.units = static_cast<std::uint8_t>(rg_unit->ItemIndex());
    const cycle::DisplayParams now{aparamain.samplerate, aparamain.beginms, aparamain.endms, aparamain.svel, aparamain.units};
    const cycle::DisplayParams before{lparamain.samplerate, lparamain.beginms, lparamain.endms, lparamain.svel, lparamain.units};
    const int level = cycle::display_change_level(now, before);
    // Stored before the rebuild, so that a call arriving during it compares against the new values
    // and does not rebuild again.
    lparamain = aparamain;
    if (level != 0)
        change_it_paramain(level);
}

// The one-way form of change_paramain: it reads the control window and never calls set_forvi, so a
// change made there is not sent back.
void Tf_main::follow_unit()
{
    // A run sets up the unit for itself and gives the display parameters back at its end.
    if (!is_init || para_changing || pushing_params_ || !f_orvi || RunHold::active() || scan_active)
        return;
    // Sample rate, delay and data number as the unit takes them: the Params tab, the axes, the
    // spectra and every export show the values the data are taken with.
    sync_ascan_cursors(0);
    get_forvi();
    apply_display_params();
}

// A level outside 1..4 does nothing. Level 2 resets the A-scan zoom too, but leaves the B-mode
// image alone.
void Tf_main::change_it_paramain(int was)
{
    if (!is_init)
        return;
    switch (was) {
    case 1: init_diaarrays(rg_unit->ItemIndex()); break;
    case 2: {
        // Both indices are put back only after the rebuild and the zoom reset, so neither can
        // leave the cursors on other samples; the cursors are then synchronised from them.
        const int keep0 = ascan_cursor_idx[0], keep1 = ascan_cursor_idx[1];
        init_diaarrays(rg_unit->ItemIndex());
        if (f_ascan)
            f_ascan->reset_xzoom();
        ascan_cursor_idx[0] = keep0;
        ascan_cursor_idx[1] = keep1;
        sync_ascan_cursors(1);
        break;
    }
    case 3:
        init_diaarrays(rg_unit->ItemIndex());
        if (f_bmode)
            f_bmode->fr_2dia->wscope->Clear();
        break;
    case 4:
        init_diaarrays(rg_unit->ItemIndex());
        if (f_ascan)
            f_ascan->reset_xzoom();
        if (f_bmode)
            f_bmode->fr_2dia->wscope->Clear();
        break;
    default: break;
    }
}

void Tf_main::ev_prfvaluechanged()
{
    if (!is_init || !f_orvi)
        return;
    // The frame rate is fitted to the new pulse rate first, then the pulse rate itself goes to the
    // control window.
    ev_frameratevaluechanged();
    f_orvi->ev_prfsoll->set_value(ev_prf->value());
}

void Tf_main::ev_frameratevaluechanged()
{
    if (!is_init || !f_orvi)
        return;
    const int old = f_orvi->ev_timer->rvalue();
    const int result = cycle::snap_frame_rate(ev_prf->rvalue(), old, ev_framerate->rvalue(), static_cast<int>(ev_framerate->valmax()));
    // The adjusted value is written back silently, otherwise setting it would call this handler
    // again.
    ev_framerate->blockSignals(true);
    ev_framerate->set_value(result);
    ev_framerate->blockSignals(false);
    f_orvi->ev_timer->set_value(result);
}

void Tf_main::ev_averagevaluechanged()
{
    if (f_orvi)
        f_orvi->ev_average->set_value(ev_average->rvalue());
    show_average();
}

// A count of 16 shows "16 x" and turns warning 5 on; 1 shows "off" and turns it off.
void Tf_main::show_average()
{
    // The control window limits the count to its ring's rows: what it took is what is used.
    const int n = f_orvi ? f_orvi->ev_average->rvalue() : ev_average->rvalue();
    if (f_orvi && ev_average->rvalue() != n) {
        ev_average->blockSignals(true);
        ev_average->set_value(n);
        ev_average->blockSignals(false);
    }
    sv_average->set_l1_text(n > 1 ? QString::number(n) + QStringLiteral(" x") : QStringLiteral("off"));
    warning(5, n > 1);
}

// Refused during an acquisition or a run, because the check can close and reopen the unit.
void Tf_main::fb_refreshfrontClick()
{
    if (!o_orvi || o_orvi->running() || RunHold::active())
        return;
    b_refreshClick();
    if (f_orvi)
        f_orvi->fb_mcinfoClick(this);
    update_infos(this);
}

// A unit that is already connected is not reopened. Otherwise a running acquisition is stopped,
// the connection is checked and the acquisition is started again. starten comes through here as
// well.
void Tf_main::b_refreshClick()
{
    if (!sonavix::given_enabled(b_refresh) || !o_orvi)
        return;
    if (o_orvi->connected()) {
        rg_ascanonline->setEnabled(true);
        bsw_usbascan->set_Down(true);
        // A simulation chosen by the user is kept even though the unit is connected.
        if (rg_ascanonline->ItemIndex() == 0)
            o_orvi->Tarr->simul = false;
    } else {
        const bool was_running = o_orvi->running();
        if (was_running)
            o_orvi->stop_adc();
        refresh_connection_ascan(false);
        force_foreground(this);
        // The selection is read after the check, which may just have moved it to simulation; the
        // argument is 1 for online and 0 for simulation.
        if (was_running)
            o_orvi->start_adc(rg_ascanonline->ItemIndex() == 0 ? 1 : 0);
    }
    // Back online after a replay: the unit's own state, shown, before anything is measured.
    if (f_orvi && f_orvi->take_unit_state())
        update_infos(this);
    if (o_axo && o_axo->connected() > 0) {
        rg_ctonline->setEnabled(true);
        bsw_openscanner->set_Down(true);
    } else {
        refresh_connection_CT(false);
    }
    rg_ctonlineClick();
    // The check may have ended a simulation: the red label follows the ring buffer.
    warning(1, o_orvi->Tarr->simul);
}

void Tf_main::go_online_when_found()
{
    // The choices are kept in the settings: a simulation chosen at an earlier start that found
    // no unit would otherwise hold at every start, with the unit attached and no sign of how to
    // leave it.
    if (o_orvi && o_orvi->are_open && rg_ascanonline->ItemIndex() == 1) {
        rg_ascanonline->set_ItemIndex(0);
        o_orvi->Tarr->simul = false;
    }
    if (sonavix::given_enabled(rg_ctonline) && bsw_openscanner->Down() && rg_ctonline->ItemIndex() == 1) {
        // Setting the index is followed by the handler, which carries the choice over to the stage
        // and to its panel and tab.
        rg_ctonline->set_ItemIndex(0);
        rg_ctonlineClick();
    }
    warning(1, o_orvi && o_orvi->Tarr->simul);
}

// Closes and reopens the unit until it answers or the user gives up. On failure it selects
// simulation and locks the group; it does not write the ring buffer's simul flag itself, which
// starten sets from the selection.
bool Tf_main::refresh_connection_ascan(bool still)
{
    if (!o_orvi)
        return false;
    for (;;) {
        o_orvi->close_usb();
        o_orvi->open_usb();
        // The question is asked only when the caller allows it and the user had chosen online; in
        // simulation a missing unit is no news.
        if (still || o_orvi->are_open || rg_ascanonline->ItemIndex() != 0)
            break;
        const auto answer = sonavix::ui().question(
            product_name,
            QStringLiteral("Connection status\r\rProgram found no connection to device\rand will be switched to simulation mode\r(in simulation mode online parameters will be lost)\r\rRepeat Connection Check ?"),
            sonavix::mb_yes | sonavix::mb_no, sonavix::MsgKind::Warning);
        if (answer != sonavix::mb_yes)
            break;
    }
    if (!o_orvi->are_open)
        rg_ascanonline->set_ItemIndex(1);
    rg_ascanonline->setEnabled(o_orvi->are_open);
    usb_available();
    return o_orvi->are_open;
}

// A stage that does not answer is set to simulation and its group locked. The caller then runs
// rg_ctonlineClick to apply this.
void Tf_main::refresh_connection_CT(bool /*still*/)
{
    // The stage answers when it can be opened with its ID string (the CT page opens it).
    bool ok = false;
    if (f_ct) {
        ok = f_ct->check_scanner();
    } else if (o_axo) {
        ok = o_axo->openstr(e_usbini_scanner->text()) && o_axo->connected() > 0;
    }
    bsw_openscanner->set_Down(ok);
    rg_ctonline->setEnabled(ok);
    if (!ok)
        rg_ctonline->set_ItemIndex(1);
}

void Tf_main::rg_ctonlineClick()
{
    if (o_axo) {
        // A locked group means simulation whatever it shows, so a stage that could not be opened
        // is never driven as online.
        o_axo->simul = sonavix::given_enabled(rg_ctonline) ? rg_ctonline->ItemIndex() == 1 : true;
        cp_scannerstatus->setVisible(!o_axo->simul);
        show_scanner_tab();
        refresh_scanner(false);
    }
    if (f_bmode && (mode_nr == 2 || mode_nr == 3))
        f_bmode->show_it();
    show_it();
}

// isHidden tells whether the panel itself was hidden, while isVisible would also be false whenever
// the window or a parent is not shown.
void Tf_main::show_scanner_tab() { PC_main->setTabVisible(PC_main->indexOf(ts_scanner), !cp_scannerstatus->isHidden()); }

// The steps go from the inside out: label, panel, then group, as each height depends on the one
// before. A text 40 pixels high gives a panel of 130, and an empty text gives 90.
void Tf_main::fit_scannerusb()
{
    const int w = std::max(l_scannerinfo->width(), 100);
    const int text = l_scannerinfo->text().isEmpty() ? 0 : std::max(l_scannerinfo->heightForWidth(w), l_scannerinfo->sizeHint().height());
    sonavix::vcl::set_height(l_scannerinfo, text);
    sonavix::vcl::set_height(p_scannerusb, text + 90);
    appbuild::fit_to_contents(cp_ctcontrol);
    sonavix::vcl::set_height(cp_ctcontrol, cp_ctcontrol->minimumHeight());
}

void Tf_main::usb_available()
{
    QString text;
    if (o_axo) {
        const int n = o_axo->get_devices();
        for (int i = 0; i < n; ++i)
            text += o_axo->get_devicestring(i) + QStringLiteral("\r");
    }
    l_usbinfos->setText(text.isEmpty() ? QStringLiteral("no device found") : sonavix::ui_text(text));
    l_usbinfos->adjustSize();
}

void Tf_main::bsw_usbascanClick()
{
    if (!f_orvi)
        return;
    // One ID string serves two inputs of the control window, told apart by the suffix: "X1"
    // becomes "X1A" and "X1B".
    f_orvi->e_usbini1->setText(e_usbini_ascan->text() + QStringLiteral("A"));
    f_orvi->e_usbini2->setText(e_usbini_ascan->text() + QStringLiteral("B"));
    f_orvi->bsw_usb->set_Down(bsw_usbascan->Down());
    f_orvi->bsw_usbClick(this);
    rg_ascanonline->setEnabled(o_orvi && o_orvi->are_open);
}

// The opposite direction to bsw_usbascanClick: the control window's button state and information
// are shown here.
void Tf_main::update_usbinfo()
{
    if (!f_orvi)
        return;
    bsw_usbascan->set_Down(f_orvi->bsw_usb->Down());
    l_adcinfo->setText(f_orvi->l_adcinfo->text());
}

// The result of opening goes back into the button, so a failed attempt raises it, locks the group
// and leaves the stage in simulation.
void Tf_main::bsw_openscannerClick()
{
    if (f_ct) {
        if (bsw_openscanner->Down())
            bsw_openscanner->set_Down(f_ct->openscanner());
        else
            f_ct->closescanner();
    } else if (o_axo) {
        if (bsw_openscanner->Down())
            bsw_openscanner->set_Down(o_axo->openstr(e_usbini_scanner->text()));
        else
            o_axo->open(false);
    }
    rg_ctonline->setEnabled(bsw_openscanner->Down());
    rg_ctonlineClick();
}

// The source is changed only while the measurement is stopped. The restart then passes through
// starten, whose connection check may select simulation again.
void Tf_main::rg_ascanonlineClick()
{
    if (!ascanonlineClick_active || !o_orvi)
        return;
    const bool running = bsw_measure->Down();
    if (running) {
        bsw_measure->set_Down(false);
        bsw_measureClick();
    }
    o_orvi->Tarr->simul = rg_ascanonline->ItemIndex() == 1;
    if (running) {
        bsw_measure->set_Down(true);
        bsw_measureClick();
    }
}

void Tf_main::m_selectsimdatClick()
{
    if (!o_orvi)
        return;
    const QString folder = QFileInfo(o_orvi->Tarr->simdat).absolutePath();
    shared_opendialog->Filter = QStringLiteral("*.barr|*.barr|*.*|*.*");
    shared_opendialog->FilterIndex = 1;
    const QString name = run_dialog_use(shared_opendialog, QStringLiteral("select simdat"), folder,
                                        o_orvi->Tarr->simdat);
    // Cancelling the dialog or naming a missing file leaves the measurement and the current file
    // untouched.
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    const bool running = bsw_measure->Down();
    if (running) {
        bsw_measure->set_Down(false);
        bsw_measureClick();
    }
    // The old files are closed before the path changes, and after the measurement reading them has
    // stopped.
    o_orvi->Tarr->close_files();
    o_orvi->Tarr->simdat = name;
    // Unchecked, so that its handler checks it again: the chosen file stays.
    m_useselectedsimdat->setProperty("marked", false);
    m_useselectedsimdat->setChecked(false);
    m_useselectedsimdatClick();
    if (running) {
        bsw_measure->set_Down(true);
        bsw_measureClick();
    }
}

void Tf_main::m_useselectedsimdatClick()
{
    // Toggles the mark; checked keeps the chosen file across mode switches.
    const bool now = !m_useselectedsimdat->property("marked").toBool();
    m_useselectedsimdat->setProperty("marked", now);
    m_useselectedsimdat->setChecked(now);
    m_useselectedsimdat->setShortcut(QKeySequence(now ? QStringLiteral("1") : QStringLiteral("0")));
    // Removing the mark runs the mode switch again, which puts the mode's own simulation file back
    // and restarts a simulated measurement on it.
    if (!now)
        modeshow(this);
}
