/*
 * The accessibility layer on the program's thread (glui_a11y.h): the start
 * once GLUT's main loop runs (a sign of a bus, the tree published, the wake,
 * the bus thread), the windows' places and focus published as X reports them
 * moving, and each key of a panel offered to the screen reader before the
 * panel acts on it.
 */
#include "glui_a11y.h"
#include "glui_a11y_bridge.h"
#include "glui_a11y_bus.h"
#include "glui_a11y_publish.h"
#include "glui_a11y_snapshot.h"
#include "glui_wake.h"
#include "glui_x11.h"
#include "glui_x11_events.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

/* The viewer and every panel window */
enum { A11Y_MAX_FRAMES = 9 };

/* What is to be published once the start comes, and the windows as frames */
struct A11yStartUp {
    bool queued; /* the start waits for GLUT's main loop */
    bool started;
    std::string app_name;
    GLUI *panels[A11Y_MAX_FRAMES - 1];
    int windows[A11Y_MAX_FRAMES - 1];
    int lost_slots[A11Y_MAX_FRAMES - 1];
    int panel_count;
    GLUI *frame_panels[A11Y_MAX_FRAMES]; /* by frame: null for the viewer */
    int frame_windows[A11Y_MAX_FRAMES];  /* GLUT ids */
    int frame_lost_slots[A11Y_MAX_FRAMES]; /* glui_x11_lost's, -1 for the viewer */
    int frame_count;
};
static A11yStartUp g_a11y;

void glui_a11y_set_app_name(const char *name) { g_a11y.app_name = name ? name : ""; }

/* ---- the windows as frames ---- */

/* Whether X may be asked about a frame's window: a panel another client destroyed may not. */
static bool frame_there(int frame)
{
    return g_a11y.frame_lost_slots[frame] < 0 || !glui_x11_lost(g_a11y.frame_lost_slots[frame]);
}

/* Every frame's place on the screen, the window manager's frame around it and
 * whether it has the focus, as X says now. */
static void publish_frames()
{
    const int previous = glutGetWindow();
    for (int i = 0; i < g_a11y.frame_count; ++i) {
        if (!frame_there(i)) {
            a11y_publish_frame(i, nullptr, nullptr, false);
            continue;
        }
        const bool active = glui_x11_input_focus(g_a11y.frame_windows[i]) == GLUI_INPUT_FOCUS_HERE;
        glutSetWindow(g_a11y.frame_windows[i]);
        const int rect[4] = {glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                             glutGet(GLUT_WINDOW_HEIGHT)};
        int border[4];
        glui_x11_frame_extents(border);
        a11y_publish_frame(i, rect, border, active);
    }
    if (previous > 0)
        glutSetWindow(previous);
}

static void run_writes(void *) { a11y_apply_writes(); }

/* The keys no callback claims (Caps Lock, ISO_Level3_Shift): offered all the same. */
static void offer_unclaimed(const GLUI_XKey *keys, int n) { glui_a11y_keys_taken(keys, n, false); }

static void on_start(int)
{
    const int signs = glui_a11y_bus_signs();
    if (signs == GLUI_A11Y_BUS_NONE || g_a11y.panel_count == 0)
        return; /* no thread, no D-Bus connection */
    g_a11y.started = true;
    const int viewer = g_a11y.panels[0]->main_gfx_window();
    A11yFrameSpec frames[A11Y_MAX_FRAMES];
    g_a11y.frame_count = 0;
    if (viewer > 0) {
        frames[0] = {nullptr, glui_x11_window_title(viewer)};
        g_a11y.frame_panels[0] = nullptr;
        g_a11y.frame_lost_slots[0] = -1;
        g_a11y.frame_windows[g_a11y.frame_count++] = viewer;
    }
    for (int i = 0; i < g_a11y.panel_count; ++i) {
        const int f = g_a11y.frame_count++;
        g_a11y.frame_panels[f] = g_a11y.panels[i];
        g_a11y.frame_windows[f] = g_a11y.windows[i];
        g_a11y.frame_lost_slots[f] = g_a11y.lost_slots[i];
        frames[f] = {g_a11y.panels[i], frame_there(f) ? glui_x11_window_title(g_a11y.windows[i]) : std::string()};
    }
    if (g_a11y.app_name.empty())
        g_a11y.app_name = "glui";
    a11y_publish_tree(g_a11y.app_name, frames, g_a11y.frame_count);
    for (int i = 0; i < g_a11y.frame_count; ++i)
        if (frame_there(i))
            glui_x11_events_watch_frames(g_a11y.frame_windows[i], publish_frames);
    publish_frames();
    /* writes from the bus wake the program's thread through the viewer's window */
    const int previous = glutGetWindow();
    glutSetWindow(viewer > 0 ? viewer : g_a11y.windows[0]);
    const bool woken = glui_wake_start(glui_x11_display_name(), glui_x11_current_window());
    if (previous > 0)
        glutSetWindow(previous);
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    s->can_write = woken;
    pthread_mutex_unlock(&s->lock);
    glui_x11_keys_unclaimed(offer_unclaimed);
    /* the panels' keys read by the bus thread too, to be offered while this thread is busy */
    unsigned long key_windows[A11Y_MAX_FRAMES];
    int key_window_count = 0;
    for (int i = 0; i < g_a11y.frame_count; ++i)
        if (g_a11y.frame_panels[i] && frame_there(i)) {
            glutSetWindow(g_a11y.frame_windows[i]);
            key_windows[key_window_count++] = glui_x11_current_window();
        }
    if (previous > 0)
        glutSetWindow(previous);
    a11y_bridge_watch_keys(glui_x11_display_name(), key_windows, key_window_count);
    a11y_bridge_start(g_a11y.app_name, signs == GLUI_A11Y_BUS_ASK, run_writes);
}

