/* The one poll loop every wait runs on, and connections that record X errors. */
#include "x11harness.h"
#include "harness_internal.h"


#include <X11/Xlib.h>


#include <thread>


namespace xdrive {

Pacing pacing;


void pause_ms(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

/* ------------------------------------------------------------ polling */

static bool poll_loop(Child *app, double timeout_s, const std::function<bool()> &done, int interval_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    for (;;) {
        const bool alive = !app || app->running(); /* running() also reads the pipes */
        if (done())
            return true;
        if (!alive || std::chrono::steady_clock::now() >= end)
            return false;
        pause_ms(interval_ms);
    }
}

bool poll_until(Child &app, double timeout_s, const std::function<bool()> &done, int interval_ms)
{
    return poll_loop(&app, timeout_s, done, interval_ms);
}

bool poll_until(double timeout_s, const std::function<bool()> &done, int interval_ms)
{
    return poll_loop(nullptr, timeout_s, done, interval_ms);
}

/* ------------------------------------------------------------ X errors */

/* Windows vanish between listing and querying them when a child ends; Xlib's
 * default handler would end the test process on that BadWindow. Errors are
 * recorded instead and checked where they matter. */
static int last_x_error = 0;

static int record_x_error(Display *, XErrorEvent *e)
{
    last_x_error = e->error_code;
    return 0;
}

void clear_x_error(Display *dpy)
{
    XSync(dpy, False);
    last_x_error = 0;
}

bool x_error_since_clear(Display *dpy)
{
    XSync(dpy, False);
    return last_x_error != 0;
}

bool x_checked(Display *dpy, const std::function<void()> &fn)
{
    clear_x_error(dpy);
    fn();
    return !x_error_since_clear(dpy);
}

Display *open_display(const std::string &name)
{
    Display *dpy = XOpenDisplay(name.c_str());
    if (dpy)
        XSetErrorHandler(record_x_error);
    return dpy;
}

void close_display(Display *dpy)
{
    if (dpy)
        XCloseDisplay(dpy);
}

} // namespace xdrive
