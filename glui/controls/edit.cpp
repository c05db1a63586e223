/* A field's text, shown and typed (glui_edit.h). */
#include "glui_edit.h"

#include <cstring>

void glui_edit_show(GLUI_Edit *e, const char *text)
{
    std::strncpy(e->shown, text, sizeof e->shown - 1);
    e->shown[sizeof e->shown - 1] = '\0';
    if (!(e->active && e->typed))
        std::memcpy(e->buffer, e->shown, sizeof e->buffer);
}

void glui_edit_typed(GLUI_Edit *e) { e->typed = true; }

void glui_edit_begin(GLUI_Edit *e) { e->active = true; }

// Leaves the buffer as it is: commit_text ends the edit first and then still reads the typed text
// from it.
void glui_edit_end(GLUI_Edit *e)
{
    e->active = false;
    e->reset = false;
    e->typed = false;
    e->caret = -1;
    e->select_from = e->select_to = 0;
}

bool glui_edit_set_caret(GLUI_Edit *e, int caret, int select_from, int select_to)
{
    // Ordered before comparing, so a selection given as 7 to 3 equals a stored 3 to 7 and does not
    // count as a move.
    if (select_from > select_to) {
        const int t = select_from;
        select_from = select_to;
        select_to = t;
    }
    if (caret == e->caret && select_from == e->select_from && select_to == e->select_to)
        return false;
    e->caret = caret;
    e->select_from = select_from;
    e->select_to = select_to;
    return true;
}

void glui_edit_replace(GLUI_Edit *e)
{
    std::memcpy(e->buffer, e->shown, sizeof e->buffer);
    e->typed = false;
    // Set outside an edit, the flag would linger into the next one, since glui_edit_begin does not
    // clear it.
    if (e->active)
        e->reset = true;
}

bool glui_edit_take_reset(GLUI_Edit *e)
{
    const bool reset = e->reset;
    e->reset = false;
    return reset;
}

// Return commits even unchanged text, so the callback can run again for the same value.
bool glui_edit_commits(const GLUI_Edit *e, bool enter) { return enter || std::strcmp(e->buffer, e->shown) != 0; }
