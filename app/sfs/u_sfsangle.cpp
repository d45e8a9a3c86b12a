// The angle scan: the rotation axis sweeps the receiver on an arc while the stage triggers a
// shot every few motor steps; arc after arc at growing radius. Each arc becomes a channel of the
// "Sound Field Scan" diagram (amplitude over r * tan(phi)), a row of the waterfall and, when
// chosen, lines of last-angle.dat.
#include "app/ascan/uf_ascan.h"
#include "app/ct/u_ctmessen.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/scanner/u_scanner.h"
#include "app/sfs/sfs_rules.h"
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "foundation/tools/bk_files.h"
#include "foundation/ui/bk_omess.h"
#include "platform/files/whole_file.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>

using namespace sfs_detail;

std::vector<double> sfs_row;
int sfs_cols = 0;
QString sfs_line;

namespace {

int rounded(double v) { return static_cast<int>(std::lrint(v)); }

// last-angle.dat streams into a temporary file beside it and replaces the older table only when
// the scan closes it whole. After a failure the table takes no more, the older one stays as it
// was, and the final message names it with the system's reason.
std::unique_ptr<sonavix::WholeFile> angle_file;
bool angle_failed = false;

void angle_fail(QString why) // a copy: the reason may live in the file object reset here
{
    angle_file.reset(); // removes the temporary file
    if (angle_failed)
        return;
    angle_failed = true;
    sfs_unwritten << sonavix::not_saved_text(QStringLiteral("angle data"), sfs_anglefile(), why.isEmpty() ? QStringLiteral("write error") : why);
}

void angle_put(const QString& line)
{
    if (!angle_file)
        return;
    // Pushed to the disk at once: a full disk shows now, not at the end of the scan.
    if (!angle_file->write(line.toLatin1() + "\r\n")) {
        angle_fail(angle_file->why());
        return;
    }
    errno = 0;
    if (qobject_cast<QFileDevice*>(&angle_file->device())->flush())
        return;
    const int e = errno;
    angle_fail(e ? QString::fromLocal8Bit(std::strerror(e)) : angle_file->device().errorString());
}

void open_angle_file()
{
    angle_failed = false;
    angle_file = std::make_unique<sonavix::WholeFile>(sfs_anglefile());
    if (!angle_file->open()) {
        angle_fail(angle_file->why());
        return;
    }
    angle_put(sfs_angle_header());
}

void close_angle_file()
{
    if (!angle_file)
        return;
    if (!angle_file->commit())
        angle_fail(angle_file->why());
    angle_file.reset();
}

void empty_rows(int from, int to)
{
    for (int k = from; k <= to; ++k)
        f_sfs->fr_2dia->wscope->AddEmptyLine();
}

double sound_velocity() { return f_main && f_main->ev_soundspeed ? f_main->ev_soundspeed->value() : 1480.0; }

// The measuring range (begin, end in us) of an arc after the first: 20 us around the transit
// time of its radius.
std::pair<int, int> arc_range(float r)
{
    const double t = r / sound_velocity() * 1000.0;
    return {std::max(rounded(t - 10), 3), std::max(rounded(t + 10), 3)};
}

// Samples per channel of the scan's longest row: the first arc keeps the range it starts with
// (first_danz samples), the others take the range of their radius.
int widest_row(int first_danz, float r, double delta, int scans)
{
    const double sps = TOrvi::get_sps(aparaset.syncpara.samplerate);
    int widest = first_danz;
    for (int k = 1; k < scans; ++k) {
        r = static_cast<float>(r + delta);
        const auto [b, e] = arc_range(r);
        widest = std::max(widest, static_cast<int>(std::ceil(sps / 1e6 * (e - b))));
    }
    return std::clamp(widest, 0, orvi_max_danz);
}

} // namespace

qint64 sfs_angle_bytes() { return angle_file ? angle_file->device().pos() : 0; }

QString sfs_anglefile() { return (f_def ? f_def->data_path : QString()) + QStringLiteral("last-angle.dat"); }

