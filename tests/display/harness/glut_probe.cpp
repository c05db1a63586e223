/*
 * A small GLUT program for exercising the X server harness.
 *
 *   glut_probe TITLE X Y W H R G B
 *     one window at (X, Y), W x H, cleared to the byte colour R G B, with a
 *     green rectangle of half its width and height in the middle; prints one line per
 *     input event on stdout:
 *       "ready"                        after the first frame is shown
 *       "key <code> <x> <y>"           a character key (code in decimal)
 *       "special <glut key> <x> <y>"
 *       "down|up <button> <x> <y>"     wheel turns are buttons 3 and 4
 *       "drag <x> <y>"                 motion with a button held
 *     and ends with status 0 on 'q'.
 */
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

/* What the window shows */
static float probe_clear[3];
static bool probe_ready_said = false;

static void say(const char *fmt, int a, int b, int c)
{
    std::printf(fmt, a, b, c);
    std::fflush(stdout); /* the harness reads a pipe */
}

static void say(const char *fmt, int a, int b)
{
    std::printf(fmt, a, b);
    std::fflush(stdout);
}

static void on_display()
{
    glClearColor(probe_clear[0], probe_clear[1], probe_clear[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(0, 255, 0);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glutSwapBuffers();
    glFinish();
    if (!probe_ready_said) {
        probe_ready_said = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
}

static void on_key(unsigned char key, int x, int y)
{
    say("key %d %d %d\n", key, x, y);
    if (key == 'q')
        std::exit(0);
}

static void on_special(int key, int x, int y)
{
    say("special %d %d %d\n", key, x, y);
}

static void on_mouse(int button, int state, int x, int y)
{
    if (state == GLUT_DOWN && glutGetModifiers())
        say("mods %d %d\n", glutGetModifiers(), button); /* GLUT_ACTIVE_SHIFT 1, CTRL 2, ALT 4 */
    say(state == GLUT_DOWN ? "down %d %d %d\n" : "up %d %d %d\n", button, x, y);
}

static void on_motion(int x, int y)
{
    say("drag %d %d\n", x, y);
}

static void register_callbacks()
{
    glutDisplayFunc(on_display);
    glutKeyboardFunc(on_key);
    glutSpecialFunc(on_special);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    if (argc != 9) {
        std::fprintf(stderr, "usage: %s TITLE X Y W H R G B\n", argv[0]);
        return 2;
    }
    for (int c = 0; c < 3; ++c)
        probe_clear[c] = static_cast<float>(std::atoi(argv[6 + c])) / 255.0f;
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(std::atoi(argv[2]), std::atoi(argv[3]));
    glutInitWindowSize(std::atoi(argv[4]), std::atoi(argv[5]));
    glutCreateWindow(argv[1]);
    register_callbacks();
    glutMainLoop();
}
