/*
 * Each kind's drawing with Dear ImGui: one function a kind, in a table, and a
 * text field's editing; a control the user clicks or types into takes the
 * focus. The per-frame path formats into fixed buffers and allocates nothing.
 */
#include "draw_pass.h"
#include "glui_internal.h"
#include "glui_keys.h"
#include "glui_text_input.h"

#include <imgui.h>

#include <cmath>

/* Embossed frame colours on the light style */
static const ImU32 GLUI_FRAME_SHADOW = IM_COL32(130, 130, 130, 255);
static const ImU32 GLUI_FRAME_LIGHT = IM_COL32(255, 255, 255, 255);

typedef void (*DrawFn)(GLUI_Control *c, DrawPass &pass);

/* A text field that commits when it is left (Return and Tab are the toolkit's keys);
 * a middle click pastes PRIMARY. */
void draw_text_field(GLUI_Control *c, float width)
{
    GLUI_Edit *edit = glui_edit(c);
    ImGui::SetNextItemWidth(width);
    glui_field_begin(c);
    if (ImGui::InputText("##text", edit->buffer, sizeof edit->buffer, GLUI_TEXT_FLAGS, glui_text_callback, c))
        glui_changed(GLUI_CHANGE_TEXT, c); /* typed, pasted or cut */
    glui_field_end();
    record(c, GLUI_PART_MAIN);
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        glui_primary_new_selection(); /* even when a select-all follows within this frame */
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Middle) && c->active()) {
        bool editing = ImGui::IsItemActive();
        if (!editing)
            ImGui::SetKeyboardFocusHere(-1); /* edited from the next frame */
        glui_paste_primary(c, !editing);
    }
    if (ImGui::IsItemActive()) {
        glui_edit_begin(edit);
        glui_focus_set(c);
    } else if (glui_focus_wants_editor(c)) {
        ImGui::SetKeyboardFocusHere(-1); /* edited from the next pass, all of its text selected */
    } else {
        glui_focus_drop(c); /* a click elsewhere ended the edit */
    }
    if (ImGui::IsItemDeactivated())
        c->user_end_edit(false);
}

/* ---- one function per kind ---- */

static void draw_children(GLUI_Control *c, DrawPass &pass)
{
    for (GLUI_Control *child : c->children())
        draw_control(child, pass);
}

static void draw_root(GLUI_Control *c, DrawPass &pass)
{
    ImGui::BeginGroup();
    draw_children(c, pass);
    ImGui::EndGroup();
    record(c, GLUI_PART_MAIN);
}

static void draw_statictext(GLUI_Control *c, DrawPass &pass)
{
    align_item(c, ImGui::CalcTextSize(c->label().c_str()).x, pass);
    ImGui::TextUnformatted(c->label().c_str());
    record(c, GLUI_PART_MAIN);
}

static void draw_frame(const GLUI_Control *c, ImVec2 lo, ImVec2 hi, const DrawPass &pass)
{
    ImDrawList *dl = ImGui::GetWindowDrawList();
    bool raised = c->panel_type() == GLUI_PANEL_RAISED;
    ImU32 first = raised ? GLUI_FRAME_LIGHT : GLUI_FRAME_SHADOW;
    ImU32 second = raised ? GLUI_FRAME_SHADOW : GLUI_FRAME_LIGHT;
    /* a groove (embossed) or a ridge (raised): two outlines a line apart */
    const float line = px(pass, 1.0f);
    dl->AddRect(lo, ImVec2(hi.x - line, hi.y - line), first, 0.0f, 0, line);
    dl->AddRect(ImVec2(lo.x + line, lo.y + line), hi, second, 0.0f, 0, line);
}

static void draw_panel(GLUI_Control *c, DrawPass &pass)
{
    if (!framed_panel(c)) {
        ImGui::BeginGroup();
        draw_children(c, pass);
        ImGui::EndGroup();
        record(c, GLUI_PART_MAIN);
        return;
    }
    const char *title = c->label().c_str();
    bool titled = *title != '\0';
    float line = ImGui::GetTextLineHeight();
    const float pad = px(pass, GLUI_LAYOUT_PAD);
    ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::Indent(pad);
    ImGui::Dummy(ImVec2(0.0f, titled ? line : pad * 0.5f));
    ImGui::BeginGroup();
    draw_children(c, pass);
    ImGui::EndGroup();
    ImVec2 inner = ImGui::GetItemRectMax();
    ImGui::Unindent(pad);
    float title_w = titled ? ImGui::CalcTextSize(title).x + 4.0f * pad : 0.0f;
    float right = inner.x + pad;
    if (top.x + title_w > right)
        right = top.x + title_w;
    ImVec2 lo(top.x, top.y + (titled ? line * 0.5f : 0.0f));
    ImVec2 hi(right, inner.y + pad);
    ImGui::SetCursorScreenPos(ImVec2(top.x, inner.y));
    ImGui::Dummy(ImVec2(right - top.x, pad)); /* makes the frame part of the layout */
    ImGui::EndGroup();
    draw_frame(c, lo, hi, pass);
    if (titled) {
        ImDrawList *dl = ImGui::GetWindowDrawList();
        ImVec2 at(top.x + pad, top.y);
        ImVec2 size = ImGui::CalcTextSize(title);
        dl->AddRectFilled(ImVec2(at.x - px(pass, 2.0f), at.y), ImVec2(at.x + size.x + px(pass, 2.0f), at.y + size.y),
                          ImGui::GetColorU32(ImGuiCol_WindowBg));
        dl->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), title);
    }
    glui_set_rect(c, GLUI_PART_MAIN, static_cast<int>(lo.x), static_cast<int>(lo.y),
                static_cast<int>(std::ceil(hi.x - lo.x)), static_cast<int>(std::ceil(hi.y - lo.y)));
}

