/*
 * The record the panels' thread and the bus thread share (glui_a11y_snapshot.h):
 * made once, with its lock, its condition (on the monotonic clock, for the
 * bounded wait on a key's answer) and the eventfd that wakes the bus thread.
 */
#include "glui_a11y_snapshot.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

A11yShared *a11y_shared()
{
    static A11yShared *shared = nullptr; /* a pointer: nothing here is destroyed at exit */
    if (shared)
        return shared;
    shared = new A11yShared(); /* lives as long as the process: a thread may still read it at exit */
    pthread_mutex_init(&shared->lock, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&shared->answered, &attr);
    pthread_condattr_destroy(&attr);
    shared->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return shared;
}

void a11y_wake_bus_locked(A11yShared *s)
{
    if (s->woken || s->wake_fd < 0)
        return;
    s->woken = true;
    const uint64_t one = 1;
    if (write(s->wake_fd, &one, sizeof one) < 0) {
        /* the counter is full: the bus thread has a wake to read already */
    }
}

void a11y_push_event_locked(A11yShared *s, const A11yEvent &e)
{
    if (!s->events.push(e)) {
        ++s->events_dropped;
        return;
    }
    a11y_wake_bus_locked(s);
}

static bool same_key(const A11yKeyVerdict &v, const GLUI_XKey &k)
{
    return v.used && v.window == k.window && v.keycode == k.keycode && v.press == k.press && v.time == k.time;
}

void a11y_note_key_locked(A11yShared *s, const GLUI_XKey &k)
{
    A11yKeyVerdicts &v = s->verdicts;
    v.items[v.next] = {k.window, k.keycode, k.press, k.time, true, false, false, false};
    v.next = (v.next + 1) % GLUI_XKEYS_MAX;
    pthread_cond_broadcast(&s->answered);
}

void a11y_keep_verdict_locked(A11yShared *s, const GLUI_XKey &k, bool consumed)
{
    for (A11yKeyVerdict &v : s->verdicts.items)
        if (same_key(v, k) && !v.offered) {
            v.offered = true;
            v.consumed = consumed;
            pthread_cond_broadcast(&s->answered);
            return;
        }
}

A11yKeyVerdict *a11y_find_verdict_locked(A11yShared *s, const GLUI_XKey &k)
{
    for (A11yKeyVerdict &v : s->verdicts.items)
        if (same_key(v, k) && !v.taken)
            return &v;
    return nullptr;
}
