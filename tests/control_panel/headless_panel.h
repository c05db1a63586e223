/* The program's panel without a display: build_panel() with the headless window layer linked. */
#ifndef TESTS_CONTROL_PANEL_HEADLESS_PANEL_H
#define TESTS_CONTROL_PANEL_HEADLESS_PANEL_H

#include "control_panel.h"
#include "gl_recorder.h"
#include "idle.h"
#include "scene_params.h"
#include "view_state.h"
#include "viewer.h"

/* Builds the control tree once per test program, as start-up does: apply_seed first. */
inline void build_headless_panel()
{
    if (panel)
        return;
    view.main_window = 1;
    apply_seed();
    build_panel(view.main_window);
}

/* The start-up scene and view, shown by the panel after an idle pass. */
inline void fresh_headless_scene()
{
    scene = SceneParams{};
    apply_seed();
    view = ViewState{};
    view.main_window = 1;
    gl_recorder_current_window = 1;
    on_idle();
}

#endif
