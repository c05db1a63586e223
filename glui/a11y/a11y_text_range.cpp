/*
 * The range arithmetic of the accessibility calls on a field's text
 * (glui_a11y_text_range.h): every offset from the bus is a gint any peer
 * chose, so each is compared, never added to or subtracted from first.
 */
#include "glui_a11y_text_range.h"

int a11y_clip_offset(int length, int offset) { return offset < 0 ? 0 : offset > length ? length : offset; }

A11yRange a11y_read_range(int length, int start, int end)
{
    const int e = end < 0 ? length : a11y_clip_offset(length, end);
    const int s = a11y_clip_offset(length, start);
    return {s < e ? s : e, e};
}

bool a11y_delete_range(int length, int start, int end, A11yRange *out)
{
    if (end == -1)
        end = length;
    if (start < 0 || start > end || end > length)
        return false;
    *out = {start, end};
    return true;
}

bool a11y_insert_span(int text_length, int position, int string_length, int length, int *take)
{
    if (position < 0 || position > text_length || length < -1 || length > string_length)
        return false;
    *take = length == -1 ? string_length : length;
    return true;
}
