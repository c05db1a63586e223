/*
 * The panels' side of the accessible tree (glui_a11y_publish.h): rows made
 * once from the controls, republished from the controls layer's listener,
 * and the events each change is worth; writes from the bus applied as a
 * user's edits.
 */
#include "glui_a11y_publish.h"
#include "glui_a11y_snapshot.h"
#include "glui_internal.h"
#include "glui_keys.h"

#include <atk/atk.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

/* How each kind of control shows: its role, whether Tab stops at it */
struct KindA11y {
    AtkRole role;
    bool focusable;
};
static const KindA11y KIND_A11Y[GLUI_KIND_COUNT] = {
    /* GLUI_KIND_ROOT */ {ATK_ROLE_PANEL, false},
    /* GLUI_KIND_STATICTEXT */ {ATK_ROLE_LABEL, false},
    /* GLUI_KIND_PANEL */ {ATK_ROLE_PANEL, false},
    /* GLUI_KIND_RADIOGROUP */ {ATK_ROLE_PANEL, false},
    /* GLUI_KIND_RADIOBUTTON */ {ATK_ROLE_RADIO_BUTTON, true},
    /* GLUI_KIND_CHECKBOX */ {ATK_ROLE_CHECK_BOX, true},
    /* GLUI_KIND_SPINNER */ {ATK_ROLE_SPIN_BUTTON, true},
    /* GLUI_KIND_SEPARATOR */ {ATK_ROLE_SEPARATOR, false},
    /* GLUI_KIND_EDITTEXT */ {ATK_ROLE_TEXT, true},
    /* GLUI_KIND_BUTTON */ {ATK_ROLE_PUSH_BUTTON, true},
};

/* The actions of a kind of control */
struct KindAction {
    GLUI_Kind kind;
    A11yAction action;
};
static const KindAction ACTIONS[] = {
    {GLUI_KIND_CHECKBOX, {"toggle", "Ticks or clears the box", OP_CLICK}},
    {GLUI_KIND_RADIOBUTTON, {"click", "Chooses this one", OP_CLICK}},
    {GLUI_KIND_BUTTON, {"press", "Presses the button", OP_CLICK}},
    {GLUI_KIND_SPINNER, {"increment", "One step up", OP_STEP_UP}},
    {GLUI_KIND_SPINNER, {"decrement", "One step down", OP_STEP_DOWN}},
    {GLUI_KIND_EDITTEXT, {"activate", "Takes the text, as Return does", OP_ACTIVATE}},
};

/* Every object's attributes, as GTK's carry its name, and a frame's: a window as the user's */
static const std::pair<const char *, const char *> ATTRIBUTES[] = {{"toolkit", "glui"}};
static const std::pair<const char *, const char *> FRAME_ATTRIBUTES[] = {{"toolkit", "glui"}, {"window-type", "normal"}};

/* The states whose changes the bus hears of; the others are read when asked */
static const int ANNOUNCED_STATES[] = {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_CHECKED, ATK_STATE_FOCUSED};

/* What the program's thread keeps beside the rows: which control each row is,
 * the frames' panels and the row that has the focus */
struct A11yPublisher {
    bool built;
    std::vector<GLUI_Control *> controls; /* by row; null for the application, frames and labels */
    std::vector<int> label_rows;          /* by row: the row of the field's drawn label, -1 for none */
    std::vector<GLUI *> frame_panels;     /* by frame */
    std::vector<int> frame_rows;          /* by frame */
    int focused;                          /* row, -1 for none */
};
static A11yPublisher g_pub;

int a11y_row_of(const GLUI_Control *c)
{
    for (size_t i = 0; i < g_pub.controls.size(); ++i)
        if (g_pub.controls[i] == c)
            return static_cast<int>(i);
    return -1;
}

/* ---- a control's row ---- */

/* A label as a name: "Length:" is "Length" */
static std::string name_of_label(const std::string &label)
{
    size_t end = label.size();
    while (end > 0 && (label[end - 1] == ':' || label[end - 1] == ' '))
        --end;
    return label.substr(0, end);
}

