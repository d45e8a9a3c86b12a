#pragma once
// Property walk of the XML serializer (internal to foundation/xml).
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QVariant>

class QObject;

namespace xmlprops {

enum class Kind {
    ordinal,      // int-like, written as "Integer"
    boolean,      // "Enumeration" False/True
    enumeration,  // Q_ENUM key
    set,          // Q_FLAG bit pattern as "Integer"
    floating,
    int64,
    string,
    datetime,
    variant,
    object,       // QObject*: inline part or link
    stringlist,   // QStringList, written as a "TStringList" object
    picture,      // QImage or QPixmap, written as a "TBitmap" object
    other,        // never written
};

struct Prop {
    QMetaProperty meta;
    Kind kind = Kind::other;
    QString name;
};

// The class name without namespace ("sonavix::Tplot" -> "Tplot").
QString bare_class_name(const char* class_name);
QString class_name_of(const QObject* object);
// True for the meta-objects of Qt's own classes.
bool is_qt_class(const QMetaObject* meta);

Kind kind_of(const QMetaProperty& property);
// The kind of a value of that meta-type (enumerations, sets and objects are told apart by
// the property, not by the type: they give other here).
Kind kind_of_type(int type_id);
// The stored properties declared by our classes of object (the most derived declaration of
// each name; STORED false leaves one out), sorted by name ignoring case when sorted is set.
QList<Prop> published_properties(const QObject* object, bool sorted);
// The property of that name, ignoring case; nullptr when none.
const Prop* find_property(const QList<Prop>& list, const QString& name);

// Value of an ordinal, set or enumeration property as an integer (sets: their bit pattern).
bool read_int(const QObject* object, const QMetaProperty& property, qint64& value);
// Writes an integer into an ordinal, set or enumeration property.
bool write_int(QObject* object, const QMetaProperty& property, qint64 value);
// Writes a value, converting it to the property's type; false when it cannot.
bool write_value(QObject* object, const QMetaProperty& property, const QVariant& value);

// The items of a collection: a class with invokable "int count()" and "QObject* item(int)".
// False for other objects.
bool collection_items(QObject* object, QList<QObject*>& items);

// Class names under which string lists and pictures are written.
inline const QString stringlist_class = QStringLiteral("TStringList");
inline const QString picture_class = QStringLiteral("TBitmap");

} // namespace xmlprops
