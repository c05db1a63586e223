/*
 * A panel window's redraw geometry, pure: the damage live values leave for a
 * partial frame, the window's fit to its controls, and when a frame may be
 * partial. The GLUT layer keeps one of each per panel (panel_window.h).
 */
#ifndef GLUI_GLUI_DAMAGE_H
#define GLUI_GLUI_DAMAGE_H

/* The damage of a partial redraw: what live values changed on
 * screen since the panel's last frame. */
enum { GLUI_DAMAGE_NONE = 0, GLUI_DAMAGE_RECT = 1, GLUI_DAMAGE_ALL = 2 };
struct GLUI_Damage {
    int kind = GLUI_DAMAGE_NONE;
    int rect[4] = {}; /* x, y, w, h in window pixels from the top, for RECT */
};
/* Adds a changed control's rect (x, y, w, h) to the union; a control never drawn
 * has none (null), which makes the damage ALL. */
void glui_damage_add(GLUI_Damage *d, const int *rect);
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
