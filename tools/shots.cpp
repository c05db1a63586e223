/*
 * shots: pictures of the shipped program's two windows, taken on a private
 * Xvfb with software GL; the user's own display is never used.
 *
 *   shots [--seconds S] [--spheres] [--icons ICON_DIR] OUT_DIR [-- VIEWER_ARGS...]
 *
 * Starts the viewer (with VIEWER_ARGS), lets it animate S seconds (default 2),
 * writes OUT_DIR/viewer.png and OUT_DIR/panel.png and prints their paths.
 * With --spheres it then clicks "Spheres" in the panel through XTest and
 * writes OUT_DIR/viewer-spheres.png too (the README's third picture). With
 * --icons it also writes the desktop icons ICON_DIR/NxN/apps/vortelle.png: the
 * default figure cut square from viewer.png, its background transparent; the
 * small sizes drawn bold on a plate instead (bold_icon_of). Ends by
 * clicking Quit. The panel's layout comes from one run of the probe driver,
 * as in the tests. What the viewer prints on stdout (its start-up line) is
 * passed on to shots' own stdout, ahead of the paths.
 * Exit status: 0 done, 1 failed (says why on stderr), 2 usage.
 */
#include "png_write.h"
#include "session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

/* Icon sizes (pixels, square) and the margin around the figure, in percent of its larger side */
static const int SHOTS_ICON_SIZES[] = {32, 48, 64, 128, 256};
enum { SHOTS_ICON_MARGIN_PCT = 4 };
/* Icons up to this size are drawn bold (bold_icon_of): the figure inset by a margin on a plate
 * with corners of this radius, both in percent of the icon; a pixel is ink from this share of
 * figure in it on (two of the picture's lines, not one), and its colour loses this share of grey */
enum { SHOTS_BOLD_ICON_MAX = 48, SHOTS_BOLD_MARGIN_PCT = 12, SHOTS_BOLD_CORNER_PCT = 18 };
static const double SHOTS_BOLD_INK = 0.12;
static const double SHOTS_BOLD_GREY_OUT = 0.7;
/* A viewer pixel is background when no channel is further than this from it (the GL clear colour) */
enum { SHOTS_BACKGROUND_TOLERANCE = 6 };

static int fail(const std::string &why)
{
    std::fprintf(stderr, "shots: %s\n", why.c_str());
    return SHOTS_FAILED;
}

static int usage()
{
    std::fprintf(stderr, "usage: shots [--seconds S] [--spheres] [--icons ICON_DIR] OUT_DIR [-- VIEWER_ARGS...]\n");
    return SHOTS_USAGE;
}

/* Passes on what app printed on stdout since the last call; shown counts what went before. */
static void relay_output(xdrive::Child &app, size_t *shown)
{
    const std::string &out = app.out();
    std::fputs(out.c_str() + *shown, stdout);
    std::fflush(stdout);
    *shown = out.size();
}

/* Grabs w into path; kept, when given, gets the picture. */
static bool shoot(Display *dpy, Window w, const std::string &path, xdrive::Image *kept = nullptr)
{
    xdrive::Image img;
    std::string why;
    if (!xdrive::grab_window(dpy, w, &img, &why) || !xdrive::save_png(path, img, &why)) {
        fail(why);
        return false;
    }
    std::printf("%s\n", path.c_str());
    if (kept)
        *kept = img;
    return true;
}

/* What one icon pixel covers of a viewer picture: figure colour summed, figure and all pixels counted */
struct Cell {
    double r = 0, g = 0, b = 0, covered = 0, all = 0;
};

/* The size x size cells of a square around the figure, margin_pct of its larger side around it. */
static std::vector<Cell> cells_of(const xdrive::Image &shot, int size, int margin_pct)
{
    const xdrive::Figure f = xdrive::figure_of(shot);
    const int side0 = std::max(f.right - f.left, f.bottom - f.top) + 1;
    const int side = side0 + 2 * side0 * margin_pct / 100;
    const double x0 = (f.left + f.right + 1) / 2.0 - side / 2.0, y0 = (f.top + f.bottom + 1) / 2.0 - side / 2.0;
    const double step = static_cast<double>(side) / size;
    std::vector<Cell> cells(static_cast<size_t>(size) * size);
    for (int iy = 0; iy < size; ++iy)
        for (int ix = 0; ix < size; ++ix) {
            Cell &c = cells[static_cast<size_t>(iy) * size + ix];
            const int sx0 = static_cast<int>(std::floor(x0 + ix * step)), sx1 = static_cast<int>(std::ceil(x0 + (ix + 1) * step));
            const int sy0 = static_cast<int>(std::floor(y0 + iy * step)), sy1 = static_cast<int>(std::ceil(y0 + (iy + 1) * step));
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    ++c.all;
                    if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height)
                        continue;
                    const xdrive::Rgb p = shot.at(sx, sy);
                    const xdrive::Rgb bg = xdrive::VIEWER_BACKGROUND;
                    if (std::max({std::abs(p.r - bg.r), std::abs(p.g - bg.g), std::abs(p.b - bg.b)}) <=
                        SHOTS_BACKGROUND_TOLERANCE)
                        continue;
                    c.r += p.r;
                    c.g += p.g;
                    c.b += p.b;
                    ++c.covered;
                }
        }
    return cells;
}

