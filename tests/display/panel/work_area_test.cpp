/*
 * Where the panel lands when the root names a work area per desktop
 * (_NET_WORKAREA, four CARDINALs a desktop) and the current one
 * (_NET_CURRENT_DESKTOP): the current desktop's area, not the first's. No
 * window manager runs, so the properties are the test's own and the window
 * sits exactly where the panel puts it.
 */
#include "probe.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#ifndef GLUI_PANEL_DEMO
#error "GLUI_PANEL_DEMO must name the demo program"
#endif

namespace {

const char *const DEMO_TITLE = "glui demo";
const int DEMO_X = 300; /* where panel_demo asks for its panel (y 120) */
const int SCREEN_W = 1280, SCREEN_H = 1024;
/* Desktop 0 is the whole screen; desktop 1, the current one, a strip the demo's
 * panel is taller than and whose top is below where the panel asks to be */
const long WORK_AREAS[] = {0, 0, SCREEN_W, SCREEN_H, 50, 40, 900, 200};
const long CURRENT_DESKTOP = 1;

void set_cardinals(Display *dpy, const char *name, const long *values, int n)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(values), n);
}

/* A private Xvfb of SCREEN_W x SCREEN_H with no window manager. */
class WorkArea : public XvfbRun {
protected:
    WorkArea() : XvfbRun(SCREEN_W, SCREEN_H) {}
};

TEST_F(WorkArea, ThePanelFitsTheCurrentDesktopsAreaNotTheFirstOnes)
{
    std::string why;
    set_cardinals(dpy, "_NET_WORKAREA", WORK_AREAS, 8);
    set_cardinals(dpy, "_NET_CURRENT_DESKTOP", &CURRENT_DESKTOP, 1);
    XSync(dpy, False);

    xdrive::Child demo;
    const char *asan = std::getenv("ASAN_OPTIONS");
    ASSERT_TRUE(demo.start(server, {GLUI_PANEL_DEMO}, &why,
                           {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"}))
        << why;
    std::string s;
    ASSERT_TRUE(xdrive::probe_wait_line(demo, "PROBE settled|", [](const std::string &v) { return v == "1"; }, &s))
        << "the panel never settled; demo " << demo.describe() << ", stderr:\n" << demo.err();
    xdrive::WindowInfo panel;
    ASSERT_TRUE(xdrive::wait_window(dpy, DEMO_TITLE, &panel)) << "no window titled \"" << DEMO_TITLE << "\"";
    EXPECT_EQ(panel.height, 200) << "the panel must be capped at desktop 1's work area height (200), the "
                                    "current desktop's, not desktop 0's whole screen";
    EXPECT_EQ(panel.y, 40) << "the panel asked for y 120 must move up to the top of desktop 1's work area (40) "
                              "so that all of it lies inside";
    EXPECT_EQ(panel.x, DEMO_X) << "the asked x already lies inside the work area: it must stay";
}

} // namespace
