/*
 * Input through mutter's RemoteDesktop D-Bus interface, for the suite's
 * Wayland desktops. mutter ends a remote-desktop session when the bus
 * connection that made it goes, so this program holds one open: it makes and
 * starts a session on the session bus, then reads commands, one a line, from
 * the FIFO named by its argument, and after each writes "done N" (N the
 * command's number) or "failed N why" to stdout.
 *
 *   N key KEYSYM 1|0     a key by X keysym value, pressed or released
 *   N button 1|0         the left button
 *   N move DX DY         the pointer moved by DX, DY layout pixels
 *
 * Usage: xdrive_remote_desktop FIFO
 */
#include <gio/gio.h>

#include "input_fifo.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *const RD_BUS_NAME = "org.gnome.Mutter.RemoteDesktop";
const char *const RD_PATH = "/org/gnome/Mutter/RemoteDesktop";
const char *const RD_SESSION_IFACE = "org.gnome.Mutter.RemoteDesktop.Session";
/* Linux input event code of the left button */
const int RD_BTN_LEFT = 0x110;
/* Longest wait for mutter to take its bus name, in seconds: it does so some time after it
 * serves its displays, later on a busy machine, and a call before then fails at once */
const unsigned RD_NAME_WAIT_S = 60;

/* The bus connection and the session it made */
struct RemoteSession {
    GDBusConnection *bus = nullptr;
    std::string path;
};
RemoteSession rd;

bool call(const char *iface, const char *path, const char *method, GVariant *args, GVariant **reply,
          std::string *why)
{
    GError *error = nullptr;
    GVariant *r = g_dbus_connection_call_sync(rd.bus, RD_BUS_NAME, path, iface, method, args, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!r) {
        *why = std::string(method) + ": " + (error ? error->message : "no reply");
        if (error)
            g_error_free(error);
        return false;
    }
    if (reply)
        *reply = r;
    else
        g_variant_unref(r);
    return true;
}

bool session_call(const char *method, GVariant *args, std::string *why)
{
    return call(RD_SESSION_IFACE, rd.path.c_str(), method, args, nullptr, why);
}

/* The wait for the bus name: the loop that runs it, and whether the name came */
struct NameWait {
    GMainLoop *loop = nullptr;
    bool owned = false;
};

void name_appeared(GDBusConnection *, const gchar *, const gchar *, gpointer data)
{
    auto *wait = static_cast<NameWait *>(data);
    wait->owned = true;
    g_main_loop_quit(wait->loop);
}

gboolean name_wait_over(gpointer data)
{
    g_main_loop_quit(static_cast<NameWait *>(data)->loop);
    return G_SOURCE_REMOVE;
}

/* Whether the name has an owner, told by the bus as it takes one, within RD_NAME_WAIT_S. */
bool wait_for_name(std::string *why)
{
    NameWait wait;
    wait.loop = g_main_loop_new(nullptr, FALSE);
    const guint watch = g_bus_watch_name_on_connection(rd.bus, RD_BUS_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                       name_appeared, nullptr, &wait, nullptr);
    const guint timer = g_timeout_add_seconds(RD_NAME_WAIT_S, name_wait_over, &wait);
    g_main_loop_run(wait.loop);
    g_bus_unwatch_name(watch);
    if (wait.owned)
        g_source_remove(timer);
    g_main_loop_unref(wait.loop);
    if (!wait.owned)
        *why = std::string(RD_BUS_NAME) + " had no owner after " + std::to_string(RD_NAME_WAIT_S) + " s";
    return wait.owned;
}

bool open_session(std::string *why)
{
    GError *error = nullptr;
    rd.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!rd.bus) {
        *why = std::string("no session bus: ") + (error ? error->message : "");
        return false;
    }
    if (!wait_for_name(why))
        return false;
    GVariant *reply = nullptr;
    if (!call("org.gnome.Mutter.RemoteDesktop", RD_PATH, "CreateSession", nullptr, &reply, why))
        return false;
    const gchar *path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    rd.path = path;
    g_variant_unref(reply);
    return session_call("Start", nullptr, why);
}

/* One command; false with why. */
bool run(const char *verb, const char *rest, std::string *why)
{
    unsigned long keysym = 0;
    int down = 0;
    double dx = 0, dy = 0;
    if (std::strcmp(verb, "key") == 0 && std::sscanf(rest, "%lu %d", &keysym, &down) == 2)
        return session_call("NotifyKeyboardKeysym",
                            g_variant_new("(ub)", static_cast<guint32>(keysym), down ? TRUE : FALSE), why);
    if (std::strcmp(verb, "button") == 0 && std::sscanf(rest, "%d", &down) == 1)
        return session_call("NotifyPointerButton", g_variant_new("(ib)", RD_BTN_LEFT, down ? TRUE : FALSE), why);
    if (std::strcmp(verb, "move") == 0 && std::sscanf(rest, "%lf %lf", &dx, &dy) == 2)
        return session_call("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy), why);
    *why = std::string("unknown command ") + verb;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FIFO\n", argv[0]);
        return 2;
    }
    std::string why;
    if (!open_session(&why)) {
        std::printf("failed 0 %s\n", why.c_str());
        return 1;
    }
    return serve_input_fifo(argv[1], run);
}
