/*
 * Saves and loads the properties of chosen components as XML setup files and applies colour
 * schemes to them. Callers collect components in comparr with add_arr and then run a save, load or
 * colour pass over that list; the single-component calls replace the list first. Each pass builds
 * its own TXMLSerialize, so no document is carried from one to the next. The integer results are 0
 * for success, -1 for a missing setup file and -2 for a failure, which is also told through the
 * shared static report function.
 */
#include "foundation/xml/k_xmlser.h"

#include "foundation/ui/bk_omess.h"
#include "foundation/xml/k_XMLSerialize.h"
#include "foundation/xml/k_owner.h"
#include "platform/flatpanel/vcl_types.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include "platform/files/whole_file.h"
#include <QWidget>

Txmlser xmlser;

// Before a message window exists, a report is dropped without notice; the caller still has the
// result code.
std::function<void(const QString&, const QString&)> Txmlser::report = [](const QString& title, const QString& text) {
    if (omessage) omessage->show(title, text);
};
std::function<bool(QIODevice&)> Txmlser::before_commit;

namespace {

// Setup files are a few hundred kilobytes at most, pictures included.
constexpr qint64 max_file_size = 64LL * 1024 * 1024;

const QString setup_title = QStringLiteral("Setup file");
const QString colour_title = QStringLiteral("Colour file");

// What a failed save names: "diagram settings not saved to ...".
QString what_of(const QString& title)
{
    return title == colour_title ? QStringLiteral("colour scheme") : QStringLiteral("diagram settings");
}

QString with_xml_extension(const QString& name)
{
    // Only the last part of the path is examined: "dir.v2/plan" becomes "dir.v2/plan.xml", while
    // "plan.cfg" is kept.
    return QFileInfo(name).fileName().contains(u'.') ? name : name + QStringLiteral(".xml");
}

struct colour_row {
    // With 0xFF in the top byte the value is negative as a signed 32-bit number, which is how
    // style_colour tells a style colour from a plain one.
    std::uint32_t value;
    std::optional<std::uint32_t> fixed;  // resolved colour that does not follow the style
};

// The first row whose value matches wins, so rows 25 and 26 never apply.
constexpr colour_row colour_rows[31] = {
    {0xFF000015, {}},       {0xFF000016, 0xDCDCDC}, {0xFF00000A, {}},       {0xFF00000F, 0xE9E9E9},
    {0xFF000014, {}},       {0xFF000010, 0x808080}, {0xFF000012, {}},       {0xFF000009, {}},
    {0xFF000011, {}},       {0xFF00000D, {}},       {0xFF00000E, {}},       {0xFF00000B, {}},
    {0xFF000003, {}},       {0xFF000013, {}},       {0xFF000018, {}},       {0xFF000017, {}},
    {0xFF000004, {}},       {0xFF000007, {}},       {0xFF000000, {}},       {0xFF000005, {}},
    {0xFF000006, {}},       {0xFF000008, {}},       {0x808080, 0xA0A0A0},   {0xA4A0A0, 0xA0A0A0},
    {0xC0C0C0, {}},         {0x808080, {}},         {0xC0C0C0, 0xE6E6E6},   {0xC0DCC0, {}},
    {0xF0CAA6, {}},         {0xF0FBFF, 0xE6E6E6},   {0xFFFFFF, {}},
};

} // namespace

std::optional<std::int32_t> style_colour(std::int32_t colour)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    // Plain colours do not depend on the style and come back unchanged.
    if (colour >= 0) return colour;
    const auto u = static_cast<std::uint32_t>(colour);
    // Accepts 0xFF000000 to 0xFF00001E. 0xFF00000F has index 15 and is resolved; 0xFF00001F has
    // index 31 and gives no colour.
    if ((u & 0xFFFFFF00u) != 0xFF000000u || (u & 0xFF) > 30) return std::nullopt;
    return sonavix::to_tcolor(sonavix::to_qcolor(colour));
}

xml_reports::xml_reports() : saved_(Txmlser::report)
{
    // Texts are gathered instead of shown, and titles are dropped. The function holds this
    // object's address, so the destructor must put the old one back. Nested collectors have to end
    // in reverse order, or an outdated function is restored.
    Txmlser::report = [this](const QString&, const QString& text) { texts_ << text; };
}

xml_reports::~xml_reports() { Txmlser::report = saved_; }

QString xml_reports::text() const { return texts_.join(QStringLiteral("\r\r")); }

void install_colour_scheme()
{
    // Each call replaces the selection in the global xmlser, so entries collected there before are
    // gone. The empty file name selects the style's colours.
    omessage_tool::scheme_hook = [](QWidget* window) { xmlser.colors_comp(window, QString(), false); };
}

void Txmlser::clear_arr()
{
    comparr.clear();
    compol = 0;
}

