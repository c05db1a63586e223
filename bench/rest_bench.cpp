/*
 * How often a program at rest wakes, and what CPU it takes: the viewer as
 * shipped, a bare freeglut program and a small GTK program, each on its own
 * private Xvfb under openbox, with its window minimised, covered whole by
 * another window, and (the viewer and GTK) with a text field holding the
 * keyboard focus, and with its text selected (the program then owns PRIMARY),
 * the viewer's window minimised then, and with PRIMARY then taken by another
 * program (xclip); (all three) minimised beside a settings manager
 * (xsettingsd); the viewer and GTK also on an i3 workspace not shown, and
 * minimised under openbox after another client made the root the XSETTINGS
 * owner, with root properties written 200 times a second meanwhile, and
 * minimised beside a running accessibility bus that nobody reads (the
 * viewer's bus thread is up). Wakeups are the
 * context switches of all the process's threads (/proc/PID/task/N/status,
 * voluntary and not) over the measured span, CPU its user and system time.
 * Each program is measured once it has settled: its windows up for 2 s,
 * then 12 s after the change (GTK's cursor stops blinking after 10 s).
 * Prints markdown table rows: figure | value | target.
 *
 *   rest_bench VIEWER GLUT_PROGRAM GTK_PROGRAM PROBE_DRIVER
 *
 * The bus scene needs a session bus of its own (dbus-run-session, as bench.sh runs it).
 */
#include "atspi_tree.h"
#include "client_message.h"
#include "session.h"
#include "x11harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

/* How often another client writes a root property in the scene that has it, milliseconds */
const int REST_ROOT_WRITE_MS = 5;

/* Wakeups a second and cores over the span, the program's pipes read meanwhile, and
 * during() run every interval_ms all along. */
void measure(xdrive::Child &app, double *wakeups, double *cores, const std::function<void()> &during = [] {},
             int interval_ms = 200)
{
    app.pump();
    xdrive::poll_until(app, REST_SETTLE_S, [&] { during(); return false; }, interval_ms);
    const long w0 = xdrive::context_switches(app.pid());
    const double c0 = cpu_seconds(app.pid());
    xdrive::poll_until(app, REST_SPAN_S, [&] { during(); return false; }, interval_ms);
    const long switches = xdrive::context_switches(app.pid()) - w0; /* threads that ended take theirs away */
    *wakeups = static_cast<double>(switches > 0 ? switches : 0) / REST_SPAN_S;
    *cores = (cpu_seconds(app.pid()) - c0) / REST_SPAN_S;
}

enum Scene {
    SCENE_MINIMISED,
    SCENE_COVERED,
    SCENE_FOCUSED,
    SCENE_SELECTED,
    SCENE_LOST,
    SCENE_XSETTINGS,
    SCENE_I3_WORKSPACE,
    SCENE_ROOT_OWNER,
    SCENE_BUS,
    SCENE_COUNT
};
const char *const SCENE_NAMES[SCENE_COUNT] = {
    "under openbox, minimised", "under openbox, covered", "under openbox, a text field focused, window minimised",
    "under openbox, a text field's text selected (PRIMARY owned), window minimised",
    "under openbox, a text field's text selected, then PRIMARY taken by xclip, window minimised",
    "under openbox, minimised, with xsettingsd managing the settings",
    "on an i3 workspace not shown",
    "under openbox, minimised after the root was an XSETTINGS owner, root properties written 200/s",
    "under openbox, minimised, an accessibility bus running"};
/* What xsettingsd publishes in its scene: a DPI and the double-click settings, as a desktop's daemon */
const char REST_XSETTINGS[] = "Xft/DPI 98304\nNet/DoubleClickTime 400\nNet/DoubleClickDistance 5\n";

/* Another client makes the root the XSETTINGS owner, announces it, and lets it go. */
void root_as_settings_owner(Display *dpy)
{
    const Atom selection = XInternAtom(dpy, "_XSETTINGS_S0", False);
    XSetSelectionOwner(dpy, selection, DefaultRootWindow(dpy), CurrentTime);
    xdrive::send_client_message(dpy, DefaultRootWindow(dpy), DefaultRootWindow(dpy), "MANAGER",
                                {CurrentTime, static_cast<long>(selection), static_cast<long>(DefaultRootWindow(dpy))},
                                StructureNotifyMask);
    XSetSelectionOwner(dpy, selection, None, CurrentTime);
    XSync(dpy, False);
}

