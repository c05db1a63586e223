/*
 * Panel windows and the idle loop, with GLUT: every panel is a top-level
 * GLUT window with its own GL and ImGui contexts. Every input event gets a
 * widget pass of its own, in order. It draws only when something in it
 * changed: on input as soon as the events that came together are taken
 * (plus a few frames for ImGui to settle hover and focus), at most 30 times
 * a second for synced live values.
 */
#include "glui.h"
#include "glui_a11y.h"
#include "glui_clipboard.h"
#include "glui_clock.h"
#include "glui_damage.h"
#include "glui_draw.h"
#include "glui_render.h"
#include "glui_start_focus.h"
#include "glui_window.h"
#include "glui_x11.h"
#include "glui_xsettings.h"
#include "glui_x11_events.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <imgui.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Sizes, in pixels */
enum {
    GLUI_START_W = 320, /* until the first frame has measured the controls */
    GLUI_START_H = 480
};

/* The panel a GLUT callback is for, with its ImGui context made current. */
static PanelWindow *enter_panel()
{
    PanelWindow *p = panel_of_window(glutGetWindow());
    if (!p || glui_x11_lost(p->lost_slot))
        return nullptr; /* destroyed by another client: nothing to draw on */
    ImGui::SetCurrentContext(p->ctx);
    return p;
}

/* ---- the panel window's GLUT callbacks ---- */

static void on_panel_display()
{
    PanelWindow *p = enter_panel();
    if (p)
        draw_panel(p);
}

static void on_panel_status(int state)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    /* while partly covered, any frame may follow an expose: draw them whole */
    p->redraw.unobscured = state == GLUT_FULLY_RETAINED;
    redraw_after_input(p);
}

static void on_panel_reshape(int w, int h)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    glui_fit_reshaped(&p->placement.fit);
    redraw_after_input(p);
}

/* The backend updates ctrl, shift and alt only in its key callbacks, with a
 * function of its own we cannot call, and not for the toolkit's keys, which
 * it never sees; its mouse callback leaves them stale, and a ctrl-click on a
 * spinner button steps fast. So every input callback copies them. */
