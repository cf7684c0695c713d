/*
 * Covers TList, a list of untyped pointers: its index checks, reordering, sorting and change
 * notifications. The items are addresses of local variables, so tests compare identity directly
 * and follow a pointer only through a cast to the type they stored. TRecordingList overrides the
 * Notify hook to log what the base class reports, which lets a test check the order of events and
 * not just the final content.
 */
#include "rtl/List.h"
#include <gtest/gtest.h>
#include <random>

using namespace vekora;

namespace {
// Records what the list reports about items coming and going.
class TRecordingList : public TList {
public:
    std::vector<std::pair<void*, TListNotification>> Events;

protected:
    // Keeps the bare pointer without following it, so an event stays valid for comparison after
    // the item has left the list.
    void Notify(void* Ptr, TListNotification Action) override { Events.emplace_back(Ptr, Action); }
};

int ListTestValue(void* P) {
    return *static_cast<int*>(P);
}
} // namespace

TEST(List, AddRemoveAndIndexErrors) {
    int A = 1, B = 2, C = 3;
    TList List;
    EXPECT_EQ(List.Add(&A), 0);
    EXPECT_EQ(List.Add(&B), 1);
    EXPECT_EQ(List.Add(&C), 2);
    // Remove returns the index the item had, or -1 when it is not in the list.
    EXPECT_EQ(List.Remove(&B), 1);
    EXPECT_EQ(List.Remove(&B), -1);
    EXPECT_EQ(List.Count(), 2);
    EXPECT_EQ(List.First(), &A);
    EXPECT_EQ(List.Last(), &C);
    // An index equal to the count is valid for Insert and appends; one past that raises, as
    // checked below with 4 for three items.
    List.Insert(2, &B);
    EXPECT_EQ(List.Items(2), &B);
    EXPECT_EQ(List.IndexOf(&C), 1);
    EXPECT_EQ(List.IndexOf(nullptr), -1);

    try {
        List.Items(5);
        FAIL() << "no exception";
    } catch (const EListError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (5)"));
    }
    EXPECT_THROW(List.Insert(4, &A), EListError);
    EXPECT_THROW(List.Delete(-1), EListError);
    EXPECT_THROW(List.SetItems(3, &A), EListError);
    EXPECT_THROW(List.Exchange(0, 3), EListError);
    EXPECT_THROW(List.Move(3, 0), EListError);
    // Capacity cannot drop below the number of items, here three.
    EXPECT_THROW(List.SetCapacity(1), EListError);
    EXPECT_THROW(List.SetCount(-1), EListError);
    // None of the failed calls may have changed the list.
    EXPECT_EQ(List.Count(), 3);

    TList Empty;
    EXPECT_THROW(Empty.First(), EListError);
    EXPECT_THROW(Empty.Last(), EListError);
}

TEST(List, ReorderingPackAndCount) {
    int V[4] = {0, 1, 2, 3};
    TList List;
    for (int& X : V) List.Add(&X);
    // Moving the first item to index 3 turns 0 1 2 3 into 1 2 3 0; the exchange then gives 2 1 3
    // 0.
    List.Move(0, 3);
    List.Exchange(0, 1);
    EXPECT_EQ(ListTestValue(List[0]), 2);
    EXPECT_EQ(ListTestValue(List[1]), 1);
    EXPECT_EQ(ListTestValue(List[3]), 0);
    // Growing the count fills the new places with null. Together with the item cleared next that
    // makes three nulls, which Pack removes, leaving 2 3 0.
    List.SetCount(6);
    EXPECT_EQ(List.Items(5), nullptr);
    List.SetItems(1, nullptr);
    List.Pack();
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List.IndexOf(&V[1]), -1);
    // Extract returns the item itself, or null once it is no longer there.
    EXPECT_EQ(List.Extract(&V[3]), &V[3]);
    EXPECT_EQ(List.Extract(&V[3]), nullptr);
    List.SetCapacity(100);
    EXPECT_GE(List.Capacity(), 100);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
}

TEST(List, SortIsStableAndSafeWithBadComparisons) {
    // The first number is the sort key and the second the original position, so the order of equal
    // keys can be seen after sorting.
    std::vector<std::pair<int, int>> Items = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {0, 4}};
    TList List;
    for (auto& Item : Items) List.Add(&Item);
    List.Sort([](void* A, void* B) {
        return static_cast<std::pair<int, int>*>(A)->first - static_cast<std::pair<int, int>*>(B)->first;
    });
    std::vector<int> Order;
    for (int I = 0; I < List.Count(); ++I)
        Order.push_back(static_cast<std::pair<int, int>*>(List[I])->second);
    EXPECT_EQ(Order, (std::vector<int>{4, 1, 3, 0, 2}));

    std::vector<int> Values(300);
    TList Many;
    for (int I = 0; I < 300; ++I) {
        Values[I] = I;
        Many.Add(&Values[I]);
    }
    std::mt19937 Random(3);
    // The answers are random and contradict each other, which would be undefined behaviour for
    // std::sort. No order can be expected, only that the sort ends and all 300 items are still
    // there exactly once. The fixed seed makes a failure repeatable.
    Many.Sort([&](void*, void*) { return int(Random() % 3) - 1; });
    std::vector<int> Seen;
    for (int I = 0; I < Many.Count(); ++I) Seen.push_back(ListTestValue(Many[I]));
    std::sort(Seen.begin(), Seen.end());
    EXPECT_EQ(Seen, Values);
}

TEST(List, NotifiesAddedDeletedAndExtractedItems) {
    int A = 0, B = 0, C = 0;
    TRecordingList List;
    List.Add(&A);
    List.Add(nullptr); // nothing to report for nil
    List.Insert(0, &B);
    List.SetItems(1, &C); // A out, C in
    List.Extract(&B);
    List.Delete(0);
    using E = std::pair<void*, TListNotification>;
    // Replacing an item reports the old one before the new one, and extraction is reported
    // differently from deletion. The null item causes no event.
    EXPECT_EQ(List.Events, (std::vector<E>{{&A, lnAdded},
                                           {&B, lnAdded},
                                           {&A, lnDeleted},
                                           {&C, lnAdded},
                                           {&B, lnExtracted},
                                           {&C, lnDeleted}}));
    TList Copy;
    List.Add(&A);
    Copy.Assign(&List);
    // The null from above is still in the list, so the copy holds two items and the new one sits
    // at index 1.
    EXPECT_EQ(Copy.Count(), 2);
    EXPECT_EQ(Copy[1], &A);
}
