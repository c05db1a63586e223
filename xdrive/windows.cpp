/* Windows found by title, their geometry and class, and requests made of them. */
#include "x11harness.h"
#include "harness_internal.h"


#include <X11/Xutil.h>




namespace xdrive {

/* ------------------------------------------------------------ windows */

std::string window_title(Display *dpy, Window w)
{
    // Errors left from earlier requests must not count against this window, so they are flushed
    // out before the first query.
    clear_x_error(dpy);
    std::string title;
    const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length of 1024 is in 32 bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    // Programs that set no UTF-8 title are still found by the older WM_NAME property, which
    // XFetchName reads.
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    // A window destroyed between the queries yields an empty title, not a partial one.
    if (x_error_since_clear(dpy))
        return std::string();
    return title;
}

/* Depth first over the tree below w; visit returns true to stop. */
static bool walk_tree(Display *dpy, Window w, const std::function<bool(Window)> &visit)
{
    if (visit(w))
        return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    clear_x_error(dpy);
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    // The ids are copied and Xlib's array freed before the recursion, so an early stop leaks
    // nothing.
    std::vector<Window> list(children, children + n);
    if (children)
        XFree(children);
    for (Window c : list)
        if (walk_tree(dpy, c, visit))
            return true;
    return false;
}

// Returns 0 when no title matches. Titles must be equal in full, and with several matches the
// first in depth first order wins.
Window find_window(Display *dpy, const std::string &title)
{
    Window found = 0;
    walk_tree(dpy, DefaultRootWindow(dpy), [&](Window w) {
        if (window_title(dpy, w) != title)
            return false;
        found = w;
        return true;
    });
    return found;
}

std::vector<std::string> window_titles(Display *dpy)
{
    std::vector<std::string> titles;
    walk_tree(dpy, DefaultRootWindow(dpy), [&](Window w) {
        const std::string t = window_title(dpy, w);
        if (!t.empty())
            titles.push_back(t);
        return false;
    });
    return titles;
}

// x and y are the window's inner corner in root coordinates, whatever frame a window manager put
// around it. *info is written only after both queries succeeded.
bool window_info(Display *dpy, Window w, WindowInfo *info)
{
    clear_x_error(dpy);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || x_error_since_clear(dpy))
        return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, w, a.root, 0, 0, &x, &y, &child) || x_error_since_clear(dpy))
        return false;
    info->id = w;
    info->x = x;
    info->y = y;
    info->width = a.width;
    info->height = a.height;
    info->viewable = a.map_state == IsViewable;
    return true;
}

bool window_parent(Display *dpy, Window w, Window *root, Window *parent)
{
    Window *children = nullptr;
    unsigned int n = 0;
    bool ok = false;
    // XQueryTree hands over a child list even though only root and parent are wanted, so it has to
    // be freed below.
    const bool no_error = x_checked(dpy, [&] { ok = XQueryTree(dpy, w, root, parent, &children, &n) != 0; });
    if (children)
        XFree(children);
    return ok && no_error;
}

bool wait_window(Display *dpy, const std::string &title, WindowInfo *info, double timeout_s)
{
    // Each round searches anew, because a program may destroy a window and create another with the
    // same title. A match that is not viewable yet counts as not found.
    return poll_until(timeout_s, [&] {
        const Window w = find_window(dpy, title);
        WindowInfo wi;
        if (!w || !window_info(dpy, w, &wi) || !wi.viewable)
            return false;
        if (info)
            *info = wi;
        return true;
    }, XH_POLL_WINDOW_MS);
}

/* ------------------------------------------------------------ window requests */

bool resize_window(Display *dpy, Window w, int width, int height)
{
    return x_checked(dpy, [&] { XResizeWindow(dpy, w, static_cast<unsigned>(width), static_cast<unsigned>(height)); });
}

// The outputs are written only when the window has a class hint; a missing half becomes an empty
// string. Both strings belong to the caller of XGetClassHint and are freed here.
bool window_class(Display *dpy, Window w, std::string *instance, std::string *class_name)
{
    XClassHint hint = {nullptr, nullptr};
    bool ok = false;
    const bool no_error = x_checked(dpy, [&] { ok = XGetClassHint(dpy, w, &hint) != 0; });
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

bool move_window(Display *dpy, Window w, int x, int y)
{
    return x_checked(dpy, [&] { XMoveWindow(dpy, w, x, y); });
}

bool minimise_window(Display *dpy, Window w)
{
    // XIconifyWindow is a message that only a window manager acts on; the unmap hides the window
    // when none runs.
    return x_checked(dpy, [&] {
        XIconifyWindow(dpy, w, DefaultScreen(dpy));
        XUnmapWindow(dpy, w);
    });
}

bool restore_window(Display *dpy, Window w)
{
    return x_checked(dpy, [&] { XMapWindow(dpy, w); });
}

bool window_viewable(Display *dpy, Window w)
{
    WindowInfo wi;
    // Viewable needs all ancestors mapped too, so a window inside an unmapped frame gives false.
    return window_info(dpy, w, &wi) && wi.viewable;
}

// override_redirect keeps a window manager from framing or placing the window, so it covers the
// screen exactly. The caller owns it and destroys it to uncover the screen.
Window cover_screen(Display *dpy)
{
    XSetWindowAttributes a = {};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(DisplayWidth(dpy, 0)),
                                   static_cast<unsigned>(DisplayHeight(dpy, 0)), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy, w);
    XSync(dpy, False);
    return w;
}

} // namespace xdrive
