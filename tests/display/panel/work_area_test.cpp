/*
 * Where the panel lands when the root names a work area per desktop
 * (_NET_WORKAREA, four CARDINALs a desktop) and the current one
 * (_NET_CURRENT_DESKTOP): the current desktop's area, not the first's. No
 * window manager runs, so the properties are the test's own and the window
 * sits exactly where the panel puts it. A broken dock's area, too small for
 * the controls or reaching off the screen, is only a hint: the panel then
 * fits the whole screen.
 */
#include "probe.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <ostream>
#include <string>

#ifndef GLUI_PANEL_DEMO
#error "GLUI_PANEL_DEMO must name the demo program"
#endif

namespace {

const char *const DEMO_TITLE = "glui demo";
const int DEMO_X = 300; /* where panel_demo asks for its panel (y 120) */
const int SCREEN_W = 800, SCREEN_H = 600;
/* Desktop 0 is the whole screen; desktop 1, the current one, a strip the demo's
 * panel is taller than (yet over a third of the screen high, so a usable area)
 * and whose top is below where the panel asks to be */
const int STRIP_H = 220;
const long WORK_AREAS[] = {0, 0, SCREEN_W, SCREEN_H, 50, 40, 700, STRIP_H};
const long CURRENT_DESKTOP = 1;

void set_cardinals(Display *dpy, const char *name, const long *values, int n)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(values), n);
}

/* A private Xvfb of SCREEN_W x SCREEN_H with no window manager, and the demo on it. */
class WorkArea : public XvfbRun {
protected:
    WorkArea() : XvfbRun(SCREEN_W, SCREEN_H) {}

    xdrive::Child demo;
    xdrive::WindowInfo panel;

    /* The demo started and its panel settled; ASSERTs end the test. */
    void start_demo()
    {
        std::string why;
        const char *asan = std::getenv("ASAN_OPTIONS");
        ASSERT_TRUE(demo.start(server, {GLUI_PANEL_DEMO}, &why,
                               {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"}))
            << why;
        std::string s;
        ASSERT_TRUE(
            xdrive::probe_wait_line(demo, "PROBE settled|", [](const std::string &v) { return v == "1"; }, &s))
            << "the panel never settled; demo " << demo.describe() << ", stderr:\n" << demo.err();
        ASSERT_TRUE(xdrive::wait_window(dpy, DEMO_TITLE, &panel)) << "no window titled \"" << DEMO_TITLE << "\"";
    }
};

TEST_F(WorkArea, ThePanelFitsTheCurrentDesktopsAreaNotTheFirstOnes)
{
    set_cardinals(dpy, "_NET_WORKAREA", WORK_AREAS, 8);
    set_cardinals(dpy, "_NET_CURRENT_DESKTOP", &CURRENT_DESKTOP, 1);
    XSync(dpy, False);
    ASSERT_NO_FATAL_FAILURE(start_demo());
    EXPECT_EQ(panel.height, STRIP_H) << "the panel must be capped at desktop 1's work area height (" << STRIP_H
                                     << "), the current desktop's, not desktop 0's whole screen";
    EXPECT_EQ(panel.y, 40) << "the panel asked for y 120 must move up to the top of desktop 1's work area (40) "
                              "so that all of it lies inside";
    EXPECT_EQ(panel.x, DEMO_X) << "the asked x already lies inside the work area: it must stay";
}

/* A work area a broken dock or panel program set */
struct BadArea {
    const char *name;
    long area[4];
};
const BadArea BAD_AREAS[] = {
    {"OnePixel", {0, 0, 1, 1}},
    {"MostlyOffTheScreen", {500, 400, 5000, 5000}},
    {"StartingLeftOfTheScreen", {-200, 0, SCREEN_W, SCREEN_H}},
    {"AThinStrip", {0, 0, SCREEN_W, 60}},
};

void PrintTo(const BadArea &a, std::ostream *os) { *os << a.name; }

class WorkAreaIgnored : public WorkArea, public ::testing::WithParamInterface<BadArea> {};

TEST_P(WorkAreaIgnored, ThePanelShowsAllItsControlsOnTheScreen)
{
    set_cardinals(dpy, "_NET_WORKAREA", GetParam().area, 4);
    XSync(dpy, False);
    ASSERT_NO_FATAL_FAILURE(start_demo());
    /* Count is the demo's last control: the panel reaches past it unless it scrolls */
    xdrive::ProbeRect count;
    ASSERT_TRUE(xdrive::probe_rect(demo.err(), "Count:", &count)) << "no rect for Count:\n" << demo.err();
    EXPECT_GE(panel.width, count.x + count.w) << "a bad work area must be ignored, not shrink the panel";
    EXPECT_GE(panel.height, count.y + count.h) << "a bad work area must be ignored, not shrink the panel";
    EXPECT_GE(panel.x, 0);
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.x + panel.width, SCREEN_W) << "the panel must lie on the screen";
    EXPECT_LE(panel.y + panel.height, SCREEN_H) << "the panel must lie on the screen";
}

INSTANTIATE_TEST_SUITE_P(BrokenDocks, WorkAreaIgnored, ::testing::ValuesIn(BAD_AREAS),
                         [](const ::testing::TestParamInfo<BadArea> &i) { return std::string(i.param.name); });

} // namespace
