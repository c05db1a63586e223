/*
 * Other clients' windows watched on GLUT's Xlib connection: each registration's
 * selection on another client's window, added to what this connection selected
 * there and taken back only where no other watch needs it, and its reader told
 * of the events the converters see about that window (glui_x11_events.h); GLUT's
 * connection.
 */
#include "glui_x11.h"
#include "glui_x11_events.h"
#include "glui_x11_events_parts.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h> /* the display's resource_base and resource_mask */

/* Foreign-window registrations */
enum { GLUI_FOREIGN_MAX = 4 };

/* One registration's watch of another client's window, for a reader of a
 * connection of its own, and the pending call about it */
struct ForeignWatch {
    ForeignSelection sel;
    void (*noted)();
    bool call_queued;
};
struct ForeignWatches {
    ForeignWatch watch[GLUI_FOREIGN_MAX];
    int count;
};
static ForeignWatches g_foreign;

static void on_foreign_timer(int id)
{
    ForeignWatch &f = g_foreign.watch[id];
    f.call_queued = false;
    if (f.noted)
        f.noted();
}

void glui_x11_foreign_note(Window w)
{
    if (!w)
        return;
    for (int id = 0; id < g_foreign.count; ++id) {
        ForeignWatch &f = g_foreign.watch[id];
        if (f.sel.w == w && f.noted && !f.call_queued) {
            f.call_queued = glui_x11_later(on_foreign_timer, id);
        }
    }
}

/* A window of the windows' own connection: the client part of its id is this
 * connection's (the server hands every client the same mask). */
static bool ours(Display *dpy, Window w) { return (w & ~dpy->resource_mask) == dpy->resource_base; }

/* What this connection selects on w now; 0 for a window gone. */
static long selected_on(Display *dpy, Window w)
{
    XWindowAttributes attr;
    glui_x11_pass_foreign_errors(true);
    const Status ok = XGetWindowAttributes(dpy, w, &attr);
    glui_x11_pass_foreign_errors(false);
    return ok ? attr.your_event_mask : 0;
}

/* Every watcher's selection, for what the others still need of a window */
static long needed_by_others(Window w, const ForeignSelection *but)
{
    long mask = 0;
    for (int i = 0; i < g_foreign.count; ++i)
        if (&g_foreign.watch[i].sel != but && g_foreign.watch[i].sel.w == w)
            mask |= g_foreign.watch[i].sel.mask;
    return mask | glui_x11_view_selected(w, but);
}

/* Another client's window may be gone already: its BadWindow is no reason to end. */
static void select_input(Display *dpy, Window w, long mask)
{
    glui_x11_pass_foreign_errors(true);
    XSelectInput(dpy, w, mask);
    XSync(dpy, False);
    glui_x11_pass_foreign_errors(false);
}

void glui_x11_foreign_unselect(Display *dpy, ForeignSelection *e)
{
    const long drop = e->added & ~needed_by_others(e->w, e);
    if (e->w && drop)
        select_input(dpy, e->w, selected_on(dpy, e->w) & ~drop);
    *e = ForeignSelection();
}

bool glui_x11_foreign_select(Display *dpy, ForeignSelection *e, Window w, long mask)
{
    if (e->w == w && e->mask == mask)
        return true;
    glui_x11_foreign_unselect(dpy, e);
    if (!w || ours(dpy, w))
        return false;
    const long had = selected_on(dpy, w);
    e->w = w;
    e->mask = mask;
    e->added = mask & ~had;
    if (e->added)
        select_input(dpy, w, had | mask);
    return true;
}

int glui_x11_events_foreign_watch(void (*noted)())
{
    if (g_foreign.count == GLUI_FOREIGN_MAX)
        return -1;
    ForeignWatch &f = g_foreign.watch[g_foreign.count];
    f = ForeignWatch();
    f.noted = noted;
    return g_foreign.count++;
}

bool glui_x11_events_watch_foreign(int id, unsigned long w, long mask)
{
    Display *dpy = glui_x11_events_display();
    if (!dpy || id < 0 || id >= g_foreign.count)
        return false;
    return glui_x11_foreign_select(dpy, &g_foreign.watch[id].sel, w, mask);
}
