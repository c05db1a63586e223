/* Events in: keys, drag rotation, the viewer's part of the idle step that keeps
 * the animation running, and the one function that registers the viewer
 * window's callbacks. */
#include "viewer.h"

#include <GL/freeglut.h>
#include <cstdlib>

void on_key(unsigned char key, int, int)
{
    if (key == 27 || key == 'q')
        exit(0);
    glutPostRedisplay();
}

void on_mouse(int button, int state, int x, int y)
{
    /* only a left press anchors a drag; nothing else moves the anchor */
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        view.anchor_x = x;
        view.anchor_y = y;
        view.anchored = 1;
    }
}

void on_motion(int x, int y)
{
    /* one pixel of drag is one degree; a drag with another button before any
       left press has no anchor yet, and its first event only sets one
       instead of jumping by the distance from the window's corner */
    if (view.anchored) {
        view.rot_x += y - view.anchor_y;
        view.rot_z += x - view.anchor_x;
    }
    view.anchored = 1;
    view.anchor_x = x;
    view.anchor_y = y;
    glutPostRedisplay();
}

void request_viewer_frame()
{
    /* the current window is undefined in an idle callback */
    if (glutGetWindow() != view.main_window)
        glutSetWindow(view.main_window);
    glutPostRedisplay();
}

void register_viewer_callbacks()
{
    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_key);
    glutMotionFunc(on_motion);
    glutMouseFunc(on_mouse);
}
