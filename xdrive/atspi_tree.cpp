/*
 * Brings a test process onto an accessibility bus and reads or drives another program through
 * libatspi. Plain libdbus calls on short-lived private connections ask the session bus who is
 * there and where the accessibility bus is; launch_a11y_bus() starts the launcher, polls with
 * those calls, and hands the address to a11y_bus_up(). Only after that can find_app() give the
 * application object from which the tree walks, searches and getters start. Events registered with
 * listen() are delivered while GLib's main context turns, which pump() does. References and
 * strings that libatspi hands over are released here, and Ref carries the objects that go out to
 * callers.
 */
#include "atspi_tree.h"
#include "sanitize_program.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <cstdlib>
#include <sstream>

/*
 * For LeakSanitizer, in the readers alone (never the program): libatspi's own
 * race. A getter such as atspi_accessible_get_name frees the object's cached
 * name and waits for the property, dispatching what else comes meanwhile; a
 * cache item for the same object arriving then stores a fresh copy of the
 * name, which the property's reply then overwrites. The copy stored in
 * between is lost, now and then (9 bytes: "vortelle"). Only what is allocated
 * while libatspi dispatches inside a blocking call is let go; to see that
 * frame through GLib, which keeps no frame pointers, the readers' allocations
 * are traced with the slow unwinder (their few thousand calls can afford it).
 * The sanitizer build adds these to the defaults every program carries.
 */
const char *sanitize_program_asan_options() { return "fast_unwind_on_malloc=0"; }
const char *sanitize_program_lsan_suppressions() { return "leak:dbind_send_and_allow_reentry\n"; }

namespace a11y {

/* States a screen reader speaks of a control, in the order listed */
static const AtspiStateType SPOKEN_STATES[] = {
    ATSPI_STATE_ENABLED,   ATSPI_STATE_SENSITIVE, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED,
    ATSPI_STATE_CHECKABLE, ATSPI_STATE_CHECKED,   ATSPI_STATE_EDITABLE,  ATSPI_STATE_READ_ONLY,
    ATSPI_STATE_ACTIVE,    ATSPI_STATE_SHOWING,
};

Ref::~Ref()
{
    if (p_)
        g_object_unref(p_);
}

Ref &Ref::operator=(Ref &&o) noexcept
{
    // Without this test a self-assignment would drop the reference and then null the pointer.
    // Otherwise the old object is released first and the source is left empty, so each reference
    // has one holder.
    if (this != &o) {
        if (p_)
            g_object_unref(p_);
        p_ = o.p_;
        o.p_ = nullptr;
    }
    return *this;
}

/* A private connection to the session bus, or null. */
static DBusConnection *open_session()
{
    DBusError err;
    dbus_error_init(&err);
    // A private connection is not shared with other libdbus users in the process, so closing it
    // here cannot cut theirs.
    DBusConnection *c = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    dbus_error_free(&err);
    // libdbus by default ends the whole process when a bus connection drops; the reader has to
    // survive a session bus that goes away.
    if (c)
        dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

static void close_session(DBusConnection *c)
{
    // A private connection must be closed by its owner before the last reference is dropped;
    // libdbus does not do it on unref.
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

/* A call to the bus daemon with a string argument or none; the reply, or null. */
static DBusMessage *call_daemon(DBusConnection *c, const char *method, const char *arg)
{
    DBusMessage *m = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method);
    if (!m)
        return nullptr;
    // libdbus takes the address of the string pointer, not the pointer itself.
    if (arg)
        dbus_message_append_args(m, DBUS_TYPE_STRING, &arg, DBUS_TYPE_INVALID);
    DBusError err;
    dbus_error_init(&err);
    // Blocks for at most 2000 ms. An error reply also comes back as null, so callers treat a
    // refusal and a timeout alike.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(c, m, 2000, &err);
    dbus_error_free(&err);
    dbus_message_unref(m);
    return reply;
}

// Works in two passes: list the names, then ask the daemon for the process behind each unique
// name, one that starts with ':'. Well-known names are left out because their owner already has a
// unique name and would be counted twice. A process with two connections appears twice, and the
// connection opened here is listed as well, so this process is among the results.
std::vector<unsigned> session_connection_pids()
{
    std::vector<unsigned> pids;
    DBusConnection *c = open_session();
    if (!c)
        return pids;
    std::vector<std::string> names;
    if (DBusMessage *reply = call_daemon(c, "ListNames", nullptr)) {
        char **list = nullptr;
        int n = 0;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, &n, DBUS_TYPE_INVALID)) {
            for (int i = 0; i < n; ++i)
                if (list[i][0] == ':')
                    names.push_back(list[i]);
            dbus_free_string_array(list);
        }
        dbus_message_unref(reply);
    }
    // A connection may have gone since the names were listed; its call then yields no reply and it
    // is skipped.
    for (const std::string &name : names)
        if (DBusMessage *reply = call_daemon(c, "GetConnectionUnixProcessID", name.c_str())) {
            dbus_uint32_t pid = 0;
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID))
                pids.push_back(pid);
            dbus_message_unref(reply);
        }
    close_session(c);
    return pids;
}

