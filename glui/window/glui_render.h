/* A panel's pixels out, with OpenGL: the window layer's only drawing calls. */
#ifndef GLUI_GLUI_RENDER_H
#define GLUI_GLUI_RENDER_H

struct ImDrawData;

/* The renderer of the current ImGui context and GL context: made, ended, and
 * readied for a frame (before ImGui::NewFrame). */
void glui_render_init();
void glui_render_shutdown();
void glui_render_new_frame();

/* GL's viewport bound in the current context, w x h pixels (0 unknown). */
void glui_render_gl_max_size(int *w, int *h);

/* Renders data into the current window, w x h pixels, and puts it on the screen:
 * all of it (clip null: cleared and swapped), or only the rect clip {x, y, w, h},
 * window pixels from the top, copied to the screen with the rest left as it was. */
void glui_render_present(ImDrawData *data, int w, int h, const int *clip);

#endif
