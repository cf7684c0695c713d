#pragma once
// A sub-object kept inside its owner instead of on the heap, used as an owning pointer to it would be
// (->, get(), never nil): objects made by the thousand save an allocation for each such part. Like the
// pointer, it hands the part out for change from const getters.

#include <utility>

namespace vekora {

template <class T> class TInPlace {
public:
    template <class... TArgs> explicit TInPlace(TArgs&&... Args) : FValue(std::forward<TArgs>(Args)...) {}
    TInPlace(const TInPlace&) = delete;
    TInPlace& operator=(const TInPlace&) = delete;

    T* get() const { return &FValue; }
    T* operator->() const { return &FValue; }
    T& operator*() const { return FValue; }

private:
    mutable T FValue;
};

} // namespace vekora
