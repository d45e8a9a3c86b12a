/*
 * Writes a tree of Qt objects into a DOM document by walking their properties, and converts values
 * to XML text and back. SaveComponent saves a component and recurses into those it owns;
 * SaveObject drops the older entry, and write_object_element and write_property emit the elements,
 * calling each other for nested parts. fXMLDoc is created on first use by ensure_document or
 * replaced by a successful parse. fPath holds the objects being written and stops cycles;
 * checkcol, set in SaveComponent, switches to a reduced output that the Oncheckcolor callback
 * selects.
 */
#include "foundation/xml/k_XMLSerialize.h"

#include "foundation/xml/k_owner.h"
#include "foundation/xml/xml_props.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QWidget>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using namespace xmlprops;

// ---------------------------------------------------------------- type names

QString type_name_of(int code)
{
    // The codes 0x100 and 0x102 share the name "String", so the name alone does not lead back to
    // one code. An unlisted code gives a null string.
    switch (code) {
    case 0: return QStringLiteral("Empty");
    case 1: return QStringLiteral("Null");
    case 2: return QStringLiteral("Smallint");
    case 3: return QStringLiteral("Integer");
    case 4: return QStringLiteral("Single");
    case 5: return QStringLiteral("Double");
    case 6: return QStringLiteral("Currency");
    case 7: return QStringLiteral("Date");
    case 8: return QStringLiteral("OleStr");
    case 9: return QStringLiteral("Dispatch");
    case 10: return QStringLiteral("Error");
    case 11: return QStringLiteral("Boolean");
    case 12: return QStringLiteral("Variant");
    case 13: return QStringLiteral("Unknown");
    case 16: return QStringLiteral("ShortInt");
    case 17: return QStringLiteral("Byte");
    case 18: return QStringLiteral("Word");
    case 19: return QStringLiteral("LongWord");
    case 20: return QStringLiteral("Int64");
    case 0x48: return QStringLiteral("StrArg");
    case 0x100: return QStringLiteral("String");
    case 0x101: return QStringLiteral("Any");
    case 0x102: return QStringLiteral("String");
    case 0xFFF: return QStringLiteral("TypeMask");
    case 0x2000: return QStringLiteral("Array");
    case 0x4000: return QStringLiteral("ByRef");
    default: return {};
    }
}

int type_code_of(const QString& text)
{
    // Searched in this order, so a shared name yields the code listed first: "String" gives 0x100
    // and not 0x102. Unknown or empty text gives 0, the same result as "Empty".
    static const int codes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,    10,    11,    12,     13,    16,
                                17, 18, 19, 20, 0x48, 0x100, 0x101, 0x102, 0xFFF, 0x2000, 0x4000};
    for (int code : codes)
        if (type_name_of(code).compare(text, Qt::CaseInsensitive) == 0) return code;
    return 0;
}

// Reduces a value to the codes the writer uses. The width of a type is lost here: a value of the
// ordinal kind becomes 3 and one of the floating kind 5, while a kind without its own case becomes
// 0x101.
int variant_code(const QVariant& value)
{
    using xmlprops::Kind;
    if (!value.isValid()) return 0;
    if (value.isNull() && value.metaType().id() == QMetaType::Nullptr) return 1;
    switch (xmlprops::kind_of_type(value.metaType().id())) {
    case Kind::ordinal:
        return 3;
    case Kind::floating:
        return 5;
    case Kind::datetime:
        return 7;
    case Kind::boolean:
        return 11;
    case Kind::int64:
        return 20;
    case Kind::string:
        return 0x102;
    default:
        return 0x101;
    }
}

// ---------------------------------------------------------------- value texts

QString float_to_xml(double value)
{
    // Taken out before formatting, because Qt would write "nan" and "inf" in lower case while the
    // XML text uses these upper-case names. xml_to_float tests for the same words.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // General format: the exponent as "E" and its plain number ("1E20", "1.5E-5").
    QString s = QString::number(value, 'g', 15);
    // Qt writes the exponent with a sign and at least two digits, as in "1e+20"; toInt drops the
    // plus sign and the leading zero. With 15 digits, 0.1 + 0.2 is written as 0.3.
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) s = s.left(e) + u'E' + QString::number(s.mid(e + 1).toInt());
    return s;
}

