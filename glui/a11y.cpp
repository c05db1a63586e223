/*
 * The accessible tree as ATK objects, handed to the desktop by the ATK
 * bridge (glui_a11y.h). One object per control, window and the application,
 * made when the bridge starts and kept until exit. Queries read the controls
 * as they are; changes are found by comparing the controls with what the
 * bridge was last told, so the toolkit itself carries no hooks. Setting a
 * value or text goes through the controls' user_* edits, as a user's commit
 * does; actions wait for the next dispatch, so that Quit's exit does not
 * come from inside a D-Bus reply.
 */
#include "glui_a11y.h"
#include "glui_a11y_bus.h"
#include "glui_clock.h"
#include "glui_draw.h"
#include "glui_parse.h"
#include "glui_window.h"
#include "glui_x11.h"

#include <GL/freeglut.h>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

/* Counts */
enum {
    A11Y_MAX_FRAMES = 9,     /* the viewer and every panel window */
    A11Y_MAX_LISTENERS = 96, /* the bridge's event hooks */
    A11Y_MAX_PENDING = 16,   /* actions waiting for the next dispatch */
    A11Y_MAX_ITERATIONS = 64 /* GLib dispatches per call: a flood of requests cannot hold the frame */
};
/* How often the controls are compared with what the bridge was told, seconds */
static const double A11Y_CHECK_PERIOD = 0.05;

/* What an accessible object stands for */
enum { OBJ_APP = 0, OBJ_FRAME = 1, OBJ_CONTROL = 2 };

/* The GObject types: each derives from its parent in TYPES and adds what INTERFACES lists for it */
enum {
    TYPE_BASE = 0,    /* the application: a node of the tree only */
    TYPE_WIDGET = 1,  /* on the screen: Component */
    TYPE_FRAME = 2,   /* a window: Window */
    TYPE_ACTION = 3,  /* checkbox, radio button, button: Action */
    TYPE_SPIN = 4,    /* Action, Value, Text, EditableText */
    TYPE_ENTRY = 5,   /* Text, EditableText */
    TYPE_COUNT = 6
};

/* Actions a control offers */
enum { OP_CLICK = 0, OP_STEP_UP = 1, OP_STEP_DOWN = 2 };

struct A11yObject {
    AtkObject parent;
    int what;              /* OBJ_* */
    int frame;             /* index in g_tree.frames for OBJ_FRAME */
    GLUI_Control *control; /* for OBJ_CONTROL */
};
struct A11yObjectClass {
    AtkObjectClass parent;
};

/* What the bridge was last told of a control */
struct A11yNode {
    GLUI_Control *control;
    A11yObject *obj;
    bool enabled;
    bool checked;
    double value;
    std::string text;
};

/* A window as a frame */
struct A11yFrame {
    GLUI *glui; /* its panel, null for the viewer */
    int window; /* GLUT id */
    A11yObject *obj;
    bool active;
};

/* An action asked for, done at the next dispatch */
struct A11yPending {
    GLUI_Control *control;
    int op;
};

/* An event hook the bridge asked for */
struct A11yListener {
    guint signal;
    gulong hook;
};

/* Whether the bridge runs, and what it is to publish once it starts */
struct A11yBridge {
    bool looked; /* the bus was looked for */
    bool up;     /* the bridge runs */
    std::string app_name;
    GLUI *panels[A11Y_MAX_FRAMES];
    int windows[A11Y_MAX_FRAMES];
    int panel_count;
};
static A11yBridge g_bridge;

/* The accessible objects, and what the bus was last told of them */
struct A11yTree {
    GType types[TYPE_COUNT];
    A11yObject *app;
    A11yFrame frames[A11Y_MAX_FRAMES];
    int frame_count;
    std::vector<A11yNode> nodes;
    A11yObject *focused;
    double checked_at; /* monotonic seconds of the last comparison */
};
static A11yTree g_tree;

/* Actions asked for over the bus, done at the next dispatch */
struct A11yActions {
    A11yPending pending[A11Y_MAX_PENDING];
    int count;
};
static A11yActions g_actions;

/* The bridge's event hooks */
struct A11yListeners {
    A11yListener hooks[A11Y_MAX_LISTENERS];
    int count;
};
static A11yListeners g_listeners;

