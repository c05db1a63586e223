/*
 * The bus thread (glui_a11y.h): it asks the session bus whether an
 * accessibility bus runs (when nothing else said so), makes the ATK objects,
 * points AtkUtil at them, starts the ATK bridge and then blocks in GLib's
 * default main context with no timeout of its own. The panels' thread wakes
 * it through an eventfd for the events it published and for a key to offer;
 * writes go the other way through the wake, once the bus has the reply.
 */
#include "glui_a11y_bridge.h"
#include "glui_a11y_bus.h"
#include "glui_a11y_guard.h"
#include "glui_a11y_tree.h"
#include "glui_key_echo.h"
#include "glui_wake.h"

#include <X11/Xlib.h>

#include <atk-bridge.h>
#include <atspi/atspi.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

/* Counts */
enum {
    A11Y_MAX_LISTENERS = 96,    /* the bridge's event hooks at once: it asks for 34 as it starts */
    A11Y_MAX_KEY_LISTENERS = 8  /* the bridge's key snoopers */
};
/* How soon writes are handed over again when the program's thread had no room for them, ms */
enum { A11Y_WRITE_RETRY_MS = 10 };

/* What the thread starts with, set before it is made and only read after */
struct A11yStart {
    char app_name[256];
    bool ask_session;
    void (*run_writes)(void *);
    char display_name[256];                       /* the key echo's, empty for none */
    unsigned long key_windows[GLUI_KEY_ECHO_WINDOWS_MAX]; /* the panels */
    int key_window_count;
};
static A11yStart g_start;

/* An event hook the bridge asked for; hook 0 for a free slot */
struct A11yListener {
    guint signal;
    gulong hook;
};

/* A key snooper the bridge added */
struct A11yKeyListener {
    AtkKeySnoopFunc fn;
    gpointer data;
};

/* The bridge's hooks into the tree's events and keys: the bus thread's alone. An event
 * hook's slot is taken again once the hook is removed */
struct A11yHooks {
    A11yListener events[A11Y_MAX_LISTENERS];
    A11yKeyListener keys[A11Y_MAX_KEY_LISTENERS];
    int key_count;
};
static A11yHooks g_hooks;

/* ---- the bridge's view of the toolkit (AtkUtil) ---- */

static AtkObject *util_root() { return a11y_object(0); }
static const gchar *util_toolkit_name() { return "glui"; }
static const gchar *util_toolkit_version() { return "1.00"; }

static A11yListener *free_listener()
{
    for (A11yListener &l : g_hooks.events)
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
            id = static_cast<guint>(l - g_hooks.events) + 1;
        }
    }
    g_strfreev(parts);
    return id;
}

static void util_remove_listener(guint id)
{
    if (id == 0 || id > static_cast<guint>(A11Y_MAX_LISTENERS))
        return;
    A11yListener &l = g_hooks.events[id - 1];
    if (l.hook)
        g_signal_remove_emission_hook(l.signal, l.hook);
    l.hook = 0;
}

/* The bridge's key snooper: what reaches the registry's device event controller, and so Orca */
static guint util_add_key_listener(AtkKeySnoopFunc listener, gpointer data)
{
    if (!listener || g_hooks.key_count == A11Y_MAX_KEY_LISTENERS)
        return 0;
    g_hooks.keys[g_hooks.key_count++] = {listener, data};
    return static_cast<guint>(g_hooks.key_count);
}

static void util_remove_key_listener(guint id)
{
    if (id > 0 && id <= static_cast<guint>(g_hooks.key_count))
        g_hooks.keys[id - 1].fn = nullptr;
}

static void install_util()
{
    AtkUtilClass *u = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    u->get_root = util_root;
    u->get_toolkit_name = util_toolkit_name;
    u->get_toolkit_version = util_toolkit_version;
    u->add_global_event_listener = util_add_listener;
    u->remove_global_event_listener = util_remove_listener;
    u->add_key_event_listener = util_add_key_listener;
    u->remove_key_event_listener = util_remove_key_listener;
}

/* ---- what the panels' thread hands over ---- */

