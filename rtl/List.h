#pragma once
// TList: an ordered list of untyped pointers (items are not owned).

#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include <functional>
#include <vector>

namespace vekora {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Negative when Item1 sorts before Item2, 0 when equal, positive after.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
    VEK_CLASS(TList, TObject)
public:
    TList() = default;
    ~TList() override;

    // Every index error raises EListError "List index out of bounds (<index>)".
    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Removes the first occurrence of Item; returns its former index, -1 when absent.
    int Remove(void* Item);
    // Removes the first occurrence of Item without deleting it; returns Item, or null when absent.
    void* Extract(void* Item);
    virtual void Clear();
    int IndexOf(void* Item) const;
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // Removes every null item.
    void Pack();
    // Stable; Compare may be any callback, an inconsistent one only leaves the order unspecified.
    void Sort(const TListSortCompare& Compare);
    void Assign(TList* Source);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

    int Count() const { return static_cast<int>(FList.size()); }
    // Growing adds null items; shrinking deletes items from the end.
    void SetCount(int NewCount);
    int Capacity() const { return static_cast<int>(FList.capacity()); }
    // Raises EListError "List capacity out of bounds (<n>)" below Count.
    void SetCapacity(int NewCapacity);
    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    void* operator[](int Index) const { return Items(Index); }

protected:
    // Called after an item was added and after one was removed (extracted or deleted).
    virtual void Notify(void* Ptr, TListNotification Action);
    [[noreturn]] static void Error(const QString& Message, qint64 Data);

private:
    void CheckIndex(int Index) const;
    std::vector<void*> FList;
};

} // namespace vekora
