/*
 * The guard in front of the ATK bridge: a filter on the bridge's D-Bus
 * connection that refuses, with an InvalidArgs error, every call the bridge
 * would take apart unchecked (a11y_guard.cpp says which). For glui/'s
 * a11y_*.cpp and the guard's tests only.
 */
#ifndef GLUI_GLUI_A11Y_GUARD_H
#define GLUI_GLUI_A11Y_GUARD_H

typedef struct DBusConnection DBusConnection;
typedef struct DBusMessage DBusMessage;

/* Why the bridge must not see m, or null when it may: a pure function of the
 * message's type, interface, member, signature and enum arguments. */
const char *a11y_guard_refusal(DBusMessage *m);

/* Puts the guard on the bridge's connection, before any message is dispatched
 * to the bridge's handlers; false when libdbus has no memory for it. */
bool a11y_guard_install(DBusConnection *bus);

#endif
