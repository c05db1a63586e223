/*
 * The desktop's XSETTINGS (the _XSETTINGS_S<screen> manager's
 * _XSETTINGS_SETTINGS), read on an XCB connection of their own and followed
 * live through the events the windows' connection gets of the manager.
 */
#ifndef GLUI_GLUI_XSETTINGS_H
#define GLUI_GLUI_XSETTINGS_H

#include "glui_dpi.h"

/* Connects to display_name (once; later calls do nothing), reads the settings
 * and hands them to changed, and from then on reads them again whenever the
 * manager or its settings change, handing changed each new set that differs
 * (all unset without a manager). False without a connection: changed is never
 * called. */
bool glui_xsettings_start(const char *display_name, void (*changed)(const GLUI_DesktopSettings &));

#endif
