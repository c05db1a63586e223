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
    bool typed;                 /* the user has changed the buffer since the edit began or it was replaced */
    /* where the text editor's caret and selection are while editing, bytes into buffer;
     * caret -1 when not edited */
    int caret = -1, select_from = 0, select_to = 0;
};

/* The field shows text; the buffer takes it as well, unless it holds what the
 * user typed in an edit under way: a typed text is never rewritten under the
 * user's hands, it is committed or given up when the edit ends. */
void glui_edit_show(GLUI_Edit *e, const char *text);
/* The user changed the buffer (typed, deleted, pasted) in the edit under way. */
void glui_edit_typed(GLUI_Edit *e);
/* An edit starts, or goes on: the text editor's changes land in the buffer. */
void glui_edit_begin(GLUI_Edit *e);
/* The edit ends, committed or not. */
void glui_edit_end(GLUI_Edit *e);
/* The buffer takes the shown text again (Escape, a value set, a step), typed
 * text or not; an edit under way tells its text editor, which then selects it all. */
void glui_edit_replace(GLUI_Edit *e);
/* True once after glui_edit_replace during an edit: the text editor is to take the buffer. */
bool glui_edit_take_reset(GLUI_Edit *e);
/* The text editor's caret and selection now (select_from == select_to: none); whether they moved. */
bool glui_edit_set_caret(GLUI_Edit *e, int caret, int select_from, int select_to);
/* Whether leaving the edit commits the buffer: with Return, or when it differs from the shown text. */
bool glui_edit_commits(const GLUI_Edit *e, bool enter);

#endif
