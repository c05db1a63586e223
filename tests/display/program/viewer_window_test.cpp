/* The built viewer on a private Xvfb: start-up output, windows, first picture, ending keys. */
#include "session.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using xdrive::keep;
using xdrive::PANEL_TITLE;
using xdrive::VERSION_LINE;
using xdrive::VIEWER_BACKGROUND;
using xdrive::VIEWER_FIGURE_SPREAD;
using xdrive::VIEWER_TITLE;

/* Background: glClearColor 0.1 is 25.5 of 255; either rounding, plus a little */
const int VIEWER_BACKGROUND_TOLERANCE = 2;

/* Titles of the windows on the server, for a failure message */
std::string titles(Display *dpy)
{
    std::string s;
    for (const std::string &t : xdrive::window_titles(dpy))
        s += " \"" + t + "\"";
    return s.empty() ? " none" : s;
}

/* A private server and the viewer on it, up to its first frame. */
class Viewer : public XvfbRun {
protected:
    xdrive::Child app;
    xdrive::WindowInfo win;
    xdrive::Image first;

    void on_server() override
    {
        std::string why;
        ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM}, &why)) << why;
        ASSERT_TRUE(xdrive::wait_window(dpy, VIEWER_TITLE, &win))
            << "the viewer window never showed; viewer " << app.describe() << ", stderr:\n"
            << app.err();
        /* the window is black until the first frame reaches the screen */
        ASSERT_TRUE(xdrive::wait_image(dpy, win.id, [](const xdrive::Image &img) {
            return xdrive::count_near(img, {0, 0, 0}, xdrive::BLACK_TOLERANCE) < static_cast<long>(img.width) * img.height / 2;
        }, &first)) << "the viewer window stayed black: no frame drawn; " << keep(first, "viewer_first_frame");
    }

    /* The viewer ended by itself with status 0, having printed only the version line. */
    void expect_clean_end(const std::string &after)
    {
        ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT))
            << "the viewer still runs " << xdrive::XH_TIMEOUT_EXIT << " s after " << after
            << "; did the key reach its window?";
        EXPECT_EQ(app.exit_code(), 0) << "the viewer must end with status 0 after " << after << ", not "
                                      << app.describe() << "; stderr:\n" << app.err();
        EXPECT_EQ(app.out(), VERSION_LINE) << "stdout must hold the one start-up line and nothing else";
    }
};

TEST_F(Viewer, OpensBothWindowsWherePlaced)
{
    EXPECT_EQ(win.x, 10) << "viewer window position";
    EXPECT_EQ(win.y, 10);
    EXPECT_EQ(win.width, 600) << "viewer window size";
    EXPECT_EQ(win.height, 600);

    xdrive::WindowInfo panel;
    ASSERT_TRUE(xdrive::wait_window(dpy, PANEL_TITLE, &panel)) << "no window titled \"GLUI\"; the panel did not open. Windows present:" << titles(dpy);
    EXPECT_EQ(panel.x, 620) << "panel window position";
    EXPECT_EQ(panel.y, 50);
    EXPECT_TRUE(app.running()) << "the viewer ended by itself: " << app.describe() << "; stderr:\n" << app.err();
}

TEST_F(Viewer, FirstFrameIsGreyWithColouredFigureInTheMiddle)
{
    const int w = first.width, h = first.height;
    for (const xdrive::Rect &corner : {xdrive::Rect{0, 0, 20, 20}, xdrive::Rect{w - 20, 0, 20, 20},
                                   xdrive::Rect{0, h - 20, 20, 20}, xdrive::Rect{w - 20, h - 20, 20, 20}})
        EXPECT_EQ(xdrive::count_near(first, VIEWER_BACKGROUND, VIEWER_BACKGROUND_TOLERANCE, corner), 400)
            << "corner at (" << corner.x << ", " << corner.y << ") must be the 0.1 grey background; "
            << keep(first, "viewer_first_frame");

    const xdrive::Rect middle = {w / 2 - 100, h / 2 - 100, 200, 200};
    EXPECT_GT(xdrive::count_coloured(first, VIEWER_FIGURE_SPREAD, middle), 100)
        << "the walk must show coloured pixels near the centre; " << keep(first, "viewer_first_frame");
}

