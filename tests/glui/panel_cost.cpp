/*
 * What the open panel costs the viewer: the real start-up, then alternating
 * phases with the panel shown and synced and with it hidden and unsynced,
 * counting viewer frames in each. Prints one line per phase and the ratio
 * of frame rates (with / without). Needs DISPLAY; run it on a private Xvfb:
 *
 *   Xvfb :57 -screen 0 1280x1024x24 -nolisten tcp &
 *   DISPLAY=:57 LIBGL_ALWAYS_SOFTWARE=1 glui_panel_cost [seconds per phase]
 */
#include "control_panel.h"
#include "startup.h"
#include "viewer.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

/* Measurement state: phases and the frames counted in each */
enum { COST_PHASES = 6, COST_WARMUP_MS = 2000 };
static int g_phase_ms = 3000;
static int g_phase = -1; /* -1: warming up */
static long g_frames = 0;
static double g_phase_start = 0.0;
static double g_fps[COST_PHASES];
static GLUI *g_panel = nullptr;

static double now_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

static void on_counted_display()
{
    on_display();
    ++g_frames;
}

static bool panel_phase(int phase) { return phase % 2 == 0; }

static void show_panel(bool shown)
{
    int current = glutGetWindow();
    glutSetWindow(g_panel->get_glut_window_id());
    if (shown)
        glutShowWindow();
    else
        glutHideWindow();
    glutSetWindow(current);
    panel = shown ? g_panel : nullptr; /* the idle loop syncs only an open panel */
}

static void on_phase_end(int)
{
    double t = now_seconds();
    if (g_phase >= 0)
        g_fps[g_phase] = static_cast<double>(g_frames) / (t - g_phase_start);
    ++g_phase;
    if (g_phase == COST_PHASES) {
        double with = 0.0, without = 0.0;
        for (int i = 0; i < COST_PHASES; ++i) {
            std::printf("phase %d panel %-3s %8.1f fps\n", i, panel_phase(i) ? "on" : "off", g_fps[i]);
            (panel_phase(i) ? with : without) += g_fps[i];
        }
        std::printf("ratio with/without panel: %.3f\n", with / without);
        std::fflush(stdout);
        std::exit(0);
    }
    show_panel(panel_phase(g_phase));
    g_frames = 0;
    g_phase_start = now_seconds();
    glutTimerFunc(static_cast<unsigned int>(g_phase_ms), on_phase_end, 0);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        g_phase_ms = std::atoi(argv[1]) * 1000;
    char *args[] = {argv[0], nullptr};
    start_viewer(1, args);
    g_panel = panel;
    glutSetWindow(view.main_window);
    glutDisplayFunc(on_counted_display);
    glutTimerFunc(COST_WARMUP_MS, on_phase_end, 0);
    glutMainLoop();
}
