/* The viewer window into full screen and back to its place (F11). */
#include "viewer.h"

#include <GL/freeglut.h>

/* Enters full screen or leaves it, on the viewer window. */
static void toggle_full_screen()
{
    if (!glutGet(GLUT_FULL_SCREEN)) {
        /* the frame's corner, which glutPositionWindow places: the window's own
           without a window manager */
        const int border = glutGet(GLUT_WINDOW_BORDER_WIDTH), header = glutGet(GLUT_WINDOW_HEADER_HEIGHT);
        full_screen.x = glutGet(GLUT_WINDOW_X) - border;
        full_screen.y = glutGet(GLUT_WINDOW_Y) - header;
        glutFullScreenToggle();
        /* alone, freeglut moves the window by its offset in its parent, which is
           its place on the screen when nobody frames it: its inside goes to the
           screen's corner instead */
        if (!full_screen.by_window_manager)
            glutPositionWindow(-border, -header);
    } else {
        glutFullScreenToggle();
        /* alone, freeglut gives back the size but not the place */
        if (!full_screen.by_window_manager)
            glutPositionWindow(full_screen.x, full_screen.y);
    }
    glutPostRedisplay();
}

/* After the batch of events the presses came in: freeglut acts on full screen for
 * whichever window is current when it does its windows' work, so the viewer is
 * made current here, after every event of the batch has set its own window. */
static void on_full_screen_timer(int)
{
    const int odd = full_screen.presses % 2;
    full_screen.presses = 0;
    if (!odd)
        return;
    glutSetWindow(view.main_window);
    toggle_full_screen();
}

void press_full_screen()
{
    if (full_screen.presses++ == 0)
        glutTimerFunc(0, on_full_screen_timer, 0);
}
