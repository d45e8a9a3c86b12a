/*
 * Keeps ini text in memory between one read and one write. The constructor loads the bytes, and
 * decode_text and SetStrings turn them into a preamble and ordered sections; the Read and Write
 * methods then work on these lists alone. Nothing reaches the disk until UpdateFile, called
 * directly or by free, rebuilds the text with GetStrings and encode_text. load_failed_ links the
 * two ends: once set, it blocks writing for the life of the object. Failed writes in free go into
 * one state shared by all objects, which take_settings_not_saved reads out.
 */
#include "foundation/tools/bk_meminifile.h"

#include "foundation/tools/bk_fileseam.h"
#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {
bool same_name(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Blanks and byte-order marks around names. A mark inside the file (files joined, a mark
// after a blank line) is no text: kept, it would hide a section header, and written at a
// line's start it would read back otherwise.
bool blank_or_mark(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

// Works like trimmed() but also removes U+FEFF, which isSpace() does not count as a blank. Text
// made only of blanks and marks gives an empty string.
QString trim_name(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && blank_or_mark(s.at(b)))
        ++b;
    while (e > b && blank_or_mark(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Takes decimal, "$" or "0x" hexadecimal, each with an optional sign in front: "-$10" gives -16.
// On failure *out is left untouched.
bool parse_int(const QString& text, int* out)
{
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // toLongLong would accept a sign of its own, so "--5" or "$-1" would pass without this test.
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+'))
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    // The 64-bit value leaves room to test the range: $FFFFFFFF is 4294967295 here and becomes -1
    // below, while decimal 4294967295 or -$FFFFFFFF is refused.
    const qlonglong s = neg ? -v : v;
    // Hex texts may spell the whole 32-bit pattern (as $FFFFFFFF for -1).
    if (base == 16 && !neg && s > 0x7FFFFFFFLL && s <= 0xFFFFFFFFLL) {
        *out = static_cast<int>(static_cast<quint32>(s));
        return true;
    }
    if (s < INT32_MIN || s > INT32_MAX)
        return false;
    *out = static_cast<int>(s);
    return true;
}

// The order must match the first six values of TAlign, because reg_talign uses the index as the
// enum value and back. alCustom has no name here.
const char* const align_names[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
} // namespace

TBmeminifile::TBmeminifile(const QString& FileName) : fname_(FileName)
{
    if (fname_.isEmpty())
        return;
    // A missing file is no failure: load_failed_ stays false, so a later UpdateFile may create it.
    const QFileInfo fi(fname_);
    if (!fi.exists())
        return;
    QFile f;
    // A folder, a FIFO or a huge file under the name is refused before anything waits on it.
    if (!sonavix::open_regular(f, fname_, max_file_size, &load_error_)) {
        load_failed_ = true;
        return;
    }
    // Asking for the whole limit would allocate it on every read.
    const QByteArray bytes = f.read(std::min(f.size(), max_file_size) + 1);
    // The one byte asked for beyond the limit reveals a file that grew after it was opened;
    // without it the text would be cut at the limit unnoticed.
    if (bytes.size() > max_file_size || f.error() != QFileDevice::NoError) {
        load_error_ = bytes.size() > max_file_size ? QStringLiteral("it is larger than 64 MiB") : f.errorString();
        load_failed_ = true;
        return;
    }
    cut_short_ = ends_mid_line(bytes);
    // Splitting at LF leaves the CR on each line, which SetStrings takes off. The empty piece
    // after the last line break is skipped there as blank.
    SetStrings(decode_text(bytes).split(u'\n'));
}

namespace {
struct ini_failure_state {
    QString file;
    QString why;
    bool pending = false; // a failure since the last successful write, not yet told
    bool told = false;    // the present run of failures has been told
    std::function<void()> hook;
};
ini_failure_state& ini_failures()
{
    static ini_failure_state s;
    return s;
}
} // namespace

// Only the first failure of a run calls the hook. Fail, fail, success, fail calls it twice: for
// the first and the last failure. An object whose load failed is never reported here, since its
// refusal to write is intended.
void TBmeminifile::free(std::unique_ptr<TBmeminifile>& ini)
{
    if (!ini)
        return;
    if (!ini->fname_.isEmpty()) {
        ini_failure_state& st = ini_failures();
        if (ini->UpdateFile()) {
            // Clearing both flags ends the run, so the next failure is told again.
            st.pending = st.told = false;
        } else if (!ini->load_failed_ && !st.told && !st.pending) {
            // Settings are written by every window as it goes: the first failure of a run
            // is the one to tell, the ones after it say the same.
            st.file = ini->fname_;
            st.why = ini->write_error_;
            st.pending = true;
            // Called after the state is filled in, so the hook can call take_settings_not_saved at
            // once.
            if (st.hook)
                st.hook();
        }
    }
    // The object goes even when the write failed, and changes that were not saved go with it.
    ini.reset();
}

std::function<void()>& TBmeminifile::settings_not_saved_hook() { return ini_failures().hook; }

QString TBmeminifile::take_settings_not_saved()
{
    ini_failure_state& st = ini_failures();
    if (!st.pending)
        return QString();
    // Moving from pending to told keeps free silent until a write succeeds; both flags clear would
    // let the very next failure call the hook.
    st.pending = false;
    st.told = true;
    return sonavix::not_saved_text(QStringLiteral("settings"), st.file, st.why);
}

QString TBmeminifile::decode_text(const QByteArray& bytes)
{
    // The mark is removed as bytes, because the Latin-1 fallback would turn it into three visible
    // characters.
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(b);
    // One invalid sequence sends the whole text to Latin-1. A lone byte FC, for example, is no
    // UTF-8 but is "ü" in Latin-1.
    if (utf8.hasError())
        text = QString::fromLatin1(b);
    return text;
}

QByteArray TBmeminifile::encode_text(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) {
        // The last line gets its line end too, so text written here never looks cut short to
        // ends_mid_line.
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}

void TBmeminifile::SetStrings(const QStringList& List)
{
    Clear();
    // Points into sections_, whose push_back may move the elements; it stays valid because it is
    // set anew after each one.
    Section* cur = nullptr;
    for (QString line : List) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Marks at the start go: a line kept as it stands may be written first, where the
        // reader would take its mark for the file's.
        while (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // The trimmed copy only decides what kind of line this is. Values are cut from the line
        // itself, so their blanks survive.
        const QString t = trim_name(line);
        if (t.isEmpty())
            continue;
        if (t.startsWith(u'[') && t.endsWith(u']') && t.size() >= 2) {
            const QString name = trim_name(t.mid(1, t.size() - 2));
            // A repeated header continues the first section of that name, so its keys join that
            // one and the first spelling is kept.
            cur = find_section(name);
            if (!cur) {
                sections_.push_back(Section{name, {}});
                cur = &sections_.back();
            }
            continue;
        }
        if (!cur) {
            preamble_ << line;
            continue;
        }
        // The first "=" separates: " a =b=c" gives the key "a" and the value "b=c". A line
        // starting with "=" has no key and stays raw, as does a comment such as ";a=1".
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq > 0 ? trim_name(line.left(eq)) : QString();
        if (!key.isEmpty() && !t.startsWith(u';'))
            cur->lines.push_back(Line{key, line.mid(eq + 1), false});
        else
            cur->lines.push_back(Line{line, {}, true});
    }
}

QStringList TBmeminifile::GetStrings() const
{
    QStringList out = preamble_;
    for (const Section& s : sections_) {
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const Line& l : s.lines)
            out << (l.raw ? l.key : l.key + QLatin1Char('=') + l.value);
        // SetStrings drops blank lines, so this one after each section does not pile up over
        // repeated loads and saves.
        out << QString();
    }
    return out;
}

bool TBmeminifile::UpdateFile()
{
    // Cleared first, so write_error() always speaks of the latest call.
    write_error_.clear();
    if (fname_.isEmpty()) {
        write_error_ = QStringLiteral("no file name");
        return false;
    }
    if (load_failed_) {
        // What is held is not the file's content: writing it would wipe the file.
        write_error_ = QStringLiteral("the file could not be read");
        return false;
    }
    // Never in place: a disk that fills up half-way would cut the settings that are there.
    // A folder that takes no new file makes the program use its temporary copy instead.
    QString why;
    if (sonavix::write_whole(fname_, encode_text(GetStrings()), &why))
        return true;
    write_error_ = why;
    return false;
}

// The pointer holds only until sections_ gains or loses an element.
TBmeminifile::Section* TBmeminifile::find_section(const QString& name)
{
    for (Section& s : sections_)
        if (same_name(s.name, name))
            return &s;
    return nullptr;
}

const TBmeminifile::Section* TBmeminifile::find_section(const QString& name) const
{
    for (const Section& s : sections_)
        if (same_name(s.name, name))
            return &s;
    return nullptr;
}

const TBmeminifile::Line* TBmeminifile::find_key(const Section& s, const QString& key)
{
    // A raw line keeps its whole text in key, so it must be passed over or a comment could be
    // taken for a key. Of duplicate keys the first one counts.
    for (const Line& l : s.lines)
        if (!l.raw && same_name(l.key, key))
            return &l;
    return nullptr;
}

QString TBmeminifile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    if (const auto* s = find_section(Section))
        if (const Line* l = find_key(*s, Ident))
            return l->value;
    return Default;
}

void TBmeminifile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    auto* s = find_section(Section);
    if (!s) {
        // The parameter Section hides the type of that name, hence the qualified form.
        sections_.push_back(TBmeminifile::Section{Section, {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines)
        if (!l.raw && same_name(l.key, Ident)) {
            // Changing the value in place keeps the key's position and spelling. With duplicates
            // this is the same first line that find_key returns.
            l.value = Value;
            return;
        }
    s->lines.push_back(Line{Ident, Value, false});
}

int TBmeminifile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    int v = 0;
    // The empty default is no number, so a missing key, an empty value, other text and a number
    // out of range all give Default.
    return parse_int(ReadString(Section, Ident, QString()), &v) ? v : Default;
}

void TBmeminifile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

bool TBmeminifile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    // Any number but 0 is true, so "-1" counts as true; a word such as "yes" is no number and
    // gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TBmeminifile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TBmeminifile::ReadFloat(const QString& Section, const QString& Ident, double Default) const
{
    const QString deftext = float_to_str(Default);
    const QString text = ReadString(Section, Ident, deftext);
    // Fifteen digits do not hold every double: 1.0/3 is stored as 0.333333333333333 and would read
    // back slightly different. Equal text therefore returns Default itself, which also covers a
    // missing key.
    if (text == deftext)
        return Default;
    bool ok = false;
    const double v = any_sep_str_to_float(text, &ok);
    // Reached only when the key exists; an empty value throws as well.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

void TBmeminifile::WriteFloat(const QString& Section, const QString& Ident, double Value)
{
    WriteString(Section, Ident, float_to_str(Value));
}

bool TBmeminifile::SectionExists(const QString& Section) const
{
    return find_section(Section) != nullptr;
}

bool TBmeminifile::ValueExists(const QString& Section, const QString& Ident) const
{
    const auto* s = find_section(Section);
    return s && find_key(*s, Ident);
}

QStringList TBmeminifile::ReadSection(const QString& Section) const
{
    QStringList keys;
    if (const auto* s = find_section(Section))
        for (const Line& l : s->lines)
            if (!l.raw)
                keys << l.key;
    return keys;
}

QStringList TBmeminifile::ReadSections() const
{
    QStringList names;
    for (const auto& s : sections_)
        names << s.name;
    return names;
}

QStringList TBmeminifile::ReadSectionValues(const QString& Section) const
{
    QStringList out;
    if (const auto* s = find_section(Section))
        for (const Line& l : s->lines)
            if (!l.raw)
                out << l.key + QLatin1Char('=') + l.value;
    return out;
}

void TBmeminifile::EraseSection(const QString& Section)
{
    std::erase_if(sections_, [&](const TBmeminifile::Section& s) { return same_name(s.name, Section); });
}

void TBmeminifile::DeleteKey(const QString& Section, const QString& Ident)
{
    // Removes every line with this key. Taking only the first would let a duplicate behind it come
    // to light.
    if (auto* s = find_section(Section))
        std::erase_if(s->lines, [&](const Line& l) { return !l.raw && same_name(l.key, Ident); });
}

// Leaves the file name and load_failed_ alone, so clearing does not make an unreadable file
// writable again.
void TBmeminifile::Clear()
{
    preamble_.clear();
    sections_.clear();
}

TAlign TBmeminifile::reg_talign(bool raus, const QString& section, const QString& bezeichner, TAlign value)
{
    const int idx = static_cast<int>(value);
    // alCustom has index 6 and no name, so it is written as "alNone".
    const QString name = QLatin1String(idx >= 0 && idx < 6 ? align_names[idx] : align_names[0]);
    if (raus) {
        WriteString(section, bezeichner, name);
        return value;
    }
    // With the key missing, the text is the name chosen above, and the loop turns it back into its
    // enum value.
    const QString text = ReadString(section, bezeichner, name);
    for (int i = 0; i < 6; ++i)
        if (same_name(text, QLatin1String(align_names[i])))
            return static_cast<TAlign>(i);
    return value;
}
