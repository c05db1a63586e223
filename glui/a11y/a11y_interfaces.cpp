/*
 * The ATK interfaces of the objects, answered from their rows on the bus
 * thread: where each is (Component), what it does (Action), a spinner's
 * number (Value), a field's text (Text, EditableText). A value, a text or an
 * action asked for is handed to the program's thread, which applies it as a
 * user's edit; the row takes what the edit will show at once, so that a
 * reader who reads it back finds it, and the panel republishes it when the
 * edit is done. Every index and offset is any peer's choice: checked against
 * the control and its text before use (glui_a11y_text_range.h says what a
 * call out of range does).
 */
#include "glui_a11y_text_range.h"
#include "glui_a11y_tree.h"
#include "glui_parse.h"
#include "glui_range.h"

#include <cmath>
#include <cstring>
#include <string>

/* ---- Component: where it is ---- */

/* The rects of a row, its window's inside on the screen and its parent's, under one lock */
struct Placement {
    bool placed, frame_placed, parent_placed;
    int rect[4], border[4], frame[4], parent[4];
};

static void place_of(int row, Placement *p)
{
    A11yShared *s = a11y_shared();
    const A11yFixed &f = s->rows[static_cast<size_t>(row)].fixed;
    pthread_mutex_lock(&s->lock);
    const A11yLive &l = s->rows[static_cast<size_t>(row)].live;
    p->placed = l.placed;
    std::memcpy(p->rect, l.rect, sizeof p->rect);
    std::memcpy(p->border, l.border, sizeof p->border);
    p->frame_placed = f.frame >= 0 && s->rows[static_cast<size_t>(f.frame)].live.placed;
    if (p->frame_placed)
        std::memcpy(p->frame, s->rows[static_cast<size_t>(f.frame)].live.rect, sizeof p->frame);
    p->parent_placed = f.parent >= 0 && s->rows[static_cast<size_t>(f.parent)].live.placed;
    if (p->parent_placed)
        std::memcpy(p->parent, s->rows[static_cast<size_t>(f.parent)].live.rect, sizeof p->parent);
    pthread_mutex_unlock(&s->lock);
}

static void get_extents(AtkComponent *component, gint *x, gint *y, gint *w, gint *h, AtkCoordType coords)
{
    const A11yFixed &f = fixed_of(component);
    Placement p;
    place_of(row_of(component), &p);
    *x = *y = *w = *h = 0;
    if (!p.placed || (f.what == OBJ_CONTROL && !p.frame_placed))
        return;
    int screen[4] = {p.rect[0], p.rect[1], p.rect[2], p.rect[3]};
    if (f.what == OBJ_CONTROL) {
        screen[0] += p.frame[0];
        screen[1] += p.frame[1];
    }
    int origin[2] = {0, 0};
    if (f.what == OBJ_FRAME) {
        /* as GTK's: the window manager's frame included, placed from the window's inside */
        origin[0] = coords == ATK_XY_SCREEN ? 0 : screen[0];
        origin[1] = coords == ATK_XY_SCREEN ? 0 : screen[1];
        screen[0] -= p.border[0];
        screen[1] -= p.border[2];
        screen[2] += p.border[0] + p.border[1];
        screen[3] += p.border[2] + p.border[3];
    } else if (coords == ATK_XY_WINDOW) {
        origin[0] = p.frame[0], origin[1] = p.frame[1];
    } else if (coords == ATK_XY_PARENT && f.parent == f.frame) {
        origin[0] = p.frame[0], origin[1] = p.frame[1];
    } else if (coords == ATK_XY_PARENT && p.parent_placed) {
        origin[0] = p.frame[0] + p.parent[0], origin[1] = p.frame[1] + p.parent[1];
    }
    *x = screen[0] - origin[0];
    *y = screen[1] - origin[1];
    *w = screen[2];
    *h = screen[3];
}

static AtkLayer get_layer(AtkComponent *component) { return static_cast<AtkLayer>(fixed_of(component).layer); }