/* How each kind of control shows: its role and its object's type */
struct KindA11y {
    AtkRole role;
    int type;
    bool focusable;
};
static const KindA11y KIND_A11Y[GLUI_KIND_COUNT] = {
    /* GLUI_KIND_ROOT */ {ATK_ROLE_PANEL, TYPE_WIDGET, false},
    /* GLUI_KIND_STATICTEXT */ {ATK_ROLE_LABEL, TYPE_WIDGET, false},
    /* GLUI_KIND_PANEL */ {ATK_ROLE_PANEL, TYPE_WIDGET, false},
    /* GLUI_KIND_RADIOGROUP */ {ATK_ROLE_PANEL, TYPE_WIDGET, false},
    /* GLUI_KIND_RADIOBUTTON */ {ATK_ROLE_RADIO_BUTTON, TYPE_ACTION, true},
    /* GLUI_KIND_CHECKBOX */ {ATK_ROLE_CHECK_BOX, TYPE_ACTION, true},
    /* GLUI_KIND_SPINNER */ {ATK_ROLE_SPIN_BUTTON, TYPE_SPIN, true},
    /* GLUI_KIND_SEPARATOR */ {ATK_ROLE_SEPARATOR, TYPE_WIDGET, false},
    /* GLUI_KIND_EDITTEXT */ {ATK_ROLE_TEXT, TYPE_ENTRY, true},
    /* GLUI_KIND_BUTTON */ {ATK_ROLE_PUSH_BUTTON, TYPE_ACTION, true},
};

/* The actions of a kind of control */
struct ActionSpec {
    GLUI_Kind kind;
    const char *name;
    const char *description;
    int op;
};
static const ActionSpec ACTIONS[] = {
    {GLUI_KIND_CHECKBOX, "toggle", "Ticks or clears the box", OP_CLICK},
    {GLUI_KIND_RADIOBUTTON, "click", "Chooses this one", OP_CLICK},
    {GLUI_KIND_BUTTON, "press", "Presses the button", OP_CLICK},
    {GLUI_KIND_SPINNER, "increment", "One step up", OP_STEP_UP},
    {GLUI_KIND_SPINNER, "decrement", "One step down", OP_STEP_DOWN},
};

static A11yObject *as_obj(gpointer p) { return reinterpret_cast<A11yObject *>(p); }

static GLUI_Control *control_of(gpointer p)
{
    A11yObject *o = as_obj(p);
    return o->what == OBJ_CONTROL ? o->control : nullptr;
}

/* ---- the tree ---- */

static A11yObject *object_of(const GLUI_Control *c)
{
    for (A11yNode &n : g_tree.nodes)
        if (n.control == c)
            return n.obj;
    return nullptr;
}

static const std::vector<GLUI_Control *> *children_of(A11yObject *o)
{
    if (o->what == OBJ_CONTROL)
        return &o->control->children();
    if (o->what == OBJ_FRAME && g_tree.frames[o->frame].glui)
        return &g_tree.frames[o->frame].glui->root()->children();
    return nullptr;
}

/* A label as a name: "Length:" is "Length" */
static std::string name_of_label(const std::string &label)
{
    size_t end = label.size();
    while (end > 0 && (label[end - 1] == ':' || label[end - 1] == ' '))
        --end;
    return label.substr(0, end);
}

static bool checked_now(const GLUI_Control *c)
{
    if (c->kind() == GLUI_KIND_CHECKBOX)
        return c->shown_int() != 0;
    if (c->kind() == GLUI_KIND_RADIOBUTTON)
        return c->parent() && c->parent()->shown_int() == c->index();
    return false;
}

static double value_now(const GLUI_Control *c)
{
    return c->data_type() == GLUI_DATA_INT ? c->shown_int() : static_cast<double>(c->shown_float());
}

static gint n_children(AtkObject *a)
{
    A11yObject *o = as_obj(a);
    if (o->what == OBJ_APP)
        return g_tree.frame_count;
    const std::vector<GLUI_Control *> *kids = children_of(o);
    return kids ? static_cast<gint>(kids->size()) : 0;
}

