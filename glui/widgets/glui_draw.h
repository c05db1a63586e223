/*
 * A panel's frame with Dear ImGui, without GLUT or GL: its ImGui context,
 * drawing the controls, its queue of key presses and keyboard focus, the
 * table of where copied and pasted text goes, and hit testing of a window
 * pixel. The window layer wraps these in its GLUT callbacks, and tests run
 * them in a headless ImGui context.
 */
#ifndef GLUI_GLUI_DRAW_H
#define GLUI_GLUI_DRAW_H

#include "glui.h"
#include "glui_keys.h"
#include "glui_selection.h"

struct ImGuiContext;

/* What one frame of a panel found */
struct GLUI_Frame {
    int content_w, content_h; /* pixels the controls need, window padding included */
    bool busy;                /* a held spinner button repeats: draw again soon */
    bool control_focused;     /* a control has the keyboard focus (a field may be being edited):
                                 watch for the panel losing it */
    bool settling;            /* a field is to take the text editor: one more pass settles it */
};

/*
 * A context for one panel window: no ini or log file, the toolkit's look,
 * the built-in font's atlas built. The context that was current stays
 * current; when there was none, the new one is.
 * scale sizes everything for the display's DPI: the font is rasterised at
 * scale times its size, spacing, frames and the toolkit's layout lengths
 * grow with it; at 1 the look is the built-in one. Every panel of a process
 * is on one display, so the last scale given holds for all of them.
 */
ImGuiContext *glui_new_context(float scale = 1.0f);

/*
 * The panel's widgets for one frame, with the panel's context current,
 * between ImGui::NewFrame and ImGui::Render (or EndFrame). User edits the
 * frame sees go to the controls' user_* functions; every control's rects
 * are recorded in window pixels. key: a toolkit key pressed for this pass.
 */
void glui_draw_frame(GLUI *glui, GLUI_Frame *out, const GLUI_KeyPress *key = nullptr);

/*
 * The widget pass of one input event, without drawing: the event is already
 * in ImGuiIO (key, if a toolkit key, comes here instead), io.DeltaTime set.
 * A pass that leaves a field to take the text editor is followed by the few
 * passes that settle it, so the next event finds it edited. out: the last pass.
 */
void glui_input_pass(GLUI *glui, GLUI_Frame *out, const GLUI_KeyPress *key = nullptr);

/*
 * The panel lost the keyboard focus: a field being edited commits as Tab
 * would, the text editor lets go of it and no control keeps the focus. With
 * the panel's context current, between frames. True if a control had the
 * focus (a field was being edited, or a focus ring is to go).
 */
bool glui_end_editing(GLUI *glui);

/* Where copied text goes and pasted text comes from (glui_selection.h); null:
 * both selections kept in the process. */
void glui_set_clipboard(const GLUI_Clipboard *clipboard);

/* The control and part (GLUI_PART_*) drawn under a window pixel, or null. */
const GLUI_Control *glui_hit(GLUI *glui, int x, int y, int *part);

#endif
