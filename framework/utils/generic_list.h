// generic_list: the doubly linked list of non-null item pointers that every registry keeps its members
// in, with a built-in cursor, an optional ordering function and a node count. The list owns its nodes,
// never the items.
#pragma once

struct generic_list_element {
    void* item; // null only on the sentinels and the spare node
    generic_list_element* previous;
    generic_list_element* next;
};

// Non-zero when a must come before b.
typedef int (*generic_list_lt)(void* a, void* b);
// Predicates answer non-zero for a match; callbacks get (item, extra argument).
typedef int (*generic_list_pred)(void* item, void* arg);
typedef void (*generic_list_fn)(void* item, void* arg);

struct generic_list {
    generic_list_element* current; // the cursor
    generic_list_element pre_element;
    generic_list_element post_element;
    generic_list_element deleted_element; // stands in for a node removed under the cursor
    generic_list_lt lt;
    unsigned int num_of_elements;
};

generic_list* initialize_list(generic_list** list);
generic_list* initialize_sorted_list(generic_list** list, generic_list_lt lt);
void destroy_list(generic_list** list);

generic_list_element* add_to_beginning(generic_list* list, void* item);
generic_list_element* add_to_end(generic_list* list, void* item);
generic_list_element* add_to_list(generic_list* list, void* item);

void* remove_from_list(generic_list* list, void* item);
void* remove_from_beginning(generic_list* list);
void* remove_from_end(generic_list* list);
void* remove_current(generic_list* list);
void remove_all(generic_list* list);
void* remove_all_such_that(generic_list* list, generic_list_pred pred, void* arg);

void* peek_at_beginning(generic_list* list);
void* peek_at_end(generic_list* list);
void* first_in_list(generic_list* list);
void* last_in_list(generic_list* list);
void* current_in_list(generic_list* list);
void* next_in_list(generic_list* list);
void* previous_in_list(generic_list* list);
void reset_to_beginning(generic_list* list);
void reset_to_end(generic_list* list);

unsigned int num_of_objects(const generic_list* list);
int is_empty(const generic_list* list);
int is_in_list(generic_list* list, void* item);

void perform_on_list(generic_list* list, generic_list_fn fn, void* arg);
void* first_that(generic_list* list, generic_list_pred pred, void* arg);
void* next_that(generic_list* list, generic_list_pred pred, void* arg);
void* previous_that(generic_list* list, generic_list_pred pred, void* arg);
void* last_that(generic_list* list, generic_list_pred pred, void* arg);
generic_list* all_such_that(generic_list* list, generic_list_pred pred, void* arg);
generic_list* copy_list(generic_list* list);
