/* Screenshots of windows and the root, and the pixel counts tests compare them by. */
#include "x11harness.h"
#include "harness_internal.h"

#include "png_write.h"

#include <X11/Xutil.h>


#include <cstring>


namespace xdrive {

/* ------------------------------------------------------------ images */

Rgb Image::at(int x, int y) const
{
    // Pixels are three bytes each, row after row without padding: at width 600, x 2 and y 1 start
    // at byte 1806. The caller must keep x and y inside the image, as nothing is checked here.
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
}

// Cuts r to the part inside the image: x -5 with width 20 becomes x 0 with width 15. A rectangle
// wholly outside comes out with zero width or height rather than a negative one, so loops over it
// do nothing.
static Rect clip(const Image &img, const Rect &r)
{
    int x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
    int x1 = r.x + r.width > img.width ? img.width : r.x + r.width;
    int y1 = r.y + r.height > img.height ? img.height : r.y + r.height;
    if (x1 < x0)
        x1 = x0;
    if (y1 < y0)
        y1 = y0;
    return {x0, y0, x1 - x0, y1 - y0};
}

long count_if(const Image &img, const Rect &region, const std::function<bool(Rgb)> &pred)
{
    const Rect r = clip(img, region);
    long n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (pred(img.at(x, y)))
                ++n;
    return n;
}

long count_differing(const Image &a, const Image &b, int tolerance)
{
    // Images of different sizes can't be compared pixel by pixel; -1 keeps that apart from 0,
    // which means no difference.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    long n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
                // One channel past the tolerance is enough, and the break keeps a pixel from
                // counting up to three times. A difference equal to the tolerance is not counted.
                ++n;
                break;
            }
    return n;
}

long count_near(const Image &img, Rgb colour, int tolerance, const Rect &region)
{
    return count_if(img, region, [&](Rgb p) {
        // Each channel must be within the tolerance by itself, the limit included: at tolerance
        // 10, a red of 200 matches 190 to 210.
        return std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    });
}

long count_near(const Image &img, Rgb colour, int tolerance)
{
    return count_near(img, colour, tolerance, img.bounds());
}

long count_coloured(const Image &img, int spread, const Rect &region)
{
    // The gap between the strongest and weakest channel tells colour from grey, which has a gap of
    // 0. A pixel of 200, 180, 170 has a gap of 30, so it counts at spread 20 but not at 30.
    return count_if(img, region, [&](Rgb p) {
        const int hi = std::max(p.r, std::max(p.g, p.b));
        const int lo = std::min(p.r, std::min(p.g, p.b));
        return hi - lo > spread;
    });
}

// The result may be smaller than the region asked for, since only the part inside the image is
// copied. Rows are copied one by one because the source's rows are img.width pixels long.
Image crop(const Image &img, const Rect &region)
{
    const Rect r = clip(img, region);
    Image out;
    out.width = r.width;
    out.height = r.height;
    out.rgb.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(&out.rgb[static_cast<size_t>(y) * static_cast<size_t>(r.width) * 3],
                    &img.rgb[(static_cast<size_t>(r.y + y) * static_cast<size_t>(img.width) + static_cast<size_t>(r.x)) * 3],
                    static_cast<size_t>(r.width) * 3);
    return out;
}

bool save_png(const std::string &path, const Image &img, std::string *error)
{
    return png_write(path, img.width, img.height, 3, img.rgb.data(), img.rgb.size(), error);
}

/* ------------------------------------------------------------ screenshots */

/* Bit position of the lowest set bit of a visual's channel mask */
static int mask_shift(unsigned long mask)
{
    int s = 0;
    // A mask of 0xFF00 gives 8. The test for zero ends the loop for an empty mask, which would
    // otherwise never show a set bit.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

static bool image_from_ximage(XImage *xi, Image *img)
{
    const unsigned long masks[3] = {xi->red_mask, xi->green_mask, xi->blue_mask};
    int shifts[3], scales[3];
    for (int c = 0; c < 3; ++c) {
        if (!masks[c])
            return false; /* not a TrueColor image */
        shifts[c] = mask_shift(masks[c]);
        // The shifted mask is also the channel's largest value, used to stretch it to 0 to 255: a
        // 5-bit channel has 31, so a value of 16 becomes 16 * 255 / 31 = 131.
        scales[c] = static_cast<int>(masks[c] >> shifts[c]);
    }
    img->width = xi->width;
    img->height = xi->height;
    img->rgb.resize(static_cast<size_t>(xi->width) * static_cast<size_t>(xi->height) * 3);
    uint8_t *out = img->rgb.data();
    // Whole 32-bit pixels can be read straight from the row; other layouts go through XGetPixel,
    // which is slower but knows them all. Rows are found by bytes_per_line because they may be
    // padded.
    const bool fast = xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst;
    for (int y = 0; y < xi->height; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(xi->data + static_cast<long>(y) * xi->bytes_per_line);
        for (int x = 0; x < xi->width; ++x) {
            const unsigned long p = fast ? row[x] : XGetPixel(xi, x, y);
            for (int c = 0; c < 3; ++c) {
                const unsigned long v = (p & masks[c]) >> shifts[c];
                *out++ = static_cast<uint8_t>(scales[c] == 255 ? v : v * 255 / static_cast<unsigned long>(scales[c]));
            }
        }
    }
    return true;
}

static bool grab(Display *dpy, Drawable d, const Rect &r, Image *img, std::string *error)
{
    // Cleared first, so an error left from an earlier request doesn't fail this grab. Every path
    // below that got an XImage destroys it.
    clear_x_error(dpy);
    XImage *xi = XGetImage(dpy, d, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                           AllPlanes, ZPixmap);
    if (!xi || x_error_since_clear(dpy)) {
        if (xi)
            XDestroyImage(xi);
        if (error)
            *error = "XGetImage failed (window gone, unmapped or off screen)";
        return false;
    }
    const bool ok = image_from_ximage(xi, img);
    XDestroyImage(xi);
    if (!ok && error)
        *error = "the screen's visual is not TrueColor";
    return ok;
}

bool grab_window(Display *dpy, Window w, Image *img, std::string *error)
{
    WindowInfo wi;
    if (!window_info(dpy, w, &wi)) {
        if (error)
            *error = "the window is gone";
        return false;
    }
    /* grab from the root: what is on screen, whatever the window's own visual */
    const Rect r = {wi.x, wi.y, wi.width, wi.height};
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    // X won't read a rectangle that reaches past the root's edges, so such a window is read
    // through itself, from its own corner. At x 620 and width 600, that happens on a screen
    // narrower than 1220.
    if (r.x < 0 || r.y < 0 || r.x + r.width > sw || r.y + r.height > sh)
        return grab(dpy, w, {0, 0, wi.width, wi.height}, img, error);
    return grab(dpy, DefaultRootWindow(dpy), r, img, error);
}

// The region is not cut to the screen: one that reaches past an edge makes the grab fail.
bool grab_root(Display *dpy, const Rect &region, Image *img, std::string *error)
{
    return grab(dpy, DefaultRootWindow(dpy), region, img, error);
}

bool wait_image(Display *dpy, Window w, const std::function<bool(const Image &)> &ok, Image *img,
                double timeout_s)
{
    // A failed grab counts as not yet, so the window may still be on its way; ok sees only
    // pictures that were taken in full.
    return poll_until(timeout_s, [&] { return grab_window(dpy, w, img) && ok(*img); }, XH_POLL_IMAGE_MS);
}

} // namespace xdrive