static AtkObject *ref_child(AtkObject *a, gint i)
{
    A11yObject *o = as_obj(a);
    AtkObject *child = nullptr;
    if (o->what == OBJ_APP) {
        if (i >= 0 && i < g_tree.frame_count)
            child = ATK_OBJECT(g_tree.frames[i].obj);
    } else if (const std::vector<GLUI_Control *> *kids = children_of(o)) {
        if (i >= 0 && i < static_cast<gint>(kids->size()))
            child = ATK_OBJECT(object_of((*kids)[static_cast<size_t>(i)]));
    }
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

static gint index_in_parent(AtkObject *a)
{
    A11yObject *o = as_obj(a);
    if (o->what == OBJ_FRAME)
        return o->frame;
    if (o->what != OBJ_CONTROL)
        return -1;
    const std::vector<GLUI_Control *> &kids = o->control->parent()->children();
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == o->control)
            return static_cast<gint>(i);
    return -1;
}

static AtkStateSet *ref_state_set(AtkObject *a)
{
    A11yObject *o = as_obj(a);
    AtkStateSet *set = atk_state_set_new();
    if (o->what == OBJ_APP)
        return set;
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (o->what == OBJ_FRAME) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
        atk_state_set_add_state(set, ATK_STATE_RESIZABLE);
        if (g_tree.frames[o->frame].active)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        return set;
    }
    const GLUI_Control *c = o->control;
    const bool active = c->active();
    if (active) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    }
    if (active && KIND_A11Y[c->kind()].focusable)
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (o == g_tree.focused)
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    if (c->kind() == GLUI_KIND_CHECKBOX || c->kind() == GLUI_KIND_RADIOBUTTON) {
        atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
        if (checked_now(c))
            atk_state_set_add_state(set, ATK_STATE_CHECKED);
    }
    if (c->is_field()) {
        atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
        atk_state_set_add_state(set, active ? ATK_STATE_EDITABLE : ATK_STATE_READ_ONLY);
    }
    if (c->kind() == GLUI_KIND_SEPARATOR)
        atk_state_set_add_state(set, ATK_STATE_HORIZONTAL);
    return set;
}

static void object_class_init(gpointer klass, gpointer)
{
    AtkObjectClass *k = ATK_OBJECT_CLASS(klass);
    k->get_n_children = n_children;
    k->ref_child = ref_child;
    k->get_index_in_parent = index_in_parent;
    k->ref_state_set = ref_state_set;
}

/* ---- Component: where it is ---- */

/* A GLUT window's inside on the screen: x, y, w, h. */
static void window_extents(int window, int r[4])
{
    const int previous = glutGetWindow();
    glutSetWindow(window);
    r[0] = glutGet(GLUT_WINDOW_X);
    r[1] = glutGet(GLUT_WINDOW_Y);
    r[2] = glutGet(GLUT_WINDOW_WIDTH);
    r[3] = glutGet(GLUT_WINDOW_HEIGHT);
    if (previous > 0)
        glutSetWindow(previous);
}

static int window_of(const GLUI_Control *c)
{
    for (int i = 0; i < g_tree.frame_count; ++i)
        if (g_tree.frames[i].glui == c->glui())
            return g_tree.frames[i].window;
    return 0;
}

/* Screen extents of an object; false for one not drawn yet. */
/* Whether X may be asked about the frame's window: a panel another client destroyed may not. */
static bool frame_there(const A11yFrame &f) { return !f.glui || !glui_window_lost(f.glui); }

static bool screen_extents(A11yObject *o, int r[4])
{
    if (o->what == OBJ_FRAME) {
        if (!frame_there(g_tree.frames[o->frame]))
            return false;
        window_extents(g_tree.frames[o->frame].window, r);
        return true;
    }
    int win[4];
    if (o->what != OBJ_CONTROL || !o->control->rect(GLUI_PART_MAIN, &r[0], &r[1], &r[2], &r[3]))
        return false;
    const int window = window_of(o->control);
    if (window <= 0 || glui_window_lost(o->control->glui()))
        return false;
    window_extents(window, win);
    r[0] += win[0];
    r[1] += win[1];
    return true;
}

