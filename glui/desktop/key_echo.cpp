/*
 * The key echo's connection (glui_key_echo.h). Xlib is there for the
 * keymap alone, so that a key means here what it means to freeglut
 * (XLookupString); XCB reads the events.
 */
#include "glui_key_echo.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

/* The connection; dpy null before it opens and once it broke */
struct KeyEcho {
    Display *dpy;
    xcb_connection_t *c;
};
static KeyEcho g_echo;

int glui_key_echo_open(const char *display_name, const unsigned long *windows, int n)
{
    if (g_echo.dpy)
        return -1; /* one connection for the process */
    Display *dpy = XOpenDisplay(display_name);
    if (!dpy)
        return -1;
    /* a held key repeats as presses alone, as on GLUT's connection: without it, XKB
     * sends each press after a release of the same time that GLUT never sees */
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(dpy, True, &detectable);
    XSetEventQueueOwner(dpy, XCBOwnsEventQueue);
    xcb_connection_t *c = XGetXCBConnection(dpy);
    const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    /* unchecked: a window already gone answers with an error event, dropped as read */
    for (int i = 0; i < n && i < GLUI_KEY_ECHO_WINDOWS_MAX; ++i)
        if (windows[i])
            xcb_change_window_attributes(c, static_cast<xcb_window_t>(windows[i]), XCB_CW_EVENT_MASK, &mask);
    /* a round trip: every key after the return is read here */
    xcb_generic_error_t *error = nullptr;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error));
    std::free(error);
    if (xcb_connection_has_error(c)) {
        XCloseDisplay(dpy);
        return -1;
    }
    g_echo = {dpy, c};
    return xcb_get_file_descriptor(c);
}

/* A core MappingNotify, to Xlib's keymap as XNextEvent would have handed it */
static void refresh_mapping(const xcb_mapping_notify_event_t *m)
{
    XMappingEvent e = {};
    e.type = MappingNotify;
    e.display = g_echo.dpy;
    e.request = m->request;
    e.first_keycode = m->first_keycode;
    e.count = m->count;
    XRefreshKeyboardMapping(&e);
}

int glui_key_echo_read(GLUI_XKey *keys, GLUI_XKeyMeaning *meanings, int max)
{
    if (!g_echo.dpy)
        return -1;
    int n = 0;
    while (n < max) {
        xcb_generic_event_t *e = xcb_poll_for_event(g_echo.c);
        if (!e)
            break;
        const uint8_t type = e->response_type & 0x7f;
        /* a sent one is left to the program's thread, which offers it as it comes */
        const bool sent = (e->response_type & 0x80) != 0;
        if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && !sent) {
            const xcb_key_press_event_t *k = reinterpret_cast<const xcb_key_press_event_t *>(e);
            keys[n] = {type == XCB_KEY_PRESS, k->detail, k->state, k->time, k->event, false};
            meanings[n] = glui_x11_key_meaning_on(g_echo.dpy, keys[n]);
            ++n;
        } else if (type == XCB_MAPPING_NOTIFY) {
            refresh_mapping(reinterpret_cast<const xcb_mapping_notify_event_t *>(e));
        }
        std::free(e);
    }
    if (xcb_connection_has_error(g_echo.c)) {
        XCloseDisplay(g_echo.dpy);
        g_echo = {nullptr, nullptr};
        return n > 0 ? n : -1;
    }
    return n;
}
