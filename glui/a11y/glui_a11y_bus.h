/*
 * Whether an accessibility bus runs for this display: AT_SPI_BUS_ADDRESS, the
 * X root's AT_SPI_BUS, or org.a11y.Bus owned on the session bus; never when
 * NO_AT_BRIDGE is 1. Starts nothing.
 */
#ifndef GLUI_GLUI_A11Y_BUS_H
#define GLUI_GLUI_A11Y_BUS_H

bool glui_a11y_bus_present();

#endif