static bool checkable(const GLUI_Control *c)
{
    return c->kind() == GLUI_KIND_CHECKBOX || c->kind() == GLUI_KIND_RADIOBUTTON;
}

static bool checked_now(const GLUI_Control *c)
{
    if (c->kind() == GLUI_KIND_CHECKBOX)
        return c->shown_int() != 0;
    if (c->kind() == GLUI_KIND_RADIOBUTTON)
        return c->parent() && c->parent()->shown_int() == c->index();
    return false;
}

/* An edit field disabled on its own shows a number the program writes (Count):
 * a GTK entry that is not editable, enabled and readable, outside the Tab order,
 * taking no writes. Under a disabled panel it is disabled with the panel. */
static bool display_field(const GLUI_Control *c)
{
    return c->kind() == GLUI_KIND_EDITTEXT && !c->enabled() && (!c->parent() || c->parent()->active());
}

/* A field's label drawn beside it: an object of its own */
static bool has_label_object(const GLUI_Control *c) { return c->is_field() && !c->label().empty(); }

static double value_now(const GLUI_Control *c)
{
    return c->data_type() == GLUI_DATA_INT ? c->shown_int() : static_cast<double>(c->shown_float());
}

static void fill_fixed(GLUI_Control *c, int parent, int frame, A11yFixed *f)
{
    f->what = OBJ_CONTROL;
    f->role = KIND_A11Y[c->kind()].role;
    f->layer = ATK_LAYER_WIDGET;
    f->parent = parent;
    f->frame = frame;
    f->name = name_of_label(c->label());
    f->has_value = c->kind() == GLUI_KIND_SPINNER;
    if (c->range())
        f->range = *c->range();
    f->has_text = c->is_field();
    f->attributes.assign(std::begin(ATTRIBUTES), std::end(ATTRIBUTES));
    for (const KindAction &a : ACTIONS)
        if (a.kind == c->kind())
            f->actions.push_back(a.action);
}

static void fill_live(GLUI_Control *c, int row, A11yLive *l)
{
    *l = A11yLive();
    const bool active = c->active();
    l->takes_input = active;
    l->states = a11y_bit(ATK_STATE_VISIBLE) | a11y_bit(ATK_STATE_SHOWING);
    if (active || display_field(c))
        l->states |= a11y_bit(ATK_STATE_ENABLED) | a11y_bit(ATK_STATE_SENSITIVE);
    if (active && KIND_A11Y[c->kind()].focusable)
        l->states |= a11y_bit(ATK_STATE_FOCUSABLE);
    if (row == g_pub.focused)
        l->states |= a11y_bit(ATK_STATE_FOCUSED);
    if (checkable(c))
        l->states |= a11y_bit(ATK_STATE_CHECKABLE) | (checked_now(c) ? a11y_bit(ATK_STATE_CHECKED) : 0);
    if (c->is_field())
        l->states |= a11y_bit(ATK_STATE_SINGLE_LINE) | (active ? a11y_bit(ATK_STATE_EDITABLE) : 0);
    if (c->kind() == GLUI_KIND_STATICTEXT)
        l->states |= a11y_bit(ATK_STATE_MULTI_LINE);
    if (c->kind() == GLUI_KIND_SEPARATOR)
        l->states |= a11y_bit(ATK_STATE_HORIZONTAL);
    l->value = value_now(c);
    std::strncpy(l->text, c->kind() == GLUI_KIND_STATICTEXT ? c->label().c_str() : c->text(), sizeof l->text - 1);
    const GLUI_Edit *e = glui_edit(c);
    l->caret = e && c->editing() ? e->caret : -1;
    l->select_from = e && c->editing() ? e->select_from : 0;
    l->select_to = e && c->editing() ? e->select_to : 0;
    l->placed = c->rect(GLUI_PART_MAIN, &l->rect[0], &l->rect[1], &l->rect[2], &l->rect[3]);
}

