/*
 * A field's text: the value it shows, and the buffer the text editor works
 * on from an edit's start to its end. Every field owns one record; only the
 * toolkit and its tests include this header (through glui_internal.h).
 */
#ifndef GLUI_GLUI_EDIT_H
#define GLUI_GLUI_EDIT_H

#include "glui.h"

struct GLUI_Edit {
    char shown[GLUI_TEXT_MAX];  /* the field's value as text */
    char buffer[GLUI_TEXT_MAX]; /* the text editor's: the shown text until the user types */
    bool active;                /* an edit is under way */
    bool reset;                 /* the text editor is to take the buffer again, all selected */
};

/* The field shows text; the buffer takes it as well, so typed text gives way. */
void glui_edit_show(GLUI_Edit *e, const char *text);
/* An edit starts, or goes on: the text editor's changes land in the buffer. */
void glui_edit_begin(GLUI_Edit *e);
/* The edit ends, committed or not. */
void glui_edit_end(GLUI_Edit *e);
/* The buffer takes the shown text again (Escape, a new live value, a step);
 * an edit under way tells its text editor, which then selects it all. */
void glui_edit_replace(GLUI_Edit *e);
/* True once after glui_edit_replace during an edit: the text editor is to take the buffer. */
bool glui_edit_take_reset(GLUI_Edit *e);
/* Whether leaving the edit commits the buffer: with Return, or when it differs from the shown text. */
bool glui_edit_commits(const GLUI_Edit *e, bool enter);

#endif
