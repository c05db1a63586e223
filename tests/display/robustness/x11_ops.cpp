/*
 * Sends window requests and synthetic keys to the X server and reports success as a bool. Requests
 * whose failure matters go through checked(), which brackets them with XSync and a temporary error
 * handler, so an X error becomes false instead of ending the process. The error flag is one static
 * shared by these calls, so they must not nest or run on several threads. Typing borrows an unused
 * keycode, remaps it for each keysym and empties it at the end.
 */
#include "x11_ops.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace rob {

/* Pacing of the keys typed here, milliseconds: as the harness's */
static const int OPS_HOLD_MS = 100;
static const int OPS_STEP_MS = 30;

/* X errors of the last request, recorded instead of ending the process */
static bool g_x_error = false;
static int note_x_error(Display *, XErrorEvent *)
{
    g_x_error = true;
    return 0;
}

/* Runs the requests in fn with errors recorded; true if none came back. */
template <class Fn> static bool checked(Display *dpy, Fn fn)
{
    // Errors from earlier requests arrive here, under the previous handler, and are not blamed on
    // fn.
    XSync(dpy, False);
    g_x_error = false;
    int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(note_x_error);
    fn();
    // Xlib reports errors asynchronously; this round trip brings in those of fn before the handler
    // is put back.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return !g_x_error;
}

bool resize_window(Display *dpy, Window w, int width, int height)
{
    return checked(dpy, [&] { XResizeWindow(dpy, w, static_cast<unsigned>(width), static_cast<unsigned>(height)); });
}

bool move_window(Display *dpy, Window w, int x, int y)
{
    return checked(dpy, [&] { XMoveWindow(dpy, w, x, y); });
}

bool minimise_window(Display *dpy, Window w)
{
    return checked(dpy, [&] {
        XIconifyWindow(dpy, w, DefaultScreen(dpy));
        XUnmapWindow(dpy, w);
    });
}

bool restore_window(Display *dpy, Window w)
{
    return checked(dpy, [&] { XMapWindow(dpy, w); });
}

bool window_viewable(Display *dpy, Window w)
{
    XWindowAttributes a;
    bool ok = false;
    const bool no_error = checked(dpy, [&] { ok = XGetWindowAttributes(dpy, w, &a) != 0; });
    return no_error && ok && a.map_state == IsViewable;
}

bool window_class(Display *dpy, Window w, std::string *instance, std::string *class_name)
{
    // Null members let the frees below run even when the window has no hint.
    XClassHint hint = {nullptr, nullptr};
    bool ok = false;
    const bool no_error = checked(dpy, [&] { ok = XGetClassHint(dpy, w, &hint) != 0; });
    if (ok) {
        *instance = hint.res_name ? hint.res_name : "";
        *class_name = hint.res_class ? hint.res_class : "";
    }
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return no_error && ok;
}

/* A keycode without any keysym, to lend to characters the keymap lacks. */
static KeyCode spare_keycode(Display *dpy)
{
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    KeySym *map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (!map)
        return 0;
    KeyCode found = 0;
    // Each keycode has a row of per keysyms: with lo 8 and per 7, keycode 10 starts at index 14.
    // The result stays 0, which is no valid keycode, if every row holds a keysym.
    for (int code = hi; code >= lo && !found; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && map[(code - lo) * per + i] == NoSymbol;
        if (empty)
            found = static_cast<KeyCode>(code);
    }
    XFree(map);
    return found;
}

bool type_keysyms(Display *dpy, Window w, const std::vector<std::string> &keysym_names)
{
    xh::WindowInfo wi;
    if (!xh::window_info(dpy, w, &wi) || !xh::pointer_to(dpy, w, wi.width / 2, wi.height / 2))
        return false;
    const KeyCode code = spare_keycode(dpy);
    if (!code)
        return false;
    bool ok = true;
    for (const std::string &name : keysym_names) {
        KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol) {
            ok = false;
            break;
        }
        ok = checked(dpy, [&] { XChangeKeyboardMapping(dpy, code, 1, &sym, 1); });
        if (!ok)
            break;
        xh::pause_ms(OPS_STEP_MS); /* the client reads the MappingNotify first */
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XSync(dpy, False);
        xh::pause_ms(OPS_HOLD_MS);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
        // The client looks up the keysym when it handles the event, so it gets time before the
        // next remapping.
        xh::pause_ms(OPS_STEP_MS);
    }
    KeySym none = NoSymbol;
    // Reached after a failure in the loop too, so the borrowed keycode ends up empty again.
    checked(dpy, [&] { XChangeKeyboardMapping(dpy, code, 1, &none, 1); });
    return ok;
}

} // namespace rob
