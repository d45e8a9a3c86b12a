// Loading side of TXMLSerialize: finds the element written for an object and sets the
// object's properties from it. Objects are never created; what has no object is ignored.
#include "foundation/xml/k_XMLSerialize.h"

#include "foundation/xml/k_owner.h"
#include "foundation/xml/xml_props.h"

#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPixmap>
#include <QWidget>

using namespace xmlprops;

namespace {

// Pictures in setup files are glyphs and logos; four million pixels (2048 x 2048) is far
// beyond any of them, and a save holds several copies of each picture at once.
constexpr qint64 max_picture_pixels = 4LL * 1024 * 1024;

// Keywords of the file format are matched without regard to case, so "true", "True" and "TRUE" all
// count as one.
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// First "class" element, in document order (each element before its children), whose "name"
// is exactly name.
QDomElement find_named_element(const QDomElement& root, const QString& name)
{
    // An explicit stack takes the place of recursion, so a deeply nested file cannot exhaust the
    // call stack here.
    QList<QDomElement> stack{root};
    while (!stack.isEmpty()) {
        const QDomElement e = stack.takeLast();
        if (e.tagName() == QLatin1String("class") && e.attribute(QStringLiteral("name")) == name) return e;
        QList<QDomElement> children;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) children.append(c);
        // Children go on in reverse because the last one pushed is taken first: for A, B the stack
        // holds B, A, and A with its whole subtree is visited before B.
        for (auto it = children.crbegin(); it != children.crend(); ++it) stack.append(*it);
    }
    return {};
}

// The text of an element holding text; null when it holds none.
QString value_of(const QDomElement& e)
{
    // The first child node alone decides. An element that begins with a child element counts as
    // holding no text, even when text follows.
    const QDomNode first = e.firstChild();
    if (first.isNull() || !(first.isText() || first.isCDATASection())) return {};
    const QString text = e.text();
    // Callers use isNull() to tell "no text here" from "a text that is empty", so an existing text
    // must not come back null.
    return text.isNull() ? QString(u""_qs) : text;
}

// Lines of a text: breaks are CR LF, LF or CR; a final break adds no empty line.
QStringList split_lines(const QString& text)
{
    // For example "a\r\n\nb\n" gives "a", "", "b": the second break closes an empty line, and the
    // last one leaves nothing pending to append.
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise be taken for a second break
            // and add an empty line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

// Records a property the file has dealt with. RestoreDefaultValues gets this list and leaves the
// names in it alone.
void add_done(QStringList& done, const QString& name)
{
    if (!done.contains(name, Qt::CaseInsensitive)) done.append(name);
}

// Used inside the try blocks of load_property, directly or through load_special_property, so the
// exception reaches set_property_error, which decides whether the load goes on.
[[noreturn]] void cannot_set()
{
    throw EXSSetPropertyException("XML Serializer. Cannot set property value");
}

void apply_parent_entry(QWidget* widget, const QString& text)
{
    // A window is never put into a control, and a control never into itself or its own children.
    if (widget->isWindow()) return;
    // A single name is looked up among the components of the widget's owner, a dotted path from a
    // root component down. Text that is no such path resolves to null and leaves the widget where
    // it is.
    auto* target = qobject_cast<QWidget*>(resolve_component_path(text, widget));
    if (!target || target == widget || widget->isAncestorOf(target)) return;
    if (parent_control(widget) == target) return;
    // The controls of a main window lie on its client area.
    if (auto* main = qobject_cast<QMainWindow*>(target); main && main->centralWidget()) target = main->centralWidget();
    // setParent hides a widget, so its state has to be taken first. isHidden is asked rather than
    // isVisible because a control on a form not yet shown is invisible without being hidden, and
    // must still appear with the form.
    const bool shown = !widget->isHidden();
    widget->setParent(target);
    if (shown) widget->show();
}

} // namespace

