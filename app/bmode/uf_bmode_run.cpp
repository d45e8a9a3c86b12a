// The runs of the B-mode page's start button: the free-running B-scan and M-scan, the
// step-and-shoot scan (one shot per stop of the stage) and the continuous scan (the stage
// triggers the unit while it moves once over the path; the image is built from the ring).
#include "app/bmode/bmode_rules.h"
#include "app/bmode/uf_bmode.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/run_settings.h"
#include "app/scanner/scan_borrow.h"
#include "app/scanner/u_scanner.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"
#include "foundation/ui/wait_events.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/k_axo.h"
#include "platform/clock/clock.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }

// Sets a parameter-change guard for a scope and puts back what it was.
class Guard {
public:
    explicit Guard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Guard() { flag_ = was_; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    bool& flag_;
    bool was_;
};

enum kind { k_none = 0, k_free = 1, k_mscan = 2, k_step = 3, k_continuous = 4 };

std::uint8_t stage_speed(double percent) { return static_cast<std::uint8_t>(std::clamp(rounded(percent), 1, 255)); }

// The stop switches the axis currents to the main window's "current on/off" box; normally off.
bool currents_wanted()
{
    if (!f_main)
        return false;
    const auto* box = f_main->findChild<Tcb*>(QStringLiteral("cb_allcurrent"));
    return box && box->isChecked();
}

} // namespace

void Tf_bmode::let_messages_run() { QCoreApplication::processEvents(); }

void Tf_bmode::bsw_startClick(QObject*)
{
    const bool down = bsw_start->Down();
    // A stop click inside a running loop only releases the button: the loop sees it, finishes
    // its own steps (the stage's way back) and stops the run itself.
    if (in_run_ && !down)
        return;
    // Another run holds the stage and the acquisition.
    if (down && RunHold::active()) {
        bsw_start->set_Down(false);
        return;
    }
    if (f_main) {
        f_main->panelonoff(!down);
        f_main->PC_main->setTabEnabled(f_main->PC_main->indexOf(f_main->ts_params), false);
        f_main->fp_mode->setEnabled(!down);
    }
    // The diagram frames stay live through the run, as in every other run: zoom, cursors and
    // pictures change only what is shown.
    if (o_orvi)
        o_orvi->Tarr->fsimul.fclose();
    if (down)
        run_start();
    else
        run_stop();
    if (f_main)
        f_main->PC_main->setTabEnabled(f_main->PC_main->indexOf(f_main->ts_params), true);
}

