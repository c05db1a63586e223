/*
 * The panel's keyboard: which GLUT keys the toolkit acts on itself, the focus
 * chain (one control of one panel at a time, and the one a panel had when it
 * lost the keyboard focus), Tab order and each kind's keys. Drawing layer:
 * ImGui, no GLUT calls (the table names GLUT's key codes only), no X.
 */
#ifndef GLUI_GLUI_KEYS_H
#define GLUI_GLUI_KEYS_H

#include "glui.h"

/* Keys the toolkit acts on itself, not the text editor: Tab moves the focus
 * through the controls in the order shown; Return and Escape commit and
 * restore a field, which keeps the focus; Space toggles a checkbox; Space and
 * Return press a button; arrows choose in a radio group; arrows and page
 * keys step a spinner. */
enum {
    GLUI_KEY_TAB,
    GLUI_KEY_RETURN,
    GLUI_KEY_ESCAPE,
    GLUI_KEY_SPACE,
    GLUI_KEY_UP,
    GLUI_KEY_DOWN,
    GLUI_KEY_LEFT,
    GLUI_KEY_RIGHT,
    GLUI_KEY_PAGE_UP,
    GLUI_KEY_PAGE_DOWN,
    GLUI_KEY_COUNT
};
/* Modifiers held with a key, as a mask */
enum { GLUI_MOD_SHIFT = 1, GLUI_MOD_CTRL = 2 };

/* One press of a toolkit key, handed to the widget pass it happens in */
struct GLUI_KeyPress {
    int key;  /* GLUI_KEY_* */
    int mods; /* GLUI_MOD_* */
};

/* A GLUT key the toolkit acts on: a character of glutKeyboardFunc, or a
 * GLUT_KEY_* of glutSpecialFunc; text_too: the text editor gets it as well */
struct GLUI_GlutKey {
    int glut;
    bool special;
    int key; /* GLUI_KEY_* */
    bool text_too;
};
/* The toolkit's key for a GLUT key, or null when only the text editor takes it. */
const GLUI_GlutKey *glui_key_of_glut(int glut, bool special);

/* Acts on one press for glui's focused control, inside a widget pass, before
 * the controls are drawn. */
void glui_key_act(GLUI *glui, const GLUI_KeyPress &press);

/* The control with glui's keyboard focus (a radio group, checkbox, field or button), or null. */
const GLUI_Control *glui_focus(const GLUI *glui);
/* A click or an edit gave c the focus. */
void glui_focus_set(GLUI_Control *c);
/* Whether Tab or a focus given back wants field c to take the text editor now. */
bool glui_focus_wants_editor(const GLUI_Control *c);
/* Field c is not being edited though it had the focus: a click elsewhere took it. */
void glui_focus_drop(const GLUI_Control *c);
/* Whether a field is still to take the text editor: one more pass settles it. */
bool glui_focus_settling(const GLUI *glui);
/* The panel lost the keyboard focus: no control keeps it, the one that had it
 * is remembered. True if one had it. */
bool glui_focus_leave(GLUI *glui);
/* The panel has the keyboard focus (again): unless a control has it, the one
 * that had it when the panel lost the keyboard takes it, a field with its caret
 * and selection as they were, or else the first in the Tab order, as a desktop
 * toolkit's window gives its first widget the focus. True if one did. */
bool glui_focus_arrive(GLUI *glui);

/* Steps a spinner; a field being edited commits its text first (as Tab would)
 * and, with field_active, goes on being edited, the stepped value all selected. */
void glui_step_spinner(GLUI_Control *c, int steps, bool fast, bool field_active);
/* A field whose edit was committed goes on being edited, showing its value all selected. */
void glui_go_on_editing(GLUI_Control *c);
/* Return in field c: its text taken (its callback runs even when it is unchanged); a
 * field being edited goes on being edited. */
void glui_field_enter(GLUI_Control *c);

#endif