static void get_extents(AtkComponent *component, gint *x, gint *y, gint *w, gint *h, AtkCoordType coords)
{
    A11yObject *o = as_obj(component);
    int r[4] = {0, 0, 0, 0};
    if (!screen_extents(o, r)) {
        *x = *y = *w = *h = 0;
        return;
    }
    int origin[4] = {0, 0, 0, 0};
    if (coords == ATK_XY_WINDOW && o->what == OBJ_CONTROL)
        window_extents(window_of(o->control), origin);
    else if (coords == ATK_XY_WINDOW)
        origin[0] = r[0], origin[1] = r[1];
    else if (coords == ATK_XY_PARENT && o->what == OBJ_CONTROL)
        screen_extents(as_obj(atk_object_get_parent(ATK_OBJECT(o))), origin);
    *x = r[0] - origin[0];
    *y = r[1] - origin[1];
    *w = r[2];
    *h = r[3];
}

static void component_init(gpointer iface, gpointer)
{
    static_cast<AtkComponentIface *>(iface)->get_extents = get_extents;
}

/* ---- Action ---- */

/* The i-th action of c, or null */
static const ActionSpec *action_of(const GLUI_Control *c, gint i)
{
    if (!c)
        return nullptr;
    for (const ActionSpec &a : ACTIONS)
        if (a.kind == c->kind() && i-- == 0)
            return &a;
    return nullptr;
}

static gboolean do_action(AtkAction *action, gint i)
{
    GLUI_Control *c = control_of(action);
    const ActionSpec *a = action_of(c, i);
    if (!a || !c->active() || g_actions.count == A11Y_MAX_PENDING)
        return FALSE;
    g_actions.pending[g_actions.count++] = {c, a->op};
    return TRUE;
}

static gint n_actions(AtkAction *action)
{
    gint n = 0;
    while (action_of(control_of(action), n))
        ++n;
    return n;
}

static const gchar *action_name(AtkAction *action, gint i)
{
    const ActionSpec *a = action_of(control_of(action), i);
    return a ? a->name : nullptr;
}

static const gchar *action_description(AtkAction *action, gint i)
{
    const ActionSpec *a = action_of(control_of(action), i);
    return a ? a->description : nullptr;
}

static void action_init(gpointer iface, gpointer)
{
    AtkActionIface *a = static_cast<AtkActionIface *>(iface);
    a->do_action = do_action;
    a->get_n_actions = n_actions;
    a->get_name = action_name;
    a->get_localized_name = action_name;
    a->get_description = action_description;
}

static void run_pending()
{
    /* taken first: an action's callback may end the program or ask for more */
    A11yPending todo[A11Y_MAX_PENDING];
    const int n = g_actions.count;
    std::memcpy(todo, g_actions.pending, sizeof todo);
    g_actions.count = 0;
    for (int i = 0; i < n; ++i) {
        GLUI_Control *c = todo[i].control;
        if (todo[i].op == OP_CLICK)
            c->user_click();
        else
            c->user_step(todo[i].op == OP_STEP_UP ? 1 : -1, false);
    }
}

/* ---- Value: a spinner's number ---- */

static double lowest(const GLUI_Control *c)
{
    if (c->limit_type() == GLUI_LIMIT_CLAMP)
        return c->limit_low();
    return c->data_type() == GLUI_DATA_INT ? INT_MIN : -static_cast<double>(FLT_MAX);
}

static double highest(const GLUI_Control *c)
{
    if (c->limit_type() == GLUI_LIMIT_CLAMP)
        return c->limit_high();
    return c->data_type() == GLUI_DATA_INT ? INT_MAX : static_cast<double>(FLT_MAX);
}

/* The step the spinner's up button takes from its value: what increment does */
static double step_of(const GLUI_Control *c)
{
    const double v = value_now(c);
    const bool whole = c->data_type() == GLUI_DATA_INT;
    const double step = std::fabs(glui_spin_step(v, 1, false, c->step_reach(), whole) - v);
    if (!(step > 0.0))
        return whole ? 1.0 : 0.0;
    /* a step is a power of ten: the float value's rounding is not part of it */
    const double snapped = std::pow(10.0, std::round(std::log10(step)));
    return whole && snapped < 1.0 ? 1.0 : snapped;
}