void angle_line(int sign, float r)
{
    if (scan_cancel || !f_sfs)
        return;
    Tf_sfs& w = *f_sfs;
    TOrviarr& arr = *o_orvi->Tarr;
    // 1. The arc's own shot count and scale.
    scan_active = true;
    const sfs_arc a = sfs_angle_steps(r, static_cast<float>(w.ev_width->value()), static_cast<float>(w.ev_accuw->value()), step_angle_deg(o_axo->ax(3)) * 1000.0);
    if (!a.ok)
        return;
    sfs_expected = static_cast<float>(a.count + 1);
    sfs_trigsw = a.spacing;
    // The controller pulses at the start and after every spacing: count + 1 pulses.
    arr.scan_fak = 1.0f;
    const float sweep = static_cast<float>(a.count * a.increment);
    // 2. Arc attempts. The rows of the raw-data file carry their angle and radius as they come.
    arr.scan_row_label = [a, sign, r](r_headrow& h, int t) {
        h.reserve[1] = static_cast<float>((t - a.count / 2.0) * a.increment * sign);
        h.reserve[2] = r;
    };
    const auto unlabel = qScopeGuard([&arr] { arr.scan_row_label = nullptr; });
    bool ok = false;
    for (;;) {
        if (!arr.simul)
            discard_pending_frames();
        const int3arr arc_start = o_axo->simul ? scan_zpos : o_axo->aktpos();
        scan_zpos = arc_start;
        if (!scan_ring(a.count + 1)) {
            sfs_state = 10;
            return;
        }
        blocks_read = 0;
        scan_rows = 0;
        sweep_given = -1;
        show_scanner_status();
        ok = o_axo->simul;
        if (!o_axo->simul) {
            scan_zpos[2] = sign * -rounded(angle_to_z(sweep / 2));
            o_axo->move_to(static_cast<std::uint8_t>(sfs_speedcode), scan_zpos);
            bool trigger = false;
            o_axo->get_livepos();
            if (o_axo->err() == 0 && o_axo->trigger_sw(a.spacing))
                trigger = o_axo->trigger_on(true);
            const bool moving = o_axo->move_los(static_cast<std::uint8_t>(sfs_speedcode), 3, sign * rounded(angle_to_z(sweep))) == 0;
            dia3_cursor(0, 0);
            ok = end_sweep(trigger, moving);
            dia3_cursor(0, 0);
            process_messages();
        }
        if (!ask_repeat(ok, arc_start, true))
            break;
    }
    // 3.
    if (!ok || scan_cancel)
        return;
    omessage->show(QStringLiteral("info"), QStringLiteral("Evaluation"));
    const int count = rounded(sfs_expected);
    if (arr.simul)
        replay_rows(count);
    dia3_cursor_visible(1, true);
    const float accuracy = static_cast<float>(w.ev_accuw->value());
    const int div = show_divisor();
    sonavix::ScopeChannel* channel = (*w.fr_dia3->Scope->Channels())[w.chnr];
    if (channel)
        channel->Clear();
    double x = 0;
    try {
        // 4.
        const int wpos = arr.datarr.wpos;
        // A sweep cut short has rows only for the pulses the stage gave.
        const int rows = swept_rows(count);
        for (int i = 0; i < rows && !scan_cancel; ++i) {
            get_messzeile(std::min(i, wpos));
            const float phi = static_cast<float>((i - a.count / 2.0) * a.increment * sign);
            aparaset.rzeile.headrow.reserve[1] = phi;
            aparaset.rzeile.headrow.reserve[2] = r;
            if (w.cb_sfsrawsave->isChecked())
                save_raw_row();
            calc_analysis();
            ascan_amp_time(cur_amp, cur_time);
            if (w.cb_angledat->isChecked()) {
                sfs_line = sfs_angle_line(r, phi, cur_amp, cur_time);
                angle_put(sfs_line);
            }
            x = r * std::tan(phi * std::numbers::pi / 180.0);
            const int cell = sfs_row_cell(x, accuracy, sfs_cols);
            // Shots a hair beyond the half angle fall outside the row: not stored.
            if (cell >= 0 && cell < static_cast<int>(sfs_row.size()))
                sfs_row[static_cast<std::size_t>(cell)] = cur_amp;
            if (channel)
                channel->AddXYPoint(x, cur_amp);
            if (w.cb_showall->isChecked()) {
                if (i % div == 0) {
                    show_ascan_curves(w.fr_dia1, w.fr_dia2, false);
                    dia3_cursor(1, x);
                    process_messages();
                }
            } else if (i % 5 == 0) {
                dia3_cursor(1, x);
                w.fr_dia3->Scope->repaint();
            }
            shot_break(x);
            show_scan_shots(i + 1, sfs_expected);
        }
        // 5.-6.
        sfs_fill_row(sfs_row.data(), static_cast<int>(sfs_row.size()));
        if (channel) {
            channel->setName(QStringLiteral("R= ") + float_to_strf(r, TFloatFormat::ffFixed, 4, 0) + QStringLiteral("mm"));
            channel->setVisible(true);
        }
        dia3_cursor(1, x);
        dia3_cursor(0, 0);
        ++w.chnr;
        w.fr_2dia->wscope->AddLine(sfs_row);
    } catch (...) {
        // A display fault ends this arc's evaluation, not the scan.
    }
    // 7.
    if (!o_axo->simul) {
        wait_move_quietly();
        o_axo->get_livepos();
    }
    process_messages();
    omessage->close();
}

