/*
 * Waits until a started program's viewer and panel windows are ready, then clicks, types and
 * closes them over X, and measures the coloured figure in a viewer picture. Control positions come
 * from the text a probe driver writes to stderr: layout_from_probe turns it into a Layout, and
 * learn_layout adds the panel size it saw on screen. The rects are relative to the panel window,
 * so click_rect and type_into work wherever the panel stands. The waits return false and explain
 * themselves in why, with the program's state and the end of its stderr.
 */
#include "session.h"

#include "client_message.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <sstream>

namespace xdrive {

/* Waits, seconds; polling, milliseconds */
static const double SESSION_TIMEOUT_FIT = 20.0;
static const int SESSION_POLL_MS = 50;
static const int SESSION_STEADY_POLLS = 3; /* panel size unchanged this often counts as fitted */

// The key is the label, a bar and the part, the same text layout_from_probe cuts out of a rect
// line. On a miss *r keeps its old value, so the result must be checked first.
bool Layout::find(const std::string &label, xdrive::ProbeRect *r, const std::string &part) const
{
    auto it = rects.find(label + "|" + part);
    if (it == rects.end())
        return false;
    *r = it->second;
    return true;
}

Layout layout_from_probe(const std::string &text)
{
    Layout layout;
    const std::string prefix = "PROBE rect ";
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline sets eof when the text ends before a newline. Such a last line is skipped now
        // and read whole when the caller parses the longer output again.
        if (in.eof() || line.compare(0, prefix.size(), prefix) != 0)
            continue; /* a line without its newline may be half written */
        const std::string rest = line.substr(prefix.size());
        const size_t bar1 = rest.find('|');
        // For "PROBE rect A|b|..." rest starts at "A", bar1 is 1, bar2 is 3 and the key becomes
        // "A|b". A line with fewer than two bars is ignored.
        const size_t bar2 = bar1 == std::string::npos ? bar1 : rest.find('|', bar1 + 1);
        if (bar2 == std::string::npos)
            continue;
        const std::string key = rest.substr(0, bar2);
        xdrive::ProbeRect r;
        // getline took the newline off, so it is put back before probe_rect reads the line. A
        // control reported twice overwrites its entry, which leaves the newest rect.
        if (xdrive::probe_rect(line + "\n", rest.substr(0, bar1), &r, rest.substr(bar1 + 1, bar2 - bar1 - 1)))
            layout.rects[key] = r;
    }
    return layout;
}

/* Extent the panel's controls need, from their rects. */
static void needed_size(const Layout &layout, int *w, int *h)
{
    *w = *h = 0;
    // The furthest right and bottom edges count, not the sum of sizes: x 10 with w 50 and x 40
    // with w 30 need a width of 70. An empty layout needs 0x0, which any window satisfies.
    for (const auto &kv : layout.rects) {
        *w = std::max(*w, kv.second.x + kv.second.w);
        *h = std::max(*h, kv.second.y + kv.second.h);
    }
}

// The steps go from existence to first frame to final size, so the message names the earliest
// stage that failed. Only the last wait watches app; the earlier ones run to their timeout even if
// the program has ended.
bool wait_windows(Display *dpy, xdrive::Child &app, const Layout &layout, Windows *out, std::string *why)
{
    auto fail = [&](const std::string &what) {
        *why = what + "; program " + app.describe() + ", stderr tail:\n" +
               app.err().substr(app.err().size() > 2000 ? app.err().size() - 2000 : 0);
        return false;
    };
    if (!xdrive::wait_window(dpy, VIEWER_TITLE, &out->viewer))
        return fail("the viewer window never showed");
    if (!xdrive::wait_window(dpy, PANEL_TITLE, &out->panel))
        return fail("no window titled \"GLUI\": the panel never showed");
    xdrive::Image img;
    // Drawn means that fewer than half the pixels are near black. A 300x200 window needs fewer
    // than 30000 such pixels.
    const auto drawn = [](const xdrive::Image &i) {
        return xdrive::count_near(i, {0, 0, 0}, BLACK_TOLERANCE) < static_cast<long>(i.width) * i.height / 2;
    };
    if (!xdrive::wait_image(dpy, out->viewer.id, drawn, &img))
        return fail("the viewer stayed black: no frame reached the screen");
    if (!xdrive::wait_image(dpy, out->panel.id, drawn, &img))
        return fail("the panel stayed black: no frame reached the screen");

    int need_w, need_h;
    needed_size(layout, &need_w, &need_h);
    int steady = 0;
    bool gone = false;
    xdrive::WindowInfo last = out->panel;
    // steady counts consecutive polls in which the panel holds its controls and has the size of
    // the poll before; a change or a size too small sets it back to 0. Three in a row at 50 ms
    // intervals end the wait, so a window still being resized is not taken as fitted.
    xdrive::poll_until(app, SESSION_TIMEOUT_FIT, [&] {
        xdrive::WindowInfo now;
        gone = !xdrive::window_info(dpy, out->panel.id, &now);
        const bool fits = !gone && now.width >= need_w && now.height >= need_h;
        steady = fits && now.width == last.width && now.height == last.height ? steady + 1 : 0;
        last = now;
        return gone || steady >= SESSION_STEADY_POLLS;
    }, SESSION_POLL_MS);
    if (gone)
        return fail("the panel window went away");
    if (steady < SESSION_STEADY_POLLS)
        return fail("the panel (" + std::to_string(last.width) + "x" + std::to_string(last.height) +
                    ") never settled at a size holding its controls (" + std::to_string(need_w) +
                    "x" + std::to_string(need_h) + ")");
    // The panel geometry is replaced by the last poll's, since the one from wait_window may
    // predate the fit.
    out->panel = last;
    return true;
}

