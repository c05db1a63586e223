/* The control panel window: every setting bound to its SceneParams field. */
#ifndef CONTROL_PANEL_CONTROL_PANEL_H
#define CONTROL_PANEL_CONTROL_PANEL_H

#include "glui.h"

/* Ids the panel's controls pass to on_control */
enum {
    CTRL_ID_TOGGLE = 1,
    CTRL_ID_TYPE = 4,
    CTRL_ID_RECIPROCAL = 252,
    CTRL_ID_SEED = 253,
    CTRL_ID_REVERSE = 254 /* "Reverse direction" and "Double-ended" both flip the drift */
};

/* The panel window, kept for the idle step's sync; null until built. */
extern GLUI *panel;

/* Build the panel once, after a first apply_seed(); main_window is the GLUT id
   of the viewer window, which the toolkit redisplays after every edit. */
void build_panel(int main_window);

/* The panel's part of the idle step: every control shows its bound variable
   again (the tick count, the seed and its reciprocal). No-op until built. */
void sync_panel();

/* Reaction to an edit, after the toolkit has written the bound field. */
void on_control(int id);

#endif