/* A number set from outside: as a user's commit of it, refused when not finite. */
static bool set_number(GLUI_Control *c, double v)
{
    if (!std::isfinite(v))
        return false;
    if (c->data_type() != GLUI_DATA_INT)
        return c->user_set_float(static_cast<float>(v));
    const double r = std::round(v);
    return c->user_set_int(r <= INT_MIN ? INT_MIN : r >= INT_MAX ? INT_MAX : static_cast<int>(r));
}

static void put_double(GValue *out, double v)
{
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, v);
}

static void get_current_value(AtkValue *value, GValue *out) { put_double(out, value_now(control_of(value))); }
static void get_maximum_value(AtkValue *value, GValue *out) { put_double(out, highest(control_of(value))); }
static void get_minimum_value(AtkValue *value, GValue *out) { put_double(out, lowest(control_of(value))); }
static void get_minimum_increment(AtkValue *value, GValue *out) { put_double(out, step_of(control_of(value))); }

static gboolean set_current_value(AtkValue *value, const GValue *in)
{
    GValue d = G_VALUE_INIT;
    g_value_init(&d, G_TYPE_DOUBLE);
    const bool ok = g_value_transform(in, &d) && set_number(control_of(value), g_value_get_double(&d));
    g_value_unset(&d);
    return ok;
}

static void get_value_and_text(AtkValue *value, gdouble *v, gchar **text)
{
    const GLUI_Control *c = control_of(value);
    *v = value_now(c);
    if (text)
        *text = g_strdup(c->text());
}

static AtkRange *get_range(AtkValue *value)
{
    const GLUI_Control *c = control_of(value);
    return atk_range_new(lowest(c), highest(c), nullptr);
}

static gdouble get_increment(AtkValue *value) { return step_of(control_of(value)); }
static void set_value(AtkValue *value, gdouble v) { set_number(control_of(value), v); }

static void value_init(gpointer iface, gpointer)
{
    AtkValueIface *v = static_cast<AtkValueIface *>(iface);
    v->get_current_value = get_current_value;
    v->get_maximum_value = get_maximum_value;
    v->get_minimum_value = get_minimum_value;
    v->get_minimum_increment = get_minimum_increment;
    v->set_current_value = set_current_value;
    v->get_value_and_text = get_value_and_text;
    v->get_range = get_range;
    v->get_increment = get_increment;
    v->set_value = set_value;
}

/* ---- Text: a field's text as shown (or as typed while it is edited); ASCII ---- */

static std::string text_of(gpointer p)
{
    const GLUI_Control *c = control_of(p);
    return c ? std::string(c->text()) : std::string();
}

/* [start, end) of s, end -1 for its end, both kept inside it */
static gchar *slice(const std::string &s, gint start, gint end)
{
    const gint n = static_cast<gint>(s.size());
    if (end < 0 || end > n)
        end = n;
    if (start < 0)
        start = 0;
    if (start > end)
        start = end;
    return g_strndup(s.c_str() + start, static_cast<gsize>(end - start));
}

static gchar *get_text(AtkText *text, gint start, gint end) { return slice(text_of(text), start, end); }
static gint character_count(AtkText *text) { return static_cast<gint>(text_of(text).size()); }
static gint caret_offset(AtkText *text) { return character_count(text); }

static gunichar character_at(AtkText *text, gint offset)
{
    const std::string s = text_of(text);
    return offset >= 0 && offset < static_cast<gint>(s.size()) ? static_cast<gunichar>(s[static_cast<size_t>(offset)])
                                                               : 0;
}

/* A character, or else the whole text: one line and one word of digits */
static gchar *string_at(AtkText *text, gint offset, AtkTextGranularity granularity, gint *start, gint *end)
{
    const std::string s = text_of(text);
    const gint n = static_cast<gint>(s.size());
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        *start = offset < 0 ? 0 : offset > n ? n : offset;
        *end = *start < n ? *start + 1 : n;
    } else {
        *start = 0;
        *end = n;
    }
    return slice(s, *start, *end);
}

static gchar *text_at(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end)
{
    return string_at(text, offset,
                     boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR : ATK_TEXT_GRANULARITY_LINE, start,
                     end);
}

static void text_init(gpointer iface, gpointer)
{
    AtkTextIface *t = static_cast<AtkTextIface *>(iface);
    t->get_text = get_text;
    t->get_character_count = character_count;
    t->get_caret_offset = caret_offset;
    t->get_character_at_offset = character_at;
    t->get_string_at_offset = string_at;
    t->get_text_at_offset = text_at;
}

