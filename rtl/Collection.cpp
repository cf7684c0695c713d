/*
 * Keeps an ordered list of items whose membership is driven from the item's side: constructing or
 * destroying an item calls SetCollection, which calls the collection's InsertItem or RemoveItem.
 * Adding and deleting are therefore just creating and destroying items. Changes reach the virtual
 * Update only while FUpdateCount is zero, so bulk work raises the count and ends with one
 * Update(nullptr).
 */
#include "rtl/Collection.h"
#include <algorithm>

namespace vekora {

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {
    if (ItemClass == nullptr || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
        throw EConvertError(QStringLiteral("A collection needs a collection item class"));
}

// The loop ends because each item's destructor takes the item out of FItems through RemoveItem.
TCollection::~TCollection() {
    // Free the items without telling anyone: the collection is going away.
    ++FUpdateCount;
    while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)];
}

TCollectionItem* TCollection::Add() {
    // The item's constructor joins this collection by itself, so appending the result here would
    // list it twice.
    TObject* Made = FItemClass->CreateItem(this);
    return static_cast<TCollectionItem*>(Made);
}

TCollectionItem* TCollection::Insert(int Index) {
    if (Index < 0 || Index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // The item is appended and then moved. With three items, Insert(1) adds at 3 and moves to 1,
    // so the old items 1 and 2 become 2 and 3.
    TCollectionItem* Item = Add();
    Item->SetIndex(Index);
    return Item;
}

void TCollection::Delete(int Index) {
    delete Items(Index);
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back();
    EndUpdate();
}

void TCollection::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* Item : FItems)
        if (Item->FID == ID) return Item;
    return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TCollection*>(Source);
    if (Other == nullptr) {
        inherited::Assign(Source);
        return;
    }
    // Going on would clear the very items that are to be copied.
    if (Other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* Item : Other->FItems) Add()->Assign(Item);
    } catch (...) {
        // Keeps the update count balanced; the items copied before the failure stay in the
        // collection.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    // The counter only goes up, so IDs of deleted items are not handed out again. An item that
    // moves to another collection gets a new ID there.
    Item->FID = FNextID++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    const auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It != FItems.end()) FItems.erase(It);
    Item->FCollection = nullptr;
    Changed();
}

TCollectionItem::TCollectionItem(TCollection* ACollection) {
    SetCollection(ACollection);
}

TCollectionItem::~TCollectionItem() {
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    if (FCollection != nullptr) FCollection->RemoveItem(this);
    if (Value != nullptr) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (FCollection == nullptr) return -1;
    const auto& Items = FCollection->FItems;
    const auto It = std::find(Items.begin(), Items.end(), this);
    return It == Items.end() ? -1 : int(It - Items.begin());
}

void TCollectionItem::SetIndex(int Value) {
    const int Current = Index();
    if (Current < 0 || Value == Current) return;
    auto& Items = FCollection->FItems;
    if (Value < 0 || Value >= int(Items.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Value));
    // Value is the final position, counted after the item is taken out: moving A to 2 in A, B, C,
    // D gives B, C, A, D.
    Items.erase(Items.begin() + Current);
    Items.insert(Items.begin() + Value, this);
    Changed(true);
}

QString TCollectionItem::GetNamePath() {
    if (FCollection == nullptr) return ClassName();
    return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
}

void TCollectionItem::Changed(bool AllItems) {
    if (FCollection != nullptr && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

} // namespace vekora