double xml_to_float(const QString& text)
{
    QString t = text.trimmed();
    // Texts with a decimal comma are accepted too: "1,5" is read as 1.5. With a thousands
    // separator, "1.234,5" turns into "1.234.5" and is refused.
    t.replace(u',', u'.');
    const QString upper = t.toUpper();
    if (upper == QLatin1String("NAN")) return std::numeric_limits<double>::quiet_NaN();
    if (upper == QLatin1String("INF") || upper == QLatin1String("+INF")) return std::numeric_limits<double>::infinity();
    if (upper == QLatin1String("-INF")) return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok) throw EXSSerializationException(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

namespace {

std::optional<int>& pinned_offset()
{
    static std::optional<int> v;
    return v;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

int xml_zone_offset_minutes()
{
    if (pinned_offset()) return *pinned_offset();
    // This is the offset in force now, not the one at the date being converted. Writer and reader
    // both take it from here, so a round trip under one offset returns the same clock time.
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

// The earlier pin is remembered, so nested scopes unwind in reverse order. If there was none, the
// empty optional comes back and the system offset counts again.
ScopedXmlZoneOffset::ScopedXmlZoneOffset(int minutes) : previous_(pinned_offset()) { pinned_offset() = minutes; }
ScopedXmlZoneOffset::~ScopedXmlZoneOffset() { pinned_offset() = previous_; }

QString datetime_to_xml(const QDateTime& value)
{
    // The clock fields are written as they stand, without converting the value to another zone;
    // the offset is just appended.
    const QDate d = value.date();
    const QTime t = value.time();
    QString s = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                    .arg(two(d.month()), two(d.day()), two(t.hour()), two(t.minute()), two(t.second()))
                    .arg(t.msec(), 3, 10, QLatin1Char('0'));
    const int offset = xml_zone_offset_minutes();
    if (offset == 0) return s + u'Z';
    // The sign is written on its own, so hours and minutes come from the absolute value: -90
    // becomes "-01:30". A plain division and remainder of -90 would put a minus into both parts.
    const int a = std::abs(offset);
    return s + (offset < 0 ? u'-' : u'+') + two(a / 60) + u':' + two(a % 60);
}

namespace {

// Decimal number of text[from, from + count) (0-based), -1 when it is none.
int number_at(const QString& text, int from, int count)
{
    // Text that is too short and text with a non-digit give the same -1, so callers test for a
    // negative result. Digits beyond ASCII are refused because subtracting '0' would give them a
    // wrong value.
    if (from + count > text.size()) return -1;
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (!text[i].isDigit() || text[i].unicode() > 127) return -1;
        v = v * 10 + (text[i].unicode() - '0');
    }
    return v;
}

[[noreturn]] void bad_time(const QString& time)
{
    throw EXSDateTimeException(QStringLiteral("'%1' ist keine gültige Uhrzeit").arg(time).toStdString());
}

} // namespace

QDateTime xml_to_datetime(const QString& text)
{
    // The parts are read from fixed columns: year at 0, month at 5 and day at 8 of the date, then
    // hour, minute and second at 0, 3 and 6 behind the "T". Without a "T" the time is midnight.
    const qsizetype t_at = text.indexOf(u'T');
    QString date = t_at < 0 ? text : text.left(t_at);
    const QString time = t_at < 0 ? QStringLiteral("00:00:00") : text.mid(t_at + 1);
    if (date.startsWith(u'-')) date.remove(0, 1);
    const int year = number_at(date, 0, 4);
    const int month = number_at(date, 5, 2);
    const int day = number_at(date, 8, 2);

    if (time.size() < 8) bad_time(time);
    const int hour = number_at(time, 0, 2);
    const int minute = number_at(time, 3, 2);
    const int second = number_at(time, 6, 2);
    int msec = 0;
    std::optional<int> offset;
    // The fraction, and an offset behind it, are looked for only when a dot follows the seconds at
    // position 8.
    if (time.size() > 8 && time[8] == u'.') {
        if (time.size() < 10 || !time[9].isDigit()) bad_time(time);
        int i = 9;
        qint64 ms = 0;
        while (i < time.size() && time[i].isDigit() && time[i].unicode() < 128) {
            // The cap keeps a long run of digits from overflowing; a result above 999 is refused
            // further down in any case.
            ms = std::min<qint64>(ms * 10 + (time[i].unicode() - '0'), 1'000'000'000);
            ++i;
        }
        msec = static_cast<int>(ms);
        if (i < time.size() && (time[i] == u'+' || time[i] == u'-')) {
            const int oh = number_at(time, i + 1, 2);
            const int om = number_at(time, i + 4, 2);
            // The order of the tests matters: when number_at succeeds at i + 4, the text surely
            // reaches i + 3, so the colon can be read. "+01:30" gives 90 and "-01:30" gives -90.
            // If the pattern does not fit, the offset stays unset and the clock time is kept.
            if (oh >= 0 && om >= 0 && time[i + 3] == u':') offset = (time[i] == u'-' ? -1 : 1) * (oh * 60 + om);
        }
    }
    if (year < 0 || month < 0 || day < 0) {
        if (minute >= 0 && second >= 0)
            throw EXSDateTimeException(QStringLiteral("'%1' ist kein gültiges Datum").arg(date).toStdString());
        throw EXSDateTimeException(
            QStringLiteral("'%1' ist keine gültige Datums- und Uhrzeitangabe").arg(date + u' ' + time).toStdString());
    }
    if (hour < 0 || minute < 0 || second < 0) bad_time(time);
    // The date is checked before the ranges of the time, so when both are out of range the date is
    // reported. Day 30 of month 2 passes number_at and fails here.
    const QDate d(year, month, day);
    if (!d.isValid())
        throw EXSDateTimeException(QStringLiteral("'%1' ist kein gültiges Datum").arg(date).toStdString());
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) bad_time(time);
    // A text with +02:00 read under a local offset of 60 minutes moves by 60 * (60 - 120) = -3600
    // seconds, which is one hour back.
    QDateTime value(d, QTime(hour, minute, second, msec));
    // Convert to the local clock: minus the file's offset, plus the local one.
    if (offset) value = value.addSecs(60LL * (xml_zone_offset_minutes() - *offset));
    return value;
}

QString value_to_text(const QVariant& value, bool normalize)
{
    // Invalid and null values both become an empty text, so the text alone does not tell them
    // apart from an empty string.
    if (!value.isValid() || value.isNull()) return {};
    const int code = variant_code(value);
    // Normalized text does not depend on the user's locale; otherwise floating values and
    // date-times follow the default QLocale. Other types are written the same way in both modes.
    if (normalize) {
        if (code == 5 || code == 6) return float_to_xml(value.toDouble());
        if (code == 7) return datetime_to_xml(value.toDateTime());
    } else {
        if (code == 5 || code == 6) {
            QLocale locale;
            // Without group separators a value reads "1234,5" rather than "1.234,5" under a locale
            // with a decimal comma.
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale.toString(value.toDouble(), 'g', 15);
        }
        if (code == 7) return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    }
    if (code == 11) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

namespace {

// Reads a decimal integer with both bounds included, ignoring blanks around it. Empty text,
// trailing characters and values beyond 64 bits fail in toLongLong and end in the same exception
// as a value out of range.
qint64 text_to_integer(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < low || v > high)
        throw EXSSerializationException(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

} // namespace

// The code, as type_code_of gives it, decides the type of the result. Texts that do not fit a
// numeric, boolean or date-time code throw; codes without a case of their own return the text
// unchanged.
QVariant text_to_value(const QString& text, int code, bool normalize)
{
    if (code == 5 || code == 6) {
        if (normalize) return xml_to_float(text);
        bool ok = false;
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        // What the user's locale cannot read gets a second try in the XML form, so normalized text
        // is often still readable in this mode. If that fails as well, xml_to_float throws.
        if (!ok) return xml_to_float(text);
        return v;
    }
    if (code == 4) return static_cast<float>(xml_to_float(text));
    if (code == 7) {
        if (normalize) return xml_to_datetime(text);
        const QDateTime v = QLocale().toDateTime(text.trimmed(), QLocale::ShortFormat);
        if (!v.isValid()) return xml_to_datetime(text);
        return v;
    }
    // The range is tested in 64 bits before each narrowing cast, so apart from Integer the cast
    // does not change the value.
    switch (code) {
    case 2:
        return static_cast<short>(text_to_integer(text, -32768, 32767));
    // The accepted range runs from -2147483648 to 4294967295; both -1 and 4294967295 give -1.
    case 3:
        // Integer; unsigned 32-bit values as written by unsigned properties wrap.
        return static_cast<int>(static_cast<std::uint32_t>(text_to_integer(text, INT32_MIN, UINT32_MAX)));
    case 16:
        return static_cast<int>(text_to_integer(text, -128, 127));
    case 17:
        return static_cast<int>(text_to_integer(text, 0, 255));
    case 18:
        return static_cast<int>(text_to_integer(text, 0, 65535));
    case 19:
        return static_cast<uint>(text_to_integer(text, 0, UINT32_MAX));
    case 20:
        return static_cast<qlonglong>(text_to_integer(text, std::numeric_limits<qint64>::min(),
                                                      std::numeric_limits<qint64>::max()));
    case 11: {
        const QString t = text.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        // Numbers count as booleans as well: "0" is false, "1" and "-1" are true, and other words
        // throw.
        return text_to_integer(t, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) != 0;
    }
    case 0x100:
        // An 8-bit string: what Latin-1 cannot hold does not survive.
        return QString::fromLatin1(text.toLatin1());
    default:
        return text;
    }
}

// ---------------------------------------------------------------- Base64

QString base64_encode_text(const QByteArray& bytes)
{
    const QByteArray plain = bytes.toBase64();
    QString out;
    out.reserve(plain.size() + plain.size() / 76 * 2 + 2);
    // The line break comes after every full 76 characters, even at the very end: 57 bytes give
    // exactly 76 characters followed by a break. The decoder skips such breaks.
    for (qsizetype i = 0; i < plain.size(); ++i) {
        out += QChar::fromLatin1(plain[i]);
        if ((i + 1) % 76 == 0) out += QStringLiteral("\r\n");
    }
    return out;
}

QByteArray base64_decode_text(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    // Collects up to four 6-bit values; n counts them and pads counts the "=" seen since.
    int group[4];
    int n = 0;
    int pads = 0;
    // A group of n values yields n - 1 bytes, so a single leftover value yields none. For "TQ=="
    // the values are 19 and 16, and 19 * 4 + 1 gives the one byte 77.
    auto flush = [&]() {
        if (n >= 2) out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
        if (n >= 3) out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
        if (n >= 4) out += static_cast<char>(((group[2] & 3) << 6) | group[3]);
        n = 0;
        pads = 0;
    };
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int v;
        if (u >= 'A' && u <= 'Z') v = u - 'A';
        else if (u >= 'a' && u <= 'z') v = u - 'a' + 26;
        else if (u >= '0' && u <= '9') v = u - '0' + 52;
        else if (u == '+') v = 62;
        else if (u == '/') v = 63;
        else if (u == '=') {
            // "=" ends the group's bytes.
            if (n > 0 && ++pads + n == 4) flush();
            // A "=" outside a group is ignored. Inside one, values and pads have to add up to four
            // before the group is closed, so the second "=" of "TQ==" triggers the flush.
            continue;
        } else
            continue;
        if (pads > 0) flush();  // data after a short group starts a new one
        group[n++] = v;
        if (n == 4) flush();
    }
    // Input that ends without its padding still delivers its bytes: "TQ" gives the same byte as
    // "TQ==".
    if (n > 0) flush();
    return out;
}

// ---------------------------------------------------------------- the document

namespace {

const QString default_encoding = QStringLiteral("ISO-8859-1");

// Attributes of the XML declaration, in document order.
QList<std::pair<QString, QString>> declaration_of(const QDomDocument& doc)
{
    QList<std::pair<QString, QString>> attrs;
    const QDomNode first = doc.firstChild();
    // The declaration counts only as the very first node; otherwise the list stays empty and
    // callers fall back to their defaults.
    if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml")) return attrs;
    // The DOM keeps the declaration as one raw text, so it is split here. The back reference makes
    // a value end at the same kind of quote that opened it, so the other kind may occur inside.
    static const QRegularExpression re(QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*([\"'])(.*?)\\2"));
    auto it = re.globalMatch(first.toProcessingInstruction().data());
    while (it.hasNext()) {
        const auto m = it.next();
        attrs.append({m.captured(1), m.captured(3)});
    }
    return attrs;
}

QString declaration_value(const QDomDocument& doc, const QString& key)
{
    for (const auto& [k, v] : declaration_of(doc))
        if (k == key) return v;
    return {};
}

void set_declaration_value(QDomDocument& doc, const QString& key, const QString& value)
{
    auto attrs = declaration_of(doc);
    // XML requires the version in front, so a new declaration starts with it. Setting an encoding
    // on a document without a declaration gives version="1.0" followed by the encoding.
    if (attrs.isEmpty()) attrs.append({QStringLiteral("version"), QStringLiteral("1.0")});
    bool found = false;
    for (auto& [k, v] : attrs)
        if (k == key) {
            v = value;
            found = true;
        }
    if (!found) attrs.append({key, value});
    QStringList parts;
    for (const auto& [k, v] : attrs) parts << QStringLiteral("%1=\"%2\"").arg(k, v);
    // The text is rebuilt as a whole, so the other attributes keep their values and order while
    // the quotes become double ones. An existing declaration is replaced, since a document may
    // have just one and it must come first.
    const QDomProcessingInstruction pi = doc.createProcessingInstruction(QStringLiteral("xml"), parts.join(u' '));
    const QDomNode first = doc.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        doc.replaceChild(pi, first);
    else
        doc.insertBefore(pi, first);
}

// Deep nesting would overflow the stack of the recursive document code; setup files are a
// dozen levels deep.
constexpr int max_depth = 200;

bool check_depth(QXmlStreamReader& reader, QString* error)
{
    // Counts the open elements: 200 nested ones pass, the 201st stops the reading. The reader
    // builds no tree and needs no recursion, and because it runs to the end it also reports
    // malformed input.
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > max_depth) {
            if (error) *error = QStringLiteral("elements nested too deeply");
            return false;
        }
        if (token == QXmlStreamReader::EndElement) --depth;
    }
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)")
                         .arg(reader.errorString())
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber());
        return false;
    }
    return true;
}

template <typename Source>
bool parse_into(QDomDocument& doc, const Source& source, QString* error)
{
    // The source is read twice, first for the depth and then into the DOM; the order matters
    // because setContent is what the depth limit protects.
    QXmlStreamReader reader(source);
    if (!check_depth(reader, error)) return false;
    QDomDocument parsed;
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(source, &message, &line, &column)) {
        if (error) *error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    if (parsed.documentElement().isNull()) {
        if (error) *error = QStringLiteral("no root element");
        return false;
    }
    // The target is replaced only after everything has succeeded, so a failed load leaves the
    // previous document as it was.
    doc = parsed;
    return true;
}

} // namespace

