/*
 * The accessible tree on the bus thread (glui_a11y_tree.h): one ATK object
 * per row, with the row's role, name, place in the tree, states, layer,
 * relations and attributes.
 */
#include "glui_a11y_tree.h"

/* The objects by row, and their types */
struct A11yObjects {
    // Indexed by TYPE_*. Filled in rising order, because a type's registration reads its parent's
    // slot.
    GType types[TYPE_COUNT];
    // The index is the row number. Each entry keeps the reference g_object_new gave, so a pointer
    // from a11y_object stays valid without one of its own.
    A11yObject **by_row; /* made once, never freed */
    int count;
};
// Zero at start, so a11y_object answers null for every row until a11y_make_objects sets the count.
static A11yObjects g_objects;

// The copy is taken whole under the lock, so its fields belong to one publication. The row is not
// range-checked: p must be an object a11y_make_objects has numbered.
A11yLive live_of(gpointer p)
{
    A11yShared *s = a11y_shared();
    pthread_mutex_lock(&s->lock);
    const A11yLive l = s->rows[static_cast<size_t>(row_of(p))].live;
    pthread_mutex_unlock(&s->lock);
    return l;
}

// The reference is borrowed: a caller that gives the object away adds its own, as ref_child does.
AtkObject *a11y_object(int row)
{
    return row >= 0 && row < g_objects.count ? ATK_OBJECT(g_objects.by_row[row]) : nullptr;
}

// The pointer goes straight into the row's string, with no copy and no lock. That holds only while
// the fixed part never changes.
static const gchar *get_name(AtkObject *a) { return fixed_of(a).name.c_str(); }
static const gchar *get_description(AtkObject *a) { return fixed_of(a).description.c_str(); }
static AtkRole get_role(AtkObject *a) { return static_cast<AtkRole>(fixed_of(a).role); }
static gint n_children(AtkObject *a) { return static_cast<gint>(fixed_of(a).children.size()); }

static AtkObject *ref_child(AtkObject *a, gint i)
{
    const std::vector<int> &kids = fixed_of(a).children;
    AtkObject *child = i >= 0 && i < static_cast<gint>(kids.size()) ? a11y_object(kids[static_cast<size_t>(i)]) : nullptr;
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// A linear search of the parent's children: with children {4, 7, 9}, row 7 answers 1. The
// application, which has no parent, answers -1.
static gint index_in_parent(AtkObject *a)
{
    const int parent = fixed_of(a).parent;
    if (parent < 0)
        return -1;
    const std::vector<int> &kids = a11y_shared()->rows[static_cast<size_t>(parent)].fixed.children;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == row_of(a))
            return static_cast<gint>(i);
    return -1;
}

static AtkStateSet *ref_state_set(AtkObject *a)
{
    AtkStateSet *set = atk_state_set_new();
    const uint64_t states = live_of(a).states;
    // The mask has 64 bits, and a shift by 64 or more is undefined, hence the second bound. A mask
    // of 0xA adds states 1 and 3.
    for (int s = 0; s < ATK_STATE_LAST_DEFINED && s < 64; ++s)
        if (states & a11y_bit(s))
            atk_state_set_add_state(set, static_cast<AtkStateType>(s));
    return set;
}

// The caller owns the list and frees it with atk_attribute_set_free, so every node, name and value
// is a GLib allocation of its own.
static AtkAttributeSet *get_attributes(AtkObject *a)
{
    AtkAttributeSet *set = nullptr;
    for (const auto &kv : fixed_of(a).attributes) {
        AtkAttribute *at = static_cast<AtkAttribute *>(g_malloc(sizeof(AtkAttribute)));
        at->name = g_strdup(kv.first.c_str());
        at->value = g_strdup(kv.second.c_str());
        set = g_slist_append(set, at);
    }
    return set;
}

// Given to TYPE_BASE alone: GObject starts a derived class as a copy of its parent's, so the other
// types inherit these pointers.
static void object_class_init(gpointer klass, gpointer)
{
    AtkObjectClass *k = ATK_OBJECT_CLASS(klass);
    k->get_name = get_name;
    k->get_description = get_description;
    k->get_role = get_role;
    k->get_n_children = n_children;
    k->ref_child = ref_child;
    k->get_index_in_parent = index_in_parent;
    k->ref_state_set = ref_state_set;
    k->get_attributes = get_attributes;
}

/* ---- the types and the objects ---- */

/* Each type's name and the type it derives from */
struct TypeSpec {
    const char *name;
    int parent; /* TYPE_*, -1 for AtkObject */
};
// In the order of the TYPE_* enum, each parent before the types derived from it.
static const TypeSpec TYPES[TYPE_COUNT] = {
    {"GluiAccessible", -1},          {"GluiAccessibleWidget", TYPE_BASE}, {"GluiAccessibleFrame", TYPE_WIDGET},
    {"GluiAccessibleAction", TYPE_WIDGET}, {"GluiAccessibleSpin", TYPE_WIDGET}, {"GluiAccessibleEntry", TYPE_WIDGET},
    {"GluiAccessibleLabel", TYPE_WIDGET},
};

static void register_types()
{
    for (int t = 0; t < TYPE_COUNT; ++t) {
        const GType parent = TYPES[t].parent < 0 ? ATK_TYPE_OBJECT : g_objects.types[TYPES[t].parent];
        g_objects.types[t] = g_type_register_static_simple(
            parent, TYPES[t].name, sizeof(A11yObjectClass), t == TYPE_BASE ? object_class_init : nullptr,
            sizeof(A11yObject), nullptr, static_cast<GTypeFlags>(0));
        // Done before any object of the type exists, since GObject refuses an interface once the
        // class is initialised.
        a11y_add_interfaces(t, g_objects.types[t]);
    }
}

/* The type of a row's object: the interfaces it answers */
static int type_of(const A11yFixed &f)
{
    if (f.what == OBJ_APP)
        return TYPE_BASE;
    if (f.what == OBJ_FRAME)
        return TYPE_FRAME;
    // Tested before has_text: a row with both must become a spinner, or it would lose its Value
    // interface.
    if (f.has_value)
        return TYPE_SPIN;
    if (f.has_text)
        return TYPE_ENTRY;
    if (f.role == ATK_ROLE_LABEL)
        return TYPE_LABEL;
    return f.actions.empty() ? TYPE_WIDGET : TYPE_ACTION;
}

void a11y_make_objects()
{
    register_types();
    A11yShared *s = a11y_shared();
    g_objects.count = static_cast<int>(s->rows.size());
    g_objects.by_row = new A11yObject *[static_cast<size_t>(g_objects.count)];
    for (int row = 0; row < g_objects.count; ++row) {
        A11yObject *o = as_obj(g_object_new(g_objects.types[type_of(s->rows[static_cast<size_t>(row)].fixed)], nullptr));
        // GObject zero-fills a new instance, so until this line the object would answer as row 0.
        o->row = row;
        g_objects.by_row[row] = o;
    }
    // A second pass, because a relation may point forward: a label at row 5 names its field at row
    // 6, whose slot is still unset while row 5 is made.
    for (int row = 0; row < g_objects.count; ++row) {
        const A11yFixed &f = s->rows[static_cast<size_t>(row)].fixed;
        AtkObject *o = a11y_object(row);
        if (f.parent >= 0)
            atk_object_set_parent(o, a11y_object(f.parent));
        for (const A11yRelation &r : f.relations)
            if (AtkObject *target = a11y_object(r.target))
                atk_object_add_relationship(o, static_cast<AtkRelationType>(r.type), target);
    }
}
