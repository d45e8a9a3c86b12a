// Tf_orvi: the statistics of every fetch (the driver calls messung_anzeigen while the window is
// shown) and the layout of the diagram panel.
#include "app/orvi/uf_orvi.h"

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "instrument/orvi/k_orvi.h"
#include "platform/plot/scope.h"

#include <algorithm>
#include <cmath>
#include <vector>

Arrsingle time_axis;
o_timer meas_timer;
o_mw meas_mean;
int show_count = 0;
int refresh_step = 0;
int short_count = 0;
int max_rb1 = 0;
int max_rb2 = 0;
int max_rounds = 0;
double last_show_time = 0;
double prev_call_time = 0;
double cur_call_time = 0;

using namespace sonavix::vcl;

namespace {

QString percent(double v) { return value_text(v, 2) + "%"; }

// Curve 0 of a frame := (row number, value) for each row of the ring.
void ring_curve(Tfr_dia* fr, const std::vector<int>& values, int rows)
{
    static std::vector<double> x, y;
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(std::max(rows, 0)));
    x.resize(n);
    y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i);
        y[i] = values[i];
    }
    (*fr->Scope->Channels())[0]->SetXYData(x, y);
}

} // namespace

void Tf_orvi::messung_anzeigen(int anzin)
{
    if (anzin < 3) {
        ++short_count;
    } else {
        if (int(time_axis.size()) < anzin)
            set_time_axis();
        sonavix::ScopeChannels* chs = fr_dia1->Scope->Channels();
        for (int k = 0; k < orvi_max_channels; ++k) {
            const Arrsingle& data = aparaset.rzeile.data[k + 1];
            const int n = std::min({anzin, int(time_axis.size()), int(data.size())});
            (*chs)[k]->SetXYData(time_axis.data(), data.data(), n);
        }
        if (cb_dia2->isChecked())
            show_ring_curves();
        ++refresh_step;
    }
    if (o_orvi) {
        max_rb1 = std::max(max_rb1, o_orvi->rb1);
        max_rb2 = std::max(max_rb2, o_orvi->rb2);
    }
    max_rounds = std::max(max_rounds, fetch_rounds);

    prev_call_time = cur_call_time;
    cur_call_time = meas_timer.lz();
    ++show_count;
    meas_mean.add((cur_call_time - prev_call_time) * 0.001);

    const double f = std::fabs(cur_call_time - last_show_time);
    if (f >= 1000000 / ev_timer->value()) {
        sv_queanz->set_l0_text(QStringLiteral("restbytes"));
        sv_queanz->set_l1_text(QString::number(max_rb1));
        sv_queanz->set_l2_text(QString::number(max_rb2));
        sv_buffer->set_l0_text(QStringLiteral("buffer"));
        sv_buffer->set_l1_text(percent(max_rb1 / 65536.0 * 100));
        sv_buffer->set_l2_text(percent(max_rb2 / 65536.0 * 100));
        sv_anzin->set_l0_text(QStringLiteral("sloop & offset"));
        sv_anzin->set_l1_text(QString::number(max_rounds));
        sv_anzin->set_l2_text(QString::number(o_orvi ? o_orvi->kopfoffset : 0));
        sv_avg->set_l0_text(QStringLiteral("avganz & dzeit"));
        sv_avg->set_l1_text(QString::number(show_count));
        sv_avg->set_l2_text(value_text(f / 1000, 0) + "ms");
        sv_time_anz->set_l0_text(QStringLiteral("time & mean"));
        sv_time_anz->set_l1_text(value_text(f / 1000, 2) + "ms");
        sv_time_anz->set_l2_text(QString::number(show_count));
        const double m = meas_mean.get(20);
        if (m != 0 && std::isfinite(m)) {
            sv_time_anz->set_l1_text(value_text(m, 2) + "ms");
            sv_time_anz->set_l2_text(value_text(1000 / m, 2) + "Hz");
        }
        sv_atimefreq->set_l0_text(QStringLiteral("time & freq"));
        sv_atimefreq->set_l1_text(value_text(dz_show, 0) + "mys");
        if (dz_show != 0)
            sv_atimefreq->set_l2_text(value_text(1000000 / dz_show, 0) + "Hz");
        sv_erranz->set_l0_text(QStringLiteral("leerz + erranz"));
        sv_erranz->set_l1_text(value_text(aparaset.rzeile.headrow.leerz, 0));
        sv_erranz->set_l2_text(QString::number(short_count));

        last_show_time = cur_call_time;
        show_count = max_rb1 = max_rb2 = max_rounds = 0;
        if (o_orvi) {
            const r_dataarr& d = o_orvi->Tarr->datarr;
            if (d.run_z != 0)
                sv_runs->set_l1_text(QString::number(d.run_z) + " | " + QString::number(d.run_f) + " | " +
                                     percent(double(d.run_f) / d.run_z * 100));
            sv_runs->set_l2_text("errors in array = " + QString::number(d.errorsum) + " | " +
                                 percent(d.errorsum / ev_spl->value() * 100));
        }
        if (refresh_step > 5)
            refresh_step = 0;
    }

    switch (refresh_step) {
    case 1: fr_dia1->Scope->Refresh(); break;
    case 2: fr_dia2->Scope->Refresh(); break;
    case 3: fr_dia3->Scope->Refresh(); break;
    case 4: get_info(); break;
    case 5: show_it(); break;
    default: break;
    }
}

void Tf_orvi::show_ring_curves()
{
    if (!o_orvi)
        return;
    const r_dataarr& d = o_orvi->Tarr->datarr;
    ring_curve(fr_dia2, d.errors, d.lanz);
    ring_curve(fr_dia3, d.rb1, d.lanz);
}

void Tf_orvi::cb_dia2Click(QObject*)
{
    const bool on = cb_dia2->isChecked();
    fr_dia2->setVisible(on);
    fr_dia3->setVisible(on);
    if (on) {
        set_align(fr_dia1, alTop);
        set_height(fr_dia1, FP_dia->ClientHeight() / 4);
    } else {
        set_align(fr_dia1, alClient);
    }
}

void Tf_orvi::FP_diaResize(QObject*)
{
    const int ch = FP_dia->ClientHeight();
    const int memo_h = cp_memo->Collapsed() ? 16 : ch / 4;
    if (sonavix::vcl::height(cp_memo) != memo_h)
        set_height(cp_memo, memo_h);
    const int h = std::max((ch - memo_h) / 3, 0);
    for (Tfr_dia* fr : {fr_dia1, fr_dia2, fr_dia3})
        if (sonavix::vcl::height(fr) != h)
            set_height(fr, h);
}
