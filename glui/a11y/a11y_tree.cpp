/*
 * The accessible tree: one ATK object for the application, each window and
 * each control, made when the bridge starts and kept until exit. Queries read
 * the controls as they are; the roles and states follow each kind of control.
 */
#include "glui_a11y_tree.h"
#include "glui_x11.h"

A11yTree g_tree;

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

/* ---- the objects' answers as a node of the tree ---- */

A11yObject *a11y_object_of(const GLUI_Control *c)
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

bool a11y_checked_now(const GLUI_Control *c)
{
    if (c->kind() == GLUI_KIND_CHECKBOX)
        return c->shown_int() != 0;
    if (c->kind() == GLUI_KIND_RADIOBUTTON)
        return c->parent() && c->parent()->shown_int() == c->index();
    return false;
}

double a11y_value_now(const GLUI_Control *c)
{
    return c->data_type() == GLUI_DATA_INT ? c->shown_int() : static_cast<double>(c->shown_float());
}

bool a11y_frame_there(const A11yFrame &f) { return !f.glui || !glui_x11_lost(f.lost_slot); }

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
            child = ATK_OBJECT(a11y_object_of((*kids)[static_cast<size_t>(i)]));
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
        if (a11y_checked_now(c))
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

/* ---- the types and the objects ---- */

/* Each type's name and the type it derives from */
struct TypeSpec {
    const char *name;
    int parent; /* TYPE_*, -1 for AtkObject */
};
static const TypeSpec TYPES[TYPE_COUNT] = {
    {"GluiAccessible", -1},          {"GluiAccessibleWidget", TYPE_BASE}, {"GluiAccessibleFrame", TYPE_WIDGET},
    {"GluiAccessibleAction", TYPE_WIDGET}, {"GluiAccessibleSpin", TYPE_WIDGET}, {"GluiAccessibleEntry", TYPE_WIDGET},
};

void a11y_register_types()
{
    for (int t = 0; t < TYPE_COUNT; ++t) {
        const GType parent = TYPES[t].parent < 0 ? ATK_TYPE_OBJECT : g_tree.types[TYPES[t].parent];
        g_tree.types[t] = g_type_register_static_simple(
            parent, TYPES[t].name, sizeof(A11yObjectClass), t == TYPE_BASE ? object_class_init : nullptr,
            sizeof(A11yObject), nullptr, static_cast<GTypeFlags>(0));
        a11y_add_interfaces(t, g_tree.types[t]);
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
        g_tree.nodes.push_back({c, o, c->active(), a11y_checked_now(c), a11y_value_now(c), c->text()});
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
            atk_object_add_relationship(ATK_OBJECT(n.obj), ATK_RELATION_MEMBER_OF,
                                        ATK_OBJECT(a11y_object_of(other)));
    }
}

static void add_frame(GLUI *glui, int window, int lost_slot)
{
    if (window <= 0 || g_tree.frame_count == A11Y_MAX_FRAMES)
        return;
    A11yFrame &f = g_tree.frames[g_tree.frame_count];
    f.glui = glui;
    f.window = window;
    f.lost_slot = lost_slot;
    f.active = false;
    const std::string title = a11y_frame_there(f) ? glui_x11_window_title(window) : "";
    f.obj = new_object(TYPE_FRAME, OBJ_FRAME, ATK_ROLE_FRAME, title, g_tree.app);
    f.obj->frame = g_tree.frame_count++;
    if (glui)
        add_controls(glui->root()->children(), f.obj);
}

void a11y_build_tree(const std::string &app_name, GLUI *const *panels, const int *windows, const int *lost_slots,
                     int count)
{
    g_tree.app = new_object(TYPE_BASE, OBJ_APP, ATK_ROLE_APPLICATION, app_name, nullptr);
    add_frame(nullptr, panels[0]->main_gfx_window(), -1);
    for (int i = 0; i < count; ++i)
        add_frame(panels[i], windows[i], lost_slots[i]);
    relate_radio_buttons();
}
