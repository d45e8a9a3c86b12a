// The common run of the sound-field scans and the line scan: the receiver moves along X over
// the line in one go while the stage triggers one shot every few motor steps; after the line
// every A-scan gives the amplitude and the arrival time at its point.
#include "app/sfs/u_sfsmessen.h"

#include "app/ascan/uf_ascan.h"
#include "app/ct/ct_rules.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/u_ctmessen.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/run_hold.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/sfs_rules.h"
#include "app/sfs/uf_sfs.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"
#include "platform/clock/clock.h"
#include "platform/plot/scope.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <utility>

int sfs_state = 0;
int sfs_dir = 1;
int sfs_kind = 0;
int sfs_speedcode = 1;
int sfs_length = 0;
float sfs_startoff = 0;
float sfs_expected = 0;
int sfs_trigsw = 0;
bool sfs_busy = false;
QString sfs_simdat;
QStringList sfs_unwritten;

namespace {

int rounded(double v) { return static_cast<int>(std::lrint(v)); }

QString raw_next_to_rawdat(const QString& name)
{
    const QString raw = o_orvi ? o_orvi->Tarr->rawdat : rawdat_file;
    return QFileInfo(raw).absolutePath() + QLatin1Char('/') + name;
}


// The nine parameters a simulation file was recorded with go into the window; a file without
// them keeps the window's values.
void take_recorded_settings(Tf_sfs& w)
{
    TOrviarr& arr = *o_orvi->Tarr;
    arr.fsimul.fclose();
    arr.scan_firstallz = -1;
    o_orvi->hole_Data(f_orvi->cb_bufleer->isChecked());
    // The recording's data number, rate and delay are the replay's: the run started on the
    // A-mode's recording, and its rows would be read as that one's.
    arr.head2para(&aparaset);
    f_orvi->paraset_to_controls(&aparaset);
    if (f_main) {
        f_main->get_forvi();
        f_main->change_it_paramain(1);
    }
    const auto& r = aparaset.headarr.reserve;
    if (r[1] > 0 && r[2] > 0) {
        w.inchange_length = true;
        w.ev_length->set_value(r[1]);
        w.ev_accul->set_value(r[2]);
        w.ev_lineoffset->set_value(r[3]);
        w.ev_width->set_value(r[4]);
        w.ev_accuw->set_value(r[5]);
        w.ev_anganz->set_value(r[6]);
        w.ev_anglelength->set_value(r[7]);
        w.ev_angdl->set_value(r[8]);
        w.rg_direction->set_ItemIndex(rounded(r[9]) == 1 ? 1 : 0);
        w.inchange_length = false;
    }
    arr.fsimul.fclose();
    sfs_detail::process_messages();
}

void cursor_setup(Tf_sfs& w)
{
    for (int k : {0, 1}) {
        if (sonavix::PlotCursor* c = w.fr_dia3->Scope->Cursors()->Items(k)) {
            c->setVisible(true);
            c->setKind(sonavix::PlotEnums::ckVerticalLine);
            c->setPosition(0, 0);
        }
    }
}

// Why the run cannot start with these settings; empty when it can. Checked before the stage
// moves.
QString refused(Tf_sfs& w, int kind)
{
    if (!sfs_prepare_line(w.cb_centerl->isChecked()))
        return sfs_plan_trigger(sfs_expected, 0).message;
    if (kind == 2) {
        // The first arc is the smallest: the receiver moves outwards after each arc, whichever
        // way the start direction points.
        const sfs_arc a = sfs_angle_steps(static_cast<float>(w.ev_lineoffset->value()), static_cast<float>(w.ev_width->value()),
                                          static_cast<float>(w.ev_accuw->value()), step_angle_deg(o_axo->ax(3)) * 1000.0);
        if (!a.ok)
            return a.message;
    }
    return QString();
}

} // namespace

