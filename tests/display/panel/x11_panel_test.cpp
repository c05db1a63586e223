/*
 * The panel in a real X server: a private Xvfb, the demo program on software
 * GL, the window found by title, input through XTest at the rects the demo
 * reports in PROBE lines on stderr.
 */
#include "probe.h"
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#ifndef GLUI_PANEL_DEMO
#error "GLUI_PANEL_DEMO must name the demo program"
#endif

namespace {

const char *const DEMO_TITLE = "glui demo";
const char *const DEMO_MAIN_TITLE = "glui demo main";
const int DEMO_X = 300, DEMO_Y = 120; /* where panel_demo asks for its panel */
const int SCREEN_W = 1280, SCREEN_H = 1024;
/* Slack around the Count field's rect that its redraw may touch: the frame border, pixels */
const int COUNT_SLACK = 3;
/* Every comparison here is between frames of one panel drawn by software GL:
 * pixels that should not change are identical */
const int PIXELS_IDENTICAL = 0;
/* A fitted panel ends within this many pixels after its last control */
const int FIT_SLACK = 100;
/* A window of our own moved over the panel: its side, the steps it takes, and its colour,
 * which no control has, so a strip left unrepainted shows */
const int COVER_SIDE = 60;
const int COVER_STEPS = 12;
const unsigned long COVER_RED = 0xff0000;
/* Count's redraws looked at while the panel's resize is held */
const int HELD_TICKS = 6;

/* img with the pixels inside each rect taken from from (same size): what may differ, blanked out. */
xdrive::Image with_pixels_of(const xdrive::Image &img, const xdrive::Image &from, std::initializer_list<xdrive::Rect> rects)
{
    xdrive::Image out = img;
    if (img.width != from.width || img.height != from.height)
        return out;
    for (const xdrive::Rect &r : rects) {
        const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, img.width);
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, img.height) && x1 > x0; ++y) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x0)) * 3;
            std::copy_n(&from.rgb[at], static_cast<size_t>(x1 - x0) * 3, &out.rgb[at]);
        }
    }
    return out;
}

/* A private Xvfb with the demo running in it and its rects known. */
class PanelInX : public XvfbRun {
protected:
    PanelInX() : XvfbRun(SCREEN_W, SCREEN_H) {}

    xdrive::Child demo;
    xdrive::WindowInfo panel;
    xdrive::ProbeRect check, field, count;

