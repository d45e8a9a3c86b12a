// Arbitrary bytes as a parameter file, read below the windows: the three sections with each
// key's type and a current value as default, in the order the definitions window reads them.
// A file that reads without error is saved back into itself as the window saves it (the
// file's other content kept) under the other decimal separator and read again: every value
// must come back. The number conversions are checked on every value text of the file.
// The file itself is read and written for the first input and every 1024th after it; the other
// inputs go through the same decoding and encoding in memory (the reader reserves its whole
// size limit for each read, which AddressSanitizer makes slow).
#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_numtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString front = QStringLiteral("front_panel");
const QString measure = QStringLiteral("measure");
const QString ascan = QStringLiteral("ascan");
const std::array<QString, 5> label_keys = {QStringLiteral("mode"), QStringLiteral("output"), QStringLiteral("gain"),
                                           QStringLiteral("probe1"), QStringLiteral("probe2")};
const std::array<QString, 6> measure_keys = {QStringLiteral("selection"), QStringLiteral("samplerate"),
                                             QStringLiteral("begin"),     QStringLiteral("end"),
                                             QStringLiteral("sound speed"), QStringLiteral("units")};
const std::array<QString, 3> fft_keys = {QStringLiteral("fft middle"), QStringLiteral("fft width"),
                                         QStringLiteral("fft gate")};
const std::array<QString, 3> cep_keys = {QStringLiteral("cepstrum middle"), QStringLiteral("cepstrum width"),
                                         QStringLiteral("cepstrum gate")};

// What the windows hold of a parameter file.
struct Params {
    std::array<QString, 5> labels;
    std::array<int, 6> measure{};
    bool fft = false;
    std::array<double, 3> fftv{};
    bool cep = false;
    std::array<double, 3> cepv{};
};

const Params defaults_a{{QStringLiteral("T1 - R1"), QStringLiteral("200 V"), QStringLiteral("20 dB"),
                         QStringLiteral("5 MHz"), QStringLiteral("none")},
                        {0, 1, 10, 60, 5920, 0}, false, {5, 2, 0.5}, false, {1.5, 0.25, 0.5}};
const Params defaults_b{{QStringLiteral("x"), QString(), QStringLiteral(" "), QStringLiteral("="), QStringLiteral("]")},
                        {2, 3, -4, 1000, 343, 1}, true, {-1, 0, 100}, true, {0.75, 1e-3, 2}};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "para_file: %s\n", what);
    std::abort();
}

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

// The parameter file: on disk, or its bytes in memory read and written as the file would be.
struct Store {
    QString name;
    bool on_disk = false;
    QByteArray bytes;

    std::unique_ptr<TBmeminifile> open() const
    {
        if (on_disk)
            return std::make_unique<TBmeminifile>(name);
        auto ini = std::make_unique<TBmeminifile>(QString{});
        ini->SetStrings(TBmeminifile::decode_text(bytes).split(u'\n'));
        return ini;
    }
    bool exists() const { return on_disk ? QFileInfo::exists(name) : true; }
    bool update(TBmeminifile& ini)
    {
        if (on_disk)
            return ini.UpdateFile();
        bytes = TBmeminifile::encode_text(ini.GetStrings());
        return true;
    }
};

// As the definitions window loads: 0 read, 1 failed (values read before the failure stay).
int load(const Store& dat, Params& p)
{
    if (!dat.exists())
        return 1;
    try {
        const auto ini = dat.open();
        if (ini->load_failed())
            return 1;
        for (std::size_t i = 0; i < label_keys.size(); ++i)
            p.labels[i] = ini->ReadString(front, label_keys[i], p.labels[i]);
        for (std::size_t i = 0; i < measure_keys.size(); ++i)
            p.measure[i] = ini->ReadInteger(measure, measure_keys[i], p.measure[i]);
        p.fft = ini->ReadBool(ascan, QStringLiteral("fft filter"), p.fft);
        for (std::size_t i = 0; i < fft_keys.size(); ++i)
            p.fftv[i] = ini->ReadFloat(ascan, fft_keys[i], p.fftv[i]);
        p.cep = ini->ReadBool(ascan, QStringLiteral("cepstrum filter"), p.cep);
        for (std::size_t i = 0; i < cep_keys.size(); ++i)
            p.cepv[i] = ini->ReadFloat(ascan, cep_keys[i], p.cepv[i]);
    } catch (const EConvertError&) {
        return 1;
    }
    return 0;
}

// As the definitions window saves: into the existing file, its other content kept.
bool save(Store& dat, const Params& p)
{
    const auto ini = dat.open();
    for (std::size_t i = 0; i < label_keys.size(); ++i)
        ini->WriteString(front, label_keys[i], p.labels[i]);
    for (std::size_t i = 0; i < measure_keys.size(); ++i)
        ini->WriteInteger(measure, measure_keys[i], p.measure[i]);
    ini->WriteBool(ascan, QStringLiteral("fft filter"), p.fft);
    for (std::size_t i = 0; i < fft_keys.size(); ++i)
        ini->WriteFloat(ascan, fft_keys[i], p.fftv[i]);
    ini->WriteBool(ascan, QStringLiteral("cepstrum filter"), p.cep);
    for (std::size_t i = 0; i < cep_keys.size(); ++i)
        ini->WriteFloat(ascan, cep_keys[i], p.cepv[i]);
    return dat.update(*ini);
}

