/* Where the parts meet: the viewer window, the panel built for it, the idle
 * step composed of both (idle.h), then GLUT's main loop. */
#include "startup.h"

#include "control_panel.h"
#include "idle.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>

void open_viewer_window(int *argc, char **argv)
{
    GLUI_Master.init_glut(argc, argv); /* freeglut needs it before the first window */
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(10, 10);
    glutInitWindowSize(600, 600);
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