    void on_server() override
    {
        std::string why;
        /* under the sanitizers, leaks of the unloaded GL driver would turn the demo's exit status */
        const char *asan = std::getenv("ASAN_OPTIONS");
        ASSERT_TRUE(demo.start(server, {GLUI_PANEL_DEMO}, &why,
                               {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"}))
            << why;
        for (const auto &c : {std::make_pair("Check", &check), std::make_pair("Float:", &field),
                              std::make_pair("Count:", &count)})
            ASSERT_TRUE(xdrive::probe_wait_rect(demo, c.first, c.second))
                << "the demo never reported where it drew " << c.first << "; demo " << demo.describe()
                << ", stderr:\n" << demo.err();
        ASSERT_TRUE(xdrive::wait_window(dpy, DEMO_TITLE, &panel))
            << "no window titled \"" << DEMO_TITLE << "\"; demo " << demo.describe();
    }

    /* Until the panel is fitted and idle; panel then holds its window as it is. */
    ::testing::AssertionResult settled()
    {
        std::string s;
        if (!xdrive::probe_wait_line(demo, "PROBE settled|", [](const std::string &v) { return v == "1"; }, &s))
            return ::testing::AssertionFailure() << "the panel never settled (fitted, drawn, idle); demo "
                                                 << demo.describe() << ", stderr:\n" << demo.err();
        if (!xdrive::window_info(dpy, panel.id, &panel))
            return ::testing::AssertionFailure() << "the panel window went away";
        return ::testing::AssertionSuccess();
    }

    /* Until the demo's newest event of a kind reads value. */
    ::testing::AssertionResult event(const std::string &kind, const std::string &value)
    {
        std::string got = "(none)";
        if (xdrive::probe_wait_line(demo, "PROBE event " + kind + "|", [&](const std::string &v) { return v == value; },
                                   &got))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the demo's last " << kind << " event is " << got << ", not " << value
                                             << "; stderr:\n" << demo.err();
    }

    bool click(const xdrive::ProbeRect &r) { return xdrive::click(dpy, panel.id, r.cx(), r.cy()); }

    /* Count's field with the slack its redraw may touch, panel pixels */
    xdrive::Rect count_box() const
    {
        return {count.x - COUNT_SLACK, count.y - COUNT_SLACK, count.w + 2 * COUNT_SLACK, count.h + 2 * COUNT_SLACK};
    }
};

TEST_F(PanelInX, OpensAtTheRequestedPlaceSizedToFitItsControls)
{
    EXPECT_NEAR(panel.x, DEMO_X, 2) << "with no window manager the panel must sit where create_glui asked";
    EXPECT_NEAR(panel.y, DEMO_Y, 2);
    ASSERT_TRUE(settled());
    const int right = field.x + field.w, bottom = count.y + count.h;
    EXPECT_TRUE(panel.width >= right && panel.height >= bottom && panel.width - right < FIT_SLACK &&
                panel.height - bottom < FIT_SLACK)
        << "the window (" << panel.width << "x" << panel.height
        << ") must be sized to fit its controls; the fields end at " << right << "," << bottom;
    EXPECT_EQ(demo.err().find("PROBE event window_changed"), std::string::npos)
        << "create_glui must leave the main window current";
}

TEST_F(PanelInX, ClickingTheCheckboxTogglesItsVariable)
{
    ASSERT_TRUE(click(check));
    ASSERT_TRUE(event("checkbox", "1"));
    ASSERT_TRUE(click(check));
    ASSERT_TRUE(event("checkbox", "0"));
}

TEST_F(PanelInX, TypedNumberCommitsOnReturn)
{
    ASSERT_TRUE(click(field)); /* places the caret; Ctrl+A selects the number to replace */
    ASSERT_TRUE(xdrive::press_combo(dpy, panel.id, {"Control_L"}, "a"));
    ASSERT_TRUE(xdrive::type_text(dpy, panel.id, "0.25\n"));
    ASSERT_TRUE(event("float", "0.25"));
}

TEST_F(PanelInX, KeysTypedInThePanelStayThere)
{
    ASSERT_TRUE(click(field));
    ASSERT_TRUE(xdrive::press_key(dpy, panel.id, "q"));
    ASSERT_TRUE(xdrive::press_key(dpy, panel.id, "Escape"));
    ASSERT_TRUE(click(check)); /* the demo is still there and answers, after both keys */
    ASSERT_TRUE(event("checkbox", "1")) << "the demo stopped answering after q and Escape in the panel";
    EXPECT_EQ(demo.err().find("PROBE event main_key"), std::string::npos)
        << "a key typed in the panel reached the main window";

    /* the same key over the main window does reach it: the check above is not vacuous */
    xdrive::WindowInfo main_window;
    ASSERT_TRUE(xdrive::wait_window(dpy, DEMO_MAIN_TITLE, &main_window));
    ASSERT_TRUE(xdrive::press_key(dpy, main_window.id, "q"));
    ASSERT_TRUE(event("main_key", "113"));
    ASSERT_TRUE(demo.wait_exit()) << "q in the main window must end the demo";
    EXPECT_EQ(demo.exit_code(), 0) << "the demo must end through exit(0), not " << demo.describe();
}

TEST_F(PanelInX, LiveValueRedrawsItsFieldAndLeavesTheRestIntact)
{
    xdrive::pointer_to(dpy, 0, SCREEN_W - 10, SCREEN_H - 10); /* no hover anywhere on the panel */
    ASSERT_TRUE(settled());
    xdrive::Image before, after;
    ASSERT_TRUE(xdrive::grab_window(dpy, panel.id, &before)) << "cannot read the panel window's pixels";
    const xdrive::Rect box = count_box();
    ASSERT_TRUE(xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, box), xdrive::crop(before, box), PIXELS_IDENTICAL) > 0;
    }, &after)) << "the disabled Count field must show its changing variable";
    std::string s;
    ASSERT_TRUE(xdrive::probe_last_line(demo.err(), "PROBE settled|", &s) && s == "1")
        << "the panel left its rest while the live value ran: nothing should have touched it";

    /* Only the field's pixels may change; outside it the panel is the same frame */
    ASSERT_EQ(after.width, before.width) << "the panel changed size while settled";
    ASSERT_EQ(after.height, before.height) << "the panel changed size while settled";
    /* the field's own pixels are taken from before; then the whole must match */
    const long outside = xdrive::count_differing(before, with_pixels_of(after, before, {box}), PIXELS_IDENTICAL);
    EXPECT_EQ(outside, 0) << "redrawing the live value changed pixels outside its field";
}

