/*
 * The viewer window resized to extremes and in a rapid loop, and minimised:
 * the program keeps running, draws the figure on the grey background
 * afterwards, and its aspect ratio follows the window's last size. While
 * minimised the tick count stops, and the panel shows its last value.
 *
 * A zero height cannot be asked of X (XResizeWindow refuses 0); the
 * reshape GLUT reports for a minimised window is checked without a display
 * in tests/viewer (FrameTest.ZeroHeightKeepsTheLastAspect).
 */
#include "robust_fixture.h"

#include <random>
#include <string>

namespace {

/* Background: glClearColor 0.1 is 25.5 of 255; either rounding, plus a little */
const int BACKGROUND_TOLERANCE = 2;
const int CORNER = 20; /* pixels of each corner checked for background */
/* Resizes in the rapid loop, and their range in pixels */
const int RAPID_RESIZES = 200;
const int RAPID_MIN = 1, RAPID_MAX_W = 1500, RAPID_MAX_H = 1100;
const unsigned RAPID_SEED = 20240607u; /* the same sizes every run */

class ResizeInX : public RobustRun {
protected:
    /* Resize, then until the program's aspect is the window's. */
    ::testing::AssertionResult resize_to(int w, int h)
    {
        if (!xdrive::resize_window(dpy, win.viewer.id, w, h))
            return ::testing::AssertionFailure() << "the server refused " << w << "x" << h;
        const float want = static_cast<float>(w) / static_cast<float>(h);
        return wait_state([&](const xdrive::ProbeState &s) { return s.aspect == want; },
                          "aspect " + std::to_string(want) + " after resizing to " + std::to_string(w) + "x" +
                              std::to_string(h));
    }

