/* What the harness's own files share: tests never call these. */
#ifndef XDRIVE_HARNESS_INTERNAL_H
#define XDRIVE_HARNESS_INTERNAL_H

#include "x11harness.h"

#include <sys/types.h>

namespace xdrive {

/* Polling of windows and the window manager, milliseconds: a tree walk is many requests */
constexpr int XH_POLL_WINDOW_MS = 50;

void clear_x_error(Display *dpy);
bool x_error_since_clear(Display *dpy);
int terminate_pid(pid_t pid, double grace_s);
void die_with_parent();

} // namespace xdrive

#endif
