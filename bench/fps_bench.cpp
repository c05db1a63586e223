/*
 * Frames per second of the viewer in its real main loop (glutMainLoop: one
 * glutMainLoopEvent, then the idle chain the toolkit installs around on_idle),
 * with and without the control panel window. Each run is a child process
 * (a built panel lives until exit); runs alternate without/with in ABBA order
 * so drift of the machine's speed hits both alike. Needs a display.
 */
#include "alloc_count.h"
#include "bench_child.h"
#include "bench_table.h"
#include "bench_window.h"
#include "control_panel.h"
#include "idle.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct FpsScene {
    const char *name;
    int object_type;
    int wireframe;
    int length;
};

/* Start-up defaults (double-ended, running) except type, style and length */
static const FpsScene FPS_SCENES[] = {
    {"default scene (line, wireframe, 1000, double-ended)", OBJ_LINE, 1, 1000},
    {"10000 lines, double-ended", OBJ_LINE, 1, 10000},
    {"10000 wire spheres, double-ended", OBJ_SPHERES, 1, 10000},
};

/*
 * One run: before counting, at least this many viewer frames, panel frames
 * (the panel's first frames fit the window and grow ImGui's buffers) and
 * seconds; then as many viewer frames counted.
 */
static const int FPS_WARM_FRAMES = 3;
static const int FPS_WARM_PANEL_FRAMES = 10;
static const double FPS_WARM_SECONDS = 0.3;
static const double FPS_WARM_MAX_SECONDS = 5.0; /* a panel with nothing to show draws rarely */
static const long FPS_MIN_FRAMES = 5;
static const unsigned FPS_RUN_TIMEOUT = 120; /* seconds before a stuck run is killed */
static const int FPS_RUN_ATTEMPTS = 3;       /* a run that could not open the display is tried again */

/* Run length and ABBA blocks per scene (2 runs each way per block); flags may change them */
static double fps_min_seconds = 1.0;
static int fps_blocks = 3;

struct FpsResult {
    double fps;
    double cpu_ms_per_frame;   /* this process, every thread: main loop and rasteriser */
    double allocs_per_frame;   /* operator new and ImGui allocations */
    double viewer_ms;          /* wall time in the viewer's display callback, per frame */
    double panel_fps;          /* panel frames drawn per second */
    double panel_ms;           /* wall time in the panel's display callback, per panel frame */
    double panel_share;        /* fraction of the run's wall time spent drawing the panel */
    double viewer_swap_ms;     /* of viewer_ms, in glutSwapBuffers */
    double panel_swap_ms;      /* of panel_ms, in glutSwapBuffers */
    long frames;
    int ok;
};

/* Display callbacks as registered, per window, with the time spent in them */
struct WindowTiming {
    int window;
    void (*display)();
    long frames;
    double seconds;
    double swap_seconds;
};

/* State of the run in this (child) process */
static struct {
    int result_fd;
    WindowTiming windows[4]; /* the viewer and the panel */
    int window_count;
    long idles;
    bool counting;
    std::chrono::steady_clock::time_point first_idle;
    std::chrono::steady_clock::time_point start;
    double start_cpu;
    unsigned long start_allocs;
} run;

static WindowTiming *timing_of(int window)
{
    for (int i = 0; i < run.window_count; ++i)
        if (run.windows[i].window == window)
            return &run.windows[i];
    return nullptr;
}

/* Every window's display goes through here: the registered callback, timed. */
static void timed_display()
{
    WindowTiming *t = timing_of(glutGetWindow());
    if (!t || !t->display)
        return;
    const auto t0 = std::chrono::steady_clock::now();
    t->display();
    t->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++t->frames;
}