// The driver is a local Child, so an early return ends the program through its destructor.
bool learn_layout(const xdrive::XServer &server, const char *probe_driver, Layout *out, std::string *why)
{
    xdrive::Child driver;
    if (!driver.start(server, {probe_driver}, why))
        return false;
    xdrive::ProbeRect quit;
    if (!xdrive::probe_wait_rect(driver, "Quit", &quit)) {
        *why = "the probe driver reported no rect for Quit; it " + driver.describe();
        return false;
    }
    Windows wins;
    // The layout is parsed once here for the fit test and once more afterwards, so that *out holds
    // rects reported while the panel was still settling.
    if (!wait_windows(server.display(), driver, layout_from_probe(driver.err()), &wins, why))
        return false;
    *out = layout_from_probe(driver.err());
    // The size is set after *out has been assigned as a whole, because that assignment resets both
    // fields to 0.
    out->panel_w = wins.panel.width;
    out->panel_h = wins.panel.height;
    xdrive::press_key(server.display(), wins.viewer.id, "q");
    // A driver that ignores the key is killed. The layout is complete by then, so this does not
    // turn the result into a failure.
    if (!driver.wait_exit())
        driver.kill();
    return true;
}

bool click_rect(Display *dpy, const xdrive::WindowInfo &panel, const xdrive::ProbeRect &r)
{
    return xdrive::click(dpy, panel.id, r.cx(), r.cy());
}

bool type_into(Display *dpy, const xdrive::WindowInfo &panel, const xdrive::ProbeRect &r,
               const std::string &text)
{
    // The order matters: the click gives the field the focus, Control+a selects its old text, and
    // the typed text then replaces it. The chain stops at the first step that fails.
    return click_rect(dpy, panel, r) && xdrive::press_combo(dpy, panel.id, {"Control_L"}, "a") &&
           xdrive::type_text(dpy, panel.id, text);
}

bool offers_wm_delete(Display *dpy, Window w)
{
    Atom *protocols = nullptr;
    int n = 0;
    if (!XGetWMProtocols(dpy, w, &protocols, &n))
        return false;
    const Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    const bool found = std::find(protocols, protocols + n, del) != protocols + n;
    XFree(protocols);
    return found;
}

// Only asks the window to close; whether and when the program obeys is for the caller to wait for.
bool send_wm_delete(Display *dpy, Window w)
{
    return send_client_message(dpy, w, w, "WM_PROTOCOLS",
                               {static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False)), CurrentTime});
}

Figure figure_of(const xdrive::Image &img)
{
    Figure f;
    double sx = 0, sy = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const xdrive::Rgb p = img.at(x, y);
            const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
            // The spread between the strongest and weakest channel tells colour from grey: the
            // background (26, 26, 26) gives 0, a pixel (200, 150, 100) gives 100 and counts as
            // figure.
            if (hi - lo > VIEWER_FIGURE_SPREAD) {
                // The first figure pixel seeds the box. Without this left and top would stay at
                // their initial 0, since no coordinate is smaller.
                if (!f.pixels) {
                    f.left = f.right = x;
                    f.top = f.bottom = y;
                }
                f.left = std::min(f.left, x);
                f.right = std::max(f.right, x);
                f.top = std::min(f.top, y);
                f.bottom = std::max(f.bottom, y);
                ++f.pixels;
                sx += x;
                sy += y;
            }
        }
    // With no figure pixel the division is skipped, and the initial right of -1 makes the
    // inclusive width, right - left + 1, come out as 0.
    if (f.pixels) {
        f.cx = sx / static_cast<double>(f.pixels);
        f.cy = sy / static_cast<double>(f.pixels);
    }
    return f;
}

// A failed save becomes part of the returned text, so a caller building a failure message needs no
// second error path.
std::string keep(const xdrive::Image &img, const std::string &name)
{
    std::string why;
    const std::string path = name + ".png";
    if (!xdrive::save_png(path, img, &why))
        return "(could not save a screenshot: " + why + ")";
    return "screenshot in " + path;
}

} // namespace xdrive
