/*
 * What only the toolkit (glui/) and its tests reach in a control: a field's
 * text record, the rects its drawing leaves, and the changes it tells. The
 * program includes glui.h alone.
 */
#ifndef GLUI_GLUI_INTERNAL_H
#define GLUI_GLUI_INTERNAL_H

#include "glui.h"
#include "glui_edit.h"

/* A field's text record; null for controls that are not fields. */
GLUI_Edit *glui_edit(GLUI_Control *c);
/* Where part (GLUI_PART_*) of c was drawn, window pixels; read back by GLUI_Control::rect.
 * A new place is a GLUI_CHANGE_RECT. */
void glui_set_rect(GLUI_Control *c, int part, int x, int y, int w, int h);

/*
 * A control's changes, told from the one place each happens, on the
 * program's thread, once the control shows the change: the layers above
 * the controls (the accessible tree; the redraw and the refit may follow)
 * listen instead of comparing copies of the controls. A change that leaves
 * things as they were may be told as well; a listener that announces it
 * compares with what it announced last.
 */
enum GLUI_Change {
    GLUI_CHANGE_FOCUS,   /* c took its panel's keyboard focus; c its panel's root: no control has it */
    GLUI_CHANGE_VALUE,   /* the shown value: a field's number, a checkbox's tick, a radio group's choice */
    GLUI_CHANGE_TEXT,    /* a field's text: shown anew, given back, or typed */
    GLUI_CHANGE_CARET,   /* a field's caret or selection while it is edited */
    GLUI_CHANGE_ENABLED, /* enable() or disable() of c; what lies under it follows */
    GLUI_CHANGE_RECT,    /* where a part of c is drawn */
    GLUI_CHANGE_COUNT
};
typedef void (*GLUI_ChangeListener)(GLUI_Change change, GLUI_Control *c);

/* Listeners at most */
enum { GLUI_CHANGE_LISTENERS_MAX = 4 };

/* Adds a listener, called for every change from then on, in the order added;
 * false when GLUI_CHANGE_LISTENERS_MAX listen already. */
bool glui_listen_changes(GLUI_ChangeListener listener);
/* Tells every listener of change in c: for the toolkit's own layers, where the change happens. */
void glui_changed(GLUI_Change change, GLUI_Control *c);

#endif
