/* A spinner button's gestures: the state machine's transitions, one event at a time. */
#include "glui_spin_gesture.h"

#include <gtest/gtest.h>

namespace {
enum Event { PRESS_UP, PRESS_DOWN, HOLD, RELEASE };

/* One event to the machine and what it must give; a press starts a new gesture. */
struct Transition {
    const char *what;
    Event event;
    double dt;    /* HOLD: seconds since the last event */
    float dy;     /* HOLD: pixels above the press */
    bool placed;  /* HOLD: the pointer is in the window */
    float scale;  /* HOLD: the display's */
    int steps;    /* what the event gives, with every repeat due then (a frame's steps take
                     the ramp of the frame's time) */
    int state;    /* GLUI_SPIN_* after it */
};

const Transition TRANSITIONS[] = {
    /* a click: one step, none more */
    {"press +", PRESS_UP, 0, 0, true, 1, 1, GLUI_SPIN_DELAY},
    {"held 0.3 s", HOLD, 0.3, 0, true, 1, 0, GLUI_SPIN_DELAY},
    {"the pointer left the window: no drag", HOLD, 0.05, 50.0f, false, 1, 0, GLUI_SPIN_DELAY},
    {"released in the delay", RELEASE, 0, 0, true, 1, 0, GLUI_SPIN_IDLE},
    {"held after the release", HOLD, 1.0, 0, true, 1, 0, GLUI_SPIN_IDLE},

    /* a hold: a small move is no drag, then the repeats ramp up by the second */
    {"press -", PRESS_DOWN, 0, 0, true, 1, -1, GLUI_SPIN_DELAY},
    {"moved 3 px up", HOLD, 0.1, 3.0f, true, 1, 0, GLUI_SPIN_DELAY},
    {"moved 7 px up at scale 2", HOLD, 0.1, 7.0f, true, 2, 0, GLUI_SPIN_DELAY},
    {"held to 0.41 s: the first repeat", HOLD, 0.21, 0, true, 1, -1, GLUI_SPIN_REPEAT},
    {"0.03 s on: no repeat due", HOLD, 0.03, 0, true, 1, 0, GLUI_SPIN_REPEAT},
    {"held to 1.42 s: 20 repeats of two steps", HOLD, 0.98, 0, true, 1, -2 * 20, GLUI_SPIN_REPEAT},
    {"held to 2.43 s: 20 of five", HOLD, 1.01, 0, true, 1, -5 * 20, GLUI_SPIN_REPEAT},
    {"held to 3.44 s: 20 of ten", HOLD, 1.01, 0, true, 1, -10 * 20, GLUI_SPIN_REPEAT},
    {"held to 4.44 s: ten is the most", HOLD, 1.0, 0, true, 1, -10 * 20, GLUI_SPIN_REPEAT},
    {"released", RELEASE, 0, 0, true, 1, 0, GLUI_SPIN_IDLE},

    /* a drag: by distance, none of it repeats; a pointer gone holds it */
    {"press +", PRESS_UP, 0, 0, true, 1, 1, GLUI_SPIN_DELAY},
    {"moved 4 px up: a drag, no step yet", HOLD, 0.05, 4.0f, true, 1, 0, GLUI_SPIN_DRAG},
    {"10 px up: one span, two steps", HOLD, 0.05, 10.0f, true, 1, 2, GLUI_SPIN_DRAG},
    {"22 px up: three spans, seven steps", HOLD, 0.05, 22.0f, true, 1, 5, GLUI_SPIN_DRAG},
    {"pointer gone, past the delay", HOLD, 1.0, 0, false, 1, 0, GLUI_SPIN_DRAG},
    {"back, 10 px down", HOLD, 0.05, -10.0f, true, 1, -9, GLUI_SPIN_DRAG},
    {"back at the press", HOLD, 0.05, 0, true, 1, 2, GLUI_SPIN_DRAG},
    {"released", RELEASE, 0, 0, true, 1, 0, GLUI_SPIN_IDLE},

    /* at scale 2 the distances double */
    {"press +", PRESS_UP, 0, 0, true, 2, 1, GLUI_SPIN_DELAY},
    {"20 px up at scale 2: one span", HOLD, 0.05, 20.0f, true, 2, 2, GLUI_SPIN_DRAG},
    {"30 px up at scale 2: still one span", HOLD, 0.05, 30.0f, true, 2, 0, GLUI_SPIN_DRAG},
};
} // namespace

TEST(SpinGesture, EachEventGivesItsStepsAndState)
{
    GLUI_SpinGesture g{};
    EXPECT_EQ(g.state, GLUI_SPIN_IDLE) << "a new gesture must be idle";
    for (const Transition &t : TRANSITIONS) {
        int steps = 0;
        switch (t.event) {
        case PRESS_UP:
            steps = glui_spin_press(&g, 1);
            break;
        case PRESS_DOWN:
            steps = glui_spin_press(&g, -1);
            break;
        case HOLD:
            /* a long frame: every repeat due in it, as the drawing takes them */
            for (double dt = t.dt;; dt = 0.0) {
                const int n = glui_spin_hold(&g, dt, t.placed, t.dy, t.scale);
                if (n == 0)
                    break;
                steps += n;
            }
            break;
        case RELEASE:
            glui_spin_release(&g);
            break;
        }
        EXPECT_EQ(steps, t.steps) << t.what << ": wrong steps; see glui_spin_hold's repeats and drag_steps";
        EXPECT_EQ(g.state, t.state) << t.what << ": wrong state after it";
    }
}

TEST(SpinGesture, AWheelTurnStepsOnceANotchAndAtLeastOnce)
{
    const struct {
        float wheel;
        int steps;
    } turns[] = {{1.0f, 1}, {-1.0f, -1}, {3.0f, 3}, {-2.0f, -2}, {0.2f, 1}, {-0.2f, -1}, {1.6f, 2}};
    for (const auto &t : turns)
        EXPECT_EQ(glui_spin_wheel_steps(t.wheel), t.steps) << "a wheel of " << t.wheel;
}
