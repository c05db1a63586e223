/*
 * How long a screen reader waits for the program's answer: the time of one
 * AT-SPI call (Properties.Get of Length's Name, as a reader asks when it
 * speaks an object) on a private Xvfb under openbox beside a private
 * accessibility bus, in the scenes that cost the program most: the default
 * figure, 10000 solid spheres, and the viewer minimised and covered whole.
 * The scene is set through AT-SPI itself. Each call goes straight to the
 * program over the bus (libatspi's cache would answer some itself), after a
 * gap of 0 to 30 ms, as a reader asks now and then: each lands at any moment
 * of the program's frame, never in a run of calls that one wait serves.
 * Prints markdown table rows: figure | median (90th percentile) | target.
 * Runs inside a session bus of its own (dbus-run-session, as bench.sh runs it).
 *
 *   atspi_bench VIEWER
 */
#include "atspi_tree.h"
#include "bench_table.h"
#include "session.h"
#include "x11harness.h"

#include <X11/Xlib.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

/* Calls timed per scene, and how long a scene settles first, seconds */
const int ATSPI_CALLS = 200;
const double ATSPI_SETTLE_S = 2.0;
/* Longest gap before a call, ms */
const int ATSPI_GAP_MAX_MS = 30;
/* The answer a reader does not notice waiting for, milliseconds */
const double ATSPI_TARGET_MS = 1.0;

double now_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* One Name read straight from the program; false when it did not answer. */
bool get_name(DBusConnection *bus, const char *dest, const char *path)
{
    DBusMessage *m =
        dbus_message_new_method_call(dest, path, "org.freedesktop.DBus.Properties", "Get");
    const char *iface = "org.a11y.atspi.Accessible", *prop = "Name";
    dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, m, 30000, &err);
    dbus_error_free(&err);
    dbus_message_unref(m);
    if (reply)
        dbus_message_unref(reply);
    return reply != nullptr;
}

/* The calls of one scene, as a table row. */
void measure(const std::string &scene, AtspiAccessible *length, xdrive::Child &app)
{
    xdrive::poll_until(app, ATSPI_SETTLE_S, [] { return false; }, 100);
    DBusConnection *bus = atspi_get_a11y_bus();
    AtspiObject *o = ATSPI_OBJECT(length);
    std::vector<double> ms;
    std::mt19937 gaps(29); /* the same gaps every run */
    for (int i = 0; i < ATSPI_CALLS; ++i) {
        xdrive::pause_ms(static_cast<int>(gaps() % (ATSPI_GAP_MAX_MS + 1)));
        const double t0 = now_ms();
        if (!get_name(bus, o->app->bus_name, o->path)) {
            table_row("AT-SPI GetName round trip, " + scene, "no answer", "");
            return;
        }
        ms.push_back(now_ms() - t0);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2], p90 = ms[ms.size() * 9 / 10];
    table_row("AT-SPI GetName round trip, " + scene,
              fmt("%.3f ms", median) + fmt(" (90%%: %.3f ms)", p90),
              fmt("< %.0f ms, ", ATSPI_TARGET_MS) + verdict(median < ATSPI_TARGET_MS));
}

bool run(const char *viewer, std::string *why)
{
    const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) {
        *why = "run inside dbus-run-session: the bench needs a session bus of its own";
        return false;
    }
    const std::vector<std::string> env = {std::string("DBUS_SESSION_BUS_ADDRESS=") + session};
    xdrive::XServer server;
    if (!server.start(why) || !server.start_window_manager(why))
        return false;
    xdrive::Child launcher, app;
    if (!a11y::launch_a11y_bus(server, launcher, env, why) || !app.start(server, {viewer}, why, env))
        return false;
    Display *dpy = server.display();
    xdrive::WindowInfo main_window;
    if (!xdrive::wait_window(dpy, xdrive::VIEWER_TITLE, &main_window)) {
        *why = "no viewer window";
        return false;
    }
    a11y::Ref app_obj;
    a11y::Ref length, spheres, wireframe;
    if (!xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] {
            a11y::pump(10);
            app_obj = a11y::find_app(app.pid());
            return app_obj && (length = a11y::find(app_obj.get(), "spin button", "Length"));
        })) {
        *why = "the program never showed Length on the accessibility bus";
        return false;
    }
    spheres = a11y::find(app_obj.get(), "radio button", "Spheres");
    wireframe = a11y::find(app_obj.get(), "check box", "Wireframe");
    measure("Length 1000, the figure turning", length.get(), app);

    xdrive::minimise_window(dpy, main_window.id);
    xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] { return !xdrive::window_viewable(dpy, main_window.id); });
    measure("the viewer minimised", length.get(), app);
    xdrive::restore_window(dpy, main_window.id);
    xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] { return xdrive::window_viewable(dpy, main_window.id); });

    const Window cover = xdrive::cover_screen(dpy);
    measure("the viewer covered whole", length.get(), app);
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);

    if (!spheres || !wireframe || !a11y::do_action(spheres.get(), "click") ||
        !a11y::do_action(wireframe.get(), "toggle") || !a11y::set_value(length.get(), 10000)) {
        *why = "could not set 10000 solid spheres through AT-SPI";
        return false;
    }
    measure("10000 solid spheres", length.get(), app);
    app.kill();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: atspi_bench VIEWER\n");
        return 2;
    }
    std::string why;
    if (!run(argv[1], &why)) {
        std::fprintf(stderr, "atspi_bench: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
