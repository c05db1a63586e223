/*
 * A GLUT window's own X side on GLUT's Xlib connection, for what freeglut does
 * not give: the window class, the largest size, raising, Shift+Tab's binding,
 * the title, the display's DPI and name, the events queued, which X window a
 * GLUT window is, and the rect copy to the screen (glui_x11.h). The ending is
 * x11_ending.cpp's, the window manager's properties x11_wm.cpp's, the start-up
 * focus x11_start_focus.cpp's, where the keys go x11_focus.cpp's.
 */
#include "glui_dpi.h"
#include "glui_x11.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

/* The window class every window gets */
struct WindowClass {
    std::string instance, name;
};
static WindowClass g_class;

void glui_x11_set_class(const char *instance, const char *class_name)
{
    g_class.instance = instance;
    g_class.name = class_name;
    glui_x11_name_current_window();
}

void glui_x11_name_current_window()
{
    Display *dpy = glXGetCurrentDisplay();
    const GLXDrawable w = glXGetCurrentDrawable();
    if (g_class.name.empty() || !dpy || !w)
        return;
    XClassHint hint;
    hint.res_name = const_cast<char *>(g_class.instance.c_str());
    hint.res_class = const_cast<char *>(g_class.name.c_str());
    XSetClassHint(dpy, w, &hint);
    XFlush(dpy);
}

void glui_x11_bound_current_window(int most_w, int most_h)
{
    Display *dpy = glXGetCurrentDisplay();
    const GLXDrawable w = glXGetCurrentDrawable();
    if (!dpy || !w || most_w <= 0 || most_h <= 0)
        return;
    XSizeHints hints = {};
    long given = 0;
    if (!XGetWMNormalHints(dpy, w, &hints, &given))
        hints.flags = 0;
    hints.flags |= PMaxSize;
    hints.max_width = most_w;
    hints.max_height = most_h;
    XSetWMNormalHints(dpy, w, &hints);
    XFlush(dpy);
    glui_x11_hold_drawable(w, most_w, most_h); /* a hint is only a hint: GL never sees more */
}

/* The window layer's answers (glui_x11.h), null until it installs them */
struct WindowLayer {
    const GLUI_X11WindowLayer *layer;
};
static WindowLayer g_window_layer;

void glui_x11_use_window_layer(const GLUI_X11WindowLayer *layer) { g_window_layer.layer = layer; }

unsigned long glui_x11_window_of(int glut_window)
{
    return g_window_layer.layer ? g_window_layer.layer->x_window_of(glut_window) : 0;
}

bool glui_x11_later(void (*fn)(int), int value)
{
    return g_window_layer.layer && g_window_layer.layer->later(fn, value);
}

float glui_x11_dpi_scale()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy ? glui_scale_for_resources(XResourceManagerString(dpy)) : 1.0f;
}

void glui_x11_raise()
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    if (!dpy || !w)
        return;
    XRaiseWindow(dpy, w);
    XFlush(dpy);
}

void glui_x11_bind_left_tab()
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy)
        return;
    /* A binding without modifiers: XKB consumes the Shift that turns Tab into
     * ISO_Left_Tab, so it matches Shift+Tab. A binding that lists a modifier is
     * recomputed by Xlib on every keymap change while it holds the display's
     * lock, where it loads the new map through the same lock and deadlocks. */
    XRebindKeysym(dpy, XK_ISO_Left_Tab, nullptr, 0, reinterpret_cast<const unsigned char *>("\t"), 1);
}

/* ---- the GLX side of drawing ---- */

/* Copies part of the back buffer to the front and keeps the back buffer as it is */
typedef void (*CopySubBufferFn)(Display *dpy, GLXDrawable drawable, int x, int y, int w, int h);

/* GLX_MESA_copy_sub_buffer's entry point, once found (every panel is on one display) */
struct RectCopy {
    CopySubBufferFn fn;
};
static RectCopy g_rect_copy;

bool glui_x11_find_copy_rect()
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy)
        return false;
    const char *ext = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    if (!ext || !std::strstr(ext, "GLX_MESA_copy_sub_buffer"))
        return false;
    g_rect_copy.fn = reinterpret_cast<CopySubBufferFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXCopySubBufferMESA")));
    return g_rect_copy.fn != nullptr;
}

void glui_x11_copy_rect(int x, int y, int w, int h)
{
    if (g_rect_copy.fn)
        g_rect_copy.fn(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, w, h);
}

unsigned long glui_x11_current_window() { return glXGetCurrentDrawable(); }

const char *glui_x11_display_name()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy ? DisplayString(dpy) : nullptr;
}

/* ---- what the accessibility layer asks of X ---- */

std::string glui_x11_window_title(int glut_window)
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glut_window > 0 ? glui_x11_window_of(glut_window) : 0;
    char *name = nullptr;
    if (!dpy || !w || !XFetchName(dpy, w, &name) || !name)
        return std::string();
    std::string title(name);
    XFree(name);
    return title;
}

bool glui_x11_events_queued()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy && XEventsQueued(dpy, QueuedAfterReading) > 0;
}