QString TxsXMLSettings::Encoding() const
{
    // Even this getter creates the default document if there is none yet, because the settings are
    // stored in the XML declaration and not in fields of their own.
    fOwner->ensure_document();
    const QString e = declaration_value(fOwner->fXMLDoc, QStringLiteral("encoding"));
    return e.isEmpty() ? default_encoding : e;
}

void TxsXMLSettings::setEncoding(const QString& encoding)
{
    fOwner->ensure_document();
    const QString e = encoding.trimmed();
    set_declaration_value(fOwner->fXMLDoc, QStringLiteral("encoding"), e.isEmpty() ? default_encoding : e);
}

TxsStandaloneType TxsXMLSettings::Standalone() const
{
    fOwner->ensure_document();
    // A missing attribute compares unequal to "yes" and therefore counts as No.
    return declaration_value(fOwner->fXMLDoc, QStringLiteral("standalone")).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
               ? TxsStandaloneType::Yes
               : TxsStandaloneType::No;
}

void TxsXMLSettings::setStandalone(TxsStandaloneType standalone)
{
    fOwner->ensure_document();
    set_declaration_value(fOwner->fXMLDoc, QStringLiteral("standalone"),
                          standalone == TxsStandaloneType::Yes ? QStringLiteral("yes") : QStringLiteral("no"));
}

