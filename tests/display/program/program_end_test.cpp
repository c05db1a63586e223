/*
 * The shipped program itself: where its panel opens, and that Quit and
 * closing either window end it cleanly. It has no probe, so the panel's
 * layout is learned once from the probe driver (the same toolkit code) and
 * checked to match before any click relies on it.
 */
#include "session.h"

#include <gtest/gtest.h>

namespace {

class Shipped : public ::testing::Test {
protected:
    static e2e::Layout layout;
    static std::string layout_error;
    xh::XServer server;
    Display *dpy = nullptr;
    xh::Child app;
    e2e::Windows win;

    static void SetUpTestSuite()
    {
        std::string why;
        if (!xh::xvfb_available(&why))
            return;
        xh::XServer learning;
        if (!learning.start(&why) || !e2e::learn_layout(learning, PROBE_DRIVER, &layout, &why))
            layout_error = why.empty() ? "cannot start a private Xvfb" : why;
    }

    void SetUp() override
    {
        XH_SKIP_WITHOUT_XVFB();
        ASSERT_TRUE(layout_error.empty()) << "could not learn the panel layout from the probe driver: " << layout_error;
        std::string why;
        ASSERT_TRUE(server.start(&why)) << "cannot start a private Xvfb: " << why;
        dpy = server.display();
        ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM}, &why)) << why;
        ASSERT_TRUE(e2e::wait_windows(dpy, app, layout, &win, &why)) << why;
        /* before any input: read only after the end, a line left in stdio's buffer would pass */
        ASSERT_TRUE(app.wait_line_running(e2e::VERSION_TEXT))
            << "the start-up line must come through the pipe while the viewer runs (flushed at once), "
               "not at exit; stdout so far: \"" << app.out() << "\", viewer " << app.describe();
    }

    /* It ended by itself, with status 0, having printed only its start-up line. */
    void expect_clean_end(const std::string &after)
    {
        ASSERT_TRUE(app.wait_exit(xh::XH_TIMEOUT_EXIT))
            << "the viewer still runs " << xh::XH_TIMEOUT_EXIT << " s after " << after;
        EXPECT_EQ(app.exit_code(), 0) << "the viewer must end with status 0 after " << after << ", not "
                                      << app.describe() << "; stderr:\n" << app.err();
        EXPECT_EQ(app.out(), e2e::VERSION_LINE) << "stdout must hold the one start-up line and nothing else";
    }
};

e2e::Layout Shipped::layout;
std::string Shipped::layout_error;

TEST_F(Shipped, PanelTitledGluiOpensRightOfTheViewerAndQuitEndsWithStatus0)
{
    EXPECT_EQ(win.viewer.width, 600) << "viewer window size";
    EXPECT_GE(win.panel.x, win.viewer.x + win.viewer.width)
        << "the panel (x " << win.panel.x << ") must open right of the viewer (x " << win.viewer.x << ", 600 wide)";
    ASSERT_EQ(win.panel.width, layout.panel_w)
        << "the program's panel must be laid out as the probe driver's, or the learned rects are wrong";
    ASSERT_EQ(win.panel.height, layout.panel_h);

    probe::ProbeRect quit;
    ASSERT_TRUE(layout.find("Quit", &quit)) << "the probe driver reported no Quit button";
    ASSERT_TRUE(e2e::click_rect(dpy, win.panel, quit));
    expect_clean_end("clicking Quit");
}

/* Closing a window as a window manager does: the WM_DELETE_WINDOW client message. */
class ShippedClose : public Shipped, public ::testing::WithParamInterface<const char *> {};

TEST_P(ShippedClose, ClosingTheWindowEndsWithStatus0)
{
    const bool viewer = std::string(GetParam()) == e2e::VIEWER_TITLE;
    const Window w = viewer ? win.viewer.id : win.panel.id;
    ASSERT_TRUE(e2e::offers_wm_delete(dpy, w))
        << "the window must list WM_DELETE_WINDOW in WM_PROTOCOLS, or a window manager kills the client instead";
    ASSERT_TRUE(e2e::send_wm_delete(dpy, w));
    expect_clean_end(std::string("closing the window \"") + GetParam() + "\"");
}

INSTANTIATE_TEST_SUITE_P(Windows, ShippedClose, ::testing::Values(e2e::VIEWER_TITLE, e2e::PANEL_TITLE),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param) == e2e::VIEWER_TITLE ? "viewer" : "panel";
                         });

} // namespace
