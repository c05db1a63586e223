/*
 * What the widgets' drawing files share (draw_kinds.cpp, layout.cpp,
 * spinner.cpp, focus_ring.cpp, widget_pass.cpp): the pass a frame carries
 * along, the layout lengths, and the functions one file draws with for
 * another. Internal to widgets/.
 */
#ifndef GLUI_DRAW_PASS_H
#define GLUI_DRAW_PASS_H

#include "glui_draw.h"

#include <imgui.h>

/* Layout, pixels */
static constexpr float GLUI_LAYOUT_PAD = 8.0f;       /* panel frame to its contents */
static constexpr float GLUI_LAYOUT_GAP = 8.0f;       /* end of the widest label to the field column */
static constexpr float GLUI_LAYOUT_FIELD_W = 100.0f; /* default edit field width */
static constexpr float GLUI_LAYOUT_SPIN_W = 80.0f;   /* default spinner text width, buttons come on top */
static constexpr float GLUI_LAYOUT_SEP_W = 120.0f;   /* separator length before its panel was measured */

/* What the drawing of one frame carries along */
struct DrawPass {
    GLUI_PanelState *state; /* the panel's, across its passes */
    float column; /* window x of the field column */
    bool busy;
    bool wheel_taken; /* a spinner used the wheel: the window does not scroll */
};

/* A layout length at the panel's DPI scale, pixels */
inline float px(const DrawPass &pass, float length) { return length * pass.state->scale; }

/* layout.cpp: where things go */
/* The item just drawn is where part (GLUI_PART_*) of c is. */
void record(GLUI_Control *c, int part);
/* Width the control's container had in the last frame, inside its frame. */
float container_width(const GLUI_Control *c, const DrawPass &pass);
/* Moves the cursor so an item of width w sits as the control's alignment asks. */
void align_item(const GLUI_Control *c, float w, const DrawPass &pass);
/* Whether c is a panel drawn with a frame. */
bool framed_panel(const GLUI_Control *c);
/* Widest indent + label among the fields under c, window x. */
float widest_label(const GLUI_Control *c, float x, const DrawPass &pass);
/* The label left of a field, aligned in the room before the column, then the cursor at the column. */
void draw_label(GLUI_Control *c, const DrawPass &pass);
/* A field's width in window pixels: its set_w value, or the default, at the display's scale. */
float field_width(const GLUI_Control *c, float default_w, const DrawPass &pass);

/* draw_kinds.cpp: each kind's drawing */
/* c and what it holds, by its kind; its focus ring if it has the focus. */
void draw_control(GLUI_Control *c, DrawPass &pass);
/* A text field that commits when it is left; a middle click pastes PRIMARY. */
void draw_text_field(GLUI_Control *c, float width);

/* spinner.cpp: a spinner's field, buttons and wheel */
void draw_spinner(GLUI_Control *c, DrawPass &pass);

/* focus_ring.cpp: the ring around the control with the keyboard focus */
/* The ring's colour goes into the style (ImGui's own navigation, which would use it, is off). */
void ring_colour_into(ImGuiStyle &style);
void draw_focus_ring(const GLUI_Control *c, const DrawPass &pass);

#endif