static void component_init(gpointer iface, gpointer)
{
    AtkComponentIface *c = static_cast<AtkComponentIface *>(iface);
    c->get_extents = get_extents;
    c->get_layer = get_layer;
}

/* ---- handing a write over ---- */

/* A write of row, when its control takes input; under the lock. */
static bool hand_over(A11yShared *s, const A11yWrite &w)
{
    return s->rows[static_cast<size_t>(w.row)].live.takes_input && a11y_hand_over_locked(s, w);
}

/* ---- Action ---- */

static const A11yAction *action_of(AtkAction *action, gint i)
{
    const std::vector<A11yAction> &actions = fixed_of(action).actions;
    return i >= 0 && i < static_cast<gint>(actions.size()) ? &actions[static_cast<size_t>(i)] : nullptr;
}

static gboolean do_action(AtkAction *action, gint i)
{
    const A11yAction *a = action_of(action, i);
    if (!a)
        return FALSE;
    A11yWrite w = {};
    w.kind = WRITE_ACTION;
    w.row = row_of(action);
    w.op = a->op;
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    const bool ok = hand_over(s, w);
    pthread_mutex_unlock(&s->lock);
    return ok;
}

static gint n_actions(AtkAction *action) { return static_cast<gint>(fixed_of(action).actions.size()); }

static const gchar *action_name(AtkAction *action, gint i)
{
    const A11yAction *a = action_of(action, i);
    return a ? a->name : nullptr;
}

static const gchar *action_description(AtkAction *action, gint i)
{
    const A11yAction *a = action_of(action, i);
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

/* ---- Value: a spinner's number ---- */

/* The step the spinner's up button takes from v: what increment does */
static double step_of(const A11yFixed &f, double v)
{
    const double step = std::fabs(f.range.step(v, 1, false) - v);
    if (!(step > 0.0))
        return f.range.whole ? 1.0 : 0.0;
    /* a step is a power of ten: the float value's rounding is not part of it */
    const double snapped = std::pow(10.0, std::round(std::log10(step)));
    return f.range.whole && snapped < 1.0 ? 1.0 : snapped;
}

/* The row shows number v as the field will once the write is applied; under the lock. */
static void show_number(const A11yFixed &f, A11yLive *l, double v)
{
    l->value = v;
    glui_format_number(v, f.range.whole, l->text, sizeof l->text);
    l->caret = l->caret >= 0 ? static_cast<int>(std::strlen(l->text)) : -1;
    l->select_from = l->select_to = 0;
}

/* A number set from outside: refused when not finite, else kept as the field keeps it. */
static bool set_number(gpointer obj, double v)
{
    if (!std::isfinite(v))
        return false;
    const A11yFixed &f = fixed_of(obj);
    const double kept = f.range.clamp(v);
    A11yWrite w = {};
    w.kind = WRITE_VALUE;
    w.row = row_of(obj);
    w.value = kept;
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    const bool ok = hand_over(s, w);
    if (ok)
        show_number(f, &s->rows[static_cast<size_t>(w.row)].live, kept);
    pthread_mutex_unlock(&s->lock);
    return ok;
}

static void put_double(GValue *out, double v)
{
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, v);
}

static void get_current_value(AtkValue *value, GValue *out) { put_double(out, live_of(value).value); }
static void get_maximum_value(AtkValue *value, GValue *out) { put_double(out, fixed_of(value).range.highest()); }
static void get_minimum_value(AtkValue *value, GValue *out) { put_double(out, fixed_of(value).range.lowest()); }
static gdouble get_increment(AtkValue *value) { return step_of(fixed_of(value), live_of(value).value); }
static void get_minimum_increment(AtkValue *value, GValue *out) { put_double(out, get_increment(value)); }

