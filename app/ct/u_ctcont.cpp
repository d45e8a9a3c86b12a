// The continuous CT: the stage moves each line in one go and triggers one shot every few motor
// steps; the unit streams the A-scans into the ring while the loop follows the move, and the
// rows are evaluated after the line.
#include "app/ct/ct_rules.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/u_ctmessen.h"
#include "app/ct/u_ctsave.h"
#include "app/ct/uf_ct.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/u_scanner.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/k_axo.h"
#include "platform/clock/clock.h"
#include "platform/plot/scope.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

// Runs a CT with lines crossed back and forth, one crossing per angle. ct_first_pass moves half a
// line to one end and checks that trigger signals arrive; ct_run_continuous then turns to each
// angle, crosses the line in the opposite direction to the last one, offers a repeat when it went
// wrong, and evaluates its rows into projections and images. Both plan their shots through
// trigger_spacing, whose results the four variables below hold until the next call. ct_prepare
// must have run before, since pos_anz, pos_half, scan_last and ct_xaxis come from it. scan_cancel
// is the common way out: the steps set it, and the loops end on it.
float ct_expected = 0;
int ct_trigsw = 0;
int ct_pathsteps = 0;
float ct_trigcount = 0;

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int rounded(double v) { return static_cast<int>(std::lrint(v)); }

void process_messages() { QCoreApplication::processEvents(); }

// Read from the window at each move, so a speed changed during the run takes effect with the next
// move. The clamp to 1..100 comes before the narrowing to 8 bits, which could otherwise wrap.
std::uint8_t window_speed() { return static_cast<std::uint8_t>(std::clamp(rounded(f_ct->ev_speed->value()), 1, 100)); }

QString count_text(double v) { return QLocale().toString(v, 'f', 0); }

// Puts cursor k at x on the projection diagram; a cursor that does not exist is passed over.
void dia3_cursor(int k, double x_mm)
{
    if (sonavix::PlotCursor* c = f_ct->fr_dia3->Scope->Cursors()->Items(k))
        c->setPosition(x_mm, 0);
}

// Positions are in nm, hence 1e-6. A simulated stage has no position of its own to read here, so
// the commanded scan_zpos stands in.
double stage_x_mm() { return (o_axo->simul ? scan_zpos[0] : o_axo->aktpos()[0]) * 1e-6; }

// Rows that carry a shot of their own: the ring's rows less the ones marked as missed.
int shots_came(const TOrviarr& arr)
{
    // A negative scan_firstallz means no row has come yet, whatever wpos holds.
    if (arr.scan_firstallz < 0)
        return 0;
    // wpos is the index of the newest row, so wpos = 99 with 4 rows marked as missed gives 96
    // shots.
    return std::max(0, arr.datarr.wpos + 1 - arr.error_sum());
}

// A line that ended short gets rows up to the expected count, marked as missed.
void complete_line(bool repeat)
{
    TOrviarr& arr = *o_orvi->Tarr;
    r_dataarr& d = arr.datarr;
    const int want = rounded(ct_expected);
    // One pass is the normal case without repeat; an empty ring takes a second one because its
    // first added row only sets the start. With repeat it goes on until the count is reached, but
    // the guard ends it after three passes even if add_zeile does not advance wpos.
    for (int guard = 0; guard < 3 && d.wpos + 1 < want; ++guard) {
        const bool first = arr.scan_firstallz < 0;
        // The counter value the last expected row would carry, counted from the first row's: with
        // 101 expected, scan_fak 1 and a first value of 7 it is 107. An empty ring counts from 0.
        aparaset.rzeile.headrow.allz = static_cast<float>((ct_expected - 1) / arr.scan_fak + std::max(arr.scan_firstallz, 0));
        arr.add_zeile(&aparaset);
        if (d.wpos >= 0 && d.wpos < static_cast<int>(d.errors.size()))
            d.errors[static_cast<std::size_t>(d.wpos)] = 1;
        if (first && d.wpos == 0)
            continue; // the added row became the first one: one more places the end
        if (!repeat)
            break;
    }
    // Counted anew from the marks, because the added rows and the mark just set change it; the
    // repeat question and the shot display read this field.
    d.errorsum = arr.error_sum();
}

// Motor steps of X the stage has done since it stood at from.
std::int64_t x_steps_since(const int3arr& from)
{
    const int m = o_axo->ax(1).mindist;
    // The distance is unsigned because lines run both ways. Widening to 64 bits before the
    // subtraction keeps two far apart positions from overflowing, and a step size that is not
    // positive gives 0 instead of a division by zero.
    return m > 0 ? std::abs(std::int64_t{o_axo->aktpos()[0]} - from[0]) / m : 0;
}