namespace sfs_detail {

// Where the rows of the sweep under way begin among its pulses, and the axis it runs on.
PulseAnchor sweep_anchor{0};
int sweep_axis = 1;
int sweep_given = -1;

int swept_rows(int count) { return sweep_given < 0 ? count : std::min(count, sweep_given); }

// Motor steps the sweep has done, from the stage's step count.
std::int64_t sweep_steps(int progress_nm)
{
    const int m = o_axo ? o_axo->ax(sweep_axis).mindist : 0;
    return m > 0 ? std::abs(std::int64_t{progress_nm}) / m : 0;
}

// The ring's newest row, -1 while none came.
int sweep_newest()
{
    const TOrviarr& arr = *o_orvi->Tarr;
    return arr.scan_firstallz < 0 ? -1 : arr.datarr.wpos;
}

void process_messages() { QCoreApplication::processEvents(); }

int show_divisor()
{
    const int d = f_main && f_main->ev_showdiv ? rounded(f_main->ev_showdiv->value()) : 5;
    return std::max(1, d);
}

std::uint8_t window_speed() { return static_cast<std::uint8_t>(std::clamp(rounded(f_sfs->ev_speed->value()), 1, 100)); }

void dia3_cursor(int k, double x)
{
    if (sonavix::PlotCursor* c = f_sfs->fr_dia3->Scope->Cursors()->Items(k))
        c->setPosition(x, 0);
}

void shot_break(double x)
{
    Tf_sfs& w = *f_sfs;
    if (!w.cb_shotbreak->isChecked())
        return;
    w.set_display_enabled(true);
    dia3_cursor(1, x);
    w.fr_dia3->Scope->repaint();
    show_ascan_curves(w.fr_dia1, w.fr_dia2, false);
    w.fr_dia1->cb_cursor->setChecked(true);
    w.wait_break(QStringLiteral("Continue Shot"), 80);
    w.set_display_enabled(false);
}

void dia3_cursor_visible(int k, bool on)
{
    if (sonavix::PlotCursor* c = f_sfs->fr_dia3->Scope->Cursors()->Items(k))
        c->setVisible(on);
}

void follow_scan_move()
{
    TOrviarr& arr = *o_orvi->Tarr;
    const int div = show_divisor();
    bool stopped = false;
    while (!o_axo->ende_fahren()) {
        do_messung();
        if (arr.datarr.wpos % div == 0) {
            // The step count read after the rows came bounds the pulses they stem from.
            sweep_anchor.note(sweep_steps(o_axo->get_livepos()), sweep_newest());
            show_scanner_status();
            scan_zpos = o_axo->aktpos();
            dia3_cursor(0, scan_zpos[0] * 1e-6);
            f_sfs->fr_dia3->Scope->repaint();
            process_messages();
        }
        process_messages();
        // One stop: a second one while the controller settles would reset it.
        if (scan_cancel && !stopped) {
            o_axo->move_stop();
            stopped = true;
            // The stop's own code is no stage error: the final text must not blame the link.
            o_axo->err_zero();
        }
    }
}

void wait_move_quietly()
{
    if (o_axo->simul)
        return;
    while (!o_axo->ende_fahren()) {
    }
}


bool end_sweep(bool trigger, bool moving)
{
    sweep_given = -1;
    sweep_anchor = PulseAnchor(sfs_trigsw);
    sweep_axis = std::clamp(std::abs(o_axo->last_rachse), 1, 3);
    bool ok = trigger && moving;
    if (!ok)
        sfs_state = 11;
    if (moving) {
        try {
            follow_scan_move();
        } catch (...) {
            ok = false;
        }
        // A move whose last status was no answer or a garbled one did not run the whole
        // sweep; an end switch has its own state and is not worth a repeat.
        const int e = o_axo->err();
        if (!scan_cancel && (stage_link_failed() || (e != 0 && e != axo_err_end_position))) {
            ok = false;
            if (sfs_state == 0)
                sfs_state = 14;
        }
    }
    o_axo->trigger_on(false);
    refresh_scanner(true);
    if (x_end_switch_active())
        sfs_state = 12;
    if (!scan_cancel)
        finish_rows();
    o_axo->get_livepos();
    refresh_scanner(true);
    show_scanner_status();
    dia3_cursor(0, o_axo->aktpos()[0] * 1e-6);
    return ok;
}

void finish_rows()
{
    TOrviarr& arr = *o_orvi->Tarr;
    r_dataarr& d = arr.datarr;
    do_messung();
    const int want = rounded(sfs_expected);
    // Rows start at the sweep's first pulse, also when its first shots were lost; the pulses
    // are those of the steps the stage made.
    const std::int64_t steps = sweep_steps(o_axo->get_livepos());
    sweep_anchor.note(steps, sweep_newest());
    const int given = std::min(want, pulses_of(steps, sfs_trigsw));
    sweep_given = given;
    shift_scan_rows(arr, sweep_anchor.leading_lost(given, sweep_newest()));
    // A ring that got no row yet takes a first one, so the padded row lands at the end: the
    // row of the last pulse the stage gave (short of the line's end when an end switch
    // stopped it).
    for (int guard = 0; guard < 2 && given > 0 && d.wpos + 1 < given; ++guard) {
        const bool first = arr.scan_firstallz < 0;
        aparaset.rzeile.headrow.allz = static_cast<float>((given - 1) / arr.scan_fak + std::max(arr.scan_firstallz, 0));
        if (first)
            aparaset.rzeile.headrow.allz = 0;
        arr.add_zeile(&aparaset);
        if (d.wpos >= 0 && d.wpos < static_cast<int>(d.errors.size()))
            d.errors[static_cast<std::size_t>(d.wpos)] = 1;
        if (!first)
            break;
    }
    d.errorsum = arr.error_sum();
    show_scan_shots(d.errorsum, sfs_expected);
}

bool ask_repeat(bool attempt_ok, const int3arr& start, bool arc)
{
    TOrviarr& arr = *o_orvi->Tarr;
    if (scan_cancel)
        return false;
    sonavix::MsgButton answer = sonavix::mb_none;
    const auto buttons = sonavix::mb_yes | sonavix::mb_no | sonavix::mb_cancel;
    if (!attempt_ok)
        answer = sonavix::ui().question(product_name,
                                        QStringLiteral("Error moving position\r") + o_axo->errtxt(o_axo->err()) + QStringLiteral("\rRepeat this scan?"),
                                        buttons, sonavix::MsgKind::Warning);
    else if (sfs_state == 0 && ct_line_short(arr.datarr.errorsum, arr.datarr.wpos))
        answer = sonavix::ui().question(product_name, QStringLiteral("More than 10% Ascan lost!\rDecrease speed (by 5%) and repeat this scan?"),
                                        buttons, sonavix::MsgKind::Warning);
    else
        return false;
    if (answer == sonavix::mb_cancel) {
        scan_cancel = true;
        return false;
    }
    if (answer != sonavix::mb_yes)
        return false;
    f_sfs->ev_speed->set_value(f_sfs->ev_speed->value() - 5);
    if (arc)
        sfs_speedcode = sfs_speed_code(f_sfs->ev_speed->value());
    const std::uint8_t speed = arc ? static_cast<std::uint8_t>(sfs_speedcode) : window_speed();
    if (!o_axo->simul && !o_axo->move_to(speed, start)) {
        sonavix::ui().message(product_name, QStringLiteral("Error moving again, scan will be canceled"), sonavix::MsgKind::Warning);
        scan_cancel = true;
        return false;
    }
    all_axes_current(ct_currents_wanted());
    // The state keeps the failure: the final message tells of it even when the repeat worked.
    return true;
}

void save_raw_row()
{
    TOrviarr& arr = *o_orvi->Tarr;
    const bool ok = (arr.fraw2.is_open() || arr.save_head2(&aparaset)) && arr.save_zeile2(&aparaset);
    if (ok)
        return;
    // The final text says the file is not whole, and why.
    const QString name = arr.rawdat2;
    for (const QString& told : std::as_const(sfs_unwritten))
        if (told.startsWith(name + QStringLiteral(": ")))
            return;
    const QString mine = QStringLiteral("unable to write ") + name + u'\r';
    const QString why = arr.raw_error().startsWith(mine) ? arr.raw_error().mid(mine.size())
                                                         : QStringLiteral("a row of another length than the file's rows");
    sfs_unwritten << name + QStringLiteral(": ") + why;
}

// Row of the recording the next sweep starts at.
qint64 replay_next = 0;

void replay_rows(int count)
{
    TOrviarr& arr = *o_orvi->Tarr;
    arr.datarr.rpos = 0;
    arr.datarr.wpos = 0;
    arr.scan_firstallz = -1;
    // The sweeps of the recording follow each other: this one's rows start where the last
    // one's ended, whatever the replay's starts read meanwhile.
    if (arr.fsimul.is_open() || arr.load_head(&aparaset))
        arr.sim_goto(replay_next);
    replay_next += count;
    // Its rows stand one per point in the order of the sweep: row k is the point of pulse k,
    // whatever counter and scale the run that wrote it had. They go straight into the ring (a
    // measuring step would set the ring up anew on a header that differs from the set, losing
    // the rows before). A sweep an end switch cut short ends with its last row: the recording
    // does not start over.
    const bool repeat = std::exchange(arr.simrepeat, false);
    const float fak = std::exchange(arr.scan_fak, 1.0f);
    int read = 0;
    for (; read < count && arr.load_zeile(&aparaset) > 0; ++read) {
        aparaset.rzeile.headrow.allz = static_cast<float>(read);
        arr.add_zeile(&aparaset);
    }
    arr.simrepeat = repeat;
    arr.scan_fak = fak;
    if (read < count)
        sweep_given = read;
}

bool scan_ring(int count)
{
    const int nch = std::max<int>(1, aparaset.syncpara.sc_anz);
    f_orvi->ev_spl->set_value(count);
    const double prf = f_orvi->ev_prfsoll->value();
    if (prf > 0)
        f_orvi->ev_spldauer->set_value(count * nch / prf);
    aparaset.headarr.spl = static_cast<float>(count);
    return o_orvi->Tarr->init_arr1(&aparaset);
}

} // namespace sfs_detail

