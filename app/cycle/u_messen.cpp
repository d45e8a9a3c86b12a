/*
 * Turns fetched device data into the shared A-scan arrays, the analysis results and the drawn
 * diagrams. start_messung resets the counters and the stop watch before it starts the timer. Each
 * do_messung then fetches, has judge_fetch rate the result, reacts with a message or a restart,
 * and for a display runs get_messzeile, calc_analysis and show_dias in this order, since each
 * works on what the one before left in the shared arrays. The counters are globals because they
 * carry the state from one step to the next.
 */
#include "app/cycle/u_messen.h"

#include "app/ascan/uf_ascan.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/spectra/uf_fft.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/ui_services.h"
#include "foundation/ui/wait_events.h"
#include "instrument/orvi/k_orvi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

o_timer* frame_watch = nullptr;
bool scan_active = false;
int miss_count = 0;
int tick_count = 0;
double last_show = 0;
int fft_from = 0;
int fft_to = 0;
bool overrun_shown = false;

namespace {

// Created at first use, so a step that runs before start_messung also finds a watch.
o_timer& watch()
{
    if (!frame_watch)
        frame_watch = new o_timer();
    return *frame_watch;
}

// The settings window's "overrun offset [us]" when that window does not exist (unit tests).
constexpr double default_overrun_offset_us = 10.0;

QString fixed0(double v) { return QLocale().toString(v, 'f', 0); }

// End condition of the single shot wait in do_messung. The window pointers are tested on each call
// because the program can be closed while the wait runs, and FormClose sets f_ascan to null.
// Either measure button or a running scan keeps the wait going.
bool single_shot_wait_over()
{
    // The wait ends when the user continues, unchecks the box, the measurement stops or the
    // program closes.
    if (!f_ascan || !f_main || f_main->closing)
        return true;
    if (!f_ascan->cb_singleshot->isChecked())
        return true;
    if (!f_main->bsw_measure->Down() && !(f_orvi && f_orvi->bp_measure_down()) && !scan_active)
        return true;
    return f_ascan->bf_singleshot->Down();
}

} // namespace

void start_messung()
{
    // The scopes redraw only when the cycle hands them data; they have no timers of their own.
    tick_count = 0;
    miss_count = 0;
    watch().init(10);
    // With tick_count at 0 the first step displays at once, whatever time has passed since this
    // reading.
    last_show = watch().lz();
    if (f_def && f_def->frame_mean)
        f_def->frame_mean->clear(100);
    if (f_orvi)
        f_orvi->ev_averagevaluechanged(nullptr);

    const bool simul = o_orvi && o_orvi->Tarr->simul;
    if (simul && !simulation_enabled()) {
        sonavix::ui().message(product_name,
                              QStringLiteral("no USB connection to device\r(and simulation mode not enabled)\r\rprogram will exit now !"),
                              sonavix::MsgKind::Warning);
        // Closing from inside the start handler would free what the caller still uses: the
        // close is posted and runs once the handler has returned.
        if (f_main)
            QMetaObject::invokeMethod(f_main, [] { if (f_main) f_main->close(); }, Qt::QueuedConnection);
        // Posted after the close of the main window, so the program also ends when there is no
        // main window.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        omessage->close();
        return;
    }
    if (f_def)
        f_def->messtimer->start();
    omessage->close();
}

