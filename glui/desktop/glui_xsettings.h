/*
 * The desktop's XSETTINGS (the _XSETTINGS_S<screen> manager's
 * _XSETTINGS_SETTINGS), read on an XCB connection of their own and followed
 * live through the events the windows' connection gets of the manager.
 */
#ifndef GLUI_GLUI_XSETTINGS_H
#define GLUI_GLUI_XSETTINGS_H

#include "glui_dpi.h"

/* Connects to display_name (once; later calls do nothing), reads the settings
 * and from then on reads them again whenever the manager or its settings
 * change, calling changed after each change. False without a connection. */
bool glui_xsettings_start(const char *display_name, void (*changed)());
/* The settings read last; all unset without a manager. */
const GLUI_DesktopSettings &glui_xsettings();

#endif
