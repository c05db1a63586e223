/*
 * The panel's keyboard: which GLUT keys the toolkit may act on, each kind's
 * key table (key_table.cpp), the focus chain (one control a panel, and the
 * one it had when it lost the keyboard focus), Tab order and what the keys
 * do (keys.cpp). Drawing layer: ImGui, no GLUT calls (the table names GLUT's
 * key codes only), no X.
 */
#ifndef GLUI_GLUI_KEYS_H
#define GLUI_GLUI_KEYS_H

#include "glui.h"

/* Keys the toolkit may act on itself; what each does depends on the kind of
 * the control with the focus (glui_key_rule, key_table.cpp). */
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
    GLUI_KEY_HOME,
    GLUI_KEY_END,
    GLUI_KEY_COUNT
};
/* Modifiers held with a key, as a mask */
enum { GLUI_MOD_SHIFT = 1, GLUI_MOD_CTRL = 2 };

/* One press of a toolkit key, handed to the widget pass it happens in */
struct GLUI_KeyPress {
    int key;  /* GLUI_KEY_* */
    int mods; /* GLUI_MOD_* */
};

/* A GLUT key the toolkit may act on: a character of glutKeyboardFunc, or a
 * GLUT_KEY_* of glutSpecialFunc */
struct GLUI_GlutKey {
    int glut;
    bool special;
    int key; /* GLUI_KEY_* */
};
/* The toolkit's key for a GLUT key, or null when only the text editor takes it. */
const GLUI_GlutKey *glui_key_of_glut(int glut, bool special);

/* What a toolkit key does to the control with the focus: one thing, as its kind's table says */
enum {
    GLUI_DOES_FOCUS,    /* Tab: the focus to the next control, with Shift to the one before */
    GLUI_DOES_STEP,     /* a spinner steps by the rule's steps (Ctrl: each ten times larger) */
    GLUI_DOES_CHOOSE,   /* a radio group chooses the button the rule's steps away; no wrap */
    GLUI_DOES_TOGGLE,   /* a checkbox ticks or unticks */
    GLUI_DOES_ACTIVATE, /* a button is pressed */
    GLUI_DOES_COMMIT,   /* a field's text is taken; it keeps the focus, all selected */
    GLUI_DOES_RESTORE,  /* a field shows its value again; it keeps the focus, all selected */
    GLUI_DOES_LIMIT,    /* a spinner goes to its lower (steps < 0) or upper limit; none without limits */
    GLUI_DOES_TEXT,     /* the field's text editor takes the key (the caret moves), the toolkit does nothing */
    GLUI_DOES_COUNT
};

/* One row of a kind's key table */
struct GLUI_KeyRule {
    int key;   /* GLUI_KEY_* */
    int does;  /* GLUI_DOES_* */
    int by;    /* steps of GLUI_DOES_STEP and GLUI_DOES_CHOOSE, direction of GLUI_DOES_LIMIT */
    bool ctrl; /* the row is the key's with Ctrl held only; else with any modifiers */
};
/* Whether a control of kind (GLUI_Kind) takes the focus: the kinds with a key table. */
bool glui_kind_takes_focus(int kind);
/* What a focused control of kind does with key pressed with mods (GLUI_MOD_*): its
 * row, or null, and the key does nothing (the text editor does not get it either).
 * GLUI_KIND_ROOT: the panel's own row, for a key when no control has the focus. Pure. */
const GLUI_KeyRule *glui_key_rule(int kind, int key, int mods);
/* The row of glui's focused control for key with mods (the panel's own, none focused):
 * whether the text editor gets the key is asked of it before the key's pass, what the
 * key does in the pass. */
const GLUI_KeyRule *glui_key_route(const GLUI *glui, int key, int mods);
/* Whether the text editor gets a key with this row (glui_key_route). */
inline bool glui_key_to_text(const GLUI_KeyRule *rule) { return rule && rule->does == GLUI_DOES_TEXT; }

/* Acts on one press for glui's focused control, as its row says, inside a widget
 * pass, before the controls are drawn. */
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
