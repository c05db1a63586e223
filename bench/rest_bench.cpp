/*
 * How often a program at rest wakes, and what CPU it takes: the viewer as
 * shipped, a bare freeglut program and a small GTK program, each on its own
 * private Xvfb under openbox, with its window minimised, covered whole by
 * another window, and (the viewer and GTK) with a text field holding the
 * keyboard focus, and with its text selected (the program then owns PRIMARY),
 * the viewer's window minimised then. Wakeups are the
 * context switches of all the process's threads (/proc/PID/task/N/status,
 * voluntary and not) over the measured span, CPU its user and system time.
 * Each program is measured once it has settled: its windows up for 2 s,
 * then 12 s after the change (GTK's cursor stops blinking after 10 s).
 * Prints markdown table rows: figure | value | target.
 *
 *   rest_bench VIEWER GLUT_PROGRAM GTK_PROGRAM PROBE_DRIVER
 */
#include "session.h"
#include "x11harness.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* Spans, seconds: settling after each change (GTK's cursor stops blinking
 * after 10 s), and the measured span */
const double REST_SETTLE_S = 12.0;
const double REST_SPAN_S = 5.0;
const double REST_START_S = 2.0; /* after the windows appeared */

/* User plus system CPU seconds of pid so far. */
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string f;
    long ticks = 0;
    for (int i = 3; fields >> f && i <= 15; ++i)
        if (i >= 14)
            ticks += std::stol(f);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/* Wakeups a second and cores over the span, the program's pipes read meanwhile. */
void measure(xdrive::Child &app, double *wakeups, double *cores)
{
    app.pump();
    xdrive::poll_until(app, REST_SETTLE_S, [] { return false; }, 200);
    const long w0 = xdrive::context_switches(app.pid());
    const double c0 = cpu_seconds(app.pid());
    xdrive::poll_until(app, REST_SPAN_S, [] { return false; }, 1000);
    const long switches = xdrive::context_switches(app.pid()) - w0; /* threads that ended take theirs away */
    *wakeups = static_cast<double>(switches > 0 ? switches : 0) / REST_SPAN_S;
    *cores = (cpu_seconds(app.pid()) - c0) / REST_SPAN_S;
}

enum Scene { SCENE_MINIMISED, SCENE_COVERED, SCENE_FOCUSED, SCENE_SELECTED, SCENE_COUNT };
const char *const SCENE_NAMES[SCENE_COUNT] = {"minimised", "covered", "a text field focused, window minimised",
                                              "a text field's text selected (PRIMARY owned), window minimised"};

/* One program in one scene on a fresh server; false with why. */
bool run_scene(const std::string &program, const char *title, Scene scene, const xdrive::Layout *layout,
               double *wakeups, double *cores, std::string *why)
{
    xdrive::XServer server;
    if (!server.start(why) || !server.start_window_manager(why))
        return false;
    Display *dpy = server.display();
    xdrive::Child app;
    if (!app.start(server, {program}, why))
        return false;
    xdrive::WindowInfo main_window;
    if (!xdrive::wait_window(dpy, title, &main_window)) {
        *why = std::string("no window titled ") + title;
        return false;
    }
    xdrive::WindowInfo panel;
    if (layout && !xdrive::wait_window(dpy, xdrive::PANEL_TITLE, &panel)) {
        *why = "no panel window";
        return false;
    }
    xdrive::poll_until(app, REST_START_S, [] { return false; }, 200); /* the window manager done with it */
    const bool field = scene == SCENE_FOCUSED || scene == SCENE_SELECTED;
    if (field && layout) {
        xdrive::ProbeRect seed;
        if (!layout->find("Seed:", &seed) || !xdrive::click_rect(dpy, panel, seed) ||
            (scene == SCENE_SELECTED && !xdrive::press_combo(dpy, panel.id, {"Control_L"}, "a"))) {
            *why = "cannot click the Seed field";
            return false;
        }
    }
    if (scene == SCENE_COVERED)
        xdrive::cover_region(dpy, {0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0)});
    else
        XIconifyWindow(dpy, main_window.id, DefaultScreen(dpy));
    XSync(dpy, False);
    measure(app, wakeups, cores);
    app.kill();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: rest_bench VIEWER GLUT_PROGRAM GTK_PROGRAM PROBE_DRIVER\n");
        return 2;
    }
    std::string why;
    xdrive::Layout layout;
    {
        xdrive::XServer server;
        if (!server.start(&why) || !xdrive::learn_layout(server, argv[4], &layout, &why)) {
            std::fprintf(stderr, "rest_bench: %s\n", why.c_str());
            return 1;
        }
    }
    struct Program {
        const char *name, *path, *title;
        bool has_field;
        const xdrive::Layout *layout;
    };
    const Program programs[] = {{"viewer", argv[1], xdrive::VIEWER_TITLE, true, &layout},
                                {"bare freeglut", argv[2], "rest glut", false, nullptr},
                                {"GTK 3", argv[3], "rest gtk", true, nullptr}};
    int status = 0;
    for (int s = 0; s < SCENE_COUNT; ++s) {
        std::string values;
        for (const Program &p : programs) {
            if ((s == SCENE_FOCUSED || s == SCENE_SELECTED) && !p.has_field)
                continue;
            double wakeups = 0, cores = 0;
            char text[128];
            if (run_scene(p.path, p.title, static_cast<Scene>(s), p.layout, &wakeups, &cores, &why)) {
                std::snprintf(text, sizeof text, "%s %.1f/s, %.3f cores", p.name, wakeups, cores);
            } else {
                std::snprintf(text, sizeof text, "%s failed", p.name);
                std::fprintf(stderr, "rest_bench: %s, %s: %s\n", p.name, SCENE_NAMES[s], why.c_str());
                status = 1;
            }
            values += (values.empty() ? "" : "; ") + std::string(text);
        }
        std::printf("| wakeups and CPU at rest under openbox, %s | %s | 0/s (GTK's) |\n", SCENE_NAMES[s],
                    values.c_str());
        std::fflush(stdout);
    }
    return status;
}
