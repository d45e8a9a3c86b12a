// Every file the program reads, damaged in the usual ways, through the program's own load paths:
// no crash, a message naming the file, and the user's files keep their bytes.
#include "tests/app/program/program_fixture.h"

#include "app/settings/uf_presets.h"
#include "instrument/raw/raw_format.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <functional>

namespace {

using sonavix::ScriptedUi;

QByteArray read_bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_bytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray png_bytes()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// Fixed noise with NULs and high bytes, the same each run.
QByteArray garbage_bytes()
{
    QByteArray out(4096, '\0');
    std::uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return out;
}

QByteArray raw_sample_bytes()
{
    return read_bytes(QStringLiteral(SONAVIX_DATA) + QStringLiteral("/simamode.barr"));
}

// A raw file with one Single changed at a byte offset (sizes at 0 and 4, header from 8 on).
QByteArray raw_with(int offset, float value)
{
    QByteArray b = raw_sample_bytes();
    std::uint8_t le[4];
    raw_put_singles(le, &value, 1);
    std::memcpy(b.data() + offset, le, 4);
    return b;
}

struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray& good)> make;
};

// Damages every kind of file suffers; `other` is another file type under this one's name.
std::vector<Damage> common_damages(const QByteArray& other)
{
    return {
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"half", [](const QByteArray& g) { return g.left(g.size() / 2); }},
        {"garbage", [](const QByteArray&) { return garbage_bytes(); }},
        {"png", [](const QByteArray&) { return png_bytes(); }},
        {"other type", [other](const QByteArray&) { return other; }},
    };
}

// Texts of the messages that name the file.
QStringList messages_naming(const ScriptedUi& ui, const QString& file)
{
    QStringList out;
    for (const ScriptedUi::Asked& a : ui.asked())
        if (a.kind == ScriptedUi::Kind::Message && a.text.contains(file))
            out << a.text;
    return out;
}

bool error_names(const ScriptedUi& ui, const QString& file)
{
    for (const ScriptedUi::Asked& a : ui.asked())
        if (a.kind == ScriptedUi::Kind::Message && a.msg_kind == sonavix::MsgKind::Error && a.text.contains(file))
            return true;
    return false;
}

const QByteArray ini_text = QByteArrayLiteral("[f_main]\r\nwidth=900\r\n[Program]\r\nspr=2\r\n");

// What the program says of a settings-type file that ends in the middle of a line.
const QString ends_mid_line = QStringLiteral("ends in the middle of a line and may be cut short");

// A settings-type file edited by hand: one key moved to its end (its section opened again), no
// final line break.
QByteArray hand_edited(const QByteArray& good, const QString& section, const QString& key, const QString& value)
{
    QString t = QString::fromUtf8(good);
    t.remove(QRegularExpression(QStringLiteral("(?m)^") + QRegularExpression::escape(key) + QStringLiteral("=[^\r\n]*\r\n")));
    return (t + QStringLiteral("[") + section + QStringLiteral("]\r\n") + key + QStringLiteral("=") + value).toUtf8();
}

} // namespace

class DamagedFiles : public ProgramTest {
protected:
    bool shown(const std::string& title, const QString& file) const
    {
        for (const Trace& t : trace)
            if (t.what == "show" && t.title == title && QString::fromStdString(t.text).contains(file))
                return true;
        return false;
    }
};

