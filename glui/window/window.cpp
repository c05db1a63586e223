/*
 * A panel window's GLUT callbacks and their registration: every event is
 * handed to Dear ImGui's GLUT backend and gets a widget pass of its own, in
 * the order the events came; when the panel then draws is frame_pacing.cpp's.
 */
#include "glui_draw.h"
#include "glui_keys.h"
#include "glui_x11.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <imgui.h>

#include <cfloat>

/* The panel a GLUT callback is for, with its ImGui context made current. */
static PanelWindow *enter_panel()
{
    PanelWindow *p = panel_of_window(glutGetWindow());
    if (!p || glui_x11_lost(p->lost_slot))
        return nullptr; /* destroyed by another client: nothing to draw on */
    ImGui::SetCurrentContext(p->ctx);
    return p;
}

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
    if (!p || !within_bound(w, h))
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
void register_panel_callbacks()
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