using namespace sfs_detail;

QString sfs_linescan_raw() { return raw_next_to_rawdat(QStringLiteral("last_linescan.barr")); }
QString sfs_anglescan_raw() { return raw_next_to_rawdat(QStringLiteral("last_anglescan.barr")); }

float sfs_trigger_spacing(int weg, int /*step*/, int axis)
{
    sfs_expected = static_cast<float>(pos_anz);
    const int sw = o_axo ? Taxo::weg_to_sw(o_axo->ax(axis).mindist, weg) : 0;
    const sfs_trigger_plan p = sfs_plan_trigger(sfs_expected, sw);
    sfs_trigsw = p.trigsw;
    // The stage runs the steps its pulses cover: the last shot lies at the end of the path.
    if (p.ok && o_axo)
        sfs_length = p.movesteps * o_axo->ax(axis).mindist;
    return p.ok ? p.fak : 1.0f;
}

bool sfs_prepare_line(bool centred)
{
    if (sfs_busy || !f_sfs)
        return true;
    sfs_busy = true;
    Tf_sfs& w = *f_sfs;
    const float step = static_cast<float>(w.ev_accul->value());
    const position_count pc = count_positions(centred, step, static_cast<float>(w.ev_length->value()));
    const auto n = static_cast<std::size_t>(pc.anz);
    ct_xaxis.assign(n, 0.0);
    ct_att.assign(n, 0.0);
    ct_vel.assign(n, 0.0);
    if (centred) {
        sfs_startoff = -pc.half * step;
        for (int i = 0; i <= pc.half; ++i) {
            ct_xaxis[static_cast<std::size_t>(pc.half + i)] = i * double(step);
            ct_xaxis[static_cast<std::size_t>(pc.half - i)] = -i * double(step);
        }
    } else {
        sfs_startoff = 0;
        for (int i = 0; i < pc.anz; ++i)
            ct_xaxis[static_cast<std::size_t>(i)] = i * double(step);
    }
    sfs_expected = static_cast<float>(pc.anz);
    const float fak = sfs_trigger_spacing(rounded((pc.anz - 1) * double(step) * 1e6), rounded(step * 1e6), 1);
    if (o_orvi)
        o_orvi->Tarr->scan_fak = fak;
    // The shots lie a whole number of motor steps apart, a little less than the step where
    // the step is not one: the points carry where the shots are, from the line's start in the
    // scan's direction (a line to the left ends on the lowest point).
    if (sfs_trigsw >= 1 && o_axo && pc.anz > 1) {
        const double d = sfs_trigsw * double(o_axo->ax(1).mindist) * 1e-6;
        const double first = sfs_dir < 0 ? -double(sfs_startoff) - (pc.anz - 1) * d : double(sfs_startoff);
        for (int i = 0; i < pc.anz; ++i)
            ct_xaxis[static_cast<std::size_t>(i)] = first + i * d;
    }
    w.ev_length->set_value((pc.anz - 1) * double(step));
    sfs_busy = false;
    return sfs_trigsw >= 1;
}

