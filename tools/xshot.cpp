/*
 * xshot: screenshot an X window by its title into a PNG, and optionally
 * press a key in it afterwards.
 *
 *   xshot [--display NAME] [--wait SECONDS] [--key KEYSYM] TITLE [OUT.png]
 *
 * Waits up to SECONDS (default 20) for a viewable window titled exactly TITLE
 * and for its first non-black frame, saves what the screen shows of it, then
 * sends KEYSYM (an X keysym name such as q or Escape) with the pointer over it.
 * Exit status: 0 done, 1 no such window, 2 usage, 3 no display or not saved.
 */
#include "x11harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

/* Exit statuses */
enum { XSHOT_OK = 0, XSHOT_NO_WINDOW = 1, XSHOT_USAGE = 2, XSHOT_FAILED = 3 };

static int usage()
{
    std::fprintf(stderr, "usage: xshot [--display NAME] [--wait SECONDS] [--key KEYSYM] TITLE [OUT.png]\n");
    return XSHOT_USAGE;
}

int main(int argc, char **argv)
{
    const char *env_display = std::getenv("DISPLAY");
    std::string display = env_display ? env_display : "";
    std::string key, title, out;
    double wait_s = 20.0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--display") && has_value)
            display = argv[++i];
        else if (!std::strcmp(argv[i], "--wait") && has_value)
            wait_s = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--key") && has_value)
            key = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            return usage();
        else if (positional < 2)
            (positional++ == 0 ? title : out) = argv[i];
        else
            return usage();
    }
    if (title.empty() || (out.empty() && key.empty()))
        return usage();
    if (display.empty()) {
        std::fprintf(stderr, "xshot: no display (set DISPLAY or pass --display)\n");
        return XSHOT_FAILED;
    }

    Display *dpy = xh::open_display(display);
    if (!dpy) {
        std::fprintf(stderr, "xshot: cannot connect to %s\n", display.c_str());
        return XSHOT_FAILED;
    }
    xh::WindowInfo win;
    if (!xh::wait_window(dpy, title, &win, wait_s)) {
        std::fprintf(stderr, "xshot: no window titled \"%s\" on %s\n", title.c_str(), display.c_str());
        xh::close_display(dpy);
        return XSHOT_NO_WINDOW;
    }
    int status = XSHOT_OK;
    if (!out.empty()) {
        xh::Image img;
        /* a window is black until its first frame; save the last grab either way */
        xh::wait_image(dpy, win.id, [](const xh::Image &i) {
            return xh::count_near(i, {0, 0, 0}, 0) < static_cast<long>(i.width) * i.height;
        }, &img, wait_s);
        std::string why;
        if (img.empty() || !xh::save_png(out, img, &why)) {
            std::fprintf(stderr, "xshot: cannot save %s: %s\n", out.c_str(), img.empty() ? "no image" : why.c_str());
            status = XSHOT_FAILED;
        }
    }
    if (!key.empty() && !xh::press_key(dpy, win.id, key)) {
        std::fprintf(stderr, "xshot: cannot press %s\n", key.c_str());
        status = XSHOT_FAILED;
    }
    xh::close_display(dpy);
    return status;
}
