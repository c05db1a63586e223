/* GLUT callbacks of the viewer window and its part of the program's idle step. */
#ifndef VIEWER_VIEWER_H
#define VIEWER_VIEWER_H

#include "view_state.h"

/* The overlay's text: a single space, which leaves no mark. */
extern char status_text[];

void on_display();
void on_reshape(int width, int height);
void on_key(unsigned char key, int x, int y);
/* Arrow keys turn the figure, Home turns it back, F11 toggles full screen. */
void on_special_key(int key, int x, int y);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);

/* Make the viewer window current and post its redisplay: each idle step asks
   for a frame, and each frame advances the animation by one tick. */
void request_viewer_frame();

/* An F11 press: full screen toggles once the batch of events it came in is
   handled, on the viewer window (FullScreen in view_state.h). */
void press_full_screen();

/* Register every callback of the viewer window, in start-up order. */
void register_viewer_callbacks();

#endif
