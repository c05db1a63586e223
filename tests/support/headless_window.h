/*
 * What the controls asked of the headless window layer (glui/window/headless.cpp,
 * the library glui_headless) since the last glui_headless_clear(): redisplays of
 * the program's main window, of the panel by reason, and the controls whose
 * live value changed. A headless panel's window id is glui_headless_first_window()
 * for the first panel made, one more for each next.
 */
#ifndef TESTS_SUPPORT_HEADLESS_WINDOW_H
#define TESTS_SUPPORT_HEADLESS_WINDOW_H

#include "glui.h"
#include "glui_window_layer.h"

#include <vector>

int glui_headless_first_window();
/* glui_window_redisplay_main calls; last_window (may be null) gets the last one's window id */
int glui_headless_main_redisplays(int *last_window);
/* glui_window_redisplay_panel calls with reason GLUI_REDRAW_* */
int glui_headless_panel_redisplays(int reason);
/* glui_window_live_changed calls; controls gets the control of each of the first 64 */
int glui_headless_live_changes(const GLUI_Control *const **controls);
void glui_headless_clear();

/* The controls of the live changes asked for since the last clear, in order. */
inline std::vector<const GLUI_Control *> headless_live_changes()
{
    const GLUI_Control *const *of = nullptr;
    const int n = glui_headless_live_changes(&of);
    return std::vector<const GLUI_Control *>(of, of + (n < 64 ? n : 64));
}

#endif