void glui_a11y_add_panel(GLUI *glui, int glut_window, int lost_slot)
{
    if (g_a11y.started || g_a11y.panel_count == A11Y_MAX_FRAMES - 1)
        return; /* the tree is made once, with the panels there are when the main loop starts */
    g_a11y.panels[g_a11y.panel_count] = glui;
    g_a11y.windows[g_a11y.panel_count] = glut_window;
    g_a11y.lost_slots[g_a11y.panel_count++] = lost_slot;
    if (!g_a11y.queued) {
        g_a11y.queued = true;
        glutTimerFunc(0, on_start, 0); /* runs once the program has built its panels */
    }
}

/* ---- keys to the screen reader first ---- */

/* now + ms on the monotonic clock */
static timespec deadline_in(int ms)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

/* The bus thread's verdicts on keys[0..n), read on its own connection, into consumed[];
 * seen[] set for each key it read (the reader was offered it there: never again from
 * here). A key not read yet, or not answered yet, is waited for within the bound; past
 * it, one read but unanswered is taken as not consumed. A key another client sent is
 * never read there: not waited for. Under lock. */
static void take_verdicts_locked(A11yShared *s, const GLUI_XKey *keys, int n, bool *seen, bool *consumed)
{
    A11yKeyVerdict *found[A11Y_KEYS_MAX] = {};
    const timespec until = deadline_in(GLUI_A11Y_KEY_WAIT_MS);
    for (;;) {
        /* looked up again at each wake: a slot may be written over meanwhile */
        bool all = true;
        for (int i = 0; i < n; ++i) {
            found[i] = keys[i].sent ? nullptr : a11y_find_verdict_locked(s, keys[i]);
            all = all && (keys[i].sent || (found[i] && found[i]->offered));
        }
        if (all || !s->verdicts.up || pthread_cond_timedwait(&s->answered, &s->lock, &until) == ETIMEDOUT)
            break;
    }
    for (int i = 0; i < n; ++i)
        if (found[i]) {
            seen[i] = true;
            consumed[i] = found[i]->offered && found[i]->consumed;
            found[i]->taken = true;
        }
}

bool glui_a11y_keys_taken(const GLUI_XKey *keys, int n, bool own)
{
    A11yShared *s = a11y_shared();
    if (n <= 0 || s->state != A11Y_UP)
        return false;
    /* the newest at most: the key itself is the last */
    const int from = n > A11Y_KEYS_MAX ? n - A11Y_KEYS_MAX : 0;
    keys += from;
    n -= from;
    bool found[A11Y_KEYS_MAX] = {};
    bool consumed[A11Y_KEYS_MAX] = {};
    pthread_mutex_lock(&s->lock);
    if (s->verdicts.up)
        take_verdicts_locked(s, keys, n, found, consumed);
    /* what the bus thread never saw is offered from here, in the order typed */
    A11yKey offer[A11Y_KEYS_MAX];
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (!found[i])
            offer[count++] = a11y_key_of(keys[i], glui_x11_key_meaning(keys[i]));
    if (count == 0) {
        pthread_mutex_unlock(&s->lock);
        return own && consumed[n - 1];
    }
    std::memcpy(s->key.keys, offer, sizeof offer);
    s->key.count = count;
    const unsigned long serial = ++s->key.serial;
    s->key.asked = true;
    a11y_wake_bus_locked(s);
    const timespec until = deadline_in(GLUI_A11Y_KEY_WAIT_MS);
    while (s->key.answered != serial)
        if (pthread_cond_timedwait(&s->answered, &s->lock, &until) == ETIMEDOUT)
            break;
    const bool offered_consumed = s->key.answered == serial && s->key.consumed;
    if (s->key.answered != serial)
        s->key.asked = false; /* not taken up in time: the panel acts on it, the bus thread need not offer it */
    pthread_mutex_unlock(&s->lock);
    /* the last key's verdict: kept by the bus thread, or the answer to this offer */
    return own && (found[n - 1] ? consumed[n - 1] : offered_consumed);
}