QDomElement TXMLSerialize::LoadObject(QObject* instance, const QString& node_name, QDomNode parent)
{
    if (!instance) return {};
    ensure_document();
    // A given node name wins; without one a component goes by its objectName. An object that is
    // neither has no name to search for, and nothing is loaded.
    const QString name = !node_name.isEmpty() ? node_name : is_component(instance) ? instance->objectName() : QString();
    if (name.isEmpty()) return {};
    if (parent.isNull()) {
        // Without a parent the whole document is searched, but by name alone. The match only
        // supplies the place to look: find_object_element then scans its siblings again and also
        // demands the right class. When there is no match, the children of the root element are
        // tried.
        const QDomElement found = find_named_element(fXMLDoc.documentElement(), name);
        parent = found.isNull() ? QDomNode(fXMLDoc.documentElement()) : found.parentNode();
    }
    return find_object_element(parent, instance, name);
}

QDomElement TXMLSerialize::LoadComponent(QObject* component, const QString& node_name, QDomNode parent)
{
    const QDomElement element = LoadObject(component, node_name, parent);
    // A component without an element ends this branch: the components it owns are not looked for
    // either.
    if (element.isNull()) return element;
    // Without a "components" child the owned components are looked for anywhere by name.
    const QDomElement components = element.firstChildElement(QStringLiteral("components"));
    for (QObject* owned : owned_components(component)) LoadComponent(owned, owned->objectName(), components);
    return element;
}

QDomElement TXMLSerialize::find_object_element(QDomNode parent, QObject* instance, const QString& name)
{
    if (parent.isNull() || !instance) return {};
    const QString cls = class_name_of(instance);
    // Direct "class" children alone are examined, and both class and name must fit. The first
    // match is loaded; later duplicates are ignored. The element is returned even when a handler
    // skipped its content.
    for (QDomElement e = parent.firstChildElement(QStringLiteral("class")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("class"))) {
        if (e.attribute(QStringLiteral("classname")).compare(cls, Qt::CaseInsensitive) == 0 &&
            e.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0) {
            load_object_element(e, instance, name);
            return e;
        }
    }
    return {};
}

void TXMLSerialize::load_object_element(QDomElement element, QObject* object, const QString& name)
{
    bool skip = false;
    if (OnStartObjectLoad) OnStartObjectLoad(*this, object, name, element, skip);
    // A skipped object gets no end event, so a handler cannot count on start and end coming in
    // pairs.
    if (skip) return;
    // fPath holds the objects being loaded, outermost first. Properties and collection items that
    // lead back to one of them are not entered, which stops objects referring to each other from
    // recursing without end. The object must therefore be on the path before its properties are
    // read.
    fPath.append(object);
    load_properties(element, object);
    load_special_data(element, object);
    fPath.removeLast();
    if (OnEndObjectLoad) OnEndObjectLoad(*this, object, name, element);
}

void TXMLSerialize::load_properties(QDomElement element, QObject* object)
{
    const QDomElement properties = element.firstChildElement(QStringLiteral("properties"));
    // An element without "properties" changes nothing, and no defaults are restored for it.
    if (properties.isNull()) return;
    const QList<Prop> props = published_properties(object, false);
    QStringList done;
    for (QDomElement entry = properties.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement())
        load_property(entry, object, props, done);
    // Has to follow the loop: done is complete only then, and a property missing from it would
    // lose the value just loaded.
    if (StorageOptions & soResetDefaultValues) RestoreDefaultValues(object, done);
}