static void draw_radiogroup(GLUI_Control *c, DrawPass &)
{
    ImGui::BeginGroup();
    for (GLUI_Control *b : c->children()) {
        ImGui::PushID(b);
        ImGui::BeginDisabled(!b->enabled());
        if (ImGui::RadioButton(b->label().c_str(), c->shown_int() == b->index())) {
            b->user_click();
            glui_focus_set(c);
        }
        record(b, GLUI_PART_MAIN);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndGroup();
    record(c, GLUI_PART_MAIN);
}

static void draw_checkbox(GLUI_Control *c, DrawPass &pass)
{
    const char *label = c->label().c_str();
    align_item(c, ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                      ImGui::CalcTextSize(label).x, pass);
    bool on = c->shown_int() != 0;
    if (ImGui::Checkbox(label, &on)) {
        c->user_set_int(on ? 1 : 0);
        glui_focus_set(c);
    }
    record(c, GLUI_PART_MAIN);
}

static void draw_separator(GLUI_Control *c, DrawPass &pass)
{
    float w = container_width(c, pass);
    if (w <= 0.0f)
        w = px(pass, GLUI_LAYOUT_SEP_W);
    ImVec2 at = ImGui::GetCursorScreenPos();
    float h = ImGui::GetStyle().ItemSpacing.y;
    ImGui::Dummy(ImVec2(1.0f, h)); /* the line follows the panel; it does not widen it */
    ImDrawList *dl = ImGui::GetWindowDrawList();
    float y = std::floor(at.y + h * 0.5f);
    const float line = px(pass, 1.0f);
    dl->AddLine(ImVec2(at.x, y), ImVec2(at.x + w, y), GLUI_FRAME_SHADOW, line);
    dl->AddLine(ImVec2(at.x, y + line), ImVec2(at.x + w, y + line), GLUI_FRAME_LIGHT, line);
    glui_set_rect(c, GLUI_PART_MAIN, static_cast<int>(at.x), static_cast<int>(at.y),
                static_cast<int>(w), static_cast<int>(h));
}

static void draw_edittext(GLUI_Control *c, DrawPass &pass)
{
    draw_label(c, pass);
    draw_text_field(c, field_width(c, GLUI_LAYOUT_FIELD_W, pass));
}

static void draw_button(GLUI_Control *c, DrawPass &pass)
{
    const char *label = c->label().c_str();
    ImVec2 size(px(pass, static_cast<float>(c->width())), 0.0f);
    float w = size.x > 0.0f ? size.x
                            : ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    align_item(c, w, pass);
    if (ImGui::Button(label, size)) {
        glui_focus_set(c);
        c->user_click();
    }
    record(c, GLUI_PART_MAIN);
}

/* Indexed by GLUI_Kind; radio buttons are drawn by their group */
static const DrawFn GLUI_DRAW_KIND[] = {
    draw_root,     draw_statictext, draw_panel,     draw_radiogroup, nullptr,
    draw_checkbox, draw_spinner,    draw_separator, draw_edittext,   draw_button,
};
static_assert(sizeof GLUI_DRAW_KIND / sizeof GLUI_DRAW_KIND[0] == GLUI_KIND_COUNT, "one entry per kind");

void draw_control(GLUI_Control *c, DrawPass &pass)
{
    DrawFn fn = GLUI_DRAW_KIND[c->kind()];
    if (!fn)
        return;
    ImGui::PushID(c);
    ImGui::BeginDisabled(!c->enabled()); /* nests: a disabled panel disables its contents */
    fn(c, pass);
    ImGui::EndDisabled();
    ImGui::PopID();
    if (c == glui_focus(c->glui()))
        draw_focus_ring(c, pass);
}
