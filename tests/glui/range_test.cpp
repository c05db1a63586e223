/* A field's range alone: its clamp, the least and greatest values it holds, and its steps. */
#include "glui.h"
#include "glui_range.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

// Builds a range in the order a field needs: its type first, then its limits. The limits may come
// in either order, and limit_type decides whether they bind at all.
static GLUI_Range range_of(bool whole, double low, double high, int limit_type)
{
    GLUI_Range r = glui_range_make(whole);
    glui_range_set_limits(&r, low, high, limit_type);
    return r;
}

// As input it must still give a value the field can hold: the lowest one, in the cases below.
static const double NaN = std::numeric_limits<double>::quiet_NaN();
static const double Inf = std::numeric_limits<double>::infinity();

struct RangeCase {
    const char *what;
    GLUI_Range range;
    // Reach is the larger magnitude of the two limits, 20 for -20 to 10, and 0 when the range is
    // unlimited or holds one value.
    double lowest, highest, reach;
    /* a value in, and what clamp gives */
    double in[4], out[4];
};

// All comparisons are exact, which works for infinities too; NaN appears only as an input, because
// an expected NaN would never compare equal.
TEST(Range, ItsLimitsHoldEveryValueAndSetTheStepFromZero)
{
    // Widening a float to double is exact, so this can be compared with what lowest and highest
    // return.
    const double flt = static_cast<double>(FLT_MAX);
    // Whole ranges round to the nearest int, halves upward here: 7.5 gives 8 and 2.5 gives 3. An
    // unlimited float range narrows without limiting, so 1e39 becomes infinity although highest()
    // is the largest finite float.
    const RangeCase cases[] = {
        {"int, clamped", range_of(true, 2, 10000, GLUI_LIMIT_CLAMP), 2, 10000, 10000,
         {1, 10001, 7.5, NaN}, {2, 10000, 8, 2}},
        {"int, limits given high first", range_of(true, 10, -20, GLUI_LIMIT_CLAMP), -20, 10, 20,
         {-21, 11, -2.4, 0}, {-20, 10, -2, 0}},
        {"int, unlimited: int's own range", range_of(true, 2, 10, GLUI_LIMIT_NONE), INT_MIN, INT_MAX, 0,
         {1e12, -1e12, NaN, 2.5}, {INT_MAX, INT_MIN, INT_MIN, 3}},
        {"float, clamped: rounded to a float", range_of(false, 0.2f, 20, GLUI_LIMIT_CLAMP),
         static_cast<double>(0.2f), 20, 20, {0.1, 21, 0.3, NaN},
         {static_cast<double>(0.2f), 20, static_cast<double>(0.3f), static_cast<double>(0.2f)}},
        {"float, unlimited: anything a float holds", range_of(false, 0, 0, GLUI_LIMIT_NONE), -flt, flt, 0,
         {1e39, -1e39, 0.1, -7}, {Inf, -Inf, static_cast<double>(0.1f), -7}},
        {"float, one value: no reach", range_of(false, 5, 5, GLUI_LIMIT_CLAMP), 5, 5, 0,
         {4, 6, 5, -Inf}, {5, 5, 5, 5}},
        {"float, the larger magnitude below 0", range_of(false, -300, 2, GLUI_LIMIT_CLAMP), -300, 2, 300,
         {-301, 3, -0.5, Inf}, {-300, 2, -0.5, 2}},
    };
    for (const RangeCase &k : cases) {
        EXPECT_EQ(k.range.lowest(), k.lowest) << k.what;
        EXPECT_EQ(k.range.highest(), k.highest) << k.what;
        EXPECT_EQ(k.range.step_reach(), k.reach) << k.what;
        // Four inputs per case, the size of in and out; a shorter list would be filled with zeros
        // and test clamp(0).
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(k.range.clamp(k.in[i]), k.out[i]) << k.what << ": clamp(" << k.in[i] << ")";
    }
}

// Holds a whole range, not just a reach, so that the test covers how the range hands its own reach
// and type to the step.
struct RangeStep {
    GLUI_Range range;
    double v;
    int dir;
    bool fast;
    double next; /* not clamped: a field clamps it */
};

/* The step is the range's own: from 0 a hundredth of its reach, whole when it is. */
TEST(Range, StepsByItsReachAndItsType)
{
    // From 0 with limits 10 and -250 the reach is 250, a hundredth of it is 2.5, and the whole
    // step down ends at -2. From 20 the step gives 21 though the limit is 20, so a caller must
    // clamp the result.
    const RangeStep cases[] = {
        {range_of(true, 2, 10000, GLUI_LIMIT_CLAMP), 0, +1, false, 100},
        {range_of(true, 10, -250, GLUI_LIMIT_CLAMP), 0, -1, false, -2},
        {range_of(true, 0, 50, GLUI_LIMIT_CLAMP), 0, +1, false, 1}, /* half a unit: a whole one */
        {range_of(false, 0, 50, GLUI_LIMIT_CLAMP), 0, +1, false, 0.5},
        {range_of(false, 0, 50, GLUI_LIMIT_NONE), 0, +1, false, 1}, /* unlimited: from 0 by 1 */
        {range_of(false, 0.2f, 20, GLUI_LIMIT_CLAMP), 20, +1, false, 21}, /* past the limit */
        {range_of(true, 2, 10000, GLUI_LIMIT_CLAMP), 1000, -1, true, 900},
    };
    // The step is computed in double, so both sides are narrowed to the float precision a field
    // keeps.
    for (const RangeStep &k : cases)
        EXPECT_EQ(static_cast<float>(k.range.step(k.v, k.dir, k.fast)), static_cast<float>(k.next))
            << "from " << k.v << (k.dir > 0 ? " up" : " down") << (k.fast ? " with Ctrl" : "") << " in ["
            << k.range.low << ", " << k.range.high << "]" << (k.range.clamped ? "" : " unclamped")
            << (k.range.whole ? ", int" : "");
}
