/* GLUT callbacks of the viewer window and the program's idle function. */
#ifndef VIEWER_VIEWER_H
#define VIEWER_VIEWER_H

#include "view_state.h"

/* The overlay's text: a single space, which leaves no mark. */
extern char status_text[];

void on_display();
void on_reshape(int width, int height);
void on_key(unsigned char key, int x, int y);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);
void on_idle();

/* Register every callback of the viewer window, in start-up order. */
void register_viewer_callbacks();

#endif
