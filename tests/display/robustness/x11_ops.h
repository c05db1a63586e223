/*
 * X requests the harness has no call for: resizing, unmapping and mapping a
 * window as a window manager would, and keys for characters the server's
 * keymap lacks. Xlib stays out of this header, as in x11harness.h.
 */
#ifndef TESTS_ROBUSTNESS_X11_OPS_H
#define TESTS_ROBUSTNESS_X11_OPS_H

#include "x11harness.h"

#include <string>
#include <vector>

namespace rob {

/* Resize w (no window manager: the server does it at once); false on an X error. */
bool resize_window(Display *dpy, Window w, int width, int height);

/* Move w's top-left corner to (x, y) on the root. */
bool move_window(Display *dpy, Window w, int x, int y);

/* What minimising does without a window manager: ask for it (XIconifyWindow, which
 * only a window manager acts on), then unmap; and map again. */
bool minimise_window(Display *dpy, Window w);
bool restore_window(Display *dpy, Window w);

/* Whether w is mapped and viewable now. */
bool window_viewable(Display *dpy, Window w);

/* w's WM_CLASS hint: instance and class names; false if it has none. */
bool window_class(Display *dpy, Window w, std::string *instance, std::string *class_name);

/* Type keysyms by name ("eacute", "twosuperior") through a spare keycode the
 * keymap is given for the purpose; the pointer goes into w first (keys follow
 * it). The keycode is given back its empty mapping afterwards. */
bool type_keysyms(Display *dpy, Window w, const std::vector<std::string> &keysym_names);

} // namespace rob

#endif