/* A field's drawn label as GTK's: enabled as its field, its text, where it is drawn */
static void fill_label_live(GLUI_Control *c, const A11yLive &field, A11yLive *l)
{
    *l = A11yLive();
    const uint64_t enabled = a11y_bit(ATK_STATE_ENABLED) | a11y_bit(ATK_STATE_SENSITIVE);
    l->states = a11y_bit(ATK_STATE_VISIBLE) | a11y_bit(ATK_STATE_SHOWING) | a11y_bit(ATK_STATE_MULTI_LINE) |
                (field.states & enabled);
    std::strncpy(l->text, c->label().c_str(), sizeof l->text - 1);
    l->caret = -1;
    l->placed = c->rect(GLUI_PART_LABEL, &l->rect[0], &l->rect[1], &l->rect[2], &l->rect[3]);
}

static bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

/* The events that take the bus from was to now, for row; a disabled control's
 * value, text and caret are a display's, read when asked and never announced. */
static void announce(A11yShared *s, int row, const A11yLive &was, const A11yLive &now, bool active)
{
    for (int state : ANNOUNCED_STATES)
        if (a11y_has(was, state) != a11y_has(now, state)) {
            A11yEvent e = {};
            e.kind = EV_STATE;
            e.row = row;
            e.detail = state;
            e.on = a11y_has(now, state);
            a11y_push_event_locked(s, e);
        }
    if (!active)
        return;
    const A11yFixed &f = s->rows[static_cast<size_t>(row)].fixed;
    if (f.has_text && std::strcmp(was.text, now.text) != 0) {
        A11yEvent e = {};
        e.kind = EV_TEXT;
        e.row = row;
        std::memcpy(e.before, was.text, sizeof e.before);
        std::memcpy(e.after, now.text, sizeof e.after);
        a11y_push_event_locked(s, e);
    }
    if (f.has_value && !same_number(was.value, now.value)) {
        A11yEvent e = {};
        e.kind = EV_VALUE;
        e.row = row;
        a11y_push_event_locked(s, e);
    }
    if (f.has_text && now.caret >= 0 && now.caret != was.caret) {
        A11yEvent e = {};
        e.kind = EV_CARET;
        e.row = row;
        e.detail = now.caret;
        a11y_push_event_locked(s, e);
    }
}

/* Row as the control shows it now, and its label's, and what the bus is to hear of the change. */
static void publish_row(int row)
{
    GLUI_Control *c = g_pub.controls[static_cast<size_t>(row)];
    A11yShared *s = a11y_shared();
    if (!c || s->state == A11Y_ENDED)
        return; /* no bus after all: nobody reads */
    const int label = g_pub.label_rows[static_cast<size_t>(row)];
    A11yLive now, label_now;
    fill_live(c, row, &now);
    if (label >= 0)
        fill_label_live(c, now, &label_now);
    pthread_mutex_lock(&s->lock);
    A11yLive &live = s->rows[static_cast<size_t>(row)].live;
    announce(s, row, live, now, c->active());
    live = now;
    if (label >= 0) {
        A11yLive &label_live = s->rows[static_cast<size_t>(label)].live;
        announce(s, label, label_live, label_now, false);
        label_live = label_now;
    }
    pthread_mutex_unlock(&s->lock);
}

static void publish_subtree(GLUI_Control *c)
{
    const int row = a11y_row_of(c);
    if (row >= 0)
        publish_row(row);
    for (GLUI_Control *child : c->children())
        publish_subtree(child);
}

/* The object with the keyboard focus: in a radio group, its chosen button */
static int focus_now()
{
    for (GLUI *glui : g_pub.frame_panels) {
        const GLUI_Control *c = glui ? glui_focus(glui) : nullptr;
        if (!c)
            continue;
        if (c->kind() == GLUI_KIND_RADIOGROUP)
            for (const GLUI_Control *b : c->children())
                if (b->index() == c->shown_int())
                    c = b;
        return a11y_row_of(c);
    }
    return -1;
}

/* The focus moved (or a radio group's choice, which moves it within the group):
 * the one that had it loses it first. */
static void follow_focus()
{
    const int now = focus_now();
    if (now == g_pub.focused)
        return;
    const int was = g_pub.focused;
    g_pub.focused = now;
    if (was >= 0)
        publish_row(was);
    if (now >= 0)
        publish_row(now);
}

