// The CT run: preparation, step-and-shoot lines, evaluation of the A-scans, reconstruction,
// the way back of the stage and the naming of the result files.
#include "app/ascan/uf_ascan.h"
#include "app/ct/ct_rules.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/u_ctmessen.h"
#include "app/ct/u_ctsave.h"
#include "app/ct/uf_ct.h"
#include "app/ct/ufr_ct.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/u_scanner.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"
#include "platform/clock/clock.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

int ct_dir = -1;
float ct_angle = 0;
int ct_idx = 0;
float ref_time = 1, ref_amp = 1;
float cur_time = 0, cur_amp = 0;
QString ct_savename;

namespace {

int rounded(double v) { return static_cast<int>(std::lrint(v)); }

void process_messages() { QCoreApplication::processEvents(); }

std::uint8_t window_speed() { return static_cast<std::uint8_t>(std::clamp(rounded(f_ct->ev_speed->value()), 1, 100)); }

int samples()
{
    return std::max(0, std::min({static_cast<int>(aparaset.syncpara.danz), static_cast<int>(ascan_env.size()),
                                 static_cast<int>(ascan_x.size())}));
}

void set_cursor(Tfr_dia* fr, int k, double x, double y)
{
    if (sonavix::PlotCursor* c = fr->Scope->Cursors()->Items(k))
        c->setPosition(x, y);
}

void show_channel(Tfr_dia* fr, int k, const std::vector<double>& y)
{
    if (sonavix::ScopeChannel* c = (*fr->Scope->Channels())[k])
        c->SetXYData(ct_xaxis, y);
}


// The settings a simulation file was recorded with (header reserve 1..3: angle step, length,
// step) go into the window; a file without them keeps the window's values.
void take_recorded_settings()
{
    o_orvi->Tarr->fsimul.fclose();
    o_orvi->Tarr->scan_firstallz = -1;
    o_orvi->hole_Data(f_orvi->cb_bufleer->isChecked());
    const auto& r = aparaset.headarr.reserve;
    if (r[1] > 0 && r[2] > 0 && r[3] > 0) {
        f_ct->ev_angle->set_value(r[1]);
        f_ct->ev_length->set_value(r[2]);
        f_ct->ev_accu->set_value(r[3]);
    }
    o_orvi->Tarr->fsimul.fclose();
}

// The way back: angle 0, then the zero point; the currents as the main window says.
void move_back()
{
    scan_active = false;
    scan_nr = scan_last;
    omessage->show(QStringLiteral("info"), QStringLiteral("moving back to start position"));
    scan_zpos[2] = 0;
    if (!o_axo->simul)
        o_axo->move_to(10, scan_zpos);
    scan_zpos = int3arr{0, 0, 0};
    if (!o_axo->simul) {
        o_axo->move_to(100, scan_zpos);
        o_axo->move_to_zero();
        end_run_currents(ct_currents_wanted());
    }
    omessage->close();
    if (f_main)
        f_main->b_refreshClick();
}

} // namespace

bool ct_currents_wanted()
{
    if (!f_main)
        return false;
    const auto* box = f_main->findChild<Tcb*>(QStringLiteral("cb_allcurrent"));
    return box && box->isChecked();
}

void ct_measure_step()
{
    do_messung();
    if (!o_orvi)
        return;
    get_messzeile(o_orvi->Tarr->datarr.wpos);
    calc_analysis();
}

float ascan_amp_time(float& amp, float& time)
{
    const int n = samples();
    const float threshold = f_ct ? static_cast<float>(f_ct->ev_velorange->value() / 1000.0) : 0.05f;
    const ct_echo e = ct_amp_time(ascan_env.data(), ascan_x.data(), n, threshold, time);
    amp = e.amp;
    time = e.time;
    return e.xmax;
}

