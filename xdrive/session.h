/*
 * The running program's two windows, for end-to-end tests and the README
 * screenshot tool: waiting until both show their first frame, clicking and
 * typing into panel controls at the rects the toolkit reported, and closing
 * a window the way a window manager does.
 */
#ifndef XDRIVE_SESSION_H
#define XDRIVE_SESSION_H

#include "probe.h"
#include "x11harness.h"

#include <map>
#include <string>

/* Paths of both programs, from xdrive_probe's compile definitions */
#ifndef PROBE_DRIVER
#error "PROBE_DRIVER must name the probe driver program"
#endif
#ifndef VIEWER_PROGRAM
#error "VIEWER_PROGRAM must name the viewer program"
#endif

namespace xdrive {

const char *const VIEWER_TITLE = "Interactive 3D Vortelle Fractal";
const char *const PANEL_TITLE = "GLUI";
const char *const VERSION_TEXT = "GLUI version: 1.00"; /* the start-up line, without its newline */
const std::string VERSION_LINE = std::string(VERSION_TEXT) + "\n";

/* Tolerances of picture comparisons, per channel of 0..255. One state drawn
 * twice by software GL gives the same pixels, so "unchanged" means identical;
 * "still black" before a first frame is far below the 0.1 grey background (26). */
const int PIXELS_IDENTICAL = 0;
const int BLACK_TOLERANCE = 4;

/* Viewer pixels: background 0.1 grey, figure pixels have coloured channels */
const xdrive::Rgb VIEWER_BACKGROUND = {26, 26, 26};
const int VIEWER_FIGURE_SPREAD = 40;

/* Where the toolkit drew each control, by "label|part", and the fitted panel size. */
struct Layout {
    std::map<std::string, xdrive::ProbeRect> rects;
    int panel_w = 0, panel_h = 0;
    bool find(const std::string &label, xdrive::ProbeRect *r,
              const std::string &part = xdrive::PROBE_PART_MAIN) const;
};

/* Every rect line in a probe driver's stderr, newest value per control part. */
Layout layout_from_probe(const std::string &stderr_text);

struct Windows {
    xdrive::WindowInfo viewer, panel;
};

/*
 * Both windows of a started program viewable, the viewer past its first
 * (non-black) frame, the panel drawn and fitted to its controls (its size
 * covers every rect in layout and holds still). false with why otherwise.
 */
bool wait_windows(Display *dpy, xdrive::Child &app, const Layout &layout, Windows *out, std::string *why);

/* Runs the probe driver once on server to learn the panel's layout, then ends it. */
bool learn_layout(const xdrive::XServer &server, const char *probe_driver, Layout *out, std::string *why);

/* Left click at the middle of a rect in the panel window. */
bool click_rect(Display *dpy, const xdrive::WindowInfo &panel, const xdrive::ProbeRect &r);

/* Click a field, select all its text and type text (no Return). */
bool type_into(Display *dpy, const xdrive::WindowInfo &panel, const xdrive::ProbeRect &r,
               const std::string &text);

/* Whether w's WM_PROTOCOLS lists WM_DELETE_WINDOW. */
bool offers_wm_delete(Display *dpy, Window w);
/* The ClientMessage a window manager sends when the user closes w. */
bool send_wm_delete(Display *dpy, Window w);

/* Pixels of the figure in a viewer picture, their centroid and bounding box (window pixels). */
struct Figure {
    long pixels = 0;
    double cx = 0, cy = 0;
    int left = 0, top = 0, right = -1, bottom = -1; /* inclusive */
};
Figure figure_of(const xdrive::Image &img);

/* Saves img as name.png in the working directory; the text says where, for a failure message. */
std::string keep(const xdrive::Image &img, const std::string &name);

} // namespace xdrive

#endif