static void on_change(GLUI_Change change, GLUI_Control *c)
{
    if (!g_pub.built)
        return;
    switch (change) {
    case GLUI_CHANGE_FOCUS:
        follow_focus();
        return;
    case GLUI_CHANGE_VALUE:
    case GLUI_CHANGE_ENABLED:
        publish_subtree(c); /* a radio group's buttons, a disabled panel's controls */
        if (c->kind() == GLUI_KIND_RADIOGROUP)
            follow_focus();
        return;
    default:
        break;
    }
    const int row = a11y_row_of(c);
    if (row >= 0)
        publish_row(row);
}

/* ---- the tree ---- */

static int add_row(A11yShared *s, GLUI_Control *c)
{
    s->rows.push_back(A11yRow());
    g_pub.controls.push_back(c);
    g_pub.label_rows.push_back(-1);
    return static_cast<int>(s->rows.size()) - 1;
}

/* The label of field c, drawn left of it: a child of parent just before the field's row */
static int add_label(A11yShared *s, GLUI_Control *c, int parent, int frame)
{
    const int row = add_row(s, nullptr);
    A11yFixed &f = s->rows[static_cast<size_t>(row)].fixed;
    f.what = OBJ_CONTROL;
    f.role = ATK_ROLE_LABEL;
    f.layer = ATK_LAYER_WIDGET;
    f.parent = parent;
    f.frame = frame;
    f.name = c->label();
    f.attributes.assign(std::begin(ATTRIBUTES), std::end(ATTRIBUTES));
    s->rows[static_cast<size_t>(parent)].fixed.children.push_back(row);
    return row;
}

static void add_controls(A11yShared *s, const std::vector<GLUI_Control *> &controls, int parent, int frame)
{
    for (GLUI_Control *c : controls) {
        const int label = has_label_object(c) ? add_label(s, c, parent, frame) : -1;
        const int row = add_row(s, c);
        fill_fixed(c, parent, frame, &s->rows[static_cast<size_t>(row)].fixed);
        s->rows[static_cast<size_t>(parent)].fixed.children.push_back(row);
        if (label >= 0) {
            /* as GTK's mnemonic label: the field is labelled by it, it labels the field */
            g_pub.label_rows[static_cast<size_t>(row)] = label;
            s->rows[static_cast<size_t>(label)].fixed.relations.push_back({ATK_RELATION_LABEL_FOR, row});
            s->rows[static_cast<size_t>(row)].fixed.relations.push_back({ATK_RELATION_LABELLED_BY, label});
        }
        add_controls(s, c->children(), row, frame);
    }
}

/* A radio button is one of its group: screen readers say "2 of 4". */
static void relate_radio_buttons(A11yShared *s)
{
    for (size_t row = 0; row < g_pub.controls.size(); ++row) {
        const GLUI_Control *c = g_pub.controls[row];
        if (!c || c->kind() != GLUI_KIND_RADIOBUTTON)
            continue;
        for (const GLUI_Control *other : c->parent()->children())
            s->rows[row].fixed.relations.push_back({ATK_RELATION_MEMBER_OF, a11y_row_of(other)});
    }
}

static void fill_frame(A11yFixed *f, const std::string &title)
{
    f->what = OBJ_FRAME;
    f->role = ATK_ROLE_FRAME;
    f->layer = ATK_LAYER_WINDOW;
    f->parent = 0;
    f->name = title;
    f->attributes.assign(std::begin(FRAME_ATTRIBUTES), std::end(FRAME_ATTRIBUTES));
}

