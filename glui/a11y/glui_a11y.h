/*
 * The panels on the desktop's accessibility bus (AT-SPI), for screen readers,
 * switch devices and test tools: an application named after the program, its
 * windows as frames, every control with its role, name, states, value, text
 * and actions, and events as they change.
 *
 * Nothing happens without a bus: the first dispatch looks once for one
 * (AT_SPI_BUS_ADDRESS, the X root's AT_SPI_BUS, or a session bus on which
 * org.a11y.Bus has an owner) and, without one, every call after is a test of
 * one flag. With one, the ATK bridge speaks for the tree on one D-Bus
 * connection, served from the caller's thread: no thread, no main loop of
 * its own.
 */
#ifndef GLUI_GLUI_A11Y_H
#define GLUI_GLUI_A11Y_H

class GLUI;

/* The application's accessible name (the program's WM_CLASS instance). */
void glui_a11y_set_app_name(const char *name);
/* A panel window, glut_window its GLUT id and lost_slot its slot for
 * glui_x11_lost (whether another client destroyed it): a frame of the tree.
 * The viewer is the frame of the first panel's main graphics window. */
void glui_a11y_add_panel(GLUI *glui, int glut_window, int lost_slot);

/*
 * From the idle loop: the first call looks for a bus and starts the bridge;
 * while it is up, each call serves what came on the bus without waiting,
 * runs the actions asked for, and tells the bus what changed in the panels
 * (focus, values, text, checked and enabled states, the active window) at
 * most every 50 ms. Costs one branch without a bus.
 */
void glui_a11y_dispatch();

/*
 * For a wait that blocks (the rest while the viewer is hidden): requests from
 * the bus come on this descriptor, -1 while no bus is up. The wait must also
 * wake when it is readable, must not block while glui_a11y_ready() holds
 * (work already read off it waits), and calls glui_a11y_dispatch() after.
 */
int glui_a11y_fd();
bool glui_a11y_ready();

#endif
