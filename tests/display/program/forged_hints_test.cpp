/*
 * A desktop whose window manager hints are stale or malformed, as a crashed
 * window manager or a broken client leaves them: the root's
 * _NET_SUPPORTING_WM_CHECK naming a window that is gone, or something that
 * was never a window, or written with the wrong type, format or length. The
 * shipped program starts, shows both windows and ends with status 0 on "q".
 */
#include "session.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

/* after GoogleTest: Xlib's macros (None) break its headers */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

/* What the root's _NET_SUPPORTING_WM_CHECK holds */
enum Forgery {
    FORGED_DESTROYED_WINDOW, /* a window destroyed since: a window manager killed with -9 */
    FORGED_PIXMAP,           /* a resource that is no window */
    FORGED_NAMES_ANOTHER,    /* a live window whose own property names the root, not itself */
    FORGED_CARDINAL,         /* a destroyed window's number as a CARDINAL */
    FORGED_FORMAT_8,         /* three bytes of type WINDOW */
    FORGED_EMPTY             /* type WINDOW, no value */
};

struct HintCase {
    const char *name;
    Forgery forgery;
    bool twm; /* under twm, else without a window manager */
};

std::string case_name(const ::testing::TestParamInfo<HintCase> &info) { return info.param.name; }

/* GoogleTest names a case by this, not by its bytes */
void PrintTo(const HintCase &c, std::ostream *out) { *out << c.name; }

class ForgedHints : public XvfbRun, public ::testing::WithParamInterface<HintCase> {
protected:
    xdrive::Child app;

    void on_server() override
    {
        const HintCase &c = GetParam();
        std::string why;
        if (c.twm) {
            ASSERT_TRUE(xdrive::executable_on_path("twm")) << "twm is not installed: scripts/install-deps.sh --test";
            ASSERT_TRUE(server.start_window_manager({"twm"}, false, &why)) << why;
        }
        forge(c.forgery);
    }

    void TearDown() override
    {
        app.kill();
        server.stop();
    }

    void set_check(Window on, Atom type, int format, const void *data, int n)
    {
        XChangeProperty(dpy, on, XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), type, format,
                        PropModeReplace, static_cast<const unsigned char *>(data), n);
    }

    /* A window's number that names nothing any more. */
    long destroyed_window()
    {
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(dpy, w);
        return static_cast<long>(w);
    }

    void forge(Forgery f)
    {
        const Window root = DefaultRootWindow(dpy);
        long id = 0;
        switch (f) {
        case FORGED_DESTROYED_WINDOW:
            id = destroyed_window();
            set_check(root, XA_WINDOW, 32, &id, 1);
            break;
        case FORGED_PIXMAP:
            id = static_cast<long>(XCreatePixmap(dpy, root, 1, 1, DefaultDepth(dpy, DefaultScreen(dpy))));
            set_check(root, XA_WINDOW, 32, &id, 1);
            break;
        case FORGED_NAMES_ANOTHER: {
            const Window w = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
            id = static_cast<long>(w);
            const long other = static_cast<long>(root);
            set_check(w, XA_WINDOW, 32, &other, 1);
            set_check(root, XA_WINDOW, 32, &id, 1);
            break;
        }
        case FORGED_CARDINAL:
            id = destroyed_window();
            set_check(root, XA_CARDINAL, 32, &id, 1);
            break;
        case FORGED_FORMAT_8:
            set_check(root, XA_WINDOW, 8, "abc", 3);
            break;
        case FORGED_EMPTY:
            set_check(root, XA_WINDOW, 32, &id, 0);
            break;
        }
        XSync(dpy, False);
    }
};

TEST_P(ForgedHints, TheProgramStartsShowsBothWindowsAndEndsWithStatusZeroOnQ)
{
    std::string why;
    ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM}, &why)) << why;
    xdrive::WindowInfo viewer, panel;
    ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::VIEWER_TITLE, &viewer))
        << "the viewer never showed; it must read a stale or malformed check window as no window manager; "
        << app.describe() << "; it said: " << app.err();
    ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::PANEL_TITLE, &panel)) << "the panel never showed; " << app.describe();
    /* keys follow the pointer with neither twm nor a window manager at all */
    ASSERT_TRUE(xdrive::press_key(dpy, viewer.id, "q")) << "no q on the keymap";
    ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "q on the viewer must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; it said: " << app.err();
    EXPECT_EQ(app.err().find("X error"), std::string::npos) << "nothing is wrong with the program: " << app.err();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ForgedHints,
    ::testing::Values(HintCase{"ADestroyedCheckWindowUnderTwm", FORGED_DESTROYED_WINDOW, true},
                      HintCase{"ADestroyedCheckWindowWithoutAWindowManager", FORGED_DESTROYED_WINDOW, false},
                      HintCase{"APixmapForACheckWindowUnderTwm", FORGED_PIXMAP, true},
                      HintCase{"ACheckWindowThatNamesAnotherUnderTwm", FORGED_NAMES_ANOTHER, true},
                      HintCase{"ACheckWindowAsACardinalUnderTwm", FORGED_CARDINAL, true},
                      HintCase{"ACheckWindowInEightBitFormatUnderTwm", FORGED_FORMAT_8, true},
                      HintCase{"AnEmptyCheckWindowPropertyUnderTwm", FORGED_EMPTY, true}),
    case_name);

} // namespace
