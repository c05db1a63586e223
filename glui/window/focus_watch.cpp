/*
 * An edit is never left pending when the focus goes elsewhere, and the panel
 * shows where its focus is as the keys come: the server's FocusIn and FocusOut
 * on the panel (and on its keeper, for the start-up), and the pointer's entry
 * and exit where keys follow it, are when the X input focus is asked.
 */
#include "glui.h"
#include "glui_draw.h"
#include "glui_keys.h"
#include "glui_x11.h"
#include "glui_x11_events.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <imgui.h>

/* The ring that goes or comes redraws the panel, pushed from the focus change. */
void panel_end_editing(PanelWindow *p)
{
    ImGui::SetCurrentContext(p->ctx);
    glui_end_editing(p->glui);
}

void keys_arrive(PanelWindow *p)
{
    ImGui::SetCurrentContext(p->ctx);
    if (glui_focus_arrive(p->glui))
        input_pass(p, nullptr); /* a field takes the text editor before the next key */
}

void follow_keys(PanelWindow *p)
{
    if (glui_x11_lost(p->lost_slot))
        return;
    const bool here = glui_x11_input_focus(p->window) == GLUI_INPUT_FOCUS_HERE;
    if (here == p->focus_watch.keys_here)
        return;
    p->focus_watch.keys_here = here;
    if (here)
        keys_arrive(p);
    else
        panel_end_editing(p);
}

/* A focus event on a panel or its keeper: the focus moved. */
static void on_focus_moved()
{
    for (int i = 0; i < g_windows.count; ++i) {
        follow_keys(&g_windows.panel[i]);
        follow_forwarding(&g_windows.panel[i]);
    }
}

void focus_watch_start(PanelWindow *p, unsigned long keeper)
{
    glutSetWindow(p->window);
    glui_x11_events_watch_focus(glui_x11_current_window(), on_focus_moved);
    if (keeper)
        glui_x11_events_watch_focus(keeper, on_focus_moved);
}
