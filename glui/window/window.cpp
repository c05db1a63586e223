/*
 * A panel window's GLUT callbacks and their registration: every event is
 * handed to Dear ImGui's GLUT backend and gets a widget pass of its own, in
 * the order the events came; when the panel then draws is frame_pacing.cpp's.
 */
#include "glui_a11y.h"
#include "glui_draw.h"
#include "glui_keys.h"
#include "glui_x11.h"
#include "glui_x11_keys.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <imgui.h>

#include <cfloat>

/* Keys held down in the panels, by keycode: a release ends what its press
 * began, whatever the keymap says by then */
enum { GLUI_HELD_KEYS_MAX = 16 };
struct HeldKey {
    unsigned keycode;
    int key;      /* the GLUT key its press passed */
    bool special; /* through glutSpecialFunc */
};
struct HeldKeys {
    HeldKey held[GLUI_HELD_KEYS_MAX];
    int count;
};
static HeldKeys g_held;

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
 * The one way input reaches the widgets (panel_window.h): every event, already in ImGuiIO,
 * gets a widget pass of its own, in the order the events came, so none is
 * sampled, merged or dropped however slow the frames are. key: the toolkit's
 * key the event pressed.
 */
void input_pass(PanelWindow *p, const GLUI_KeyPress *key)
{
    set_time_step(p);
    GLUI_Frame frame;
    glui_input_pass(p->glui, &p->state, &frame, key);
    p->focus_watch.control_focused = frame.control_focused;
}

/* A key or a click says the panel has the keyboard, whether or not its focus
 * event was taken yet: the focus shows where it is before the event acts. */
static void give_focus_back(PanelWindow *p)
{
    if (glui_focus_arrive(p->glui))
        input_pass(p, nullptr);
}

static void on_panel_mouse(int button, int state, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    touch(p);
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
    /* the first place seen is where the pointer rests: a window that opened under it,
     * as a compositor reports it, is no move of the user's */
    if (!p->pointer.seen) {
        p->pointer.seen = true;
        p->pointer.rest_x = x;
        p->pointer.rest_y = y;
    } else if (x != p->pointer.rest_x || y != p->pointer.rest_y) {
        touch(p);
    }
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
    if (!p)
        return;
    if (state == GLUT_LEFT) {
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); /* no hover once the pointer left */
        p->pointer.hover = nullptr;
        p->pointer.seen = false;
        redraw_after_input(p);
    }
    /* where keys follow the pointer (no focus events come then) they come and go
     * with it; where a click moves the focus, the panel keeps or lacks it */
    follow_keys(p);
}

/* The key event of this callback, with the ones before it that no callback
 * claimed, offered to the screen reader first (glui_a11y.h): whether it took
 * the key. keycode gets the event's keycode, 0 when it was not recorded. */
static bool key_taken(bool press, int key, bool special, unsigned *keycode)
{
    GLUI_XKey keys[GLUI_XKEYS_MAX];
    const int n = glui_x11_keys_take(press, key, special, keys, GLUI_XKEYS_MAX);
    *keycode = n > 0 ? keys[n - 1].keycode : 0;
    return glui_a11y_keys_taken(keys, n, n > 0);
}

static HeldKey *held_key(unsigned keycode)
{
    for (int i = 0; keycode && i < g_held.count; ++i)
        if (g_held.held[i].keycode == keycode)
            return &g_held.held[i];
    return nullptr;
}

/* A press that acts: remembered until its release (an autorepeat presses again). */
static void hold_key(unsigned keycode, int key, bool special)
{
    HeldKey *h = held_key(keycode);
    if (!h && keycode && g_held.count < GLUI_HELD_KEYS_MAX)
        h = &g_held.held[g_held.count++];
    if (h)
        *h = {keycode, key, special};
}

/* A release: the key its press passed, if it was held; forgotten. */
static void release_key(unsigned keycode, int *key, bool *special)
{
    HeldKey *h = held_key(keycode);
    if (!h)
        return;
    *key = h->key;
    *special = h->special;
    *h = g_held.held[--g_held.count];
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
    unsigned keycode;
    if (!p || key_taken(true, key, false, &keycode))
        return;
    hold_key(keycode, key, false);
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
    unsigned keycode;
    if (!p || key_taken(true, key, true, &keycode))
        return;
    hold_key(keycode, key, true);
    set_modifiers();
    give_focus_back(p);
    const GLUI_GlutKey *k = glui_key_of_glut(key, true);
    if (!k || k->text_too)
        ImGui_ImplGLUT_SpecialFunc(key, x, y);
    key_down(p, k);
}

/* A key release, by the backend's function for the kind of key its press was. */
static void key_up(int key, bool special, int x, int y)
{
    PanelWindow *p = enter_panel();
    unsigned keycode;
    if (!p || key_taken(false, key, special, &keycode))
        return;
    release_key(keycode, &key, &special);
    set_modifiers();
    if (special)
        ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    else
        ImGui_ImplGLUT_KeyboardUpFunc(static_cast<unsigned char>(key), x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void on_panel_key_up(unsigned char key, int x, int y) { key_up(key, false, x, y); }
static void on_panel_special_up(int key, int x, int y) { key_up(key, true, x, y); }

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
