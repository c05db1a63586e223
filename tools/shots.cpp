/*
 * shots: pictures of the shipped program's two windows, taken on a private
 * Xvfb with software GL; the user's own display is never used.
 *
 *   shots [--seconds S] [--spheres] OUT_DIR [-- VIEWER_ARGS...]
 *
 * Starts the viewer (with VIEWER_ARGS), lets it animate S seconds (default 2),
 * writes OUT_DIR/viewer.png and OUT_DIR/panel.png and prints their paths.
 * With --spheres it then clicks "Spheres" in the panel through XTest and
 * writes OUT_DIR/viewer-spheres.png too (the README's third picture). Ends by
 * clicking Quit. The panel's layout comes from one run of the probe driver,
 * as in the tests.
 * Exit status: 0 done, 1 failed (says why on stderr), 2 usage.
 */
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* Exit statuses */
enum { SHOTS_OK = 0, SHOTS_FAILED = 1, SHOTS_USAGE = 2 };

/* Animation before the first pictures by default, and a pause for the panel to redraw, milliseconds */
enum { SHOTS_ANIMATE_MS = 2000, SHOTS_REDRAW_MS = 300 };

/* Pointer parking spot on the root, off both windows */
enum { SHOTS_PARK_X = 1500, SHOTS_PARK_Y = 900 };

static int fail(const std::string &why)
{
    std::fprintf(stderr, "shots: %s\n", why.c_str());
    return SHOTS_FAILED;
}

static int usage()
{
    std::fprintf(stderr, "usage: shots [--seconds S] [--spheres] OUT_DIR [-- VIEWER_ARGS...]\n");
    return SHOTS_USAGE;
}

static bool shoot(Display *dpy, Window w, const std::string &path)
{
    xh::Image img;
    std::string why;
    if (!xh::grab_window(dpy, w, &img, &why) || !xh::save_png(path, img, &why)) {
        fail(why);
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

int main(int argc, char **argv)
{
    int animate_ms = SHOTS_ANIMATE_MS;
    bool spheres = false;
    std::string dir;
    std::vector<std::string> viewer = {VIEWER_PROGRAM};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) {
            viewer.insert(viewer.end(), argv + i + 1, argv + argc);
            break;
        }
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            animate_ms = static_cast<int>(std::atof(argv[++i]) * 1000);
        else if (!std::strcmp(argv[i], "--spheres"))
            spheres = true;
        else if (argv[i][0] == '-' || !dir.empty())
            return usage();
        else
            dir = argv[i];
    }
    if (dir.empty() || animate_ms < 0)
        return usage();

    std::string why;
    xh::XServer server;
    if (!server.start(&why))
        return fail("cannot start a private Xvfb: " + why);
    Display *dpy = server.display();
    e2e::Layout layout;
    if (!e2e::learn_layout(server, PROBE_DRIVER, &layout, &why))
        return fail("cannot learn the panel layout: " + why);
    probe::ProbeRect spheres_rect, quit;
    if (!layout.find("Spheres", &spheres_rect) || !layout.find("Quit", &quit))
        return fail("the probe driver reported no Spheres or Quit control");

    xh::Child app;
    e2e::Windows win;
    if (!app.start(server, viewer, &why) || !e2e::wait_windows(dpy, app, layout, &win, &why))
        return fail(why);
    xh::pointer_to(dpy, 0, SHOTS_PARK_X, SHOTS_PARK_Y);
    xh::pause_ms(animate_ms);
    if (!shoot(dpy, win.viewer.id, dir + "/viewer.png") || !shoot(dpy, win.panel.id, dir + "/panel.png"))
        return fail("cannot grab or save the scene into " + dir);

    if (spheres) {
        /* Spheres, chosen as a user would; the radio button shows it once taken */
        xh::Image panel_before, panel_now;
        xh::grab_window(dpy, win.panel.id, &panel_before);
        e2e::click_rect(dpy, win.panel, spheres_rect);
        xh::pointer_to(dpy, 0, SHOTS_PARK_X, SHOTS_PARK_Y);
        const xh::Rect box = {spheres_rect.x, spheres_rect.y, spheres_rect.w, spheres_rect.h};
        if (!xh::wait_image(dpy, win.panel.id, [&](const xh::Image &i) {
                return xh::count_differing(xh::crop(i, box), xh::crop(panel_before, box), 0) > 0;
            }, &panel_now))
            return fail("the panel never showed Spheres chosen");
        xh::pause_ms(SHOTS_REDRAW_MS);
        if (!shoot(dpy, win.viewer.id, dir + "/viewer-spheres.png"))
            return fail("cannot grab or save the spheres scene into " + dir);
    }

    e2e::click_rect(dpy, win.panel, quit);
    if (!app.wait_exit() || app.exit_code() != 0)
        return fail("Quit did not end the viewer cleanly: " + app.describe());
    return SHOTS_OK;
}