bool TxsXMLSettings::WellFormated() const { return fOwner->fIndent; }
void TxsXMLSettings::setWellFormated(bool on) { fOwner->fIndent = on; }

void TxsXMLSettings::Assign(const TxsXMLSettings& other)
{
    // Encoding and Standalone are copied through the setters, which write them into the
    // declaration of this owner's document; the content of that document is not touched.
    setEncoding(other.Encoding());
    setStandalone(other.Standalone());
    fXSNormalization = other.fXSNormalization;
    setWellFormated(other.WellFormated());
}

TXMLSerialize::TXMLSerialize() = default;
TXMLSerialize::~TXMLSerialize() = default;

void TXMLSerialize::ensure_document()
{
    // Callers may come here as often as they like: once a document is active, whether created or
    // loaded, nothing is overwritten. A new one gets its declaration first and then the empty
    // root.
    if (fActive) return;
    fActive = true;
    fXMLDoc = QDomDocument();
    set_declaration_value(fXMLDoc, QStringLiteral("encoding"), default_encoding);
    fXMLDoc.appendChild(fXMLDoc.createElement(QStringLiteral("classes")));
}

QDomDocument& TXMLSerialize::XMLData()
{
    ensure_document();
    return fXMLDoc;
}

QStringList TXMLSerialize::XMLText()
{
    ensure_document();
    // An indent of -1 makes Qt add no white space, so without fIndent most of the document may end
    // up in one line.
    QStringList lines = fXMLDoc.toString(fIndent ? 2 : -1).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // The text ends with a line break, which would otherwise show up as an extra empty line;
    // XMLBytes appends that last break again.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool TXMLSerialize::setXMLText(const QStringList& lines, QString* error)
{
    const QString text = lines.join(u'\n');
    if (!parse_into(fXMLDoc, text, error)) return false;
    fActive = true;
    return true;
}

QByteArray TXMLSerialize::XMLBytes()
{
    const QString text = XMLText().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QString encoding = fXMLSettings.Encoding();
    // The bytes have to match the encoding named in the declaration, so the name is read from
    // there. Latin-1 needs no encoder, and a name that QStringEncoder does not know falls through
    // to the 8-bit text below.
    if (encoding.compare(default_encoding, Qt::CaseInsensitive) != 0) {
        QStringEncoder encoder(encoding.toLatin1().constData());
        if (encoder.isValid()) return encoder.encode(text);
    }
    // 8-bit text: what Latin-1 cannot hold becomes "?".
    return text.toLatin1();
}

bool TXMLSerialize::setXMLBytes(const QByteArray& bytes, QString* error)
{
    if (!parse_into(fXMLDoc, bytes, error)) return false;
    fActive = true;
    return true;
}

// ---------------------------------------------------------------- exclusions

bool TXMLSerialize::del_class(const QString& class_name, bool colour) const
{
    // These are compared as full class names, ignoring case; the second list counts only in colour
    // mode. A result of true means that the object is left out.
    static const char* const always[] = {"TSizeConstraints", "TGlassFrame",   "TMargins",          "TPadding",
                                         "TTouchManager",    "Constrains",    "Tcontrolscrollbar", "TFont"};
    static const char* const in_colour[] = {"TSLScope", "TBitmap", "TStringList"};
    for (const char* c : always)
        if (class_name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    if (colour)
        for (const char* c : in_colour)
            if (class_name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TXMLSerialize::del_Prop(const QString& name) const
{
    // A name is dropped when one of these parts occurs anywhere in it, ignoring case: "Tab" covers
    // TabOrder, and "Orient" covers Orientation. A new property whose name happens to contain one
    // of them is dropped as well.
    static const char* const parts[] = {"Parent", "Align",       "help",     "Pitch",   "Orient",
                                        "Tab",    "Cursor",      "drag",     "transparent",
                                        "anchors", "bidimode",   "glow",     "hint",    "bevel"};
    for (const char* p : parts)
        if (name.contains(QLatin1String(p), Qt::CaseInsensitive)) return true;
    return false;
}

bool TXMLSerialize::check_samevalue(const QString& name, const QVariant&, const QVariant&) const
{
    // Defaults are not compared: every property that passes the name test is written.
    return !saveall && del_Prop(name);
}

// ---------------------------------------------------------------- saving

void TXMLSerialize::remove_old_entry(QDomNode parent, QObject* instance, const QString& name, bool reset)
{
    // A reset empties the whole parent, siblings of the object included, so there is no single
    // entry left to look for.
    if (reset) {
        while (!parent.firstChild().isNull()) parent.removeChild(parent.firstChild());
        return;
    }
    if (name.isEmpty()) return;
    const QString cls = class_name_of(instance);
    // Looks at the direct children alone. Class and name must both match, ignoring case, so
    // objects of different classes may share a name.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName().compare(QLatin1String("class"), Qt::CaseInsensitive) != 0) continue;
        if (e.attribute(QStringLiteral("classname")).compare(cls, Qt::CaseInsensitive) == 0 &&
            e.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0) {
            parent.removeChild(e);
            // The loop has to end here, because a removed element no longer has a next sibling to
            // go on with.
            return;
        }
    }
}

QDomElement TXMLSerialize::SaveObject(QObject* instance, const QString& node_name, QDomNode parent, bool reset)
{
    if (!instance) return {};
    ensure_document();
    // A given name wins; without one, a component is saved under its object name. Other objects
    // have no name to fall back on, and for them nothing is written.
    const QString name = !node_name.isEmpty() ? node_name : is_component(instance) ? instance->objectName() : QString();
    if (parent.isNull()) parent = fXMLDoc.documentElement();
    if (parent.isNull()) return {};
    remove_old_entry(parent, instance, name, reset);
    if (name.isEmpty()) return {};
    return write_object_element(parent, instance, name);
}

QDomElement TXMLSerialize::SaveComponent(QObject* component, const QString& node_name, QDomNode parent, bool reset)
{
    // The mode depends on whether a callback is set, and it is fixed before saving because
    // write_object_element and write_property read it.
    checkcol = static_cast<bool>(Oncheckcolor);
    if (!component) return {};
    // In colour mode this return comes before the owned components are visited, so leaving out a
    // component leaves out everything below it.
    if (checkcol && del_class(class_name_of(component), true)) return {};
    QDomElement element = SaveObject(component, node_name, parent, reset);
    const QList<QObject*> owned = owned_components(component);
    if (!element.isNull() && !owned.isEmpty()) {
        QDomElement components = fXMLDoc.createElement(QStringLiteral("components"));
        element.appendChild(components);
        // The children go into a fresh container under their own object names. Passing reset on
        // would let each child clear away the siblings saved before it.
        for (QObject* c : owned) SaveComponent(c, {}, components, false);
    }
    return element;
}

namespace {

QDomElement append_property(QDomDocument& doc, QDomElement& properties, const QString& name, const QString& type)
{
    QDomElement p = doc.createElement(QStringLiteral("property"));
    p.setAttribute(QStringLiteral("name"), name);
    p.setAttribute(QStringLiteral("type"), type);
    properties.appendChild(p);
    // The returned handle shares its node with the tree, so attributes and text set afterwards
    // still reach the document.
    return p;
}

void set_text(QDomDocument& doc, QDomElement& element, const QString& text)
{
    // Empty text adds no node, so an empty value shows as a property element without content.
    if (!text.isEmpty()) element.appendChild(doc.createTextNode(text));
}

// Value of a property as the serializer writes it (ordinals as int, sets as their bits).
QVariant read_value(const QObject* object, const Prop& p)
{
    // Going through 32 unsigned bits makes large unsigned values wrap instead of fail: 4294967295
    // is written as -1, which text_to_value reads back as the same bits.
    if (p.kind == Kind::ordinal || p.kind == Kind::set) {
        qint64 v = 0;
        if (!read_int(object, p.meta, v)) return {};
        return static_cast<int>(static_cast<std::uint32_t>(v));
    }
    // A float is widened to double and shows its binary rest: 0.1f is written as
    // 0.100000001490116.
    if (p.kind == Kind::floating) return p.meta.read(object).toDouble();
    if (p.kind == Kind::int64) return p.meta.read(object).toLongLong();
    return p.meta.read(object);
}

QByteArray picture_bytes(const QVariant& value)
{
    QImage image = value.metaType().id() == QMetaType::QPixmap ? value.value<QPixmap>().toImage() : value.value<QImage>();
    QByteArray bytes;
    // A picture without content gives no bytes, which leaves an empty CDATA section in the
    // document.
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

QDomElement TXMLSerialize::write_object_element(QDomNode parent, QObject* object, const QString& name)
{
    // The start callback runs before anything is created and therefore gets a null element. If it
    // asks to skip, the document stays unchanged and no end callback follows.
    bool skip = false;
    if (OnStartObjectSave) OnStartObjectSave(*this, object, name, QDomElement(), skip);
    if (skip) return {};
    QDomElement element = fXMLDoc.createElement(QStringLiteral("class"));
    element.setAttribute(QStringLiteral("classname"), class_name_of(object));
    element.setAttribute(QStringLiteral("name"), is_component(object) ? object->objectName() : name);
    parent.appendChild(element);
    // From here until removeLast the object counts as being written; a part that refers back to it
    // is left out instead of recursing without end. A new return in between would have to remove
    // the entry too.
    fPath.append(object);

    const QList<Prop> props = published_properties(object, StorageOptions & soSortProperties);
    if (!props.isEmpty()) {
        QDomElement properties = fXMLDoc.createElement(QStringLiteral("properties"));
        element.appendChild(properties);
        auto* widget = qobject_cast<QWidget*>(object);
        // The parent is stored by its object name alone, as a property of the type "Special".
        // Colour mode leaves it out.
        if ((StorageOptions & soStoreParentInfo) && !checkcol && widget) {
            if (QWidget* parent_widget = parent_control(widget)) {
                QDomElement p = append_property(fXMLDoc, properties, QStringLiteral("Parent"), QStringLiteral("Special"));
                p.setAttribute(QStringLiteral("class"), QStringLiteral("TWinControl"));
                set_text(fXMLDoc, p, parent_widget->objectName());
            }
        }
        for (const Prop& prop : props) write_property(properties, object, prop);
    }

    // Special data.
    QList<QObject*> items;
    if ((SpecialClasses & scTCollection) && collection_items(object, items)) {
        QDomElement custom = fXMLDoc.createElement(QStringLiteral("customdata"));
        element.appendChild(custom);
        // The number is the position in the collection, so a skipped item leaves a gap: with item
        // 1 missing, Item_0 is followed by Item_2.
        for (int i = 0; i < items.size(); ++i)
            if (items[i] && !fPath.contains(items[i])) write_object_element(custom, items[i], QStringLiteral("Item_%1").arg(i));
    }

    fPath.removeLast();
    if (OnEndObjectSave) OnEndObjectSave(*this, object, name, element);
    return element;
}

void TXMLSerialize::write_property(QDomElement& properties, QObject* object, const Prop& prop)
{
    const QString& name = prop.name;
    const bool object_kind = prop.kind == Kind::object || prop.kind == Kind::stringlist || prop.kind == Kind::picture;
    if (prop.kind == Kind::other) return;
    // In colour mode plain values take this short way, without the property callbacks and the name
    // test. Objects, lists and pictures go on below, since colours may be found inside them.
    if (checkcol && !object_kind) {
        if (prop.kind == Kind::enumeration || prop.kind == Kind::boolean) return;
        QVariant value = read_value(object, prop);
        // Just values written as Integer are offered to the callback, which sets found for those
        // to be kept. The type name is worked out after that call.
        if (variant_code(value) != 3) return;
        bool found = false;
        Oncheckcolor(value, name, found);
        if (!found) return;
        QDomElement p = append_property(fXMLDoc, properties, name, type_name_of(variant_code(value)));
        set_text(fXMLDoc, p, value_to_text(value, fXMLSettings.XSNormalization()));
        return;
    }
    bool skip = false;
    if (OnStartPropertySave) OnStartPropertySave(*this, object, object->objectName(), name, skip);
    if (skip) return;

    switch (prop.kind) {
    case Kind::enumeration:
    case Kind::boolean: {
        if (check_samevalue(name, {}, {})) return;
        QString key;
        if (prop.kind == Kind::boolean) {
            key = prop.meta.read(object).toBool() ? QStringLiteral("True") : QStringLiteral("False");
        } else {
            qint64 v = 0;
            read_int(object, prop.meta, v);
            // A value without a name in the enumeration, such as a combination of flags, has no
            // key and is written as its number.
            const char* k = prop.meta.enumerator().valueToKey(static_cast<int>(v));
            key = k ? QString::fromLatin1(k) : QString::number(v);
        }
        QDomElement p = append_property(fXMLDoc, properties, name, QStringLiteral("Enumeration"));
        set_text(fXMLDoc, p, key);
        return;
    }
    case Kind::object: {
        QObject* part = prop.meta.read(object).value<QObject*>();
        if (!part) return;
        const bool link = is_linked_part(object, part);
        const QString cls = class_name_of(part);
        if (del_class(cls, checkcol)) return;
        // A link is stored by class and object name and is not followed, so the other component's
        // content does not appear twice.
        if (link) {
            if (!(StorageOptions & soIncludeObjectLinks)) return;
            QDomElement p = append_property(fXMLDoc, properties, name, QStringLiteral("ObjectLink"));
            p.setAttribute(QStringLiteral("class"), cls);
            set_text(fXMLDoc, p, part->objectName());
            return;
        }
        // If A holds B and B refers back to A, the path is A, B when that reference is reached,
        // and it is dropped here.
        if (fPath.contains(part)) return;
        QDomElement p = append_property(fXMLDoc, properties, name, QStringLiteral("Object"));
        p.setAttribute(QStringLiteral("class"), cls);
        write_object_element(p, part, name);
        return;
    }
    case Kind::stringlist:
    case Kind::picture: {
        const bool list = prop.kind == Kind::stringlist;
        const QString& cls = list ? stringlist_class : picture_class;
        if (del_class(cls, checkcol)) return;
        QDomElement p = append_property(fXMLDoc, properties, name, QStringLiteral("Object"));
        p.setAttribute(QStringLiteral("class"), cls);
        // Lists and pictures are values and not QObjects, so the callbacks get a null object and
        // have to go by the name. After a skip the property element stays, but without content.
        bool skip_object = false;
        if (OnStartObjectSave) OnStartObjectSave(*this, nullptr, name, QDomElement(), skip_object);
        if (skip_object) return;
        QDomElement element = fXMLDoc.createElement(QStringLiteral("class"));
        element.setAttribute(QStringLiteral("classname"), cls);
        element.setAttribute(QStringLiteral("name"), name);
        p.appendChild(element);
        const QVariant value = prop.meta.read(object);
        if (list && (SpecialClasses & scTStrings)) {
            QDomElement custom = fXMLDoc.createElement(QStringLiteral("customdata"));
            element.appendChild(custom);
            // Every line gets its break, the last one too, so a list with one empty line differs
            // from an empty list.
            QString text;
            for (const QString& line : value.toStringList()) text += line + QStringLiteral("\r\n");
            QDomElement t = append_property(fXMLDoc, custom, QStringLiteral("Text"), QStringLiteral("String"));
            set_text(fXMLDoc, t, text);
        } else if (!list && (SpecialClasses & scTBitmap)) {
            QDomElement custom = fXMLDoc.createElement(QStringLiteral("customdata"));
            element.appendChild(custom);
            custom.appendChild(fXMLDoc.createCDATASection(base64_encode_text(picture_bytes(value))));
        }
        if (OnEndObjectSave) OnEndObjectSave(*this, nullptr, name, element);
        return;
    }
    default: {
        const QVariant value = read_value(object, prop);
        // The value is read before the test, but the name and saveall alone decide; a value equal
        // to its default is still written.
        if (check_samevalue(name, {}, value)) return;
        QDomElement p = append_property(fXMLDoc, properties, name, type_name_of(variant_code(value)));
        set_text(fXMLDoc, p, value_to_text(value, fXMLSettings.XSNormalization()));
        return;
    }
    }
}

bool TXMLSerialize::is_linked_part(const QObject* object, const QObject* part)
{
    // A component is a link unless it is an unnamed part owned by the object.
    if (!is_component(part)) return false;
    // A part with another owner, or with none, is saved as a link. For one owned by the object
    // itself, the lookup by name decides.
    if (owner_of(part) != object) return true;
    return find_component(object, part->objectName()) != nullptr;
}
