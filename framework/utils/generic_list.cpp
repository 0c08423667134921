// The list's nodes are malloc'ed; two sentinel nodes bound the items and a spare node keeps a cursor
// usable after the node under it was removed.
#include "framework/utils/generic_list.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps a doubly linked list of item pointers with one cursor for stepping and searching. The
// sentinels are part of the list structure, so insertion and removal at the ends need no special
// cases. Insertions go through InsertBefore and single removals through Unlink, which keep the
// count, and for removals the cursor, correct. Removing or destroying frees nodes but never the
// items, which stay the caller's. Searches and stepping share the cursor, so they affect each
// other.
typedef generic_list_element element;

void Reset(generic_list* list) {
    // The first sentinel's previous and the last one's next point to themselves, so stepping
    // beyond an end stays there. These links are addresses inside the structure, so a list must
    // not be copied or moved as plain bytes. lt is not touched.
    list->pre_element = {nullptr, &list->pre_element, &list->post_element};
    list->post_element = {nullptr, &list->pre_element, &list->post_element};
    list->deleted_element = {nullptr, &list->pre_element, &list->post_element};
    list->current = &list->pre_element;
    list->num_of_elements = 0;
}

generic_list* NewList(generic_list_lt lt) {
    generic_list* list = static_cast<generic_list*>(std::malloc(sizeof(generic_list)));
    if (!list) return nullptr;
    Reset(list);
    list->lt = lt;
    return list;
}

// A null item means "nothing under the cursor" throughout the list, so storing one is refused by
// ending the process with status 1.
void CheckItem(void* item) {
    if (item) return;
    std::fprintf(stderr, "%s: NULL pointer passed\n", "generic_list");
    std::exit(1);
}

element* InsertBefore(generic_list* list, element* successor, void* item) {
    element* node = static_cast<element*>(std::malloc(sizeof(element)));
    if (!node) return nullptr;
    node->item = item;
    // The new node takes its links first; successor->previous must still name the old neighbour
    // when that neighbour is joined to the node.
    node->previous = successor->previous;
    node->next = successor;
    successor->previous->next = node;
    successor->previous = node;
    list->num_of_elements++;
    return node;
}

// Unlinks and frees a node. A cursor on the node moves onto the spare node, which takes the node's
// links; a cursor already on the spare node keeps links to nodes that still exist.
void* Unlink(generic_list* list, element* node) {
    void* item = node->item;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    element* spare = &list->deleted_element;
    if (list->current == node) {
        spare->previous = node->previous;
        spare->next = node->next;
        list->current = spare;
    } else if (list->current == spare) {
        // Keeps the spare's links valid after further removals. In A B C with B removed under the
        // cursor, the spare links A and C; removing C then makes its next the after-last sentinel.
        if (spare->previous == node) spare->previous = node->previous;
        if (spare->next == node) spare->next = node->next;
    }
    std::free(node);
    list->num_of_elements--;
    return item;
}

// In an empty list this is the after-last sentinel, and Last gives the before-first one; callers
// compare with these to detect the end.
element* First(generic_list* list) {
    return list->pre_element.next;
}
element* Last(generic_list* list) {
    return list->post_element.previous;
}

} // namespace

generic_list* initialize_list(generic_list** list) {
    return *list = NewList(nullptr);
}

generic_list* initialize_sorted_list(generic_list** list, generic_list_lt lt) {
    return *list = NewList(lt);
}

void destroy_list(generic_list** list) {
    if (!list || !*list) return;
    // Frees the nodes; the sentinels need no free of their own because they lie inside the list
    // block.
    remove_all(*list);
    std::free(*list);
}

generic_list_element* add_to_beginning(generic_list* list, void* item) {
    CheckItem(item);
    if (!list) return nullptr;
    return InsertBefore(list, First(list), item);
}

generic_list_element* add_to_end(generic_list* list, void* item) {
    CheckItem(item);
    if (!list) return nullptr;
    return InsertBefore(list, &list->post_element, item);
}

generic_list_element* add_to_list(generic_list* list, void* item) {
    CheckItem(item);
    if (!list) return nullptr;
    // Without a comparison function the item simply goes to the end.
    if (!list->lt) return InsertBefore(list, &list->post_element, item);
    element* e = First(list);
    // Stops at the first item that is not less than the new one, so an equal item is placed before
    // those already there.
    while (e != &list->post_element && list->lt(e->item, item))
        e = e->next;
    return InsertBefore(list, e, item);
}

void* remove_from_list(generic_list* list, void* item) {
    if (!list) return nullptr;
    // Compares pointers, not contents, and walks from the end, so of several equal pointers the
    // last one is removed.
    for (element* e = Last(list); e != &list->pre_element; e = e->previous)
        if (e->item == item) return Unlink(list, e);
    return nullptr;
}

void* remove_from_beginning(generic_list* list) {
    if (!list || list->num_of_elements == 0) return nullptr;
    element* node = First(list);
    bool underCursor = list->current == node;
    void* item = Unlink(list, node);
    // Puts the cursor before the first item instead of on the spare node, so next_in_list gives
    // the new first item, including one added at the beginning later.
    if (underCursor) list->current = &list->pre_element;
    return item;
}

void* remove_from_end(generic_list* list) {
    if (!list || list->num_of_elements == 0) return nullptr;
    element* node = Last(list);
    bool underCursor = list->current == node;
    void* item = Unlink(list, node);
    if (underCursor) list->current = &list->post_element;
    return item;
}

