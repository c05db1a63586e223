/*
 * The focus ring: a rectangle in a colour of its own around the control with
 * the keyboard focus.
 */
#include "draw_pass.h"

#include <imgui.h>

/* The focus ring: its colour, opaque, unlike any other of the light style; its line and
 * its distance outside the control, pixels at 96 dpi */
static const ImVec4 GLUI_RING_COLOUR(0.1f, 0.35f, 0.85f, 1.0f);
static const float GLUI_RING_LINE = 2.0f;
static const float GLUI_RING_GAP = 2.0f;

void ring_colour_into(ImGuiStyle &style) { style.Colors[ImGuiCol_NavHighlight] = GLUI_RING_COLOUR; }

/* A rectangle around the control with the keyboard focus: a radio group's chosen button. */
void draw_focus_ring(const GLUI_Control *c, const DrawPass &pass)
{
    const GLUI_Control *around = c;
    if (c->kind() == GLUI_KIND_RADIOGROUP)
        for (const GLUI_Control *b : c->children())
            if (b->index() == c->shown_int())
                around = b;
    int x, y, w, h;
    if (!around->rect(GLUI_PART_MAIN, &x, &y, &w, &h))
        return;
    const float gap = px(pass, GLUI_RING_GAP);
    ImGui::GetWindowDrawList()->AddRect(ImVec2(x - gap, y - gap), ImVec2(x + w + gap, y + h + gap),
                                        ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, px(pass, GLUI_RING_LINE));
}
