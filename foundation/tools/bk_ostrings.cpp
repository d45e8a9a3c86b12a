#include "foundation/tools/bk_ostrings.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

ostring_tool ostring;

QString ostring_tool::change_char(QChar ch1, QChar ch2, const QString& instr)
{
    QString s = instr;
    s.replace(ch1, ch2);
    return s;
}

QString ostring_tool::change_ch2str(QChar ch1, const QString& str2, const QString& instr)
{
    QString s = instr;
    s.replace(ch1, str2);
    return s;
}

QString ostring_tool::substitute(const QString& subout, const QString& subin, const QString& instr)
{
    QString s = instr;
    if (subout.isEmpty())
        return s;
    if (subin.size() >= subout.size())
        return s.replace(subout, subin);
    // Shrinks at every step, so it ends; a new occurrence can only start just before the last.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(subout, from);
        if (at < 0)
            return s;
        s.replace(at, subout.size(), subin);
        from = std::max<qsizetype>(0, at - subout.size() + 1);
    }
}

QString ostring_tool::del_char(QChar ch, const QString& instr)
{
    QString s = instr;
    s.remove(ch);
    return s;
}

QString ostring_tool::kommazupunkt(const QString& dat)
{
    return change_char(u',', u'.', dat);
}

QString ostring_tool::punkt2komma(const QString& dat)
{
    return change_char(u'.', u',', dat);
}

QString ostring_tool::AlleLeerzEntf(const QString& St)
{
    return del_char(u' ', St);
}

bool ostring_tool::erlaubt(QChar c)
{
    const char16_t u = c.unicode();
    return u == u',' || u == u'-' || u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

QString ostring_tool::onlyerlaubt(const QString& instr)
{
    QString s;
    for (QChar c : instr)
        if (erlaubt(c))
            s += c;
    return s;
}

QString ostring_tool::change_char2erlaubt(QChar ch2, const QString& instr)
{
    QString s = instr;
    for (QChar& c : s)
        if (!erlaubt(c))
            c = ch2;
    return s;
}

QString ostring_tool::next_string(const QString& tz, QString& tmp)
{
    const qsizetype at = tz.isEmpty() ? -1 : tmp.indexOf(tz);
    if (at < 0)
        return tmp;
    const QString head = tmp.left(at);
    tmp.remove(0, at + tz.size());
    return head;
}

QString ostring_tool::delete_extension(const QString& dat)
{
    // The extension is the text from the last dot of the file name part; names with two
    // extensions lose both.
    QString s = dat;
    for (;;) {
        const qsizetype slash = std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
        const qsizetype dot = s.lastIndexOf(u'.');
        if (dot < 0 || dot < slash)
            return s;
        s.truncate(dot);
    }
}

bool ostring_tool::Kleinbuchstabe(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= u'a' && u <= u'z') || u == 129 || u == 132 || u == 148;
}

bool ostring_tool::Grossbuchstabe(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= u'A' && u <= u'Z') || u == 142 || u == 153 || u == 154;
}

double ostring_tool::StrTR(const QString& St)
{
    UOk = true;
    const QString t = kommazupunkt(AlleLeerzEntf(St));
    bool ok = false;
    const double v = t.isEmpty() ? 0.0 : QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) {
        UOk = false;
        return 0.0;
    }
    return v;
}

int ostring_tool::StrTI(const QString& St)
{
    const QString t = AlleLeerzEntf(St);
    if (t.contains(u'.') || t.contains(u',')) {
        UOk = false;
        return 0;
    }
    const double v = StrTR(t);
    if (!UOk)
        return 0;
    if (v < -32768.0 || v > 32767.0) {
        UOk = false;
        return 0;
    }
    return static_cast<int>(std::trunc(v));
}

QString ostring_tool::rtstr(double Zahl, int width, int dec)
{
    return QString::asprintf("%*.*f", std::max(width, 0), std::clamp(dec, 0, 255), Zahl);
}

QString ostring_tool::rtstr1(double Zahl, int num)
{
    num = std::clamp(num, 0, 30);
    if (!std::isfinite(Zahl))
        return QString::asprintf("%e", Zahl);
    // Enough digits that cutting gives the decimals of the exact value, not a rounded one.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", std::max(num + 4, 17), std::fabs(Zahl));
    const QString full = QString::fromLatin1(buf); // d.ddddde+XX
    const qsizetype e = full.indexOf(u'e');
    QString mant = full.left(e);
    int expo = full.mid(e + 1).toInt();
    mant.truncate(num > 0 ? 2 + num : 2);
    return (Zahl < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + mant + u'E' + (expo < 0 ? u'-' : u'+') +
           QStringLiteral("%1").arg(std::abs(expo), 2, 10, QLatin1Char('0'));
}

QString ostring_tool::rtstr2(double Zahl, int Nach)
{
    return rtstr(Zahl, 0, Nach);
}

bool ostring_tool::check_date(QString& dat)
{
    dat = kommazupunkt(dat);
    if (dat.isEmpty())
        return true;
    const QLocale loc;
    QString fmt = loc.dateFormat(QLocale::ShortFormat);
    if (loc.toDate(dat, fmt).isValid())
        return true;
    // Lenient forms: one- or two-digit day and month, two- or four-digit year.
    fmt.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
    QString four = fmt;
    four.replace(QLatin1String("yyyy"), QLatin1String("yy")).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString two = four;
    two.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    return loc.toDate(dat, four).isValid() || loc.toDate(dat, two).isValid();
}

QString ostring_tool::getdatestr(const QDate& adate)
{
    return QString::number(adate.year()) + QStringLiteral("%1%2")
                                               .arg(adate.month(), 2, 10, QLatin1Char('0'))
                                               .arg(adate.day(), 2, 10, QLatin1Char('0'));
}

QString ostring_tool::gettimestr(const QTime& atime)
{
    return atime.toString(QStringLiteral("HHmmss"));
}

QString ostring_tool::sec_to_str(double seczeit)
{
    if (!std::isfinite(seczeit) || seczeit < 0)
        return {};
    const long long ms = std::llround(std::fmod(seczeit, 86400.0) * 1000.0) % 86400000LL;
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    QString fmt = QLocale().timeFormat(QLocale::LongFormat);
    fmt.remove(u't'); // no time zone in a time of day
    return QLocale().toString(t, fmt.trimmed());
}

void ostring_tool::check_date2000(QDateTime& dt)
{
    if (dt > QDateTime::currentDateTime())
        dt = dt.addYears(-100);
}