// The ring's newest row, -1 while none came.
int newest_row()
{
    const TOrviarr& arr = *o_orvi->Tarr;
    return arr.scan_firstallz < 0 ? -1 : arr.datarr.wpos;
}

// Follows a started move: measuring steps, live position, panel, cursor, messages. With an
// anchor, the step count read after the rows came bounds the pulses they stem from.
void follow_move(bool measure, PulseAnchor* anchor = nullptr, const int3arr* from = nullptr)
{
    // A cancel does not leave this loop: the stage is followed until it has stopped, only no more
    // rows are fetched. Callers can therefore rely on a finished move afterwards, with scan_zpos
    // at the last position read while it was under way.
    while (!o_axo->ende_fahren()) {
        if (measure && !scan_cancel)
            do_messung();
        o_axo->get_livepos();
        if (anchor && from)
            anchor->note(x_steps_since(*from), newest_row());
        scan_zpos = o_axo->aktpos();
        show_scanner_status();
        dia3_cursor(0, stage_x_mm());
        process_messages();
    }
}

// "Cancel moving" stopped the line's move: the CT ends as its Cancel ends it. A line cut short
// that way lost no shots, and there is nothing to repeat.
void cancel_if_stopped()
{
    if (o_axo->movecanceled)
        scan_cancel = true;
}

// Gives the ring one row per position and starts it afresh; false when init_arr1 fails. The
// header's spl has to be set before that call, which takes its settings from aparaset.
bool line_ring(int nch)
{
    f_orvi->ev_spl->set_value(pos_anz);
    const double prf = f_orvi->ev_prfsoll->value();
    // Time for one line at the set repetition rate: 101 positions with 2 channels at 1000 give
    // 0.202. A rate of 0 leaves the old duration and avoids the division.
    if (prf > 0)
        f_orvi->ev_spldauer->set_value(pos_anz * nch / prf);
    aparaset.headarr.spl = static_cast<float>(pos_anz);
    return o_orvi->Tarr->init_arr1(&aparaset);
}

} // namespace

// Plans the shots for a path weg with one shot per step, both in nm, and returns the factor for
// scan_fak, or 1 when the plan is not ok. The four shared variables are overwritten in either
// case. Without a stage object the plan is made with 0 motor steps.
float trigger_spacing(int weg, int step, int axis)
{
    const int sw = o_axo ? Taxo::weg_to_sw(o_axo->ax(axis).mindist, weg) : 0;
    const ct_trigger_plan p = ct_plan_trigger(weg, step, sw);
    ct_expected = p.expected;
    ct_pathsteps = p.pathsteps;
    ct_trigsw = p.trigsw;
    ct_trigcount = p.trigcount;
    return p.ok ? p.fak : 1.0f;
}