bool session_name_owned(const std::string &name)
{
    DBusConnection *c = open_session();
    if (!c)
        return false;
    // Stays FALSE if the call fails, so an unanswered question reads the same as a name without an
    // owner.
    dbus_bool_t owned = FALSE;
    if (DBusMessage *reply = call_daemon(c, "NameHasOwner", name.c_str())) {
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
        dbus_message_unref(reply);
    }
    close_session(c);
    return owned != FALSE;
}

std::string session_a11y_address()
{
    DBusConnection *c = open_session();
    if (!c)
        return std::string();
    DBusError err;
    std::string address;
    DBusMessage *m = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    dbus_error_init(&err);
    DBusMessage *reply = m ? dbus_connection_send_with_reply_and_block(c, m, 2000, &err) : nullptr;
    // Points into the reply's own memory, so it is copied into address before the reply is
    // released.
    const char *text = nullptr;
    if (reply && dbus_message_get_args(reply, &err, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
        address = text;
    dbus_error_free(&err);
    if (reply)
        dbus_message_unref(reply);
    if (m)
        dbus_message_unref(m);
    close_session(c);
    return address;
}

bool a11y_bus_up(const std::string &address, std::string *why)
{
    /* libatspi reads the address from here before anything else: never a desktop's bus */
    setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
    // atspi_init() returns 0 on the first call and 1 when libatspi is already initialised; only
    // larger values are errors.
    if (atspi_init() > 1) {
        *why = "atspi_init failed on " + address;
        return false;
    }
    return true;
}

// The launcher gets its session bus from env, while the polling below uses this process's own
// session bus, so both must name the same one. The caller owns launcher and must keep it running
// for as long as the bus is needed.
bool launch_a11y_bus(xdrive::XServer &server, xdrive::Child &launcher, const std::vector<std::string> &env, std::string *why,
                     std::string *published)
{
    if (!launcher.start(server, {A11Y_LAUNCHER, "--launch-immediately"}, why, env))
        return false;
    std::string address;
    if (!xdrive::poll_until(launcher, A11Y_TIMEOUT, [&] {
            /* asked for its address only once it runs: asking earlier would start
             * another launcher through D-Bus activation */
            return session_name_owned("org.a11y.Bus") && !(address = session_a11y_address()).empty();
        })) {
        *why = "at-spi-bus-launcher never published its bus on the session bus (" + launcher.describe() +
               "): " + launcher.err();
        return false;
    }
    // Set before joining the bus, so the caller has the address even if a11y_bus_up() then fails.
    if (published)
        *published = address;
    return a11y_bus_up(address, why);
}

// Alternates between draining the main context without blocking and sleeping 5 ms: pump(20) makes
// about four rounds. The deadline is checked only between rounds, so a long burst of events can
// carry it past ms.
void pump(int ms)
{
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
    while (g_get_monotonic_time() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5000);
    }
}

Ref find_app(pid_t pid)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return Ref();
    AtspiAccessible *found = nullptr;
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        // The process id means nothing if the call failed, so the error is checked first. An
        // application that cannot answer is passed over and the search goes on.
        GError *err = nullptr;
        const guint app_pid = atspi_accessible_get_process_id(app, &err);
        if (!err && app_pid == static_cast<guint>(pid))
            found = app;
        else
            g_object_unref(app);
        g_clear_error(&err);
    }
    g_object_unref(desktop);
    // The matching child was not released in the loop; its reference passes to the Ref.
    return Ref(found);
}