void do_messung()
{
    if (!o_orvi || !f_orvi)
        return;
    const r_syncpara& sp = aparaset.syncpara;
    const int count = o_orvi->hole_Data(f_orvi->cb_bufleer->isChecked());
    const bool external = aparaset.headarr.triggerset != 0;
    const cycle::MissOutcome m = cycle::judge_fetch(count, sp.danz, external, scan_active, miss_count);
    miss_count = m.miss_count;
    if (m.close_message)
        omessage->close();
    switch (m.text) {
    case 1: omessage->show(QStringLiteral("Ascan info!"), QStringLiteral("waiting for trigger signal")); break;
    case 2:
        omessage->show(QStringLiteral("Ascan problem!!!"),
                       QStringLiteral("moment please, no data from device\rplease Check Connection and Trigger\r(a restart of the measure could be helpfull)"));
        break;
    case 3: omessage->show(QStringLiteral("Ascan problem!!!"), QStringLiteral("not all data from device")); break;
    default: break;
    }
    if (m.recover) {
        // Mode 0 is a replay and has no device to reopen. In other modes the ADC is restarted in
        // its present mode, and only after open_usb has succeeded; if it fails, the next try comes
        // when judge_fetch asks for recovery again.
        if (o_orvi->adcmode() == 0) {
            // A replay that reached its end releases the control window's measure button.
            if (o_orvi->Tarr->simende())
                f_orvi->release_measure();
        } else if (o_orvi->open_usb()) {
            // The program's own restart: the recording up to the loss stays as it is.
            if (f_main)
                f_main->hold_raw_saving();
            o_orvi->restart_adc(o_orvi->adcmode());
        }
    }

    // Frame timing.
    const double now = watch().lz();
    const double dt = std::fabs(now - last_show);
    if (cycle::frame_due(dt, f_orvi->ev_timer->value())) {
        f_orvi->dz_show = static_cast<float>(dt);
        // tick_count is 0 here only in the first step after a start, which displays anyway; the
        // time since the start is no frame period and stays out of the mean. In later steps
        // clearing the counter is what makes show_now true below.
        if (tick_count > 0) {
            tick_count = 0;
            last_show = now;
            if (f_def && f_def->frame_mean) {
                f_def->frame_mean->add(dt);
                // At most 30 periods, fewer while fewer have been collected. A mean of 40000 us is
                // shown as 25 Hz.
                const double mean = f_def->frame_mean->get(std::min(30, f_def->frame_mean->aktanz));
                if (mean > 0 && std::isfinite(mean) && f_main)
                    f_main->sv_warnframerate->set_l1_text(fixed0(1000000.0 / mean) + QStringLiteral(" Hz"));
            }
        }
    }

    const bool show_now = tick_count == 0;
    // Counted after the test, so it is 1 after a display and the next due frame can clear it
    // again.
    ++tick_count;
    if (show_now) {
        get_messzeile(o_orvi->Tarr->datarr.wpos);
        f_orvi->get_info();
        calc_analysis();
        show_dias();
    }
    if (koenner && f_ascan)
        f_ascan->l_singleinfo->setText(QStringLiteral("allz = ") + fixed0(aparaset.rzeile.headrow.allz));

    if (f_ascan && f_ascan->cb_singleshot->isChecked()) {
        // Released first, because a pressed button ends the wait at once. When the timer called
        // this step, Tf_def's messtimerakt stays set during the wait, and ticks that arrive
        // meanwhile return without a step.
        f_ascan->bf_singleshot->set_Down(false);
        sonavix::wait_events(single_shot_wait_over);
    }
}

void get_messzeile(int posi)
{
    // The step runs inside Qt event handlers, which exceptions must not leave. What was copied
    // before a throw stays in the shared arrays.
    try {
        if (!o_orvi)
            return;
        const int n = aparaset.syncpara.danz;
        if (!o_orvi->Tarr->get_zeile(posi, &aparaset))
            return;
        const r_zeile* src = &aparaset.rzeile;
        // The averaged row replaces the plain one only when average_calc succeeds; otherwise src
        // stays on the row just read.
        if (mode_nr == 1 && o_orvi->Tarr->average_anz >= 2 && o_orvi->Tarr->average_calc(&aparaset))
            src = &o_orvi->Tarr->average_zeile;
        // Channels count from 1, so 0 means that no such channel was found. If a kind occurs
        // twice, the later channel wins.
        int hf = 0, tgc = 0;
        if (n > 0) {
            const int nch = std::min<int>(aparaset.syncpara.sc_anz, orvi_max_channels);
            for (int i = 1; i <= nch; ++i) {
                if (aparaset.syncpara.sc_cha[i] == 2)
                    hf = i;
                if (aparaset.syncpara.sc_cha[i] == 3)
                    tgc = i;
            }
        }
        // Copies never run past the source row or the shared arrays.
        auto copy_len = [n](const Arrsingle& from, const Arrsingle& to) {
            return std::max(0, std::min({n, static_cast<int>(from.size()), static_cast<int>(to.size())}));
        };
        if (hf > 0) {
            const Arrsingle& d = src->data[hf];
            const int k = copy_len(d, ascan_in);
            std::copy_n(d.begin(), k, ascan_in.begin());
            if (f_main) {
                if (f_main->cb_yoff->isChecked()) {
                    // Subtracted in ascan_in before the copy further down, so ascan_hf gets the
                    // row without its offset too. A mean of 0.012 is shown as 12 mV.
                    const float mean = mean_offset(true, k, ascan_in);
                    f_main->cb_yoff->setText(QStringLiteral("delete Yoffset (") + fixed0(mean * 1000.0) + QStringLiteral(" mV)"));
                } else {
                    f_main->cb_yoff->setText(QStringLiteral("delete Yoffset"));
                }
            }
            const int k2 = std::min(k, static_cast<int>(ascan_hf.size()));
            std::copy_n(ascan_in.begin(), k2, ascan_hf.begin());
        }
        // A row without the TGC channel leaves no TGC to show: the one before belongs to other rows.
        ascan_tgc_n = 0;
        if (tgc > 0) {
            const Arrsingle& d = src->data[tgc];
            const int k = copy_len(d, ascan_tgc);
            // Linear scaling in which -0.5 becomes 0 and 0.4 becomes 0.9 / 0.9 * 35 = 35.
            for (int i = 0; i < k; ++i)
                ascan_tgc[static_cast<std::size_t>(i)] = (d[static_cast<std::size_t>(i)] + 0.5f) / 0.9f * 35.0f;
            ascan_tgc_n = k;
        }
        if (n > 0 && f_main) {
            const bool ov = check_overrun();
            if (ov != overrun_shown) {
                f_main->warning(3, ov);
                overrun_shown = ov;
            }
            // The frame-rate flag has no criterion of its own: it stays as it is.
        }
    } catch (...) {
    }
}

