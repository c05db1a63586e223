/*
 * The widget pass (glui_draw.h): one ImGui window filling the panel window,
 * the key of the pass acted on first, then the controls in the order added;
 * the passes that settle a field taking the text editor; the end of editing
 * when the panel loses the keyboard. No GL and no GLUT here.
 */
#include "draw_pass.h"
#include "glui_keys.h"

#include <imgui.h>
#include <imgui_internal.h> /* ClearActiveID: the text editor lets go of a field committed from outside */

#include <cmath>

static const float GLUI_SCROLL_LINES = 3.0f; /* text lines a wheel notch scrolls the window */

/* The wheel not taken by a spinner scrolls a window smaller than its controls, Shift sideways. */
static void scroll_by_wheel(const DrawPass &pass)
{
    const ImGuiIO &io = ImGui::GetIO();
    if (pass.wheel_taken || io.MouseWheel == 0.0f || !ImGui::IsWindowHovered())
        return;
    float by = io.MouseWheel * GLUI_SCROLL_LINES * ImGui::GetTextLineHeightWithSpacing();
    if (io.KeyShift)
        ImGui::SetScrollX(ImGui::GetScrollX() - by);
    else
        ImGui::SetScrollY(ImGui::GetScrollY() - by);
}

void glui_draw_frame(GLUI *glui, GLUI_PanelState *state, GLUI_Frame *out, const GLUI_KeyPress *key)
{
    ImGuiIO &io = ImGui::GetIO();
    /* scroll bars show only when the window is smaller than its controls */
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_HorizontalScrollbar |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoScrollWithMouse | /* spinners take the wheel first */
                                   ImGuiWindowFlags_NoBackground; /* the clear paints it, a pass less */
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##glui", nullptr, flags);
    if (key)
        glui_key_act(glui, *key);
    DrawPass pass;
    pass.state = state;
    pass.column = widest_label(glui->root(), ImGui::GetCursorPosX(), pass) + px(pass, GLUI_LAYOUT_GAP);
    pass.busy = false;
    pass.wheel_taken = false;
    draw_control(glui->root(), pass);
    /* the controls' extent in the window's own coordinates, whatever the scroll */
    ImVec2 end = ImGui::GetItemRectMax();
    end.x += ImGui::GetScrollX();
    end.y += ImGui::GetScrollY();
    ImVec2 pad = ImGui::GetStyle().WindowPadding;
    scroll_by_wheel(pass);
    ImGui::End();
    out->content_w = static_cast<int>(std::ceil(end.x + pad.x));
    out->content_h = static_cast<int>(std::ceil(end.y + pad.y));
    out->busy = pass.busy;
    out->control_focused = glui_focus(glui) != nullptr;
    out->settling = glui_focus_settling(glui);
}

/* Passes at most after an event's own: SetKeyboardFocusHere takes effect in the next one */
enum { GLUI_SETTLE_PASSES = 3 };
/* Time step of a settling pass, seconds: no time has passed, but ImGui needs a step */
static const float GLUI_SETTLE_STEP = 1e-6f;

void glui_input_pass(GLUI *glui, GLUI_PanelState *state, GLUI_Frame *out, const GLUI_KeyPress *key)
{
    ImGuiIO &io = ImGui::GetIO();
    const float step = io.DeltaTime; /* the caller's, for its next pass */
    for (int i = 0;; ++i) {
        ImGui::NewFrame();
        glui_draw_frame(glui, state, out, i == 0 ? key : nullptr);
        ImGui::EndFrame();
        if (!out->settling || i == GLUI_SETTLE_PASSES)
            break;
        io.DeltaTime = GLUI_SETTLE_STEP;
    }
    io.DeltaTime = step;
}

static bool end_editing(GLUI_Control *c)
{
    bool was = c->editing();
    if (was)
        c->user_end_edit(false);
    for (GLUI_Control *child : c->children())
        was = end_editing(child) || was;
    return was;
}

bool glui_end_editing(GLUI *glui)
{
    const bool focused = glui_focus_leave(glui);
    if (!end_editing(glui->root()))
        return focused;
    ImGui::ClearActiveID(); /* only a field is let go of: a held spinner button keeps its press */
    return true;
}
