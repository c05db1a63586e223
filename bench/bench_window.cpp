#include "bench_window.h"

#include "scene_params.h"
#include "startup.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <chrono>

/* How long the first reshape may take to arrive, seconds */
static const double WINDOW_MAP_TIMEOUT = 10.0;

bool open_bench_window(int *argc, char **argv)
{
    open_viewer_window(argc, argv);
    apply_seed();

    /* without a reshape the aspect is 0 and the frustum degenerate: nothing is drawn */
    const auto start = std::chrono::steady_clock::now();
    while (view.aspect <= 0.0f) {
        glutMainLoopEvent();
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(WINDOW_MAP_TIMEOUT))
            return false;
    }
    return true;
}

const char *gl_renderer()
{
    const GLubyte *s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char *>(s) : "unknown";
}
