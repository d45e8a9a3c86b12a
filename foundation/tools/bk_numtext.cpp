/*
 * Converts doubles to text and back through the one locale set up in number_locale, so writer and
 * reader agree on the separator and on having no groups.
 */
#include "foundation/tools/bk_numtext.h"

#include <QLocale>

namespace {
QLocale number_locale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}
} // namespace

QString float_to_str(double value)
{
    return number_locale().toString(value, 'g', 15);
}

double locale_str_to_float(const QString& text, bool* ok)
{
    bool good = false;
    const double v = number_locale().toDouble(text.trimmed(), &good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

QChar locale_decimal_point()
{
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QChar('.') : dp.at(0);
}

double any_sep_str_to_float(const QString& text, bool* ok)
{
    QString t = text;
    const QChar dp = locale_decimal_point();
    // With a comma locale "1.5" becomes "1,5"; "1.234,5" becomes "1,234,5" and fails for its
    // second separator.
    for (QChar& c : t)
        if (c == u',' || c == u'.')
            c = dp;
    return locale_str_to_float(t, ok);
}
