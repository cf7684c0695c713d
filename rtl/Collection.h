#pragma once
// TCollection and TCollectionItem: an owned, ordered list of items of one class, each item knowing its
// collection, position and a stable ID. Items are made through their class reference, so a collection
// of a descendant item class makes descendant items.

#include "rtl/Object.h"
#include "rtl/TypInfo.h"
#include <vector>

namespace vekora {

class TCollectionItem;

class TCollection : public TPersistent {
    VEK_CLASS(TCollection, TPersistent)
public:
    // ItemClass must derive from TCollectionItem and be constructible from (TCollection*).
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;

    TClass ItemClass() const { return FItemClass; }
    int Count() const { return int(FItems.size()); }
    // Raises EListError for an index out of range.
    TCollectionItem* Items(int Index) const;
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    TCollectionItem* FindItemID(int ID) const;
    // Replaces the items by copies of Source's items (each copied with Assign).
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return nullptr; }

protected:
    // Called after a change of one item (Item) or of the whole collection (nil), outside updates.
    virtual void Update(TCollectionItem* Item);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);

    TClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

// A collection owned by a persistent object (the owner appears in name paths).
class TOwnedCollection : public TCollection {
    VEK_CLASS(TOwnedCollection, TCollection)
public:
    TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}
    TPersistent* GetOwner() override { return FOwner; }

private:
    TPersistent* FOwner;
};

class TCollectionItem : public TPersistent {
    VEK_CLASS(TCollectionItem, TPersistent)
public:
    // Joins ACollection (may be nil).
    explicit TCollectionItem(TCollection* ACollection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    // Moves the item to another collection (or out of any, with nil).
    void SetCollection(TCollection* Value);
    int ID() const { return FID; }
    // The position in the collection, -1 without one.
    int Index() const;
    // Moves the item within its collection; raises EListError for a position out of range.
    virtual void SetIndex(int Value);
    virtual QString DisplayName() const { return ClassName(); }
    TPersistent* GetOwner() override { return FCollection; }
    QString GetNamePath() override;

protected:
    // Tells the collection that this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

} // namespace vekora
