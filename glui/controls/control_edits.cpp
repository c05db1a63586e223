/*
 * The user's edits of a control, as the widgets hand them on: clicks, values set,
 * a spinner's steps, a field's text committed, ended or given up. Each is refused
 * on a control that is disabled or of the wrong kind, and clamped to a field's
 * range.
 */
#include "glui_internal.h"
#include "glui_parse.h"
#include "glui_range.h"

#include <cstring>
#include <string>

/* ---- user edits ---- */

bool GLUI_Control::user_click()
{
    if (!active())
        return false;
    switch (kind_) {
    case GLUI_KIND_CHECKBOX:
        return user_set_int(shown_int_ ? 0 : 1);
    case GLUI_KIND_RADIOBUTTON:
        return parent_ && parent_->user_set_int(index_);
    case GLUI_KIND_BUTTON:
        notify();
        return true;
    default:
        return false;
    }
}

bool GLUI_Control::user_set_int(int v)
{
    if (!active())
        return false;
    switch (kind_) {
    case GLUI_KIND_CHECKBOX:
        store(v ? 1 : 0);
        return true;
    case GLUI_KIND_RADIOGROUP:
        if (v < 0 || v >= static_cast<int>(children_.size()))
            return false;
        store(v);
        return true;
    default:
        return set_field(v);
    }
}

bool GLUI_Control::user_set_float(float v)
{
    return active() && set_field(v);
}

bool GLUI_Control::set_field(double v)
{
    if (!is_field())
        return false;
    store(range_->clamp(v));
    follow_commit();
    return true;
}

void GLUI_Control::follow_commit()
{
    /* an edit under way goes on with the value set, all selected: its old text is not
     * committed later */
    if (edit_->active) {
        glui_edit_replace(edit_.get());
        glui_changed(GLUI_CHANGE_TEXT, this);
    }
}

bool GLUI_Control::user_step(int steps, bool fast)
{
    if (!active() || kind_ != GLUI_KIND_SPINNER || steps == 0)
        return false;
    glui_edit_end(edit_.get());
    double v = shown_value();
    int dir = steps > 0 ? 1 : -1;
    /* one step at a time: the step grows and shrinks with the value's decade */
    for (int i = 0; i < steps * dir; ++i) {
        double next = range_->clamp(range_->step(v, dir, fast));
        if (next == v)
            break; /* at a limit */
        v = next;
    }
    if (v == shown_value()) {
        show_value();
        return false;
    }
    store(v);
    return true;
}

bool GLUI_Control::user_commit_text(const char *text) { return commit_text(text, false); }

bool GLUI_Control::commit_text(const char *text, bool ends_edit)
{
    if (!is_field())
        return false;
    if (ends_edit)
        glui_edit_end(edit_.get());
    /* as long as it comes: a paste of a long number is read whole */
    std::string number(text ? std::strlen(text) + 1 : 1, '\0');
    double v;
    if (active() && glui_number_text(text, &number[0], number.size()) &&
        glui_parse_number(number.c_str(), data_type_ == GLUI_DATA_INT, &v)) {
        store(range_->clamp(v));
        follow_commit();
        return true;
    }
    if (!ends_edit && edit_->active)
        return false; /* refused from outside: the user's edit goes on untouched */
    /* refused: the field shows its value again */
    show_value();
    if (glui_)
        glui_->request_redisplay();
    return false;
}

bool GLUI_Control::user_end_edit(bool enter)
{
    if (!edit_)
        return false;
    if (glui_edit_commits(edit_.get(), enter))
        return commit_text(edit_->buffer, true); /* read before the commit shows the new value */
    glui_edit_end(edit_.get());
    return false;
}

bool GLUI_Control::user_cancel_edit()
{
    if (!is_field())
        return false;
    glui_edit_replace(edit_.get()); /* the text editor takes the shown text, all selected */
    glui_changed(GLUI_CHANGE_TEXT, this);
    if (glui_)
        glui_->request_redisplay();
    return true;
}
