/*
 * GLUT's idle function: the toolkit's idle work (the main window watched,
 * live values that waited for their slot), then the program's; and the rest:
 * while the main window cannot be seen no idle function is set, and GLUT
 * blocks on the X connection until an event comes or a timer is due (the
 * accessibility bus has a thread of its own and wakes it only for a write).
 */
#include "glui.h"
#include "glui_clock.h"
#include "glui_window_layer.h"
#include "glui_x11_events.h"
#include "panel_window.h"

#include <GL/freeglut.h>

static void toolkit_idle();

/* The main window shows or hides: the idle function is set or withheld. */
static void on_view_changed()
{
    const bool hidden = glui_x11_view_hidden();
    if (!g_windows.idle || hidden == g_windows.resting)
        return;
    g_windows.resting = hidden;
    glutIdleFunc(hidden ? nullptr : toolkit_idle);
    /* a live value that waited for its slot is drawn now: no idle pass will */
    for (int i = 0; hidden && i < g_windows.count; ++i)
        if (g_windows.panel[i].pacing.live_pending) {
            g_windows.panel[i].pacing.live_pending = false;
            glutPostWindowRedisplay(g_windows.panel[i].window);
        }
}

/* GLUT's idle: the main window watched once it is known, live values that
 * waited for their slot, then the program's idle. */
static void toolkit_idle()
{
    const int main_window = g_windows.count > 0 ? g_windows.panel[0].glui->main_gfx_window() : 0;
    if (main_window > 0 && main_window != g_windows.watched) {
        g_windows.watched = main_window;
        glui_x11_events_watch(main_window, on_view_changed);
        on_view_changed();
        if (g_windows.resting)
            return;
    }
    for (int i = 0; i < g_windows.count; ++i) {
        PanelWindow *p = &g_windows.panel[i];
        if (p->pacing.live_pending && glui_seconds() - p->pacing.last_frame >= GLUI_LIVE_PERIOD) {
            p->pacing.live_pending = false;
            glutPostWindowRedisplay(p->window);
        }
    }
    if (g_windows.idle)
        g_windows.idle();
}

void glui_window_set_idle(void (*f)())
{
    g_windows.idle = f;
    g_windows.resting = false;
    glutIdleFunc(f ? toolkit_idle : nullptr);
    if (f && g_windows.watched > 0)
        on_view_changed();
}