static gboolean set_current_value(AtkValue *value, const GValue *in)
{
    if (!in || !G_IS_VALUE(in) || !g_value_type_transformable(G_VALUE_TYPE(in), G_TYPE_DOUBLE))
        return FALSE;
    GValue d = G_VALUE_INIT;
    g_value_init(&d, G_TYPE_DOUBLE);
    const bool ok = g_value_transform(in, &d) && set_number(value, g_value_get_double(&d));
    g_value_unset(&d);
    return ok;
}

/* No text beside the number, as GTK's spin button: ATK drops the copy of a caller that asks
 * for the number alone (the bridge's CurrentValue), and the field's Text interface has it. */
static void get_value_and_text(AtkValue *value, gdouble *v, gchar **text)
{
    if (v)
        *v = live_of(value).value;
    if (text)
        *text = nullptr;
}

static AtkRange *get_range(AtkValue *value)
{
    const A11yFixed &f = fixed_of(value);
    return atk_range_new(f.range.lowest(), f.range.highest(), nullptr);
}

static void set_value(AtkValue *value, gdouble v) { set_number(value, v); }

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

static std::string text_of(gpointer p) { return live_of(p).text; }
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
static gint character_count(AtkText *text) { return length_of(text_of(text)); }

static gint caret_offset(AtkText *text)
{
    const A11yLive l = live_of(text);
    const gint n = static_cast<gint>(std::strlen(l.text));
    return l.caret < 0 ? n : a11y_clip_offset(n, l.caret);
}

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

static gint n_selections(AtkText *text)
{
    const A11yLive l = live_of(text);
    return l.select_to > l.select_from ? 1 : 0;
}

static gchar *get_selection(AtkText *text, gint i, gint *start, gint *end)
{
    const A11yLive l = live_of(text);
    const std::string s = l.text;
    *start = *end = 0;
    if (i != 0 || l.select_to <= l.select_from)
        return nullptr;
    const A11yRange r = a11y_read_range(length_of(s), l.select_from, l.select_to);
    *start = r.start;
    *end = r.end;
    return slice(s, r);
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
    t->get_n_selections = n_selections;
    t->get_selection = get_selection;
}

/* ---- EditableText: a commit of the whole new text, refused whole as the field refuses it ---- */

/* A text set from outside: handed over when it is a number the field takes
 * (glui_number_text: a comma is the point), the row showing the value it
 * makes; refused otherwise, the field (and the row) as they were. */
static void set_text_contents(AtkEditableText *text, const gchar *s)
{
    const A11yFixed &f = fixed_of(text);
    A11yWrite w = {};
    w.kind = WRITE_TEXT;
    w.row = row_of(text);
    double v;
    if (!s || std::strlen(s) >= GLUI_TEXT_MAX || !glui_number_text(s, w.text, sizeof w.text) ||
        !glui_parse_number(w.text, f.range.whole, &v))
        return;
    A11yShared *sh = a11y_shared();
    pthread_mutex_lock(&sh->lock);
    if (hand_over(sh, w))
        show_number(f, &sh->rows[static_cast<size_t>(w.row)].live, f.range.clamp(v));
    pthread_mutex_unlock(&sh->lock);
}

/* Refused whole (nothing committed, the position left) unless the position is in the text
 * and the length within the string; a string longer than a field holds is refused too */
static void insert_text(AtkEditableText *text, const gchar *s, gint length, gint *position)
{
    std::string t = text_of(text);
    const size_t given = s ? strnlen(s, GLUI_TEXT_MAX) : 0;
    int take = 0;
    if (!position || given == GLUI_TEXT_MAX ||
        !a11y_insert_span(length_of(t), *position, static_cast<int>(given), length, &take) || take == 0)
        return;
    t.insert(static_cast<size_t>(*position), s, static_cast<size_t>(take));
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
    {TYPE_SPIN, atk_editable_text_get_type, editable_init}, {TYPE_ENTRY, atk_action_get_type, action_init},
    {TYPE_ENTRY, atk_text_get_type, text_init},            {TYPE_ENTRY, atk_editable_text_get_type, editable_init},
    {TYPE_LABEL, atk_text_get_type, text_init},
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
