/*
 * Where a panel's controls go: their recorded rects, alignment in their
 * container, and the field column with the labels left of it.
 */
#include "draw_pass.h"
#include "glui_internal.h"

#include <imgui.h>

#include <cmath>

/* The item just drawn is where part of c is, window pixels */
void record(GLUI_Control *c, int part)
{
    ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    glui_set_rect(c, part, static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y)),
                static_cast<int>(std::ceil(hi.x - lo.x)), static_cast<int>(std::ceil(hi.y - lo.y)));
}

/* Width the control's container had in the last frame, inside its frame. */
float container_width(const GLUI_Control *c, const DrawPass &pass)
{
    int x, y, w, h;
    const GLUI_Control *p = c->parent();
    if (!p || !p->rect(GLUI_PART_MAIN, &x, &y, &w, &h))
        return 0.0f;
    bool framed = p->kind() == GLUI_KIND_PANEL && p->panel_type() != GLUI_PANEL_NONE;
    return static_cast<float>(w) - (framed ? 2.0f * px(pass, GLUI_LAYOUT_PAD) : 0.0f);
}

/* Moves the cursor so an item of width w sits as the control's alignment asks. */
void align_item(const GLUI_Control *c, float w, const DrawPass &pass)
{
    float room = container_width(c, pass) - w;
    if (room <= 0.0f || c->alignment() == GLUI_ALIGN_LEFT)
        return;
    float shift = c->alignment() == GLUI_ALIGN_RIGHT ? room : room * 0.5f;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + shift);
}

/* ---- the field column ---- */

/* A panel drawn with a frame: its contents are inset */
bool framed_panel(const GLUI_Control *c)
{
    return c->kind() == GLUI_KIND_PANEL && c->panel_type() != GLUI_PANEL_NONE;
}

/* Widest indent + label among the fields under c, window x. */
float widest_label(const GLUI_Control *c, float x, const DrawPass &pass)
{
    float widest = 0.0f;
    for (const GLUI_Control *child : c->children()) {
        if (child->is_field()) {
            float end = x + ImGui::CalcTextSize(child->label().c_str()).x;
            widest = end > widest ? end : widest;
        }
        float inner = widest_label(child, x + (framed_panel(child) ? px(pass, GLUI_LAYOUT_PAD) : 0.0f), pass);
        widest = inner > widest ? inner : widest;
    }
    return widest;
}

/* The label left of a field, aligned in the room before the column, then the cursor at the column. */
void draw_label(GLUI_Control *c, const DrawPass &pass)
{
    const char *label = c->label().c_str();
    float x0 = ImGui::GetCursorPosX();
    float room = pass.column - px(pass, GLUI_LAYOUT_GAP) - x0;
    float w = ImGui::CalcTextSize(label).x;
    float x = x0;
    if (c->alignment() == GLUI_ALIGN_RIGHT)
        x = x0 + room - w;
    else if (c->alignment() == GLUI_ALIGN_CENTER)
        x = x0 + (room - w) * 0.5f;
    ImGui::AlignTextToFramePadding();
    ImGui::SetCursorPosX(x > x0 ? x : x0);
    ImGui::TextUnformatted(label);
    record(c, GLUI_PART_LABEL);
    ImGui::SameLine();
    ImGui::SetCursorPosX(pass.column);
}

/* A field's width in window pixels: its set_w value, or the default, at the display's scale. */
float field_width(const GLUI_Control *c, float default_w, const DrawPass &pass)
{
    return px(pass, c->width() > 0 ? static_cast<float>(c->width()) : default_w);
}
