/*
 * How soon the panel shows a key, against the viewer's frame time: the real
 * main loop with the panel on solid spheres, a second X connection on a
 * thread of its own pressing Up or Down on the focused Speed spinner through
 * XTest at random moments, and the panel's first buffer swap that shows the
 * changed value. One child process per scene. Needs a display.
 */
#include "bench_child.h"
#include "bench_table.h"
#include "bench_window.h"
#include "control_panel.h"
#include "idle.h"
#include "scene_params.h"
#include "view_state.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

/* Solid spheres at these lengths */
static const int LATENCY_LENGTHS[] = {1000, 10000};
/* Keys measured per scene, viewer frames before the first, and the stuck-run bound, seconds */
static const int LATENCY_KEYS = 25;
static const int LATENCY_WARM_FRAMES = 5;
static const unsigned LATENCY_RUN_TIMEOUT = 300;
/* Tab stops from none to Speed, in the panel's order */
static const int LATENCY_TABS_TO_SPEED = 11;
/* A key goes down between these many viewer frame times after the last was shown: any phase */
static const double LATENCY_GAP_MIN = 0.5, LATENCY_GAP_MAX = 2.0;
/* Goal: the panel shows a key within this many viewer frames */
static const double LATENCY_GOAL_FRAMES = 0.6;

struct LatencyResult {
    double median_ms, frame_ms;
    int keys;
    int ok;
};

/* The run in the child process: what the main thread and the key thread share */
static struct {
    std::atomic<bool> warm{false};      /* the viewer has drawn its first frames, the panel settled */
    std::atomic<double> sent{0.0};      /* monotonic seconds the pending key was sent; 0: none pending */
    std::atomic<double> frame_s{0.0};   /* median viewer frame time so far */
    Window panel_xid = 0;
    int panel_window = 0;
    float shown_speed = 0.0f;           /* the panel's Speed at its last swap */
    std::vector<double> latencies, viewer_swaps;
} run;

static double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? -1.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* The viewer's frame times so far, from the intervals between its swaps. */
static double viewer_frame_s()
{
    std::vector<double> d;
    for (size_t i = 1; i < run.viewer_swaps.size(); ++i)
        d.push_back(run.viewer_swaps[i] - run.viewer_swaps[i - 1]);
    return median(d);
}

/* This binary's own glutSwapBuffers: the real one, then what the swap showed. */
extern "C" void glutSwapBuffers(void)
{
    using SwapFunc = void (*)(void);
    static const SwapFunc real = reinterpret_cast<SwapFunc>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    real();
    const double t = now_s();
    const int window = glutGetWindow();
    if (window == view.main_window) {
        run.viewer_swaps.push_back(t);
        run.frame_s = viewer_frame_s();
        return;
    }
    if (window != run.panel_window || scene.speed == run.shown_speed)
        return;
    run.shown_speed = scene.speed;
    const double sent = run.sent.exchange(0.0);
    if (sent > 0.0)
        run.latencies.push_back(t - sent);
}

/* The key thread: on its own connection, focus to the panel, Tab to Speed, then keys at random moments. */
static void press_keys(int keys)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        _exit(5);
    while (!run.warm)
        usleep(10000);
    const KeyCode tab = XKeysymToKeycode(dpy, XK_Tab), up = XKeysymToKeycode(dpy, XK_Up),
                  down = XKeysymToKeycode(dpy, XK_Down);
    const auto stroke = [&](KeyCode k) {
        XTestFakeKeyEvent(dpy, k, True, CurrentTime);
        XTestFakeKeyEvent(dpy, k, False, CurrentTime);
        XFlush(dpy);
    };
    XSetInputFocus(dpy, run.panel_xid, RevertToParent, CurrentTime);
    for (int i = 0; i < LATENCY_TABS_TO_SPEED; ++i)
        stroke(tab);
    XSync(dpy, False);
    usleep(static_cast<useconds_t>(3e6 * run.frame_s)); /* the Tabs taken before the first key */
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> gap(LATENCY_GAP_MIN, LATENCY_GAP_MAX);
    for (int i = 0; i < keys; ++i) {
        usleep(static_cast<useconds_t>(1e6 * gap(random) * run.frame_s));
        run.sent = now_s();
        stroke(i % 2 ? down : up); /* Up then Down: Speed stays within its limits */
        while (run.sent > 0.0)
            usleep(1000);
    }
    XCloseDisplay(dpy);
}

static void counted_idle()
{
    on_idle();
    /* settled: past the start-up checks that hand a focus the panel got back to the viewer */
    if (!run.warm && static_cast<int>(run.viewer_swaps.size()) >= LATENCY_WARM_FRAMES && glui_panel_settled(panel))
        run.warm = true;
}

static int g_result_fd = -1;

static void on_check(int keys)
{
    if (static_cast<int>(run.latencies.size()) >= keys) {
        LatencyResult r{median(run.latencies) * 1e3, viewer_frame_s() * 1e3, keys, 1};
        if (write(g_result_fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r))
            _exit(2);
        _exit(0);
    }
    glutTimerFunc(50, on_check, keys);
}

[[noreturn]] static void child_run(int fd, int length, int keys, int argc, char **argv)
{
    alarm(LATENCY_RUN_TIMEOUT);
    g_result_fd = fd;
    if (!open_bench_window(&argc, argv))
        _exit(3);
    scene.object_type = OBJ_SPHERES;
    scene.wireframe = 0;
    scene.length = length;
    build_panel(view.main_window);
    run.panel_window = panel->get_glut_window_id();
    const int viewer_window = glutGetWindow();
    glutSetWindow(run.panel_window);
    run.panel_xid = glXGetCurrentDrawable(); /* freeglut makes the window's context current */
    glutSetWindow(viewer_window);
    run.shown_speed = scene.speed;
    GLUI_Master.set_glutIdleFunc(counted_idle);
    glutTimerFunc(50, on_check, keys);
    std::thread(press_keys, keys).detach();
    glutMainLoop();
    _exit(4);
}

static bool measure(int length, int keys, int argc, char **argv, LatencyResult *out)
{
    int status = 0;
    if (!run_in_child([&](int fd) { child_run(fd, length, keys, argc, argv); }, out, &status)) {
        std::fprintf(stderr, "key_latency_bench: run failed (%d spheres, wait status %d)\n", length, status);
        return false;
    }
    return true;
}

/* --keys=N per scene */
int main(int argc, char **argv)
{
    int keys = LATENCY_KEYS, kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--keys=", 0) == 0)
            keys = std::max(1, std::atoi(a.c_str() + 7));
        else
            argv[kept++] = argv[i]; /* left for glutInit */
    }
    argc = kept;
    bool all = true;
    for (int length : LATENCY_LENGTHS) {
        LatencyResult r{};
        if (!measure(length, keys, argc, argv, &r)) {
            all = false;
            continue;
        }
        const double frames = r.median_ms / r.frame_ms;
        table_row("XTest key to the panel showing it, " + std::to_string(length) + " solid spheres",
                  fmt("median %.1f ms", r.median_ms) + fmt(" over a %.1f ms viewer frame", r.frame_ms) +
                      fmt(" = %.2f frames", frames) + " (" + std::to_string(r.keys) + " keys)",
                  fmt("< %.1f frames: ", LATENCY_GOAL_FRAMES) + verdict(frames < LATENCY_GOAL_FRAMES));
    }
    return all ? 0 : 1;
}