void store_ct_point(bool show, int idx, float time, float amp)
{
    if (idx < 0 || idx >= static_cast<int>(ct_att.size()) || idx >= static_cast<int>(ct_vel.size()))
        return;
    const auto i = static_cast<std::size_t>(idx);
    const ct_point p = ct_point_values(amp, time, ref_time, ct_vel[i]);
    ct_att[i] = p.att;
    ct_vel[i] = p.vel;
    if (!show || !f_ct)
        return;
    show_ascan_curves(f_ct->fr_dia1, f_ct->fr_dia2, false);
    set_cursor(f_ct->fr_dia1, 0, time, p.shown_amp);
    f_ct->fr_dia1->show_cursor();
    const int x_nm = o_axo && !o_axo->simul ? o_axo->aktpos()[0] : scan_zpos[0];
    set_cursor(f_ct->fr_dia3, 0, x_nm * 1e-6, 0);
    show_channel(f_ct->fr_dia3, 0, ct_att);
    show_channel(f_ct->fr_dia3, 1, ct_vel);
}

namespace {
// Angles that come faster than this are summed together on the next refresh: the images are
// what the user watches, the sums are the same either way.
constexpr std::int64_t ct_refresh_us = 200'000;
std::int64_t ct_last_refresh_us = 0;
// Angles of the current run that went into the images: a run that measured none leaves the
// cleared images as they are.
int ct_angles_shown = 0;

// A result file this run saved still exists (older files under the fixed names do not count).
bool ct_results_written()
{
    for (const QString& f : ct_saved_sources())
        if (!f.isEmpty() && QFileInfo::exists(f))
            return true;
    return false;
}
} // namespace

void refresh_ct_images()
{
    ct_flush_images();
    ct_att_show = ct_att_sum;
    ct_vel_show = ct_vel_sum;
    if (f_ct)
        f_ct->show_images();
    ct_last_refresh_us = sonavix::active_clock().now_us();
}

void update_ct_images(float angle)
{
    ++ct_angles_shown;
    ct_queue_angle(angle);
    if (f_ct) {
        show_channel(f_ct->fr_dia3, 2, ct_att_f);
        show_channel(f_ct->fr_dia3, 3, ct_vel_f);
    }
    if (sonavix::active_clock().now_us() - ct_last_refresh_us >= ct_refresh_us)
        refresh_ct_images();
}

void clear_ct_images()
{
    if (f_ct)
        f_ct->clear_images();
}

