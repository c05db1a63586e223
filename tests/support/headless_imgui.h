/*
 * One panel drawn through Dear ImGui without a display: its own context with a
 * display size and time step, the built-in font atlas, frames run without a
 * renderer, and input fed through ImGuiIO the way the GLUT backend feeds it.
 * Helpers that need a drawn control report a gtest failure when it was not.
 */
#ifndef TESTS_SUPPORT_HEADLESS_IMGUI_H
#define TESTS_SUPPORT_HEADLESS_IMGUI_H

#include "glui.h"
#include "glui_draw.h"

#include <imgui.h>

#include <string>

/* Key indices the GLUT backend uses: the ASCII codes, letters upper case, special keys from 256 */
enum { HEADLESS_SPECIAL = 256 /* + GLUT_KEY_* */ };
enum {
    HEADLESS_KEY_BACKSPACE = 8, HEADLESS_KEY_TAB = 9, HEADLESS_KEY_ENTER = 13, HEADLESS_KEY_ESCAPE = 27,
    HEADLESS_KEY_SPACE = ' ',
    HEADLESS_KEY_A = 'A', HEADLESS_KEY_C = 'C', HEADLESS_KEY_V = 'V', HEADLESS_KEY_X = 'X',
    HEADLESS_KEY_LEFT = 256 + 100, HEADLESS_KEY_UP = 256 + 101, HEADLESS_KEY_RIGHT = 256 + 102,
    HEADLESS_KEY_DOWN = 256 + 103, HEADLESS_KEY_PAGE_UP = 256 + 104, HEADLESS_KEY_PAGE_DOWN = 256 + 105,
    HEADLESS_KEY_HOME = 256 + 106, HEADLESS_KEY_END = 256 + 107
};

struct HeadlessImGui {
    GLUI *panel = nullptr;
    ImGuiContext *ctx = nullptr;
    GLUI_Frame last{}; /* what the newest frame measured */
    GLUI_PanelState state{}; /* the panel's across its passes, as its window keeps it */

    /* A new context of width x height pixels at the display's scale (2: twice the pixels per
     * length), current, drawing g; two frames, since the second lays out with the measured
     * widths. */
    void start(GLUI *g, float width, float height, float scale = 1.0f);
    void stop(); /* destroys the context, the panel no longer finds the state; start may follow */
    HeadlessImGui() = default;
    HeadlessImGui(const HeadlessImGui &) = delete; /* the panel points at its state */
    HeadlessImGui &operator=(const HeadlessImGui &) = delete;
    ~HeadlessImGui();

    void frame();
    /* Down for one widget pass (and the passes that settle it), up for a frame; a key the
     * toolkit acts on itself goes to that pass, as the window layer sends it, and to ImGui
     * only where the focused control's kind gives it its text, as the window layer does */
    void press(int key);
    void press_with(int key, bool ctrl, bool shift); /* with modifiers held, as GLUT reports them */
    void type(const char *text);   /* UTF-8 characters, then a frame */
    void point_away();             /* the pointer off the panel, then a frame */
    bool point_at(const GLUI_Control *c, int part = GLUI_PART_MAIN);
    bool click(const GLUI_Control *c, int part = GLUI_PART_MAIN, int button = 0);
    /* Tab (Shift+Tab when backwards) until the focus is on the control named name: its
     * label, or "<radiogroup>" for a radio group without one; at most one press per control
     * of the panel. False (with a gtest failure) where no press reached it. */
    bool tab_to(const std::string &name, bool backwards = false);
    /* Click into a field, select all of it (Ctrl+A), type text; no Enter. */
    bool retype(const GLUI_Control *c, const char *text);

    /* Click into a drawn field, select all of it, delete it, type text, press Enter, let the
     * focus go to another window, move the pointer away. False (with a gtest failure) where a
     * step did not take. */
    bool type_and_enter(GLUI_Control *c, const std::string &text);
};

/* How tab_to names a control: its label, "<radiogroup>" for a radio group without one,
 * "(nothing)" for no control. */
std::string headless_name(const GLUI_Control *c);

/* A field's text as its editor would leave it in the GLUI_TEXT_MAX-byte buffer, then the
 * edit ended with Enter (enter) or by leaving the field. */
void buffer_and_end(GLUI_Control *c, const std::string &text, bool enter);

#endif
