/*
 * Keeps viewer frames coming and the panel current whenever GLUT is idle.
 */
#include "idle.h"

#include "control_panel.h"
#include "viewer.h"

void on_idle()
{
    request_viewer_frame();
    sync_panel();
}
