/*
 * Replaces the global operator new and delete so that heap requests pass through one process-wide
 * atomic counter. The plain, array, nothrow and aligned forms of new, and the ImGui hook, all end
 * in counted_malloc() or counted_aligned(), which add one and then ask the C library for the
 * memory. The forms of delete only call free(), so the number never goes down and measures
 * requests, not live blocks.
 */
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

/* Every thread counts: a driver thread that allocates shows up too. */
static std::atomic<unsigned long> news{0};

unsigned long alloc_count_news()
{
    // Relaxed order is enough: the count must not lose an increment, but no other data is
    // published through it.
    return news.load(std::memory_order_relaxed);
}

static void *counted_malloc(std::size_t size)
{
    // Counted before the outcome is known, so a failed request is in the number too.
    news.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1); /* new(0) must return a unique pointer */
}

static void *counted_aligned(std::size_t size, std::align_val_t align)
{
    news.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    // Size 20 at alignment 16 gives (20 + 15) / 16 * 16 = 32; size 0 gives 0, and one whole
    // alignment unit is requested instead.
    const std::size_t rounded = (size + a - 1) / a * a; /* aligned_alloc wants a multiple */
    return std::aligned_alloc(a, rounded ? rounded : a);
}

void *alloc_count_imgui_alloc(std::size_t size, void *)
{
    // Returns null on failure, as malloc does, and never throws into ImGui.
    return counted_malloc(size);
}

void alloc_count_imgui_free(void *ptr, void *)
{
    std::free(ptr);
}

void *operator new(std::size_t size)
{
    if (void *p = counted_malloc(size))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    // Forwarding to the single-object form keeps one request at one count.
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return counted_malloc(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return counted_malloc(size);
}

void *operator new(std::size_t size, std::align_val_t align)
{
    if (void *p = counted_aligned(size, align))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size, std::align_val_t align)
{
    return operator new(size, align);
}

void *operator new(std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return counted_aligned(size, align);
}

void *operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return counted_aligned(size, align);
}

// Both malloc and aligned_alloc memory goes back through free(), so size and alignment can be
// ignored in all these forms.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
