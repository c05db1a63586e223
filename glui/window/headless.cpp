/* The window layer of programs without a display: no windows, nothing to redraw. */
#include "glui_window_layer.h"

void glui_window_init_glut(int *, char **) {}
int glui_window_make(GLUI *, const char *, int, int) { return 0; }
void glui_window_redisplay_panel(GLUI *, int) {}
void glui_window_live_changed(GLUI *, const GLUI_Control *) {}
void glui_window_redisplay_main(int) {}
void glui_window_set_idle(void (*)()) {}
void glui_window_set_class(const char *, const char *) {}
