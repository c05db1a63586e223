/*
 * Drawing and input with Dear ImGui: one ImGui window filling the panel
 * window, controls in the order added, labels left of a column of fields.
 * No GL and no GLUT here; the per-frame path formats into fixed buffers and
 * allocates nothing of its own.
 */
#include "glui_draw.h"
#include "glui_internal.h"
#include "glui_keys.h"
#include "glui_spin_gesture.h"
#include "glui_text_input.h"

#include <imgui.h>
#include <imgui_internal.h> /* ClearActiveID: the text editor lets go of a field committed from outside */

#include <cmath>
#include <cstring>

/* Layout, pixels */
static constexpr float GLUI_LAYOUT_PAD = 8.0f;       /* panel frame to its contents */
static constexpr float GLUI_LAYOUT_GAP = 8.0f;       /* end of the widest label to the field column */
static constexpr float GLUI_LAYOUT_FIELD_W = 100.0f; /* default edit field width */
static constexpr float GLUI_LAYOUT_SPIN_W = 80.0f;   /* default spinner text width, buttons come on top */
static constexpr float GLUI_LAYOUT_SEP_W = 120.0f;   /* separator length before its panel was measured */

/* Built-in font's height, pixels at 96 dpi */
static constexpr float GLUI_FONT_PX = 13.0f;

static const float GLUI_SCROLL_LINES = 3.0f; /* text lines a wheel notch scrolls the window */

/* Embossed frame colours on the light style */
static const ImU32 GLUI_FRAME_SHADOW = IM_COL32(130, 130, 130, 255);
static const ImU32 GLUI_FRAME_LIGHT = IM_COL32(255, 255, 255, 255);

/* What the drawing of one frame carries along */
struct DrawPass {
    GLUI_PanelState *state; /* the panel's, across its passes */
    float column; /* window x of the field column */
    bool busy;
    bool wheel_taken; /* a spinner used the wheel: the window does not scroll */
};

/* A layout length at the panel's DPI scale, pixels */
static float px(const DrawPass &pass, float length) { return length * pass.state->scale; }

/* The focus ring: its colour, opaque, unlike any other of the light style; its line and
 * its distance outside the control, pixels at 96 dpi */
static const ImVec4 GLUI_RING_COLOUR(0.1f, 0.35f, 0.85f, 1.0f);
static const float GLUI_RING_LINE = 2.0f;
static const float GLUI_RING_GAP = 2.0f;

typedef void (*DrawFn)(GLUI_Control *c, DrawPass &pass);
static void draw_control(GLUI_Control *c, DrawPass &pass);

GLUI_PanelState glui_panel_state(float scale)
{
    GLUI_PanelState s = {};
    s.scale = scale;
    return s;
}

ImGuiContext *glui_new_context(float scale)
{
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGuiContext *ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr; /* the program reads and writes no files */
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false; /* a blinking cursor would need frames of its own */
    glui_install_clipboard(io);
    ImGui::StyleColorsLight();
    ImGuiStyle &style = ImGui::GetStyle();
    /* the focus ring's colour: ImGui's own navigation is off, so nothing else is drawn in it */
    style.Colors[ImGuiCol_NavHighlight] = GLUI_RING_COLOUR;
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.FrameBorderSize = 1.0f;
    if (scale != 1.0f) {
        /* the font rasterised at its scaled size, so text stays crisp */
        ImFontConfig font;
        font.SizePixels = GLUI_FONT_PX * scale;
        io.Fonts->AddFontDefault(&font);
        style.ScaleAllSizes(scale);
        style.FrameBorderSize = scale;
    }
    unsigned char *pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h); /* builds the built-in font's atlas */
    ImGui::SetCurrentContext(previous ? previous : ctx);
    return ctx;
}

static void record(GLUI_Control *c, int part)
{
    ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    glui_set_rect(c, part, static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y)),
                static_cast<int>(std::ceil(hi.x - lo.x)), static_cast<int>(std::ceil(hi.y - lo.y)));
}