TEST_F(PanelInX, AWindowMovedOverThePartlyCoveredPanelWhileCountTicksLeavesNoUnpaintedStrip)
{
    xdrive::pointer_to(dpy, 0, SCREEN_W - 10, SCREEN_H - 10); /* no hover anywhere on the panel */
    ASSERT_TRUE(settled());
    xdrive::Image unobscured, now;
    ASSERT_TRUE(xdrive::grab_window(dpy, panel.id, &unobscured)) << "cannot read the panel window's pixels";
    /* across the panel's top, then down its right side: always over part of it, never all */
    const Window cover = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), panel.x - COVER_SIDE / 2,
                                             panel.y - COVER_SIDE / 2, COVER_SIDE, COVER_SIDE, 0, 0, COVER_RED);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    int cx = 0, cy = 0; /* the cover's last place, panel pixels */
    for (int i = 0; i <= 2 * COVER_STEPS; ++i) {
        const int along = i <= COVER_STEPS ? i : COVER_STEPS, down = i <= COVER_STEPS ? 0 : i - COVER_STEPS;
        cx = (panel.width - COVER_SIDE / 2) * along / COVER_STEPS - COVER_SIDE / 2;
        cy = (panel.height - COVER_SIDE) * down / COVER_STEPS - COVER_SIDE / 2;
        ASSERT_TRUE(xdrive::move_window(dpy, cover, panel.x + cx, panel.y + cy));
        xdrive::pause_ms(xdrive::pacing.step_ms); /* pacing: Count redraws between the moves */
    }
    const xdrive::Rect covered = {cx, cy, COVER_SIDE, COVER_SIDE};
    const bool repainted = xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(with_pixels_of(i, unobscured, {covered, count_box()}), unobscured,
                                   PIXELS_IDENTICAL) == 0;
    }, &now);
    EXPECT_TRUE(repainted) << "while partly covered, every strip a moving window uncovered must be drawn again: "
                           << xdrive::count_differing(with_pixels_of(now, unobscured, {covered, count_box()}), unobscured,
                                                  PIXELS_IDENTICAL)
                           << " pixels outside the cover and Count differ from the unobscured panel";

    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    EXPECT_TRUE(xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(with_pixels_of(i, unobscured, {count_box()}), unobscured, PIXELS_IDENTICAL) == 0;
    }, &now)) << "once uncovered the panel must look as before it was covered, Count aside";
}

