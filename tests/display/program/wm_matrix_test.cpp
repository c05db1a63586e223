/*
 * Start-up under every common window manager, each on a fresh private Xvfb
 * (a synthetic key can outlive the client it was sent to and reach the next
 * one on the same server): both windows managed, the panel on the screen,
 * the viewer with the keyboard focus, and "q" ending the program. Then the
 * panel on screens too small for it: inside the screen, above the viewer,
 * and Quit reachable by scrolling.
 */
#include "probe.h"
#include "session.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

/* after GoogleTest: Xlib's macros (None) break its headers */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* How the keys reach the viewer after start-up */
enum MatrixFocus {
    MATRIX_FOCUS_GIVEN,      /* the window manager leaves the viewer focused */
    MATRIX_FOCUS_POINTER,    /* focus follows the pointer: it goes onto the viewer first */
    MATRIX_FOCUS_MAPPED_LAST /* weston: the window mapped last has it; activation requests are ignored */
};

struct MatrixCase {
    const char *name;
    std::vector<std::string> argv; /* "{i3config}" stands for the config file the test writes */
    bool ewmh;
    MatrixFocus focus;
    int screen_w, screen_h;
    const char *resources; /* RESOURCE_MANAGER text, or null */
    const char *program_env = nullptr; /* one NAME=VALUE for the program, or null */
};

/* Screens, pixels: the harness's default, and the small ones a panel does not fit */
const int MATRIX_SCREEN_W = 1600, MATRIX_SCREEN_H = 1000;
const int MATRIX_SMALL_W = 800, MATRIX_SMALL_H = 600;
const int MATRIX_DPI_W = 1024, MATRIX_DPI_H = 768;
/* i3's whole configuration: no pointer focus, so only the test's keys decide */
const char *const MATRIX_I3_CONFIG = "focus_follows_mouse no\n";
const char *const MATRIX_WESTON = "weston";
/* Wheel notches tried before Quit must be in sight */
const int MATRIX_WHEEL_TRIES = 60;

const std::vector<std::string> MATRIX_OPENBOX = {"openbox", "--sm-disable"};
const std::vector<std::string> MATRIX_METACITY = {"metacity"};

std::string case_name(const ::testing::TestParamInfo<MatrixCase> &info) { return info.param.name; }

/* GoogleTest names a case by this, not by its bytes */
void PrintTo(const MatrixCase &c, std::ostream *out) { *out << c.name; }

/* The ICCCM state a window manager put on w: -1 for none, -2 for a malformed one. */
long wm_state(Display *dpy, Window w)
{
    const Atom atom = XInternAtom(dpy, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, atom, 0, 2, False, atom, &type, &format, &count, &after, &data) != Success)
        return -2;
    long state = type == 0 ? -1 : -2;
    if (type == atom && format == 32 && count >= 1 && data)
        state = reinterpret_cast<const long *>(data)[0];
    if (data)
        XFree(data);
    return state;
}

/* The child of the root holding w: its frame under a reparenting window manager. */
Window top_level(Display *dpy, Window w)
{
    Window root = 0, parent = 0;
    while (xdrive::window_parent(dpy, w, &root, &parent) && parent != root)
        w = parent;
    return w;
}

/* Whether a's top level is stacked above b's. */
bool stacked_above(Display *dpy, Window a, Window b)
{
    const Window ta = top_level(dpy, a), tb = top_level(dpy, b);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
        return false;
    int ia = -1, ib = -1; /* bottom to top */
    for (unsigned int i = 0; i < n; ++i) {
        ia = kids[i] == ta ? static_cast<int>(i) : ia;
        ib = kids[i] == tb ? static_cast<int>(i) : ib;
    }
    if (kids)
        XFree(kids);
    return ia >= 0 && ib >= 0 && ia > ib;
}

class Matrix : public XvfbRun, public ::testing::WithParamInterface<MatrixCase> {
protected:
    Matrix() : XvfbRun(GetParam().screen_w, GetParam().screen_h) {}

    xdrive::Child app;
    xdrive::WindowInfo viewer, panel;
    std::string config_dir;