// The settings ini, damaged before the start: the program starts on defaults, says which file
// it could not use, and keeps the damaged bytes for the user. A text cut in the middle of a line
// loads what it holds, and the user learns that settings may be missing.
TEST_F(DamagedFiles, SettingsIni)
{
    const QString ini = prog + QStringLiteral("sonavix.ini");
    // A whole ini as the program writes it.
    start_program();
    close_program();
    const QByteArray good = read_bytes(ini);
    ASSERT_GT(good.size(), 100);
    ASSERT_TRUE(good.endsWith('\n'));
    const QString hand_preset = prog + QStringLiteral("hand.ini");
    struct Row {
        Damage d;
        QString says; // what the warning says; empty: no message (an empty text has no keys)
    };
    std::vector<Row> rows;
    for (const Damage& d : common_damages(raw_sample_bytes()))
        rows.push_back({d, std::string(d.name) == "empty"  ? QString()
                           : std::string(d.name) == "half" ? ends_mid_line
                                                           : QStringLiteral("settings file damaged:")});
    rows.push_back({{"no final line break",
                     [&](const QByteArray& g) { return hand_edited(g, QStringLiteral("f_presets"), QStringLiteral("preset3"), hand_preset); }},
                    ends_mid_line});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d.name);
        const QByteArray bad = r.d.make(good);
        if (r.says == ends_mid_line) {
            ASSERT_FALSE(bad.endsWith('\n'));
        }
        write_bytes(ini, bad);
        QFile::remove(ini + QStringLiteral(".damaged"));
        script.clear();
        trace.clear();
        start_program();
        ASSERT_NE(f_main, nullptr);
        EXPECT_TRUE(f_main->isVisible());
        const QString preset3 = f_presets->strlist.value(3);
        close_program();
        const QStringList said = messages_naming(script, ini);
        ASSERT_EQ(said.size(), r.says.isEmpty() ? 0 : 1) << said.join(u'|').toStdString();
        if (!r.says.isEmpty()) {
            EXPECT_TRUE(said[0].contains(r.says)) << said[0].toStdString();
            EXPECT_TRUE(said[0].contains(QStringLiteral("kept as:\r") + ini + QStringLiteral(".damaged")));
            EXPECT_EQ(read_bytes(ini + QStringLiteral(".damaged")), bad);
        }
        // The last line of a text without a final line break loads, and is written back.
        if (std::string(r.d.name) == "no final line break") {
            EXPECT_EQ(preset3, hand_preset);
            EXPECT_EQ(ini_value(QStringLiteral("f_presets"), QStringLiteral("preset3")), hand_preset);
        }
        // Settings were written again either way.
        EXPECT_NE(ini_value(QStringLiteral("f_main"), QStringLiteral("width")), QStringLiteral("<none>"));
        oreg.free();
        oreg.set_is_init(false);
    }
}

// A settings ini that cannot be read at all: the program starts on defaults (a FIFO does not
// hold the start up), says so once, moves the file aside where it can and writes its settings
// where the next start finds them; a folder under the name stays, and the settings go to the
// private copy.
TEST_F(DamagedFiles, SettingsIniThatCannotBeRead)
{
    const QString ini = prog + QStringLiteral("sonavix.ini");
    enum class Make { folder, fifo, huge };
    const struct {
        const char* name;
        Make make;
        const char* why;
    } rows[] = {
        {"folder", Make::folder, "it is a folder"},
        {"fifo", Make::fifo, "it is not a regular file"},
        {"huge", Make::huge, "it is larger than 64 MiB"},
    };
    oreg.free();
    oreg.set_is_init(false);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QDir(ini).removeRecursively();
        QFile::remove(ini);
        QFile::remove(ini + QStringLiteral(".damaged"));
        switch (r.make) {
        case Make::folder: ASSERT_TRUE(QDir().mkpath(ini)); break;
        case Make::fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0); break;
        case Make::huge: {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(65 * 1024 * 1024)); // sparse
            break;
        }
        }
        script.clear();
        start_program();
        ASSERT_NE(f_main, nullptr);
        EXPECT_TRUE(f_main->isVisible());
        close_program();
        const QStringList said = messages_naming(script, ini);
        ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("settings file cannot be read:\r") + ini + QStringLiteral("\r(") +
                                       QString::fromLatin1(r.why) + QStringLiteral(")")))
            << said[0].toStdString();
        EXPECT_FALSE(said[0].contains(QStringLiteral("Cannot write in tmp directory"))) << said[0].toStdString();
        if (r.make == Make::folder) {
            EXPECT_TRUE(QFileInfo(ini).isDir());
            EXPECT_NE(oreg.ininame, ini);
            EXPECT_TRUE(said[0].contains(QStringLiteral("settings changes of this run go to\r") + oreg.ininame));
            TBmeminifile copy(oreg.ininame);
            EXPECT_NE(copy.ReadString(QStringLiteral("f_main"), QStringLiteral("width"), QStringLiteral("<none>")), QStringLiteral("<none>"));
        } else {
            EXPECT_TRUE(QFileInfo::exists(ini + QStringLiteral(".damaged")));
            EXPECT_NE(ini_value(QStringLiteral("f_main"), QStringLiteral("width")), QStringLiteral("<none>"));
        }
        oreg.free();
        oreg.set_is_init(false);
    }
    QDir(ini).removeRecursively();
    QFile::remove(ini);
}

