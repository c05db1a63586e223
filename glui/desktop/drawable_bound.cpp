/*
 * The size software GL reads of the program's own windows, held within what it
 * draws. Mesa's swrast loader learns a window's size by its own XGetGeometry at
 * every make-current and at the first GL call after each swap, and sizes its
 * buffers by the answer: past the GL implementation's bound (llvmpipe bins at
 * most 16384 pixels a side) its rasteriser writes past them. Another client can
 * resize a window at any moment, between any check of ours and that query, so the
 * query itself is where the bound is kept: this definition of XGetGeometry stands
 * before libX11's for the whole process, asks the server as libX11's does, and
 * answers at most the bound for a window held here. Every other drawable, and
 * every size within the bound, is told as the server said it. What it told is
 * kept: a copy of part of the back buffer must stay inside the buffer GL has.
 */
#include "glui_x11.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>

typedef Status (*GetGeometryFn)(Display *, Drawable, Window *, int *, int *, unsigned int *, unsigned int *,
                                unsigned int *, unsigned int *);

/* The windows held, their bound and the size GL was last told, pixels; written
 * on the program's thread, read wherever GL asks */
enum { GLUI_HELD_MAX = 8 };
struct HeldDrawables {
    std::atomic<unsigned long> xid[GLUI_HELD_MAX];
    std::atomic<unsigned int> most_w[GLUI_HELD_MAX];
    std::atomic<unsigned int> most_h[GLUI_HELD_MAX];
    std::atomic<unsigned int> told_w[GLUI_HELD_MAX]; /* GL's buffers are this size */
    std::atomic<unsigned int> told_h[GLUI_HELD_MAX];
    std::atomic<int> count;
};
static HeldDrawables g_held;

/* drawable's slot, or -1 if it is not held. */
static int held_slot(unsigned long drawable)
{
    const int n = g_held.count.load();
    for (int i = 0; i < n; ++i)
        if (g_held.xid[i].load() == drawable)
            return i;
    return -1;
}

void glui_x11_hold_drawable(unsigned long xid, int most_w, int most_h)
{
    if (!xid || most_w <= 0 || most_h <= 0)
        return;
    const int n = g_held.count.load();
    const int held = held_slot(xid), slot = held >= 0 ? held : n;
    if (slot == GLUI_HELD_MAX)
        return;
    /* the bound before the window: a reader that finds the window finds its bound */
    g_held.most_w[slot].store(static_cast<unsigned int>(most_w));
    g_held.most_h[slot].store(static_cast<unsigned int>(most_h));
    g_held.xid[slot].store(xid);
    if (slot == n)
        g_held.count.store(n + 1);
}

bool glui_x11_gl_size_is(unsigned long xid, int w, int h)
{
    const int i = held_slot(xid);
    return i < 0 || (g_held.told_w[i].load() == static_cast<unsigned int>(w) &&
                     g_held.told_h[i].load() == static_cast<unsigned int>(h));
}

/* Narrows *w x *h to drawable's bound, if it is held, and notes what GL is told. */
static void keep_within(Drawable drawable, unsigned int *w, unsigned int *h)
{
    const int i = held_slot(drawable);
    if (i < 0)
        return;
    const unsigned int most_w = g_held.most_w[i].load(), most_h = g_held.most_h[i].load();
    *w = *w < most_w ? *w : most_w;
    *h = *h < most_h ? *h : most_h;
    g_held.told_w[i].store(*w);
    g_held.told_h[i].store(*h);
}

extern "C" Status XGetGeometry(Display *dpy, Drawable drawable, Window *root, int *x, int *y, unsigned int *width,
                               unsigned int *height, unsigned int *border, unsigned int *depth)
{
    static const GetGeometryFn real = reinterpret_cast<GetGeometryFn>(dlsym(RTLD_NEXT, "XGetGeometry"));
    if (!real)
        return 0; /* as a failed request: its callers keep what they had */
    const Status got = real(dpy, drawable, root, x, y, width, height, border, depth);
    if (got && width && height)
        keep_within(drawable, width, height);
    return got;
}