/* i3 running on server with a configuration of its own (in dir, removed by the caller). */
bool start_i3(xdrive::XServer &server, std::string *dir, std::string *why)
{
    char folder[] = "/tmp/rest-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        *why = "cannot create a folder for i3's configuration";
        return false;
    }
    *dir = folder;
    std::ofstream(*dir + "/config") << "focus_follows_mouse no\n";
    return server.start_window_manager({"i3", "-c", *dir + "/config"}, true, why);
}

/* One program in one scene on a fresh server; false with why. */
bool run_scene(const std::string &program, const char *title, Scene scene, const xdrive::Layout *layout,
               double *wakeups, double *cores, std::string *why)
{
    xdrive::XServer server;
    std::string i3_dir;
    struct Cleanup {
        std::string *dir;
        ~Cleanup()
        {
            if (!dir->empty())
                std::filesystem::remove_all(*dir);
        }
    } cleanup{&i3_dir};
    if (!server.start(why) ||
        !(scene == SCENE_I3_WORKSPACE ? start_i3(server, &i3_dir, why) : server.start_window_manager(why)))
        return false;
    Display *dpy = server.display();
    xdrive::Child settings, taker;
    if (scene == SCENE_XSETTINGS) {
        char config[] = "/tmp/rest-xsettings-XXXXXX";
        const int fd = mkstemp(config);
        const bool written = fd >= 0 && write(fd, REST_XSETTINGS, sizeof REST_XSETTINGS - 1) ==
                                            static_cast<ssize_t>(sizeof REST_XSETTINGS - 1);
        if (fd >= 0)
            close(fd);
        const bool started = written && settings.start(server, {"xsettingsd", "-c", config}, why);
        xdrive::poll_until(settings, REST_START_S, [] { return false; }, 200); /* it owns the selection */
        unlink(config);
        if (!started)
            return false;
    }
    xdrive::Child launcher, app;
    std::vector<std::string> env;
    if (scene == SCENE_BUS) {
        const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!session || !*session) {
            *why = "run inside dbus-run-session: the bus scene needs a session bus of its own";
            return false;
        }
        env = {std::string("DBUS_SESSION_BUS_ADDRESS=") + session};
        if (!a11y::launch_a11y_bus(server, launcher, env, why))
            return false;
    }
    if (!app.start(server, {program}, why, env))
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
    const bool field = scene == SCENE_FOCUSED || scene == SCENE_SELECTED || scene == SCENE_LOST;
    const bool selects = scene == SCENE_SELECTED || scene == SCENE_LOST;
    if (field && layout) {
        xdrive::ProbeRect seed;
        if (!layout->find("Seed:", &seed) || !xdrive::click_rect(dpy, panel, seed) ||
            (selects && !xdrive::press_combo(dpy, panel.id, {"Control_L"}, "a"))) {
            *why = "cannot click the Seed field";
            return false;
        }
    }
    if (scene == SCENE_LOST) { /* xclip serves PRIMARY until the server ends */
        xdrive::poll_until(app, REST_START_S, [] { return false; }, 200);
        if (!taker.start(server, {"sh", "-c", "printf 0.5 | exec xclip -quiet -selection primary"}, why))
            return false;
    }
    if (scene == SCENE_ROOT_OWNER)
        root_as_settings_owner(dpy);
    if (scene == SCENE_COVERED) {
        xdrive::cover_screen(dpy);
    } else if (scene == SCENE_I3_WORKSPACE) {
        xdrive::Child msg;
        if (!msg.start(server, {"i3-msg", "workspace 2"}, why) || !msg.wait_exit()) {
            *why = "i3-msg did not switch workspaces";
            return false;
        }
    } else {
        XIconifyWindow(dpy, main_window.id, DefaultScreen(dpy));
    }
    XSync(dpy, False);
    if (scene == SCENE_ROOT_OWNER) {
        const Atom written = XInternAtom(dpy, "REST_BENCH_WRITTEN", False);
        long n = 0;
        measure(app, wakeups, cores, [&] {
            ++n;
            XChangeProperty(dpy, DefaultRootWindow(dpy), written, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&n), 1);
            XFlush(dpy);
        }, REST_ROOT_WRITE_MS);
    } else {
        measure(app, wakeups, cores);
    }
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
            if ((s == SCENE_FOCUSED || s == SCENE_SELECTED || s == SCENE_LOST || s >= SCENE_I3_WORKSPACE) &&
                !p.has_field)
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
        std::printf("| wakeups and CPU at rest %s | %s | 0/s (GTK's) |\n", SCENE_NAMES[s],
                    values.c_str());
        std::fflush(stdout);
    }
    return status;
}