// Parameter files through "Load parameters": refused with the file's name; the file itself
// and the settings stay as they are. A file that ends in the middle of a line loads what it
// holds, and the user learns that parameters may be missing.
TEST_F(DamagedFiles, ParameterFiles)
{
    start_program();
    const QString para = prog + QStringLiteral("user.para");
    ASSERT_EQ(f_def->save_params(para), 0);
    const QByteArray good = read_bytes(para);
    ASSERT_GT(good.size(), 50);
    std::vector<Damage> damages = common_damages(raw_sample_bytes());
    damages.push_back({"not a number", [](const QByteArray& g) {
                           QString t = QString::fromLatin1(g);
                           t.replace(QRegularExpression(QStringLiteral("fft middle=[^\r\n]*")), QStringLiteral("fft middle=abc"));
                           return t.toLatin1();
                       }});
    // Edited by hand: its last key, without a final line break, loads too.
    const double gate = f_ascan->ev_cepslope->value() == 37 ? 38 : 37;
    damages.push_back({"no final line break", [gate](const QByteArray& g) {
                           return hand_edited(g, QStringLiteral("ascan"), QStringLiteral("cepstrum gate"), QString::number(gate));
                       }});
    const QString refused = QStringLiteral("parameters not loaded from:\r") + para;
    const QString cut = QStringLiteral("parameters not loaded completely from:\r") + para +
                        QStringLiteral("\rthe file ") + ends_mid_line;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const QByteArray bad = d.make(good);
        write_bytes(para, bad);
        script.clear();
        script.answer_open(para);
        f_main->bsw_paraloadClick();
        // Half a parameter file still holds its first keys: they load, and the user is warned.
        const bool loads = std::string(d.name) == "half" || std::string(d.name) == "no final line break";
        const QStringList said = messages_naming(script, para);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(loads ? cut : refused)) << said[0].toStdString();
        EXPECT_EQ(error_names(script, para), !loads);
        if (std::string(d.name) == "no final line break") {
            EXPECT_EQ(f_ascan->ev_cepslope->value(), gate);
        }
        EXPECT_EQ(read_bytes(para), bad);
        EXPECT_TRUE(f_main->isVisible());
    }
}

// Preset files through the Presets tab: refused with the file's name; neither the preset nor
// the settings ini is rewritten.
TEST_F(DamagedFiles, PresetFiles)
{
    start_program();
    const QString preset = prog + QStringLiteral("user.ini");
    script.answer_save(preset);
    f_presets->fb_savepresetClick();
    const QByteArray good = read_bytes(preset);
    ASSERT_GT(good.size(), 100);
    f_presets->strlist[0] = preset;
    f_main->ts_presetsShow();
    const QString ini = prog + QStringLiteral("sonavix.ini");
    oreg.free();
    for (const Damage& d : common_damages(raw_sample_bytes())) {
        SCOPED_TRACE(d.name);
        const QByteArray bad = d.make(good);
        write_bytes(preset, bad);
        const QByteArray ini_before = read_bytes(ini);
        script.clear();
        f_main->rg_presets->set_ItemIndex(1);
        f_main->b_refreshpresetsClick();
        // Half a preset loads what it holds and says that it is cut short.
        const QStringList said = messages_naming(script, preset);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("preset not loaded completely:\r") + preset + QStringLiteral("\r")));
        EXPECT_EQ(said[0].contains(ends_mid_line), std::string(d.name) == "half") << said[0].toStdString();
        EXPECT_TRUE(error_names(script, preset));
        EXPECT_EQ(read_bytes(preset), bad);
        oreg.free();
        EXPECT_EQ(read_bytes(ini), ini_before);
        EXPECT_TRUE(f_main->isVisible());
    }
}