// Returns true when the run may go on; every false comes with scan_cancel set, apart from a retry,
// which returns the result of the new attempt. A simulated unit skips the shot checks, as it has
// no triggers to judge.
bool ct_first_pass()
{
    TOrviarr& arr = *o_orvi->Tarr;
    scan_active = true;
    if (scanner_panel)
        scanner_panel->sv_shots->show();
    const float step = static_cast<float>(f_ct->ev_accu->value());
    // Half a line, signed by the direction: 50 positions of 0.5 mm give 25,000,000 nm.
    scan_zpos[0] = rounded(pos_half * double(step) * ct_dir * 1e6);
    arr.scan_fak = trigger_spacing(scan_zpos[0], rounded(step * 1e6), 1);
    if (!arr.init_arr1(&aparaset)) {
        scan_cancel = true;
        return false;
    }
    bool ok = true;
    if (!o_axo->simul) {
        if (ct_trigsw > 0 && o_axo->trigger_sw(ct_trigsw))
            o_axo->trigger_on(true);
        ok = o_axo->move_los(window_speed(), 1, scan_zpos[0]) == 0;
    }
    if (arr.simul)
        return true;
    int came = 0;
    if (!o_axo->simul && ok) {
        follow_move(true);
        cancel_if_stopped();
        o_axo->trigger_on(false);
        refresh_scanner(true);
        if (x_end_switch_active())
            ok = false;
        refresh_scanner(true);
        if (!scan_cancel) {
            // Fetches the rows still waiting after the stage has stopped. They must be counted
            // before complete_line adds its own, or a pass without triggers would look complete.
            do_messung();
            came = shots_came(arr);
            complete_line(false);
        }
        show_scan_shots(arr.datarr.errorsum, ct_expected);
    }
    if (!ok) {
        sonavix::ui().message(product_name, QStringLiteral("Error moving to start position\rscan is canceled"), sonavix::MsgKind::Warning);
        scan_cancel = true;
    }
    if (scan_cancel)
        return false;
    // The dialogs judge the shots that came, not the rows that complete the pass.
    if (came <= 1) {
        const auto answer = sonavix::ui().question(
            product_name, QStringLiteral("Error getting trigger signals\r") + QString::number(std::max(0, came - 1)) + QStringLiteral(" | ") + count_text(ct_expected),
            sonavix::mb_abort | sonavix::mb_retry, sonavix::MsgKind::Warning, sonavix::mb_retry);
        if (answer == sonavix::mb_retry) {
            // follow_move has left the actual X in scan_zpos[0], so moving by its negative leads
            // back to X = 0. No rows are read on the way, and the new attempt then plans and
            // measures from the start.
            if (!o_axo->simul && o_axo->move_los(window_speed(), 1, -scan_zpos[0]) == 0)
                follow_move(false);
            scan_zpos[0] = 0;
            return ct_first_pass();
        }
        scan_cancel = true;
        return false;
    }
    if (ct_first_pass_short(ct_expected, came - 1)) {
        const auto answer = sonavix::ui().question(
            product_name,
            QStringLiteral("Problems getting all trigger signals\r") + QString::number(came) + QStringLiteral(" | ") + count_text(ct_expected) +
                QStringLiteral("\rDecrease speed?"),
            sonavix::mb_yes | sonavix::mb_no | sonavix::mb_abort, sonavix::MsgKind::Warning);
        // Closing the dialog counts as Abort. Yes and No both accept this pass; Yes only lowers
        // the speed for the moves that follow.
        if (answer == sonavix::mb_abort || answer == sonavix::mb_none) {
            scan_cancel = true;
            return false;
        }
        if (answer == sonavix::mb_yes)
            f_ct->ev_speed->set_value(ct_decreased_speed(f_ct->ev_speed->value(), came - 1, ct_expected));
    }
    return true;
}

// Empties the unit's stream of frames from before the line, so that they do not become its first
// rows. Four empty reads in a row, 5 ms apart, count as silence; the limit of 10000 reads ends the
// wait when frames keep coming.
void discard_pending_frames()
{
    int quiet = 0;
    for (int k = 0; k < 10000 && quiet < 4; ++k) {
        if (o_orvi->hole_Data(true) > 0) {
            quiet = 0;
        } else {
            ++quiet;
            sonavix::active_clock().sleep_us(5000);
        }
    }
}

