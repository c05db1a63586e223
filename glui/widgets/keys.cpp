/*
 * The panel's keyboard (glui_keys.h): the GLUT keys the toolkit takes, the
 * focus chain, Tab order and each kind's keys.
 */
#include "glui_keys.h"
#include "glui_internal.h"

#include <GL/freeglut_std.h> /* GLUT's key codes only: nothing here calls GLUT */
#include <imgui.h>
#include <imgui_internal.h> /* ClearActiveID: the text editor lets go of a field Tab leaves */

/* Spinner keys: the steps of a page key */
enum { GLUI_PAGE_STEPS = 10 };

/* Control characters GLUT hands glutKeyboardFunc */
enum { GLUI_CHAR_TAB = '\t', GLUI_CHAR_RETURN = '\r', GLUI_CHAR_ESCAPE = 27 };

/* Every GLUT key the toolkit acts on; the window layer and the tests' driver both read it */
static const GLUI_GlutKey GLUI_GLUT_KEYS[] = {
    {GLUI_CHAR_TAB, false, GLUI_KEY_TAB, false},
    {GLUI_CHAR_RETURN, false, GLUI_KEY_RETURN, false},
    {GLUI_CHAR_ESCAPE, false, GLUI_KEY_ESCAPE, false},
    {' ', false, GLUI_KEY_SPACE, false},
    {GLUT_KEY_UP, true, GLUI_KEY_UP, false},
    {GLUT_KEY_DOWN, true, GLUI_KEY_DOWN, false},
    {GLUT_KEY_LEFT, true, GLUI_KEY_LEFT, true},
    {GLUT_KEY_RIGHT, true, GLUI_KEY_RIGHT, true},
    {GLUT_KEY_PAGE_UP, true, GLUI_KEY_PAGE_UP, false},
    {GLUT_KEY_PAGE_DOWN, true, GLUI_KEY_PAGE_DOWN, false},
};

const GLUI_GlutKey *glui_key_of_glut(int glut, bool special)
{
    for (const GLUI_GlutKey &k : GLUI_GLUT_KEYS)
        if (k.glut == glut && k.special == special)
            return &k;
    return nullptr;
}

/* The keyboard focus of the panel that last had it: the control keys go to, a
 * field that is to take the text editor when it is next drawn, and the control
 * that had the focus when its panel lost the keyboard focus */
struct KeyFocus {
    const GLUI *glui;
    GLUI_Control *stop;     /* radio group, checkbox, field or button; null: none */
    GLUI_Control *activate; /* the field, until it is being edited */
    GLUI_Control *left;     /* given back when the panel has the keyboard focus again */
};
static KeyFocus g_focus;

/* The one way the focus changes: a control that takes or loses it is told (GLUI_CHANGE_FOCUS). */
static void set_focus(const KeyFocus &to)
{
    const KeyFocus from = g_focus;
    g_focus = to;
    if (from.stop == to.stop && (from.glui == to.glui || !to.stop))
        return;
    if (from.stop && from.glui != to.glui)
        glui_changed(GLUI_CHANGE_FOCUS, from.stop->glui()->root()); /* that panel has none now */
    if (to.stop)
        glui_changed(GLUI_CHANGE_FOCUS, to.stop);
    else if (to.glui)
        glui_changed(GLUI_CHANGE_FOCUS, const_cast<GLUI *>(to.glui)->root());
}

static GLUI_Control *focus_of(const GLUI *glui) { return g_focus.glui == glui ? g_focus.stop : nullptr; }

const GLUI_Control *glui_focus(const GLUI *glui) { return focus_of(glui); }

void glui_focus_set(GLUI_Control *c) { set_focus(KeyFocus{c->glui(), c, nullptr, nullptr}); }

bool glui_focus_wants_editor(const GLUI_Control *c) { return g_focus.activate == c; }

void glui_focus_drop(const GLUI_Control *c)
{
    if (g_focus.stop != c)
        return;
    KeyFocus to = g_focus;
    to.stop = nullptr;
    set_focus(to);
}

bool glui_focus_settling(const GLUI *glui) { return g_focus.glui == glui && g_focus.activate; }

bool glui_focus_leave(GLUI *glui)
{
    GLUI_Control *had = focus_of(glui);
    if (had)
        set_focus(KeyFocus{glui, nullptr, nullptr, had});
    return had != nullptr;
}

/* ---- spinner steps, shared with the buttons and the wheel ---- */

void glui_go_on_editing(GLUI_Control *c)
{
    GLUI_Edit *edit = glui_edit(c);
    glui_edit_begin(edit);
    glui_edit_replace(edit);
    glui_changed(GLUI_CHANGE_TEXT, c);
}

void glui_step_spinner(GLUI_Control *c, int steps, bool fast, bool field_active)
{
    if (steps == 0)
        return;
    if (c->editing())
        c->user_end_edit(false);
    c->user_step(steps, fast);
    if (field_active)
        glui_go_on_editing(c);
}

/* ---- each kind's keys ---- */

typedef void (*KeyFn)(GLUI_Control *c, int key, int mods);

