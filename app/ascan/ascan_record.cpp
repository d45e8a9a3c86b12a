#include "app/ascan/ascan_record.h"

#include "app/diagrams/ufr_dia.h"
#include "foundation/tools/bk_ostrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

std::function<QDateTime()> Tascan_recorder::time_source = [] { return QDateTime::currentDateTime(); };

QString ascan_record_name(const QDateTime& at)
{
    QString stamp = at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    stamp.replace(u' ', u'-');
    stamp.replace(u':', u'.');
    return QStringLiteral("as_") + stamp + QStringLiteral(".dat");
}

QString ascan_record_header(const QString& sep)
{
    static const QStringList words = {QStringLiteral("time"), QStringLiteral("counts"), QStringLiteral("x0"),
                                      QStringLiteral("dx"),   QStringLiteral("y0"),     QStringLiteral("y1"),
                                      QStringLiteral("...")};
    return words.join(sep);
}

// The file is Latin-1: a time text with wider characters (a narrow no-break space before
// "PM") keeps its meaning with a plain blank instead of an unrelated byte.
static QString latin1_text(QString s)
{
    for (QChar& c : s)
        if (c.unicode() > 0xFF)
            c = c.isSpace() ? QChar(u' ') : QChar(u'?');
    return s;
}

static QString exp_text(double v)
{
    return float_to_strf(v, TFloatFormat::ffExponent, 4, 2);
}

QString ascan_record_line(const QTime& time, int n, const Arrsingle& x, const Arrsingle& hf,
                          const QString& sep)
{
    n = std::clamp(n, 0, static_cast<int>(hf.size()));
    const double x0 = x.empty() ? 0.0 : x[0];
    const double dx = x.size() < 2 ? 0.0 : double(x[1]) - double(x[0]);
    QString line;
    line.reserve((n + 4) * 11);
    line += latin1_text(ostring_tool::sec_to_str(time.msecsSinceStartOfDay() / 1000.0)) + sep;
    line += QString::number(n) + sep;
    line += exp_text(x0) + sep;
    line += exp_text(dx) + sep;
    for (int i = 0; i < n; ++i)
        line += exp_text(hf[static_cast<std::size_t>(i)]) + sep;
    return line;
}

bool Tascan_recorder::start(const QString& folder)
{
    stop();
    const QString name = ascan_record_name(time_source());
    const QString path = folder.isEmpty() ? name : QDir(folder).filePath(name);
    o_fchar f;
    if (!f.fnew(path))
        return false;
    f.fwriteln(ascan_record_header(sep));
    f.fclose();
    fname = path;
    count = 0;
    return true;
}

bool Tascan_recorder::write_record(int n, const Arrsingle& x, const Arrsingle& hf)
{
    if (fname.isEmpty())
        return false;
    // Each record is appended and closed at once, so a recording survives a crash. A record
    // the disk took only in part is cut off again: the file ends with its last whole record.
    const qint64 good = QFileInfo(fname).size();
    o_fchar f;
    if (!f.fappend(fname))
        return false;
    const QString line = ascan_record_line(time_source().time(), n, x, hf, sep);
    f.fwriteln(line);
    f.fclose();
    if (QFileInfo(fname).size() != good + line.size() + 2) { // Latin-1: a byte per character
        QFile::resize(fname, good);
        return false;
    }
    ++count;
    return true;
}

void Tascan_recorder::stop()
{
    fname.clear();
}