void ct_run_continuous()
{
    if (scan_cancel || !f_ct)
        return;
    Tf_ct& w = *f_ct;
    TOrviarr& arr = *o_orvi->Tarr;
    const float step = static_cast<float>(w.ev_accu->value());
    const float angle_step = static_cast<float>(w.ev_angle->value());
    const int org = w.rg_ctorg->ItemIndex();
    const int nch = std::max<int>(1, aparaset.syncpara.sc_anz);
    // 1.-2.
    scan_active = true;
    arr.rawdat2 = QFileInfo(arr.rawdat).absolutePath() + QLatin1Char('/') + QFileInfo(arr.rawdat2).fileName();
    if (sonavix::PlotCursor* c = w.fr_dia3->Scope->Cursors()->Items(1))
        c->setVisible(true);
    // The first row evaluated in the whole run supplies ref_amp and ref_time, so this stays true
    // across angles until a line has been evaluated.
    bool reference_pending = true;
    // The full line without its sign, 50,000,000 nm for 50 positions of 0.5 mm on each side. The
    // plan holds for both directions, so it is made once; the signed path is worked out per
    // attempt.
    const int line_nm = rounded(2.0 * pos_half * double(step) * 1e6);
    arr.scan_fak = trigger_spacing(line_nm, rounded(step * 1e6), 1);
    arr.fsimul.fclose();
    arr.fraw2.fclose();

    // 3. The angles.
    while (scan_last >= scan_nr && !scan_cancel) {
        // Kept from before the line so that a repeat can return to exactly this point.
        const int3arr line_start = o_axo->simul ? scan_zpos : o_axo->aktpos();
        // Turned once per angle and outside the attempt loop: a repeated line runs the same way as
        // the one it replaces.
        ct_dir = -ct_dir;
        bool ok = false;
        bool ring_failed = false;
        for (;;) {
            // 3.2 The attempt.
            scan_zpos = line_start;
            ct_angle = ct_angle_at(scan_nr, angle_step);
            scan_zpos[2] = rounded(angle_to_z(ct_angle));
            const int weg = rounded(2.0 * pos_half * double(step) * ct_dir * 1e6);
            bool ready = true;
            // The angle must be reached and the trigger armed before the line starts. A failing
            // step skips the ones after it and leaves ready false, so the line is not moved and
            // the repeat question follows.
            if (!o_axo->simul)
                ready = o_axo->move_to(10, scan_zpos) && o_axo->trigger_sw(ct_trigsw) && o_axo->trigger_on(true);
            show_scanner_status();
            if (!arr.simul)
                discard_pending_frames();
            // Done for each attempt, so rows of a discarded line do not mix with those of its
            // repeat.
            if (!line_ring(nch)) {
                ring_failed = true;
                break;
            }
            blocks_read = 0;
            scan_rows = 0;
            // 3.3 The line.
            ok = o_axo->simul;
            if (!o_axo->simul && ready) {
                // Rows sit at their shots' pulses counted from the move's start, also when the
                // first shots of the line were lost.
                PulseAnchor anchor(ct_trigsw);
                // Read after the turn and before the move, since all pulse counts of this line are
                // measured from here.
                const int3arr from = o_axo->aktpos();
                ok = o_axo->move_los(window_speed(), 1, weg) == 0;
                if (ok) {
                    try {
                        follow_move(true, &anchor, &from);
                    } catch (...) {
                        ok = false;
                    }
                    cancel_if_stopped();
                }
                o_axo->trigger_on(false);
                refresh_scanner(true);
                if (x_end_switch_active())
                    ok = false;
                if (!scan_cancel) {
                    do_messung();
                    // Asked again because a cancel may have come up while the last rows were
                    // fetched.
                    if (!scan_cancel) {
                        o_axo->get_livepos();
                        const std::int64_t steps = x_steps_since(from);
                        anchor.note(steps, newest_row());
                        // The pulses given follow from the steps actually travelled, but not more
                        // than the plan expects, so overrun at the end does not pass for lost
                        // shots.
                        const int given = std::min(rounded(ct_expected), pulses_of(steps, ct_trigsw));
                        // The shift comes before complete_line: shots lost at the start first move
                        // the rows to their true places, and only what then lacks at the end is
                        // filled up.
                        shift_scan_rows(arr, anchor.leading_lost(given, newest_row()));
                        complete_line(true);
                    }
                    show_scan_shots(arr.datarr.errorsum, ct_expected);
                }
                scan_zpos = o_axo->aktpos();
                refresh_scanner(true);
                dia3_cursor(0, stage_x_mm());
                process_messages();
            }
            // 3.4 Repeat?
            sonavix::MsgButton answer = sonavix::mb_none;
            if (scan_cancel)
                break;
            if (ok && ct_line_short(arr.datarr.errorsum, arr.datarr.wpos))
                answer = sonavix::ui().question(product_name, QStringLiteral("More than 10% Ascan lost!\rRepeat this scan?"),
                                                sonavix::mb_yes | sonavix::mb_no | sonavix::mb_cancel, sonavix::MsgKind::Warning);
            else if (!ok)
                answer = sonavix::ui().question(product_name,
                                                QStringLiteral("Error moving position\r") + o_axo->errtxt(o_axo->err()) +
                                                    QStringLiteral("\rRepeat this scan?"),
                                                sonavix::mb_yes | sonavix::mb_no | sonavix::mb_cancel, sonavix::MsgKind::Warning);
            else
                break;
            if (answer == sonavix::mb_cancel || answer == sonavix::mb_none) {
                scan_cancel = true;
                break;
            }
            // No keeps the line as it is: one with lost shots is still evaluated, one with a
            // failed move is not, and the run goes on to the next angle.
            if (answer != sonavix::mb_yes)
                break;
            if (!o_axo->simul && !o_axo->move_to(window_speed(), line_start)) {
                sonavix::ui().message(product_name, QStringLiteral("Error moving again, scan will be canceled"), sonavix::MsgKind::Warning);
                scan_cancel = true;
                break;
            }
            all_axes_current(ct_currents_wanted());
        }
        if (ring_failed) {
            // The stage still goes back: the run ends through its return moves.
            scan_cancel = true;
            break;
        }

        // 3.5 Evaluation.
        const bool evaluated = ok && !scan_cancel;
        if (evaluated) {
            const int count = rounded(ct_expected);
            // A simulated unit delivers nothing during the move, so the ring is emptied and filled
            // here with one measuring step per expected row.
            if (arr.simul) {
                arr.datarr.rpos = 0;
                arr.datarr.wpos = 0;
                arr.scan_firstallz = -1;
                for (int i = 0; i < count; ++i)
                    do_messung();
            }
            if (sonavix::PlotCursor* c = w.fr_dia3->Scope->Cursors()->Items(1))
                c->setVisible(true);
            const int wpos = arr.datarr.wpos;
            for (int i = 0; i < count && !scan_cancel; ++i) {
                // When the ring holds fewer rows than expected, its last row stands in for the
                // rest.
                get_messzeile(std::min(i, wpos));
                // Rows are in order of time, positions in order of X. On a backward line with wpos
                // = 100, row 0 belongs to index 100 and row 100 to index 0. The limits keep the
                // index inside ct_xaxis and the projections.
                ct_idx = ct_dir == 1 ? i : std::max(0, wpos - i);
                ct_idx = std::min(ct_idx, pos_anz - 1);
                const double x = ct_xaxis[static_cast<std::size_t>(ct_idx)];
                // Angle and position go into the row header before save_zeile2, so that each saved
                // raw row carries its place in the CT.
                aparaset.rzeile.headrow.reserve[1] = ct_angle;
                aparaset.rzeile.headrow.reserve[2] = static_cast<float>(x);
                if (w.cb_ctrawsave->isChecked()) {
                    // The header is written ahead of the first saved row only; the file was closed
                    // at the start of the run and stays open across the angles.
                    if (!arr.fraw2.is_open())
                        arr.save_head2(&aparaset);
                    arr.save_zeile2(&aparaset);
                }
                calc_analysis();
                ascan_amp_time(cur_amp, cur_time);
                if (w.cb_showall->isChecked()) {
                    show_ascan_curves(w.fr_dia1, w.fr_dia2, false);
                    process_messages();
                }
                if (reference_pending) {
                    reference_pending = false;
                    ref_amp = cur_amp;
                    ref_time = cur_time;
                    // A time of exactly 1 is replaced by the middle of the time axis: with danz =
                    // 1000 that is ascan_x[500].
                    if (ref_time == 1.0f && aparaset.syncpara.danz > 0)
                        ref_time = ascan_x[static_cast<std::size_t>(aparaset.syncpara.danz / 2)];
                }
                store_ct_point(arr.simul || w.cb_shotbreak->isChecked(), ct_idx, cur_time, cur_amp);
                dia3_cursor(1, x);
                // Repainting each tenth row keeps the drawing from slowing the evaluation, unless
                // all curves are shown anyway.
                if (w.cb_showall->isChecked() || i % 10 == 0)
                    w.fr_dia3->Scope->repaint();
                if (org != 0)
                    save_org(org, static_cast<float>(x), ct_angle);
                if (w.cb_shotbreak->isChecked()) {
                    w.set_image_area_enabled(true);
                    show_ascan_curves(w.fr_dia1, w.fr_dia2, false);
                    w.fr_dia1->cb_cursor->setChecked(true);
                    w.wait_break(QStringLiteral("Continue Shot"), 80);
                    w.set_image_area_enabled(false);
                }
                show_scan_shots(i + 1, ct_expected);
            }
            dia3_cursor(1, ct_xaxis[static_cast<std::size_t>(std::clamp(ct_idx, 0, pos_anz - 1))]);
            store_ct_point(true, ct_idx, cur_time, cur_amp);
            // Comes after the last point is stored, as the images are built from the whole
            // projection of this angle.
            update_ct_images(ct_angle);
        }
        // 3.6 A line that was not evaluated adds nothing to the result files.
        if (evaluated && w.cb_ctresults->isChecked())
            save_ct_results(ct_xaxis, ct_att, ct_vel, ct_angle);
        // 3.7
        ++scan_nr;
        if (w.cb_linebreak->isChecked() && !scan_cancel) {
            w.set_image_area_enabled(true);
            w.wait_break(QStringLiteral("Continue Line"), 80);
            if (f_main)
                f_main->panelonoff(false);
        }
        process_messages();
    }
    // 4.
    if (sonavix::PlotCursor* c = w.fr_dia3->Scope->Cursors()->Items(1))
        c->setVisible(false);
    if (scanner_panel)
        scanner_panel->sv_shots->hide();
    arr.fraw2.fclose();
}