void ct_run(bool simulate)
{
    if (!f_ct || !f_orvi || !o_orvi || !o_axo)
        return;
    Tf_ct& w = *f_ct;
    // 1.-4.
    ct_begin_files();
    scan_switches switches(simulate);
    aparaset.headarr.reserve[1] = static_cast<float>(w.ev_angle->value());
    aparaset.headarr.reserve[2] = static_cast<float>(w.ev_length->value());
    aparaset.headarr.reserve[3] = static_cast<float>(w.ev_accu->value());
    if (o_orvi->Tarr->simul)
        take_recorded_settings();

    // A geometry that cannot run (angle step 0, more memory than there is) is refused before
    // anything moves.
    const float step = static_cast<float>(w.ev_accu->value());
    const ct_geometry g = ct_prepare(step, static_cast<float>(w.ev_length->value()), static_cast<float>(w.ev_angle->value()));
    if (!g.ok) {
        sonavix::ui().message(product_name, g.message, sonavix::MsgKind::Warning);
        return;
    }
    const bool continuous = o_orvi->Tarr->scan_mode;
    if (continuous) {
        const int weg = rounded(2.0 * pos_half * step * 1e6);
        const ct_trigger_plan plan = ct_plan_trigger(weg, rounded(step * 1e6), Taxo::weg_to_sw(o_axo->ax(1).mindist, weg));
        if (!plan.ok) {
            sonavix::ui().message(product_name, plan.message, sonavix::MsgKind::Warning);
            return;
        }
    }

    // 5.-7.
    if (f_main)
        init_diaarrays(f_main->rg_unit->ItemIndex());
    clear_ct_images();
    o_axo->Onshowstatus = [] { show_scanner_status(); };
    o_axo->Oncurrent = [] { show_scanner_status(); };
    for (int k : {0, 1}) {
        if (sonavix::PlotCursor* c = w.fr_dia3->Scope->Cursors()->Items(k)) {
            c->setVisible(true);
            c->setKind(sonavix::PlotEnums::ckVerticalLine);
            c->setPosition(0, 0);
        }
    }
    w.ev_length->set_value(g.length);
    for (Tfr_ct* fr : {w.fr_amp1, w.fr_amp2, w.fr_amp3, w.fr_vel1, w.fr_vel2, w.fr_vel3})
        fr->wscope->setSamples(pos_anz);
    scan_starttime = scan_now();
    w.fr_amp3->clear_image();

    // 8. Ring and header for one line.
    const int nch = std::max<int>(1, aparaset.syncpara.sc_anz);
    f_orvi->ev_spl->set_value(pos_anz);
    const double prf = f_orvi->ev_prfsoll->value();
    if (prf > 0)
        f_orvi->ev_spldauer->set_value(pos_anz * nch / prf);
    aparaset.headarr.spl = static_cast<float>(pos_anz);
    if (!o_orvi->Tarr->init_arr1(&aparaset)) {
        scan_starttime = -1.0;
        return;
    }

    // 9.-12.
    ct_dir = -1;
    o_axo->set_zero();
    if (continuous) {
        ct_first_pass();
        w.set_image_area_enabled(false);
    } else {
        ct_move_to_start();
    }
    show_scanner_status();
    o_orvi->Tarr->fsimul.fclose();
    scan_nr = 0;
    ref_amp = 1;
    ref_time = 1;
    ct_angles_shown = 0;
    ct_last_refresh_us = sonavix::active_clock().now_us() - ct_refresh_us; // the first angle shows at once
    if (continuous)
        ct_run_continuous();
    else
        ct_run_steps();
    if (ct_angles_shown > 0)
        refresh_ct_images();

    // 13.-17.
    move_back();
    QString done = scan_cancel ? QStringLiteral("CT canceled!") : QStringLiteral("CT finished!");
    // A result file that stopped taking lines must not pass for a complete one. The files are
    // closed first, so that the message names each one that could not be saved.
    ct_close_files();
    const QStringList unwritten = ct_unwritten_files();
    if (!unwritten.isEmpty())
        done += QStringLiteral("\r\rnot all results could be written:\r") + unwritten.join(u'\r');
    sonavix::ui().message(product_name, done);
    scan_starttime = -1.0;
    w.set_image_area_enabled(true);
    // 18.-20.
    switches.restore();
    ct_close_files();
    // Only a run that wrote results asks where to keep them.
    if ((w.cb_ctresults->isChecked() || w.rg_ctorg->ItemIndex() != 0) && ct_results_written())
        save_ct_as();
}

bool ct_move_to_start()
{
    const float step = static_cast<float>(f_ct->ev_accu->value());
    scan_zpos = int3arr{rounded(pos_half * double(step) * ct_dir * 1e6), 0, 0};
    if (!o_axo->simul && !o_axo->move_to(100, scan_zpos)) {
        scan_cancel = true;
        return false;
    }
    return true;
}

namespace {

// A point takes a fresh A-scan: one that got none is measured once more after a frame's time.
// False when the unit still gives none (the message window says why): the run must not fill
// its images and files with the last A-scan.
bool ct_point_measured()
{
    ct_measure_step();
    if (miss_count == 0 || !o_orvi || o_orvi->Tarr->simul)
        return true;
    sonavix::active_clock().sleep_us(20000);
    ct_measure_step();
    return miss_count == 0;
}

} // namespace

