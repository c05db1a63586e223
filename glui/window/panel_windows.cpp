/* The panel windows' table: every panel window the program has, found by its
 * GLUT id or by its GLUI, and what others ask of one (settled, lost). */
#include "glui.h"
#include "glui_window.h"
#include "glui_x11.h"
#include "panel_window.h"

PanelWindows g_windows;

PanelWindow *panel_of_window(int window)
{
    for (int i = 0; i < g_windows.count; ++i)
        if (g_windows.panel[i].window == window)
            return &g_windows.panel[i];
    return nullptr;
}

PanelWindow *panel_of_glui(const GLUI *glui)
{
    for (int i = 0; i < g_windows.count; ++i)
        if (g_windows.panel[i].glui == glui)
            return &g_windows.panel[i];
    return nullptr;
}

bool glui_panel_settled(const GLUI *glui)
{
    const PanelWindow *p = panel_of_glui(glui);
    return p && p->placement.fit.w > 0 && !p->placement.fit.refitting && p->pacing.settle == 0 && !p->redraw.full &&
           glui_start_focus_done(&p->start_up.machine);
}

bool glui_window_lost(const GLUI *glui)
{
    const PanelWindow *p = panel_of_glui(glui);
    return !p || glui_x11_lost(p->lost_slot);
}
