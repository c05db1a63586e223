/*
 * The shipped program itself: where its panel opens, that Quit and closing
 * either window end it cleanly, and how it ends when another client destroys
 * one of its windows. It has no probe, so the panel's
 * layout is learned once from the probe driver (the same toolkit code) and
 * checked to match before any click relies on it.
 */
#include "session.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/* A window destroyed from outside: runs in all, run side by side in batches. A
 * hang seen once in eight runs shows in 24 with odds of about 39 to 1. */
const int END_DESTROY_RUNS = 24;
const int END_DESTROY_BATCH = 6;

class Shipped : public XvfbRun {
protected:
    static xdrive::Layout layout;
    static std::string layout_error;
    xdrive::Child app;
    xdrive::Windows win;

    static void SetUpTestSuite()
    {
        std::string why;
        if (!xdrive::xvfb_available(&why))
            return;
        xdrive::XServer learning;
        if (!learning.start(&why) || !xdrive::learn_layout(learning, PROBE_DRIVER, &layout, &why))
            layout_error = why.empty() ? "cannot start a private Xvfb" : why;
    }

    void on_server() override
    {
        ASSERT_TRUE(layout_error.empty()) << "could not learn the panel layout from the probe driver: " << layout_error;
        std::string why;
        ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM}, &why)) << why;
        ASSERT_TRUE(xdrive::wait_windows(dpy, app, layout, &win, &why)) << why;
        /* before any input: read only after the end, a line left in stdio's buffer would pass */
        ASSERT_TRUE(app.wait_line_running(xdrive::VERSION_TEXT))
            << "the start-up line must come through the pipe while the viewer runs (flushed at once), "
               "not at exit; stdout so far: \"" << app.out() << "\", viewer " << app.describe();
    }

    /* It ended by itself, with status 0, having printed only its start-up line. */
    void expect_clean_end(const std::string &after)
    {
        ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT))
            << "the viewer still runs " << xdrive::XH_TIMEOUT_EXIT << " s after " << after;
        EXPECT_EQ(app.exit_code(), 0) << "the viewer must end with status 0 after " << after << ", not "
                                      << app.describe() << "; stderr:\n" << app.err();
        EXPECT_EQ(app.out(), xdrive::VERSION_LINE) << "stdout must hold the one start-up line and nothing else";
    }
};

xdrive::Layout Shipped::layout;
std::string Shipped::layout_error;

TEST_F(Shipped, PanelTitledGluiOpensRightOfTheViewerAndQuitEndsWithStatus0)
{
    EXPECT_EQ(win.viewer.width, 600) << "viewer window size";
    EXPECT_GE(win.panel.x, win.viewer.x + win.viewer.width)
        << "the panel (x " << win.panel.x << ") must open right of the viewer (x " << win.viewer.x << ", 600 wide)";
    ASSERT_EQ(win.panel.width, layout.panel_w)
        << "the program's panel must be laid out as the probe driver's, or the learned rects are wrong";
    ASSERT_EQ(win.panel.height, layout.panel_h);

    xdrive::ProbeRect quit;
    ASSERT_TRUE(layout.find("Quit", &quit)) << "the probe driver reported no Quit button";
    ASSERT_TRUE(xdrive::click_rect(dpy, win.panel, quit));
    expect_clean_end("clicking Quit");
}

/* Closing a window as a window manager does: the WM_DELETE_WINDOW client message. */
class ShippedClose : public Shipped, public ::testing::WithParamInterface<const char *> {};

TEST_P(ShippedClose, ClosingTheWindowEndsWithStatus0)
{
    const bool viewer = std::string(GetParam()) == xdrive::VIEWER_TITLE;
    const Window w = viewer ? win.viewer.id : win.panel.id;
    ASSERT_TRUE(xdrive::offers_wm_delete(dpy, w))
        << "the window must list WM_DELETE_WINDOW in WM_PROTOCOLS, or a window manager kills the client instead";
    ASSERT_TRUE(xdrive::send_wm_delete(dpy, w));
    expect_clean_end(std::string("closing the window \"") + GetParam() + "\"");
}

