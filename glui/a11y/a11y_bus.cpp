/*
 * Whether the desktop runs an accessibility bus, asked the way that costs
 * least first: the environment, then the X root's property (both on the
 * program's thread), and only then, with a session bus, whether org.a11y.Bus
 * has an owner there (asking its address would start the launcher through
 * D-Bus activation, which is a change the program must not make). The session
 * is asked on the bus thread, however long it takes to answer; the connection
 * is private and closed at once, and each call has a short bound.
 */
#include "glui_a11y_bus.h"
#include "glui_x11.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

/* Bound on each call to the session bus, milliseconds */
enum { A11Y_SESSION_CALL_MS = 500 };

/* One call to the bus daemon with an optional string argument; the reply, or null. */
static DBusMessage *call_bus(DBusConnection *c, const char *method, const char *arg)
{
    DBusMessage *m = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method);
    if (!m)
        return nullptr;
    if (arg && !dbus_message_append_args(m, DBUS_TYPE_STRING, &arg, DBUS_TYPE_INVALID)) {
        dbus_message_unref(m);
        return nullptr;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(c, m, A11Y_SESSION_CALL_MS, &err);
    dbus_error_free(&err);
    dbus_message_unref(m);
    return reply;
}

static bool session_has_a11y_bus(const char *address)
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *c = dbus_connection_open_private(address, &err);
    dbus_error_free(&err);
    if (!c)
        return false;
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    bool owned = false;
    if (DBusMessage *hello = call_bus(c, "Hello", nullptr)) {
        dbus_message_unref(hello);
        if (DBusMessage *reply = call_bus(c, "NameHasOwner", "org.a11y.Bus")) {
            dbus_bool_t has = FALSE;
            dbus_error_init(&err);
            if (dbus_message_get_args(reply, &err, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID))
                owned = has != FALSE;
            dbus_error_free(&err);
            dbus_message_unref(reply);
        }
    }
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return owned;
}

static bool set(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v;
}

int glui_a11y_bus_signs()
{
    const char *off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0)
        return GLUI_A11Y_BUS_NONE;
    if (set("AT_SPI_BUS_ADDRESS") || glui_x11_root_has_property("AT_SPI_BUS"))
        return GLUI_A11Y_BUS_NAMED;
    return set("DBUS_SESSION_BUS_ADDRESS") ? GLUI_A11Y_BUS_ASK : GLUI_A11Y_BUS_NONE;
}

bool glui_a11y_session_has_bus()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address && session_has_a11y_bus(address);
}