/* ---- EditableText: a commit of the whole new text, refused as a user's would be ---- */

static void set_text_contents(AtkEditableText *text, const gchar *s)
{
    if (GLUI_Control *c = control_of(text))
        c->user_commit_text(s ? s : "");
}

static void insert_text(AtkEditableText *text, const gchar *s, gint length, gint *position)
{
    std::string t = text_of(text);
    const gint at = *position < 0 ? 0 : *position > static_cast<gint>(t.size()) ? static_cast<gint>(t.size()) : *position;
    const size_t n = s ? (length < 0 ? std::strlen(s) : static_cast<size_t>(length)) : 0;
    t.insert(static_cast<size_t>(at), s ? s : "", n);
    *position = at + static_cast<gint>(n);
    set_text_contents(text, t.c_str());
}

static void delete_text(AtkEditableText *text, gint start, gint end)
{
    const std::string t = text_of(text);
    gchar *head = slice(t, 0, start), *tail = slice(t, end, -1);
    const std::string joined = std::string(head) + tail;
    g_free(head);
    g_free(tail);
    set_text_contents(text, joined.c_str());
}

static void editable_init(gpointer iface, gpointer)
{
    AtkEditableTextIface *e = static_cast<AtkEditableTextIface *>(iface);
    e->set_text_contents = set_text_contents;
    e->insert_text = insert_text;
    e->delete_text = delete_text;
}

/* ---- the types ---- */

struct InterfaceSpec {
    int type; /* TYPE_* */
    GType (*iface)();
    GInterfaceInitFunc init;
};
static const InterfaceSpec INTERFACES[] = {
    {TYPE_WIDGET, atk_component_get_type, component_init}, {TYPE_FRAME, atk_window_get_type, nullptr},
    {TYPE_ACTION, atk_action_get_type, action_init},       {TYPE_SPIN, atk_action_get_type, action_init},
    {TYPE_SPIN, atk_value_get_type, value_init},           {TYPE_SPIN, atk_text_get_type, text_init},
    {TYPE_SPIN, atk_editable_text_get_type, editable_init}, {TYPE_ENTRY, atk_text_get_type, text_init},
    {TYPE_ENTRY, atk_editable_text_get_type, editable_init},
};
/* Each type's name and the type it derives from */
struct TypeSpec {
    const char *name;
    int parent; /* TYPE_*, -1 for AtkObject */
};
static const TypeSpec TYPES[TYPE_COUNT] = {
    {"GluiAccessible", -1},          {"GluiAccessibleWidget", TYPE_BASE}, {"GluiAccessibleFrame", TYPE_WIDGET},
    {"GluiAccessibleAction", TYPE_WIDGET}, {"GluiAccessibleSpin", TYPE_WIDGET}, {"GluiAccessibleEntry", TYPE_WIDGET},
};

static void register_types()
{
    for (int t = 0; t < TYPE_COUNT; ++t) {
        const GType parent = TYPES[t].parent < 0 ? ATK_TYPE_OBJECT : g_tree.types[TYPES[t].parent];
        g_tree.types[t] = g_type_register_static_simple(
            parent, TYPES[t].name, sizeof(A11yObjectClass), t == TYPE_BASE ? object_class_init : nullptr,
            sizeof(A11yObject), nullptr, static_cast<GTypeFlags>(0));
        for (const InterfaceSpec &i : INTERFACES) {
            if (i.type != t)
                continue;
            const GInterfaceInfo info = {i.init, nullptr, nullptr};
            g_type_add_interface_static(g_tree.types[t], i.iface(), &info);
        }
    }
}

static A11yObject *new_object(int type, int what, AtkRole role, const std::string &name, A11yObject *parent)
{
    A11yObject *o = as_obj(g_object_new(g_tree.types[type], nullptr));
    o->what = what;
    o->frame = -1;
    o->control = nullptr;
    atk_object_set_role(ATK_OBJECT(o), role);
    atk_object_set_name(ATK_OBJECT(o), name.c_str());
    if (parent)
        atk_object_set_parent(ATK_OBJECT(o), ATK_OBJECT(parent));
    return o;
}

