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

/* Turning by keyboard, degrees a press: a 5-pixel drag, or 1 with Shift */
static const float VIEW_STEP_DEG = 5.0f;
static const float VIEW_FINE_STEP_DEG = 1.0f;

/* What a special key does */
enum ViewKeyAction { VIEW_KEY_TURN, VIEW_KEY_HOME, VIEW_KEY_FULL_SCREEN };

/* A special key's job; a turn's steps are signed as a drag turns: down adds to
 * rot_x, right adds to rot_z */
struct ViewKey {
    int key; /* GLUT_KEY_* */
    ViewKeyAction action;
    int steps_x, steps_z;
};

static const ViewKey VIEW_KEYS[] = {
    {GLUT_KEY_LEFT, VIEW_KEY_TURN, 0, -1}, {GLUT_KEY_RIGHT, VIEW_KEY_TURN, 0, +1},
    {GLUT_KEY_UP, VIEW_KEY_TURN, -1, 0},   {GLUT_KEY_DOWN, VIEW_KEY_TURN, +1, 0},
    {GLUT_KEY_HOME, VIEW_KEY_HOME, 0, 0},  {GLUT_KEY_F11, VIEW_KEY_FULL_SCREEN, 0, 0},
};

void on_special_key(int key, int, int)
{
    for (const ViewKey &k : VIEW_KEYS) {
        if (k.key != key)
            continue;
        if (k.action == VIEW_KEY_TURN) {
            const float step = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) ? VIEW_FINE_STEP_DEG : VIEW_STEP_DEG;
            view.rot_x += static_cast<float>(k.steps_x) * step;
            view.rot_z += static_cast<float>(k.steps_z) * step;
        } else if (k.action == VIEW_KEY_HOME) {
            view.rot_x = 0.0f;
            view.rot_z = 0.0f;
        } else {
            press_full_screen();
        }
        glutPostRedisplay();
        return;
    }
    /* any other special key, Shift and Ctrl themselves among them, changes nothing */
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
    glutSpecialFunc(on_special_key);
    glutMotionFunc(on_motion);
    glutMouseFunc(on_mouse);
}
