/*
 * The panels on the desktop's accessibility bus (AT-SPI), for screen readers,
 * switch devices and test tools: an application named after the program, its
 * windows as frames, every control with its role, name, states, value, text
 * and actions, and events as they change.
 *
 * Nothing happens without a sign of a bus (AT_SPI_BUS_ADDRESS, the X root's
 * AT_SPI_BUS, a session bus; never with NO_AT_BRIDGE=1). With one, a thread
 * of the toolkit's own looks for the bus and runs the ATK bridge: every ATK
 * call, GObject signal and GLib main-context iteration happens there, in
 * GLib's default context, which the program's thread never iterates. It
 * answers from a copy the panels publish (glui_a11y_snapshot.h) and hands
 * every write to the program's thread through the wake (glui_wake.h). The
 * program's thread offers each key of a panel to the screen reader before
 * acting on it, and waits for the answer a bounded time.
 */
#ifndef GLUI_GLUI_A11Y_H
#define GLUI_GLUI_A11Y_H

#include "glui_x11_keys.h"

class GLUI;

/* The application's accessible name (the program's WM_CLASS instance). */
void glui_a11y_set_app_name(const char *name);
/* A panel window, glut_window its GLUT id and lost_slot its slot for
 * glui_x11_lost (whether another client destroyed it): a frame of the tree.
 * The viewer is the frame of the first panel's main graphics window. The
 * first call queues the start: once GLUT's main loop runs, with the panels
 * built. */
void glui_a11y_add_panel(GLUI *glui, int glut_window, int lost_slot);

/* Bound on the wait for the screen reader's answer to a key, milliseconds:
 * the bridge itself waits 500 ms for the registry, then takes the key as
 * not consumed; a little more for the hand-over to the bus thread */
enum { GLUI_A11Y_KEY_WAIT_MS = 600 };

/*
 * keys[0..n) are a panel's key events, oldest first, the last one that of
 * the key callback asking when own: offered to the screen reader's key
 * listeners, in order. Whether a listener consumed the last one (own): then
 * the panel does nothing with it. Without a bridge up, false at once.
 */
bool glui_a11y_keys_taken(const GLUI_XKey *keys, int n, bool own);

#endif