void* remove_current(generic_list* list) {
    // The sentinels and the spare node hold null items, so a second call without moving the cursor
    // removes nothing.
    if (!list || !list->current->item) return nullptr;
    return Unlink(list, list->current);
}

void remove_all(generic_list* list) {
    if (!list) return;
    element* e = First(list);
    while (e != &list->post_element) {
        // The link must be read before the node is freed.
        element* next = e->next;
        std::free(e);
        e = next;
    }
    // Links, count and cursor return to their starting state, while the comparison function stays,
    // so a sorted list remains sorted when reused.
    Reset(list);
}

void* remove_all_such_that(generic_list* list, generic_list_pred pred, void* arg) {
    if (!list) return nullptr;
    element* e = First(list);
    while (e != &list->post_element) {
        // Saved because Unlink frees e; pred must therefore not remove the following node itself.
        element* next = e->next;
        if (pred(e->item, arg)) Unlink(list, e);
        e = next;
    }
    // The cursor ends after the last item whether or not anything was removed. The result is null
    // in every case, so removed items are seen through pred alone.
    list->current = &list->post_element;
    return nullptr;
}

void* peek_at_beginning(generic_list* list) {
    // In an empty list First is a sentinel whose item is null, so no separate test is needed.
    return list ? First(list)->item : nullptr;
}
void* peek_at_end(generic_list* list) {
    return list ? Last(list)->item : nullptr;
}

void* first_in_list(generic_list* list) {
    if (!list) return nullptr;
    list->current = First(list);
    // An empty list puts the cursor on the before-first sentinel, not on the after-last one.
    if (list->current == &list->post_element) list->current = &list->pre_element;
    return list->current->item;
}

void* last_in_list(generic_list* list) {
    if (!list) return nullptr;
    list->current = Last(list);
    if (list->current == &list->pre_element) list->current = &list->post_element;
    return list->current->item;
}

void* current_in_list(generic_list* list) {
    return list ? list->current->item : nullptr;
}

void* next_in_list(generic_list* list) {
    if (!list) return nullptr;
    // From the spare node this reaches the item after the removed one. At the end it reaches the
    // sentinel, gives null, and repeats that on further calls.
    list->current = list->current->next;
    return list->current->item;
}

void* previous_in_list(generic_list* list) {
    if (!list) return nullptr;
    list->current = list->current->previous;
    return list->current->item;
}

void reset_to_beginning(generic_list* list) {
    if (list) list->current = &list->pre_element;
}

void reset_to_end(generic_list* list) {
    if (list) list->current = &list->post_element;
}

unsigned int num_of_objects(const generic_list* list) {
    return list ? list->num_of_elements : 0;
}
int is_empty(const generic_list* list) {
    return num_of_objects(list) == 0;
}

int is_in_list(generic_list* list, void* item) {
    if (!list) return 0;
    for (element* e = First(list); e != &list->post_element; e = e->next)
        if (e->item == item) return 1;
    return 0;
}

void perform_on_list(generic_list* list, generic_list_fn fn, void* arg) {
    if (!list) return;
    for (element* e = First(list); e != &list->post_element;) {
        fn(e->item, arg);
        // The link is read after fn returns, so an item fn inserts directly behind this one is
        // visited too. fn must not remove the node it was called for.
        e = e->next;
    }
}

namespace {

void* SearchForward(generic_list* list, element* from, generic_list_pred pred, void* arg) {
    for (element* e = from; e != &list->post_element;) {
        if (pred(e->item, arg)) {
            // The cursor moves on a match alone; a search that finds nothing leaves it where it
            // was.
            list->current = e;
            return e->item;
        }
        e = e->next;
    }
    return nullptr;
}

void* SearchBackward(generic_list* list, element* from, generic_list_pred pred, void* arg) {
    for (element* e = from; e != &list->pre_element;) {
        if (pred(e->item, arg)) {
            list->current = e;
            return e->item;
        }
        e = e->previous;
    }
    return nullptr;
}

} // namespace

void* first_that(generic_list* list, generic_list_pred pred, void* arg) {
    return list ? SearchForward(list, First(list), pred, arg) : nullptr;
}

void* next_that(generic_list* list, generic_list_pred pred, void* arg) {
    // Starts behind the cursor, so first_that followed by repeated next_that calls visits each
    // match once. With the cursor after the last item, the search ends at once with null.
    return list ? SearchForward(list, list->current->next, pred, arg) : nullptr;
}

void* previous_that(generic_list* list, generic_list_pred pred, void* arg) {
    return list ? SearchBackward(list, list->current->previous, pred, arg) : nullptr;
}

void* last_that(generic_list* list, generic_list_pred pred, void* arg) {
    return list ? SearchBackward(list, Last(list), pred, arg) : nullptr;
}

generic_list* all_such_that(generic_list* list, generic_list_pred pred, void* arg) {
    if (!list) return nullptr;
    generic_list* result = NewList(list->lt);
    if (!result) return nullptr;
    // Matches are appended in their existing order, so a sorted list gives a sorted result without
    // comparing again. Both lists then hold the same item pointers.
    for (element* e = First(list); e != &list->post_element; e = e->next)
        if (pred(e->item, arg)) InsertBefore(result, &result->post_element, e->item);
    return result;
}

generic_list* copy_list(generic_list* list) {
    if (!list) return nullptr;
    // The copy has its own nodes and comparison function pointer but shares the items, and its
    // cursor starts before the first one. Destroying either list leaves the other usable.
    generic_list* result = NewList(list->lt);
    if (!result) return nullptr;
    for (element* e = First(list); e != &list->post_element; e = e->next)
        InsertBefore(result, &result->post_element, e->item);
    return result;
}
