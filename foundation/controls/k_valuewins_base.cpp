#include "foundation/controls/k_valuewins_base.h"

#include "foundation/tools/bk_numtext.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/types/bkvar.h"

#include <cmath>

reg_session::reg_session()
{
    if (!oreg.reg) {
        oreg.auto_open();
        opened_here_ = true;
    }
}

reg_session::~reg_session()
{
    if (opened_here_)
        oreg.free();
}

TBmeminifile& reg_session::ini()
{
    if (!oreg.reg)
        oreg.auto_open();
    return *oreg.reg;
}

QString value_text(double value, int decimals)
{
    QString s;
    if (decimals >= 0) {
        if (std::fabs(value) >= 1e15) {
            s = QString::number(value, 'E', 14);
        } else {
            // Fifteen significant digits first, then the decimals shown.
            const double v15 = QString::number(value, 'g', 15).toDouble();
            s = QString::number(v15, 'f', std::min(decimals, 18));
            bool all_zero = true;
            for (QChar c : s)
                if (c.isDigit() && c != u'0')
                    all_zero = false;
            if (all_zero && s.startsWith(u'-'))
                s.remove(0, 1);
        }
    } else {
        s = QString::number(value, 'E', std::min(-decimals, 16));
    }
    s.replace(u'.', locale_decimal_point());
    return s;
}

double snap_to_grid(double x)
{
    // Beyond 2^52 grid steps the grid is finer than the double itself; nothing to snap.
    const double q = x / value_resolution;
    if (!(std::fabs(q) < 4503599627370496.0))
        return x;
    return std::nearbyint(q) * value_resolution;
}
