/*
 * Keeps untyped pointers in a vector and tells the virtual Notify about items that come and go,
 * after the vector has changed. Clear, Assign and a shrinking SetCount all go through Delete, so a
 * descendant hears of each non-null item they drop. Exchange, Move, Sort and Pack call no Notify,
 * since no non-null item enters or leaves.
 */
#include "rtl/List.h"

#include "rtl/MergeSort.h"
#include <algorithm>

namespace vekora {

TList::~TList() {
    // Descendants' Notify can no longer run here; plain removal is all that is left to do.
    FList.clear();
}

void TList::Error(const QString& Message, qint64 Data) {
    throw EListError(Message.arg(Data));
}

void TList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) Error(QStringLiteral("List index out of bounds (%1)"), Index);
}

int TList::Add(void* Item) {
    const int Result = Count();
    FList.push_back(Item);
    if (Item != nullptr) Notify(Item, lnAdded);
    return Result;
}

void TList::Insert(int Index, void* Item) {
    if (Index < 0 || Index > Count()) Error(QStringLiteral("List index out of bounds (%1)"), Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
    CheckIndex(Index);
    // The pointer is saved before the erase because Notify runs last, when the item is already out
    // of the list.
    void* Item = FList[static_cast<size_t>(Index)];
    FList.erase(FList.begin() + Index);
    if (Item != nullptr) Notify(Item, lnDeleted);
}

int TList::Remove(void* Item) {
    const int Result = IndexOf(Item);
    if (Result >= 0) Delete(Result);
    return Result;
}

void* TList::Extract(void* Item) {
    const int Index = IndexOf(Item);
    if (Index < 0) return nullptr;
    // Erases directly instead of calling Delete, so Notify gets lnExtracted and not lnDeleted.
    FList.erase(FList.begin() + Index);
    Notify(Item, lnExtracted);
    return Item;
}

void TList::Clear() {
    SetCount(0);
    FList.shrink_to_fit();
}

int TList::IndexOf(void* Item) const {
    const auto It = std::find(FList.begin(), FList.end(), Item);
    return It == FList.end() ? -1 : static_cast<int>(It - FList.begin());
}

void TList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* Item = FList[static_cast<size_t>(CurIndex)];
    FList.erase(FList.begin() + CurIndex);
    // NewIndex is the item's final position, counted after the erase: moving 0 to 2 in A, B, C
    // leaves B, C, then gives B, C, A.
    FList.insert(FList.begin() + NewIndex, Item);
}

void TList::Pack() {
    FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TList::Sort(const TListSortCompare& Compare) {
    if (!Compare) return;
    VekMergeSort(FList, [&Compare](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Assign(TList* Source) {
    // Without this check, Clear would empty the source before it is copied.
    if (Source == this) return;
    Clear();
    if (Source == nullptr) return;
    SetCapacity(Source->Count());
    for (void* Item : Source->FList) Add(Item);
}

// Shrinking from 5 to 3 deletes index 4, then 3, so Notify hears of the last item first.
void TList::SetCount(int NewCount) {
    if (NewCount < 0) Error(QStringLiteral("List count out of bounds (%1)"), NewCount);
    if (NewCount > Count()) {
        FList.resize(static_cast<size_t>(NewCount), nullptr);
        return;
    }
    while (Count() > NewCount) Delete(Count() - 1);
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < Count()) Error(QStringLiteral("List capacity out of bounds (%1)"), NewCapacity);
    // A smaller value than the current capacity is accepted but releases no memory.
    if (static_cast<size_t>(NewCapacity) > FList.capacity()) FList.reserve(static_cast<size_t>(NewCapacity));
}

void* TList::Items(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
    CheckIndex(Index);
    void* Old = FList[static_cast<size_t>(Index)];
    // Storing the same pointer again must not report an item as deleted while it stays in the
    // list.
    if (Old == Item) return;
    FList[static_cast<size_t>(Index)] = Item;
    if (Old != nullptr) Notify(Old, lnDeleted);
    if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Notify(void* /*Ptr*/, TListNotification /*Action*/) {}

} // namespace vekora