void store_sfs_point(bool show, int idx, float time, float amp)
{
    if (idx < 0 || idx >= static_cast<int>(ct_att.size()) || idx >= static_cast<int>(ct_vel.size()))
        return;
    ct_att[static_cast<std::size_t>(idx)] = amp;
    ct_vel[static_cast<std::size_t>(idx)] = time;
    if (!show || !f_sfs)
        return;
    const int x_nm = o_axo && !o_axo->simul ? o_axo->aktpos()[0] : scan_zpos[0];
    dia3_cursor(0, x_nm * 1e-6);
    sonavix::ScopeChannels* ch = f_sfs->fr_dia3->Scope->Channels();
    if ((*ch)[0])
        (*ch)[0]->SetXYData(ct_xaxis, ct_att);
    if ((*ch)[1])
        (*ch)[1]->SetXYData(ct_xaxis, ct_vel);
}

void sfs_scan(bool simulate, int kind)
{
    if (!f_sfs || !f_orvi || !o_orvi || !o_axo)
        return;
    Tf_sfs& w = *f_sfs;
    TOrviarr& arr = *o_orvi->Tarr;
    struct kind_while_running {
        explicit kind_while_running(int k) { sfs_kind = k; }
        ~kind_while_running() { sfs_kind = 0; }
    } under_way(kind);
    // 1.-3.
    sfs_simdat = arr.simdat;
    arr.simdat = kind == 1 ? simlinescan_file : simanglescan_file;
    sfs_speedcode = sfs_speed_code(w.ev_speed->value());
    sfs_state = 0;
    sfs_unwritten.clear();
    // A close of the program asked for while the scan was prepared ends it at once.
    scan_cancel = RunHold::ending();
    // A shot without an echo keeps the previous arrival: never one of an earlier run.
    cur_amp = 0;
    cur_time = 0;
    dia3_cursor_visible(1, false);
    dia3_cursor_visible(0, false);
    scan_switches switches(simulate, sfs_simdat);
    // 4.-5.
    auto& res = aparaset.headarr.reserve;
    res[1] = static_cast<float>(w.ev_length->value());
    res[2] = static_cast<float>(w.ev_accul->value());
    res[3] = static_cast<float>(w.ev_lineoffset->value());
    res[4] = static_cast<float>(w.ev_width->value());
    res[5] = static_cast<float>(w.ev_accuw->value());
    res[6] = static_cast<float>(w.ev_anganz->value());
    res[7] = static_cast<float>(w.ev_anglelength->value());
    res[8] = static_cast<float>(w.ev_angdl->value());
    res[9] = static_cast<float>(w.rg_direction->ItemIndex());
    if (arr.simul)
        take_recorded_settings(w);
    // Settings that cannot run are refused before anything moves.
    const QString why = refused(w, kind);
    if (!why.isEmpty()) {
        sfs_state = 5;
        sonavix::ui().message(product_name, why, sonavix::MsgKind::Warning);
        return;
    }
    // 6.-7.
    sfs_dir = w.rg_direction->ItemIndex() == 1 ? 1 : -1;
    if (f_main)
        init_diaarrays(f_main->rg_unit->ItemIndex());
    o_axo->Onshowstatus = [] { show_scanner_status(); };
    o_axo->Oncurrent = [] { show_scanner_status(); };
    cursor_setup(w);
    sfs_length = rounded(w.ev_length->value() * 1e6);
    sfs_prepare_line(w.cb_centerl->isChecked());
    std::fill(ct_att.begin(), ct_att.end(), 0.0);
    std::fill(ct_vel.begin(), ct_vel.end(), 0.0);
    scan_starttime = scan_now();
    scan_ring(pos_anz);
    w.set_display_enabled(false);
    // 8.
    if (!o_axo->simul) {
        o_axo->set_zero();
        scan_zpos = o_axo->aktpos();
        // Only a line starts beside the zero point: the arcs' radius is the line offset from
        // there, and a start on the line's centred start would move every arc and the stage's
        // zero with it.
        scan_zpos[0] = kind == 1 ? rounded(sfs_startoff * 1e6) * sfs_dir : 0;
        omessage->show(QStringLiteral("info"), QStringLiteral("moving to start position"));
        refresh_scanner(true);
        if (!o_axo->move_to(100, scan_zpos))
            sfs_state = 1;
        refresh_scanner(true);
        if (sfs_state == 0 && x_end_switch_active())
            sfs_state = 2;
        refresh_scanner(true);
        omessage->close();
    }
    // 9.-10.
    scan_starttime = scan_now();
    if (scanner_panel)
        scanner_panel->sv_shots->show();
    const QString raw2 = arr.rawdat2;
    replay_next = 0;
    if (sfs_state == 0 && !scan_cancel) {
        if (kind == 1)
            line_scan();
        else
            angle_scan();
    }
    // The CT records to its own second raw file again.
    arr.fraw2.fclose();
    arr.rawdat2 = raw2;
    // 11. Return: the rotation first, then X.
    if (!o_axo->simul) {
        // The line's own way back may still run: a new move would be refused.
        while (!o_axo->ende_fahren())
            process_messages();
        o_axo->get_livepos();
        scan_zpos = o_axo->aktpos();
        if (scan_zpos[2] != 0 && o_axo->move_los(static_cast<std::uint8_t>(sfs_speedcode), 3, -scan_zpos[2]) == 0 && sfs_state == 0)
            wait_move_quietly();
        o_axo->get_livepos();
        scan_zpos = o_axo->aktpos();
        if (scan_zpos[0] != 0)
            o_axo->move_los(100, 1, -scan_zpos[0]);
    }
    // 12.
    if (scan_cancel)
        sfs_state = 100;
    const QString stage_error = !o_axo->simul && o_axo->err() != 0 ? o_axo->errtxt(o_axo->err()) : QString();
    QString done = sfs_final_text(sfs_state, stage_error);
    // A file that stopped taking rows must not pass for a complete one.
    if (!sfs_unwritten.isEmpty())
        done += QStringLiteral("\r\rnot all results could be written:\r") + sfs_unwritten.join(u'\r');
    sonavix::ui().message(product_name, done);
    // 13.
    if (scanner_panel)
        scanner_panel->sv_shots->hide();
    scan_active = false;
    scan_nr = scan_last;
    omessage->show(QStringLiteral("info"), QStringLiteral("moving back to start position"));
    show_scanner_status();
    scan_zpos = int3arr{0, 0, 0};
    if (!o_axo->simul) {
        while (!o_axo->ende_fahren())
            process_messages();
        refresh_scanner(true);
        o_axo->move_to(100, scan_zpos);
        o_axo->move_to_zero();
        end_run_currents(ct_currents_wanted());
    }
    refresh_scanner(true);
    omessage->close();
    w.set_display_enabled(true);
    dia3_cursor_visible(1, false);
    dia3_cursor_visible(0, false);
    scan_starttime = -1.0;
    // 14.
    switches.restore();
}