/*
 * A size x size RGBA icon of the figure in a viewer picture: each icon pixel
 * the average of the picture pixels it covers, background pixels transparent.
 * Coverage goes through a square root, so thin lines do not fade away.
 */
static std::vector<unsigned char> icon_of(const xdrive::Image &shot, int size)
{
    const std::vector<Cell> cells = cells_of(shot, size, SHOTS_ICON_MARGIN_PCT);
    std::vector<unsigned char> out(cells.size() * 4, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell &c = cells[i];
        if (c.covered == 0)
            continue;
        unsigned char *px = &out[i * 4];
        px[0] = static_cast<unsigned char>(std::lround(c.r / c.covered));
        px[1] = static_cast<unsigned char>(std::lround(c.g / c.covered));
        px[2] = static_cast<unsigned char>(std::lround(c.b / c.covered));
        px[3] = static_cast<unsigned char>(std::lround(255.0 * std::sqrt(c.covered / c.all)));
    }
    return out;
}

/*
 * A small icon drawn to be read at its size: the figure's denser parts one
 * pixel bolder on every side, in its own colours made vivid, on an
 * opaque plate of the viewer's background with rounded corners, so the mark
 * stands out on light and dark panels alike.
 */
static std::vector<unsigned char> bold_icon_of(const xdrive::Image &shot, int size)
{
    const std::vector<Cell> cells = cells_of(shot, size, SHOTS_BOLD_MARGIN_PCT);
    auto at = [&](int x, int y) -> const Cell * {
        return x < 0 || y < 0 || x >= size || y >= size ? nullptr : &cells[static_cast<size_t>(y) * size + x];
    };
    auto ink = [&](int x, int y) {
        const Cell *c = at(x, y);
        return c && c->all > 0 && c->covered / c->all >= SHOTS_BOLD_INK;
    };
    const double radius = size * SHOTS_BOLD_CORNER_PCT / 100.0;
    std::vector<unsigned char> out(cells.size() * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char *px = &out[(static_cast<size_t>(y) * size + x) * 4];
            /* the plate: distance past the rounded corner's arc, edge smoothed over one pixel */
            const double dx = std::max(0.0, std::max(radius - (x + 0.5), (x + 0.5) - (size - radius)));
            const double dy = std::max(0.0, std::max(radius - (y + 0.5), (y + 0.5) - (size - radius)));
            const double past = std::hypot(dx, dy) - radius;
            px[3] = static_cast<unsigned char>(std::lround(255.0 * std::clamp(0.5 - past, 0.0, 1.0)));
            px[0] = static_cast<unsigned char>(xdrive::VIEWER_BACKGROUND.r);
            px[1] = static_cast<unsigned char>(xdrive::VIEWER_BACKGROUND.g);
            px[2] = static_cast<unsigned char>(xdrive::VIEWER_BACKGROUND.b);
            if (!ink(x, y) && !ink(x - 1, y) && !ink(x + 1, y) && !ink(x, y - 1) && !ink(x, y + 1))
                continue;
            /* the figure's colour here (around here, on the added rim), made vivid: most of
               its grey taken out and its largest channel raised to 255 */
            double r = 0, g = 0, b = 0;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx)
                    if (const Cell *c = at(nx, ny); c && (!ink(x, y) || (nx == x && ny == y))) {
                        r += c->r;
                        g += c->g;
                        b += c->b;
                    }
            const double grey = SHOTS_BOLD_GREY_OUT * std::min({r, g, b}), top = std::max({r, g, b}) - grey;
            if (top <= 0)
                continue;
            px[0] = static_cast<unsigned char>(std::lround(255.0 * (r - grey) / top));
            px[1] = static_cast<unsigned char>(std::lround(255.0 * (g - grey) / top));
            px[2] = static_cast<unsigned char>(std::lround(255.0 * (b - grey) / top));
        }
    return out;
}