// Applies one entry. The checks up to the start event decide whether the property may be touched
// at all; after that the entry's type selects the way in: into a part, through a link, by
// enumeration key, or by converted text. Failed conversions and writes end in set_property_error,
// and such a property does not enter done.
void TXMLSerialize::load_property(QDomElement entry, QObject* object, const QList<Prop>& props, QStringList& done)
{
    const QString name = entry.attribute(QStringLiteral("name")).trimmed();
    if (name.isEmpty()) return;
    const QString type = entry.attribute(QStringLiteral("type"));

    // For an object that is no widget this falls through, and "Parent" is treated as an ordinary
    // property.
    if (same(name, "Parent") && same(type, "Special")) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            const QString text = value_of(entry);
            if (!text.isNull()) apply_parent_entry(widget, text);
            add_done(done, name);
            return;
        }
    }
    // Only what saving writes may be set, nothing from the exclusion list, and no control is
    // renamed: its name makes its settings keys and is how it is found. The Name of a
    // collection item or another part is a display text and is read like any other.
    const Prop* prop = find_property(props, name);
    if (!prop || prop->kind == Kind::other) return;
    if (same(name, "Name") && (is_component(object) || object->isWidgetType())) return;
    if (prop->kind != Kind::object && check_samevalue(prop->name, {}, {})) return;
    // A part is changed through its own properties and the pointer to it stays, so a read-only
    // property is accepted here. Every other kind needs a WRITE accessor.
    const bool in_place = prop->kind == Kind::object && same(type, "Object");
    if (!in_place && !prop->meta.isWritable()) return;

    bool skip = false;
    if (OnStartPropertyLoad) OnStartPropertyLoad(*this, object, object->objectName(), prop->name, entry, skip);
    if (skip) return;

    if (same(type, "Object")) {
        try {
            if (prop->kind == Kind::object) {
                // The entry itself serves as the parent for the search, so the element inside it
                // must carry the part's class and the property's name. Linked parts are left out
                // because they are not stored as contents of this object.
                QObject* part = prop->meta.read(object).value<QObject*>();
                if (part && !is_linked_part(object, part) && !del_class(class_name_of(part), false) &&
                    !fPath.contains(part))
                    find_object_element(entry, part, prop->name);
            } else if (prop->kind == Kind::stringlist || prop->kind == Kind::picture) {
                load_special_property(entry, object, *prop);
            }
        } catch (const std::exception& e) {
            set_property_error(prop->name, entry, e);
            return;
        }
        // Counted as done even if no element matched or the part was passed over, so the defaults
        // step does not reset it.
        add_done(done, name);
        return;
    }

    try {
        const QString text = value_of(entry);
        // An entry without text sets nothing and is not counted as done.
        if (text.isNull()) return;
        if (same(type, "ObjectLink")) {
            if (prop->kind != Kind::object) cannot_set();
            // A link that is null now stays null, as the current target is also the reference from
            // which the path is resolved.
            QObject* current = prop->meta.read(object).value<QObject*>();
            // Names from a file are looked up only when they are names.
            if (!current || !is_component(current) || !is_component_path(text.trimmed())) return;
            QObject* target = resolve_component_path(text.trimmed(), current);
            // A valid path that leads to no component clears the link. The null has to carry the
            // property's own pointer type to be written.
            QVariant v = target ? QVariant::fromValue(target) : QVariant(prop->meta.metaType(), nullptr);
            if (!write_value(object, prop->meta, v)) cannot_set();
        } else if (same(type, "Enumeration")) {
            const QString key = text.trimmed();
            if (prop->kind == Kind::boolean) {
                if (!same(key, "True") && !same(key, "False")) cannot_set();
                if (!prop->meta.write(object, same(key, "True"))) cannot_set();
            } else if (prop->kind == Kind::enumeration) {
                // Keys are compared by name and the value is taken from the key found, since an
                // enumeration's values need not equal its positions. With keys A = 1 and B = 4,
                // the text "b" stops at i = 1 and writes 4.
                const QMetaEnum e = prop->meta.enumerator();
                int i = 0;
                while (i < e.keyCount() && !same(key, e.key(i))) ++i;
                if (i == e.keyCount() || !write_int(object, prop->meta, e.value(i))) cannot_set();
            } else {
                cannot_set();
            }
        } else {
            const QVariant v = text_to_value(text, type_code_of(type), fXMLSettings.XSNormalization());
            // These kinds are written as integers, so a value that does not convert to one is an
            // error and never becomes a silent 0.
            if (prop->kind == Kind::ordinal || prop->kind == Kind::set || prop->kind == Kind::enumeration) {
                bool ok = false;
                const qlonglong n = v.toLongLong(&ok);
                if (!ok || !write_int(object, prop->meta, n)) cannot_set();
            } else if (prop->kind == Kind::object || prop->kind == Kind::stringlist || prop->kind == Kind::picture) {
                cannot_set();
            } else if (!write_value(object, prop->meta, v)) {
                cannot_set();
            }
        }
        add_done(done, name);
    } catch (const std::exception& e) {
        set_property_error(prop->name, entry, e);
    }
}