void Tf_bmode::run_start()
{
    if (!f_main || !f_orvi || !o_orvi)
        return;
    // The start button is the run's own stop.
    RunHold holding({bsw_start});
    if (holding.refused())
        return;
    // The stop: the loop sees the released button and ends through its own steps.
    holding.on_end([this] { bsw_start->set_Down(false); });
    // "Trigger", "Schalter", "typ", the channels and the ring are the run's while it goes; the
    // user's come back on every way out, before the measurement takes them up again, and never
    // reach the settings file.
    RunSettings user_settings;
    TOrviarr& ring = *o_orvi->Tarr;
    if (f_main->ev_prf->value() < 30)
        f_main->ev_prf->set_value(30);
    if (o_axo) {
        o_axo->Onshowstatus = [] { show_scanner_status(); };
        o_axo->Oncurrent = [] { show_scanner_status(); };
    }

    const bool was_measuring = f_main->bsw_measure->Down();
    // The user's start of the run: its rows are recorded with raw saving on.
    f_main->release_raw_hold();
    stop_freeze_and_measurement();
    f_main->b_refreshClick();

    sonavix::TSLWaterfall* w = fr_2dia->wscope;
    w->Clear();
    cb_mtime->setChecked(false);
    w->setRepaintInterval(rounded(1000.0 / std::max(1.0, f_orvi->ev_timer->value())));
    w->ZoomOff();
    fr_dia1->Scope->ZoomOff();
    fr_dia2->Scope->ZoomOff();
    w->YAxis()->Min()->setAutoScale(true);
    w->YAxis()->Max()->setAutoScale(true);
    f_main->cpascanenabled(false);
    if (ring.simul)
        ring.fsimul.fclose();

    bfirstz = -10000;
    f_orvi->ev_spldauer->set_value(ev_mmodewidth->value());
    f_orvi->para_change(this);
    xpos = 0;
    bmesstime = 0;
    column_pitch_mm = 0;
    init_diaarrays(f_main->rg_unit->ItemIndex());
    ev_levelchanged(this);
    ev_mmodewidthvaluechanged(this);

    bscan_lines_by_loop = false;
    ring.scan_mode = false;

    run_kind = k_none;
    if (mode_nr == 2) {
        bsw_start->set_Caption(QStringLiteral("Stop B-scan"));
        w->XAxis()->Max()->setAutoScale(true);
        if (rg_scantyp->ItemIndex() == 1)
            run_kind = cb_externaltrigger->isChecked() ? k_continuous : k_step;
        else
            run_kind = k_free;
    } else if (mode_nr == 3) {
        bsw_start->set_Caption(QStringLiteral("Stop M-scan"));
        run_kind = k_mscan;
    }

    const double width = ev_ctwidth->value();
    const double line = ev_ctaccu->value();
    const int dir = rg_direction->ItemIndex() == 0 ? -1 : 1;
    const int speed = rounded(ev_ctspeed->value());
    bmode::run_quantities q;
    int ring_rows = 0;
    if (run_kind == k_continuous) {
        const int m = o_axo ? o_axo->ax(1).mindist : 0;
        bool raised = false;
        q = bmode::continuous_quantities(width, line, m, &raised);
        if (raised)
            sonavix::ui().message(product_name, QStringLiteral("Image width[mm] / Line width [mm] gives fewer than ") +
                                                    QString::number(bmode::ring_min_rows) + QStringLiteral(" lines:\rthe scan takes ") +
                                                    QString::number(q.lines) + QStringLiteral(" lines."));
        // Every pulse of the move gets a row: a ring of only N rows would overwrite the first.
        // The ring stores at positions 1 .. spl - 2 before it wraps.
        ring_rows = bmode::continuous_ring_rows(q) + 2;
        o_orvi->get_MCstatus();
        o_orvi->get_MCinfos();
        // One channel: every pulse is one row (set now, before the ring is laid out for N).
        f_orvi->ev_scanz->set_value(1);
        f_orvi->rg_trigger->set_ItemIndex(1);
        f_orvi->rg_Schalter->set_ItemIndex(0);
        f_orvi->repaint();
    } else {
        ring_rows = bmode::free_ring_rows(f_orvi->ev_prf->value(), f_orvi->ev_spldauer->value(), aparaset.syncpara.sc_anz);
        f_orvi->rg_trigger->set_ItemIndex(0);
        f_orvi->rg_Schalter->set_ItemIndex(1);
    }
    f_orvi->rg_typ->set_ItemIndex(run_kind == k_step ? 2 : 1);

    // The ring length of a continuous run is not the one the control window derives from PRF and
    // duration: it is set, and the acquisition started, under the parameter-change guards.
    const bool hold = run_kind == k_continuous;
    {
        Guard g1(f_orvi->para_changing);
        if (hold) {
            f_orvi->ev_spl->set_value(ring_rows);
            aparaset.headarr.spl = static_cast<float>(ring_rows);
        } else {
            f_orvi->ev_spl->set_value(ring_rows);
            aparaset.headarr.spl = static_cast<float>(f_orvi->ev_spl->value());
        }
        if (!ring.init_arr1(&aparaset)) {
            f_main->bsw_measure->set_Down(false);
            f_main->bsw_measureClick();
        }
    }
    if (f_main->bsw_measure->Down())
        return;
    f_main->bsw_measure->set_Down(true);

    // A replay stands in for the unit: the stage scans take the recording's rows where their
    // shots lie; the free scans show it as it streams. "Simulation" chosen on the USB tab takes
    // effect at this start, as at the measure button's: a free run then replays at the
    // measuring timer's pace instead of reading the file as fast as its loop turns.
    const bool free_run = run_kind != k_step && run_kind != k_continuous;
    if (free_run && f_main->rg_ascanonline->ItemIndex() == 1)
        ring.simul = true;
    if (ring.simul && free_run) {
        bfirstz = 0;
        ring.fsimul.fclose();
        f_main->starten(1);
        // The image spans the recording's ring, which the start has just laid out.
        timewidthchange(this);
        sonavix::wait_events([this] { return !f_main->bsw_measure->Down() || !bsw_start->Down() || f_main->closing; });
        if (!bsw_start->Down()) {
            // The image's own stop: the replay ends with it.
            user_settings.give_back();
            f_main->bsw_measure->set_Down(false);
            f_main->bsw_measureClick();
        }
        return;
    }

    {
        Guard g1(f_orvi->para_changing);
        Guard g2(f_main->para_changing);
        if (hold)
            f_main->starten(0);
    }
    // A replay's depth axis is the recording's, which the guards kept out.
    if (hold && ring.simul) {
        f_orvi->paraset_to_controls(&aparaset);
        f_main->get_forvi();
        f_main->change_it_paramain(1);
    }
    if (!hold)
        f_main->starten(0);
    bfirstz = 0;
    // The start could not load the recording (and said so): the scan does not try again.
    replay_lost_ = ring.simul && ring.simende() && !ring.fsimul.is_open();
    ring.fsimul.fclose();
    in_run_ = true;
    try {
        switch (run_kind) {
        case k_free:
        case k_mscan: loop_free(); break;
        case k_step: loop_step_and_shoot(width, line, dir, speed); break;
        case k_continuous: loop_continuous(width, line, dir, speed); break;
        default: break;
        }
    } catch (...) {
        in_run_ = false;
        throw;
    }
    in_run_ = false;
    if (bsw_start->Down() || run_kind != k_none) {
        bsw_start->set_Down(false);
        bsw_startClick(bsw_start);
    }
    holding.release();
    user_settings.give_back();

    resume_measurement(was_measuring);
}