/* This binary's own glutSwapBuffers: the real one, timed per window. */
extern "C" void glutSwapBuffers(void)
{
    using SwapFunc = void (*)(void);
    static const SwapFunc real = reinterpret_cast<SwapFunc>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    const auto t0 = std::chrono::steady_clock::now();
    real();
    if (WindowTiming *t = timing_of(glutGetWindow()))
        t->swap_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/*
 * This binary's own glutDisplayFunc, seen by the viewer and the toolkit alike:
 * keeps the callback for the current window and registers the timer instead.
 */
extern "C" void glutDisplayFunc(void (*callback)(void))
{
    using DisplayFunc = void (*)(void (*)(void));
    static const DisplayFunc real = reinterpret_cast<DisplayFunc>(dlsym(RTLD_NEXT, "glutDisplayFunc"));
    const int window = glutGetWindow();
    WindowTiming *t = timing_of(window);
    if (!t && run.window_count < static_cast<int>(sizeof run.windows / sizeof run.windows[0])) {
        t = &run.windows[run.window_count++];
        t->window = window;
    }
    if (t)
        t->display = callback;
    real(t && callback ? timed_display : callback);
}

static double process_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

/* The program's idle, then the bookkeeping; ends the process when the run is long enough. */
static void counted_idle()
{
    on_idle();
    const auto now = std::chrono::steady_clock::now();
    if (run.idles++ == 0)
        run.first_idle = now;
    if (!run.counting) {
        const WindowTiming *panel_window = panel ? timing_of(panel->get_glut_window_id()) : nullptr;
        if (run.idles < FPS_WARM_FRAMES || now - run.first_idle < std::chrono::duration<double>(FPS_WARM_SECONDS))
            return;
        if (panel_window && panel_window->frames < FPS_WARM_PANEL_FRAMES &&
            now - run.first_idle < std::chrono::duration<double>(FPS_WARM_MAX_SECONDS))
            return;
        run.counting = true;
        run.start = now;
        run.start_cpu = process_cpu_seconds();
        run.start_allocs = alloc_count_news();
        for (int i = 0; i < run.window_count; ++i)
            run.windows[i].frames = 0, run.windows[i].seconds = run.windows[i].swap_seconds = 0.0;
        return;
    }
    const WindowTiming *viewer = timing_of(view.main_window);
    const WindowTiming *panel_window = panel ? timing_of(panel->get_glut_window_id()) : nullptr;
    const long frames = viewer ? viewer->frames : 0;
    const double seconds = std::chrono::duration<double>(now - run.start).count();
    if (seconds < fps_min_seconds || frames < FPS_MIN_FRAMES)
        return;
    FpsResult r{};
    r.frames = frames;
    r.fps = static_cast<double>(frames) / seconds;
    r.cpu_ms_per_frame = (process_cpu_seconds() - run.start_cpu) * 1e3 / static_cast<double>(frames);
    r.allocs_per_frame = static_cast<double>(alloc_count_news() - run.start_allocs) / static_cast<double>(frames);
    r.viewer_ms = viewer->seconds * 1e3 / static_cast<double>(frames);
    r.viewer_swap_ms = viewer->swap_seconds * 1e3 / static_cast<double>(frames);
    if (panel_window && panel_window->frames > 0) {
        r.panel_fps = static_cast<double>(panel_window->frames) / seconds;
        r.panel_ms = panel_window->seconds * 1e3 / static_cast<double>(panel_window->frames);
        r.panel_share = panel_window->seconds / seconds;
        r.panel_swap_ms = panel_window->swap_seconds * 1e3 / static_cast<double>(panel_window->frames);
    }
    r.ok = 1;
    if (write(run.result_fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        _exit(2);
    _exit(0); /* the program itself never leaves its main loop either */
}

[[noreturn]] static void child_run(int fd, const FpsScene &s, bool with_panel, int argc, char **argv)
{
    alarm(FPS_RUN_TIMEOUT);
    run.result_fd = fd;
    if (!open_bench_window(&argc, argv))
        _exit(3);
    scene.object_type = s.object_type;
    scene.wireframe = s.wireframe;
    scene.length = s.length;
    ImGui::SetAllocatorFunctions(alloc_count_imgui_alloc, alloc_count_imgui_free);
    if (with_panel)
        build_panel(view.main_window);
    GLUI_Master.set_glutIdleFunc(counted_idle);
    glutMainLoop();
    _exit(4);
}

static bool measure(const FpsScene &s, bool with_panel, int argc, char **argv, FpsResult *out)
{
    FpsResult r{};
    int status = 0;
    if (!run_in_child([&](int fd) { child_run(fd, s, with_panel, argc, argv); }, &r, &status)) {
        std::fprintf(stderr, "fps_bench: run failed (%s, panel %d, wait status %d)\n", s.name, with_panel, status);
        return false;
    }
    std::fprintf(stderr,
                 "fps_bench: %-52s panel %d: %8.1f fps, %7.3f CPU ms/frame, viewer display %7.3f ms "
                 "(swap %.3f), panel %5.1f frames/s of %6.3f ms (swap %.3f; %.1f%% of wall time), "
                 "%g allocs/frame, %ld frames\n",
                 s.name, with_panel, r.fps, r.cpu_ms_per_frame, r.viewer_ms, r.viewer_swap_ms, r.panel_fps,
                 r.panel_ms, r.panel_swap_ms, r.panel_share * 100, r.allocs_per_frame, r.frames);
    *out = r;
    return true;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? -1.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* --seconds=S (per run), --blocks=N (ABBA blocks per scene), --scene=K (that one only, from 0) */
static int first_scene = 0;
static int parse_flags(int *argc, char **argv)
{
    int scenes = static_cast<int>(sizeof FPS_SCENES / sizeof FPS_SCENES[0]);
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--seconds=", 0) == 0)
            fps_min_seconds = std::atof(a.c_str() + 10);
        else if (a.rfind("--blocks=", 0) == 0)
            fps_blocks = std::atoi(a.c_str() + 9);
        else if (a.rfind("--scene=", 0) == 0)
            first_scene = std::atoi(a.c_str() + 8), scenes = std::min(scenes, first_scene + 1);
        else
            argv[kept++] = argv[i]; /* left for glutInit */
    }
    *argc = kept;
    return scenes;
}

int main(int argc, char **argv)
{
    const int scenes = parse_flags(&argc, argv);
    double worst_allocs = 0.0;
    bool all_measured = true;
    for (int k = first_scene; k < scenes; ++k) {
        const FpsScene &s = FPS_SCENES[k];
        std::vector<double> fps[2], cpu[2], panel_fps, panel_ms, panel_swap_ms, panel_share;
        /* A B B A per block: without, with, with, without */
        for (int block = 0; block < fps_blocks; ++block)
            for (bool with_panel : {false, true, true, false}) {
                FpsResult r{};
                bool measured = false;
                for (int attempt = 0; attempt < FPS_RUN_ATTEMPTS && !measured; ++attempt)
                    measured = measure(s, with_panel, argc, argv, &r);
                if (!measured) {
                    all_measured = false;
                    continue;
                }
                fps[with_panel].push_back(r.fps);
                cpu[with_panel].push_back(r.cpu_ms_per_frame);
                if (with_panel) {
                    worst_allocs = std::max(worst_allocs, r.allocs_per_frame);
                    panel_fps.push_back(r.panel_fps);
                    panel_ms.push_back(r.panel_ms);
                    panel_swap_ms.push_back(r.panel_swap_ms);
                    panel_share.push_back(r.panel_share);
                }
            }
        const double f0 = median(fps[0]), f1 = median(fps[1]);
        const double c0 = median(cpu[0]), c1 = median(cpu[1]);
        const std::string runs = " (median of " + std::to_string(fps[0].size()) + " / " +
                                 std::to_string(fps[1].size()) + " runs, ABBA)";
        table_row(std::string("fps without / with panel, ") + s.name,
                  fmt("%.1f", f0) + " / " + fmt("%.1f", f1) + runs);
        table_row(std::string("ratio fps with/without panel, ") + s.name, fmt("%.3f", f1 / f0),
                  ">= 0.95: " + verdict(f0 > 0 && f1 / f0 >= 0.95));
        table_row(std::string("CPU ms/frame without / with panel (all threads), ") + s.name,
                  fmt("%.3f", c0) + " / " + fmt("%.3f", c1));
        table_row(std::string("ratio frame cost with/without panel, ") + s.name, fmt("%.3f", c1 / c0),
                  "<= 1.05: " + verdict(c0 > 0 && c1 / c0 <= 1.05));
        table_row(std::string("panel window in the same runs, ") + s.name,
                  fmt("%.1f frames/s", median(panel_fps)) + fmt(" of %.3f ms", median(panel_ms)) +
                      fmt(" (%.3f in glutSwapBuffers)", median(panel_swap_ms)) +
                      fmt(" = %.1f%% of wall time", median(panel_share) * 100));
    }
    table_row("operator new + ImGui allocations per frame, main loop with panel (idle, sync_live, both windows)",
              fmt("%g", worst_allocs) + " (worst run)", "0: " + verdict(worst_allocs == 0.0));
    return all_measured ? 0 : 1;
}
