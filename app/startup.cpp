/* Where the parts meet: the viewer window, the panel built for it, the idle
 * step composed of both (idle.h), then GLUT's main loop. */
#include "startup.h"

#include "command_line.h"
#include "control_panel.h"
#include "display_check.h"
#include "idle.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>

/* The viewer window's place and size, pixels, unless -geometry gives them */
static const int VIEWER_X = 10;
static const int VIEWER_Y = 10;
static const int VIEWER_SIZE = 600;
/* Largest side -geometry may ask for: an X window's limit */
static const unsigned int VIEWER_SIDE_MAX = 32767;

/* After glutInit, which reads -geometry too but takes a size from an unset value
 * when it gives none: each part -geometry gives, the default for the rest. A
 * negative offset counts from the right or bottom edge of the screen. */
static void place_viewer_window(const char *geometry)
{
    int gx = 0, gy = 0;
    unsigned int gw = 0, gh = 0;
    const int given = geometry ? XParseGeometry(geometry, &gx, &gy, &gw, &gh) : 0;
    const int w = (given & WidthValue) && gw > 0 && gw <= VIEWER_SIDE_MAX ? static_cast<int>(gw) : VIEWER_SIZE;
    const int h = (given & HeightValue) && gh > 0 && gh <= VIEWER_SIDE_MAX ? static_cast<int>(gh) : VIEWER_SIZE;
    int x = VIEWER_X, y = VIEWER_Y;
    if (given & XValue)
        x = (given & XNegative) ? glutGet(GLUT_SCREEN_WIDTH) + gx - w : gx;
    if (given & YValue)
        y = (given & YNegative) ? glutGet(GLUT_SCREEN_HEIGHT) + gy - h : gy;
    glutInitWindowPosition(x, y);
    glutInitWindowSize(w, h);
}

void open_viewer_window(int *argc, char **argv)
{
    const CommandLine line = parse_command_line(*argc, argv);
    /* said here in one line of the program's own, not by freeglut as it gives up */
    DisplayFacts facts;
    if (!check_display(line.display, &facts)) {
        std::fputs(no_display_text(line.display, std::getenv("DISPLAY")).c_str(), stderr);
        std::exit(STATUS_NO_DISPLAY);
    }
    full_screen.by_window_manager = facts.wm_full_screen;

    GLUI_Master.init_glut(argc, argv); /* freeglut needs it before the first window */
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    place_viewer_window(line.geometry);
    view.main_window = glutCreateWindow("Interactive 3D Vortelle Fractal");
    /* window managers group both windows and match them to the desktop entry by it */
    GLUI_Master.set_window_class("vortelle", "Vortelle");
    register_viewer_callbacks();
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
}

void start_viewer(int argc, char **argv)
{
    open_viewer_window(&argc, argv);

    printf("GLUI version: %3.2f\n", static_cast<double>(GLUI_Master.get_version()));
    fflush(stdout); /* the one line appears at once, even through a pipe */

    apply_seed();
    build_panel(view.main_window);
    GLUI_Master.set_glutIdleFunc(on_idle);
}

void run_viewer(int argc, char **argv)
{
    start_viewer(argc, argv);
    glutMainLoop();
    /* under freeglut's default close action the loop ends the process itself; it
       returns only after glutLeaveMainLoop, and the program then ends here */
    exit(0);
}
