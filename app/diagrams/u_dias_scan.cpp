// The free-running B-scan and M-scan image and the depth scale of image rows.
#include "app/diagrams/u_dias.h"

#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_dia.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/globals/bktools.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/raw/orvi_arr.h"
#include "platform/plot/waterfall.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int bmode_width_limit = 10000; // a B-mode image doubles its width only below this

int rint_of(float v)
{
    const double r = std::nearbyint(double(v));
    if (!(r > std::numeric_limits<int>::min() && r < std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(r);
}

int image_danz() { return ascan_x.empty() ? 0 : static_cast<int>(ascan_x.size()) - 1; }

// The line of the current row: image row j holds the sample the waterfall mapping gives it.
void make_line(bool amp)
{
    const int danz = image_danz();
    if (ascan_wline.size() < static_cast<std::size_t>(danz))
        ascan_wline.resize(static_cast<std::size_t>(danz));
    const Arrsingle& src = amp ? ascan_env : ascan_hf;
    for (int j = 0; j < danz; ++j) {
        const int i = waterfall_row_to_sample(j, danz);
        ascan_wline[static_cast<std::size_t>(j)] =
            i >= 0 && i < static_cast<int>(src.size()) ? src[static_cast<std::size_t>(i)] : 0.0f;
    }
}

// Shots since the first row, the replay's completed loops included.
std::int64_t shots_since_start(const bscan_counters& c, const TOrviarr& ring)
{
    return std::int64_t{c.blastz} - c.bfirstz + std::int64_t{ring.simloop} * ring.simloopallz * ring.bsimfak;
}

// Lines still due for the shots so far: while xpos < shots / sc_anz one more.
std::int64_t lines_due(std::int64_t shots, int sc_anz, int xpos)
{
    const double q = double(shots) / sc_anz;
    const double target = std::ceil(q);
    return target > xpos ? static_cast<std::int64_t>(target) - xpos : 0;
}

} // namespace

void add_scan_lines(bscan_counters& c, Tfr_2dia* image, Tsv* sv_mtime, Tsv* sv_shots)
{
    if (!o_orvi || !o_orvi->Tarr || !image || !image->wscope)
        return;
    TOrviarr& ring = *o_orvi->Tarr;
    r_dataarr& d = ring.datarr;

    if (c.bfirstz < 1) {
        ++c.bfirstz;
        return;
    }
    if (c.bfirstz == 1) {
        // Reader and writer start on the same lap.
        if (ring.simul) {
            c.bfirstz = 2;
            c.blastz = 0;
            c.blostz = 0;
            d.rpos = 0;
            d.wpos = 0;
            d.posv = 1;
        } else {
            d.rpos = d.wpos;
            d.posv = 1;
            if (ring.get_zeile(d.rpos, &aparaset)) {
                c.bfirstz = rint_of(aparaset.rzeile.headrow.allz);
                c.blastz = c.bfirstz;
                c.blostz = 0;
            }
        }
        return;
    }

    sonavix::TSLWaterfall* w = image->wscope;
    const int sc_anz = std::max<int>(1, aparaset.syncpara.sc_anz);
    const bool amp = f_main && f_main->rg_hfamp && f_main->rg_hfamp->ItemIndex() != 0;
    // Lines beyond the image's width would only scroll out again: a jumping shot counter
    // never appends more than that in one call.
    int room = w->samples();
    for (;;) {
        int lap = d.posv;
        const int next = ring.nachher(d.rpos, &lap);
        if (lap > 0 ? next >= d.wpos : next <= d.wpos)
            break;
        d.rpos = next;
        d.posv = lap;
        get_messzeile(d.rpos);
        const int allz = rint_of(aparaset.rzeile.headrow.allz);
        if (c.bfirstz > allz)
            c.bfirstz = allz;
        if (ring.simul && c.blastz > allz)
            ring.bsimfak = 1;
        c.blastz = allz;
        if (amp)
            calc_analysis();
        make_line(amp);

        const std::int64_t due = lines_due(shots_since_start(c, ring), sc_anz, c.xpos);
        const std::int64_t add = std::min<std::int64_t>(due, room);
        for (std::int64_t k = 0; k < add; ++k)
            w->AddLine(ascan_wline.data(), image_danz());
        room -= static_cast<int>(add);
        const std::int64_t xpos = std::min<std::int64_t>(std::int64_t{c.xpos} + due, std::numeric_limits<int>::max());
        const std::int64_t lost = std::clamp<std::int64_t>(std::int64_t{c.blostz} + due - 1, std::numeric_limits<int>::min(),
                                                           std::numeric_limits<int>::max());
        c.xpos = static_cast<int>(xpos);
        c.blostz = static_cast<int>(lost);
    }

    const double prf = f_orvi && f_orvi->ev_prf ? f_orvi->ev_prf->value() : 0.0;
    if (prf > 0)
        c.bmesstime = double(shots_since_start(c, ring)) / prf;
    if (mode_nr == 2) {
        const int b = w->samples();
        if (b <= c.xpos && b < bmode_width_limit)
            w->setSamples(2 * b);
    }
    if (sv_mtime)
        sv_mtime->set_l1_text(float_to_strf(c.bmesstime, TFloatFormat::ffFixed, 4, 1) + QStringLiteral("s"));
    if (sv_shots)
        sv_shots->set_l1_text(float_to_strf(c.blostz, TFloatFormat::ffFixed, 4, 0) + QStringLiteral(" | ") +
                              float_to_strf(c.xpos, TFloatFormat::ffFixed, 4, 0));
    w->Refresh();
}

double waterfall_row_depth(double row)
{
    const int i = waterfall_row_to_sample(row, image_danz());
    return i < 0 ? std::numeric_limits<double>::quiet_NaN() : double(ascan_x[static_cast<std::size_t>(i)]);
}

double waterfall_depth_row(double depth)
{
    const int danz = image_danz();
    if (danz <= 0 || !omath)
        return 0;
    const int i = omath->xtoi(static_cast<float>(depth), 0, danz - 1, &ascan_x);
    return waterfall_sample_to_row(i, danz);
}

void show_waterfall_depth(Tfr_2dia* image, const QString& unit_text)
{
    if (!image || !image->wscope)
        return;
    sonavix::PlotAxis* y = image->wscope->YAxis();
    y->setLabel(QStringLiteral("Depth") + unit_text);
    // The lines scale the axis; without any it spans the rows they will have, so that its
    // labels read the depths to be scanned, not one depth on every tick.
    const int rows = image_danz();
    if (rows > 0) {
        y->Min()->setDataValue(0);
        y->Max()->setDataValue(rows);
    }
}
