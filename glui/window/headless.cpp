/*
 * The window layer of programs without a display: no windows and nothing drawn,
 * but every redraw the controls ask for is counted, for tests to read through
 * tests/support/headless_window.h, in fixed storage (a steady frame allocates
 * nothing). Panels get window ids of their own from HEADLESS_FIRST_WINDOW on,
 * so the controls ask as they would of real windows.
 */
#include "glui_window_layer.h"

/* Window ids of headless panels: far above the few GLUT gives a program's own windows */
enum { HEADLESS_FIRST_WINDOW = 1000 };
/* Live changes kept by control; later ones are counted only */
enum { HEADLESS_LIVE_KEPT = 64 };

/* What the controls asked of the window layer since the last clear */
static struct {
    int panels;                                   /* panels made so far, ever */
    int main, main_window;                        /* main-window redisplays, the last one's id */
    int panel[GLUI_REDRAW_LIVE + 1];              /* panel redisplays by GLUI_REDRAW_* */
    int live;                                     /* live changes */
    const GLUI_Control *live_of[HEADLESS_LIVE_KEPT]; /* the control of each of the first ones */
} g_asked;

void glui_window_init_glut(int *, char **) {}
int glui_window_make(GLUI *, const char *, int, int) { return HEADLESS_FIRST_WINDOW + g_asked.panels++; }
void glui_window_redisplay_panel(GLUI *, int reason)
{
    if (reason >= 0 && reason <= GLUI_REDRAW_LIVE)
        ++g_asked.panel[reason];
}
void glui_window_live_changed(GLUI *, const GLUI_Control *c)
{
    if (g_asked.live < HEADLESS_LIVE_KEPT)
        g_asked.live_of[g_asked.live] = c;
    ++g_asked.live;
}
void glui_window_redisplay_main(int window_id)
{
    ++g_asked.main;
    g_asked.main_window = window_id;
}
void glui_window_set_idle(void (*)()) {}
void glui_window_set_class(const char *, const char *) {}

int glui_headless_first_window() { return HEADLESS_FIRST_WINDOW; }
int glui_headless_main_redisplays(int *last_window)
{
    if (last_window)
        *last_window = g_asked.main_window;
    return g_asked.main;
}
int glui_headless_panel_redisplays(int reason)
{
    return reason >= 0 && reason <= GLUI_REDRAW_LIVE ? g_asked.panel[reason] : 0;
}
int glui_headless_live_changes(const GLUI_Control *const **controls)
{
    if (controls)
        *controls = g_asked.live_of;
    return g_asked.live;
}
void glui_headless_clear()
{
    const int panels = g_asked.panels;
    g_asked = {};
    g_asked.panels = panels;
}