void Tf_bmode::run_stop()
{
    if (f_orvi)
        f_orvi->rg_typ->set_ItemIndex(1);
    if (o_axo && !o_axo->simul)
        end_run_currents(currents_wanted());
    diaselection(this);
    bsw_start->set_Down(true);
    bsw_start->set_Down(false);
    bsw_start->set_Caption(mode_nr == 3 ? QStringLiteral("Start M-scan") : QStringLiteral("Start B-scan"));
    timewidthchange(this);
    if (f_main)
        f_main->cpascanenabled(!(o_orvi && o_orvi->Tarr->simul));
}

void Tf_bmode::loop_free()
{
    do {
        do_messung();
        let_messages_run();
    } while (bsw_start->Down() && !(f_main && f_main->closing));
}

void Tf_bmode::image_line_from_arrays()
{
    const int danz = std::min<int>(aparaset.syncpara.danz, static_cast<int>(ascan_hf.size()));
    if (danz <= 0)
        return;
    const bool amp = (*fr_dia1->Scope->Channels())[1]->Visible();
    const Arrsingle& src = amp ? ascan_env : ascan_hf;
    if (ascan_wline.size() < static_cast<std::size_t>(danz))
        ascan_wline.resize(static_cast<std::size_t>(danz));
    for (int i = 0; i < danz; ++i)
        ascan_wline[static_cast<std::size_t>(i)] = src[static_cast<std::size_t>(danz - 1 - i)];
    fr_2dia->wscope->AddLine(ascan_wline.data(), danz);
}

void Tf_bmode::loop_step_and_shoot(double w, double a, int d, int speed)
{
    scan_zpos = {0, 0, 0};
    ev_pathlength->set_value(w);
    cb_mtime->setChecked(true);
    timewidthchange(this);
    bscan_lines_by_loop = true;
    // One column per stop: the stops and the columns are the same N, each column centred on
    // its stop.
    const std::vector<int> stops = bmode::shoot_positions(w, a, d);
    column_pitch_mm = std::fabs(a);
    xpos = std::max<int>(1, static_cast<int>(stops.size()));
    timewidthchange(this);
    fr_2dia->wscope->setSamples(std::max<int>(1, static_cast<int>(stops.size())));
    shot_positions.clear();
    let_messages_run();
    const bool replay = o_orvi->Tarr->simul;
    const bool stage_real = o_axo && !o_axo->simul;
    int state = bmode::st_ok;
    // A stop of an earlier move must not read as this run's cancel.
    if (stage_real)
        o_axo->movecanceled = false;
    for (std::size_t k = 0; k < stops.size() && bsw_start->Down() && !replay_lost_; ++k) {
        scan_zpos[0] = stops[k];
        const bool moved = !o_axo || o_axo->move_to(stage_speed(speed), scan_zpos);
        // A stop the stage did not reach (an end switch, a failed move) gets no shot: the run
        // ends there with what it measured. A switch that sits just at the stop lets it shoot.
        if (stage_real && !moved && std::abs(std::int64_t{o_axo->aktpos()[0]} - stops[k]) >= std::max(1, o_axo->ax(1).mindist)) {
            if (o_axo->movecanceled)
                state = bmode::st_canceled;
            else
                state = x_end_switch_active() ? bmode::st_short : bmode::st_move;
            break;
        }
        shot_positions.push_back(stage_real ? o_axo->aktpos()[0] : scan_zpos[0]);
        // Where the recording has no row, the line shows the shot before again.
        if (!replay || replay_goto(std::abs(stops[k]) * 1e-6, static_cast<int>(k)))
            o_orvi->hole_Data(f_orvi->cb_bufleer->isChecked());
        get_messzeile(o_orvi->Tarr->datarr.wpos);
        f_orvi->get_info();
        calc_analysis();
        show_dias();
        image_line_from_arrays();
        let_messages_run();
    }
    run_state = state;
    // The image spans the columns measured, and its axis says so before any message shows.
    const int measured = static_cast<int>(shot_positions.size());
    if (measured < static_cast<int>(stops.size())) {
        xpos = std::max(1, measured);
        timewidthchange(this);
    }
    show_scanner_status();
    if (state != bmode::st_ok && state != bmode::st_canceled)
        sonavix::ui().message(product_name, bmode::state_report(state), sonavix::MsgKind::Warning);
    scan_zpos[0] = 0;
    if (o_axo)
        o_axo->move_to(stage_speed(speed), scan_zpos);
    xpos = fr_2dia->wscope->samples();
}