    void on_server() override
    {
        const MatrixCase &c = GetParam();
        const std::string &wm = c.argv[0];
        ASSERT_TRUE(xdrive::executable_on_path(wm)) << wm << " is not installed: scripts/install-deps.sh --test";
        std::string why;
        ASSERT_TRUE(start_wm(c, &why)) << why;
        dpy = server.display(); /* under weston, Xwayland's now */
        if (c.resources) {
            ASSERT_TRUE(xdrive::load_resources(server, c.resources, &why)) << why;
        }
        std::vector<std::string> env;
        if (c.program_env)
            env.push_back(c.program_env);
        ASSERT_TRUE(app.start(server, {PROBE_DRIVER}, &why, env)) << why;
        ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::VIEWER_TITLE, &viewer)) << "the viewer never showed under " << wm
                                                                       << "; driver " << app.describe();
        ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::PANEL_TITLE, &panel))
            << "the panel never showed under " << wm << " (unmapped: a map lost while the window manager "
            << "withdrew it?); driver " << app.describe();
        xdrive::ProbeRect quit;
        ASSERT_TRUE(xdrive::probe_wait_rect(app, "Quit", &quit)) << "the panel never drew Quit under " << wm
                                                                << "; driver " << app.describe();
    }

    /* Until the panel is fitted and idle (a tiling window manager keeps its own size: never). */
    ::testing::AssertionResult settled()
    {
        std::string s;
        if (xdrive::probe_wait_line(app, "PROBE settled|", [](const std::string &v) { return v == "1"; }, &s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the panel never came to rest; driver " << app.describe();
    }

    ::testing::AssertionResult rounds(int n)
    {
        xdrive::ProbeState s;
        if (xdrive::probe_wait_rounds(app, n, &s, xdrive::XH_TIMEOUT_WINDOW))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the probe stopped; driver " << app.describe();
    }

    void TearDown() override
    {
        app.kill();
        server.stop();
        if (!config_dir.empty())
            std::filesystem::remove_all(config_dir);
    }

    bool start_wm(const MatrixCase &c, std::string *why)
    {
        if (c.argv[0] == MATRIX_WESTON)
            return server.start_weston(why);
        std::vector<std::string> argv = c.argv;
        for (std::string &a : argv)
            if (a == "{i3config}") {
                char dir[] = "/tmp/wm-matrix-XXXXXX";
                if (!mkdtemp(dir)) {
                    *why = "cannot create a folder for i3's configuration";
                    return false;
                }
                config_dir = dir;
                a = config_dir + "/config";
                std::ofstream(a) << MATRIX_I3_CONFIG;
            }
        return server.start_window_manager(argv, c.ewmh, why);
    }

    /* The keyboard focus: a window, 0 for none, 1 for PointerRoot. */
    Window focus()
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy, &w, &revert);
        return w;
    }

    std::string name_of(Window w)
    {
        if (w == viewer.id)
            return "the viewer";
        if (w == panel.id)
            return "the panel";
        if (w == PointerRoot)
            return "PointerRoot";
        std::ostringstream o;
        o << "window 0x" << std::hex << w << " \"" << xdrive::window_title(dpy, w) << "\"";
        return o.str();
    }

    /* Where keys go now: the focus window, or the viewer under the pointer when focus follows it. */
    bool keys_reach_viewer()
    {
        const Window f = focus();
        if (f == viewer.id)
            return true;
        if (f != PointerRoot)
            return false;
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        return XQueryPointer(dpy, viewer.id, &root, &child, &rx, &ry, &wx, &wy, &mask) && wx >= 0 && wy >= 0 &&
               wx < viewer.width && wy < viewer.height;
    }

    bool inside_screen(const xdrive::WindowInfo &w)
    {
        return w.x >= 0 && w.y >= 0 && w.x + w.width <= DisplayWidth(dpy, DefaultScreen(dpy)) &&
               w.y + w.height <= DisplayHeight(dpy, DefaultScreen(dpy));
    }

    /* The frame an ICCCM window manager reparented w into (w's parent), border and all, on the
     * screen; o gets where it lies. */
    bool frame_inside_screen(Window w, std::ostringstream &o)
    {
        Window root = 0, parent = 0, r = 0;
        int x = 0, y = 0;
        unsigned int fw = 0, fh = 0, border = 0, depth = 0;
        if (!xdrive::window_parent(dpy, w, &root, &parent) || parent == root ||
            !XGetGeometry(dpy, parent, &r, &x, &y, &fw, &fh, &border, &depth)) {
            o << "no frame";
            return false;
        }
        const int outer_w = static_cast<int>(fw + 2 * border), outer_h = static_cast<int>(fh + 2 * border);
        o << "the frame " << outer_w << "x" << outer_h << "+" << x << "+" << y;
        return x >= 0 && y >= 0 && x + outer_w <= DisplayWidth(dpy, DefaultScreen(dpy)) &&
               y + outer_h <= DisplayHeight(dpy, DefaultScreen(dpy));
    }

    std::string where(const xdrive::WindowInfo &w)
    {
        std::ostringstream o;
        o << w.width << "x" << w.height << "+" << w.x << "+" << w.y << " on a " << DisplayWidth(dpy, 0) << "x"
          << DisplayHeight(dpy, 0) << " screen";
        return o.str();
    }

    /* Until the panel lies on the screen (the window manager may still place it); panel gets where it is. */
    bool panel_settles_inside()
    {
        return xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW,
                              [&] { return xdrive::window_info(dpy, panel.id, &panel) && inside_screen(panel); });
    }
};

