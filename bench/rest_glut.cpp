/* A bare freeglut program for the rest benchmark: one window that clears on
 * display, no idle function, no timers. */
#include <GL/freeglut.h>

static void on_display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(400, 300);
    glutCreateWindow("rest glut");
    glutDisplayFunc(on_display);
    glutMainLoop();
    return 0;
}