// Diagram setups: the pages' files in conf/, a single diagram's *.diaxml and the colour scheme.
TEST_F(DamagedFiles, DiagramSetupsAndColourSchemes)
{
    const QString saved_colors = colors_file;
    colors_file = prog + QStringLiteral("colors.xml");
    start_program();
    f_main->bsw_diassaveClick();
    const QString page = prog + QStringLiteral("conf/diaas.xml");
    const QByteArray good = read_bytes(page);
    ASSERT_GT(good.size(), 100);
    const QString single = prog + QStringLiteral("dia1.diaxml");
    ASSERT_TRUE(f_ascan->fr_dia1->save_setup(single));
    const QByteArray good_single = read_bytes(single);
    for (const Damage& d : common_damages(ini_text)) {
        SCOPED_TRACE(d.name);
        const QByteArray bad = d.make(good);
        write_bytes(page, bad);
        script.clear();
        f_main->bsw_diasloadClick();
        EXPECT_TRUE(error_names(script, page)); // a box: the message window closes with the load
        EXPECT_EQ(read_bytes(page), bad);

        const QByteArray bad_single = d.make(good_single);
        write_bytes(single, bad_single);
        script.clear();
        script.answer_open(single);
        f_ascan->fr_dia1->loaddiagramseetings1Click(nullptr);
        EXPECT_TRUE(error_names(script, single)); // a box too: the measuring cycle closes the window
        EXPECT_EQ(read_bytes(single), bad_single);
        EXPECT_TRUE(f_main->isVisible());
    }
    // With "Auto load" the pages' files are read at the start.
    f_main->cb_diaautoload->setChecked(true);
    close_program();
    for (const Damage& d : common_damages(ini_text)) {
        SCOPED_TRACE(std::string("at the start: ") + d.name);
        const QByteArray bad = d.make(good);
        write_bytes(page, bad);
        script.clear();
        start_program();
        ASSERT_TRUE(f_main->cb_diaautoload->isChecked());
        EXPECT_TRUE(error_names(script, page));
        EXPECT_TRUE(f_main->isVisible());
        close_program();
        EXPECT_EQ(read_bytes(page), bad);
    }

    // The colour scheme is read at the start.
    for (const Damage& d : common_damages(ini_text)) {
        SCOPED_TRACE(d.name);
        const QByteArray bad = d.make(good);
        write_bytes(colors_file, bad);
        trace.clear();
        start_program();
        EXPECT_TRUE(shown("Colour file", colors_file));
        EXPECT_TRUE(f_main->isVisible());
        close_program();
        EXPECT_EQ(read_bytes(colors_file), bad);
    }
    colors_file = saved_colors;
}

namespace {

// Raw-file damages, the header's sizes among them; `refused` when no row may be used, `cut` when
// the last row is cut short.
struct RawDamage {
    const char* name;
    QByteArray bytes;
    bool refused;
    bool cut = false;
};

// The sample file's first bytes up to row `rows` and `more` bytes of the next.
QByteArray raw_rows(int rows, int more)
{
    const QByteArray good = raw_sample_bytes();
    r_headarr head;
    raw_layout l;
    if (raw_parse_front(reinterpret_cast<const std::uint8_t*>(good.constData()), static_cast<std::size_t>(good.size()), &head, &l) !=
        raw_fault::none)
        return QByteArray();
    return good.left(static_cast<qsizetype>(l.first_row() + rows * l.row_bytes() + more));
}

std::vector<RawDamage> raw_damages()
{
    const QByteArray good = raw_sample_bytes();
    return {
        {"empty", QByteArray(), true},
        {"cut in the header", good.left(60), true},
        {"half", good.left(good.size() / 2), false, true},
        {"three whole rows", raw_rows(3, 0), false, false},
        {"cut in the fourth row's samples", raw_rows(3, 64 + 100), false, true},
        {"cut in the fourth row's head", raw_rows(3, 10), false, true},
        {"cut in the first row", raw_rows(0, 100), false, true},
        {"header size huge", raw_with(0, 1e12f), true},
        {"header size negative", raw_with(0, -128.0f), true},
        {"header past the end", raw_with(0, 1e6f).left(4000), true},
        {"row head size huge", raw_with(4, 3e9f), true},
        {"rows huge", raw_with(8, 1e9f), true},
        {"rows negative", raw_with(8, -5.0f), true},
        {"samples huge", raw_with(12, 1e9f), true},
        {"samples negative", raw_with(12, -100.0f), true},
        {"channels wrong", raw_with(52, 99.0f), true},
        {"garbage", garbage_bytes(), true},
        {"png", png_bytes(), true},
        {"other type", ini_text, true},
    };
}

} // namespace

