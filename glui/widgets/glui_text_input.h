/*
 * What a panel's text field does with keys, pastes and selections beyond
 * Dear ImGui's own editing: the keystroke filter of number fields, pastes
 * that are refused unless they are a number, the system clipboard and the
 * PRIMARY selection. Drawing layer only: ImGui, no GLUT, no X.
 */
#ifndef GLUI_GLUI_TEXT_INPUT_H
#define GLUI_GLUI_TEXT_INPUT_H

#include "glui.h"

#include <imgui.h>

/* The flags every field's InputText takes for these callbacks */
enum {
    GLUI_TEXT_FLAGS = ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter
};

/* A context's clipboard goes through the toolkit (see glui_set_clipboard). */
void glui_install_clipboard(ImGuiIO &io);

/* Around a field's InputText: a paste then is checked against that field's kind. */
void glui_field_begin(GLUI_Control *c);
void glui_field_end();

/* The InputText callback of every field (user data: the control). */
int glui_text_callback(ImGuiInputTextCallbackData *data);

/* A middle click on c: once c is being edited, PRIMARY goes in at the caret
 * (over a selection), or in place of the whole text when replace. */
void glui_paste_primary(GLUI_Control *c, bool replace);

/* A click in a field starts a new selection: text selected after it claims
 * PRIMARY again, even the text claimed before (another program may own it now). */
void glui_primary_new_selection();

#endif
