/*
 * A spinner button's gestures as a state machine: a press steps once at
 * once; held past a delay it repeats, more steps per repeat the longer it is
 * held; moved up or down far enough it drags, stepping by distance. The wheel
 * and the keys are single steps and need no state. Pure: time and the
 * pointer's offset in, steps out.
 */
#ifndef GLUI_GLUI_SPIN_GESTURE_H
#define GLUI_GLUI_SPIN_GESTURE_H

enum GLUI_SpinState {
    GLUI_SPIN_IDLE,   /* no button held */
    GLUI_SPIN_DELAY,  /* pressed, stepped once; the repeats have not begun */
    GLUI_SPIN_REPEAT, /* held past the delay: repeats */
    GLUI_SPIN_DRAG    /* moved from the press: the pointer's height sets the steps */
};

struct GLUI_SpinGesture {
    int state;      /* GLUI_SPIN_* */
    int dir;        /* 1 for the up button, -1 for down */
    double held_s;  /* since the press */
    double next_s;  /* held time of the next repeat */
    int drag_steps; /* steps the drag has made so far, signed */
};

/* A press on the button going dir: the steps it makes at once (dir). */
int glui_spin_press(GLUI_SpinGesture *g, int dir);

/*
 * The button still held, dt seconds after the last call, the pointer dy
 * pixels above the press (placed: false once it left the window, where a drag
 * keeps its steps); scale: the display's, which the drag's distances follow.
 * The steps due now, signed; a call with dt 0 after it gives the next repeat
 * due as well, until 0.
 */
int glui_spin_hold(GLUI_SpinGesture *g, double dt, bool placed, float dy, float scale);

/* The button was let go: no more steps. */
void glui_spin_release(GLUI_SpinGesture *g);

/* Steps of a wheel turn: one a notch, at least one. */
int glui_spin_wheel_steps(float wheel);

#endif
