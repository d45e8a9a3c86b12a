#pragma once
// A collection of items that are stored with their owner (a list of zones, series, columns):
// the XML serializer writes every item's properties under its owner's element. The items are
// owned by the collection; the serializer never adds or removes items on load.
// The serializer takes any class with the invokable count() and item(int) below as a
// collection, so classes of lower layers need not derive from TCollection.
#include <QList>
#include <QObject>

class TCollectionItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class TCollection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TCollection() override;

    int Count() const { return static_cast<int>(items_.size()); }
    TCollectionItem* Items(int index) const;
    Q_INVOKABLE int count() const { return Count(); }
    Q_INVOKABLE QObject* item(int index) const { return Items(index); }
    // Appends item and takes it over.
    TCollectionItem* Add(TCollectionItem* item);
    void Delete(int index);
    void Clear();

private:
    QList<TCollectionItem*> items_;
};