// Raw and circle files through the control window's conversion to text.
TEST_F(DamagedFiles, RawAndCircleFilesConverted)
{
    start_program();
    for (const char* ext : {".barr", ".cir"}) {
        const QString file = prog + QStringLiteral("data/user") + QLatin1String(ext);
        const QString txt = file + QStringLiteral(".txt");
        for (const RawDamage& d : raw_damages()) {
            SCOPED_TRACE(std::string(ext) + " " + d.name);
            write_bytes(file, d.bytes);
            QFile::remove(txt);
            script.clear();
            script.answer_open(file);
            f_orvi->b_convert2asciiClick(nullptr);
            EXPECT_EQ(error_names(script, file), d.refused);
            const QStringList said = messages_naming(script, file);
            ASSERT_EQ(said.size(), 1);
            if (!d.refused) {
                EXPECT_EQ(said[0], file + QStringLiteral(" successfull converted to ASCII") +
                                       (d.cut ? QStringLiteral("\r") + file + QStringLiteral(": the last row is cut short and was not converted")
                                              : QString()));
            }
            EXPECT_EQ(read_bytes(file), d.bytes);
            // A refused file leaves no text behind; a used one gives a line for each whole row.
            if (d.refused) {
                EXPECT_FALSE(QFileInfo::exists(txt));
                continue;
            }
            r_headarr head;
            raw_layout l;
            ASSERT_EQ(raw_parse_front(reinterpret_cast<const std::uint8_t*>(d.bytes.constData()),
                                      static_cast<std::size_t>(d.bytes.size()), &head, &l),
                      raw_fault::none);
            const qint64 rows = (d.bytes.size() - l.first_row()) / l.row_bytes();
            EXPECT_EQ(read_bytes(txt).count("end_row"), rows);
            EXPECT_EQ(d.bytes.size() > l.first_row() + rows * l.row_bytes(), d.cut);
        }
    }
}

// The simulation replay of a damaged file: the ring says which file it could not load and the
// measuring goes on without rows. A cut last row is dropped, and said so once, also when the
// replay repeats the file.
TEST_F(DamagedFiles, SimulationReplay)
{
    for (const bool repeat : {false, true}) {
        for (const RawDamage& d : raw_damages()) {
            SCOPED_TRACE(std::string(d.name) + (repeat ? " repeated" : ""));
            lab->orvi.unplug();
            script.clear();
            script.answer(sonavix::mb_no);
            start_program();
            ASSERT_EQ(f_main->rg_ascanonline->ItemIndex(), 1);
            f_orvi->cb_repeatsimul->setChecked(repeat);
            o_orvi->Tarr->simrepeat = repeat;
            const QString file = simamode_file;
            ASSERT_TRUE(QFileInfo(file).isAbsolute());
            const QByteArray keep = read_bytes(file);
            write_bytes(file, d.bytes);
            trace.clear();
            press_measure();
            // Half the sample file is about a hundred rows, a row a tick.
            const int ticks = std::string(d.name) == "half" ? 130 : 20;
            for (int i = 0; i < ticks; ++i)
                tick(20000);
            EXPECT_EQ(shown("simulation", file), d.refused || d.cut);
            const std::string cut_text = file.toStdString() + ": the last row is cut short and was dropped";
            EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [&](const Trace& t) { return t.what == "show" && t.text == cut_text; }),
                      d.cut ? 1 : 0);
            // Three rows and a cut one were replayed several times over.
            if (repeat && d.cut && std::string(d.name).find("fourth") != std::string::npos) {
                EXPECT_GE(o_orvi->Tarr->simloop, 2);
            }
            EXPECT_EQ(read_bytes(file), d.bytes);
            f_main->bsw_measure->set_Down(false);
            f_main->bsw_measureClick();
            close_program();
            write_bytes(file, keep);
            lab->orvi.plug();
            oreg.free();
            oreg.set_is_init(false);
        }
    }
}