void angle_scan()
{
    if (scan_cancel || !f_sfs)
        return;
    Tf_sfs& w = *f_sfs;
    TOrviarr& arr = *o_orvi->Tarr;
    // 1.
    if (w.cb_angledat->isChecked())
        open_angle_file();
    // 2.
    if (!o_axo->simul)
        o_axo->set_zero();
    const float width = static_cast<float>(w.ev_width->value());
    const float accuracy = static_cast<float>(w.ev_accuw->value());
    sfs_cols = sfs_row_cells(width, accuracy);
    w.fb_resetsfsdiaClick();
    w.arcs_shown = true;
    // 3.
    const double begin = f_main->ev_beginms->value();
    const double end = f_main->ev_endms->value();
    f_main->ev_beginms->set_value(std::max(begin, 3.0));
    f_main->ev_endms->set_value(std::max(end, 3.0));
    // 4. Its own second raw file.
    arr.rawdat2 = sfs_anglescan_raw();
    arr.fsimul.fclose();
    arr.fraw2.fclose();
    // 5.-6.
    float r = static_cast<float>(w.ev_lineoffset->value());
    if (!o_axo->simul)
        o_axo->get_livepos();
    const int z0 = o_axo->simul ? scan_zpos[2] : o_axo->aktpos()[2];
    w.check_beckenlength();
    w.fr_2dia->wscope->Clear();
    w.fr_2dia->wscope->XAxis()->setSamples(static_cast<int>(std::trunc(w.anglescanlength)) + 1);
    w.image_axes();
    sfs_row.assign(static_cast<std::size_t>(std::max(sfs_cols, 0)), 0.0);
    float previous = 0;
    w.fr_2dia->wscope->AddEmptyLine();
    int sign = 1;
    const int scans = std::max(1, rounded(w.ev_anganz->value()));
    const double delta = w.ev_angdl->value();
    // The range changes from arc to arc, and with it the rows' length: the raw files hold every
    // arc in rows of the longest, and the range's restarts go on in the raw-data file.
    arr.raw_pad_danz = widest_row(static_cast<int>(std::lrint(aparaset.headarr.danz)), r, delta, scans);
    arr.raw_keep = true;
    const auto rows_as_they_were = qScopeGuard([&arr] {
        arr.raw_pad_danz = 0;
        arr.raw_keep = false;
    });
    // 7. The arcs.
    for (int k = 0; k < scans;) {
        scan_nr = k;
        scan_last = scans - 1;
        // Row k of the image is k mm deep: the empty rows before an arc put it at its radius,
        // a single arc too.
        empty_rows(rounded(previous + 1), rounded(r - 1));
        sonavix::ScopeChannels* ch = w.fr_dia3->Scope->Channels();
        while (ch->count() < k + 1)
            ch->Add();
        std::fill(sfs_row.begin(), sfs_row.end(), 0.0);
        angle_line(sign, r);
        // A failed arc keeps its state for the final message; only a cancel ends the scan.
        if (scan_cancel)
            break;
        ++k;
        if (k < scans) {
            previous = r;
            // Outwards on the start direction's side: the radius grows either way.
            r = static_cast<float>(r + delta);
            const auto [b, e] = arc_range(r);
            f_main->ev_beginms->set_value(b);
            f_main->ev_endms->set_value(e);
            if (!o_axo->simul) {
                o_axo->get_livepos();
                scan_zpos = o_axo->aktpos();
                scan_zpos[0] += rounded(delta * 1e6 * sfs_dir);
                o_axo->move_to(100, scan_zpos);
                o_axo->get_livepos();
            }
            w.fr_dia3->Scope->Legend()->setVisible(true);
            if (w.cb_linebreak->isChecked()) {
                w.set_display_enabled(true);
                dia3_cursor(1, 0);
                w.fr_dia3->Scope->repaint();
                show_ascan_curves(w.fr_dia1, w.fr_dia2, false);
                w.fr_dia1->cb_cursor->setChecked(true);
                w.wait_break(QStringLiteral("Continue lines"), 80, QStringLiteral("Break"));
                w.set_display_enabled(false);
            }
        }
        if (w.cb_winfak->isChecked())
            sign = -sign;
    }
    // 8.
    if (scans > 1)
        empty_rows(rounded(r + 1), rounded(r + delta) - 1);
    w.fr_2dia->wscope->AddEmptyLine();
    // 9.
    scan_zpos[2] = z0;
    if (!o_axo->simul) {
        o_axo->get_livepos();
        int3arr back = o_axo->aktpos();
        back[2] = z0;
        o_axo->move_to(static_cast<std::uint8_t>(sfs_speedcode), back);
    }
    arr.fraw2.fclose();
    f_main->ev_beginms->set_value(begin);
    f_main->ev_endms->set_value(end);
    // 10.
    if (angle_file || angle_failed) {
        close_angle_file();
        w.cb_angledat->setChecked(false);
    }
}
