/*
 * Keeps raw dataset pointers in the order they were added and searches them one by one by user
 * name. Items, Remove and IndexOf take no lock themselves; the lookups here hold a
 * TvekGlobalDataSetsLocker for the whole scan, so the count and the items cannot change between
 * two steps. A pointer they return is used after the lock is gone, and then depends on the
 * dataset's owner. The numeric helpers at the end share no state with the list.
 */
#include "core/report/vekGlobalDataSets.h"

#include "core/data/vekDataSets.h"
#include "core/platform/vekFMX.h"
#include "core/report/vekClass.h"
#include "rtl/StringList.h"
#include <algorithm>
#include <cmath>

namespace vekora {

TvekGlobalDataSetList::TvekGlobalDataSetList() : FCriticalSection(std::make_unique<QRecursiveMutex>()) {}

TvekGlobalDataSetList::~TvekGlobalDataSetList() {
    FCriticalSection.reset();
}

void TvekGlobalDataSetList::Lock() {
    // A list without its mutex is used unlocked: Lock and Unlock then do nothing.
    if (FCriticalSection) FCriticalSection->lock();
}

void TvekGlobalDataSetList::Unlock() {
    if (FCriticalSection) FCriticalSection->unlock();
}

TvekDataSet* TvekGlobalDataSetList::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // Cast only after the range check, since -1 would become a huge index.
    return FItems[size_t(Index)];
}

void TvekGlobalDataSetList::Remove(TvekDataSet* DataSet) {
    const auto It = std::find(FItems.begin(), FItems.end(), DataSet);
    if (It != FItems.end()) FItems.erase(It);
}

int TvekGlobalDataSetList::IndexOf(const TvekDataSet* DataSet) const {
    const auto It = std::find(FItems.begin(), FItems.end(), DataSet);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

TvekGlobalDataSetList* GlobalDataSets() {
    static auto* List = new TvekGlobalDataSetList();
    return List;
}

bool vekIsReport(const TComponent* AComponent) {
    return Is<TvekComponent>(AComponent) && static_cast<const TvekComponent*>(AComponent)->IsKind(okReport);
}

TvekDataSet* vekFindDataSet(TvekDataSet* DataSet, const QString& Name, TComponent* Owner) {
    if (Name.isEmpty()) return nullptr;
    if (Owner == nullptr) return DataSet;
    const bool OwnerIsReport = vekIsReport(Owner);
    TvekGlobalDataSetsLocker Locker(GlobalDataSets());
    for (int I = 0; I < GlobalDataSets()->Count(); ++I) {
        TvekDataSet* Item = GlobalDataSets()->Items(I);
        if (Item == nullptr || vekCompareText(Item->UserName(), Name) != 0) continue;
        // A dataset kept on another report's data page belongs to that report alone.
        TComponent* ItemOwner = Item->Owner();
        // With a form or data module as Owner this test is off, and the first dataset of that name
        // is taken.
        if (OwnerIsReport && ItemOwner != Owner && vekIsReport(ItemOwner)) continue;
        return Item;
    }
    return DataSet;
}

void vekGetDataSetList(TStrings* List) {
    if (List == nullptr) return;
    TvekGlobalDataSetsLocker Locker(GlobalDataSets());
    List->BeginUpdate();
    try {
        List->Clear();
        for (int I = 0; I < GlobalDataSets()->Count(); ++I) {
            TvekDataSet* Item = GlobalDataSets()->Items(I);
            if (Item != nullptr && !Item->UserName().isEmpty() && Item->Enabled())
                List->AddObject(Item->UserName(), Item);
        }
    } catch (...) {
        // Keeps BeginUpdate and EndUpdate paired when adding a line throws.
        List->EndUpdate();
        throw;
    }
    List->EndUpdate();
}

long double Round8(long double Value) {
    // 1.234567891 scales to 123456789.1, which llrint makes 123456789, giving 1.23456789.
    const long double Scaled = Value * 100000000.0L;
    // Beyond the 64-bit range (and for NaN) there is nothing left to round at the eighth decimal.
    if (!(std::fabs(Scaled) < 9.2e18L)) return Value;
    return static_cast<long double>(std::llrint(Scaled)) / 100000000.0L;
}

bool FloatDiff(double A, double B) {
    // A NaN on either side compares false and so counts as no difference.
    return std::fabs(static_cast<long double>(A) - static_cast<long double>(B)) > 0.0001L;
}

quint8 ShiftToByte(TShiftState Shift) {
    return quint8(Shift.Bits() & 0xFF);
}

} // namespace vekora