/* Arrows choose the button before or after the chosen one, as a click would; no wrap. */
static void key_radiogroup(GLUI_Control *c, int key, int)
{
    const int dir = key == GLUI_KEY_UP || key == GLUI_KEY_LEFT ? -1
                    : key == GLUI_KEY_DOWN || key == GLUI_KEY_RIGHT ? 1 : 0;
    const std::vector<GLUI_Control *> &buttons = c->children();
    const int n = static_cast<int>(buttons.size());
    for (int i = c->shown_int() + dir; dir != 0 && i >= 0 && i < n; i += dir)
        if (buttons[static_cast<size_t>(i)]->user_click())
            return;
}

static void key_checkbox(GLUI_Control *c, int key, int)
{
    if (key == GLUI_KEY_SPACE)
        c->user_click();
}

static void key_button(GLUI_Control *c, int key, int)
{
    if (key == GLUI_KEY_SPACE || key == GLUI_KEY_RETURN)
        c->user_click();
}

void glui_field_enter(GLUI_Control *c)
{
    const bool editing = c->editing();
    c->user_end_edit(true);
    if (editing)
        glui_go_on_editing(c);
}

/* Return commits, Escape restores; either way the field keeps the focus, all selected. */
static void key_edittext(GLUI_Control *c, int key, int)
{
    if (key == GLUI_KEY_ESCAPE)
        c->user_cancel_edit();
    else if (key == GLUI_KEY_RETURN)
        glui_field_enter(c);
}

/* Arrows step one, page keys ten; Ctrl makes each step ten times larger. */
static void key_spinner(GLUI_Control *c, int key, int mods)
{
    static const struct {
        int key, steps;
    } STEPS[] = {{GLUI_KEY_UP, 1}, {GLUI_KEY_DOWN, -1}, {GLUI_KEY_PAGE_UP, GLUI_PAGE_STEPS},
                 {GLUI_KEY_PAGE_DOWN, -GLUI_PAGE_STEPS}};
    for (const auto &s : STEPS)
        if (s.key == key) {
            glui_step_spinner(c, s.steps, (mods & GLUI_MOD_CTRL) != 0, c->editing());
            return;
        }
    key_edittext(c, key, mods);
}

/* Indexed by GLUI_Kind: the kinds Tab stops at, with their keys */
static const KeyFn GLUI_KEY_KIND[] = {
    nullptr,      nullptr,     nullptr, key_radiogroup, nullptr,
    key_checkbox, key_spinner, nullptr, key_edittext,   key_button,
};
static_assert(sizeof GLUI_KEY_KIND / sizeof GLUI_KEY_KIND[0] == GLUI_KIND_COUNT, "one entry per kind");

static bool is_stop(const GLUI_Control *c) { return GLUI_KEY_KIND[c->kind()] && c->active(); }

/* ---- the focus chain ---- */

/* The stops around from, in the order shown (depth first, as added); a radio group is one. */
struct StopWalk {
    const GLUI_Control *from;
    GLUI_Control *first, *last, *before, *after;
    bool passed;
};

static void walk_stops(GLUI_Control *c, StopWalk &w)
{
    if (is_stop(c)) {
        if (!w.first)
            w.first = c;
        if (c == w.from)
            w.passed = true;
        else if (!w.passed)
            w.before = c;
        else if (!w.after)
            w.after = c;
        w.last = c;
    }
    if (c->kind() != GLUI_KIND_RADIOGROUP)
        for (GLUI_Control *child : c->children())
            walk_stops(child, w);
}

/* Whether c is still in glui's tree and can take the focus. */
static bool holds_stop(GLUI_Control *root, const GLUI_Control *c)
{
    if (root == c)
        return is_stop(c);
    for (GLUI_Control *child : root->children())
        if (holds_stop(child, c))
            return true;
    return false;
}

/* c takes the focus; a field takes the text editor at its next drawing. */
static void focus_to(GLUI *glui, GLUI_Control *c)
{
    set_focus(KeyFocus{glui, c, c && c->is_field() ? c : nullptr, nullptr});
}

bool glui_focus_arrive(GLUI *glui)
{
    if (focus_of(glui))
        return false;
    GLUI_Control *back = g_focus.glui == glui ? g_focus.left : nullptr;
    if (!back || !holds_stop(glui->root(), back)) {
        StopWalk w{nullptr, nullptr, nullptr, nullptr, nullptr, false};
        walk_stops(glui->root(), w);
        back = w.first;
    }
    if (!back)
        return false;
    focus_to(glui, back);
    return true;
}

/* Tab: the next stop, Shift+Tab: the one before; round from the last to the first. */
static void tab(GLUI *glui, bool back)
{
    GLUI_Control *from = focus_of(glui);
    StopWalk w{from, nullptr, nullptr, nullptr, nullptr, false};
    walk_stops(glui->root(), w);
    GLUI_Control *to = back ? (w.passed && w.before ? w.before : w.last) : (w.passed && w.after ? w.after : w.first);
    if (from && from->editing()) {
        from->user_end_edit(false); /* the typed value takes effect */
        ImGui::ClearActiveID();
    }
    focus_to(glui, to);
}

void glui_key_act(GLUI *glui, const GLUI_KeyPress &press)
{
    if (press.key < 0 || press.key >= GLUI_KEY_COUNT)
        return;
    if (press.key == GLUI_KEY_TAB) {
        tab(glui, (press.mods & GLUI_MOD_SHIFT) != 0);
        return;
    }
    GLUI_Control *c = focus_of(glui);
    if (c && is_stop(c))
        GLUI_KEY_KIND[c->kind()](c, press.key, press.mods);
}
