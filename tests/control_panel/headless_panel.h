/* The program's panel without a display: build_panel() with no window layer linked. */
#ifndef TESTS_CONTROL_PANEL_HEADLESS_PANEL_H
#define TESTS_CONTROL_PANEL_HEADLESS_PANEL_H

#include "control_panel.h"
#include "scene_params.h"
#include "view_state.h"

/* Builds the control tree once per test program, as start-up does: apply_seed first. */
inline void build_headless_panel()
{
    if (panel)
        return;
    view.main_window = 1;
    apply_seed();
    build_panel();
}

#endif
