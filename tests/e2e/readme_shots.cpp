/*
 * readme_shots: the README's pictures of the shipped program, taken on a
 * private Xvfb with software GL.
 *
 *   readme_shots OUT_DIR
 *
 * Writes OUT_DIR/viewer.png and OUT_DIR/panel.png (the default scene after a
 * moment of animation) and OUT_DIR/viewer-spheres.png (after clicking
 * "Spheres" in the panel through XTest), then clicks Quit. The panel's
 * layout comes from one run of the probe driver, as in the tests.
 * Exit status: 0 done, 1 failed (says why on stderr), 2 usage.
 */
#include "session.h"

#include <cstdio>
#include <string>

/* Exit statuses */
enum { SHOTS_OK = 0, SHOTS_FAILED = 1, SHOTS_USAGE = 2 };

/* Animation before the first pictures, and pauses for the panel to redraw, milliseconds */
enum { SHOTS_ANIMATE_MS = 2000, SHOTS_REDRAW_MS = 300 };

/* Pointer parking spot on the root, off both windows */
enum { SHOTS_PARK_X = 1500, SHOTS_PARK_Y = 900 };

static int fail(const std::string &why)
{
    std::fprintf(stderr, "readme_shots: %s\n", why.c_str());
    return SHOTS_FAILED;
}

static bool shoot(Display *dpy, Window w, const std::string &path)
{
    xh::Image img;
    std::string why;
    if (!xh::grab_window(dpy, w, &img, &why) || !xh::save_png(path, img, &why)) {
        std::fprintf(stderr, "readme_shots: %s\n", why.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: readme_shots OUT_DIR\n");
        return SHOTS_USAGE;
    }
    const std::string dir = argv[1];
    std::string why;
    xh::XServer server;
    if (!server.start(&why))
        return fail("cannot start a private Xvfb: " + why);
    Display *dpy = server.display();
    e2e::Layout layout;
    if (!e2e::learn_layout(server, PROBE_DRIVER, &layout, &why))
        return fail("cannot learn the panel layout: " + why);
    probe::ProbeRect spheres, quit;
    if (!layout.find("Spheres", &spheres) || !layout.find("Quit", &quit))
        return fail("the probe driver reported no Spheres or Quit control");

    xh::Child app;
    e2e::Windows win;
    if (!app.start(server, {VIEWER_PROGRAM}, &why) || !e2e::wait_windows(dpy, app, layout, &win, &why))
        return fail(why);
    xh::pointer_to(dpy, 0, SHOTS_PARK_X, SHOTS_PARK_Y);
    xh::pause_ms(SHOTS_ANIMATE_MS);
    if (!shoot(dpy, win.viewer.id, dir + "/viewer.png") || !shoot(dpy, win.panel.id, dir + "/panel.png"))
        return fail("cannot grab or save the default scene into " + dir);

    /* Spheres, chosen as a user would; the radio button shows it once taken */
    xh::Image panel_before, panel_now;
    xh::grab_window(dpy, win.panel.id, &panel_before);
    e2e::click_rect(dpy, win.panel, spheres);
    xh::pointer_to(dpy, 0, SHOTS_PARK_X, SHOTS_PARK_Y);
    const xh::Rect box = {spheres.x, spheres.y, spheres.w, spheres.h};
    if (!xh::wait_image(dpy, win.panel.id, [&](const xh::Image &i) {
            return xh::count_differing(xh::crop(i, box), xh::crop(panel_before, box), 0) > 0;
        }, &panel_now))
        return fail("the panel never showed Spheres chosen");
    xh::pause_ms(SHOTS_REDRAW_MS);
    if (!shoot(dpy, win.viewer.id, dir + "/viewer-spheres.png"))
        return fail("cannot grab or save the spheres scene into " + dir);

    e2e::click_rect(dpy, win.panel, quit);
    if (!app.wait_exit() || app.exit_code() != 0)
        return fail("Quit did not end the viewer cleanly: " + app.describe());
    return SHOTS_OK;
}