QString point_text(double v)
{
    return QLocale::c().toString(v, 'g', 15);
}

void same_real(double was, double now)
{
    if (point_text(was) != point_text(now))
        fail("a real does not give the same text after saving and loading");
    if (std::isfinite(was) && std::fabs(now - was) > 1e-14 * std::fabs(was))
        fail("a real is too far off after saving and loading");
}

bool is_table_key(const QString& section, const QString& key)
{
    const auto in = [&](const auto& keys) {
        for (const QString& k : keys)
            if (QString::compare(k, key, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (QString::compare(section, front, Qt::CaseInsensitive) == 0)
        return in(label_keys);
    if (QString::compare(section, measure, Qt::CaseInsensitive) == 0)
        return in(measure_keys);
    if (QString::compare(section, ascan, Qt::CaseInsensitive) == 0)
        return in(fft_keys) || in(cep_keys) || QString::compare(key, QStringLiteral("fft filter"), Qt::CaseInsensitive) == 0 ||
               QString::compare(key, QStringLiteral("cepstrum filter"), Qt::CaseInsensitive) == 0;
    return false;
}

// Either decimal separator gives the same number on a system with either separator, and a
// number written reads back.
void check_number_text(const QString& text)
{
    bool ok_point = false;
    bool ok_comma = false;
    QLocale::setDefault(point_locale());
    const double point = any_sep_str_to_float(text, &ok_point);
    QLocale::setDefault(comma_locale());
    const double comma = any_sep_str_to_float(text, &ok_comma);
    if (ok_point != ok_comma)
        fail("a number text converts under one locale only");
    if (!ok_point) {
        QLocale::setDefault(point_locale());
        return;
    }
    if (!(point == comma || (std::isnan(point) && std::isnan(comma))))
        fail("a number text converts differently under the two locales");
    for (const QLocale* loc : {&point_locale(), &comma_locale()}) {
        QLocale::setDefault(*loc);
        const QString written = float_to_str(point);
        bool ok = false;
        const double back = any_sep_str_to_float(written, &ok);
        if (!ok)
            fail("a number written does not convert back");
        if (float_to_str(back) != written)
            fail("a number written does not give the same text again");
        bool ok_locale = false;
        const double same = locale_str_to_float(written, &ok_locale);
        if (!ok_locale || !(same == back || (std::isnan(same) && std::isnan(back))))
            fail("a number written does not convert with the locale alone");
    }
    QLocale::setDefault(point_locale());
}

void write_file(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the temporary file");
    f.write(bytes);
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
        QDir(temp_folder()).filePath(QStringLiteral("fuzz_para_file_%1.para").arg(getpid()));
    static unsigned count = 0;
    Store store{name, count++ % 1024 == 0, {}};
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QLocale::setDefault(point_locale());

    TBmeminifile original(QString{});
    original.SetStrings(TBmeminifile::decode_text(raw).split(u'\n'));
    for (const QString& s : original.ReadSections())
        for (const QString& k : original.ReadSection(s))
            check_number_text(original.ReadString(s, k, QString()));

    // Loaded under one decimal separator, saved under the other, loaded again.
    const QLocale* locales[] = {&point_locale(), &comma_locale()};
    for (int pass = 0; pass < 2; ++pass) {
        const QLocale& first = *locales[pass];
        const QLocale& second = *locales[1 - pass];
        store.bytes = raw;
        if (store.on_disk)
            write_file(name, raw);
        QLocale::setDefault(first);
        Params p = pass == 0 ? defaults_a : defaults_b;
        const int result = load(store, p);
        if (result != 0)
            continue;
        QLocale::setDefault(second);
        if (!save(store, p))
            fail("saving the parameters failed");
        Params q = pass == 0 ? defaults_b : defaults_a;
        QLocale::setDefault(first);
        if (load(store, q) != 0)
            fail("saved parameters do not load");
        if (q.labels != p.labels || q.measure != p.measure || q.fft != p.fft || q.cep != p.cep)
            fail("a text, integer or Boolean differs after saving and loading");
        for (std::size_t i = 0; i < 3; ++i) {
            same_real(p.fftv[i], q.fftv[i]);
            same_real(p.cepv[i], q.cepv[i]);
        }
        // The file's other content is kept.
        const auto saved = store.open();
        for (const QString& s : original.ReadSections()) {
            if (!saved->SectionExists(s))
                fail("a section of the file was lost by saving");
            for (const QString& k : original.ReadSection(s))
                if (!is_table_key(s, k) &&
                    saved->ReadString(s, k, QStringLiteral("\x01")) != original.ReadString(s, k, QString()))
                    fail("another key of the file changed by saving");
        }
    }
    QLocale::setDefault(point_locale());
    return 0;
}
