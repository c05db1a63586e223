/*
 * The XSETTINGS manager's settings (glui_xsettings.h). The manager is another
 * client, so the connection is XCB's (reads one buffer at a time, errors come
 * back with their replies), its blob is read to at most GLUI_XSETTINGS_MAX
 * bytes and parsed by glui_xsettings_read, and a GLUT timer handles at most
 * GLUI_XSETTINGS_EVENTS events per call.
 */
#include "glui_xsettings.h"

#include <GL/freeglut.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Pacing and bounds */
enum {
    GLUI_XSETTINGS_MS = 100,        /* how often the connection is read, milliseconds */
    GLUI_XSETTINGS_EVENTS = 64,     /* events handled per read; a flood's rest waits */
    GLUI_XSETTINGS_MAX = 256 * 1024 /* largest blob read, bytes: larger is refused whole */
};

/* The connection, the manager's window and the atoms that name it, and what it said last */
struct SettingsLink {
    xcb_connection_t *c;
    bool tried;
    xcb_window_t root, owner;
    xcb_atom_t selection, settings, manager;
    GLUI_DesktopSettings now;
    void (*changed)();
};
static SettingsLink g_settings;

static xcb_atom_t intern(const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        g_settings.c, xcb_intern_atom(g_settings.c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

/* The manager's blob, parsed; all unset when there is none or it is malformed. */
static GLUI_DesktopSettings read_settings()
{
    GLUI_DesktopSettings s;
    if (!g_settings.owner)
        return s;
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        g_settings.c, xcb_get_property(g_settings.c, 0, g_settings.owner, g_settings.settings, g_settings.settings, 0,
                                       GLUI_XSETTINGS_MAX / 4),
        nullptr); /* an owner gone meanwhile: an error, no reply */
    if (r && r->format == 8 && r->type == g_settings.settings && r->bytes_after == 0)
        glui_xsettings_read(static_cast<const unsigned char *>(xcb_get_property_value(r)),
                            static_cast<size_t>(xcb_get_property_value_length(r)), &s);
    std::free(r);
    return s;
}

/* Who manages the settings now, watched for its settings changing and for its end. */
static void find_manager()
{
    xcb_get_selection_owner_reply_t *r =
        xcb_get_selection_owner_reply(g_settings.c, xcb_get_selection_owner(g_settings.c, g_settings.selection), nullptr);
    g_settings.owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    if (g_settings.owner) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(g_settings.c, g_settings.owner, XCB_CW_EVENT_MASK, &mask);
    }
}

static bool same(const GLUI_DesktopSettings &a, const GLUI_DesktopSettings &b)
{
    return a.dpi == b.dpi && a.double_click_ms == b.double_click_ms && a.double_click_px == b.double_click_px;
}

/* The settings read again; changed hears of a difference. */
static void refresh()
{
    const GLUI_DesktopSettings s = read_settings();
    if (same(s, g_settings.now))
        return;
    g_settings.now = s;
    if (g_settings.changed)
        g_settings.changed();
}

/* One event: a new manager, the manager gone, or its settings rewritten; the rest dropped. */
static bool takes(const xcb_generic_event_t *e, bool *new_manager)
{
    switch (e->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
        if (m->type == g_settings.manager && m->format == 32 && m->data.data32[1] == g_settings.selection)
            return *new_manager = true;
        return false;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t *>(e)->window == g_settings.owner && g_settings.owner)
            return *new_manager = true;
        return false;
    case XCB_PROPERTY_NOTIFY: {
        const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
        return p->window == g_settings.owner && p->atom == g_settings.settings;
    }
    default:
        return false; /* errors of requests without a reply, and whatever else is sent */
    }
}

static void on_read(int)
{
    if (xcb_connection_has_error(g_settings.c))
        return; /* the display is gone: the windows' connection ends the program */
    bool reread = false, new_manager = false;
    for (int i = 0; i < GLUI_XSETTINGS_EVENTS; ++i) {
        xcb_generic_event_t *e = xcb_poll_for_event(g_settings.c);
        if (!e)
            break;
        reread = takes(e, &new_manager) || reread;
        std::free(e);
    }
    if (new_manager)
        find_manager();
    if (reread)
        refresh();
    glutTimerFunc(GLUI_XSETTINGS_MS, on_read, 0);
}

bool glui_xsettings_start(const char *display_name, void (*changed)())
{
    if (g_settings.tried)
        return g_settings.c != nullptr;
    g_settings.tried = true;
    int screen = 0;
    xcb_connection_t *c = xcb_connect(display_name, &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    g_settings.c = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    g_settings.root = it.data->root;
    char name[32];
    std::snprintf(name, sizeof name, "_XSETTINGS_S%d", screen);
    g_settings.selection = intern(name);
    g_settings.settings = intern("_XSETTINGS_SETTINGS");
    g_settings.manager = intern("MANAGER");
    g_settings.changed = changed;
    /* a new manager announces itself to the root window's StructureNotify listeners */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, g_settings.root, XCB_CW_EVENT_MASK, &mask);
    find_manager();
    g_settings.now = read_settings();
    glutTimerFunc(GLUI_XSETTINGS_MS, on_read, 0);
    return true;
}

const GLUI_DesktopSettings &glui_xsettings() { return g_settings.now; }
