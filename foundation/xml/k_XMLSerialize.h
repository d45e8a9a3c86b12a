#pragma once
// TXMLSerialize writes objects into an XML document by walking their properties, and reads
// such a document back onto objects that already exist (it never creates one).
//
// Which properties are written (the rule every class that wants to be stored follows):
//  - The Q_PROPERTYs declared by our own classes: the meta-object chain is walked from the
//    most derived class up to, not including, the first Qt class (a class whose name, without
//    namespace, starts with "Q"). Properties of Qt's own classes (objectName, geometry, ...)
//    are never written. A class takes part just by declaring Q_PROPERTYs under the names to
//    store (Name, Left, Top, Width, Height, Visible, Enabled, Color, Caption, ...).
//  - int, short, char and their unsigned forms (TColor included) -> "Integer"; bool ->
//    "Enumeration" False/True; a Q_ENUM -> "Enumeration" with the key; a Q_FLAG (a set) ->
//    "Integer" with its bit pattern; float, double -> "Double"; qint64 -> "Int64"; QString ->
//    "String"; QDateTime (local wall time) -> "Date"; QVariant -> by what it holds.
//  - A property holding a QObject* is an owned part written inline ("Object"), or, when it
//    points at a named component (k_owner.h) that the object does not own as an unnamed part,
//    a link ("ObjectLink"). A collection (a TCollection, or any class with Q_INVOKABLE
//    "int count()" and "QObject* item(int)", see k_collection.h) writes its items; a QStringList
//    property is written as a "TStringList" object and a QImage or QPixmap property as a
//    "TBitmap" object, each with its data under "customdata".
//  - Properties of other types are left out, and so are STORED false properties and names in
//    the exclusion list (del_Prop).
// Element names are the components' objectNames. Loading looks properties up ignoring case,
// sets only properties declared as above and never creates dynamic properties; a file never
// renames a component or another widget (their Name is not set on load; a collection item's
// Name is a display text and is set) and sets no property that saving leaves out.
// An owned part is read in place, so its property needs no WRITE; the other kinds need one.
// A RESET accessor is the property's declared default (RestoreDefaultValues).
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

// Special classes whose data goes to "customdata" (a set of bits).
enum TxsSpecialClassTypes : unsigned { scTStrings = 1, scTCollection = 2, scTBitmap = 4 };
// Storage options (a set of bits); the default set is 26.
enum TxsStorageOptionTypes : unsigned {
    soIncludeObjectLinks = 1,
    soSortProperties = 2,
    soIgnoreSetPropertyError = 4,
    soStoreParentInfo = 8,
    soResetDefaultValues = 16,
};
enum class TxsStandaloneType { No, Yes };

class EXSSerializationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EXSSetPropertyException : public EXSSerializationException {
public:
    using EXSSerializationException::EXSSerializationException;
};
class EXSDateTimeException : public EXSSerializationException {
public:
    using EXSSerializationException::EXSSerializationException;
};

// Variant type codes and their names ("Integer" 3, "Double" 5, "Date" 7, "String" 0x100, ...).
QString type_name_of(int code);
// The lowest code whose name equals text ignoring case; 0 when none.
int type_code_of(const QString& text);
// The type code of a value as the serializer writes it.
int variant_code(const QVariant& value);

// Number in general format, up to 15 significant digits, "." as separator, no grouping.
QString float_to_xml(double value);
// Accepts "." and ","; throws EXSSerializationException when the text is no number.
double xml_to_float(const QString& text);
// Wall time of value with the current zone offset of the local clock ("Z" for zero).
QString datetime_to_xml(const QDateTime& value);
// Inverse of datetime_to_xml; a given offset converts to the local clock. Throws
// EXSDateTimeException with the texts the program shows for bad dates and times.
QDateTime xml_to_datetime(const QString& text);
QString value_to_text(const QVariant& value, bool normalize = true);
// Converts text to a value of the type code; throws EXSSerializationException when it can't.
QVariant text_to_value(const QString& text, int code, bool normalize = true);
// Standard Base64 with "=" padding and a CR LF after every 76 characters.
QString base64_encode_text(const QByteArray& bytes);
// Skips characters outside the alphabet; "=" ends a group's bytes.
QByteArray base64_decode_text(const QString& text);
// Minutes east of UTC of the local clock now; a test may pin it.
int xml_zone_offset_minutes();
class ScopedXmlZoneOffset {
public:
    explicit ScopedXmlZoneOffset(int minutes);
    ~ScopedXmlZoneOffset();
    ScopedXmlZoneOffset(const ScopedXmlZoneOffset&) = delete;
    ScopedXmlZoneOffset& operator=(const ScopedXmlZoneOffset&) = delete;

private:
    std::optional<int> previous_;
};

class TXMLSerialize;
namespace xmlprops {
struct Prop;
}

// Declaration and layout settings of the serializer's document.
class TxsXMLSettings {
public:
    explicit TxsXMLSettings(TXMLSerialize* owner) : fOwner(owner) {}
    // "ISO-8859-1" when the document declares none; blank sets "ISO-8859-1".
    QString Encoding() const;
    void setEncoding(const QString& encoding);
    TxsStandaloneType Standalone() const;
    void setStandalone(TxsStandaloneType standalone);
    bool XSNormalization() const { return fXSNormalization; }
    void setXSNormalization(bool on) { fXSNormalization = on; }
    bool WellFormated() const;
    void setWellFormated(bool on);
    // Copies all four values.
    void Assign(const TxsXMLSettings& other);

private:
    TXMLSerialize* fOwner;
    bool fXSNormalization = true;
};

