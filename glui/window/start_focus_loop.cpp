/*
 * A panel's start-up focus machine (glui_start_focus.h) run with GLUT: stepped
 * at once while the panel appears, then on timers until it is done; and the
 * keys typed into the panel meanwhile, which go to its keeper.
 */
#include "glui_clock.h"
#include "glui_start_focus.h"
#include "glui_x11.h"
#include "glui_x11_events.h"
#include "panel_window.h"

#include <GL/freeglut.h>

/* Waits, in milliseconds */
enum {
    GLUI_FORWARD_AFTER_MS = 3000 /* keys forwarded on Xwayland after the start-up, at most */
};

/* The panel's keys are its own again. */
static void stop_forwarding(PanelWindow *p)
{
    if (!p->start_up.forwarding)
        return;
    p->start_up.forwarding = false;
    glui_x11_events_forward_keys(0, 0);
}

static void on_forward_bound(int index) { stop_forwarding(&g_windows.panel[index]); }

void follow_forwarding(PanelWindow *p)
{
    if (p->start_up.forwarding && glui_start_focus_done(&p->start_up.machine) &&
        (p->pointer.touched || !p->start_up.machine.xwayland || p->start_up.keeper <= 0 ||
         glui_x11_input_focus(p->start_up.keeper) == GLUI_INPUT_FOCUS_HERE))
        stop_forwarding(p);
}

void touch(PanelWindow *p)
{
    p->pointer.touched = true;
    stop_forwarding(p);
}

void start_focus_forward(PanelWindow *p, unsigned long keeper)
{
    p->start_up.forwarding = keeper != 0;
    glui_x11_events_forward_keys(glui_x11_current_window(), keeper);
}

/* One step of p's start-up focus; milliseconds to the next, -1 once done. */
static int start_focus_step(PanelWindow *p)
{
    const int wait_ms = glui_x11_start_focus_step(&p->start_up.machine, p->window, p->start_up.keeper,
                                                  p->pointer.touched, glui_x11_lost(p->lost_slot), p->start_up.drawn);
    if (wait_ms < 0) {
        follow_forwarding(p);
        if (p->start_up.forwarding)
            glutTimerFunc(GLUI_FORWARD_AFTER_MS, on_forward_bound, static_cast<int>(p - g_windows.panel));
    }
    return wait_ms;
}

/* The start-up focus's next step, on a timer once the panel draws. */
static void on_start_focus_step(int index)
{
    const int wait_ms = start_focus_step(&g_windows.panel[index]);
    if (wait_ms >= 0)
        glutTimerFunc(static_cast<unsigned int>(wait_ms), on_start_focus_step, index);
    else
        glui_x11_events_mark_user_time();
}

void start_focus_run(PanelWindow *p, int keeper)
{
    p->start_up.keeper = keeper;
    /* withdrawn and mapped again before its first frame: nothing of it flickers */
    const int index = static_cast<int>(p - g_windows.panel);
    glui_x11_start_focus_begin(&p->start_up.machine, keeper > 0);
    int wait_ms = 0;
    while (glui_start_focus_appearing(&p->start_up.machine) && wait_ms >= 0) {
        wait_ms = start_focus_step(p);
        if (glui_start_focus_appearing(&p->start_up.machine))
            glui_sleep_ms(wait_ms); /* only round trips meanwhile: the events they queue stay for GLUT */
    }
    if (!glui_start_focus_done(&p->start_up.machine))
        glutTimerFunc(static_cast<unsigned int>(wait_ms), on_start_focus_step, index);
    else
        glui_x11_events_mark_user_time();
}
