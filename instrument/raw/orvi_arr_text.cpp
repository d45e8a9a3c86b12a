// Raw file to text: one header block, then one line per row.
#include "instrument/raw/orvi_arr.h"
#include "instrument/raw/raw_text.h"

#include "foundation/tools/bk_numtext.h"
#include "foundation/ui/bk_omess.h"
#include "platform/files/whole_file.h"

#include <QCoreApplication>
#include <QFile>

#include <array>

#include <algorithm>
#include <cmath>

namespace {

// QString::number writes no thousands separators, so the only point in the text is the decimal one
// and a plain replace is enough.
QString with_locale_point(QString s)
{
    const QChar dp = locale_decimal_point();
    if (dp != u'.')
        s.replace(u'.', dp);
    return s;
}

// For values that are not finite. NaN is tested first because it compares false with everything
// and would otherwise come out as INF.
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
        // Digits of an exponent count too, but they change nothing for zero: "-0.00000E+00" holds
        // no digit from 1 to 9 and loses its sign, while "-1.00000E-05" keeps it.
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

// Text of v with d decimals and at most p significant digits; a number with more than p digits
// before the point goes into exponent form. With p = 4 and d = 0, 1234.56 gives "1235" and 12346
// gives "1.235E+04".
QString raw_fixed(double v, int p, int d)
{
    if (!std::isfinite(v))
        return special(v);
    const double scaled = std::fabs(v);
    // Digits are counted on the rounded value so that a carry is seen: 9999.6 with p = 4, d = 0
    // becomes 10000, five digits, and takes the exponent form. Counting on the raw value would
    // find four and print "10000".
    const double r = std::nearbyint(scaled * std::pow(10.0, d)) / std::pow(10.0, d);
    const int digits = r < 1 ? 1 : static_cast<int>(std::floor(std::log10(r))) + 1;
    if (digits > p)
        return with_locale_point(QString::number(v, 'E', std::max(p - 1, 0)));
    // At most p significant digits; the remaining decimals are zeros.
    const int keep = std::min(d, p - digits);
    // keep cannot be negative here, since digits <= p. For 123.456 with p = 4 and d = 3, keep is
    // 1, the value is rounded to 123.5 and printed as "123.500".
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

QStringList TOrviarr::head2ascii(const QString& tz, const r_headarr& head, int sof_arr, int sof_row)
{
    // The row head size and header size go on a line of their own, each followed by tz; the second
    // line ends with end_head and no tz, unlike the row lines.
    QString l1 = raw_fixed(sof_arr, 4, 0) + tz + raw_fixed(sof_row, 4, 0) + tz;
    QString l2;
    for (float v : headarr_to_singles(head))
        l2 += raw_fixed(v, 4, 0) + tz;
    l2 += QStringLiteral("end_head");
    return {l1, l2};
}

QString TOrviarr::row2ascii(const QString& tz, p_paraset pparaset)
{
    const r_headrow& h = pparaset->rzeile.headrow;
    QString line;
    for (float v : {h.trig_delay, h.rt, h.igain, h.ioutput, h.ss})
        line += raw_fixed(v, 4, 0) + tz;
    // The counters get 12 digits instead of 4, so that they are still written out in full above
    // 9999.
    line += raw_fixed(h.allz, 12, 0) + tz + raw_fixed(h.leerz, 12, 0) + tz + raw_fixed(h.runtime, 20, 2) + tz;
    line += raw_exp(h.adc1) + tz + raw_exp(h.adc2) + tz;
    for (int i = 1; i <= 6; ++i)
        line += raw_exp(h.reserve[i]) + tz;
    line += QStringLiteral("end_row") + tz;
    // A count that is not finite is taken as 0, because converting it to an integer would be
    // undefined.
    const int nch = std::clamp(static_cast<int>(std::isfinite(pparaset->headarr.sc_anz) ? std::nearbyint(pparaset->headarr.sc_anz) : 0), 0, orvi_max_channels);
    const double danz = std::isfinite(pparaset->headarr.danz) ? std::nearbyint(pparaset->headarr.danz) : 0;
    for (int ch = 1; ch <= nch; ++ch) {
        const Arrsingle& a = pparaset->rzeile.data[ch];
        // danz is clamped while still a double, so a negative count cannot turn into a huge
        // unsigned one. An array shorter than danz ends the channel early, and an empty one leaves
        // just its end_cha mark.
        const std::size_t n = std::min(a.size(), static_cast<std::size_t>(std::clamp(danz, 0.0, double(orvi_max_danz))));
        for (std::size_t i = 0; i < n; ++i)
            line += raw_exp(a[i]) + tz;
        line += QStringLiteral("end_cha") + QString::number(ch) + tz;
    }
    return line;
}

namespace {

// One byte per character and CR LF, as every text file of the program.
bool put_line(sonavix::WholeFile& f, const QString& line) { return f.write(line.toLatin1() + "\r\n"); }

} // namespace

bool TOrviarr::convert2ascii(const QString& dat, const QString& tz, bool* cut_short, QString* why)
{
    if (cut_short)
        *cut_short = false;
    auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // The file is read through a file object of its own, once, from its first row to the last
    // whole row it held when the conversion began: a replay of the ring (also of this very
    // file, rewinding at its end) or a recording that goes on appending never moves it.
    QFile in(dat);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("unable to load ") + dat + u'\r' + in.errorString());
    // Taken once: rows appended later are neither converted nor counted in the progress.
    const qint64 size = in.size();
    std::uint8_t front[raw_sizes_size + raw_head_size];
    const qint64 got = in.read(reinterpret_cast<char*>(front), sizeof front);
    r_headarr head;
    raw_layout layout;
    // A failed read returns -1 and must be caught before the cast to an unsigned size. A file
    // shorter than the buffer is passed on with the count actually read.
    const raw_fault fault = got < 0 ? raw_fault::too_short : raw_parse_front(front, static_cast<std::size_t>(got), &head, &layout);
    if (fault != raw_fault::none)
        return fail(QStringLiteral("unable to load ") + dat + u'\r' + raw_fault_text(fault));
    const std::int64_t rowb = layout.row_bytes();
    if (layout.first_row() > size || !in.seek(layout.first_row()))
        return fail(QStringLiteral("unable to load ") + dat + u'\r' + raw_fault_text(raw_fault::too_short));
    // The division drops a cut last row: with the first row at 100, rows of 40 bytes and a size of
    // 230, 3 rows are converted and 10 bytes remain.
    const std::int64_t rows = (size - layout.first_row()) / rowb;
    if (cut_short)
        *cut_short = raw_cut_bytes(layout, size) > 0;

    // A set of its own keeps the conversion away from the ring's rows. The header must be in place
    // before init_zeile1, which sizes the channel arrays from it.
    r_paraset local;
    paraset2zero(&local);
    local.headarr = head;
    if (!init_zeile1(&local, &local.rzeile))
        return fail(QStringLiteral("out of memory"));
    std::vector<std::uint8_t> buf;
    try {
        buf.resize(static_cast<std::size_t>(rowb));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("out of memory"));
    }