class WindowManagers : public Matrix {};
class SmallScreens : public Matrix {};

TEST_P(WindowManagers, BothWindowsAreManagedThePanelIsOnTheScreenTheViewerHasTheKeysAndQEnds)
{
    const MatrixCase &c = GetParam();
    /* where the window mapped last has the keys the viewer is mapped again as the panel shows:
     * its state is judged once the start-up is over */
    if (c.focus == MATRIX_FOCUS_MAPPED_LAST) {
        ASSERT_TRUE(settled());
    }
    for (const xdrive::WindowInfo *w : {&viewer, &panel})
        EXPECT_EQ(wm_state(dpy, w->id), NormalState)
            << c.name << " must manage " << name_of(w->id) << " (WM_STATE Normal; -1: none)";
    EXPECT_TRUE(panel_settles_inside()) << "under " << c.name << " the panel must lie wholly on the screen; it is "
                                        << where(panel);
    RecordProperty("panel", where(panel));

    if (c.focus == MATRIX_FOCUS_POINTER) {
        ASSERT_TRUE(xdrive::pointer_to(dpy, viewer.id, viewer.width / 2, viewer.height / 2));
    }
    /* the window manager settles the focus after both windows are mapped; the panel hands it
     * back within its first seconds (under weston, the start-up waited for above) */
    xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW, [&] { return keys_reach_viewer(); });
    ASSERT_TRUE(rounds(3));
    RecordProperty("focus_after_start_up", name_of(focus()));
    ASSERT_TRUE(keys_reach_viewer()) << "under " << c.name << " the viewer must have the keyboard focus after "
                                     << "start-up; it is on " << name_of(focus());
    /* where a window manager gives the keys to the window mapped last, the viewer is mapped again:
     * it must be framed again where it opened, not a frame's width further off the screen */
    xdrive::WindowInfo now;
    ASSERT_TRUE(xdrive::window_info(dpy, viewer.id, &now)) << "the viewer is gone under " << c.name;
    RecordProperty("viewer", where(now));
    EXPECT_TRUE(now.x >= 0 && now.y >= 0) << "under " << c.name << " the viewer must keep its top left on the "
                                          << "screen through start-up; it is " << where(now);

    ASSERT_TRUE(xdrive::press_key(dpy, 0, "q")) << "no q on the keymap";
    ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "q typed after start-up must end the program under "
                                                    << c.name;
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; its last words: " << xdrive::probe_last_words(app.err());
}