// Handles string lists and pictures, which are plain values without a QObject of their own; the
// load events therefore get nullptr as the object. With no fitting element the property keeps its
// value.
void TXMLSerialize::load_special_property(QDomElement entry, QObject* object, const Prop& prop)
{
    const bool list = prop.kind == Kind::stringlist;
    const QString& cls = list ? stringlist_class : picture_class;
    QDomElement element;
    for (QDomElement e = entry.firstChildElement(QStringLiteral("class")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("class"))) {
        if (e.attribute(QStringLiteral("classname")).compare(cls, Qt::CaseInsensitive) == 0 &&
            e.attribute(QStringLiteral("name")).compare(prop.name, Qt::CaseInsensitive) == 0) {
            element = e;
            break;
        }
    }
    if (element.isNull()) return;
    bool skip = false;
    if (OnStartObjectLoad) OnStartObjectLoad(*this, nullptr, prop.name, element, skip);
    if (skip) return;
    const QDomElement custom = element.firstChildElement(QStringLiteral("customdata"));
    if (list && (SpecialClasses & scTStrings) && !custom.isNull()) {
        // The lines are stored as one text in the property named "Text"; without that entry the
        // list is left as it is.
        QDomElement text = custom.firstChildElement(QStringLiteral("property"));
        while (!text.isNull() && !same(text.attribute(QStringLiteral("name")), "Text")) text = text.nextSiblingElement();
        if (!text.isNull() && !prop.meta.write(object, split_lines(text.text()))) cannot_set();
    } else if (!list && (SpecialClasses & scTBitmap) && !custom.isNull() && !custom.firstChild().isNull()) {
        const QByteArray bytes = base64_decode_text(custom.firstChild().nodeValue());
        QImage image;
        // Data that decodes to nothing leaves the image null, and writing that null image below
        // empties the picture.
        if (!bytes.isEmpty()) {
            // The header's size is checked before pixels are allocated for it.
            QBuffer buffer(const_cast<QByteArray*>(&bytes));
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "BMP");
            const QSize size = reader.size();
            // The product is taken in 64 bits: 65536 x 65536 would overflow an int, but here gives
            // 4294967296 and is refused against the limit of 4194304.
            if (!size.isValid() || qint64(size.width()) * size.height() > max_picture_pixels) cannot_set();
            if (!reader.read(&image)) cannot_set();
        }
        QVariant value;
        if (prop.meta.metaType().id() == QMetaType::QPixmap) {
            // A QPixmap needs a running GUI application; without one the property is refused
            // before a pixmap is made.
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) cannot_set();
            value = QPixmap::fromImage(image);
        } else {
            value = image;
        }
        if (!prop.meta.write(object, value)) cannot_set();
    }
    if (OnEndObjectLoad) OnEndObjectLoad(*this, nullptr, prop.name, element);
}

void TXMLSerialize::set_property_error(const QString& property, QDomElement entry, const std::exception& error)
{
    // This option comes first, so with it set the handler is not even asked and the property keeps
    // its value. Otherwise an error no handler accepts is thrown out of the load.
    if (StorageOptions & soIgnoreSetPropertyError) return;
    bool handled = false;
    if (OnSetPropertyError) OnSetPropertyError(*this, property, entry, error, handled);
    if (!handled) throw EXSSetPropertyException("XML Serializer. Cannot set property value");
}

void TXMLSerialize::load_special_data(QDomElement element, QObject* object)
{
    if (!SpecialClasses) return;
    QList<QObject*> items;
    // Items are matched by position: the third one reads "Item_2". Elements beyond the last
    // existing item are ignored, and items without an element stay unchanged.
    if ((SpecialClasses & scTCollection) && collection_items(object, items)) {
        const QDomElement custom = element.firstChildElement(QStringLiteral("customdata"));
        if (custom.isNull()) return;
        for (int i = 0; i < items.size(); ++i)
            if (items[i] && !fPath.contains(items[i])) find_object_element(custom, items[i], QStringLiteral("Item_%1").arg(i));
    }
}

void TXMLSerialize::RestoreDefaultValues(QObject* instance, const QStringList& keep)
{
    if (!instance) return;
    for (const Prop& p : published_properties(instance, true)) {
        // Restricted to the simple kinds. Texts, objects, lists and pictures keep their values
        // even when they have a RESET accessor.
        if (p.kind != Kind::ordinal && p.kind != Kind::enumeration && p.kind != Kind::set && p.kind != Kind::boolean)
            continue;
        // A declared default is a RESET accessor.
        if (!p.meta.isResettable() || keep.contains(p.name, Qt::CaseInsensitive)) continue;
        p.meta.reset(instance);
    }
}