    /* The figure on the grey background, in a grab of the whole window. */
    void expect_drawn_sensibly(const std::string &name)
    {
        xdrive::Image img;
        ASSERT_TRUE(ticking()) << "frames must be drawn after " << name;
        ASSERT_TRUE(drawn()) << "the picture on the screen must be one drawn at the new size";
        ASSERT_TRUE(figure_drawn(name, &img));
        const int w = img.width, h = img.height;
        for (const xdrive::Rect &c : {xdrive::Rect{0, 0, CORNER, CORNER}, xdrive::Rect{w - CORNER, 0, CORNER, CORNER},
                                  xdrive::Rect{0, h - CORNER, CORNER, CORNER}, xdrive::Rect{w - CORNER, h - CORNER, CORNER, CORNER}})
            EXPECT_EQ(xdrive::count_near(img, xdrive::VIEWER_BACKGROUND, BACKGROUND_TOLERANCE, c), CORNER * CORNER)
                << name << ": the corner at (" << c.x << ", " << c.y << ") must be the grey background; "
                << xdrive::keep(img, name);
        const xdrive::Figure f = xdrive::figure_of(img);
        EXPECT_NEAR(f.cx, w / 2.0, w * 0.1) << name << ": the figure must stay centred; " << xdrive::keep(img, name);
        EXPECT_NEAR(f.cy, h / 2.0, h * 0.2) << name << ": the figure must stay centred; " << xdrive::keep(img, name);
    }
};

TEST_F(ResizeInX, OnePixelSquareAndBack)
{
    ASSERT_TRUE(resize_to(200, 100)); /* aspect 2 first, so the 1 x 1 reshape shows */
    ASSERT_TRUE(resize_to(1, 1));
    ASSERT_TRUE(ticking()) << "the program must go on drawing into a 1 x 1 window";
    ASSERT_TRUE(resize_to(1, 2));
    ASSERT_TRUE(resize_to(600, 600));
    expect_drawn_sensibly("after_1x1");
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(ResizeInX, WideAndFlat)
{
    /* below the panel (at y 50), which would otherwise cover part of the grab */
    ASSERT_TRUE(xdrive::move_window(dpy, win.viewer.id, 10, ROB_SCREEN_H - 150));
    ASSERT_TRUE(resize_to(4000, 100));
    ASSERT_TRUE(alive("resizing to 4000 x 100"));
    expect_drawn_sensibly("wide_4000x100");
    ASSERT_TRUE(xdrive::move_window(dpy, win.viewer.id, 10, 10));
    ASSERT_TRUE(resize_to(100, 1000)); /* and tall and narrow, left of the panel */
    expect_drawn_sensibly("tall_100x1000");
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(ResizeInX, MinimisedAndRestored)
{
    ASSERT_TRUE(xdrive::minimise_window(dpy, win.viewer.id));
    ASSERT_FALSE(xdrive::window_viewable(dpy, win.viewer.id)) << "the viewer must be unmapped";
    xdrive::ProbeState stopped, now;
    ASSERT_TRUE(rounds(20, &stopped)) << "the program must keep running while minimised (1 s of probe rounds)";
    ASSERT_TRUE(alive("minimising the viewer"));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS, &now));
    ASSERT_EQ(now.tick, stopped.tick) << "a minimised viewer draws no frames, so the tick count stands still";
    /* the last tick's redraw of Count: may have waited for its slot; it must come without any input.
     * A full repaint (the pointer onto Quit) must then leave the field's pixels as they were. */
    xdrive::ProbeRect count, quit;
    ASSERT_TRUE(rect("Count:", &count));
    ASSERT_TRUE(rect("Quit", &quit));
    const xdrive::Rect count_box = {count.x, count.y, count.w, count.h}, quit_box = {quit.x, quit.y, quit.w, quit.h};
    xdrive::Image shown, repainted;
    ASSERT_TRUE(xdrive::grab_window(dpy, win.panel.id, &shown));
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.panel.id, quit.cx(), quit.cy()));
    ASSERT_TRUE(xdrive::wait_image(dpy, win.panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, quit_box), xdrive::crop(shown, quit_box), xdrive::PIXELS_IDENTICAL) > 0;
    }, &repainted, ROB_TIMEOUT)) << "hovering Quit must repaint the panel; " << xdrive::keep(repainted, "live_no_hover");
    EXPECT_EQ(xdrive::count_differing(xdrive::crop(shown, count_box), xdrive::crop(repainted, count_box), xdrive::PIXELS_IDENTICAL), 0)
        << "Count: showed an old number until the panel was repainted for another reason; "
        << xdrive::keep(shown, "live_count_stale") << ", " << xdrive::keep(repainted, "live_count_repainted");
    ASSERT_TRUE(xdrive::restore_window(dpy, win.viewer.id));
    xdrive::WindowInfo again;
    ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::VIEWER_TITLE, &again, ROB_TIMEOUT)) << "the viewer never came back";
    EXPECT_EQ(again.width, win.viewer.width);
    EXPECT_EQ(again.height, win.viewer.height);
    expect_drawn_sensibly("after_minimise");
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.aspect == 1.0f; }, "the 600 x 600 aspect"));
    EXPECT_TRUE(quits_cleanly());
}

TEST_F(ResizeInX, TwoHundredResizesInARow)
{
    std::mt19937 rng(RAPID_SEED);
    std::uniform_int_distribution<int> width(RAPID_MIN, RAPID_MAX_W), height(RAPID_MIN, RAPID_MAX_H);
    for (int i = 0; i < RAPID_RESIZES; ++i) {
        const int w = width(rng), h = height(rng);
        ASSERT_TRUE(xdrive::resize_window(dpy, win.viewer.id, w, h)) << "resize " << i << " to " << w << "x" << h;
        if (i % 20 == 0)
            app.pump(); /* keep the driver's stderr flowing */
    }
    ASSERT_TRUE(alive("200 resizes"));
    /* 500 x 350 stays left of the panel (at x 620), so the grab is the viewer's alone */
    ASSERT_TRUE(resize_to(500, 350)) << "the aspect must follow the window again after the loop";
    expect_drawn_sensibly("after_200_resizes");
    EXPECT_TRUE(quits_cleanly());
}

} // namespace
