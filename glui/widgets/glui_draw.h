/*
 * A panel's frame with Dear ImGui, without GLUT or GL: its ImGui context
 * (context.cpp), the state a panel keeps across its passes (its spinner
 * button held, its keyboard focus, a paste waiting), the widget pass that
 * acts on a key and draws the controls (widget_pass.cpp), where copied and
 * pasted text goes (text_input.cpp) and hit testing of a window pixel
 * (hit.cpp). The window layer wraps these in its GLUT callbacks, and tests
 * run them in a headless ImGui context.
 */
#ifndef GLUI_GLUI_DRAW_H
#define GLUI_GLUI_DRAW_H

#include "glui.h"
#include "glui_keys.h"
#include "glui_selection.h"
#include "glui_spin_gesture.h"

struct ImGuiContext;

/* The spinner button being held, if any: one pointer, so one at a time */
struct GLUI_SpinHold {
    const GLUI_Control *control; /* null: none */
    int part;                    /* GLUI_PART_UP or GLUI_PART_DOWN */
    GLUI_SpinGesture gesture;
};

/* A panel's keyboard focus (glui_keys.h) */
struct GLUI_PanelFocus {
    GLUI_Control *stop;     /* radio group, checkbox, field or button keys go to; null: none */
    GLUI_Control *activate; /* the field that is to take the text editor when next drawn */
    GLUI_Control *left;     /* had the focus when the panel lost the keyboard: given back */
};

/* A middle click's paste of PRIMARY, waiting for its field to be edited (glui_text_input.h) */
struct GLUI_PrimaryPaste {
    GLUI_Control *target; /* null: none waits */
    bool replaces;        /* the field was not being edited: PRIMARY takes its whole place */
};

/* A panel's own state across its widget passes: its window layer keeps one a
 * panel and hands it to every pass; the keys, the focus and the pastes find it
 * from the panel (glui_panel_state_of), so two panels keep their own */
struct GLUI_PanelState {
    float scale;        /* the display's DPI scale its context was made for: every
                           layout length and the drag's distances follow it */
    GLUI_SpinHold hold; /* the spinner button held */
    GLUI_PanelFocus focus;
    GLUI_PrimaryPaste primary;
};

/* s becomes glui's state at the display's scale, nothing held, no control focused;
 * glui finds it from now on, so its keeper keeps it in place while glui lives. */
void glui_panel_state_init(GLUI_PanelState *s, GLUI *glui, float scale);
/* A new context at scale for s's panel: nothing held (the old context's press is gone);
 * the focus and the control to give it back to stay. */
void glui_panel_state_rescale(GLUI_PanelState *s, float scale);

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
 * scale sizes ImGui's style for the display's DPI: the font is rasterised at
 * scale times its size, spacing and frames grow with it; at 1 the look is the
 * built-in one. The panel's GLUI_PanelState carries the same scale to its
 * passes, for the toolkit's own layout lengths.
 */
ImGuiContext *glui_new_context(float scale = 1.0f);

/*
 * The panel's widgets for one frame, with the panel's context current,
 * between ImGui::NewFrame and ImGui::Render (or EndFrame). User edits the
 * frame sees go to the controls' user_* functions; every control's rects
 * are recorded in window pixels. key: a toolkit key pressed for this pass.
 */
void glui_draw_frame(GLUI *glui, GLUI_PanelState *state, GLUI_Frame *out, const GLUI_KeyPress *key = nullptr);

/*
 * The widget pass of one input event, without drawing: the event is already
 * in ImGuiIO (key, if a toolkit key, comes here instead), io.DeltaTime set.
 * A pass that leaves a field to take the text editor is followed by the few
 * passes that settle it, so the next event finds it edited. out: the last pass.
 */
void glui_input_pass(GLUI *glui, GLUI_PanelState *state, GLUI_Frame *out, const GLUI_KeyPress *key = nullptr);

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