/* Width the control's container had in the last frame, inside its frame. */
static float container_width(const GLUI_Control *c, const DrawPass &pass)
{
    int x, y, w, h;
    const GLUI_Control *p = c->parent();
    if (!p || !p->rect(GLUI_PART_MAIN, &x, &y, &w, &h))
        return 0.0f;
    bool framed = p->kind() == GLUI_KIND_PANEL && p->panel_type() != GLUI_PANEL_NONE;
    return static_cast<float>(w) - (framed ? 2.0f * px(pass, GLUI_LAYOUT_PAD) : 0.0f);
}

/* Moves the cursor so an item of width w sits as the control's alignment asks. */
static void align_item(const GLUI_Control *c, float w, const DrawPass &pass)
{
    float room = container_width(c, pass) - w;
    if (room <= 0.0f || c->alignment() == GLUI_ALIGN_LEFT)
        return;
    float shift = c->alignment() == GLUI_ALIGN_RIGHT ? room : room * 0.5f;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + shift);
}

/* ---- the field column ---- */

static bool framed_panel(const GLUI_Control *c)
{
    return c->kind() == GLUI_KIND_PANEL && c->panel_type() != GLUI_PANEL_NONE;
}

/* Widest indent + label among the fields under c, window x. */
static float widest_label(const GLUI_Control *c, float x, const DrawPass &pass)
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
static void draw_label(GLUI_Control *c, const DrawPass &pass)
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
static float field_width(const GLUI_Control *c, float default_w, const DrawPass &pass)
{
    return px(pass, c->width() > 0 ? static_cast<float>(c->width()) : default_w);
}

/* A text field that commits when it is left (Return and Tab are the toolkit's keys);
 * a middle click pastes PRIMARY. */
static void draw_text_field(GLUI_Control *c, float width)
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

static void draw_spinner(GLUI_Control *c, DrawPass &pass)
{
    draw_label(c, pass);
    draw_text_field(c, field_width(c, GLUI_LAYOUT_SPIN_W, pass));
    bool fast = ImGui::GetIO().KeyCtrl;
    take_wheel(c, fast, ImGui::IsItemActive(), pass);
    spin_button(c, GLUI_PART_DOWN, fast, pass);
    spin_button(c, GLUI_PART_UP, fast, pass);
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

/* A rectangle around the control with the keyboard focus: a radio group's chosen button. */
static void draw_focus_ring(const GLUI_Control *c, const DrawPass &pass)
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

/* Indexed by GLUI_Kind; radio buttons are drawn by their group */
static const DrawFn GLUI_DRAW_KIND[] = {
    draw_root,     draw_statictext, draw_panel,     draw_radiogroup, nullptr,
    draw_checkbox, draw_spinner,    draw_separator, draw_edittext,   draw_button,
};
static_assert(sizeof GLUI_DRAW_KIND / sizeof GLUI_DRAW_KIND[0] == GLUI_KIND_COUNT, "one entry per kind");

static void draw_control(GLUI_Control *c, DrawPass &pass)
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

/* ---- hit testing, from the last frame's rects ---- */

static bool inside(const GLUI_Control *c, int part, int x, int y)
{
    int rx, ry, rw, rh;
    return c->rect(part, &rx, &ry, &rw, &rh) && x >= rx && y >= ry && x < rx + rw && y < ry + rh;
}

static const GLUI_Control *hit(const GLUI_Control *c, int x, int y, int *part)
{
    for (const GLUI_Control *child : c->children())
        if (const GLUI_Control *h = hit(child, x, y, part))
            return h;
    if (c->is_container())
        return nullptr;
    for (int p = 0; p < GLUI_PART_COUNT; ++p)
        if (inside(c, p, x, y)) {
            *part = p;
            return c;
        }
    return nullptr;
}

const GLUI_Control *glui_hit(GLUI *glui, int x, int y, int *part)
{
    int dummy;
    return hit(glui->root(), x, y, part ? part : &dummy);
}
