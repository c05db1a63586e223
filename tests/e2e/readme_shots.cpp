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

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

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

static void put32(std::vector<unsigned char> &out, unsigned long v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

static void chunk(std::vector<unsigned char> &out, const char *type, const std::vector<unsigned char> &data)
{
    put32(out, data.size());
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
}

/* An 8-bit RGB PNG, deflated: README pictures stay a few tens of KiB. */
static bool save_small_png(const std::string &path, const xh::Image &img)
{
    std::vector<unsigned char> raw;
    const size_t row = static_cast<size_t>(img.width) * 3;
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(0); /* filter: none */
        raw.insert(raw.end(), img.rgb.begin() + static_cast<long>(row * y),
                   img.rgb.begin() + static_cast<long>(row * (y + 1)));
    }
    uLongf packed_size = compressBound(raw.size());
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packed_size);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> ihdr;
    put32(ihdr, static_cast<unsigned long>(img.width));
    put32(ihdr, static_cast<unsigned long>(img.height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); /* 8 bits, RGB, deflate, adaptive filters, no interlace */
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

static bool shoot(Display *dpy, Window w, const std::string &path)
{
    xh::Image img;
    if (!xh::grab_window(dpy, w, &img) || !save_small_png(path, img))
        return false;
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
            return xh::count_differing(xh::crop(i, box), xh::crop(panel_before, box), e2e::PIXELS_IDENTICAL) > 0;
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