void a11y_publish_tree(const std::string &app_name, const A11yFrameSpec *frames, int count)
{
    if (g_pub.built)
        return;
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    A11yFixed &app = s->rows[static_cast<size_t>(add_row(s, nullptr))].fixed;
    app.what = OBJ_APP;
    app.role = ATK_ROLE_APPLICATION;
    app.parent = app.frame = -1;
    app.name = app_name;
    for (int i = 0; i < count; ++i) {
        const int row = add_row(s, nullptr);
        fill_frame(&s->rows[static_cast<size_t>(row)].fixed, frames[i].title);
        s->rows[static_cast<size_t>(row)].fixed.frame = row;
        s->rows[0].fixed.children.push_back(row);
        g_pub.frame_panels.push_back(frames[i].glui);
        g_pub.frame_rows.push_back(row);
        if (frames[i].glui)
            add_controls(s, frames[i].glui->root()->children(), row, row);
    }
    relate_radio_buttons(s);
    pthread_mutex_unlock(&s->lock);
    g_pub.built = true;
    g_pub.focused = focus_now();
    for (size_t row = 0; row < g_pub.controls.size(); ++row)
        if (GLUI_Control *c = g_pub.controls[row]) {
            const int label = g_pub.label_rows[row];
            pthread_mutex_lock(&s->lock);
            fill_live(c, static_cast<int>(row), &s->rows[row].live);
            if (label >= 0)
                fill_label_live(c, s->rows[row].live, &s->rows[static_cast<size_t>(label)].live);
            pthread_mutex_unlock(&s->lock);
        }
    glui_listen_changes(on_change);
}

void a11y_publish_frame(int frame, const int *rect, const int *border, bool active)
{
    if (!g_pub.built || frame < 0 || frame >= static_cast<int>(g_pub.frame_rows.size()))
        return;
    const int row = g_pub.frame_rows[static_cast<size_t>(frame)];
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    A11yLive &live = s->rows[static_cast<size_t>(row)].live;
    const bool was_active = a11y_has(live, ATK_STATE_ACTIVE);
    live.states = a11y_bit(ATK_STATE_VISIBLE) | a11y_bit(ATK_STATE_SHOWING) | a11y_bit(ATK_STATE_ENABLED) |
                  a11y_bit(ATK_STATE_SENSITIVE) | a11y_bit(ATK_STATE_RESIZABLE) |
                  (active ? a11y_bit(ATK_STATE_ACTIVE) : 0);
    live.placed = rect != nullptr;
    if (rect)
        std::memcpy(live.rect, rect, sizeof live.rect);
    if (border)
        std::memcpy(live.border, border, sizeof live.border);
    else
        std::memset(live.border, 0, sizeof live.border);
    if (was_active != active) {
        A11yEvent e = {};
        e.kind = EV_WINDOW;
        e.row = row;
        e.on = active;
        a11y_push_event_locked(s, e);
    }
    pthread_mutex_unlock(&s->lock);
}

/* ---- writes from the bus ---- */

/* A number set from outside: as a user's commit of it. */
static void set_number(GLUI_Control *c, double v)
{
    if (c->data_type() != GLUI_DATA_INT) {
        c->user_set_float(static_cast<float>(v));
        return;
    }
    const double r = std::round(v);
    c->user_set_int(r <= INT_MIN ? INT_MIN : r >= INT_MAX ? INT_MAX : static_cast<int>(r));
}

static void apply(const A11yWrite &w)
{
    if (w.row < 0 || w.row >= static_cast<int>(g_pub.controls.size()))
        return;
    GLUI_Control *c = g_pub.controls[static_cast<size_t>(w.row)];
    if (!c)
        return;
    /* a field being edited goes on being edited with what was set, all selected (the
     * controls' commit from outside does that) */
    switch (w.kind) {
    case WRITE_VALUE:
        set_number(c, w.value);
        break;
    case WRITE_TEXT:
        c->user_commit_text(w.text);
        break;
    case WRITE_ACTION:
        if (w.op == OP_CLICK)
            c->user_click();
        else if (w.op == OP_ACTIVATE)
            glui_field_enter(c);
        else
            glui_step_spinner(c, w.op == OP_STEP_UP ? 1 : -1, false, c->editing());
        break;
    default:
        break;
    }
}

void a11y_apply_writes()
{
    /* taken first: a write's callback may end the program or ask for more */
    A11yWrite todo[A11Y_WRITES_MAX];
    int n = 0;
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    while (n < A11Y_WRITES_MAX && s->writes.pop(&todo[n]))
        ++n;
    s->writes_posted = false;
    pthread_mutex_unlock(&s->lock);
    for (int i = 0; i < n; ++i)
        apply(todo[i]);
}
