/*
 * A number field's range: the one record its limits, its steps, its keys and
 * its accessible Value read. Every field owns one; a spinner's limits set it.
 * Pure: no control, no window.
 */
#ifndef GLUI_GLUI_RANGE_H
#define GLUI_GLUI_RANGE_H

struct GLUI_Range {
    double low = 0.0, high = 0.0; /* the limits as set, low <= high; they bind only when clamped */
    bool clamped = false;         /* GLUI_LIMIT_CLAMP: values stay within [low, high] */
    bool whole = false;           /* an int field: whole numbers within int's range */

    /* v inside the limits (a whole number also within int's range), rounded to the
     * field's type (the nearest int, or the nearest float); nan goes to the lowest. */
    double clamp(double v) const;
    /* The least and greatest value the field can hold: its limits, else its type's. */
    double lowest() const;
    double highest() const;
    /* The larger magnitude of the limits, 0 without them: sets the step from 0. */
    double step_reach() const;
    /* The value one step from v, up (dir > 0) or down, tenfold with fast; not clamped. */
    double step(double v, int dir, bool fast) const;
};

/* A field of the type, unlimited; limits ordered and set from GLUI_LIMIT_*. */
GLUI_Range glui_range_make(bool whole);
void glui_range_set_limits(GLUI_Range *r, double low, double high, int limit_type);

#endif