void ct_run_steps()
{
    if (scan_cancel || !f_ct)
        return;
    Tf_ct& w = *f_ct;
    const float step = static_cast<float>(w.ev_accu->value());
    const float angle_step = static_cast<float>(w.ev_angle->value());
    const int org = w.rg_ctorg->ItemIndex();
    // 1. Reference.
    ct_measure_step();
    ct_measure_step();
    ascan_amp_time(ref_amp, ref_time);
    const int n = samples();
    if (ref_time == 1.0f && n > 0)
        ref_time = ascan_x[static_cast<std::size_t>(n / 2)];
    cur_amp = ref_amp;
    cur_time = ref_time;
    set_cursor(w.fr_dia1, 0, ref_time, ref_amp);

    // 2. The angles.
    while (scan_last >= scan_nr && !scan_cancel) {
        int k = 0;
        ct_dir = -ct_dir;
        ct_angle = ct_angle_at(scan_nr, angle_step);
        scan_zpos[2] = rounded(angle_to_z(ct_angle));
        if (!o_axo->simul)
            o_axo->move_to(10, scan_zpos);
        show_scanner_status();
        do {
            if (!o_axo->simul) {
                while (!o_axo->move_to(window_speed(), scan_zpos)) {
                    const auto answer = sonavix::ui().question(
                        product_name, QStringLiteral("Error moving position\r") + o_axo->errtxt(o_axo->err()),
                        sonavix::mb_cancel | sonavix::mb_retry, sonavix::MsgKind::Warning, sonavix::mb_retry);
                    if (answer != sonavix::mb_retry) {
                        scan_cancel = true;
                        break;
                    }
                }
            }
            show_scanner_status();
            if (!scan_cancel && !ct_point_measured()) {
                sonavix::ui().message(product_name, QStringLiteral("no data from device\rplease Check Connection and Trigger\rscan will be canceled"),
                                      sonavix::MsgKind::Warning);
                scan_cancel = true;
            }
            if (!scan_cancel) {
                ascan_amp_time(cur_amp, cur_time);
                ct_idx = ct_dir == 1 ? k : pos_anz - k - 1;
                store_ct_point(true, ct_idx, cur_time, cur_amp);
                if (org == 1 || org == 2)
                    save_org(org, static_cast<float>(ct_xaxis[static_cast<std::size_t>(ct_idx)]), ct_angle);
            }
            scan_zpos[0] += rounded(ct_dir * double(step) * 1e6);
            process_messages();
            ++k;
            if (w.cb_shotbreak->isChecked() && !scan_cancel) {
                w.fr_dia1->cb_cursor->setChecked(true);
                w.wait_break(QStringLiteral("Continue Shot"), 80);
            }
        } while (k < pos_anz && !scan_cancel);
        // 3.-5.
        store_ct_point(true, ct_idx, cur_time, cur_amp);
        scan_zpos[0] -= rounded(ct_dir * double(step) * 1e6);
        update_ct_images(ct_angle);
        if (w.cb_ctresults->isChecked())
            save_ct_results(ct_xaxis, ct_att, ct_vel, ct_angle);
        ++scan_nr;
        if (w.cb_linebreak->isChecked() && !scan_cancel)
            w.wait_break(QStringLiteral("Continue CT"), 70);
    }
}