/* One event told to the bus, as ATK signals; the row has the state it describes. */
static void emit(const A11yEvent &e)
{
    AtkObject *o = a11y_object(e.row);
    if (!o)
        return;
    switch (e.kind) {
    case EV_STATE:
        atk_object_notify_state_change(o, static_cast<AtkState>(e.detail), e.on);
        break;
    case EV_TEXT:
        g_signal_emit_by_name(o, "text-remove", 0, static_cast<gint>(std::strlen(e.before)), e.before);
        g_signal_emit_by_name(o, "text-insert", 0, static_cast<gint>(std::strlen(e.after)), e.after);
        break;
    case EV_VALUE: {
        const A11yLive l = live_of(o);
        g_object_notify(G_OBJECT(o), "accessible-value");
        g_signal_emit_by_name(o, "value-changed", l.value, l.text);
        break;
    }
    case EV_CARET:
        g_signal_emit_by_name(o, "text-caret-moved", e.detail);
        break;
    case EV_WINDOW:
        atk_object_notify_state_change(o, ATK_STATE_ACTIVE, e.on);
        g_signal_emit_by_name(o, e.on ? "activate" : "deactivate");
        break;
    default:
        break;
    }
}

/* One key event to the bridge's snoopers: whether one consumed it. The bridge's snooper
 * asks the registry and waits for its reply, answering the bus meanwhile. */
static bool offer_one(const A11yKey &key)
{
    AtkKeyEventStruct e = {};
    e.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    e.state = key.state;
    e.keyval = key.keyval;
    e.length = key.length;
    e.string = const_cast<gchar *>(key.string);
    e.keycode = static_cast<guint16>(key.keycode);
    e.timestamp = static_cast<guint32>(key.time);
    bool consumed = false;
    for (int k = 0; k < g_hooks.key_count; ++k)
        if (g_hooks.keys[k].fn)
            consumed = g_hooks.keys[k].fn(&e, g_hooks.keys[k].data) != 0 || consumed;
    return consumed;
}

/* The key offer waiting, to the bridge's snoopers in order; the answer for the last. */
static void offer_keys(A11yShared *s)
{
    A11yKey keys[A11Y_KEYS_MAX];
    pthread_mutex_lock(&s->lock);
    const bool asked = s->key.asked;
    const int n = s->key.count;
    const unsigned long serial = s->key.serial;
    if (asked)
        std::memcpy(keys, s->key.keys, sizeof keys);
    s->key.asked = false;
    pthread_mutex_unlock(&s->lock);
    if (!asked)
        return;
    bool consumed = false;
    for (int i = 0; i < n; ++i)
        consumed = offer_one(keys[i]);
    pthread_mutex_lock(&s->lock);
    s->key.answered = serial;
    s->key.consumed = consumed;
    pthread_cond_broadcast(&s->answered);
    pthread_mutex_unlock(&s->lock);
}

/* The eventfd: the events published so far, then a key to offer. */
static gboolean on_wake_fd(gint fd, GIOCondition, gpointer)
{
    A11yShared *s = a11y_shared();
    uint64_t count;
    if (read(fd, &count, sizeof count) < 0) {
        /* nothing to read: another wake took it */
    }
    static A11yEvent events[A11Y_EVENTS_MAX]; /* the bus thread's: too large for its stack */
    int n = 0;
    pthread_mutex_lock(&s->lock);
    s->woken = false;
    while (s->events.pop(&events[n]))
        ++n;
    pthread_mutex_unlock(&s->lock);
    for (int i = 0; i < n; ++i)
        emit(events[i]);
    offer_keys(s);
    return G_SOURCE_CONTINUE;
}

/* The panels' key events read on the key echo's connection: each offered at once and
 * its verdict kept for the program's thread. A broken connection is given up: the
 * program's thread then offers every key itself. */
static gboolean on_key_fd(gint, GIOCondition, gpointer)
{
    A11yShared *s = a11y_shared();
    GLUI_XKey keys[GLUI_XKEYS_MAX];
    GLUI_XKeyMeaning meanings[GLUI_XKEYS_MAX];
    for (;;) {
        const int n = glui_key_echo_read(keys, meanings, GLUI_XKEYS_MAX);
        if (n < 0) {
            pthread_mutex_lock(&s->lock);
            s->verdicts.up = false;
            pthread_cond_broadcast(&s->answered);
            pthread_mutex_unlock(&s->lock);
            return G_SOURCE_REMOVE;
        }
        pthread_mutex_lock(&s->lock);
        for (int i = 0; i < n; ++i)
            a11y_note_key_locked(s, keys[i]);
        pthread_mutex_unlock(&s->lock);
        for (int i = 0; i < n; ++i) {
            const bool consumed = offer_one(a11y_key_of(keys[i], meanings[i]));
            pthread_mutex_lock(&s->lock);
            a11y_keep_verdict_locked(s, keys[i], consumed);
            pthread_mutex_unlock(&s->lock);
        }
        if (n < GLUI_XKEYS_MAX)
            return G_SOURCE_CONTINUE; /* XCB's queue is empty: the descriptor tells of more */
    }
}