/* Every icon size from one viewer picture, as dir/NxN/apps/vortelle.png, the layout
 * of an icon theme (dir must exist); false with why otherwise. */
static bool save_icons(const xdrive::Image &shot, const std::string &dir, std::string *why)
{
    if (xdrive::figure_of(shot).pixels == 0) {
        *why = "the viewer picture shows no figure";
        return false;
    }
    for (int size : SHOTS_ICON_SIZES) {
        const std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size);
        for (const std::string &d : {folder, folder + "/apps"})
            if (mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) {
                *why = "cannot create " + d + ": " + std::strerror(errno);
                return false;
            }
        const std::string path = folder + "/apps/vortelle.png";
        const std::vector<unsigned char> icon =
            size <= SHOTS_BOLD_ICON_MAX ? bold_icon_of(shot, size) : icon_of(shot, size);
        if (!png_write(path, size, size, 4, icon.data(), icon.size(), why))
            return false;
        std::printf("%s\n", path.c_str());
    }
    return true;
}

int main(int argc, char **argv)
{
    int animate_ms = SHOTS_ANIMATE_MS;
    bool spheres = false;
    std::string dir, icon_dir;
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
        else if (!std::strcmp(argv[i], "--icons") && i + 1 < argc)
            icon_dir = argv[++i];
        else if (argv[i][0] == '-' || !dir.empty())
            return usage();
        else
            dir = argv[i];
    }
    if (dir.empty() || animate_ms < 0)
        return usage();

    std::string why;
    xdrive::XServer server;
    if (!server.start(&why))
        return fail("cannot start a private Xvfb: " + why);
    Display *dpy = server.display();
    xdrive::Layout layout;
    if (!xdrive::learn_layout(server, PROBE_DRIVER, &layout, &why))
        return fail("cannot learn the panel layout: " + why);
    xdrive::ProbeRect spheres_rect, quit;
    if (!layout.find("Spheres", &spheres_rect) || !layout.find("Quit", &quit))
        return fail("the probe driver reported no Spheres or Quit control");

    xdrive::Child app;
    xdrive::Windows win;
    if (!app.start(server, viewer, &why) || !xdrive::wait_windows(dpy, app, layout, &win, &why))
        return fail(why);
    size_t relayed = 0;
    relay_output(app, &relayed);
    xdrive::pointer_to(dpy, 0, SHOTS_PARK_X, SHOTS_PARK_Y);
    xdrive::pause_ms(animate_ms);
    xdrive::Image figure;
    if (!shoot(dpy, win.viewer.id, dir + "/viewer.png", &figure) || !shoot(dpy, win.panel.id, dir + "/panel.png"))
        return fail("cannot grab or save the scene into " + dir);
    if (!icon_dir.empty() && !save_icons(figure, icon_dir, &why))
        return fail("cannot make the icons of the default figure in " + icon_dir + ": " + why);

    if (spheres) {
        /* Spheres, chosen as a user would; the radio button shows it once taken */
        xdrive::Image panel_before, panel_now;
        xdrive::grab_window(dpy, win.panel.id, &panel_before);
        xdrive::click_rect(dpy, win.panel, spheres_rect);
        xdrive::pointer_to(dpy, 0, SHOTS_PARK_X, SHOTS_PARK_Y);
        const xdrive::Rect box = {spheres_rect.x, spheres_rect.y, spheres_rect.w, spheres_rect.h};
        if (!xdrive::wait_image(dpy, win.panel.id, [&](const xdrive::Image &i) {
                return xdrive::count_differing(xdrive::crop(i, box), xdrive::crop(panel_before, box), xdrive::PIXELS_IDENTICAL) > 0;
            }, &panel_now))
            return fail("the panel never showed Spheres chosen");
        xdrive::pause_ms(SHOTS_REDRAW_MS);
        if (!shoot(dpy, win.viewer.id, dir + "/viewer-spheres.png"))
            return fail("cannot grab or save the spheres scene into " + dir);
    }

    xdrive::click_rect(dpy, win.panel, quit);
    const bool ended = app.wait_exit();
    relay_output(app, &relayed);
    if (!ended || app.exit_code() != 0)
        return fail("Quit did not end the viewer cleanly: " + app.describe());
    return SHOTS_OK;
}