/* Keys sent to the viewer window, one run each. */
struct KeyCase {
    const char *keysym;
    bool ends;
};

void PrintTo(const KeyCase &k, std::ostream *os)
{
    *os << k.keysym << (k.ends ? " ends the viewer" : " keeps it running");
}

class ViewerKey : public Viewer, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ViewerKey, EndsOnlyOnItsQuitKeys)
{
    const KeyCase k = GetParam();
    ASSERT_TRUE(xdrive::press_key(dpy, win.id, k.keysym)) << "no key on the keymap for " << k.keysym;
    if (k.ends) {
        expect_clean_end(std::string("pressing ") + k.keysym);
        return;
    }
    /* The key was in the viewer's queue before the picture next changed; the
     * frame after that one comes from a loop that has read it. */
    xdrive::Image seen, now;
    ASSERT_TRUE(xdrive::grab_window(dpy, win.id, &seen));
    for (int frame = 0; frame < 2; ++frame, seen = now)
        ASSERT_TRUE(xdrive::wait_image(dpy, win.id, [&](const xdrive::Image &i) { return xdrive::count_differing(i, seen, xdrive::PIXELS_IDENTICAL) > 0; },
                                   &now))
            << "the viewer stopped drawing after " << k.keysym << ": " << app.describe() << "; stderr:\n" << app.err();
    EXPECT_TRUE(app.running()) << "pressing " << k.keysym << " must not end the viewer; it ended with "
                               << app.describe() << "; stderr:\n" << app.err();
    /* and the keys do reach it: q still ends it */
    ASSERT_TRUE(xdrive::press_key(dpy, win.id, "q"));
    expect_clean_end(std::string("pressing ") + k.keysym + ", then q");
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerKey,
                         ::testing::Values(KeyCase{"q", true}, KeyCase{"Escape", true}, KeyCase{"Q", false}),
                         [](const ::testing::TestParamInfo<KeyCase> &i) {
                             return std::string(i.param.keysym) + (i.param.ends ? "_ends" : "_keeps_running");
                         });

/* -geometry as X programs take it: each part it gives, the viewer's default for the rest. */
struct GeometryCase {
    const char *name, *geometry;
    int x, y, width, height; /* where the viewer must open, on the 1600 x 1000 screen */
};

class ViewerGeometry : public XvfbRun, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ViewerGeometry, PlacesAndSizesTheViewer)
{
    const GeometryCase c = GetParam();
    xdrive::Child app;
    std::string why;
    ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM, "-geometry", c.geometry}, &why)) << why;
    xdrive::WindowInfo win;
    ASSERT_TRUE(xdrive::wait_window(dpy, VIEWER_TITLE, &win)) << "no viewer window; " << app.describe() << ", stderr:\n"
                                                              << app.err();
    EXPECT_EQ(win.x, c.x) << "-geometry " << c.geometry;
    EXPECT_EQ(win.y, c.y);
    EXPECT_EQ(win.width, c.width);
    EXPECT_EQ(win.height, c.height);
    ASSERT_TRUE(xdrive::press_key(dpy, win.id, "q"));
    ASSERT_TRUE(app.wait_exit()) << "q must end the viewer";
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; stderr:\n" << app.err();
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, ViewerGeometry,
    ::testing::Values(GeometryCase{"SizeAndPlace", "400x300+50+60", 50, 60, 400, 300},
                      GeometryCase{"PlaceAlone", "+50+60", 50, 60, 600, 600},
                      GeometryCase{"SizeAlone", "400x300", 10, 10, 400, 300},
                      GeometryCase{"FromTheBottomRight", "300x200-10-20", 1600 - 10 - 300, 1000 - 20 - 200, 300, 200},
                      GeometryCase{"BottomRightCornerWithTheDefaultSize", "-0-0", 1000, 400, 600, 600}),
    [](const ::testing::TestParamInfo<GeometryCase> &i) { return std::string(i.param.name); });

} // namespace
