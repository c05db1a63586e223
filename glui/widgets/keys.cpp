/*
 * The panel's keyboard (glui_keys.h): each panel's focus chain, kept in its
 * state (glui_draw.h), Tab order, and what a key does as the focused control's
 * row says (key_table.cpp).
 */
#include "glui_draw.h"
#include "glui_internal.h"
#include "glui_keys.h"
#include "glui_range.h"

#include <imgui.h>
#include <imgui_internal.h> /* ClearActiveID: the text editor lets go of a field Tab leaves */

/* glui's focus record, or null while nothing keeps glui's state */
static GLUI_PanelFocus *focus_record(const GLUI *glui)
{
    GLUI_PanelState *state = glui ? glui_panel_state_of(glui) : nullptr;
    return state ? &state->focus : nullptr;
}

/* The one way a panel's focus changes: a control that takes or loses it is told
 * (GLUI_CHANGE_FOCUS; the panel's root when no control keeps it). */
static void set_focus(GLUI *glui, const GLUI_PanelFocus &to)
{
    GLUI_PanelFocus *f = focus_record(glui);
    if (!f)
        return;
    const GLUI_Control *had = f->stop;
    *f = to;
    if (had == to.stop)
        return;
    glui_changed(GLUI_CHANGE_FOCUS, to.stop ? to.stop : glui->root());
}

static GLUI_Control *focus_of(const GLUI *glui)
{
    const GLUI_PanelFocus *f = focus_record(glui);
    return f ? f->stop : nullptr;
}

const GLUI_Control *glui_focus(const GLUI *glui) { return focus_of(glui); }

void glui_focus_set(GLUI_Control *c) { set_focus(c->glui(), GLUI_PanelFocus{c, nullptr, nullptr}); }

bool glui_focus_wants_editor(const GLUI_Control *c)
{
    const GLUI_PanelFocus *f = focus_record(c->glui());
    return f && f->activate == c;
}

void glui_focus_drop(const GLUI_Control *c)
{
    const GLUI_PanelFocus *f = focus_record(c->glui());
    if (!f || f->stop != c)
        return;
    GLUI_PanelFocus to = *f;
    to.stop = nullptr;
    set_focus(c->glui(), to);
}

bool glui_focus_settling(const GLUI *glui)
{
    const GLUI_PanelFocus *f = focus_record(glui);
    return f && f->activate;
}

bool glui_focus_leave(GLUI *glui)
{
    GLUI_Control *had = focus_of(glui);
    if (had)
        set_focus(glui, GLUI_PanelFocus{nullptr, nullptr, had});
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

void glui_field_enter(GLUI_Control *c)
{
    const bool editing = c->editing();
    c->user_end_edit(true);
    if (editing)
        glui_go_on_editing(c);
}

static bool is_stop(const GLUI_Control *c) { return glui_kind_takes_focus(c->kind()) && c->active(); }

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
    set_focus(glui, GLUI_PanelFocus{c, c && c->is_field() ? c : nullptr, nullptr});
}

bool glui_focus_arrive(GLUI *glui)
{
    if (focus_of(glui))
        return false;
    const GLUI_PanelFocus *f = focus_record(glui);
    GLUI_Control *back = f ? f->left : nullptr;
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

/* ---- what the keys do, as the focused control's row says ---- */

/* The focused control (null for GLUI_DOES_FOCUS with none focused), the row, the modifiers */
typedef void (*KeyDo)(GLUI *glui, GLUI_Control *c, const GLUI_KeyRule &rule, int mods);

static void do_focus(GLUI *glui, GLUI_Control *, const GLUI_KeyRule &, int mods)
{
    tab(glui, (mods & GLUI_MOD_SHIFT) != 0);
}

static void do_step(GLUI *, GLUI_Control *c, const GLUI_KeyRule &rule, int mods)
{
    glui_step_spinner(c, rule.by, (mods & GLUI_MOD_CTRL) != 0, c->editing());
}

/* The button rule.by before or after the chosen one, as a click would; a disabled one is passed over. */
static void do_choose(GLUI *, GLUI_Control *c, const GLUI_KeyRule &rule, int)
{
    const int dir = rule.by < 0 ? -1 : 1;
    const std::vector<GLUI_Control *> &buttons = c->children();
    const int n = static_cast<int>(buttons.size());
    for (int i = c->shown_int() + dir; i >= 0 && i < n; i += dir)
        if (buttons[static_cast<size_t>(i)]->user_click())
            return;
}

/* To a limit as a step goes there: a field being edited commits its text first and goes
 * on being edited, the new value all selected; at the limit already, nothing changes. */
static void do_limit(GLUI *, GLUI_Control *c, const GLUI_KeyRule &rule, int)
{
    const GLUI_Range *r = c->range();
    if (!r || !r->clamped)
        return; /* no limit to go to */
    const bool editing = c->editing();
    if (editing)
        c->user_end_edit(false);
    const double to = rule.by < 0 ? r->lowest() : r->highest();
    const double now = r->whole ? c->shown_int() : static_cast<double>(c->shown_float());
    if (now != to)
        r->whole ? c->user_set_int(static_cast<int>(to)) : c->user_set_float(static_cast<float>(to));
    if (editing)
        glui_go_on_editing(c);
}

static void do_click(GLUI *, GLUI_Control *c, const GLUI_KeyRule &, int) { c->user_click(); }
static void do_commit(GLUI *, GLUI_Control *c, const GLUI_KeyRule &, int) { glui_field_enter(c); }
static void do_restore(GLUI *, GLUI_Control *c, const GLUI_KeyRule &, int) { c->user_cancel_edit(); }
static void do_text(GLUI *, GLUI_Control *, const GLUI_KeyRule &, int) {}

/* Indexed by GLUI_DOES_* */
static const KeyDo GLUI_KEY_DOES[] = {do_focus, do_step,    do_choose,  do_click,
                                      do_click, do_commit, do_restore, do_limit, do_text};
static_assert(sizeof GLUI_KEY_DOES / sizeof GLUI_KEY_DOES[0] == GLUI_DOES_COUNT, "one entry per GLUI_DOES_*");

/* The focused control that acts on keys, or null: none, or one disabled meanwhile */
static GLUI_Control *key_target(const GLUI *glui)
{
    GLUI_Control *c = focus_of(glui);
    return c && is_stop(c) ? c : nullptr;
}

const GLUI_KeyRule *glui_key_route(const GLUI *glui, int key, int mods)
{
    const GLUI_Control *c = key_target(glui);
    return glui_key_rule(c ? c->kind() : GLUI_KIND_ROOT, key, mods);
}

void glui_key_act(GLUI *glui, const GLUI_KeyPress &press)
{
    const GLUI_KeyRule *rule = glui_key_route(glui, press.key, press.mods);
    if (rule)
        GLUI_KEY_DOES[rule->does](glui, key_target(glui), *rule, press.mods);
}
