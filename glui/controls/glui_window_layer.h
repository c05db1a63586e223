/*
 * What the controls layer asks of whichever window layer is linked, declared
 * here so that the layer below knows nothing of the one above. A program picks
 * the window layer by the library it links: glui (window/) opens GLUT windows,
 * glui_headless (window/headless.cpp) opens none, so create_glui only builds
 * the control tree, which is how panels are tested without a display.
 */
#ifndef GLUI_GLUI_WINDOW_LAYER_H
#define GLUI_GLUI_WINDOW_LAYER_H

class GLUI;
class GLUI_Control;

/* Why a panel wants drawing again */
enum {
    GLUI_REDRAW_INPUT = 0, /* user input or layout: draw at once */
    GLUI_REDRAW_LIVE = 1   /* sync_live found a change: may be throttled */
};

/* glutInit, reading the desktop as untrusted (GLUI_Master_Object::init_glut). */
void glui_window_init_glut(int *argc, char **argv);
/* Open the top-level panel window; returns its GLUT window id, 0 for none. */
int glui_window_make(GLUI *glui, const char *name, int x, int y);
/* Draw the panel window again (GLUI_REDRAW_*). */
void glui_window_redisplay_panel(GLUI *glui, int reason);
/* sync_live showed a new value in c: its rect wants drawing again. */
void glui_window_live_changed(GLUI *glui, const GLUI_Control *c);
/* Redisplay of the main graphics window after an edit. */
void glui_window_redisplay_main(int window_id);
/* GLUT's idle function: the toolkit's idle work, then f (may be null). */
void glui_window_set_idle(void (*f)());
/* WM_CLASS for the current GLUT window and every panel window made afterwards. */
void glui_window_set_class(const char *instance, const char *class_name);

#endif