void Txmlser::add_arr(QObject* acomp, bool aselber)
{
    // compol repeats the list's size and has to change together with it. A null component may be
    // added; the passes skip it.
    comparr.append(comp_rec{aselber, acomp});
    compol = static_cast<int>(comparr.size());
}

// Saving and loading share these settings, so both treat lists, collections and pictures alike. As
// errors in single properties are ignored, one bad value in a file does not stop the rest from
// loading.
void Txmlser::setup_serializer(TXMLSerialize& s)
{
    s.saveall = false;
    s.Oncheckcolor = nullptr;
    s.SpecialClasses = scTStrings | scTCollection | scTBitmap;
    s.XMLSettings().setWellFormated(true);
    // Defaults are not reset on load.
    s.StorageOptions = soIncludeObjectLinks | soSortProperties | soIgnoreSetPropertyError | soStoreParentInfo;
}

// A form stands for itself with all it owns. Any other entry stands for itself when selber is
// set, and for the controls of its owner that lie, at any depth, on it.
template <typename F> void Txmlser::for_each_selected(const comp_rec& rec, F f)
{
    QObject* comp = rec.comp;
    if (!comp) return;
    if (auto* w = qobject_cast<QWidget*>(comp); w && w->isWindow()) {
        f(comp);
        return;
    }
    // An exception from this call is not caught here and ends the caller's whole pass, unlike one
    // from the controls visited below.
    if (rec.selber) f(comp);
    QObject* owner = owner_of(comp);
    if (!owner) return;
    for (QObject* owned : owned_components(owner)) {
        try {
            auto* control = qobject_cast<QWidget*>(owned);
            if (!control) continue;
            // Climbs from the control until it meets the entry or its owner, comparing names. For
            // a button on Panel2, itself on the entry Panel1, the climb passes Panel2, reaches
            // Panel1 and selects the button; Panel2 is selected in its own turn.
            for (QWidget* p = parent_control(control); p; p = parent_control(p)) {
                if (p->objectName() == owner->objectName()) break;
                if (p->objectName() == comp->objectName()) {
                    f(owned);
                    break;
                }
            }
        } catch (const std::exception&) {
            // One control that fails is skipped; the others are still examined.
        }
    }
}

bool Txmlser::read_file(const QString& file, QByteArray& data, const QString& title)
{
    QFile f(file);
    QString why;
    // The size is tested before anything is read, so an oversized file takes no memory. A file
    // that does not exist has size 0 and fails at open.
    if (f.size() > max_file_size)
        why = QStringLiteral("file too large");
    else if (!f.open(QIODevice::ReadOnly))
        why = f.errorString();
    else
        data = f.readAll();
    if (why.isEmpty()) return true;
    report(title, QStringLiteral("%1 not read:\r%2\rcurrent values kept").arg(file, why));
    return false;
}

bool Txmlser::load_into(TXMLSerialize& s, const QByteArray& data, const QString& source, const QString& title)
{
    QString why;
    // Tested again because load_arr_data also accepts bytes that did not come through read_file.
    if (data.size() > max_file_size)
        why = QStringLiteral("file too large");
    else if (!s.setXMLBytes(data, &why))
        why = QStringLiteral("no valid XML: ") + why;
    else if (s.XMLData().documentElement().tagName() != QLatin1String("classes"))
        why = QStringLiteral("not a setup file");
    // Nothing has been set on any component up to here, so a refusal leaves all current values in
    // place.
    if (why.isEmpty()) return true;
    report(title, QStringLiteral("%1 not read:\r%2\rcurrent values kept").arg(source, why));
    return false;
}

bool Txmlser::write_document(TXMLSerialize& s, const QString& file, const QString& title)
{
    sonavix::WholeFile f(file);
    bool ok = f.open() && f.write(s.XMLBytes());
    // Runs after the data is written and before commit, so the hook can examine the device and
    // still veto the save by returning false.
    if (ok && before_commit && !before_commit(f.device())) {
        f.cancel();
        report(title, sonavix::not_saved_text(what_of(title), file, QStringLiteral("Input/output error")));
        return false;
    }
    if (ok && f.commit())
        return true;
    report(title, sonavix::not_saved_text(what_of(title), file, f.why()));
    return false;
}

int Txmlser::Save_arr(const QString& afilename)
{
    const QString file = with_xml_extension(afilename);
    TXMLSerialize s;
    setup_serializer(s);
    try {
        // The document is completed in memory before the file is opened. If a component fails to
        // save, the target file is not touched.
        const QDomElement root = s.XMLData().documentElement();
        for (const comp_rec& rec : comparr)
            for_each_selected(rec, [&](QObject* c) { s.SaveComponent(c, c->objectName(), root, false); });
    } catch (const std::exception& e) {
        report(setup_title, sonavix::not_saved_text(what_of(setup_title), file, QString::fromLocal8Bit(e.what())));
        return -2;
    }
    return write_document(s, file, setup_title) ? 0 : -2;
}

