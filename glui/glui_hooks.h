/*
 * What the controls layer asks of a window layer. The GLUT window layer
 * installs its table when it is linked in; without one, create_glui only
 * builds the control tree (no window), which is how the panel is tested
 * without a display.
 */
#ifndef GLUI_GLUI_HOOKS_H
#define GLUI_GLUI_HOOKS_H

class GLUI;

/* Why a panel wants drawing again */
enum {
    GLUI_REDRAW_INPUT = 0, /* user input or layout: draw at once */
    GLUI_REDRAW_LIVE = 1   /* sync_live found a change: may be throttled */
};

struct GLUI_Hooks {
    /* Open the top-level panel window; returns its GLUT window id. */
    int (*make_window)(GLUI *glui, const char *name, int x, int y);
    /* Draw the panel window again (GLUI_REDRAW_*). */
    void (*redisplay_panel)(GLUI *glui, int reason);
    /* Redisplay of the main graphics window after an edit. */
    void (*redisplay_main)(int window_id);
    /* GLUT's idle function: the toolkit's idle work, then f (may be null). */
    void (*set_idle)(void (*f)());
};

/* Install (or with null, remove) the window layer's table. */
void glui_set_hooks(const GLUI_Hooks *hooks);
const GLUI_Hooks *glui_hooks();

/* The function last given to set_glutIdleFunc. */
void (*glui_user_idle())();

#endif
