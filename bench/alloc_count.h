/*
 * Counting replacement of the global operator new/delete, linked into the
 * bench binaries so a frame's heap traffic can be read off as a number.
 */
#ifndef BENCH_ALLOC_COUNT_H
#define BENCH_ALLOC_COUNT_H

#include <cstddef>

/* Calls of any operator new (or the ImGui hook below) since the process started. */
unsigned long alloc_count_news();

/* Route Dear ImGui's allocations (malloc by default) through the same counter. */
void *alloc_count_imgui_alloc(std::size_t size, void *user_data);
void alloc_count_imgui_free(void *ptr, void *user_data);

#endif
