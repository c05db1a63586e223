/*
 * The wake (glui_wake.h): a bounded queue of posted work under one mutex, and
 * an XCB connection of its own that posting threads send the wake event on
 * (GLUT's Xlib display is the program's thread's alone); the event arrives on
 * GLUT's.
 * Only the post that finds the queue empty sends one; the program's thread
 * takes the whole queue at once. Every record here is trivially destructible,
 * so a thread that posts while the process exits finds it intact.
 */
#include "glui_wake.h"
#include "glui_x11.h"

#include <pthread.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

/* Sizes, in bytes */
enum {
    GLUI_WAKE_NAME_MAX = 256, /* longest display name kept for a reconnect */
    GLUI_WAKE_EVENT_SIZE = 32 /* every X event on the wire, as SendEvent takes it */
};
static const char GLUI_WAKE_ATOM[] = "_GLUI_WAKE";

/* One piece of posted work */
struct WakeWork {
    void (*fn)(void *);
    void *arg;
};

/* The queue and the connection the wakes go out on, shared by every posting
 * thread under lock; window and atom are set once at the start, before any
 * other thread exists, and only read after */
struct Wake {
    pthread_mutex_t lock;
    WakeWork queue[GLUI_WAKE_QUEUE_MAX];
    int head, count;
    bool sent;            /* a wake is on its way for the work queued: no other is sent */
    xcb_connection_t *c;  /* null once a connection could not be made again */
    char display_name[GLUI_WAKE_NAME_MAX];
    unsigned long window; /* where wakes go: the program's window on GLUT's connection */
    unsigned long atom;   /* the wake's ClientMessage type; 0 before the start */
    bool started;
};
static Wake g_wake = {PTHREAD_MUTEX_INITIALIZER, {}, 0, 0, false, nullptr, {}, 0, 0, false};

/* The program's thread's side: whether the timer that runs the work is queued */
struct WakeRun {
    bool queued;
};
static WakeRun g_run;

/* A connection of the wake's own, or null; the atom interned on it. */
static xcb_connection_t *open_link(const char *display_name, unsigned long *atom)
{
    xcb_connection_t *c = xcb_connect(display_name, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(GLUI_WAKE_ATOM)), GLUI_WAKE_ATOM), nullptr);
    *atom = r ? r->atom : 0;
    std::free(r);
    if (!*atom) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

/* Whatever the server sent the wake's connection (errors of a wake sent to a
 * window gone, MappingNotify, which every client gets) is read and dropped. */
static void drop_events(xcb_connection_t *c)
{
    while (xcb_generic_event_t *e = xcb_poll_for_event(c))
        std::free(e);
}

/* One wake event out, on a live connection; false when the connection broke. */
static bool send_wake(xcb_connection_t *c)
{
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = static_cast<xcb_window_t>(g_wake.window);
    e.type = static_cast<xcb_atom_t>(g_wake.atom);
    char wire[GLUI_WAKE_EVENT_SIZE] = {};
    std::memcpy(wire, &e, sizeof e);
    /* an empty mask: the server hands it to the window's creator, GLUT's connection */
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, wire);
    const bool ok = xcb_flush(c) > 0 && !xcb_connection_has_error(c);
    drop_events(c);
    return ok;
}

/* A wake for the queued work, on a connection made again if another client
 * killed it (xkill names any connection); under lock. A wake that may have
 * been lost with the old connection is sent again. */
static void wake_locked(bool again)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (g_wake.c && xcb_connection_has_error(g_wake.c)) {
            xcb_disconnect(g_wake.c);
            unsigned long atom = 0;
            g_wake.c = open_link(g_wake.display_name, &atom);
            again = true;
        }
        if (!g_wake.c)
            return;
        if (g_wake.sent && !again)
            return;
        if (send_wake(g_wake.c)) {
            g_wake.sent = true;
            return;
        }
    }
}

bool glui_wake_start(const char *display_name, unsigned long window)
{
    if (g_wake.started)
        return g_wake.c != nullptr;
    if (!display_name || std::strlen(display_name) >= sizeof g_wake.display_name || !window)
        return false;
    g_wake.started = true;
    unsigned long atom = 0;
    xcb_connection_t *c = open_link(display_name, &atom);
    if (!c)
        return false;
    pthread_mutex_lock(&g_wake.lock);
    std::strcpy(g_wake.display_name, display_name);
    g_wake.window = window;
    g_wake.atom = atom;
    g_wake.c = c;
    pthread_mutex_unlock(&g_wake.lock);
    return true;
}

bool glui_wake_post(void (*fn)(void *), void *arg)
{
    if (!fn)
        return false;
    pthread_mutex_lock(&g_wake.lock);
    const bool taken = g_wake.c && g_wake.count < GLUI_WAKE_QUEUE_MAX;
    if (taken) {
        g_wake.queue[(g_wake.head + g_wake.count) % GLUI_WAKE_QUEUE_MAX] = {fn, arg};
        ++g_wake.count;
        wake_locked(false);
    }
    pthread_mutex_unlock(&g_wake.lock);
    return taken;
}

bool glui_wake_is_wake(unsigned long window, unsigned long message_type, int format)
{
    return g_wake.atom && message_type == g_wake.atom && window == g_wake.window && format == 32;
}

/* The work posted so far, taken at once and run in order; work posted while it
 * runs wakes the loop again. */
static void on_wake_timer(int)
{
    g_run.queued = false;
    WakeWork work[GLUI_WAKE_QUEUE_MAX];
    pthread_mutex_lock(&g_wake.lock);
    const int n = g_wake.count;
    for (int i = 0; i < n; ++i)
        work[i] = g_wake.queue[(g_wake.head + i) % GLUI_WAKE_QUEUE_MAX];
    g_wake.head = (g_wake.head + n) % GLUI_WAKE_QUEUE_MAX;
    g_wake.count = 0;
    g_wake.sent = false;
    pthread_mutex_unlock(&g_wake.lock);
    for (int i = 0; i < n; ++i)
        work[i].fn(work[i].arg);
}

void glui_wake_noted()
{
    /* not once GLUT has begun to end: its last XCloseDisplay still reads events */
    if (g_run.queued)
        return;
    g_run.queued = glui_x11_later(on_wake_timer, 0);
}
