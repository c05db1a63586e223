/*
 * Whether an accessibility bus runs for this display: AT_SPI_BUS_ADDRESS, the
 * X root's AT_SPI_BUS, or org.a11y.Bus owned on the session bus; never when
 * NO_AT_BRIDGE is 1. Starts nothing.
 */
#ifndef GLUI_GLUI_A11Y_BUS_H
#define GLUI_GLUI_A11Y_BUS_H

/* What the program's thread can tell without the session bus */
enum {
    GLUI_A11Y_BUS_NONE = 0,   /* no sign of one: nothing is started */
    GLUI_A11Y_BUS_NAMED = 1,  /* the environment or the X root names one */
    GLUI_A11Y_BUS_ASK = 2     /* a session bus, which the bus thread is to ask */
};

/* The environment, then the X root's property (an X call: the program's thread). */
int glui_a11y_bus_signs();

/* Whether org.a11y.Bus has an owner on the session bus: blocks as long as the
 * session bus takes to answer, so the bus thread asks, never the program's. */
bool glui_a11y_session_has_bus();

#endif
