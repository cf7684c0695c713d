#pragma once
// The one list of every report dataset of the program, wherever it lives (a data module, a form, a
// report's data page), with its lock and the lookups by user name; and small numeric routines the
// report core shares.
//
// The list does not own the datasets: each dataset adds itself when it is constructed and removes
// itself when it is destroyed. A dataset found stays valid only as long as its owner keeps it.

#include "rtl/ShiftState.h"
#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>
#include <memory>
#include <vector>

namespace vekora {

class TComponent;
class TStrings;
class TvekDataSet;

class TvekGlobalDataSetList {
public:
    TvekGlobalDataSetList();
    ~TvekGlobalDataSetList();
    TvekGlobalDataSetList(const TvekGlobalDataSetList&) = delete;
    TvekGlobalDataSetList& operator=(const TvekGlobalDataSetList&) = delete;

    // Recursive, so that a dataset whose destruction frees another dataset does not wait for itself.
    void Lock();
    void Unlock();

    // The callers hold the lock.
    int Count() const { return int(FItems.size()); }
    TvekDataSet* Items(int Index) const;
    void Add(TvekDataSet* DataSet) { FItems.push_back(DataSet); }
    // Removes the first occurrence; nothing when absent.
    void Remove(TvekDataSet* DataSet);
    int IndexOf(const TvekDataSet* DataSet) const;

    std::unique_ptr<QRecursiveMutex> FCriticalSection;

private:
    std::vector<TvekDataSet*> FItems;
};

// Holds the list's lock for a scope.
class TvekGlobalDataSetsLocker {
public:
    explicit TvekGlobalDataSetsLocker(TvekGlobalDataSetList* AList) : FList(AList) { FList->Lock(); }
    ~TvekGlobalDataSetsLocker() { FList->Unlock(); }
    TvekGlobalDataSetsLocker(const TvekGlobalDataSetsLocker&) = delete;
    TvekGlobalDataSetsLocker& operator=(const TvekGlobalDataSetsLocker&) = delete;

private:
    TvekGlobalDataSetList* FList;
};

// The list, made on first use and kept to the end of the process, so that datasets created or freed
// by static objects of any module find it whatever the order of start-up and shut-down.
TvekGlobalDataSetList* GlobalDataSets();

// Whether AComponent is a report (the root of a report object tree).
bool vekIsReport(const TComponent* AComponent);

// The dataset whose user name is Name (locale-aware, ignoring case), first registered first. A dataset
// of another report than Owner is never taken. An empty Name gives nil; a nil Owner, or no match, gives
// DataSet unchanged.
TvekDataSet* vekFindDataSet(TvekDataSet* DataSet, const QString& Name, TComponent* Owner);
// Replaces List's lines by the enabled datasets that have a user name: the user name, with the dataset
// as the line's object.
void vekGetDataSetList(TStrings* List);

// Value rounded to 8 decimals, halves to even. Values too large for the scaled 64-bit integer come back
// unchanged.
long double Round8(long double Value);
// Whether A and B are more than 0.0001 apart.
bool FloatDiff(double A, double B);
// The low eight bits of the set (Shift, Alt, Ctrl, left, right and middle button, double click, touch).
quint8 ShiftToByte(TShiftState Shift);

} // namespace vekora
