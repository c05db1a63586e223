/*
 * Counting replacement of the global operator new/delete, linked into the
 * benchmarks and the tests that check a frame's heap traffic, so it can be
 * read off as a number: take alloc_count_news() before and after.
 */
#ifndef XDRIVE_ALLOC_COUNT_H
#define XDRIVE_ALLOC_COUNT_H

#include <cstddef>

/* Calls of any operator new (or the ImGui hook below) since the process started. */
unsigned long alloc_count_news();

/* Route Dear ImGui's allocations (malloc by default) through the same counter. */
void *alloc_count_imgui_alloc(std::size_t size, void *user_data);
void alloc_count_imgui_free(void *ptr, void *user_data);

#endif
