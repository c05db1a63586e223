/*
 * A field's text beyond ImGui's own editing: which keystrokes a number field
 * takes, which pastes it takes, and the selections copied text goes to.
 */
#include "glui_draw.h"
#include "glui_internal.h"
#include "glui_parse.h"
#include "glui_text_input.h"

#include <imgui_internal.h> /* whether the user's keys changed the text in this pass */

#include <cstdio>
#include <cstring>

/* Where copied text goes: the selections' table or, without one, the selections
 * kept in the process; and the text this process last claimed as PRIMARY */
struct Selections {
    const GLUI_Clipboard *table;
    char local[GLUI_SELECTION_COUNT][GLUI_TEXT_MAX];
    char claimed[GLUI_TEXT_MAX];
};
static Selections g_selections;

/* The pastes of the field whose InputText runs now */
struct FieldPaste {
    GLUI_Control *field;          /* whose InputText runs now: Ctrl+V checks against it */
    GLUI_Control *primary_target; /* a middle click pastes PRIMARY into it */
    bool primary_replaces;        /* the field was not being edited: PRIMARY takes its place */
    char text[GLUI_TEXT_MAX];     /* what ImGui's paste gets, valid until the next */
};
static FieldPaste g_paste;

void glui_set_clipboard(const GLUI_Clipboard *clipboard) { g_selections.table = clipboard; }

static const char *selection_text(int selection)
{
    if (g_selections.table && g_selections.table->get)
        return g_selections.table->get(selection);
    return g_selections.local[selection];
}

static void set_selection(int selection, const char *text)
{
    if (g_selections.table && g_selections.table->set)
        g_selections.table->set(selection, text);
    else
        std::snprintf(g_selections.local[selection], sizeof g_selections.local[selection], "%s", text);
}

/* Whether text is a number c can take whole (glui_number_text): a float for a
 * float field, a whole number (of any size: it clamps) for an int field. It
 * goes to trimmed, as the field shows it. */
static bool pastable(const GLUI_Control *c, const char *text, char *trimmed, int size)
{
    if (size <= 0 || !glui_number_text(text, trimmed, static_cast<size_t>(size)) || !*trimmed)
        return false;
    int i;
    float f;
    return c->data_type() == GLUI_DATA_INT ? glui_parse_int(trimmed, &i) : glui_parse_float(trimmed, &f);
}

/* ImGui's Ctrl+V: the CLIPBOARD's text if it is a number for the field, else nothing */
static const char *imgui_get_clipboard(void *)
{
    const char *text = selection_text(GLUI_SELECTION_CLIPBOARD);
    if (!g_paste.field || !pastable(g_paste.field, text, g_paste.text, sizeof g_paste.text))
        return "";
    return g_paste.text;
}

/* ImGui's Ctrl+C and Ctrl+X */
static void imgui_set_clipboard(void *, const char *text) { set_selection(GLUI_SELECTION_CLIPBOARD, text); }

void glui_install_clipboard(ImGuiIO &io)
{
    io.GetClipboardTextFn = imgui_get_clipboard;
    io.SetClipboardTextFn = imgui_set_clipboard;
    io.ClipboardUserData = nullptr;
}

void glui_field_begin(GLUI_Control *c) { g_paste.field = c; }
void glui_field_end() { g_paste.field = nullptr; }

void glui_paste_primary(GLUI_Control *c, bool replace)
{
    g_paste.primary_target = c;
    g_paste.primary_replaces = replace;
}

void glui_primary_new_selection() { g_selections.claimed[0] = '\0'; }

/* Selected text becomes the PRIMARY selection, once per new selection. */
static void claim_primary(const ImGuiInputTextCallbackData *data)
{
    if (!data->HasSelection()) {
        g_selections.claimed[0] = '\0'; /* the same text selected again claims again */
        return;
    }
    int lo = data->SelectionStart < data->SelectionEnd ? data->SelectionStart : data->SelectionEnd;
    int hi = data->SelectionStart < data->SelectionEnd ? data->SelectionEnd : data->SelectionStart;
    char selected[GLUI_TEXT_MAX];
    int n = hi - lo < GLUI_TEXT_MAX - 1 ? hi - lo : GLUI_TEXT_MAX - 1;
    std::memcpy(selected, data->Buf + lo, static_cast<size_t>(n));
    selected[n] = '\0';
    if (std::strcmp(selected, g_selections.claimed) == 0)
        return;
    std::memcpy(g_selections.claimed, selected, sizeof g_selections.claimed);
    set_selection(GLUI_SELECTION_PRIMARY, selected);
}

/* PRIMARY in place of the selection, or at the caret; refused unless it is a
 * number, and whole when the field has no room for all of it. True if it went in. */
static bool paste_primary(ImGuiInputTextCallbackData *data, const GLUI_Control *c)
{
    char text[GLUI_TEXT_MAX];
    if (!pastable(c, selection_text(GLUI_SELECTION_PRIMARY), text, sizeof text))
        return false;
    if (g_paste.primary_replaces)
        data->SelectAll();
    int lo = data->CursorPos, hi = data->CursorPos;
    if (data->HasSelection()) {
        lo = data->SelectionStart < data->SelectionEnd ? data->SelectionStart : data->SelectionEnd;
        hi = data->SelectionStart < data->SelectionEnd ? data->SelectionEnd : data->SelectionStart;
    }
    const int n = static_cast<int>(std::strlen(text));
    if (n > data->BufSize - 1 - (data->BufTextLen - (hi - lo)))
        return false;
    if (hi > lo) {
        data->DeleteChars(lo, hi - lo);
        data->CursorPos = lo;
    }
    if (n > 0)
        data->InsertChars(data->CursorPos, text, text + n);
    data->SelectionStart = data->SelectionEnd = data->CursorPos;
    return true;
}

int glui_text_callback(ImGuiInputTextCallbackData *data)
{
    GLUI_Control *c = static_cast<GLUI_Control *>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        const char ch = glui_number_char(data->EventChar); /* typed or pasted */
        data->EventChar = static_cast<ImWchar>(ch);
        return ch ? 0 : 1;
    }
    GLUI_Edit *edit = glui_edit(c);
    /* the user's keys of this pass changed the text: it is theirs from now on */
    const ImGuiInputTextState *state = ImGui::GetInputTextState(ImGui::GetActiveID());
    const bool typed = state && state->Edited;
    if (glui_edit_take_reset(edit) && !typed) {
        /* sync_live, a value set, a step or Escape replaced the text: put it into ImGui's
         * own copy. Keys typed in this pass went over the text the user saw: they stay. */
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, edit->buffer);
        data->SelectAll();
    }
    if (typed)
        glui_edit_typed(edit);
    if (g_paste.primary_target == c) {
        g_paste.primary_target = nullptr;
        if (paste_primary(data, c))
            glui_edit_typed(edit);
    }
    claim_primary(data);
    if (glui_edit_set_caret(edit, data->CursorPos, data->SelectionStart, data->SelectionEnd))
        glui_changed(GLUI_CHANGE_CARET, c);
    return 0;
}