TEST_F(PanelInX, LiveValueRedrawnWhileTheResizeIsHeldStaysInItsFieldAndThePanelSettlesOnceGranted)
{
    xdrive::pointer_to(dpy, 0, SCREEN_W - 10, SCREEN_H - 10); /* no hover anywhere on the panel */
    ASSERT_TRUE(settled());
    const xdrive::WindowInfo fitted = panel;
    /* we stand in as the window manager: the panel's resize waits for us */
    xdrive::RequestHolder wm;
    std::string why;
    ASSERT_TRUE(wm.start(server, &why)) << why;
    xdrive::WindowInfo main_window;
    ASSERT_TRUE(xdrive::wait_window(dpy, DEMO_MAIN_TITLE, &main_window));
    ASSERT_TRUE(xdrive::press_key(dpy, main_window.id, "a")); /* a line more: the panel outgrows its window */
    ASSERT_TRUE(event("added", "1"));
    xdrive::ConfigureAsk ask;
    ASSERT_TRUE(wm.wait_ask(panel.id, &ask)) << "the panel must ask for a new size once a line is added";
    EXPECT_EQ(ask.width, fitted.width) << "a line of short text must not change the panel's width";
    EXPECT_GT(ask.height, fitted.height) << "the panel must ask to grow by the added line";

    /* held: the window keeps its size while the panel has drawn its new content */
    xdrive::Image held, now;
    ASSERT_TRUE(xdrive::grab_window(dpy, panel.id, &held));
    ASSERT_EQ(held.width, fitted.width) << "a held resize must leave the window as it was";
    ASSERT_EQ(held.height, fitted.height) << "a held resize must leave the window as it was";
    const xdrive::Rect box = count_box();
    for (int tick = 0; tick < HELD_TICKS; ++tick) {
        const xdrive::Image last = tick == 0 ? held : now;
        ASSERT_TRUE(xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
            return xdrive::count_differing(xdrive::crop(i, box), xdrive::crop(last, box), PIXELS_IDENTICAL) > 0;
        }, &now)) << "Count must keep showing its changing variable while the resize is held (tick " << tick << ")";
        EXPECT_EQ(xdrive::count_differing(held, with_pixels_of(now, held, {box}), PIXELS_IDENTICAL), 0)
            << "a redraw of Count while the resize is held changed pixels outside its field (tick " << tick
            << "): a partial frame must not be placed by a size the window does not have";
    }
    std::string s;
    ASSERT_TRUE(xdrive::probe_last_line(demo.err(), "PROBE settled|", &s));
    EXPECT_EQ(s, "0") << "the panel must not count as settled while its resize is held";

    ASSERT_TRUE(wm.grant_all()) << "granting the panel's resize failed";
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel.width, ask.width) << "the panel must settle at the size it asked for";
    EXPECT_EQ(panel.height, ask.height) << "the panel must settle at the size it asked for";
    EXPECT_TRUE(wm.held().empty()) << "the panel asked for another size after being given the one it asked for";
}

TEST_F(PanelInX, ALiveValueChangedJustAfterAFrameAndThenStillIsDrawnOnceItsSlotComes)
{
    xdrive::pointer_to(dpy, 0, SCREEN_W - 10, SCREEN_H - 10); /* no hover anywhere on the panel */
    ASSERT_TRUE(settled());
    xdrive::WindowInfo main_window;
    ASSERT_TRUE(xdrive::wait_window(dpy, DEMO_MAIN_TITLE, &main_window));
    const xdrive::Rect box = count_box();
    /* Count stopped at its mark; a hover then draws the panel whole: the mark as drawn */
    ASSERT_TRUE(xdrive::press_key(dpy, main_window.id, "c"));
    ASSERT_TRUE(event("counting", "0"));
    ASSERT_TRUE(xdrive::pointer_to(dpy, panel.id, check.cx(), check.cy()));
    ASSERT_TRUE(xdrive::pointer_to(dpy, 0, SCREEN_W - 10, SCREEN_H - 10));
    ASSERT_TRUE(settled());
    xdrive::Image mark, now;
    ASSERT_TRUE(xdrive::grab_window(dpy, panel.id, &mark));
    ASSERT_TRUE(xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, box), xdrive::crop(mark, box), PIXELS_IDENTICAL) == 0;
    }, &now)) << "a whole frame must show the stopped Count";

    /* counting on, then stopped at the mark again just after a frame: nothing but the
     * live values' slot draws the panel now */
    ASSERT_TRUE(xdrive::press_key(dpy, main_window.id, "c"));
    ASSERT_TRUE(event("counting", "1"));
    ASSERT_TRUE(xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, box), xdrive::crop(mark, box), PIXELS_IDENTICAL) > 0;
    }, &now)) << "Count must count on after the second c";
    ASSERT_TRUE(xdrive::press_key(dpy, main_window.id, "c"));
    ASSERT_TRUE(event("counting", "0"));
    EXPECT_TRUE(xdrive::wait_image(dpy, panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, box), xdrive::crop(mark, box), PIXELS_IDENTICAL) == 0;
    }, &now)) << "the last change of a live value, made within 1/30 s of a frame, must be drawn when its slot "
                 "comes even though nothing changes after it: Count still shows an earlier value, "
              << xdrive::count_differing(xdrive::crop(now, box), xdrive::crop(mark, box), PIXELS_IDENTICAL)
              << " pixels of its field differ from the stopped mark";
}

} // namespace
