/* Pixels out: the viewer window's frame pass, its overlay, and reshape. */
#include "viewer.h"

#include "scene_params.h"
#include "walk.h"

#include <GL/freeglut.h>

char status_text[] = " ";

/* Projection: near plane 0.1, far 15, half-height 0.08 at the near plane */
static const double FRUSTUM_HALF = 0.08;
static const double FRUSTUM_NEAR = 0.1;
static const double FRUSTUM_FAR = 15.0;
static const float CAMERA_DISTANCE = 1.2f; /* model units in front of the eye */

static void draw_overlay()
{
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 100, 0, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(1, 1, 1); /* all but black: 1 of 255 in each channel */
    glRasterPos2i(10, 10);
    for (const char *c = status_text; *c; ++c)
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, static_cast<unsigned char>(*c));
}

/*
 * Another client may make the window larger than GL draws (GL_MAX_VIEWPORT_DIMS;
 * past it software GL's buffers overflow): it is asked back to the largest size
 * of its aspect that fits, and nothing is drawn until it is there.
 */
static bool fits(int width, int height)
{
    GLint most[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
    if (most[0] <= 0 || most[1] <= 0 || (width <= most[0] && height <= most[1]))
        return true;
    const long long wide = 1LL * width * most[1], high = 1LL * height * most[0]; /* which side meets its bound */
    const int w = wide > high ? most[0] : static_cast<int>(1LL * width * most[1] / height);
    const int h = wide > high ? static_cast<int>(1LL * height * most[0] / width) : most[1];
    glutReshapeWindow(w > 0 ? w : 1, h > 0 ? h : 1);
    return false;
}

void on_display()
{
    /* the server's size now: another client's resize may not have reached reshape yet */
    view.oversized = !fits(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (view.oversized)
        return; /* not one pixel: GL would draw into a buffer the size of the window */
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    if (!scene.trails)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-FRUSTUM_HALF * view.aspect, FRUSTUM_HALF * view.aspect, -FRUSTUM_HALF, FRUSTUM_HALF,
              FRUSTUM_NEAR, FRUSTUM_FAR);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -CAMERA_DISTANCE);
    glRotatef(view.rot_x, 1.0f, 0.0f, 0.0f);
    glRotatef(view.rot_z, 0.0f, 0.0f, 1.0f);
    glScalef(scene.scale, scene.scale, scene.scale);

    draw_walk(+1);
    if (scene.double_ended)
        draw_walk(-1);

    draw_overlay();
    glutSwapBuffers();
}

void on_reshape(int width, int height)
{
    view.oversized = !fits(width, height);
    if (view.oversized)
        return;
    /* a minimised window reports height 0: keep the last aspect */
    if (height > 0)
        view.aspect = static_cast<float>(width) / static_cast<float>(height);
    glViewport(0, 0, width, height);
    glutPostRedisplay();
}
