/*
 * Drives one panel through Dear ImGui with no display, by setting ImGuiIO fields and running
 * frames. The input helpers build on one another: press_with wraps press, click wraps point_at,
 * and the retyping helpers combine them, nearly all ending in frame so that the input has taken
 * effect on return. They act on ImGui's current context, so start must come first, and with
 * several instances the one started last receives the input.
 */
#include "headless_imgui.h"
#include "glui_internal.h"
#include "glui_keys.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

void HeadlessImGui::start(GLUI *g, float width, float height, float scale)
{
    // A second start drops the earlier context and detaches the earlier panel while `panel` still
    // names it.
    stop();
    panel = g;
    ctx = glui_new_context(scale);
    glui_panel_state_init(&state, g, scale);
    ImGui::SetCurrentContext(ctx);
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    // KeyMap tells ImGui which KeysDown index stands for each of its keys; press sets those same
    // indices.
    io.KeyMap[ImGuiKey_Tab] = HEADLESS_KEY_TAB;
    io.KeyMap[ImGuiKey_Enter] = HEADLESS_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = HEADLESS_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_Backspace] = HEADLESS_KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_A] = HEADLESS_KEY_A;
    io.KeyMap[ImGuiKey_C] = HEADLESS_KEY_C;
    io.KeyMap[ImGuiKey_V] = HEADLESS_KEY_V;
    io.KeyMap[ImGuiKey_X] = HEADLESS_KEY_X;
    io.KeyMap[ImGuiKey_LeftArrow] = HEADLESS_KEY_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = HEADLESS_KEY_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = HEADLESS_KEY_UP;
    io.KeyMap[ImGuiKey_DownArrow] = HEADLESS_KEY_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = HEADLESS_KEY_PAGE_UP;
    io.KeyMap[ImGuiKey_PageDown] = HEADLESS_KEY_PAGE_DOWN;
    io.KeyMap[ImGuiKey_Home] = HEADLESS_KEY_HOME;
    io.KeyMap[ImGuiKey_End] = HEADLESS_KEY_END;
    frame();
    frame();
}

void HeadlessImGui::stop()
{
    if (ctx)
        ImGui::DestroyContext(ctx);
    ctx = nullptr;
    // The panel is detached only if it still points at this state, so one attached since by
    // another instance stays. The panel must still exist here, also when the destructor calls.
    if (panel && glui_panel_state_of(panel) == &state)
        glui_set_panel_state(panel, nullptr); /* the panel outlives this state */
}

HeadlessImGui::~HeadlessImGui() { stop(); }

void HeadlessImGui::frame()
{
    ImGui::NewFrame();
    glui_draw_frame(panel, &state, &last);
    // Render also ends the ImGui frame, which the next NewFrame requires; its draw data is not
    // used.
    ImGui::Render();
}

void HeadlessImGui::press(int key)
{
    ImGuiIO &io = ImGui::GetIO();
    // HEADLESS_KEY_LEFT is 356, so it is looked up as special key 100; 'A' is looked up as plain
    // 65.
    const bool special = key >= HEADLESS_SPECIAL;
    const GLUI_GlutKey *k = glui_key_of_glut(special ? key - HEADLESS_SPECIAL : key, special);
    const GLUI_KeyPress toolkit{k ? k->key : 0, (io.KeyShift ? GLUI_MOD_SHIFT : 0) | (io.KeyCtrl ? GLUI_MOD_CTRL : 0)};
    // ImGui sees the key down if the toolkit has no entry for it or the focused control's routing
    // makes it text; otherwise only the toolkit gets it.
    io.KeysDown[key] = !k || glui_key_to_text(glui_key_route(panel, k->key, toolkit.mods));
    glui_input_pass(panel, &state, &last, k ? &toolkit : nullptr);
    io.KeysDown[key] = false;
    frame();
}

void HeadlessImGui::press_with(int key, bool ctrl, bool shift)
{
    ImGuiIO &io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    press(key);
    // The frame inside press still ran with the modifiers held, so one more is needed for ImGui to
    // see them released.
    io.KeyCtrl = false;
    io.KeyShift = false;
    frame();
}

