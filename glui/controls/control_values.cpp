/*
 * A control's value: a field's limits, the value shown and its text, the bound
 * variable followed (sync) and written (put, store), and the callback and
 * redraws that follow a stored value.
 */
#include "glui_internal.h"
#include "glui_parse.h"
#include "glui_range.h"
#include "glui_window_layer.h"

#include <cstring>

/* ---- limits ---- */

void GLUI_Control::apply_limits(double low, double high, int limit_type)
{
    if (!range_)
        return;
    glui_range_set_limits(range_.get(), low, high, limit_type);
    /* the bound variable starts inside the limits too (no callback: not a user edit) */
    if (live_ && data_type_ != GLUI_DATA_NONE) {
        double v = data_type_ == GLUI_DATA_INT ? *static_cast<const int *>(live_)
                                                : static_cast<double>(*static_cast<const float *>(live_));
        put(range_->clamp(v));
    }
    show_value();
}

void GLUI_Spinner::set_int_limits(int low, int high, int limit_type)
{
    apply_limits(low, high, limit_type);
}

void GLUI_Spinner::set_float_limits(float low, float high, int limit_type)
{
    apply_limits(low, high, limit_type);
}

double GLUI_Control::shown_value() const
{
    return data_type_ == GLUI_DATA_INT ? shown_int_ : static_cast<double>(shown_float_);
}

/* ---- showing and storing values ---- */

void GLUI_Control::show_value()
{
    if (!edit_)
        return;
    if (data_type_ == GLUI_DATA_NONE)
        return;
    char text[GLUI_TEXT_MAX];
    glui_format_number(shown_value(), data_type_ == GLUI_DATA_INT, text, sizeof text);
    glui_edit_show(edit_.get(), text);
    glui_changed(GLUI_CHANGE_TEXT, this);
}

static_assert(sizeof(int) == sizeof(float), "sync compares and copies either type as 4 bytes");

bool GLUI_Control::sync()
{
    if (!live_ || data_type_ == GLUI_DATA_NONE)
        return false;
    void *shown = data_type_ == GLUI_DATA_INT ? static_cast<void *>(&shown_int_) : &shown_float_;
    /* compare bits: a nan that stays nan is no change */
    if (std::memcmp(live_, shown, sizeof(int)) == 0)
        return false;
    std::memcpy(shown, live_, sizeof(int));
    show_value(); /* text the user typed stays: it is committed or given up when the edit ends */
    if (edit_ && !edit_->typed)
        glui_edit_replace(edit_.get()); /* the text editor takes the new value, all selected */
    glui_changed(GLUI_CHANGE_VALUE, this);
    return true;
}

void GLUI_Control::put(double v)
{
    if (data_type_ == GLUI_DATA_INT) {
        shown_int_ = static_cast<int>(v);
        if (live_)
            *static_cast<int *>(live_) = shown_int_;
    } else if (data_type_ == GLUI_DATA_FLOAT) {
        shown_float_ = static_cast<float>(v);
        if (live_)
            *static_cast<float *>(live_) = shown_float_;
    }
    show_value();
    glui_changed(GLUI_CHANGE_VALUE, this);
}

void GLUI_Control::store(double v)
{
    put(v);
    notify();
}

void GLUI_Control::notify()
{
    /* variable first (done by the caller), then the reaction, then a new frame of the figure */
    if (callback_)
        callback_(id_);
    if (glui_) {
        if (glui_->main_gfx_window() > 0)
            glui_window_redisplay_main(glui_->main_gfx_window());
        glui_->request_redisplay();
    }
}
