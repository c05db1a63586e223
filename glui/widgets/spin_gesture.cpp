/* A spinner button's gestures (glui_spin_gesture.h). */
#include "glui_spin_gesture.h"

#include <cmath>

/* Repeats, seconds: the first after the delay, then one a period; each ramp
 * held moves on to the next of the steps per repeat */
static const double GLUI_REPEAT_DELAY_S = 0.4;
static const double GLUI_REPEAT_PERIOD_S = 0.05;
static const double GLUI_REPEAT_RAMP_S = 1.0;
static const int GLUI_REPEAT_STEPS[] = {1, 2, 5, 10};
/* Drags, pixels at 96 dpi: a press moved less than the start is no drag; past
 * it, one step, then each further span adds one more step than the last */
static const float GLUI_DRAG_START_PX = 4.0f;
static const float GLUI_DRAG_STEP_PX = 6.0f;

int glui_spin_press(GLUI_SpinGesture *g, int dir)
{
    *g = GLUI_SpinGesture{GLUI_SPIN_DELAY, dir < 0 ? -1 : 1, 0.0, GLUI_REPEAT_DELAY_S, 0};
    return g->dir;
}

/* Steps from a drag dy pixels up (negative: down) from the press. */
static int drag_steps(float dy, float scale)
{
    float n = std::fabs(dy) - GLUI_DRAG_START_PX * scale;
    if (n <= 0.0f)
        return 0;
    int spans = static_cast<int>(n / (GLUI_DRAG_STEP_PX * scale));
    int steps = spans * (spans + 1) / 2 + 1; /* span k adds k steps: faster the farther */
    return dy > 0.0f ? steps : -steps;
}

int glui_spin_hold(GLUI_SpinGesture *g, double dt, bool placed, float dy, float scale)
{
    if (g->state == GLUI_SPIN_IDLE)
        return 0;
    g->held_s += dt;
    if (!placed)
        dy = 0.0f; /* the pointer is nowhere: no drag starts, and one under way stays */
    if (g->state != GLUI_SPIN_DRAG && std::fabs(dy) >= GLUI_DRAG_START_PX * scale)
        g->state = GLUI_SPIN_DRAG;
    if (g->state == GLUI_SPIN_DRAG) {
        if (!placed)
            return 0;
        const int want = drag_steps(dy, scale);
        const int steps = want - g->drag_steps;
        g->drag_steps = want;
        return steps;
    }
    if (g->held_s < g->next_s)
        return 0;
    g->state = GLUI_SPIN_REPEAT;
    const int ramp = static_cast<int>((g->held_s - GLUI_REPEAT_DELAY_S) / GLUI_REPEAT_RAMP_S);
    const int last = static_cast<int>(sizeof GLUI_REPEAT_STEPS / sizeof GLUI_REPEAT_STEPS[0]) - 1;
    g->next_s += GLUI_REPEAT_PERIOD_S;
    return g->dir * GLUI_REPEAT_STEPS[ramp < last ? ramp : last];
}

void glui_spin_release(GLUI_SpinGesture *g) { g->state = GLUI_SPIN_IDLE; }

int glui_spin_wheel_steps(float wheel)
{
    const int notches = static_cast<int>(std::lround(wheel));
    return notches != 0 ? notches : (wheel > 0.0f ? 1 : -1);
}
