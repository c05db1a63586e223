/*
 * Frames per second of the viewer in its real main loop (glutMainLoop: one
 * glutMainLoopEvent, then the idle chain the toolkit installs around on_idle),
 * with and without the control panel window. Each run is a child process
 * (a built panel lives until exit); runs alternate without/with in ABBA order
 * so drift of the machine's speed hits both alike. Needs a display.
 */
#include "alloc_count.h"
#include "bench_table.h"
#include "bench_window.h"
#include "control_panel.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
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

/* One run: frames before counting; then at least this long and this many frames */
static const int FPS_WARM_FRAMES = 10;
static const double FPS_MIN_SECONDS = 1.5;
static const long FPS_MIN_FRAMES = 5;
static const int FPS_PAIRS = 2;        /* ABBA blocks per scene: 2 runs each way per block */
static const unsigned FPS_RUN_TIMEOUT = 120; /* seconds before a stuck run is killed */

struct FpsResult {
    double fps;
    double cpu_ms_per_frame; /* this process, every thread: main loop and rasteriser */
    double allocs_per_frame; /* operator new and ImGui allocations */
    long frames;
    int ok;
};

/* State of the run in this (child) process */
static struct {
    int result_fd;
    long displays; /* viewer frames drawn */
    long idles;
    long start_displays;
    std::chrono::steady_clock::time_point start;
    double start_cpu;
    unsigned long start_allocs;
} run;

static double process_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

static void counted_display()
{
    ++run.displays;
    on_display();
}

/* The viewer's idle, then the bookkeeping; ends the process when the run is long enough. */
static void counted_idle()
{
    on_idle();
    ++run.idles;
    if (run.idles == FPS_WARM_FRAMES) {
        run.start = std::chrono::steady_clock::now();
        run.start_cpu = process_cpu_seconds();
        run.start_allocs = alloc_count_news();
        run.start_displays = run.displays;
        return;
    }
    if (run.idles < FPS_WARM_FRAMES)
        return;
    const long frames = run.displays - run.start_displays;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    if (seconds < FPS_MIN_SECONDS || frames < FPS_MIN_FRAMES)
        return;
    FpsResult r{};
    r.frames = frames;
    r.fps = static_cast<double>(frames) / seconds;
    r.cpu_ms_per_frame = (process_cpu_seconds() - run.start_cpu) * 1e3 / static_cast<double>(frames);
    r.allocs_per_frame = static_cast<double>(alloc_count_news() - run.start_allocs) / static_cast<double>(frames);
    r.ok = 1;
    if (write(run.result_fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        _exit(2);
    _exit(0); /* the program itself never leaves its main loop either */
}

[[noreturn]] static void child_run(int fd, const FpsScene &s, bool with_panel, int argc, char **argv)
{
    alarm(FPS_RUN_TIMEOUT);
    run.result_fd = fd;
    if (!open_viewer_window(&argc, argv))
        _exit(3);
    glutDisplayFunc(counted_display); /* the viewer is the current window */
    scene.object_type = s.object_type;
    scene.wireframe = s.wireframe;
    scene.length = s.length;
    ImGui::SetAllocatorFunctions(alloc_count_imgui_alloc, alloc_count_imgui_free);
    if (with_panel)
        build_panel();
    GLUI_Master.set_glutIdleFunc(counted_idle);
    glutMainLoop();
    _exit(4);
}

static bool measure(const FpsScene &s, bool with_panel, int argc, char **argv, FpsResult *out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        child_run(fds[1], s, with_panel, argc, argv);
    }
    close(fds[1]);
    FpsResult r{};
    const ssize_t n = pid > 0 ? read(fds[0], &r, sizeof r) : -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof r) || !r.ok) {
        std::fprintf(stderr, "fps_bench: run failed (%s, panel %d, wait status %d)\n", s.name, with_panel, status);
        return false;
    }
    std::fprintf(stderr, "fps_bench: %-52s panel %d: %8.1f fps, %7.3f CPU ms/frame, %g allocs/frame, %ld frames\n",
                 s.name, with_panel, r.fps, r.cpu_ms_per_frame, r.allocs_per_frame, r.frames);
    *out = r;
    return true;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? -1.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char **argv)
{
    double worst_allocs = 0.0;
    bool all_measured = true;
    for (const FpsScene &s : FPS_SCENES) {
        std::vector<double> fps[2], cpu[2];
        /* A B B A per block: without, with, with, without */
        for (int block = 0; block < FPS_PAIRS; ++block)
            for (bool with_panel : {false, true, true, false}) {
                FpsResult r{};
                if (!measure(s, with_panel, argc, argv, &r)) {
                    all_measured = false;
                    continue;
                }
                fps[with_panel].push_back(r.fps);
                cpu[with_panel].push_back(r.cpu_ms_per_frame);
                if (with_panel)
                    worst_allocs = std::max(worst_allocs, r.allocs_per_frame);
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
    }
    table_row("operator new + ImGui allocations per frame, main loop with panel (idle, sync_live, both windows)",
              fmt("%g", worst_allocs) + " (worst run)", "0: " + verdict(worst_allocs == 0.0));
    return all_measured ? 0 : 1;
}
