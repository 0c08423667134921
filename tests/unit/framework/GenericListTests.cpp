// generic_list: order, cursor moves, removal under the cursor, sorted insertion and the walks.
#include <gtest/gtest.h>

#include <vector>

#include "framework/utils/generic_list.h"

namespace {

// Drives generic_list, a list of void pointers with a cursor that stands on an item, before the
// first, after the last, or in the gap a removal left. The fixture gives its tests an empty list,
// and Item(i) supplies addresses within gItems, so pointers and not int values tell items apart
// except where a list is sorted. Many tests place the cursor, change the list and then step,
// because the cursor has to stay usable through removals. Contents() gathers the items from front
// to back through perform_on_list.
int gItems[10];
void* Item(int i) {
    return &gItems[i];
}

// Orders by the ints behind the pointers, so each item of a list that uses it must point at an
// int.
int IntLess(void* a, void* b) {
    return *static_cast<int*>(a) < *static_cast<int*>(b);
}
// Goes by the index within gItems and not by the value: Item(4) is even whatever gItems[4] holds.
// The subtraction needs a pointer into gItems.
int IsEven(void* item, void*) {
    return (static_cast<int*>(item) - gItems) % 2 == 0;
}
int Always(void*, void*) {
    return 1;
}
int Never(void*, void*) {
    return 0;
}
void Collect(void* item, void* arg) {
    static_cast<std::vector<void*>*>(arg)->push_back(item);
}

std::vector<void*> Contents(generic_list* list) {
    std::vector<void*> items;
    perform_on_list(list, Collect, &items);
    return items;
}

class GenericListTest : public ::testing::Test {
protected:
    void SetUp() override { initialize_list(&fList); }
    void TearDown() override { destroy_list(&fList); }
    void Fill(int n) {
        for (int i = 0; i < n; i++)
            add_to_end(fList, Item(i));
    }
    generic_list* fList = nullptr;
};

TEST_F(GenericListTest, InitializeStoresTheNewListThroughTheArgument) {
    generic_list* other = nullptr;
    generic_list* made = initialize_list(&other);
    EXPECT_EQ(made, other);
    EXPECT_TRUE(is_empty(other));
    EXPECT_EQ(current_in_list(other), nullptr);
    destroy_list(&other);
}

TEST_F(GenericListTest, EmptyListAnswersNullEverywhere) {
    EXPECT_EQ(first_in_list(fList), nullptr);
    EXPECT_EQ(last_in_list(fList), nullptr);
    EXPECT_EQ(peek_at_beginning(fList), nullptr);
    EXPECT_EQ(peek_at_end(fList), nullptr);
    EXPECT_EQ(remove_from_beginning(fList), nullptr);
    EXPECT_EQ(remove_from_end(fList), nullptr);
    EXPECT_EQ(remove_current(fList), nullptr);
    EXPECT_EQ(num_of_objects(fList), 0u);
    // first_in_list leaves the cursor before the first: the next item added is reached by next.
    first_in_list(fList);
    add_to_end(fList, Item(1));
    EXPECT_EQ(next_in_list(fList), Item(1));
}

TEST_F(GenericListTest, AddsAtBothEndsAndCounts) {
    add_to_end(fList, Item(1));
    add_to_beginning(fList, Item(0));
    // On a list without an ordering function add_to_list appends, so Item(2) comes last.
    add_to_list(fList, Item(2));
    EXPECT_EQ(Contents(fList), (std::vector<void*>{Item(0), Item(1), Item(2)}));
    EXPECT_EQ(num_of_objects(fList), 3u);
    EXPECT_EQ(peek_at_beginning(fList), Item(0));
    EXPECT_EQ(peek_at_end(fList), Item(2));
}

TEST_F(GenericListTest, CursorWalksBothWaysAndStaysOnTheSentinels) {
    Fill(3);
    EXPECT_EQ(first_in_list(fList), Item(0));
    EXPECT_EQ(next_in_list(fList), Item(1));
    EXPECT_EQ(next_in_list(fList), Item(2));
    // The first step leaves Item(2) for the place after the last, and the second stays there. One
    // step back therefore reaches Item(2) again.
    EXPECT_EQ(next_in_list(fList), nullptr);
    EXPECT_EQ(next_in_list(fList), nullptr);
    EXPECT_EQ(previous_in_list(fList), Item(2));
    EXPECT_EQ(last_in_list(fList), Item(2));
    // Goes before the first item, whereas first_in_list stands on it; the next step from here
    // gives Item(0) and not Item(1).
    reset_to_beginning(fList);
    EXPECT_EQ(previous_in_list(fList), nullptr);
    EXPECT_EQ(previous_in_list(fList), nullptr);
    EXPECT_EQ(next_in_list(fList), Item(0));
    reset_to_end(fList);
    EXPECT_EQ(previous_in_list(fList), Item(2));
}

TEST_F(GenericListTest, RemoveCurrentLeavesTheCursorBetweenTheNeighbours) {
    Fill(3);
    first_in_list(fList);
    next_in_list(fList);
    EXPECT_EQ(remove_current(fList), Item(1));
    EXPECT_EQ(current_in_list(fList), nullptr);
    // The cursor is in a gap, so a repeated removal finds no item and must not take a neighbour.
    EXPECT_EQ(remove_current(fList), nullptr);
    EXPECT_EQ(next_in_list(fList), Item(2));

    first_in_list(fList);
    remove_current(fList);
    EXPECT_EQ(previous_in_list(fList), nullptr); // the predecessor was the before-first sentinel
    EXPECT_EQ(num_of_objects(fList), 1u);
}

TEST_F(GenericListTest, PreviousFromTheSpareNodeGivesThePredecessor) {
    Fill(3);
    first_in_list(fList);
    next_in_list(fList);
    remove_current(fList);
    EXPECT_EQ(previous_in_list(fList), Item(0));
}

TEST_F(GenericListTest, NeighboursRemovedAfterTheCursorNodeKeepTheCursorOnLiveNodes) {
    for (bool forward : {true, false}) {
        // Rebuilt for each direction, because the first step moves the cursor out of the gap and
        // only that step is affected by the removed neighbours.
        remove_all(fList);
        Fill(5);
        first_in_list(fList);
        next_in_list(fList);
        next_in_list(fList);
        remove_current(fList);            // the cursor is between 1 and 3
        remove_from_list(fList, Item(3)); // then both neighbours go
        remove_from_list(fList, Item(1));
        // The cursor's next step reaches a node that still exists, in either direction.
        if (forward) {
            EXPECT_EQ(next_in_list(fList), Item(4));
            // Items 1, 2 and 3 are gone, so one step back from Item(4) reaches Item(0).
            EXPECT_EQ(previous_in_list(fList), Item(0));
        } else {
            EXPECT_EQ(previous_in_list(fList), Item(0));
            EXPECT_EQ(next_in_list(fList), Item(4));
        }
        EXPECT_EQ(Contents(fList), (std::vector<void*>{Item(0), Item(4)}));
    }
}

TEST_F(GenericListTest, NeighboursRemovedFromTheEndsKeepTheCursorValid) {
    Fill(3);
    first_in_list(fList);
    next_in_list(fList);
    remove_current(fList);
    // With Item(1) gone, these two calls take Item(0) and Item(2), both neighbours of the cursor,
    // and leave it in an empty list.
    remove_from_beginning(fList);
    remove_from_end(fList);
    EXPECT_EQ(next_in_list(fList), nullptr);
    EXPECT_TRUE(is_empty(fList));
    add_to_end(fList, Item(7));
    reset_to_beginning(fList);
    EXPECT_EQ(next_in_list(fList), Item(7));
}

TEST_F(GenericListTest, RemoveFromEndsMovesACursorOnTheRemovedNodeToTheSentinel) {
    Fill(3);
    first_in_list(fList);
    EXPECT_EQ(remove_from_beginning(fList), Item(0));
    // Had the removal moved the cursor onto Item(1) itself, this step would give Item(2) and a
    // walk would miss an item.
    EXPECT_EQ(next_in_list(fList), Item(1)); // from the before-first sentinel
    last_in_list(fList);
    EXPECT_EQ(remove_from_end(fList), Item(2));
    EXPECT_EQ(previous_in_list(fList), Item(1)); // from the after-last sentinel
}

TEST_F(GenericListTest, RemoveFromListSearchesFromTheEnd) {
    add_to_end(fList, Item(0));
    add_to_end(fList, Item(1));
    add_to_end(fList, Item(0));
    add_to_end(fList, Item(2));
    // Item(0) is in the list twice and only the later one goes: 0, 1, 0, 2 becomes 0, 1, 2. A
    // search from the front would leave 1, 0, 2.
    EXPECT_EQ(remove_from_list(fList, Item(0)), Item(0));
    EXPECT_EQ(Contents(fList), (std::vector<void*>{Item(0), Item(1), Item(2)}));
    EXPECT_EQ(remove_from_list(fList, Item(5)), nullptr);
    EXPECT_EQ(num_of_objects(fList), 3u);
}

TEST_F(GenericListTest, SortedInsertionPutsEqualItemsNewestFirst) {
    generic_list* sorted = nullptr;
    initialize_sorted_list(&sorted, IntLess);
    int two = 2, one = 1, twoAgain = 2, zero = 0, three = 3;
    add_to_list(sorted, &two);
    add_to_list(sorted, &one);
    // The list is one, two at this point. The new item goes before the first that is not less than
    // it, so it lands between them, ahead of its equal.
    add_to_list(sorted, &twoAgain);
    add_to_list(sorted, &three);
    add_to_list(sorted, &zero);
    EXPECT_EQ(Contents(sorted), (std::vector<void*>{&zero, &one, &twoAgain, &two, &three}));
    destroy_list(&sorted);
}

TEST_F(GenericListTest, RemoveAllSuchThatEmptiesWithAnAlwaysTruePredicate) {
    Fill(4);
    first_in_list(fList);
    // The cursor stands on Item(0), which is removed with the rest, so the step back below also
    // checks that it did not stay on a removed node.
    EXPECT_EQ(remove_all_such_that(fList, Always, nullptr), nullptr);
    EXPECT_EQ(num_of_objects(fList), 0u);
    EXPECT_EQ(previous_in_list(fList), nullptr);
}

TEST_F(GenericListTest, RemoveAllSuchThatKeepsTheOthersAndEndsOnTheAfterLastSentinel) {
    Fill(5);
    // Takes items 0, 2 and 4, which covers the first node, a middle one and the last in a single
    // walk.
    remove_all_such_that(fList, IsEven, nullptr);
    EXPECT_EQ(Contents(fList), (std::vector<void*>{Item(1), Item(3)}));
    EXPECT_EQ(previous_in_list(fList), Item(3));
}

TEST_F(GenericListTest, RemoveAllResetsCountAndCursor) {
    Fill(3);
    last_in_list(fList);
    // The cursor is on the last item here and has to end before the first place: left after the
    // last, the step below would answer null although Item(4) was added.
    remove_all(fList);
    EXPECT_TRUE(is_empty(fList));
    EXPECT_EQ(current_in_list(fList), nullptr);
    add_to_end(fList, Item(4));
    EXPECT_EQ(next_in_list(fList), Item(4));
}

TEST_F(GenericListTest, IsInListComparesPointers) {
    Fill(2);
    EXPECT_TRUE(is_in_list(fList, Item(1)));
    // Holds the same int at another address, so a comparison by value would find it.
    int copy = gItems[1];
    EXPECT_FALSE(is_in_list(fList, &copy));
    EXPECT_FALSE(is_in_list(fList, nullptr));
}

TEST_F(GenericListTest, SearchesMoveTheCursorOnlyOnSuccess) {
    Fill(6);
    EXPECT_EQ(first_that(fList, IsEven, nullptr), Item(0));
    EXPECT_EQ(next_that(fList, IsEven, nullptr), Item(2));
    EXPECT_EQ(next_that(fList, IsEven, nullptr), Item(4));
    // The failed search leaves the cursor on Item(4), so the search backwards below gives Item(2).
    // Had it run off the end, that search would find Item(4) again.
    EXPECT_EQ(next_that(fList, IsEven, nullptr), nullptr);
    EXPECT_EQ(current_in_list(fList), Item(4));
    EXPECT_EQ(previous_that(fList, IsEven, nullptr), Item(2));
    EXPECT_EQ(last_that(fList, IsEven, nullptr), Item(4));
    EXPECT_EQ(first_that(fList, Never, nullptr), nullptr);
    EXPECT_EQ(current_in_list(fList), Item(4));
}

TEST_F(GenericListTest, AllSuchThatKeepsSourceOrderAndOrderingFunction) {
    generic_list* sorted = nullptr;
    initialize_sorted_list(&sorted, IntLess);
    for (int i = 0; i < 6; i++) {
        // Values fall as the index rises, from 10 for Item(0) to 5 for Item(5), so the sorted list
        // runs from Item(5) down to Item(0). The even items come out as 4, 2, 0, in list order and
        // not in index order.
        gItems[i] = 10 - i;
        add_to_list(sorted, Item(i));
    }
    generic_list* even = all_such_that(sorted, IsEven, nullptr);
    EXPECT_EQ(Contents(even), (std::vector<void*>{Item(4), Item(2), Item(0)}));
    EXPECT_EQ(even->lt, IntLess);
    generic_list* copy = copy_list(sorted);
    EXPECT_EQ(Contents(copy), Contents(sorted));
    EXPECT_EQ(num_of_objects(copy), 6u);
    // The two results are lists of their own and need their own destroy_list. The items they share
    // live in gItems and are not freed.
    destroy_list(&even);
    destroy_list(&copy);
    destroy_list(&sorted);
    // gItems is shared by the tests of this file, so the values written above are cleared again.
    for (int& i : gItems)
        i = 0;
}

TEST_F(GenericListTest, PerformOnListMayDeleteTheItemObject) {
    generic_list* owned = nullptr;
    initialize_list(&owned);
    for (int i = 0; i < 3; i++)
        add_to_end(owned, new int(i));
    // The callback frees the item, so the walk must not read it after the callback returns. The
    // nodes still hold the old pointers, and destroy_list has to free them without touching the
    // items.
    perform_on_list(
        owned, [](void* item, void*) { delete static_cast<int*>(item); }, nullptr);
    destroy_list(&owned);
}

TEST(GenericListDeathTest, NullItemPrintsAndExits) {
    generic_list* list = nullptr;
    initialize_list(&list);
    // The call runs in a child process, so its exit ends neither the test run nor the list used by
    // the next two checks. The message is matched against what the child writes to stderr.
    EXPECT_EXIT(add_to_end(list, nullptr), ::testing::ExitedWithCode(1), "generic_list: NULL pointer passed");
    EXPECT_EXIT(add_to_beginning(list, nullptr), ::testing::ExitedWithCode(1),
                "generic_list: NULL pointer passed");
    EXPECT_EXIT(add_to_list(list, nullptr), ::testing::ExitedWithCode(1),
                "generic_list: NULL pointer passed");
    destroy_list(&list);
}

} // namespace