void line_scan()
{
    if (scan_cancel || !f_sfs)
        return;
    Tf_sfs& w = *f_sfs;
    TOrviarr& arr = *o_orvi->Tarr;
    // 1. An angle scan's arcs leave their channels, names and legend: the line starts on the
    // diagram as it was set up.
    if (w.arcs_shown)
        w.fb_resetsfsdiaClick();
    sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
    if ((*ch)[0])
        (*ch)[0]->SetXYData(ct_xaxis, ct_att);
    if ((*ch)[1])
        (*ch)[1]->SetXYData(ct_xaxis, ct_vel);
    scan_active = true;
    // Its own name: the CT's continuous mode keeps "rawdat2.barr".
    arr.rawdat2 = sfs_linescan_raw();
    arr.fsimul.fclose();
    arr.fraw2.fclose();
    // 2. Line attempts. The rows of the raw-data file carry their points as they come.
    const int points = rounded(sfs_expected);
    arr.scan_row_label = [points](r_headrow& h, int t) {
        h.reserve[1] = 0;
        h.reserve[2] = static_cast<float>(ct_xaxis[static_cast<std::size_t>(std::clamp(sfs_line_index(t, sfs_dir, points - 1), 0, pos_anz - 1))]);
    };
    const auto unlabel = qScopeGuard([&arr] { arr.scan_row_label = nullptr; });
    bool ok = false;
    for (;;) {
        if (!arr.simul)
            discard_pending_frames();
        const int3arr line_start = o_axo->simul ? scan_zpos : o_axo->aktpos();
        scan_zpos = line_start;
        scan_zpos[0] += sfs_length;
        if (!scan_ring(pos_anz)) {
            sfs_state = 10;
            return;
        }
        blocks_read = 0;
        scan_rows = 0;
        sweep_given = -1;
        show_scanner_status();
        dia3_cursor_visible(0, true);
        ok = o_axo->simul;
        if (!o_axo->simul) {
            bool trigger = false;
            if (o_axo->trigger_sw(sfs_trigsw))
                trigger = o_axo->trigger_on(true);
            const bool moving = o_axo->move_los(window_speed(), 1, sfs_length * sfs_dir) == 0;
            ok = end_sweep(trigger, moving);
            process_messages();
        }
        if (!ask_repeat(ok, line_start, false))
            break;
    }
    // 3.
    omessage->show(QStringLiteral("info"), QStringLiteral("start moving back to start position"));
    bool evaluate = ok && !scan_cancel;
    if (evaluate && !o_axo->simul) {
        // A trigger that cannot be switched off leaves the rows in doubt: not evaluated.
        if (!o_axo->trigger_on(false)) {
            evaluate = false;
            if (sfs_state == 0)
                sfs_state = 13;
        }
    }
    if (!o_axo->simul) {
        o_axo->get_livepos();
        if (o_axo->aktpos()[0] != 0)
            o_axo->move_los(100, 1, -o_axo->aktpos()[0]);
    }
    // 4. Evaluation.
    if (evaluate) {
        omessage->show(QStringLiteral("info"), QStringLiteral("evaluaion"));
        try {
            const int count = rounded(sfs_expected);
            if (arr.simul)
                replay_rows(count);
            dia3_cursor_visible(1, true);
            const int wpos = arr.datarr.wpos;
            const int div = show_divisor();
            // A line an end switch cut short has rows only for the pulses the stage gave.
            const int rows = swept_rows(count);
            int idx = 0;
            for (int i = 0; i < rows && !scan_cancel; ++i) {
                get_messzeile(std::min(i, wpos));
                // Row i is the shot of pulse i: to the left the line runs from its last point.
                idx = std::min(sfs_line_index(i, sfs_dir, count - 1), pos_anz - 1);
                const double x = ct_xaxis[static_cast<std::size_t>(idx)];
                aparaset.rzeile.headrow.reserve[1] = 0;
                aparaset.rzeile.headrow.reserve[2] = static_cast<float>(x);
                if (w.cb_sfsrawsave->isChecked())
                    save_raw_row();
                calc_analysis();
                ascan_amp_time(cur_amp, cur_time);
                store_sfs_point(true, idx, cur_time, cur_amp);
                if (w.cb_showall->isChecked()) {
                    if (i % div == 0) {
                        show_ascan_curves(w.fr_dia1, w.fr_dia2, false);
                        dia3_cursor(1, x);
                        process_messages();
                    }
                } else if (i % div == 10) {
                    dia3_cursor(1, x);
                    w.fr_dia3->Scope->repaint();
                }
                shot_break(x);
            }
            dia3_cursor(1, ct_xaxis[static_cast<std::size_t>(std::clamp(idx, 0, pos_anz - 1))]);
            // The curves hold the points measured: from the line's start on, to the left
            // from its last point down.
            const int first = sfs_dir < 0 ? count - rows : 0;
            auto part = [&](const std::vector<double>& v) {
                const auto from = v.begin() + std::clamp(first, 0, static_cast<int>(v.size()));
                return std::vector<double>(from, from + std::clamp(rows, 0, static_cast<int>(v.end() - from)));
            };
            const std::vector<double> xs = part(ct_xaxis);
            if ((*ch)[0])
                (*ch)[0]->SetXYData(xs, part(ct_att));
            if ((*ch)[1])
                (*ch)[1]->SetXYData(xs, part(ct_vel));
        } catch (...) {
            // A display fault ends the evaluation, not the run.
        }
    }
    omessage->close();
    // 5.
    dia3_cursor_visible(1, false);
    arr.fraw2.fclose();
}
