/*
 * Lists and classifies the properties that the XML serializer stores, and moves their values in
 * and out of objects through Qt's meta-object system. published_properties climbs the class chain
 * to find where the Qt classes end, then pairs each property it keeps with the Kind that tells how
 * to write it. That Kind also shows which accessor fits: read_int and write_int work on integers,
 * sets and enumerations, write_value on values that a QVariant can convert. Nothing is kept
 * between calls, and failures come back as false, a null pointer or an empty list.
 */
#include "foundation/xml/xml_props.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <climits>
#include <cstring>

namespace xmlprops {

QString bare_class_name(const char* class_name)
{
    const QString name = QString::fromLatin1(class_name);
    // The last "::" counts, so nested scopes go too: "a::b::Tplot" gives "Tplot".
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

QString class_name_of(const QObject* object)
{
    // The meta-object is that of the object's run-time class, not of the pointer's type; a null
    // object gives an empty name.
    return object ? bare_class_name(object->metaObject()->className()) : QString();
}

bool is_qt_class(const QMetaObject* meta)
{
    const QString name = bare_class_name(meta->className());
    // The test goes by spelling alone: "QWidget" passes, "Queue" does not, and a program class
    // named like "QPlot" would count as Qt's and end the climb in published_properties.
    return name.size() >= 2 && name[0] == u'Q' && name[1].isUpper();
}

Kind kind_of(const QMetaProperty& property)
{
    // Sets must be tested first, because Qt's isEnumType is true for flags as well.
    if (property.isFlagType()) return Kind::set;
    if (property.isEnumType()) return Kind::enumeration;
    const QMetaType type = property.metaType();
    // Pointer types have ids of their own that the switch in kind_of_type does not list, so they
    // would end as other.
    if (type.flags() & QMetaType::PointerToQObject) return Kind::object;
    return kind_of_type(type.id());
}

Kind kind_of_type(int type_id)
{
    switch (type_id) {
    case QMetaType::Bool:
        return Kind::boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Kind::ordinal;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::floating;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Kind::int64;
    case QMetaType::QString:
        return Kind::string;
    case QMetaType::QDateTime:
        return Kind::datetime;
    case QMetaType::QVariant:
        return Kind::variant;
    case QMetaType::QStringList:
        return Kind::stringlist;
    case QMetaType::QImage:
    case QMetaType::QPixmap:
        return Kind::picture;
    default:
        return Kind::other;
    }
}

QList<Prop> published_properties(const QObject* object, bool sorted)
{
    QList<Prop> list;
    if (!object) return list;
    const QMetaObject* meta = object->metaObject();
    // Offset of the first property declared above the Qt classes.
    const QMetaObject* top = meta;
    const QMetaObject* first_ours = nullptr;
    // Example: for Tplot derived from Tbase derived from QWidget, the loop stops at QWidget with
    // first_ours at Tbase, whose offset skips the properties of QWidget and its bases.
    while (top && !is_qt_class(top)) {
        first_ours = top;
        top = top->superClass();
    }
    if (!first_ours) return list;
    const int first = first_ours->propertyOffset();
    // Indexes run from base to derived class, so a later property of the same name is the more
    // derived one.
    for (int i = first; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isReadable() || !p.isStored()) continue;
        Prop prop{p, kind_of(p), QString::fromLatin1(p.name())};
        // A redeclaration in a derived class replaces the base's entry.
        auto same = std::find_if(list.begin(), list.end(), [&](const Prop& q) {
            return q.name.compare(prop.name, Qt::CaseInsensitive) == 0;
        });
        // Replacing in place keeps the base's position, which matters when the list is not sorted.
        if (same != list.end())
            *same = prop;
        else
            list.append(prop);
    }
    if (sorted) {
        std::stable_sort(list.begin(), list.end(), [](const Prop& a, const Prop& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
    }
    return list;
}

const Prop* find_property(const QList<Prop>& list, const QString& name)
{
    for (const Prop& p : list)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    // A pointer returned above points into the caller's list and is valid only while that list
    // lives unchanged.
    return nullptr;
}

bool collection_items(QObject* object, QList<QObject*>& items)
{
    items.clear();
    if (!object) return false;
    const QMetaObject* meta = object->metaObject();
    const int count_at = meta->indexOfMethod("count()");
    const int item_at = meta->indexOfMethod("item(int)");
    if (count_at < 0 || item_at < 0) return false;
    if (meta->method(count_at).returnMetaType().id() != QMetaType::Int ||
        !(meta->method(item_at).returnMetaType().flags() & QMetaType::PointerToQObject))
        return false;
    int n = 0;
    if (!QMetaObject::invokeMethod(object, "count", Qt::DirectConnection, Q_RETURN_ARG(int, n))) return false;
    // A call that fails leaves a null entry, so positions still match the item indexes; callers
    // must expect null. An empty collection gives true with no items.
    for (int i = 0; i < n; ++i) {
        QObject* item = nullptr;
        QMetaObject::invokeMethod(object, "item", Qt::DirectConnection, Q_RETURN_ARG(QObject*, item), Q_ARG(int, i));
        items.append(item);
    }
    return true;
}

namespace {

// Integer content of a value whose type is an enumeration, flags or plain integer.
bool raw_int(const QVariant& v, qint64& out)
{
    const QMetaType type = v.metaType();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) {
        out = n;
        return true;
    }
    // Enumerations and flags the variant does not convert: read the bytes.
    const auto size = type.sizeOf();
    const void* data = v.constData();
    if (!data) return false;
    // The sign decides how narrow values widen: the byte 0xFF gives 255 for an unsigned
    // enumeration and -1 for a signed one.
    const bool is_unsigned = type.flags() & QMetaType::IsUnsignedEnumeration;
    switch (size) {
    case 1: {
        std::uint8_t b;
        std::memcpy(&b, data, 1);
        out = is_unsigned ? b : static_cast<std::int8_t>(b);
        return true;
    }
    case 2: {
        std::uint16_t w;
        std::memcpy(&w, data, 2);
        out = is_unsigned ? w : static_cast<std::int16_t>(w);
        return true;
    }
    case 4: {
        std::uint32_t d;
        std::memcpy(&d, data, 4);
        out = is_unsigned ? d : static_cast<std::int32_t>(d);
        return true;
    }
    case 8: {
        std::int64_t q;
        std::memcpy(&q, data, 8);
        out = q;
        return true;
    }
    default:
        // An invalid variant has size 0 and ends here.
        return false;
    }
}

} // namespace

bool read_int(const QObject* object, const QMetaProperty& property, qint64& value)
{
    return raw_int(property.read(object), value);
}

bool write_int(QObject* object, const QMetaProperty& property, qint64 value)
{
    const QMetaType type = property.metaType();
    // Sets skip the enumerator check, since a combination such as 1|4 = 5 needs no key of its own.
    // The range test stands before the cast to int, which would turn 4294967297 into 1 and let it
    // pass as that enumerator.
    if (type.flags() & QMetaType::IsEnumeration) {
        // A number that names no enumerator is no value of the enum (a damaged file's 5 for
        // a three-valued enum would leave the object holding an undefined value).
        if (property.isEnumType() && !property.isFlagType() &&
            (value < INT_MIN || value > INT_MAX || !property.enumerator().valueToKey(static_cast<int>(value))))
            return false;
        // The variant is created with the property's own type and its bytes are filled in
        // directly, the reverse of the byte reading in raw_int.
        QVariant v(type);
        void* data = v.data();
        switch (type.sizeOf()) {
        case 1: {
            const auto b = static_cast<std::uint8_t>(value);
            std::memcpy(data, &b, 1);
            break;
        }
        case 2: {
            const auto w = static_cast<std::uint16_t>(value);
            std::memcpy(data, &w, 2);
            break;
        }
        case 4: {
            const auto d = static_cast<std::uint32_t>(value);
            std::memcpy(data, &d, 4);
            break;
        }
        case 8:
            std::memcpy(data, &value, 8);
            break;
        default:
            return false;
        }
        return property.write(object, v);
    }
    QVariant v(static_cast<qlonglong>(value));
    if (!v.convert(type)) return false;
    return property.write(object, v);
}

bool write_value(QObject* object, const QMetaProperty& property, const QVariant& value)
{
    const QMetaType type = property.metaType();
    // A QVariant property takes the value with whatever type it holds; further down it would be
    // sent through a conversion.
    if (type.id() == QMetaType::QVariant) return property.write(object, value);
    QVariant v = value;
    // A failed conversion clears the variant, so it is done on a copy, and the property is not
    // written.
    if (v.metaType() != type && !v.convert(type)) return false;
    return property.write(object, v);
}

} // namespace xmlprops