void save_ct_as()
{
    TSharedFileDialog* d = shared_savedialog;
    // Nothing to name when no file could be saved (the final message said why).
    if (!d || ct_saved_sources().join(QString()).isEmpty())
        return;
    d->FileName = ct_default_save_name(QDateTime::currentDateTime());
    d->Title = QStringLiteral("save CT data to");
    d->InitialDir = ct_savename.isEmpty() ? (f_def ? f_def->data_path : QString()) : QFileInfo(ct_savename).absolutePath();
    d->Filter = QStringLiteral("*.dat|*.dat");
    d->FilterIndex = 1;
    if (!d->Execute())
        return;
    const QFileInfo chosen(d->FileName);
    const QString wanted = chosen.absolutePath() + QLatin1Char('/') + chosen.completeBaseName();
    // Only the files this run saved: an older one left under a fixed name is not this CT's.
    const QStringList sources = ct_saved_sources();
    if (!ct_results_written()) {
        // Gone since the run (or never written): a save of nothing is not a saved result.
        sonavix::ui().message(product_name, QStringLiteral("no CT results to save:\rnothing was written to\r") + wanted,
                              sonavix::MsgKind::Warning);
        return;
    }
    ct_savename = wanted;
    const QStringList targets = ct_result_targets(ct_savename);
    QStringList taken;
    for (int i = 0; i < sources.size(); ++i)
        if (!sources[i].isEmpty() && QFileInfo::exists(sources[i]) && QFileInfo::exists(targets[i]))
            taken << targets[i];
    QString base = ct_savename;
    bool replace = false;
    if (!taken.isEmpty()) {
        // An existing result is never replaced unasked, and no new one is left behind.
        const QString other = ct_unique_base(ct_savename);
        const auto answer = sonavix::ui().question(
            product_name,
            QStringLiteral("result files exist already:\r") + taken.join(QStringLiteral("\r")) +
                QStringLiteral("\r\rYes: overwrite them\rNo: save as ") + QFileInfo(other).fileName(),
            sonavix::mb_yes | sonavix::mb_no, sonavix::MsgKind::Warning, sonavix::mb_no);
        replace = answer == sonavix::mb_yes;
        if (!replace) {
            base = other;
            ct_savename = other;
        }
    }
    QStringList why;
    const QStringList kept = ct_rename_results(sources, base, replace, &why);
    if (kept.isEmpty())
        return;
    // What could not be renamed is kept under a name of its own, out of the next CT's way.
    QStringList rest;
    for (const QString& s : sources)
        rest << (kept.contains(s) ? s : QString());
    const QString folder = QFileInfo(kept[0]).absolutePath() + QLatin1Char('/');
    const QString backup = ct_unique_base(folder + QStringLiteral("CT-unsaved_") +
                                          QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd_hh.mm")));
    const QStringList still = ct_rename_results(rest, backup, false);
    QString text = why.join(QStringLiteral("\r")) + QStringLiteral("\r\r");
    text += still.isEmpty() ? QStringLiteral("they are kept as\r") + backup + QStringLiteral("_*")
                            : QStringLiteral("they are kept as\r") + still.join(QStringLiteral("\r"));
    sonavix::ui().message(product_name, text, sonavix::MsgKind::Warning);
}

scan_switches::scan_switches(bool simulate, std::optional<QString> simdat) : simdat_(std::move(simdat))
{
    axo_simul_ = o_axo->simul;
    ring_simul_ = o_orvi->Tarr->simul;
    o_axo->simul = simulate;
    o_orvi->Tarr->simul = simulate;
    if (simulate && f_ascan) {
        filter_ = true;
        fft_on_ = f_ascan->bsw_fft->Down();
        cep_on_ = f_ascan->bsw_cep->Down();
        middle_ = f_ascan->ev_fftmiddle->value();
        width_ = f_ascan->ev_fftwidth->value();
        slope_ = f_ascan->ev_fftslope->value();
        f_ascan->ev_fftmiddle->set_value(3);
        f_ascan->ev_fftwidth->set_value(5);
        f_ascan->ev_fftslope->set_value(1);
        f_ascan->bsw_fft->set_Down(true);
        f_ascan->bsw_fftClick(f_ascan->bsw_fft);
    }
}

scan_switches::~scan_switches() { restore(); }

void scan_switches::restore()
{
    if (done_)
        return;
    done_ = true;
    if (filter_ && f_ascan) {
        f_ascan->ev_fftmiddle->set_value(middle_);
        f_ascan->ev_fftwidth->set_value(width_);
        f_ascan->ev_fftslope->set_value(slope_);
        f_ascan->bsw_fft->set_Down(fft_on_);
        f_ascan->bsw_cep->set_Down(cep_on_);
        f_ascan->filter_changed(f_ascan->bsw_fft);
    }
    if (o_axo)
        o_axo->simul = axo_simul_;
    if (o_orvi) {
        o_orvi->Tarr->simul = ring_simul_;
        if (simdat_)
            o_orvi->Tarr->simdat = *simdat_;
    }
}
