/*
 * glutInit for the program, with an error filter while it starts: a window
 * manager's hint freeglut could not read counts as no hint.
 */
#include "glui_window_layer.h"
#include "glui_x11.h"

#include <GL/freeglut.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* freeglut's errors while it starts: a window manager's hint it could not read
 * (the check window it names is gone) reads as no hint; any other ends the
 * program as freeglut's own handler would. */
static void on_glut_init_error(const char *fmt, va_list ap)
{
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (std::strstr(text, "XGetWindowProperty"))
        return;
    std::fprintf(stderr, "freeglut (%s): %s\n", program_invocation_name, text);
    std::exit(1);
}

void glui_window_init_glut(int *argc, char **argv)
{
    glui_x11_pass_foreign_errors(true);
    glutInitErrorFunc(on_glut_init_error);
    glutInit(argc, argv);
    glutInitErrorFunc(nullptr);
    glui_x11_pass_foreign_errors(false);
}