INSTANTIATE_TEST_SUITE_P(Windows, ShippedClose, ::testing::Values(xdrive::VIEWER_TITLE, xdrive::PANEL_TITLE),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param) == xdrive::VIEWER_TITLE ? "viewer" : "panel";
                         });

TEST_F(Shipped, QEndsWithStatus0AfterAnotherClientDestroyedThePanel)
{
    ASSERT_TRUE(xdrive::x_checked(dpy, [&] {
        XDestroyWindow(dpy, win.panel.id);
        XSync(dpy, False);
    })) << "the panel window could not be destroyed";
    ASSERT_TRUE(app.running()) << "a panel destroyed by another client must leave the viewer running; it "
                               << app.describe() << ", stderr:\n" << app.err();
    ASSERT_TRUE(xdrive::press_key(dpy, win.viewer.id, "q"));
    expect_clean_end("q with the panel destroyed by another client");
}

/* Top-level windows titled title (without a window manager, the root's children). */
std::vector<Window> windows_titled(Display *dpy, const std::string &title)
{
    std::vector<Window> found;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i)
        if (xdrive::window_title(dpy, kids[i]) == title)
            found.push_back(kids[i]);
    if (kids)
        XFree(kids);
    return found;
}

/* One server for every batch of viewers */
using ShippedDestroyed = XvfbRun;

TEST_F(ShippedDestroyed, TheViewerDestroyedByAnotherClientEndsItWithStatus1AndOneLineEveryTime)
{
    std::string why;
    for (int done = 0; done < END_DESTROY_RUNS; done += END_DESTROY_BATCH) {
        std::vector<std::unique_ptr<xdrive::Child>> apps;
        for (int i = 0; i < END_DESTROY_BATCH; ++i) {
            apps.push_back(std::make_unique<xdrive::Child>());
            ASSERT_TRUE(apps.back()->start(server, {VIEWER_PROGRAM}, &why)) << why;
        }
        /* every viewer and panel shown, and every program past its start-up line */
        std::vector<Window> viewers;
        const bool shown = xdrive::poll_until(xdrive::XH_TIMEOUT_WINDOW, [&] {
            viewers = windows_titled(dpy, xdrive::VIEWER_TITLE);
            for (auto &a : apps)
                if (a->out() != xdrive::VERSION_LINE)
                    return false;
            return static_cast<int>(viewers.size()) == END_DESTROY_BATCH &&
                   static_cast<int>(windows_titled(dpy, xdrive::PANEL_TITLE).size()) == END_DESTROY_BATCH;
        });
        ASSERT_TRUE(shown) << viewers.size() << " of " << END_DESTROY_BATCH << " viewers showed with their panels";
        for (Window w : viewers)
            XDestroyWindow(dpy, w);
        XSync(dpy, False);
        for (size_t i = 0; i < apps.size(); ++i) {
            xdrive::Child &a = *apps[i];
            const std::string run = "run " + std::to_string(done + static_cast<int>(i) + 1) + " of " +
                                    std::to_string(END_DESTROY_RUNS);
            ASSERT_TRUE(a.wait_exit(xdrive::XH_TIMEOUT_EXIT))
                << run << ": the viewer still runs " << xdrive::XH_TIMEOUT_EXIT
                << " s after its window was destroyed: it hangs (gdb -p " << a.pid() << " shows where)";
            EXPECT_EQ(a.exit_code(), 1) << run << ": a viewer destroyed from outside must end with status 1, not "
                                        << a.describe() << "; stderr:\n" << a.err();
            const std::string &err = a.err();
            EXPECT_TRUE(!err.empty() && err.find('\n') == err.size() - 1)
                << run << ": stderr must hold one line saying why the program ended; it holds:\n" << err;
            EXPECT_EQ(a.out(), xdrive::VERSION_LINE) << run << ": stdout must hold the start-up line only";
        }
    }
}

} // namespace