// Takes over a string allocated by GLib: copies it, frees it, and turns null into an empty string,
// so a failed getter reads as "".
static std::string owned(gchar *s)
{
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

static std::string number(double v)
{
    // Default stream formatting keeps six significant digits and drops trailing zeros: 0.5 prints
    // as 0.5, and 1234567 as 1.23457e+06.
    std::ostringstream o;
    o << v;
    return o.str();
}

// Builds the line from separate queries to the program, so it is not an atomic snapshot. Role,
// name and brackets are always written, even when empty; the value and text parts appear only if
// the object offers those interfaces. A slider might read: slider "Speed" [enabled focusable]
// {value 0.5 0..1 step 0.1}.
std::string describe(AtspiAccessible *obj)
{
    std::ostringstream line;
    line << owned(atspi_accessible_get_role_name(obj, nullptr)) << " \""
         << owned(atspi_accessible_get_name(obj, nullptr)) << "\"";
    AtspiStateSet *states = atspi_accessible_get_state_set(obj);
    line << " [";
    bool first = true;
    for (AtspiStateType s : SPOKEN_STATES) {
        if (!states || !atspi_state_set_contains(states, s))
            continue;
        // The enum class supplies the state's short name, such as "read-only"; the reference is
        // held until that name has been written.
        GEnumClass *k = static_cast<GEnumClass *>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
        GEnumValue *v = g_enum_get_value(k, s);
        line << (first ? "" : " ") << (v ? v->value_nick : "?");
        g_type_class_unref(k);
        first = false;
    }
    line << "]";
    if (states)
        g_object_unref(states);
    if (AtspiValue *v = atspi_accessible_get_value_iface(obj)) {
        line << " {value " << number(atspi_value_get_current_value(v, nullptr)) << " "
             << number(atspi_value_get_minimum_value(v, nullptr)) << ".."
             << number(atspi_value_get_maximum_value(v, nullptr)) << " step "
             << number(atspi_value_get_minimum_increment(v, nullptr)) << "}";
        g_object_unref(v);
    }
    if (AtspiText *t = atspi_accessible_get_text_iface(obj)) {
        // An end offset of -1 means up to the end of the text.
        line << " text=\"" << owned(atspi_text_get_text(t, 0, -1, nullptr)) << "\"";
        g_object_unref(t);
    }
    return line.str();
}

static void walk(AtspiAccessible *obj, int depth, std::vector<std::string> *out)
{
    // Parent before children, two spaces a level: an object at depth 2 starts after four spaces.
    out->push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + describe(obj));
    const gint n = atspi_accessible_get_child_count(obj, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(obj, i, nullptr);
        if (!child)
            continue;
        walk(child, depth + 1, out);
        g_object_unref(child);
    }
}

std::vector<std::string> describe_tree(AtspiAccessible *root)
{
    std::vector<std::string> out;
    walk(root, 0, &out);
    return out;
}

// Tests root itself before its children, so root can be the answer. Both role and name must match
// exactly, and the search stops at the first hit.
Ref find(AtspiAccessible *root, const std::string &role, const std::string &name)
{
    // The caller keeps its own reference to root, so the returned Ref needs an additional one.
    if (owned(atspi_accessible_get_role_name(root, nullptr)) == role &&
        owned(atspi_accessible_get_name(root, nullptr)) == name)
        return Ref(ATSPI_ACCESSIBLE(g_object_ref(root)));
    const gint n = atspi_accessible_get_child_count(root, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(root, i, nullptr);
        if (!child)
            continue;
        Ref hit = find(child, role, name);
        // The child can be released before hit is checked, because a hit holds its own reference.
        g_object_unref(child);
        if (hit)
            return hit;
    }
    return Ref();
}

