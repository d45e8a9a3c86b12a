// Raw file to text: one header block, then one line per row.
#include "instrument/raw/orvi_arr.h"
#include "instrument/raw/raw_text.h"

#include "foundation/tools/bk_numtext.h"
#include "foundation/ui/bk_omess.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

QString with_locale_point(QString s)
{
    const QChar dp = locale_decimal_point();
    if (dp != u'.')
        s.replace(u'.', dp);
    return s;
}

QString special(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "-0" reads as a sign without a number; written as "0".
QString no_negative_zero(QString s)
{
    if (s.startsWith(u'-')) {
        bool nonzero = false;
        for (QChar c : s)
            if (c >= u'1' && c <= u'9')
                nonzero = true;
        if (!nonzero)
            s.remove(0, 1);
    }
    return s;
}

} // namespace

QString raw_fixed(double v, int p, int d)
{
    if (!std::isfinite(v))
        return special(v);
    const double scaled = std::fabs(v);
    const double r = std::nearbyint(scaled * std::pow(10.0, d)) / std::pow(10.0, d);
    const int digits = r < 1 ? 1 : static_cast<int>(std::floor(std::log10(r))) + 1;
    if (digits > p)
        return with_locale_point(QString::number(v, 'E', std::max(p - 1, 0)));
    // At most p significant digits; the remaining decimals are zeros.
    const int keep = std::min(d, p - digits);
    const double q = std::pow(10.0, keep);
    const double rounded = std::nearbyint(v * q) / q;
    return with_locale_point(no_negative_zero(QString::number(rounded, 'f', d)));
}

QString raw_exp(double v)
{
    if (!std::isfinite(v))
        return special(v);
    return with_locale_point(no_negative_zero(QString::number(v, 'E', 5)));
}

namespace {

// Bytes o_fchar writes for a text (one per character), to check the file's size at the end.
qint64 text_bytes(const QString& s) { return s.size(); }

} // namespace

bool TOrviarr::head2ascii(o_fchar& fchar, const QString& tz, p_paraset pparaset)
{
    if (!fchar.is_open())
        return false;
    QString l1 = raw_fixed(sof_arr, 4, 0) + tz + raw_fixed(sof_row, 4, 0) + tz;
    QString l2;
    for (float v : headarr_to_singles(pparaset->headarr))
        l2 += raw_fixed(v, 4, 0) + tz;
    l2 += QStringLiteral("end_head");
    fchar.fwriteln(l1);
    fchar.fwriteln(l2);
    text_written += text_bytes(l1) + text_bytes(l2) + 4;
    return true;
}

bool TOrviarr::row2ascii(o_fchar& fchar, const QString& tz, p_paraset pparaset)
{
    if (!fchar.is_open())
        return false;
    const r_headrow& h = pparaset->rzeile.headrow;
    QString line;
    for (float v : {h.trig_delay, h.rt, h.igain, h.ioutput, h.ss})
        line += raw_fixed(v, 4, 0) + tz;
    line += raw_fixed(h.allz, 12, 0) + tz + raw_fixed(h.leerz, 12, 0) + tz + raw_fixed(h.runtime, 20, 2) + tz;
    line += raw_exp(h.adc1) + tz + raw_exp(h.adc2) + tz;
    for (int i = 1; i <= 6; ++i)
        line += raw_exp(h.reserve[i]) + tz;
    line += QStringLiteral("end_row") + tz;
    const int nch = std::clamp(static_cast<int>(std::isfinite(pparaset->headarr.sc_anz) ? std::nearbyint(pparaset->headarr.sc_anz) : 0), 0, orvi_max_channels);
    const double danz = std::isfinite(pparaset->headarr.danz) ? std::nearbyint(pparaset->headarr.danz) : 0;
    for (int ch = 1; ch <= nch; ++ch) {
        const Arrsingle& a = pparaset->rzeile.data[ch];
        const std::size_t n = std::min(a.size(), static_cast<std::size_t>(std::clamp(danz, 0.0, double(orvi_max_danz))));
        for (std::size_t i = 0; i < n; ++i)
            line += raw_exp(a[i]) + tz;
        line += QStringLiteral("end_cha") + QString::number(ch) + tz;
    }
    fchar.fwriteln(line);
    text_written += text_bytes(line) + 2;
    return true;
}

bool TOrviarr::convert2ascii(const QString& dat, const QString& tz, bool* cut_short)
{
    if (cut_short)
        *cut_short = false;
    const QString saved_simdat = simdat;
    const bool saved_repeat = simrepeat;
    auto restore = [&] {
        fsimul.fclose();
        simdat = saved_simdat;
        simrepeat = saved_repeat;
    };
    simdat = dat;
    fsimul.fclose();
    r_paraset local;
    paraset2zero(&local);
    if (!load_head(&local)) {
        restore();
        return false;
    }
    // A cut last row is the caller's to report, with the conversion's outcome.
    simcut_told = true;
    if (cut_short)
        *cut_short = simcut > 0;
    const QString txtname = dat + QStringLiteral(".txt");
    o_fchar txt;
    if (!txt.fnew(txtname)) {
        restore();
        return false;
    }
    text_written = 0;
    bool ok = head2ascii(txt, tz, &local);
    if (omessage)
        omessage->show(QStringLiteral("convert to ASCII"), dat);
    simrepeat = false;
    while (ok) {
        const int n = load_zeile(&local);
        if (n < 0)
            break;
        if (n > 0)
            ok = row2ascii(txt, tz, &local);
        if (omessage)
            omessage->pbar(double(fileposi), double(fsize));
        QCoreApplication::processEvents();
    }
    txt.fclose();
    restore();
    if (omessage)
        omessage->close();
    // o_fchar reports no write errors; a full disk shows as a short file.
    return ok && QFileInfo(txtname).size() == text_written;
}