static void add_controls(const std::vector<GLUI_Control *> &controls, A11yObject *parent)
{
    for (GLUI_Control *c : controls) {
        const KindA11y &k = KIND_A11Y[c->kind()];
        A11yObject *o = new_object(k.type, OBJ_CONTROL, k.role, name_of_label(c->label()), parent);
        o->control = c;
        g_tree.nodes.push_back({c, o, c->active(), checked_now(c), value_now(c), c->text()});
        add_controls(c->children(), o);
    }
}

/* A radio button is one of its group: screen readers say "2 of 4". */
static void relate_radio_buttons()
{
    for (A11yNode &n : g_tree.nodes) {
        if (n.control->kind() != GLUI_KIND_RADIOBUTTON)
            continue;
        for (const GLUI_Control *other : n.control->parent()->children())
            atk_object_add_relationship(ATK_OBJECT(n.obj), ATK_RELATION_MEMBER_OF, ATK_OBJECT(object_of(other)));
    }
}

static void add_frame(GLUI *glui, int window)
{
    if (window <= 0 || g_tree.frame_count == A11Y_MAX_FRAMES)
        return;
    A11yFrame &f = g_tree.frames[g_tree.frame_count];
    f.glui = glui;
    f.window = window;
    f.active = false;
    f.obj = new_object(TYPE_FRAME, OBJ_FRAME, ATK_ROLE_FRAME, frame_there(f) ? glui_x11_window_title(window) : "",
                       g_tree.app);
    f.obj->frame = g_tree.frame_count++;
    if (glui)
        add_controls(glui->root()->children(), f.obj);
}

static void build_tree()
{
    g_tree.app = new_object(TYPE_BASE, OBJ_APP, ATK_ROLE_APPLICATION, g_bridge.app_name, nullptr);
    add_frame(nullptr, g_bridge.panels[0]->main_gfx_window());
    for (int i = 0; i < g_bridge.panel_count; ++i)
        add_frame(g_bridge.panels[i], g_bridge.windows[i]);
    relate_radio_buttons();
}

/* ---- the bridge's view of the toolkit (AtkUtil) ---- */

static AtkObject *util_root() { return ATK_OBJECT(g_tree.app); }
static const gchar *util_toolkit_name() { return "glui"; }
static const gchar *util_toolkit_version() { return "1.00"; }

/* "Toolkit:Type:signal": an emission hook on that signal of that type; 0 when there is none. */
static guint util_add_listener(GSignalEmissionHook listener, const gchar *event_type)
{
    gchar **parts = g_strsplit(event_type ? event_type : "", ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3 && g_listeners.count < A11Y_MAX_LISTENERS) {
        const GType type = g_type_from_name(parts[1]);
        const guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            A11yListener &l = g_listeners.hooks[g_listeners.count++];
            l.signal = signal;
            l.hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
            id = static_cast<guint>(g_listeners.count);
        }
    }
    g_strfreev(parts);
    return id;
}

static void util_remove_listener(guint id)
{
    if (id == 0 || id > static_cast<guint>(g_listeners.count))
        return;
    A11yListener &l = g_listeners.hooks[id - 1];
    if (l.hook)
        g_signal_remove_emission_hook(l.signal, l.hook);
    l.hook = 0;
}

static void install_util()
{
    AtkUtilClass *u = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    u->get_root = util_root;
    u->get_toolkit_name = util_toolkit_name;
    u->get_toolkit_version = util_toolkit_version;
    u->add_global_event_listener = util_add_listener;
    u->remove_global_event_listener = util_remove_listener;
}

/* ---- telling the bus what changed ---- */

static void set_focused(A11yObject *o)
{
    if (o == g_tree.focused)
        return;
    A11yObject *old = g_tree.focused;
    g_tree.focused = o;
    if (old)
        atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_FOCUSED, FALSE);
    if (o)
        atk_object_notify_state_change(ATK_OBJECT(o), ATK_STATE_FOCUSED, TRUE);
}

/* The object with the keyboard focus: in a radio group, its chosen button */
static A11yObject *focus_now()
{
    for (int i = 0; i < g_tree.frame_count; ++i) {
        const GLUI *glui = g_tree.frames[i].glui;
        const GLUI_Control *c = glui ? glui_focus(glui) : nullptr;
        if (!c)
            continue;
        if (c->kind() == GLUI_KIND_RADIOGROUP)
            for (const GLUI_Control *b : c->children())
                if (b->index() == c->shown_int())
                    c = b;
        return object_of(c);
    }
    return nullptr;
}