    const QString txtname = dat + QStringLiteral(".txt");
    sonavix::WholeFile txt(txtname);
    if (!txt.open())
        return fail(sonavix::not_saved_text(QStringLiteral("ASCII file"), txtname, txt.why()));
    for (const QString& l : head2ascii(tz, head, layout.sof_arr, layout.sof_row))
        put_line(txt, l);
    if (omessage)
        omessage->show(QStringLiteral("convert to ASCII"), dat);
    QString read_error;
    // Bytes of one channel in a stored row, 4 per sample.
    const std::size_t block = static_cast<std::size_t>(layout.ndanz) * 4;
    // A failed write ends the loop through txt.ok(), which is why put_line's result is not looked
    // at.
    for (std::int64_t r = 0; r < rows && txt.ok(); ++r) {
        if (in.read(reinterpret_cast<char*>(buf.data()), rowb) != rowb) {
            read_error = in.errorString();
            break;
        }
        std::array<float, 16> h;
        raw_get_singles(h.data(), buf.data(), h.size());
        local.rzeile.headrow = headrow_from_singles(h);
        for (int ch = 1; ch <= layout.nch; ++ch) {
            Arrsingle& dst = local.rzeile.data[ch];
            // The array is sized from the header, the stored block from the layout, so the smaller
            // count is copied. The offset still steps by whole blocks: with a row head of 64 bytes
            // and 100 samples, channel 2 starts at 64 + 400 = 464.
            const std::size_t n = std::min(dst.size(), static_cast<std::size_t>(layout.ndanz));
            raw_get_singles(dst.data(), buf.data() + layout.sof_row + (ch - 1) * block, n);
        }
        put_line(txt, row2ascii(tz, &local));
        if (omessage)
            omessage->pbar(double(layout.first_row() + (r + 1) * rowb), double(size));
        // Lets the window repaint, but also runs other event handlers between two rows; the loop
        // therefore depends on its own file object and locals.
        QCoreApplication::processEvents();
    }
    // Closed before the error exits below, so that the progress window does not stay open after a
    // failure.
    if (omessage)
        omessage->close();
    if (!read_error.isEmpty()) {
        txt.cancel();
        return fail(QStringLiteral("unable to read ") + dat + u'\r' + read_error);
    }
    if (!txt.commit())
        return fail(sonavix::not_saved_text(QStringLiteral("ASCII file"), txtname, txt.why()));
    return true;
}