std::string headless_name(const GLUI_Control *c)
{
    if (!c)
        return "(nothing)";
    return c->label().empty() && c->kind() == GLUI_KIND_RADIOGROUP ? "<radiogroup>" : c->label();
}

// Counts c itself and everything below it, so a control without children gives 1.
static size_t controls_under(const GLUI_Control *c)
{
    size_t n = 1;
    for (const GLUI_Control *child : c->children())
        n += controls_under(child);
    return n;
}

bool HeadlessImGui::tab_to(const std::string &name, bool backwards)
{
    // The focus is checked before each press, so a control that already has it costs none. The
    // count bounds the loop when the name is never reached.
    for (size_t i = controls_under(panel->root()); i > 0 && headless_name(glui_focus(panel)) != name; --i)
        press_with(HEADLESS_KEY_TAB, false, backwards);
    const std::string now = headless_name(glui_focus(panel));
    EXPECT_EQ(now, name) << (backwards ? "Shift+Tab" : "Tab") << " never reached " << name;
    return now == name;
}

void HeadlessImGui::type(const char *text)
{
    // ImGui queues the characters for the next frame and empties the queue at its end, so a field
    // must already be active to receive them.
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame();
}

void HeadlessImGui::point_away()
{
    // ImGui's own value for having no mouse position.
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frame();
}

bool HeadlessImGui::point_at(const GLUI_Control *c, int part)
{
    int x, y, w, h;
    if (!c->rect(part, &x, &y, &w, &h)) {
        ADD_FAILURE() << c->label() << " must have been drawn (part " << part << ")";
        return false;
    }
    // The middle of the part: x 10 and width 20 give 20. The frame lets ImGui work out what is
    // hovered before a button goes down.
    ImGui::GetIO().MousePos = ImVec2(x + w * 0.5f, y + h * 0.5f);
    frame();
    return true;
}

bool HeadlessImGui::click(const GLUI_Control *c, int part, int button)
{
    if (!point_at(c, part))
        return false;
    // ImGui finds clicks by comparing button states between frames, so press and release each need
    // their own.
    ImGui::GetIO().MouseDown[button] = true;
    frame();
    ImGui::GetIO().MouseDown[button] = false;
    frame();
    return true;
}

bool HeadlessImGui::retype(const GLUI_Control *c, const char *text)
{
    if (!click(c))
        return false;
    // The selection stays in place, so the typed text replaces it.
    press_with(HEADLESS_KEY_A, true, false);
    type(text);
    return true;
}

bool HeadlessImGui::type_and_enter(GLUI_Control *c, const std::string &text)
{
    if (!click(c))
        return false;
    if (!c->editing()) {
        ADD_FAILURE() << "clicking " << c->label() << " must start editing it";
        return false;
    }
    press_with(HEADLESS_KEY_A, true, false);
    press(HEADLESS_KEY_BACKSPACE);
    // An empty buffer proves that the click, Ctrl+A and Backspace all reached this field, before
    // new text could hide a leftover.
    if (std::strcmp(glui_edit(c)->buffer, "") != 0) {
        ADD_FAILURE() << c->label() << ": Ctrl+A must have selected the whole text, left \""
                      << glui_edit(c)->buffer << "\"";
        return false;
    }
    type(text.c_str());
    /* the field's buffer can never hold more than it has room for */
    if (std::strlen(glui_edit(c)->buffer) >= static_cast<size_t>(GLUI_TEXT_MAX)) {
        ADD_FAILURE() << c->label() << ": typed text overran the field's buffer";
        return false;
    }
    press(HEADLESS_KEY_ENTER);
    glui_end_editing(panel); /* Return keeps the focus: it goes to another window, as the window layer tells */
    point_away();
    return true;
}

void buffer_and_end(GLUI_Control *c, const std::string &text, bool enter)
{
    // Writes straight into the field's edit state, with no key presses or frames. Text of
    // GLUI_TEXT_MAX bytes or more is cut to GLUI_TEXT_MAX - 1, and strncpy then adds no
    // terminator, hence the explicit one.
    glui_edit_begin(glui_edit(c));
    std::strncpy(glui_edit(c)->buffer, text.c_str(), GLUI_TEXT_MAX - 1);
    glui_edit(c)->buffer[GLUI_TEXT_MAX - 1] = '\0';
    c->user_end_edit(enter);
}