int Txmlser::load_arr(const QString& afilename)
{
    const QString file = with_xml_extension(afilename);
    // A missing file is told by -1 alone, without a report, so callers can treat it as the normal
    // case of nothing saved yet.
    if (!QFileInfo(file).isFile()) return -1;
    QByteArray data;
    if (!read_file(file, data, setup_title)) return -2;
    return load_arr_data(data, file);
}

int Txmlser::load_arr_data(const QByteArray& data, const QString& source)
{
    TXMLSerialize s;
    setup_serializer(s);
    if (!load_into(s, data, source, setup_title)) return -2;
    try {
        // The null node makes the serializer look each component up by name anywhere in the
        // document. After an exception the components already loaded keep their new values, which
        // is why the report says "not read completely".
        for (const comp_rec& rec : comparr)
            for_each_selected(rec, [&](QObject* c) { s.LoadComponent(c, c->objectName(), QDomNode()); });
    } catch (const std::exception& e) {
        report(setup_title, QStringLiteral("%1 not read completely:\r%2").arg(source, QString::fromLocal8Bit(e.what())));
        return -2;
    }
    return 0;
}

int Txmlser::Save_comp(QObject* acomp, const QString& afilename, bool aselber)
{
    clear_arr();
    add_arr(acomp, aselber);
    // Without a file name the component's name is used: "Form1" is saved as "Form1.xml".
    return Save_arr(afilename.isEmpty() && acomp ? acomp->objectName() : afilename);
}

int Txmlser::load_comp(QObject* acomp, const QString& afilename)
{
    clear_arr();
    add_arr(acomp, true);
    return load_arr(afilename.isEmpty() && acomp ? acomp->objectName() : afilename);
}

int Txmlser::colors_comp(QObject* acomp, const QString& afilename, bool save)
{
    clear_arr();
    add_arr(acomp, true);
    return colors_arr(afilename, save);
}

int Txmlser::colors_arr(const QString& afilename, bool save)
{
    // Rebuilt on every pass, so a change of style since the last one is taken up.
    build_colour_table();
    TXMLSerialize s;
    setup_serializer(s);
    s.Oncheckcolor = [this](QVariant& value, const QString& name, bool& found) { check_colour(value, name, found); };
    try {
        if (!afilename.isEmpty() && QFileInfo(afilename).isFile()) {
            // Every property the file holds is set, not only colours.
            QByteArray data;
            if (!read_file(afilename, data, colour_title) || !load_into(s, data, afilename, colour_title)) return -2;
            // Entries are loaded directly with what they own, not through for_each_selected, so
            // selber has no effect on colours.
            for (const comp_rec& rec : comparr)
                if (rec.comp) s.LoadComponent(rec.comp, rec.comp->objectName(), QDomNode());
            return 0;
        }
        // No file: the style's colours, through a colour-only save and a load of it.
        const QDomElement root = s.XMLData().documentElement();
        for (const comp_rec& rec : comparr) {
            if (!rec.comp) continue;
            s.SaveComponent(rec.comp, rec.comp->objectName(), root, false);
            s.LoadComponent(rec.comp, rec.comp->objectName(), QDomNode());
        }
    } catch (const std::exception& e) {
        report(colour_title, QStringLiteral("%1:\r%2").arg(afilename, QString::fromLocal8Bit(e.what())));
        return -2;
    }
    // Reached only when no file of that name existed, since an existing one was loaded above. A
    // colour file is therefore created here but not overwritten.
    if (save && !afilename.isEmpty()) return write_document(s, afilename, colour_title) ? 0 : -2;
    return 0;
}

void Txmlser::build_colour_table()
{
    for (std::size_t i = 0; i < colour_table.size(); ++i) {
        const auto value = static_cast<std::int32_t>(colour_rows[i].value);
        // The fallback when a row has no fixed colour and the style gives none, as without a GUI
        // application: the value then maps to itself.
        std::int32_t resolved = value;
        if (colour_rows[i].fixed)
            resolved = static_cast<std::int32_t>(*colour_rows[i].fixed);
        else if (const auto c = style_colour(value))
            resolved = *c;
        colour_table[i] = {value, resolved};
    }
}

void Txmlser::check_colour(QVariant& value, const QString& name, bool& found) const
{
    found = false;
    const std::int32_t v = value.toInt();
    // Only the first row with this value counts: 0x808080 becomes 0xA0A0A0, and its second row is
    // not reached.
    for (const auto& [colour, resolved] : colour_table) {
        if (colour != v) continue;
        // The style must know the colour; its answer here is not used.
        if (style_colour(colour)) {
            value = resolved;
            found = true;
        }
        break;
    }
    // A value outside the table still counts as a colour when the property's name says so: a
    // "BackColor" of 0x123456 is reported as found and left unchanged.
    if (!found) found = name.contains(QLatin1String("color"), Qt::CaseInsensitive);
}
