/*
 * The ATK bridge (glui_a11y.h): started at the first dispatch when there is a
 * bus, with AtkUtil pointing it at the tree and its event hooks; then each
 * dispatch serves the bus and tells it what changed, found by comparing the
 * controls with what the bridge was last told, so the toolkit itself carries
 * no hooks.
 */
#include "glui_a11y.h"
#include "glui_a11y_bus.h"
#include "glui_a11y_guard.h"
#include "glui_a11y_tree.h"
#include "glui_clock.h"
#include "glui_x11.h"

#include <atk-bridge.h>
#include <atspi/atspi.h>

#include <cmath>
#include <string>

/* Counts */
enum {
    A11Y_MAX_LISTENERS = 96, /* the bridge's event hooks at once: it asks for 34 as it starts */
    A11Y_MAX_ITERATIONS = 64 /* GLib dispatches per call: a flood of requests cannot hold the frame */
};
/* How often the controls are compared with what the bridge was told, seconds */
static const double A11Y_CHECK_PERIOD = 0.05;

/* An event hook the bridge asked for; hook 0 for a free slot */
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
    int lost_slots[A11Y_MAX_FRAMES];
    int panel_count;
};
static A11yBridge g_bridge;

/* The bridge's event hooks: a slot is taken again once its hook is removed */
struct A11yListeners {
    A11yListener hooks[A11Y_MAX_LISTENERS];
};
static A11yListeners g_listeners;

/* ---- the bridge's view of the toolkit (AtkUtil) ---- */

static AtkObject *util_root() { return ATK_OBJECT(g_tree.app); }
static const gchar *util_toolkit_name() { return "glui"; }
static const gchar *util_toolkit_version() { return "1.00"; }

static A11yListener *free_listener()
{
    for (A11yListener &l : g_listeners.hooks)
        if (!l.hook)
            return &l;
    return nullptr;
}

/* "Toolkit:Type:signal": an emission hook on that signal of that type, its slot from 1 as
 * its id; 0 when there is none or every slot is taken. */
static guint util_add_listener(GSignalEmissionHook listener, const gchar *event_type)
{
    gchar **parts = g_strsplit(event_type ? event_type : "", ":", 3);
    guint id = 0;
    A11yListener *l = g_strv_length(parts) == 3 ? free_listener() : nullptr;
    if (l) {
        const GType type = g_type_from_name(parts[1]);
        const guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            l->signal = signal;
            l->hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
            id = static_cast<guint>(l - g_listeners.hooks) + 1;
        }
    }
    g_strfreev(parts);
    return id;
}

static void util_remove_listener(guint id)
{
    if (id == 0 || id > static_cast<guint>(A11Y_MAX_LISTENERS))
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
        return a11y_object_of(c);
    }
    return nullptr;
}

static void check_frames()
{
    for (int i = 0; i < g_tree.frame_count; ++i) {
        A11yFrame &f = g_tree.frames[i];
        const bool active = a11y_frame_there(f) && glui_x11_input_focus(f.window) == GLUI_INPUT_FOCUS_HERE;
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
    const bool checked = a11y_checked_now(c);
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
    const double v = a11y_value_now(c);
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

void glui_a11y_add_panel(GLUI *glui, int glut_window, int lost_slot)
{
    if (g_bridge.looked || g_bridge.panel_count == A11Y_MAX_FRAMES - 1)
        return; /* the tree is made once, with the panels there are at the first dispatch */
    g_bridge.panels[g_bridge.panel_count] = glui;
    g_bridge.windows[g_bridge.panel_count] = glut_window;
    g_bridge.lost_slots[g_bridge.panel_count++] = lost_slot;
}

static void start()
{
    g_bridge.looked = true;
    if (g_bridge.panel_count == 0 || !glui_a11y_bus_present())
        return;
    if (g_bridge.app_name.empty())
        g_bridge.app_name = g_get_prgname() ? g_get_prgname() : "glui";
    g_set_prgname(g_bridge.app_name.c_str());
    a11y_register_types();
    install_util();
    a11y_build_tree(g_bridge.app_name, g_bridge.panels, g_bridge.windows, g_bridge.lost_slots, g_bridge.panel_count);
    /* asked first: the bridge keeps two strings it never frees when it finds no bus */
    if (!atspi_get_a11y_bus())
        return;
    g_bridge.up = atk_bridge_adaptor_init(nullptr, nullptr) == 0 && a11y_guard_install(atspi_get_a11y_bus());
}

void glui_a11y_dispatch()
{
    if (!g_bridge.looked)
        start();
    if (!g_bridge.up)
        return;
    for (int i = 0; i < A11Y_MAX_ITERATIONS && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    a11y_run_pending();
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
    return a11y_actions_waiting() || g_main_context_pending(nullptr) ||
           (bus && dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS);
}
