/*
 * A panel's start-up focus machine (glui_start_focus.h) run with GLUT: stepped
 * at once while the panel appears, then on timers until it is done.
 */
#include "glui_clock.h"
#include "glui_start_focus.h"
#include "glui_x11.h"
#include "panel_window.h"

#include <GL/freeglut.h>

/* The start-up focus's next step (glui_start_focus.h), on a timer once the panel draws. */
static void on_start_focus_step(int index)
{
    PanelWindow *p = &g_windows.panel[index];
    const int wait_ms =
        glui_x11_start_focus_step(&p->start_up.machine, p->window, p->start_up.keeper, p->pointer.touched, glui_x11_lost(p->lost_slot));
    if (wait_ms >= 0)
        glutTimerFunc(static_cast<unsigned int>(wait_ms), on_start_focus_step, index);
}

void start_focus_run(PanelWindow *p, int keeper)
{
    p->start_up.keeper = keeper;
    /* withdrawn and mapped again before its first frame: nothing of it flickers */
    const int index = static_cast<int>(p - g_windows.panel);
    glui_x11_start_focus_begin(&p->start_up.machine, keeper > 0);
    int wait_ms = 0;
    while (glui_start_focus_appearing(&p->start_up.machine) && wait_ms >= 0) {
        wait_ms = glui_x11_start_focus_step(&p->start_up.machine, p->window, p->start_up.keeper, false, glui_x11_lost(p->lost_slot));
        if (glui_start_focus_appearing(&p->start_up.machine))
            glui_sleep_ms(wait_ms); /* only round trips meanwhile: the events they queue stay for GLUT */
    }
    if (!glui_start_focus_done(&p->start_up.machine))
        glutTimerFunc(static_cast<unsigned int>(wait_ms), on_start_focus_step, index);
}
