#pragma once
// A stable merge sort that stays inside its range whatever the comparison answers: list sorts take
// comparison callbacks from users and scripts, which need not be consistent orderings.

#include <algorithm>
#include <vector>

namespace vekora {

// Sorts Items so that Less(b, a) is false for every neighbour pair a, b when Less is an ordering;
// with an inconsistent Less the order is unspecified but every item stays exactly once.
template <class T, class LessFn> void VekMergeSort(std::vector<T>& Items, LessFn Less) {
    const size_t Count = Items.size();
    if (Count < 2) return;
    std::vector<T> Buffer(Count);
    for (size_t Width = 1; Width < Count; Width *= 2) {
        for (size_t Left = 0; Left < Count; Left += 2 * Width) {
            const size_t Mid = std::min(Left + Width, Count);
            const size_t Right = std::min(Left + 2 * Width, Count);
            size_t I = Left, J = Mid, K = Left;
            while (I < Mid && J < Right) Buffer[K++] = Less(Items[J], Items[I]) ? Items[J++] : Items[I++];
            while (I < Mid) Buffer[K++] = Items[I++];
            while (J < Right) Buffer[K++] = Items[J++];
        }
        Items.swap(Buffer);
    }
}

} // namespace vekora
