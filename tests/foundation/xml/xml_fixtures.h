/*
 * Supplies Qt classes whose properties are found through the meta-object system, as sample data
 * for saving and loading. TKinds gathers the property kinds in one control and holds its parts and
 * lists as members. TBox and the classes built on it form small windows and register their owner
 * while being constructed, whereas TPlaced leaves ownership to its position. Values are public
 * fields, so a test can set and read them without passing through the property under test.
 */
#pragma once
// Small classes with one property of every kind the serializer knows.
#include "foundation/xml/k_collection.h"
#include "foundation/xml/k_owner.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>

// An owned part written inline.
class TPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(int Color MEMBER Color)
public:
    using QObject::QObject;
    int Size = 8;
    int Color = 0;
};

// Classes the serializer always leaves out.
class TFont : public TPart {
    Q_OBJECT
public:
    using TPart::TPart;
};
// Has the same properties as TPart, so only its class can tell it from a part that is written.
class TSizeConstraints : public TPart {
    Q_OBJECT
public:
    using TPart::TPart;
};

// Derives from TCollectionItem for use in TZones, but is also put into TMarks, so both list styles
// hold the same kind of item.
class TZone : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(double Start MEMBER Start)
    Q_PROPERTY(int Color MEMBER Color)
public:
    using TCollectionItem::TCollectionItem;
    double Start = 0;
    int Color = 0;
};

// Adds no behaviour, only a class name of its own in the meta-object.
class TZones : public TCollection {
    Q_OBJECT
public:
    using TCollection::TCollection;
};

// A collection of a layer that cannot derive from TCollection.
class TMarks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Invokable, so code that knows only QObject can call count and item by name. Renaming either
    // would still compile but break such calls.
    Q_INVOKABLE int count() const { return static_cast<int>(items.size()); }
    // An index out of range gives null, because value returns a default instead of asserting.
    Q_INVOKABLE QObject* item(int i) const { return items.value(i); }
    QList<TZone*> items;  // children of the list
};

class TKinds : public QWidget {
    Q_OBJECT
public:
    // Q_ENUM makes the names known to the meta-object, so a value can be turned into text and
    // back.
    enum TKind { kOne, kTwo, kThree };
    Q_ENUM(TKind)
    enum TOption { opA = 1, opB = 2, opC = 4 };
    // The options are single bits and can be combined: opA with opC is 5.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

private:
    // The meta-object keeps the declaration order. Part, Zones and Marks have no setter, so
    // loading must fill the object behind the pointer, while Link is a pointer that can itself be
    // replaced.
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(TKind Kind MEMBER Kind)
    Q_PROPERTY(TOptions Options READ options WRITE set_options)
    Q_PROPERTY(double Gain MEMBER Gain)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QDateTime Stamp MEMBER Stamp)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(TPart* Part READ part CONSTANT)
    Q_PROPERTY(QObject* Link MEMBER Link)
    Q_PROPERTY(TZones* Zones READ zones CONSTANT)
    Q_PROPERTY(TMarks* Marks READ marks CONSTANT)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(QImage Picture MEMBER Picture)
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(int headercolor MEMBER headercolor)
    Q_PROPERTY(int Level MEMBER Level RESET reset_level)
    // Left out by name, by class or by type.
    Q_PROPERTY(int TabOrder MEMBER TabOrder)
    Q_PROPERTY(QString Hint MEMBER Hint)
    Q_PROPERTY(bool ParentColor MEMBER ParentColor)
    Q_PROPERTY(int Cursor MEMBER Cursor)
    Q_PROPERTY(TKind Align MEMBER Align)
    Q_PROPERTY(TFont* Font READ font CONSTANT)
    Q_PROPERTY(TSizeConstraints* Constraints READ constraints CONSTANT)
    Q_PROPERTY(QSize Extent MEMBER Extent)
    Q_PROPERTY(int Scratch MEMBER Scratch STORED false)

public:
    explicit TKinds(QWidget* parent = nullptr, QObject* owner = nullptr, const QString& name = {})
        : QWidget(parent)
    {
        setObjectName(name);
        set_owner(this, owner);
        // Marks starts with two zones because it offers no way to add one by name. The list is
        // their Qt parent and deletes them.
        for (int i = 0; i < 2; ++i) Marks_.items.append(new TZone(&Marks_));
    }
    TOptions options() const { return Options; }
    void set_options(TOptions v) { Options = v; }
    TPart* part() { return &Part_; }
    TZones* zones() { return &Zones_; }
    TMarks* marks() { return &Marks_; }
    TFont* font() { return &Font_; }
    TSizeConstraints* constraints() { return &Constraints_; }

    int Count = 0;
    bool Active = false;
    TKind Kind = kOne;
    TOptions Options;
    double Gain = 0;
    QString Caption;
    QDateTime Stamp;
    qint64 Big = 0;
    // Refers to another object without owning it.
    QObject* Link = nullptr;
    QStringList Lines;
    QImage Picture;
    int Color = 0;
    int headercolor = 0;
    // Must match the value in reset_level, which is the only place where the meta-object can learn
    // this default.
    int Level = 3;  // declared default 3
    void reset_level() { Level = 3; }
    int TabOrder = 0;
    QString Hint;
    bool ParentColor = false;
    int Cursor = 0;
    TKind Align = kOne;
    QSize Extent;
    int Scratch = 0;

private:
    // Held by value and without Qt parent, so the pointers given out by the getters last as long
    // as the control and must never be deleted.
    TPart Part_;
    TZones Zones_;
    TMarks Marks_;
    TFont Font_;
    TSizeConstraints Constraints_;
};

// A plain control: a few display properties.
class TBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(int Left READ left WRITE set_left)
    Q_PROPERTY(int Width READ width WRITE set_width)
    Q_PROPERTY(bool Visible READ visible WRITE set_visible)
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    // Parent and owner are separate on purpose: a box may lie on one component and belong to
    // another. A null owner makes it a root.
    explicit TBox(QWidget* parent, QObject* owner, const QString& name) : QWidget(parent)
    {
        setObjectName(name);
        set_owner(this, owner);
    }
    int left() const { return x(); }
    void set_left(int v) { move(v, y()); }
    void set_width(int v) { resize(v, height()); }
    // isVisible would be false for controls on a window that was never shown; isHidden reports
    // only the control's own setting.
    bool visible() const { return !isHidden(); }
    void set_visible(bool v) { setVisible(v); }
    int Color = 0;
    QString Caption;
    int Tag = 0;
};

// A control that never calls set_owner: it belongs to the form or frame it is placed on.
class TPlaced : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(int Color MEMBER Color)
public:
    explicit TPlaced(QWidget* parent, const QString& name) : QWidget(parent) { setObjectName(name); }
    int Color = 0;
};

// A window standing on its own, and a frame placed on one.
class TForm : public TBox {
    Q_OBJECT
public:
    // Neither parent nor owner, so it becomes a root that can be found by its name.
    explicit TForm(const QString& name) : TBox(nullptr, nullptr, name) {}
};
class TFrameX : public TBox {
    Q_OBJECT
public:
    using TBox::TBox;
};

// Lets two options joined with | give a TOptions instead of a plain int. It has to follow the
// class, at namespace scope.
Q_DECLARE_OPERATORS_FOR_FLAGS(TKinds::TOptions)