bool check_overrun()
{
    // One below the array size, because the range tested further down includes index n itself.
    const int n = std::min<int>(aparaset.syncpara.danz, static_cast<int>(ascan_hf.size()) - 1);
    if (n <= 0 || ascan_x.empty())
        return false;
    const double offset = overrun_offset_us();
    // depth_fak turns the offset from microseconds into the unit of ascan_x, and xtoi finds its
    // index there. Samples before that index are not tested.
    const int k = omath->xtoi(static_cast<float>(depth_fak * offset), 0, n - 1, &ascan_x);
    // The clamp keeps first below last, so the range has at least one sample and lo and hi can be
    // dereferenced.
    const auto first = ascan_hf.begin() + std::clamp(k, 0, n);
    const auto last = ascan_hf.begin() + n + 1;
    const auto [lo, hi] = std::minmax_element(first, last);
    return std::fabs(*lo) >= 1.0f || std::fabs(*hi) >= 1.0f;
}

void calc_analysis()
{
    if (!f_fft || !f_cepstrum || !f_hilbert || !f_ascan)
        return;
    const int n = std::min<int>(aparaset.syncpara.danz, static_cast<int>(ascan_hf.size()));
    const bool selected = f_ascan->cb_dia3->isChecked() || f_ascan->cb_dia4->isChecked();
    // With the filter on, ascan_in is the input and ascan_hf the output, so ascan_in stays
    // unfiltered and the row can be analysed again with other settings. With it off, ascan_hf is
    // copied afresh because it may still hold a filtered row.
    if (f_ascan->bsw_fft->Down()) {
        f_fft->fft(&ascan_in, &ascan_hf, fft_from, fft_to, static_cast<float>(dx_mys), false);
        // The cepstrum takes the spectrum just computed as its input, so f_fft has to run first.
        // Its step is divided by depth_fak, hence the test for 0.
        if (selected && depth_fak != 0)
            f_cepstrum->fft(&f_fft->yraus, &f_fft->yraus, 0, f_fft->fanz2, static_cast<float>(f_fft->dfft / depth_fak), true);
    } else {
        std::copy_n(ascan_in.begin(), std::max(0, std::min(n, static_cast<int>(ascan_in.size()))), ascan_hf.begin());
        if (selected) {
            f_fft->fft(&ascan_hf, nullptr, fft_from, fft_to, static_cast<float>(dx_mys), false);
            if (depth_fak != 0)
                f_cepstrum->fft(&f_fft->yrein, &f_fft->yraus, 0, f_fft->fanz2, static_cast<float>(f_fft->dfft / depth_fak), true);
        }
    }
    const int sel = f_main ? f_main->rg_hfamp->ItemIndex() : 0;
    // The step is the distance of the first two x values, so there must be two. Without a main
    // window sel is 0 and the envelope is left as it was.
    if ((sel == 1 || sel == 2) && ascan_x.size() >= 2)
        f_hilbert->hilbert(&ascan_hf, &ascan_env, 0, n, ascan_x[1] - ascan_x[0]);
}

float mean_offset(bool subtract, int n, Arrsingle& arr)
{
    // Keeps the loops inside the array; a count of 0 returns before the division.
    n = std::clamp(n, 0, static_cast<int>(arr.size()));
    if (n == 0)
        return 0;
    // Summed in double so that rounding does not build up over long rows. The values 1, 2, 3 give
    // 2 and, with subtract, become -1, 0, 1.
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += arr[static_cast<std::size_t>(i)];
    const float mean = static_cast<float>(sum / n);
    if (subtract)
        for (int i = 0; i < n; ++i)
            arr[static_cast<std::size_t>(i)] -= mean;
    return mean;
}

double overrun_offset_us()
{
    return f_params ? f_params->ev_overrunoffset->value() : default_overrun_offset_us;
}

// Allowed, as the box's default is, when the configuration window does not exist.
bool simulation_enabled() { return !f_config || f_config->cb_simulenabled->isChecked(); }