/* The key echo's connection, watched from the bus thread's main context. */
static void start_key_echo(A11yShared *s)
{
    if (!g_start.display_name[0])
        return;
    const int fd = glui_key_echo_open(g_start.display_name, g_start.key_windows, g_start.key_window_count);
    if (fd < 0)
        return;
    g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_key_fd, nullptr);
    pthread_mutex_lock(&s->lock);
    s->verdicts.up = true;
    pthread_mutex_unlock(&s->lock);
}

A11yKey a11y_key_of(const GLUI_XKey &k, const GLUI_XKeyMeaning &m)
{
    A11yKey out = {};
    out.press = k.press;
    out.state = k.state;
    out.keyval = static_cast<unsigned>(m.keysym);
    out.keycode = k.keycode;
    out.time = k.time;
    const unsigned char first = static_cast<unsigned char>(m.text[0]);
    if (m.length > 0 && first >= 0x80) {
        /* Latin-1 from XLookupString, as UTF-8 */
        out.string[0] = static_cast<char>(0xC0 | (first >> 6));
        out.string[1] = static_cast<char>(0x80 | (first & 0x3F));
        out.length = 2;
    } else if (m.length > 0 && ((first > ' ' && first < 0x7F) || (k.state & ControlMask) != 0)) {
        std::snprintf(out.string, sizeof out.string, "%s", m.text);
        out.length = m.length;
    } else {
        const char *name = XKeysymToString(m.keysym);
        std::snprintf(out.string, sizeof out.string, "%s", name ? name : "");
        out.length = m.length;
    }
    return out;
}

/* Writes waiting, to the program's thread once the bus has the replies that took them. */
static gboolean post_writes(gpointer)
{
    if (DBusConnection *bus = atspi_get_a11y_bus())
        dbus_connection_flush(bus);
    if (glui_wake_post(g_start.run_writes, nullptr))
        return G_SOURCE_REMOVE;
    /* the program's thread has a full queue: try again soon, while it lasts */
    g_timeout_add(A11Y_WRITE_RETRY_MS, post_writes, nullptr);
    return G_SOURCE_REMOVE;
}

bool a11y_hand_over_locked(A11yShared *s, const A11yWrite &w)
{
    if (!s->can_write || !s->writes.push(w))
        return false;
    if (!s->writes_posted) {
        s->writes_posted = true;
        g_idle_add(post_writes, nullptr); /* after the reply is sent */
    }
    return true;
}

/* ---- the thread ---- */

static void *bus_thread(void *)
{
    pthread_setname_np(pthread_self(), "a11y-bus");
    A11yShared *s = a11y_shared();
    if (g_start.ask_session && !glui_a11y_session_has_bus()) {
        s->state = A11Y_ENDED;
        return nullptr;
    }
    g_set_prgname(g_start.app_name);
    a11y_make_objects();
    install_util();
    /* the bus asked for first: the bridge keeps two strings it never frees when it finds
     * none; the guard goes on the bridge's connection before anything is dispatched to it */
    if (!atspi_get_a11y_bus() || atk_bridge_adaptor_init(nullptr, nullptr) != 0 ||
        !a11y_guard_install(atspi_get_a11y_bus())) {
        s->state = A11Y_ENDED;
        return nullptr;
    }
    g_unix_fd_add(s->wake_fd, G_IO_IN, on_wake_fd, nullptr);
    start_key_echo(s);
    s->state = A11Y_UP;
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop); /* until the process ends */
    return nullptr;
}

void a11y_bridge_watch_keys(const char *display_name, const unsigned long *windows, int n)
{
    std::snprintf(g_start.display_name, sizeof g_start.display_name, "%s", display_name ? display_name : "");
    g_start.key_window_count = 0;
    for (int i = 0; i < n && g_start.key_window_count < GLUI_KEY_ECHO_WINDOWS_MAX; ++i)
        g_start.key_windows[g_start.key_window_count++] = windows[i];
}

bool a11y_bridge_start(const std::string &app_name, bool ask_session, void (*run_writes)(void *))
{
    A11yShared *s = a11y_shared();
    if (s->wake_fd < 0)
        return false;
    std::strncpy(g_start.app_name, app_name.c_str(), sizeof g_start.app_name - 1);
    g_start.ask_session = ask_session;
    g_start.run_writes = run_writes;
    s->state = A11Y_STARTING;
    /* signals stay the program's thread's: the bus thread starts with all of them blocked */
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool made = pthread_create(&thread, &attr, bus_thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!made)
        s->state = A11Y_ENDED;
    return made;
}
