/*
 * An edit is never left pending when the focus goes elsewhere: while one of a
 * panel's controls has the keyboard focus, the X input focus is asked every
 * GLUI_FOCUS_POLL_MS, and a field being edited commits once it has gone.
 */
#include "glui.h"
#include "glui_draw.h"
#include "glui_x11.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <imgui.h>

/* Waits, in milliseconds */
enum {
    GLUI_FOCUS_POLL_MS = 100 /* how often the focus is checked while a field is edited */
};

/* A field being edited commits, as Tab would, and the panel draws it. */
void end_editing(PanelWindow *p)
{
    ImGui::SetCurrentContext(p->ctx);
    if (glui_end_editing(p->glui))
        redraw_after_input(p);
}

static void on_focus_check(int index)
{
    PanelWindow *p = &g_windows.panel[index];
    p->focus_watch.check_queued = false;
    if (glui_x11_lost(p->lost_slot))
        return;
    if (glui_x11_input_focus(p->window) == GLUI_INPUT_FOCUS_ELSEWHERE)
        end_editing(p);
    else if (p->focus_watch.control_focused)
        watch_focus(p); /* nothing on the panel changed: no frame */
}

void watch_focus(PanelWindow *p)
{
    if (p->focus_watch.check_queued)
        return;
    p->focus_watch.check_queued = true;
    glutTimerFunc(GLUI_FOCUS_POLL_MS, on_focus_check, static_cast<int>(p - g_windows.panel));
}
