/*
 * The ATK interfaces of the objects: where each is (Component), what it does
 * (Action), a spinner's number (Value), a field's text (Text, EditableText).
 * Setting a value or text goes through the controls' user_* edits, as a
 * user's commit does; actions wait for the next dispatch, so that Quit's exit
 * does not come from inside a D-Bus reply. Every index and offset is any
 * peer's choice: checked against the control and its text before use
 * (glui_a11y_text_range.h says what a call out of range does).
 */
#include "glui_a11y_text_range.h"
#include "glui_a11y_tree.h"
#include "glui_parse.h"

#include <GL/freeglut.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

/* Actions waiting for the next dispatch */
enum { A11Y_MAX_PENDING = 16 };

/* Actions a control offers */
enum { OP_CLICK = 0, OP_STEP_UP = 1, OP_STEP_DOWN = 2 };

/* An action asked for, done at the next dispatch */
struct A11yPending {
    GLUI_Control *control;
    int op;
};

/* Actions asked for over the bus, done at the next dispatch */
struct A11yActions {
    A11yPending pending[A11Y_MAX_PENDING];
    int count;
};
static A11yActions g_actions;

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

static const A11yFrame *frame_of(const GLUI_Control *c)
{
    for (int i = 0; i < g_tree.frame_count; ++i)
        if (g_tree.frames[i].glui == c->glui())
            return &g_tree.frames[i];
    return nullptr;
}

static int window_of(const GLUI_Control *c)
{
    const A11yFrame *f = frame_of(c);
    return f ? f->window : 0;
}

/* Screen extents of an object; false for one not drawn yet. */
static bool screen_extents(A11yObject *o, int r[4])
{
    if (o->what == OBJ_FRAME) {
        if (!a11y_frame_there(g_tree.frames[o->frame]))
            return false;
        window_extents(g_tree.frames[o->frame].window, r);
        return true;
    }
    int win[4];
    if (o->what != OBJ_CONTROL || !o->control->rect(GLUI_PART_MAIN, &r[0], &r[1], &r[2], &r[3]))
        return false;
    const A11yFrame *f = frame_of(o->control);
    if (!f || f->window <= 0 || !a11y_frame_there(*f))
        return false;
    window_extents(f->window, win);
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
    if (!c || i < 0)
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

void a11y_run_pending()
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

bool a11y_actions_waiting() { return g_actions.count > 0; }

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
    const double v = a11y_value_now(c);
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

static void get_current_value(AtkValue *value, GValue *out) { put_double(out, a11y_value_now(control_of(value))); }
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

/* No text beside the number, as GTK's spin button: ATK drops the copy of a caller that asks
 * for the number alone (the bridge's CurrentValue), and the field's Text interface has it. */
static void get_value_and_text(AtkValue *value, gdouble *v, gchar **text)
{
    *v = a11y_value_now(control_of(value));
    if (text)
        *text = nullptr;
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

static gint length_of(const std::string &s) { return static_cast<gint>(s.size()); }

static gchar *slice(const std::string &s, A11yRange r)
{
    return g_strndup(s.c_str() + r.start, static_cast<gsize>(r.end - r.start));
}

static gchar *get_text(AtkText *text, gint start, gint end)
{
    const std::string s = text_of(text);
    return slice(s, a11y_read_range(length_of(s), start, end));
}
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
    const gint n = length_of(s);
    A11yRange r = {0, n};
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        r.start = a11y_clip_offset(n, offset);
        r.end = r.start < n ? r.start + 1 : n;
    }
    *start = r.start;
    *end = r.end;
    return slice(s, r);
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

/* Refused whole (nothing committed, the position left) unless the position is in the text
 * and the length within the string */
static void insert_text(AtkEditableText *text, const gchar *s, gint length, gint *position)
{
    std::string t = text_of(text);
    const size_t given = s ? std::strlen(s) : 0;
    int take = 0;
    if (given > static_cast<size_t>(G_MAXINT) ||
        !a11y_insert_span(length_of(t), *position, static_cast<int>(given), length, &take) || take == 0)
        return;
    t.insert(static_cast<size_t>(*position), s ? s : "", static_cast<size_t>(take));
    *position += take;
    set_text_contents(text, t.c_str());
}

/* Refused whole unless start..end lies in the text (end -1: its end) */
static void delete_text(AtkEditableText *text, gint start, gint end)
{
    std::string t = text_of(text);
    A11yRange r;
    if (!a11y_delete_range(length_of(t), start, end, &r) || r.start == r.end)
        return;
    t.erase(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start));
    set_text_contents(text, t.c_str());
}

static void editable_init(gpointer iface, gpointer)
{
    AtkEditableTextIface *e = static_cast<AtkEditableTextIface *>(iface);
    e->set_text_contents = set_text_contents;
    e->insert_text = insert_text;
    e->delete_text = delete_text;
}

/* ---- which type has which interface ---- */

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

void a11y_add_interfaces(int type, GType gtype)
{
    for (const InterfaceSpec &i : INTERFACES) {
        if (i.type != type)
            continue;
        const GInterfaceInfo info = {i.init, nullptr, nullptr};
        g_type_add_interface_static(gtype, i.iface(), &info);
    }
}