class TXMLSerialize {
public:
    TXMLSerialize();
    ~TXMLSerialize();
    TXMLSerialize(const TXMLSerialize&) = delete;
    TXMLSerialize& operator=(const TXMLSerialize&) = delete;

    // Writes instance as a "class" element under parent (the root when null) and returns it;
    // null when there is no instance or no name. reset empties parent first; otherwise an
    // element of the same class and name is replaced (the new one goes to the end).
    QDomElement SaveObject(QObject* instance, const QString& node_name = {}, QDomNode parent = {},
                           bool reset = false);
    // SaveObject, then the owned components under "components".
    QDomElement SaveComponent(QObject* component, const QString& node_name = {}, QDomNode parent = {},
                              bool reset = false);
    // Reads the element written for instance (under parent, else wherever the name first
    // appears) onto it; returns it, or null when there is none.
    QDomElement LoadObject(QObject* instance, const QString& node_name = {}, QDomNode parent = {});
    // LoadObject, then the owned components from its "components" (without one: by name
    // anywhere in the document).
    QDomElement LoadComponent(QObject* component, const QString& node_name = {}, QDomNode parent = {});
    // Resets every resettable ordinal property not named in keep (ignoring case).
    void RestoreDefaultValues(QObject* instance, const QStringList& keep);

    // True when objects of that class are left out (more classes in colour-only mode).
    bool del_class(const QString& class_name, bool colour) const;
    // True when the property name is left out.
    bool del_Prop(const QString& name) const;
    bool check_samevalue(const QString& name, const QVariant& default_value, const QVariant& value) const;

    // The document, created with its declaration and the root "classes" on first use.
    QDomDocument& XMLData();
    // The document's text as lines.
    QStringList XMLText();
    // Parses text; on error the document is kept and error tells why.
    bool setXMLText(const QStringList& lines, QString* error = nullptr);
    // The document as 8-bit bytes in its declared encoding, CR LF after every line.
    QByteArray XMLBytes();
    // Parses bytes in the encoding they declare; on error the document is kept.
    bool setXMLBytes(const QByteArray& bytes, QString* error = nullptr);

    TxsXMLSettings& XMLSettings() { return fXMLSettings; }

    unsigned SpecialClasses = 0;
    unsigned StorageOptions = soSortProperties | soStoreParentInfo | soResetDefaultValues;
    // When set, the property-name exclusion list does not apply.
    bool saveall = false;

    // Events; all optional. Objects standing for string lists and pictures are passed as null.
    std::function<void(TXMLSerialize&, QObject* object, const QString& name, QDomElement node, bool& skip)>
        OnStartObjectSave;
    std::function<void(TXMLSerialize&, QObject* object, const QString& name, QDomElement node)> OnEndObjectSave;
    std::function<void(TXMLSerialize&, QObject* object, const QString& name, const QString& property, bool& skip)>
        OnStartPropertySave;
    std::function<void(TXMLSerialize&, QObject* object, const QString& name, QDomElement node, bool& skip)>
        OnStartObjectLoad;
    std::function<void(TXMLSerialize&, QObject* object, const QString& name, QDomElement node)> OnEndObjectLoad;
    std::function<void(TXMLSerialize&, QObject* owner, const QString& name, const QString& property,
                       QDomElement node, bool& skip)>
        OnStartPropertyLoad;
    std::function<void(TXMLSerialize&, const QString& property, QDomElement node, const std::exception& error,
                       bool& handled)>
        OnSetPropertyError;
    // Assigned: saving is colour-only. Called for every integer value; found = write it (the
    // value may be replaced).
    std::function<void(QVariant& value, const QString& property, bool& found)> Oncheckcolor;

private:
    friend class TxsXMLSettings;
    void ensure_document();
    void remove_old_entry(QDomNode parent, QObject* instance, const QString& name, bool reset);
    QDomElement write_object_element(QDomNode parent, QObject* object, const QString& name);
    void write_property(QDomElement& properties, QObject* object, const xmlprops::Prop& prop);
    static bool is_linked_part(const QObject* object, const QObject* part);
    void load_property(QDomElement entry, QObject* object, const QList<xmlprops::Prop>& props, QStringList& done);
    void load_special_property(QDomElement entry, QObject* object, const xmlprops::Prop& prop);
    void set_property_error(const QString& property, QDomElement entry, const std::exception& error);
    QDomElement find_object_element(QDomNode parent, QObject* instance, const QString& name);
    void load_object_element(QDomElement element, QObject* object, const QString& name);
    void load_properties(QDomElement element, QObject* object);
    void load_special_data(QDomElement element, QObject* object);

    QDomDocument fXMLDoc;
    bool fActive = false;
    bool fIndent = false;
    bool checkcol = false;
    QList<const QObject*> fPath;  // objects being written, against reference cycles
    TxsXMLSettings fXMLSettings{this};
};