bool Tf_bmode::replay_goto(double travel_mm, int index)
{
    TOrviarr& ring = *o_orvi->Tarr;
    if (replay_lost_)
        return false;
    if (!ring.fsimul.is_open() && !ring.load_head(&aparaset)) {
        replay_lost_ = true;
        return false;
    }
    const long long row = bmode::replay_row(travel_mm, index, ring.sim_head().reserve[raw_reserve_row_travel], ring.sim_rows(),
                                            ring.simrepeat);
    return row >= 0 && ring.sim_goto(row);
}

int Tf_bmode::replay_pulses(int from, int upto, double mm_per_pulse)
{
    TOrviarr& ring = *o_orvi->Tarr;
    const int nch = std::max<int>(1, aparaset.syncpara.sc_anz);
    for (int k = from; k < upto && !replay_lost_; ++k) {
        // A pulse the recording has no row for is a lost shot.
        if (!replay_goto(k * mm_per_pulse, k) || ring.load_zeile(&aparaset) <= 0)
            continue;
        aparaset.rzeile.headrow.allz = static_cast<float>((k + 1) * nch);
        ring.add_zeile(&aparaset);
    }
    return std::max(from, upto);
}

bool Tf_bmode::wait_stage_return(double expected_s)
{
    // The message on screen paints and the program answers while the stage comes back, as in
    // the stage's own waits: events run between the polls.
    sonavix::Clock& clock = sonavix::active_clock();
    const std::int64_t limit = clock.now_us() + static_cast<std::int64_t>(std::max(0.0, expected_s) * 1e6) +
                               std::int64_t{return_margin_ms} * 1000;
    for (;;) {
        let_messages_run();
        if (o_axo->ende_fahren())
            return true;
        if (clock.now_us() > limit)
            return false;
        clock.sleep_us(10000);
    }
}