TEST_P(SmallScreens, ThePanelLiesInsideAboveTheViewerAndQuitCanBeScrolledToAndPressed)
{
    ASSERT_TRUE(settled());
    ASSERT_TRUE(panel_settles_inside()) << "the panel must lie wholly on the screen; it is " << where(panel);
    RecordProperty("panel", where(panel));
    if (!GetParam().ewmh) {
        std::ostringstream frame;
        EXPECT_TRUE(frame_inside_screen(panel.id, frame))
            << "under " << GetParam().name << " the panel's frame must lie wholly on the screen; it is "
            << frame.str();
    }
    EXPECT_TRUE(stacked_above(dpy, panel.id, viewer.id)) << "the panel must start above the viewer it overlaps";

    xdrive::ProbeRect quit;
    ASSERT_TRUE(xdrive::probe_rect(app.err(), "Quit", &quit)) << "the panel reported no rect for Quit";
    for (int i = 0; i < MATRIX_WHEEL_TRIES && quit.y + quit.h > panel.height; ++i) {
        ASSERT_TRUE(xdrive::wheel(dpy, panel.id, 3, panel.height / 2, -1)); /* the left padding: no control */
        ASSERT_TRUE(rounds(1));
        ASSERT_TRUE(xdrive::probe_rect(app.err(), "Quit", &quit));
    }
    ASSERT_LE(quit.y + quit.h, panel.height) << "the wheel must scroll the capped panel until Quit is in sight";
    ASSERT_TRUE(xdrive::click_rect(dpy, panel, quit));
    ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "pressing the scrolled-to Quit must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowManagers,
    ::testing::Values(
        MatrixCase{"openbox", MATRIX_OPENBOX, true, MATRIX_FOCUS_GIVEN, MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"icewm", {"icewm"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"metacity", MATRIX_METACITY, true, MATRIX_FOCUS_GIVEN, MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"fluxbox", {"fluxbox"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}, true, MATRIX_FOCUS_GIVEN,
                   MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"mutter", {"dbus-run-session", "--", "mutter", "--x11", "--replace"}, true, MATRIX_FOCUS_GIVEN,
                   MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"jwm", {"jwm"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"i3", {"i3", "-c", "{i3config}"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SCREEN_W, MATRIX_SCREEN_H,
                   nullptr},
        MatrixCase{"twm", {"twm"}, false, MATRIX_FOCUS_POINTER, MATRIX_SCREEN_W, MATRIX_SCREEN_H, nullptr},
        MatrixCase{"weston", {MATRIX_WESTON}, true, MATRIX_FOCUS_MAPPED_LAST, MATRIX_SCREEN_W, MATRIX_SCREEN_H,
                   nullptr}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Small, SmallScreens,
    ::testing::Values(
        MatrixCase{"openbox_800x600", MATRIX_OPENBOX, true, MATRIX_FOCUS_GIVEN, MATRIX_SMALL_W, MATRIX_SMALL_H,
                   nullptr},
        MatrixCase{"metacity_800x600", MATRIX_METACITY, true, MATRIX_FOCUS_GIVEN, MATRIX_SMALL_W, MATRIX_SMALL_H,
                   nullptr},
        MatrixCase{"fluxbox_800x600", {"fluxbox"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SMALL_W, MATRIX_SMALL_H, nullptr},
        MatrixCase{"icewm_800x600", {"icewm"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SMALL_W, MATRIX_SMALL_H, nullptr},
        MatrixCase{"jwm_800x600", {"jwm"}, true, MATRIX_FOCUS_GIVEN, MATRIX_SMALL_W, MATRIX_SMALL_H, nullptr},
        MatrixCase{"xfwm4_800x600", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}, true, MATRIX_FOCUS_GIVEN,
                   MATRIX_SMALL_W, MATRIX_SMALL_H, nullptr},
        MatrixCase{"mutter_800x600", {"dbus-run-session", "--", "mutter", "--x11", "--replace"}, true,
                   MATRIX_FOCUS_GIVEN, MATRIX_SMALL_W, MATRIX_SMALL_H, nullptr},
        MatrixCase{"twm_800x600", {"twm"}, false, MATRIX_FOCUS_POINTER, MATRIX_SMALL_W, MATRIX_SMALL_H, nullptr},
        /* twm sets no _NET_FRAME_EXTENTS: its frame is known only from the window's parent */
        MatrixCase{"twm_800x600_one_row_more", {"twm"}, false, MATRIX_FOCUS_POINTER, MATRIX_SMALL_W, MATRIX_SMALL_H,
                   nullptr, "PROBE_EXTRA_ROW=1"},
        MatrixCase{"openbox_1024x768_at_192dpi", MATRIX_OPENBOX, true, MATRIX_FOCUS_GIVEN, MATRIX_DPI_W,
                   MATRIX_DPI_H, "Xft.dpi:\t192"}),
    case_name);

} // namespace
