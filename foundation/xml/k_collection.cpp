/*
 * Keeps a list that owns its items: Add skips null and duplicates, removal deletes the item, and
 * an index out of range gives null or does nothing.
 */
#include "foundation/xml/k_collection.h"

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[index] : nullptr;
}

TCollectionItem* TCollection::Add(TCollectionItem* item)
{
    if (item && !items_.contains(item)) {
        item->setParent(this);
        items_.append(item);
    }
    return item;
}

void TCollection::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    delete items_.takeAt(index);
}

void TCollection::Clear()
{
    while (!items_.isEmpty()) delete items_.takeLast();
}