bool has_state(AtspiAccessible *obj, const std::string &state)
{
    GEnumClass *k = static_cast<GEnumClass *>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    GEnumValue *v = g_enum_get_value_by_nick(k, state.c_str());
    AtspiStateSet *states = atspi_accessible_get_state_set(obj);
    // An unknown state name gives a null v and so false, the same answer as a state that is not
    // set.
    const bool has = v && states && atspi_state_set_contains(states, static_cast<AtspiStateType>(v->value));
    if (states)
        g_object_unref(states);
    g_type_class_unref(k);
    return has;
}

// The value is written even when the call fails, so *v counts only if true is returned.
bool value_of(AtspiAccessible *obj, double *v)
{
    AtspiValue *value = atspi_accessible_get_value_iface(obj);
    if (!value)
        return false;
    GError *err = nullptr;
    *v = atspi_value_get_current_value(value, &err);
    const bool ok = !err;
    g_clear_error(&err);
    g_object_unref(value);
    return ok;
}

bool set_value(AtspiAccessible *obj, double v)
{
    AtspiValue *value = atspi_accessible_get_value_iface(obj);
    if (!value)
        return false;
    GError *err = nullptr;
    // Success needs both a true result and no error. It says that the call was accepted; the value
    // is not read back here.
    const bool ok = atspi_value_set_current_value(value, v, &err) && !err;
    g_clear_error(&err);
    g_object_unref(value);
    return ok;
}

// Empty both for an object without the text interface and for one whose text is empty;
// interfaces_of() tells them apart.
std::string text_of(AtspiAccessible *obj)
{
    AtspiText *text = atspi_accessible_get_text_iface(obj);
    if (!text)
        return std::string();
    std::string out = owned(atspi_text_get_text(text, 0, -1, nullptr));
    g_object_unref(text);
    return out;
}

// Replaces the whole contents rather than inserting, and needs the editable text interface, which
// read-only text may lack.
bool set_text(AtspiAccessible *obj, const std::string &text)
{
    AtspiEditableText *e = atspi_accessible_get_editable_text_iface(obj);
    if (!e)
        return false;
    GError *err = nullptr;
    const bool ok = atspi_editable_text_set_text_contents(e, text.c_str(), &err) && !err;
    g_clear_error(&err);
    g_object_unref(e);
    return ok;
}

bool extents(AtspiAccessible *obj, bool on_screen, int r[4])
{
    AtspiComponent *c = atspi_accessible_get_component_iface(obj);
    if (!c)
        return false;
    GError *err = nullptr;
    AtspiRect *rect = atspi_component_get_extents(c, on_screen ? ATSPI_COORD_TYPE_SCREEN : ATSPI_COORD_TYPE_WINDOW, &err);
    const bool ok = rect && !err;
    // r is written only on success; on failure it keeps what the caller had in it.
    if (ok) {
        r[0] = rect->x;
        r[1] = rect->y;
        r[2] = rect->width;
        r[3] = rect->height;
    }
    if (rect)
        g_boxed_free(ATSPI_TYPE_RECT, rect);
    g_clear_error(&err);
    g_object_unref(c);
    return ok;
}

std::string layer_of(AtspiAccessible *obj)
{
    AtspiComponent *c = atspi_accessible_get_component_iface(obj);
    if (!c)
        return std::string();
    const AtspiComponentLayer layer = atspi_component_get_layer(c, nullptr);
    g_object_unref(c);
    // Layers besides these two all read as "other"; only a missing component interface gives an
    // empty string.
    return layer == ATSPI_LAYER_WINDOW ? "window" : layer == ATSPI_LAYER_WIDGET ? "widget" : "other";
}

