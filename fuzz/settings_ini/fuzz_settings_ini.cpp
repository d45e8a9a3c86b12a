// Arbitrary bytes as the settings file, decoded as the reader does (UTF-8, else Latin-1) and
// as Latin-1 alone. Every section and key is read as text, integer, Boolean, real (under a
// locale with "." and one with ",") and alignment; the file is then written back, in memory
// and through a file on disk, and read again. The second reading must give the same values,
// and values written with the typed writers must read back as they were.
// The file path runs for the first input and every 1024th after it: the reader reserves its
// whole size limit for each read, which AddressSanitizer makes slow.
#include "foundation/tools/bk_meminifile.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

const QLocale& point_locale()
{
    static const QLocale l = QLocale::c();
    return l;
}

const QLocale& comma_locale()
{
    static const QLocale l(QLocale::German, QLocale::Germany);
    return l;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "settings_ini: %s\n", what);
    std::abort();
}

std::optional<double> read_float(const TBmeminifile& ini, const QString& s, const QString& k, double def)
{
    try {
        return ini.ReadFloat(s, k, def);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

bool same_float(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return (std::isnan(*a) && std::isnan(*b)) || (*a == *b && std::signbit(*a) == std::signbit(*b));
}

// Everything a reader can learn from the file.
struct KeyValues {
    QString key;
    QString text;
    int integer;
    bool flag_false;
    bool flag_true;
    std::optional<double> point;
    std::optional<double> comma;
    TAlign align;
};

struct SectionValues {
    QString name;
    QStringList keys;
    QStringList lines;
    std::vector<KeyValues> values;
};

std::vector<SectionValues> snapshot(TBmeminifile& ini)
{
    std::vector<SectionValues> out;
    for (const QString& s : ini.ReadSections()) {
        if (!ini.SectionExists(s))
            fail("a listed section does not exist");
        SectionValues sv{s, ini.ReadSection(s), ini.ReadSectionValues(s), {}};
        for (const QString& k : sv.keys) {
            if (!ini.ValueExists(s, k))
                fail("a listed key does not exist");
            KeyValues kv{k, ini.ReadString(s, k, QStringLiteral("\x01")), ini.ReadInteger(s, k, -7),
                         ini.ReadBool(s, k, false), ini.ReadBool(s, k, true), {}, {}, TAlign::alCustom};
            QLocale::setDefault(point_locale());
            kv.point = read_float(ini, s, k, -2.5);
            QLocale::setDefault(comma_locale());
            kv.comma = read_float(ini, s, k, -2.5);
            QLocale::setDefault(point_locale());
            // Either decimal separator must give the same number on either system.
            if (kv.point.has_value() != kv.comma.has_value() ||
                (kv.point && std::fabs(*kv.point - *kv.comma) > 1e-14 * std::fabs(*kv.point)))
                fail("a real reads differently under the two locales");
            kv.align = ini.reg_talign(false, s, k, TAlign::alCustom);
            sv.values.push_back(kv);
        }
        out.push_back(sv);
    }
    return out;
}

void compare(const std::vector<SectionValues>& a, const std::vector<SectionValues>& b, const char* where)
{
    if (a.size() != b.size())
        fail(where);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const SectionValues& x = a[i];
        const SectionValues& y = b[i];
        if (x.name != y.name || x.keys != y.keys || x.lines != y.lines || x.values.size() != y.values.size())
            fail(where);
        for (std::size_t j = 0; j < x.values.size(); ++j) {
            const KeyValues& p = x.values[j];
            const KeyValues& q = y.values[j];
            if (p.key != q.key || p.text != q.text || p.integer != q.integer || p.flag_false != q.flag_false ||
                p.flag_true != q.flag_true || !same_float(p.point, q.point) || !same_float(p.comma, q.comma) ||
                p.align != q.align)
                fail(where);
        }
    }
}

QStringList lines_of(const QString& text)
{
    return text.split(u'\n');
}

// Values written by the typed writers read back as they were.
void typed_round_trip(TBmeminifile& src, const std::vector<SectionValues>& values)
{
    for (const QLocale* loc : {&point_locale(), &comma_locale()}) {
        QLocale::setDefault(*loc);
        TBmeminifile out(QString{});
        for (const SectionValues& s : values)
            for (const KeyValues& kv : s.values) {
                out.WriteString(s.name, kv.key + QStringLiteral("#s"), kv.text);
                out.WriteInteger(s.name, kv.key + QStringLiteral("#i"), kv.integer);
                out.WriteBool(s.name, kv.key + QStringLiteral("#b"), kv.flag_true);
                out.reg_talign(true, s.name, kv.key + QStringLiteral("#a"), kv.align);
                if (const auto v = read_float(src, s.name, kv.key, -2.5))
                    out.WriteFloat(s.name, kv.key + QStringLiteral("#f"), *v);
            }
        TBmeminifile in(QString{});
        in.SetStrings(lines_of(TBmeminifile::decode_text(TBmeminifile::encode_text(out.GetStrings()))));
        for (const SectionValues& s : values)
            for (const KeyValues& kv : s.values) {
                // An earlier key of the same name (case ignored) was written first and wins.
                if (src.ReadString(s.name, kv.key, QString()) != kv.text)
                    continue;
                if (in.ReadString(s.name, kv.key + QStringLiteral("#s"), QStringLiteral("\x01")) != kv.text)
                    fail("string written does not read back");
                if (in.ReadInteger(s.name, kv.key + QStringLiteral("#i"), 11) != kv.integer)
                    fail("integer written does not read back");
                if (in.ReadBool(s.name, kv.key + QStringLiteral("#b"), !kv.flag_true) != kv.flag_true)
                    fail("Boolean written does not read back");
                const TAlign want = kv.align == TAlign::alCustom ? TAlign::alNone : kv.align;
                if (in.reg_talign(false, s.name, kv.key + QStringLiteral("#a"), TAlign::alCustom) != want)
                    fail("alignment written does not read back");
                const auto v = read_float(src, s.name, kv.key, -2.5);
                if (!v)
                    continue;
                const auto w = read_float(in, s.name, kv.key + QStringLiteral("#f"), 0.125);
                if (!w)
                    fail("real written does not read back");
                // Fifteen significant digits: the text is stable, the value close.
                if (float_to_str(*w) != float_to_str(*v))
                    fail("real written does not give the same text again");
                if (std::isfinite(*v) && std::fabs(*w - *v) > 1e-14 * std::fabs(*v))
                    fail("real written reads back too far off");
            }
    }
    QLocale::setDefault(point_locale());
}

void check_text(const QString& text)
{
    TBmeminifile a(QString{});
    a.SetStrings(lines_of(text));
    const auto va = snapshot(a);

    // The written bytes read again give the same file.
    const QByteArray bytes = TBmeminifile::encode_text(a.GetStrings());
    TBmeminifile b(QString{});
    b.SetStrings(lines_of(TBmeminifile::decode_text(bytes)));
    if (b.GetStrings() != a.GetStrings())
        fail("lines differ after writing and reading in memory");
    compare(va, snapshot(b), "values differ after writing and reading in memory");
    // Writing is stable: a second pass gives the same bytes.
    if (TBmeminifile::encode_text(b.GetStrings()) != bytes)
        fail("a second write gives other bytes");

    typed_round_trip(a, va);
}

QString temp_folder()
{
    const QString shm = QStringLiteral("/dev/shm");
    return QDir(shm).exists() ? shm : QDir::tempPath();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString name =
        QDir(temp_folder()).filePath(QStringLiteral("fuzz_settings_ini_%1.ini").arg(getpid()));
    QLocale::setDefault(point_locale());
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString decoded = TBmeminifile::decode_text(raw);
    check_text(decoded);
    // The fallback on its own, whatever the bytes are.
    const QString latin1 = QString::fromLatin1(raw);
    if (latin1 != decoded)
        check_text(latin1);

    // Through the file: read as the program reads it, written back and read again.
    static unsigned count = 0;
    if (count++ % 1024 != 0)
        return 0;
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(raw);
    }
    TBmeminifile mem(QString{});
    mem.SetStrings(lines_of(decoded));
    TBmeminifile d(name);
    if (d.load_failed())
        fail("a small readable file did not load");
    if (d.GetStrings() != mem.GetStrings())
        fail("the file reads other than its bytes");
    if (!d.UpdateFile())
        fail("writing the file back failed");
    TBmeminifile e(name);
    if (e.GetStrings() != d.GetStrings())
        fail("lines differ after writing and reading the file");
    compare(snapshot(d), snapshot(e), "values differ after writing and reading the file");
    return 0;
}