void Tf_bmode::loop_continuous(double w, double a, int d, int speed)
{
    TOrviarr& ring = *o_orvi->Tarr;
    sonavix::TSLWaterfall* img = fr_2dia->wscope;
    Tsv* shots = scanner_panel ? scanner_panel->sv_shots : nullptr;
    const int m = o_axo ? o_axo->ax(1).mindist : 0;
    const bmode::run_quantities q = bmode::continuous_quantities(w, a, m, nullptr);
    // One column per pulse of the whole move; the columns lie a spacing of motor steps apart.
    const int pulses = bmode::continuous_pulses(q);
    const double pitch_mm = q.spacing * double(m) * 1e-6;
    const bool stage_real = o_axo && !o_axo->simul;

    if (shots)
        shots->show();
    scan_active = true;
    f_orvi->ev_scanz->set_value(1);
    if (o_axo)
        o_axo->set_zero();
    scan_zpos = {0, 0, 0};
    sonavix::PlotCursor* cursor = img->Cursors()->Items(0);
    if (cursor)
        cursor->setVisible(true);
    img->setSamples(pulses);
    int state = bmode::st_ok;
    bool ok = true;
    ev_pathlength->set_value(w);
    cb_mtime->setChecked(true);
    column_pitch_mm = pitch_mm > 0 ? pitch_mm : 0;
    xpos = pulses;
    timewidthchange(this);
    bscan_lines_by_loop = true;
    refresh_scanner(true);

    // Rows go where the shot counter puts them, so a lost shot leaves a gap (filled and counted
    // as missed) instead of moving every later row.
    aparaset.headarr.spl = static_cast<float>(bmode::continuous_ring_rows(q) + 2);
    if (!ring.init_arr1(&aparaset)) {
        state = bmode::st_measure;
        ok = false;
    }
    ring.scan_mode = true;
    ring.scan_fak = 1.0f;
    const bool replay = ring.simul;
    const int nch = std::max<int>(1, aparaset.syncpara.sc_anz);
    // A replay numbers its pulse k as shot (k + 1) * channels: its origin is known.
    if (replay)
        ring.scan_firstallz = nch;

    // Stopped already (the program's close came while the run was set up): the stage stays.
    if (stage_real && ok && bsw_start->Down()) {
        all_axes_current(true);
        scan_zpos[0] = rounded(1000000.0 * w * d);
        ok = o_axo->trigger_sw(q.spacing);
        ok = ok && o_axo->trigger_on(true);
        if (ok) {
            // A stop of an earlier move must not read as this run's cancel.
            o_axo->movecanceled = false;
            o_axo->move_los(stage_speed(speed), 1, scan_zpos[0]);
        } else {
            state = bmode::st_move;
        }
    }
    auto show_cursor_at = [&](int x_nm) {
        if (cursor)
            cursor->setX(std::abs(x_nm) * 0.000001);
    };
    // A replay gives the ring a row for every pulse the stage has passed, the one recorded there,
    // as the unit gives a shot per pulse; without a stage of its own it is the whole path.
    int replayed = 0;
    auto pulses_passed = [&](int x_nm) {
        if (!stage_real || !(pitch_mm > 0))
            return pulses;
        return static_cast<int>(std::min<double>(pulses, std::floor(std::abs(x_nm) * 1e-6 / pitch_mm + 1e-9) + 1));
    };
    auto replay_upto = [&](int x_nm) {
        const int before = replayed;
        replayed = replay_pulses(replayed, pulses_passed(x_nm), pitch_mm);
        if (replayed == before || ring.datarr.wpos <= 0)
            return;
        get_messzeile(ring.datarr.wpos);
        calc_analysis();
        show_dias();
    };
    PulseAnchor anchor(q.spacing);
    auto steps_done = [&] { return m > 0 ? std::abs(static_cast<std::int64_t>(o_axo->aktpos()[0])) / m : 0; };
    // The ring's newest row, -1 while none came.
    auto newest = [&] { return ring.scan_firstallz < 0 ? -1 : ring.datarr.wpos; };
    // The forward move is bounded like the return: a stage that never reports its end must
    // not hold the program in this loop.
    sonavix::Clock& clock = sonavix::active_clock();
    std::int64_t forward_limit = 0;
    if (stage_real) {
        const double mm_s = o_axo->calc_speed(1, stage_speed(speed));
        forward_limit = clock.now_us() + static_cast<std::int64_t>((mm_s > 0 ? w / mm_s : 0.0) * 1e6) +
                        std::int64_t{return_margin_ms} * 1000;
    }
    bool forward_stuck = false;
    if (ok) {
        try {
            if (!replay)
                do_messung();
            do {
                bool at_pos = false;
                if (!replay) {
                    do_messung();
                    if (stage_real) {
                        // The step count read after the rows came bounds the pulses they stem from.
                        o_axo->get_livepos();
                        anchor.note(steps_done(), newest());
                        at_pos = true;
                    }
                } else {
                    if (o_axo && stage_real) {
                        o_axo->get_livepos();
                        at_pos = true;
                    }
                    replay_upto(stage_real ? o_axo->aktpos()[0] : 0);
                }
                if (ring.datarr.wpos % 2 == 0) {
                    if (o_axo && !at_pos)
                        o_axo->get_livepos();
                    show_scanner_status();
                    if (o_axo && stage_real)
                        scan_zpos = o_axo->aktpos();
                    show_cursor_at(scan_zpos[0]);
                    img->Refresh();
                    let_messages_run();
                }
                let_messages_run();
                if (stage_real && clock.now_us() > forward_limit) {
                    forward_stuck = true;
                    break;
                }
            } while (!(o_axo && stage_real ? o_axo->ende_fahren() : true) && bsw_start->Down() && !replay_lost_);
        } catch (...) {
            state = bmode::st_measure;
            ok = false;
        }
    }
    // The user's cancel: the start button, or "Cancel moving" of the scanner panel, which stops
    // the move under the run; both are a cancel, not a path cut short by an end switch.
    const bool user_stop = stage_real && o_axo->movecanceled && !forward_stuck;
    if (!bsw_start->Down() || user_stop) {
        if (o_axo && bsw_start->Down() == false)
            o_axo->move_stop();
        state = bmode::st_canceled;
        ok = false;
    } else if (forward_stuck || (ok && stage_real && stage_link_failed())) {
        // What was measured is kept and shown; the run reports the move as failed, not as a
        // path cut short by an end switch.
        o_axo->move_stop();
        state = bmode::st_move;
    } else if (replay_lost_) {
        if (o_axo)
            o_axo->move_stop();
        state = bmode::st_measure;
    }
    if (o_axo && stage_real) {
        o_axo->trigger_on(false);
        refresh_scanner(true);
        o_axo->get_livepos();
        scan_zpos = o_axo->aktpos();
    }
    const int reached = scan_zpos[0];
    // The pulses the stage gave: all of them, or those up to where it stopped.
    const int given = stage_real ? std::min(pulses, pulses_of(steps_done(), q.spacing)) : pulses;
    if (ok) {
        show_cursor_at(reached);
        if (state == bmode::st_ok && bmode::path_short(std::abs(reached) * 0.000001, w))
            state = bmode::st_short;
        img->Refresh();
        let_messages_run();
        if (replay) {
            replay_upto(reached);
        } else {
            do_messung();
            if (stage_real)
                anchor.note(steps_done(), newest());
        }
        if (ring.scan_firstallz >= 0) {
            shift_scan_rows(ring, anchor.leading_lost(given, newest()));
            // The shots lost at the end: a closing row fills up to the last pulse.
            if (ring.datarr.wpos + 1 < given) {
                aparaset.rzeile.headrow.allz = static_cast<float>((given - 1) * nch / ring.scan_fak + ring.scan_firstallz);
                ring.add_zeile(&aparaset);
                const int p = ring.datarr.wpos;
                if (p >= 0 && p < static_cast<int>(ring.datarr.errors.size()))
                    ring.datarr.errors[static_cast<std::size_t>(p)] = 1;
                ring.datarr.errorsum = ring.error_sum();
            }
        }
        const int present = ring.scan_firstallz < 0 ? 0 : given - std::min(given, ring.datarr.errorsum);
        if (state == bmode::st_ok && bmode::too_many_lost(present, given))
            state = bmode::st_lost;
        if (shots)
            shots->set_l1_text(float_to_strf(ring.scan_firstallz < 0 ? given : ring.datarr.errorsum, TFloatFormat::ffFixed, 4, 0) +
                               QStringLiteral("|") + float_to_strf(given, TFloatFormat::ffFixed, 4, 0));
    }
    run_state = state;
    if (o_axo && stage_real)
        o_axo->move_los(100, 1, -reached);

    // The image from the ring: row k is the shot of pulse k, column k lies at k spacings.
    int walked = 0;
    if (ok && ring.scan_firstallz >= 0) {
        const int rows = std::min(given, ring.datarr.wpos + 1);
        const int div = f_main ? std::max(1, rounded(f_main->ev_showdiv->value())) : 1;
        for (int i = 0; i < rows; ++i) {
            ring.get_zeile(i, &aparaset);
            get_messzeile(i);
            calc_analysis();
            image_line_from_arrays();
            ++walked;
            if (i % div == 0) {
                show_dias();
                let_messages_run();
            }
        }
    }
    ring.scan_mode = false;
    img->setSamples(std::max(1, walked));
    show_dias();
    let_messages_run();

    if (state == bmode::st_ok)
        omessage->show(QStringLiteral("info"), bmode::state_report(state));
    else
        sonavix::ui().message(product_name, bmode::state_report(state), sonavix::MsgKind::Warning);
    let_messages_run();
    if (o_axo && stage_real) {
        const double mm_s = o_axo->calc_speed(1, 100);
        const double expected = mm_s > 0 ? std::abs(reached) * 0.000001 / mm_s : 0.0;
        if (!wait_stage_return(expected)) {
            o_axo->move_stop();
            sonavix::ui().message(product_name, QStringLiteral("The stage did not arrive back at the start point.\rCheck the stage and its connection."),
                                  sonavix::MsgKind::Warning);
        } else {
            o_axo->get_livepos();
            scan_zpos = o_axo->aktpos();
            o_axo->move2zero();
        }
    }
    xpos = img->samples();
    if (cursor)
        cursor->setVisible(false);
    omessage->close();
    if (shots)
        shots->hide();
    scan_active = false;
}