std::string attribute_of(AtspiAccessible *obj, const std::string &name)
{
    GHashTable *attrs = atspi_accessible_get_attributes(obj, nullptr);
    if (!attrs)
        return std::string();
    // The value belongs to the table, so it is copied before the table is released. An attribute
    // that is present but empty looks the same as a missing one.
    const char *v = static_cast<const char *>(g_hash_table_lookup(attrs, name.c_str()));
    const std::string out = v ? v : "";
    g_hash_table_unref(attrs);
    return out;
}

// Compares the relation's short enum name with the one asked for and takes target 0 of the first
// match that has a target.
Ref related(AtspiAccessible *obj, const std::string &relation)
{
    GArray *set = atspi_accessible_get_relation_set(obj, nullptr);
    if (!set)
        return Ref();
    Ref out;
    GEnumClass *k = static_cast<GEnumClass *>(g_type_class_ref(ATSPI_TYPE_RELATION_TYPE));
    for (guint i = 0; i < set->len; ++i) {
        AtspiRelation *r = g_array_index(set, AtspiRelation *, i);
        const GEnumValue *v = g_enum_get_value(k, atspi_relation_get_relation_type(r));
        if (!out && v && relation == v->value_nick && atspi_relation_get_n_targets(r) > 0)
            out = Ref(atspi_relation_get_target(r, 0));
        // The array holds a reference to each relation, so the loop runs on after a match to
        // release the rest instead of breaking out.
        g_object_unref(r);
    }
    g_type_class_unref(k);
    g_array_free(set, TRUE);
    return out;
}

std::vector<std::string> interfaces_of(AtspiAccessible *obj)
{
    std::vector<std::string> out;
    GArray *names = atspi_accessible_get_interfaces(obj);
    // The null test sits in the condition so that a failed query gives an empty list. The strings
    // are freed one by one, as freeing the array releases only its storage of pointers.
    for (guint i = 0; names && i < names->len; ++i) {
        gchar *name = g_array_index(names, gchar *, i);
        out.push_back(name);
        g_free(name);
    }
    if (names)
        g_array_free(names, TRUE);
    return out;
}

bool do_action(AtspiAccessible *obj, const std::string &name)
{
    AtspiAction *a = atspi_accessible_get_action_iface(obj);
    if (!a)
        return false;
    bool ok = false;
    const gint n = atspi_action_get_n_actions(a, nullptr);
    // Actions are invoked by index, so the name is looked up first. The loop ends at the first
    // success; if a matching action fails, a later one of the same name is still tried.
    for (gint i = 0; i < n && !ok; ++i)
        if (owned(atspi_action_get_action_name(a, i, nullptr)) == name) {
            GError *err = nullptr;
            ok = atspi_action_do_action(a, i, &err) && !err;
            g_clear_error(&err);
        }
    g_object_unref(a);
    return ok;
}

// Runs inside the main context's dispatch and turns one event into a line for Events. The line has
// three separators with or without a source: an event without one and with detail1 equal to 1
// gives "type|||1", so splitting on '|' stays aligned as long as no name contains that character.
static void on_event(AtspiEvent *event, void *data)
{
    Events *events = static_cast<Events *>(data);
    std::ostringstream line;
    line << (event->type ? event->type : "") << "|";
    if (event->source)
        line << owned(atspi_accessible_get_role_name(event->source, nullptr)) << "|"
             << owned(atspi_accessible_get_name(event->source, nullptr));
    else
        line << "|";
    line << "|" << event->detail1;
    events->seen.push_back(line.str());
    // The listener's callback owns the event it is given and must free it.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// One listener serves all the types, and its callback writes through events, which must therefore
// outlive it. Registration stops at the first type refused; those registered before it stay active
// although false is returned.
bool listen(Events *events, const std::vector<std::string> &types, std::string *why)
{
    /* lives until the process ends, as the events' target does */
    AtspiEventListener *l = atspi_event_listener_new(on_event, events, nullptr);
    for (const std::string &t : types) {
        GError *err = nullptr;
        if (!atspi_event_listener_register(l, t.c_str(), &err)) {
            *why = "cannot listen for " + t + ": " + (err ? err->message : "?");
            g_clear_error(&err);
            return false;
        }
    }
    return true;
}

} // namespace a11y
