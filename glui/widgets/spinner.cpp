/*
 * A spinner: its field, its two buttons (a press steps, holding repeats ever
 * faster, dragging steps by distance: glui_spin_gesture.h) and the wheel.
 */
#include "draw_pass.h"
#include "glui_keys.h"
#include "glui_spin_gesture.h"

#include <imgui.h>

/* Wheel notches over the item just drawn step the spinner once each. */
static void take_wheel(GLUI_Control *c, bool fast, bool field_active, DrawPass &pass)
{
    float wheel = ImGui::GetIO().MouseWheel;
    if (wheel == 0.0f || pass.wheel_taken || !c->active() || !ImGui::IsItemHovered())
        return;
    glui_step_spinner(c, glui_spin_wheel_steps(wheel), fast, field_active);
    pass.wheel_taken = true;
}

/* A spinner button: a press steps once, holding repeats ever faster, dragging steps by distance. */
static void spin_button(GLUI_Control *c, int part, bool fast, DrawPass &pass)
{
    const float side = ImGui::GetFrameHeight();
    const int dir = part == GLUI_PART_UP ? 1 : -1;
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::Button(part == GLUI_PART_UP ? "+" : "-", ImVec2(side, side));
    record(c, part);
    take_wheel(c, fast, false, pass);
    GLUI_SpinHold &hold = pass.state->hold;
    if (ImGui::IsItemActivated()) {
        hold.control = c;
        hold.part = part;
        glui_step_spinner(c, glui_spin_press(&hold.gesture, dir), fast, false);
    }
    if (!ImGui::IsItemActive()) {
        if (hold.control == c && hold.part == part) {
            hold.control = nullptr;
            glui_spin_release(&hold.gesture);
        }
        return;
    }
    pass.busy = true;
    if (hold.control != c || hold.part != part)
        return;
    const ImGuiIO &io = ImGui::GetIO();
    /* a pointer that left the window is at -FLT_MAX */
    const bool placed = ImGui::IsMousePosValid();
    const float dy = placed ? io.MouseClickedPos[0].y - io.MousePos.y : 0.0f;
    double dt = io.DeltaTime;
    for (int steps; (steps = glui_spin_hold(&hold.gesture, dt, placed, dy, pass.state->scale)) != 0; dt = 0.0)
        glui_step_spinner(c, steps, fast, false);
}

void draw_spinner(GLUI_Control *c, DrawPass &pass)
{
    draw_label(c, pass);
    draw_text_field(c, field_width(c, GLUI_LAYOUT_SPIN_W, pass));
    bool fast = ImGui::GetIO().KeyCtrl;
    take_wheel(c, fast, ImGui::IsItemActive(), pass);
    spin_button(c, GLUI_PART_DOWN, fast, pass);
    spin_button(c, GLUI_PART_UP, fast, pass);
}
