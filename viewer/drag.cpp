/* Drag rotation and the idle loop that keeps the animation running. */
#include "viewer.h"

#include "control_panel.h"

#include <GL/freeglut.h>

void on_mouse(int button, int state, int x, int y)
{
    /* only a left press anchors a drag; nothing else moves the anchor */
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        view.anchor_x = x;
        view.anchor_y = y;
    }
}

void on_motion(int x, int y)
{
    /* one pixel of drag is one degree */
    view.rot_x += y - view.anchor_y;
    view.rot_z += x - view.anchor_x;
    view.anchor_x = x;
    view.anchor_y = y;
    glutPostRedisplay();
}

void on_idle()
{
    /* the current window is undefined in an idle callback */
    if (glutGetWindow() != view.main_window)
        glutSetWindow(view.main_window);
    glutPostRedisplay();
    if (panel)
        panel->sync_live();
}
