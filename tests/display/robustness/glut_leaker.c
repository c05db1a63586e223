/*
 * Draws one frame in a GLUT window with a GL context, leaks one block of
 * 48 bytes from its display callback (under glutMainLoop, so freeglut is on
 * the block's stack), and ends with exit(0) as the viewer does on q.
 */
#include <GL/freeglut.h>

#include <stdlib.h>

/* Where the block's address is dropped; volatile, so the allocation stays */
static void *volatile dropped;

static void leak_in_display(void)
{
    dropped = malloc(48);
    dropped = NULL;
}

static void display(void)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
    leak_in_display();
    exit(0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(200, 200);
    glutCreateWindow("glut leaker");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
