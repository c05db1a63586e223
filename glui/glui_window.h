/*
 * What the controls layer asks of the window layer. A program picks the
 * layer by the library it links: glui (window.cpp) opens GLUT windows,
 * glui_headless (headless.cpp) opens none, so create_glui only builds the
 * control tree, which is how panels are tested without a display.
 */
#ifndef GLUI_GLUI_WINDOW_H
#define GLUI_GLUI_WINDOW_H

class GLUI;
class GLUI_Control;

/* Why a panel wants drawing again */
enum {
    GLUI_REDRAW_INPUT = 0, /* user input or layout: draw at once */
    GLUI_REDRAW_LIVE = 1   /* sync_live found a change: may be throttled */
};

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

/* The GLUT layer's damage of a partial redraw: what live values changed on
 * screen since the panel's last frame. */
enum { GLUI_DAMAGE_NONE = 0, GLUI_DAMAGE_RECT = 1, GLUI_DAMAGE_ALL = 2 };
struct GLUI_Damage {
    int kind = GLUI_DAMAGE_NONE;
    int rect[4] = {}; /* x, y, w, h in window pixels from the top, for RECT */
};
/* Adds c's main rect to the union, or makes it ALL when c was never drawn. */
void glui_damage_add(GLUI_Damage *d, const GLUI_Control *c);
/* The damage's kind, its rect copied out; d is empty afterwards. */
int glui_damage_take(GLUI_Damage *d, int rect[4]);

/* A panel window's fit to its controls. */
struct GLUI_Fit {
    int w = 0, h = 0;       /* content size the window was last fitted to */
    bool refitting = false; /* asked for a new size, not yet told it: the window's size is unknown */
};
/* After a frame that measured content_w x content_h in a window_w x window_h
 * window: true when the content's size changed, so the window must be asked for
 * ask_w x ask_h (the content's size, or less where the screen is smaller). */
bool glui_fit_after_frame(GLUI_Fit *f, int content_w, int content_h, int ask_w, int ask_h, int window_w,
                          int window_h);
/* The window was told its size (a reshape). */
void glui_fit_reshaped(GLUI_Fit *f);
/* Whether a frame may draw and copy just the damage's rect: only live values
 * changed, nothing wants the whole window, a rect can be copied to the screen,
 * no expose can come, and the window's size is known. */
bool glui_frame_partial(int damage_kind, bool full, bool can_copy, bool unobscured, const GLUI_Fit &f);

#endif