static void set_modifiers()
{
    int mods = glutGetModifiers(); /* valid in input callbacks only */
    ImGuiIO &io = ImGui::GetIO();
    io.KeyCtrl = (mods & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (mods & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (mods & GLUT_ACTIVE_ALT) != 0;
}

/*
 * The one way input reaches the widgets: every event, already in ImGuiIO,
 * gets a widget pass of its own, in the order the events came, so none is
 * sampled, merged or dropped however slow the frames are. key: the toolkit's
 * key the event pressed.
 */
static void input_pass(PanelWindow *p, const GLUI_KeyPress *key)
{
    set_time_step(p);
    GLUI_Frame frame;
    glui_input_pass(p->glui, &frame, key);
    p->focus_watch.control_focused = frame.control_focused;
    if (frame.control_focused)
        watch_focus(p);
}

/* A panel that has the keyboard or a click again after losing the focus gives
 * the focus back to the control that had it, before the event acts. */
static void give_focus_back(PanelWindow *p)
{
    if (glui_focus_return(p->glui))
        input_pass(p, nullptr);
}

static void on_panel_mouse(int button, int state, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    p->pointer.touched = true;
    if (state == GLUT_DOWN)
        give_focus_back(p);
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void on_panel_wheel(int wheel, int direction, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void on_panel_motion(int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_MotionFunc(x, y);
    input_pass(p, nullptr);
    answer_input(p, true); /* a drag: the active widget follows */
}

static void on_panel_passive_motion(int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_MotionFunc(x, y);
    p->pointer.touched = true;
    input_pass(p, nullptr);
    /* draw only when the pointer moved onto another control (hover highlight) */
    int part = 0;
    const GLUI_Control *c = glui_hit(p->glui, x, y, &part);
    const bool moved_on = c != p->pointer.hover || part != p->pointer.hover_part;
    p->pointer.hover = c;
    p->pointer.hover_part = part;
    answer_input(p, moved_on);
}

static void on_panel_entry(int state)
{
    PanelWindow *p = enter_panel();
    if (!p || state != GLUT_LEFT)
        return;
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); /* no hover once the pointer left */
    p->pointer.hover = nullptr;
    /* where keys follow the pointer, they went with it: the typed value takes effect;
     * where a click moves the focus, the panel still has it and the edit goes on. X is
     * asked only then: while a window manager frames the windows, a walk up to the frame
     * could meet one just destroyed */
    if (p->focus_watch.control_focused && glui_x11_input_focus(p->window) != GLUI_INPUT_FOCUS_HERE)
        end_editing(p);
    redraw_after_input(p);
}

/* A key press: the toolkit's keys act in the event's pass, the text editor's
 * go to ImGui through the backend (some both, as the table says). */
static void key_down(PanelWindow *p, const GLUI_GlutKey *k)
{
    const int mods = glutGetModifiers();
    const GLUI_KeyPress press{k ? k->key : 0,
                              (mods & GLUT_ACTIVE_SHIFT ? GLUI_MOD_SHIFT : 0) | (mods & GLUT_ACTIVE_CTRL ? GLUI_MOD_CTRL : 0)};
    input_pass(p, k ? &press : nullptr);
    answer_input(p, true);
}

static void on_panel_key(unsigned char key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    give_focus_back(p);
    const GLUI_GlutKey *k = glui_key_of_glut(key, false);
    if (!k || k->text_too)
        ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    key_down(p, k);
}

static void on_panel_special(int key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    give_focus_back(p);
    const GLUI_GlutKey *k = glui_key_of_glut(key, true);
    if (!k || k->text_too)
        ImGui_ImplGLUT_SpecialFunc(key, x, y);
    key_down(p, k);
}

/* A key release, by the backend's function for its kind of key. */
static void key_up(void (*backend)(int key, int x, int y), int key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    backend(key, x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void keyboard_up(int key, int x, int y) { ImGui_ImplGLUT_KeyboardUpFunc(static_cast<unsigned char>(key), x, y); }
static void on_panel_key_up(unsigned char key, int x, int y) { key_up(keyboard_up, key, x, y); }
static void on_panel_special_up(int key, int x, int y) { key_up(ImGui_ImplGLUT_SpecialUpFunc, key, x, y); }

/* Every callback of a panel window; closing it is left to GLUT's default (exit). */
static void register_panel_callbacks()
{
    glutDisplayFunc(on_panel_display);
    glutReshapeFunc(on_panel_reshape);
    glutWindowStatusFunc(on_panel_status);
    glutMouseFunc(on_panel_mouse);
    glutMouseWheelFunc(on_panel_wheel);
    glutMotionFunc(on_panel_motion);
    glutPassiveMotionFunc(on_panel_passive_motion);
    glutEntryFunc(on_panel_entry);
    glutKeyboardFunc(on_panel_key);
    glutKeyboardUpFunc(on_panel_key_up);
    glutSpecialFunc(on_panel_special);
    glutSpecialUpFunc(on_panel_special_up);
}

/* ---- what the controls layer calls ---- */

int glui_window_make(GLUI *glui, const char *name, int x, int y)
{
    if (g_windows.count == GLUI_MAX_WINDOWS)
        return 0;
    int previous = glutGetWindow();
    ImGuiContext *previous_ctx = ImGui::GetCurrentContext();
    /* the program's settings for its own windows are put back afterwards */
    int mode = glutGet(GLUT_INIT_DISPLAY_MODE);
    int init_x = glutGet(GLUT_INIT_WINDOW_X), init_y = glutGet(GLUT_INIT_WINDOW_Y);
    int init_w = glutGet(GLUT_INIT_WINDOW_WIDTH), init_h = glutGet(GLUT_INIT_WINDOW_HEIGHT);

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(GLUI_START_W, GLUI_START_H);
    PanelWindow *p = &g_windows.panel[g_windows.count++];
    *p = PanelWindow();
    p->glui = glui;
    p->placement.asked_x = x;
    p->placement.asked_y = y;
    p->pacing.last_pass = glui_seconds();
    p->window = glutCreateWindow(name);
    glui_x11_name_current_window();
    p->lost_slot = glui_x11_losable_current_window();
    glui_x11_guard_ending();
    start_focus_run(p, previous);
    glutSetWindow(p->window);
    glui_x11_bind_left_tab();
    glui_x11_events_guard();
    glui_clipboard_start(glui_x11_display_name(), glui_x11_current_window());
    glui_xsettings_start(glui_x11_display_name(), on_settings_changed);
    /* sizes follow the desktop's DPI; the first frame fits the window to its controls */
    const float scale = desktop_scale();
    const int start_w = static_cast<int>(GLUI_START_W * scale), start_h = static_cast<int>(GLUI_START_H * scale);
    if (scale != 1.0f)
        glutReshapeWindow(start_w, start_h);
    p->redraw.full = true;
    p->redraw.can_copy = glui_x11_find_copy_rect();
    make_context(p, scale, start_w, start_h);
    register_panel_callbacks();

    glutInitDisplayMode(static_cast<unsigned int>(mode));
    glutInitWindowPosition(init_x, init_y);
    glutInitWindowSize(init_w, init_h);
    if (previous_ctx)
        ImGui::SetCurrentContext(previous_ctx);
    if (previous > 0)
        glutSetWindow(previous);
    glui_a11y_add_panel(glui, p->window);
    return p->window;
}

void glui_window_set_class(const char *instance, const char *class_name)
{
    glui_x11_set_class(instance, class_name);
    glui_a11y_set_app_name(instance);
    glui_x11_events_guard(); /* the program's first window: what the server says of it counts from now */
}
