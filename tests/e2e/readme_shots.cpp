/*
 * readme_shots: the README's pictures of the shipped program, taken on a
 * private Xvfb with software GL.
 *
 *   readme_shots OUT_DIR [ICON_DIR]
 *
 * Writes OUT_DIR/viewer.png and OUT_DIR/panel.png (the default scene after a
 * moment of animation) and OUT_DIR/viewer-spheres.png (after clicking
 * "Spheres" in the panel through XTest), then clicks Quit. With ICON_DIR it
 * also writes the desktop icons ICON_DIR/NxN/apps/vortelle.png: the default
 * figure cut square from viewer.png, its background transparent. The panel's
 * layout comes from one run of the probe driver, as in the tests.
 * Exit status: 0 done, 1 failed (says why on stderr), 2 usage.
 */
#include "session.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

/* Exit statuses */
enum { SHOTS_OK = 0, SHOTS_FAILED = 1, SHOTS_USAGE = 2 };

/* Animation before the first pictures, and pauses for the panel to redraw, milliseconds */
enum { SHOTS_ANIMATE_MS = 2000, SHOTS_REDRAW_MS = 300 };

/* Pointer parking spot on the root, off both windows */
enum { SHOTS_PARK_X = 1500, SHOTS_PARK_Y = 900 };

/* Icon sizes (pixels, square) and the margin around the figure, in percent of its larger side */
static const int SHOTS_ICON_SIZES[] = {32, 48, 64, 128, 256};
enum { SHOTS_ICON_MARGIN_PCT = 4 };
/* A viewer pixel is background when no channel is further than this from it (the GL clear colour) */
enum { SHOTS_BACKGROUND_TOLERANCE = 6 };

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

/* An 8-bit PNG of channels 3 (RGB) or 4 (RGBA) bytes per pixel, rows top to
 * bottom, deflated: README pictures stay a few tens of KiB. */
static bool save_small_png(const std::string &path, int width, int height, int channels,
                           const std::vector<unsigned char> &pixels)
{
    std::vector<unsigned char> raw;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); /* filter: none */
        raw.insert(raw.end(), pixels.begin() + static_cast<long>(row * y),
                   pixels.begin() + static_cast<long>(row * (y + 1)));
    }
    uLongf packed_size = compressBound(raw.size());
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packed_size);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> ihdr;
    put32(ihdr, static_cast<unsigned long>(width));
    put32(ihdr, static_cast<unsigned long>(height));
    const unsigned char colour_type = channels == 4 ? 6 : 2; /* RGBA or RGB */
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0}); /* 8 bits, deflate, adaptive filters, no interlace */
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

/* Grabs w into path; kept, when given, gets the picture. */
static bool shoot(Display *dpy, Window w, const std::string &path, xh::Image *kept = nullptr)
{
    xh::Image img;
    if (!xh::grab_window(dpy, w, &img) || !save_small_png(path, img.width, img.height, 3, img.rgb))
        return false;
    std::printf("%s\n", path.c_str());
    if (kept)
        *kept = img;
    return true;
}

/*
 * A size x size RGBA icon of the figure in a viewer picture: a square around
 * its pixels, each icon pixel the average of the picture pixels it covers,
 * background pixels transparent. Coverage goes through a square root, so
 * the thin lines of small icons do not fade away.
 */
static std::vector<unsigned char> icon_of(const xh::Image &shot, int size)
{
    const e2e::Figure f = e2e::figure_of(shot);
    const int side0 = std::max(f.right - f.left, f.bottom - f.top) + 1;
    const int side = side0 + 2 * side0 * SHOTS_ICON_MARGIN_PCT / 100;
    const double x0 = (f.left + f.right + 1) / 2.0 - side / 2.0, y0 = (f.top + f.bottom + 1) / 2.0 - side / 2.0;
    const double step = static_cast<double>(side) / size;
    std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4, 0);
    for (int iy = 0; iy < size; ++iy)
        for (int ix = 0; ix < size; ++ix) {
            double r = 0, g = 0, b = 0, covered = 0, all = 0;
            const int sx0 = static_cast<int>(std::floor(x0 + ix * step)), sx1 = static_cast<int>(std::ceil(x0 + (ix + 1) * step));
            const int sy0 = static_cast<int>(std::floor(y0 + iy * step)), sy1 = static_cast<int>(std::ceil(y0 + (iy + 1) * step));
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    ++all;
                    if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height)
                        continue;
                    const xh::Rgb p = shot.at(sx, sy);
                    const xh::Rgb bg = e2e::VIEWER_BACKGROUND;
                    if (std::max({std::abs(p.r - bg.r), std::abs(p.g - bg.g), std::abs(p.b - bg.b)}) <=
                        SHOTS_BACKGROUND_TOLERANCE)
                        continue;
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    ++covered;
                }
            if (covered == 0)
                continue;
            unsigned char *px = &out[(static_cast<size_t>(iy) * size + ix) * 4];
            px[0] = static_cast<unsigned char>(std::lround(r / covered));
            px[1] = static_cast<unsigned char>(std::lround(g / covered));
            px[2] = static_cast<unsigned char>(std::lround(b / covered));
            px[3] = static_cast<unsigned char>(std::lround(255.0 * std::sqrt(covered / all)));
        }
    return out;
}

/* Every icon size from one viewer picture, as dir/NxN/apps/vortelle.png, the layout
 * of an icon theme (dir must exist). */
static bool save_icons(const xh::Image &shot, const std::string &dir)
{
    if (e2e::figure_of(shot).pixels == 0)
        return false;
    for (int size : SHOTS_ICON_SIZES) {
        const std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
        for (const std::string &d : {folder, folder + "/apps"})
            if (mkdir(d.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        const std::string path = folder + "/apps/vortelle.png";
        if (!save_small_png(path, size, size, 4, icon_of(shot, size)))
            return false;
        std::printf("%s\n", path.c_str());
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: readme_shots OUT_DIR [ICON_DIR]\n");
        return SHOTS_USAGE;
    }
    const std::string dir = argv[1];
    const std::string icon_dir = argc == 3 ? argv[2] : "";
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
    xh::Image figure;
    if (!shoot(dpy, win.viewer.id, dir + "/viewer.png", &figure) || !shoot(dpy, win.panel.id, dir + "/panel.png"))
        return fail("cannot grab or save the default scene into " + dir);
    if (!icon_dir.empty() && !save_icons(figure, icon_dir))
        return fail("cannot make the icons of the default figure in " + icon_dir);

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
