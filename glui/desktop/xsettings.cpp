/*
 * The XSETTINGS manager's settings (glui_xsettings.h). The manager is another
 * client, so its blob is read on the settings' own XCB connection (errors come
 * back with their replies; apart from the selections', whose thread polls
 * theirs), to at most GLUI_XSETTINGS_MAX bytes, and parsed by
 * glui_xsettings_read. Nothing polls: the windows' connection watches the root
 * (a new manager announces itself there) and the manager's window (its
 * settings rewritten, its end), and each such event reads again.
 */
#include "glui_x11_events.h"
#include "glui_xsettings.h"

#include <X11/X.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Bounds */
enum { GLUI_XSETTINGS_MAX = 256 * 1024 /* largest blob read, bytes: larger is refused whole */ };

/* The connection, the manager's window and the atoms that name it, the watches
 * whose events read the settings again, and what the manager said last (to tell
 * its listener only of a difference) */
struct SettingsLink {
    xcb_connection_t *c;
    bool tried;
    xcb_window_t root, owner;
    int root_watch, owner_watch; /* glui_x11_events_foreign_watch's */
    xcb_atom_t selection, settings, manager;
    GLUI_DesktopSettings now;
    void (*changed)(const GLUI_DesktopSettings &);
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

static void on_event();

/* Who manages the settings now, watched for its settings changing and for its
 * end. Any client may make any window the owner: the root or one of the
 * program's own windows is no manager, and none is read or watched. */
static void find_manager()
{
    xcb_get_selection_owner_reply_t *r =
        xcb_get_selection_owner_reply(g_settings.c, xcb_get_selection_owner(g_settings.c, g_settings.selection), nullptr);
    xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    if (owner == g_settings.root)
        owner = XCB_WINDOW_NONE;
    if (!glui_x11_events_watch_foreign(g_settings.owner_watch, owner, PropertyChangeMask | StructureNotifyMask))
        owner = XCB_WINDOW_NONE;
    g_settings.owner = owner;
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
        g_settings.changed(s);
}

/* A new manager, the manager gone, its settings rewritten, or another client's
 * event that looks so: who manages them and what they say, asked again. */
static void on_event()
{
    if (xcb_connection_has_error(g_settings.c))
        return; /* the display is gone: the windows' connection ends the program */
    find_manager();
    refresh();
}

bool glui_xsettings_start(const char *display_name, void (*changed)(const GLUI_DesktopSettings &))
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
    g_settings.root_watch = glui_x11_events_foreign_watch(on_event);
    g_settings.owner_watch = glui_x11_events_foreign_watch(on_event);
    glui_x11_events_watch_foreign(g_settings.root_watch, g_settings.root, StructureNotifyMask);
    find_manager();
    g_settings.now = read_settings();
    if (changed)
        changed(g_settings.now);
    return true;
}