static void check_frames()
{
    for (int i = 0; i < g_tree.frame_count; ++i) {
        A11yFrame &f = g_tree.frames[i];
        const bool active = frame_there(f) && glui_x11_focus(f.window) == GLUI_FOCUS_HERE;
        if (active == f.active)
            continue;
        f.active = active;
        atk_object_notify_state_change(ATK_OBJECT(f.obj), ATK_STATE_ACTIVE, active);
        g_signal_emit_by_name(f.obj, active ? "activate" : "deactivate");
    }
}

static void check_node(A11yNode &n)
{
    const GLUI_Control *c = n.control;
    AtkObject *o = ATK_OBJECT(n.obj);
    const bool enabled = c->active();
    if (enabled != n.enabled) {
        n.enabled = enabled;
        atk_object_notify_state_change(o, ATK_STATE_ENABLED, enabled);
        atk_object_notify_state_change(o, ATK_STATE_SENSITIVE, enabled);
    }
    const bool checked = checked_now(c);
    if (checked != n.checked) {
        n.checked = checked;
        atk_object_notify_state_change(o, ATK_STATE_CHECKED, checked);
    }
    /* a disabled field is a display (Count ticks every frame): read when asked, never announced */
    if (!c->is_field() || !enabled)
        return;
    if (n.text != c->text()) {
        const std::string now = c->text();
        g_signal_emit_by_name(o, "text-remove", 0, static_cast<gint>(n.text.size()), n.text.c_str());
        g_signal_emit_by_name(o, "text-insert", 0, static_cast<gint>(now.size()), now.c_str());
        n.text = now;
    }
    const double v = value_now(c);
    if (c->kind() == GLUI_KIND_SPINNER && !(v == n.value || (std::isnan(v) && std::isnan(n.value)))) {
        n.value = v;
        g_object_notify(G_OBJECT(o), "accessible-value");
        g_signal_emit_by_name(o, "value-changed", v, c->text());
    }
}

static void check_changes()
{
    check_frames();
    set_focused(focus_now());
    for (A11yNode &n : g_tree.nodes)
        check_node(n);
}

/* ---- the hooks ---- */

void glui_a11y_set_app_name(const char *name) { g_bridge.app_name = name ? name : ""; }

void glui_a11y_add_panel(GLUI *glui, int glut_window)
{
    if (g_bridge.looked || g_bridge.panel_count == A11Y_MAX_FRAMES - 1)
        return; /* the tree is made once, with the panels there are at the first dispatch */
    g_bridge.panels[g_bridge.panel_count] = glui;
    g_bridge.windows[g_bridge.panel_count++] = glut_window;
}

static void start()
{
    g_bridge.looked = true;
    if (g_bridge.panel_count == 0 || !glui_a11y_bus_present())
        return;
    if (g_bridge.app_name.empty())
        g_bridge.app_name = g_get_prgname() ? g_get_prgname() : "glui";
    g_set_prgname(g_bridge.app_name.c_str());
    register_types();
    install_util();
    build_tree();
    g_bridge.up = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
}

void glui_a11y_dispatch()
{
    if (!g_bridge.looked)
        start();
    if (!g_bridge.up)
        return;
    for (int i = 0; i < A11Y_MAX_ITERATIONS && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    run_pending();
    const double now = glui_seconds();
    if (now - g_tree.checked_at >= A11Y_CHECK_PERIOD) {
        g_tree.checked_at = now;
        check_changes();
    }
}

int glui_a11y_fd()
{
    if (!g_bridge.up)
        return -1;
    DBusConnection *bus = atspi_get_a11y_bus();
    int fd = -1;
    return bus && dbus_connection_get_unix_fd(bus, &fd) ? fd : -1;
}

bool glui_a11y_ready()
{
    if (!g_bridge.up)
        return false;
    DBusConnection *bus = atspi_get_a11y_bus();
    return g_actions.count > 0 || g_main_context_pending(nullptr) ||
           (bus && dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS);
}
