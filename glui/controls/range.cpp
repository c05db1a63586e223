/*
 * A number field's range: clamping, the values it can hold, and the step from
 * a value. Pure.
 */
#include "glui_range.h"

#include "glui.h"
#include "glui_parse.h"

#include <cfloat>
#include <climits>
#include <cmath>

GLUI_Range glui_range_make(bool whole)
{
    GLUI_Range r;
    r.whole = whole;
    return r;
}

void glui_range_set_limits(GLUI_Range *r, double low, double high, int limit_type)
{
    r->low = low < high ? low : high;
    r->high = low < high ? high : low;
    r->clamped = limit_type == GLUI_LIMIT_CLAMP;
}

double GLUI_Range::clamp(double v) const
{
    if (clamped || whole) { /* an int always stays in its range */
        double lo = clamped ? low : INT_MIN, hi = clamped ? high : INT_MAX;
        if (!(v >= lo)) /* also catches nan */
            v = lo;
        if (v > hi)
            v = hi;
    }
    return whole ? static_cast<double>(std::lround(v)) : static_cast<double>(static_cast<float>(v));
}

double GLUI_Range::lowest() const
{
    if (clamped)
        return low;
    return whole ? INT_MIN : -static_cast<double>(FLT_MAX);
}

double GLUI_Range::highest() const
{
    if (clamped)
        return high;
    return whole ? INT_MAX : static_cast<double>(FLT_MAX);
}

double GLUI_Range::step_reach() const
{
    if (!clamped || !(high > low))
        return 0.0;
    double lo = std::fabs(low), hi = std::fabs(high);
    return hi > lo ? hi : lo;
}

double GLUI_Range::step(double v, int dir, bool fast) const
{
    return glui_spin_step(v, dir, fast, step_reach(), whole);
}
