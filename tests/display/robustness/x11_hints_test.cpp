/*
 * What other clients say of the program's windows, taken as hints: a settings
 * owner that is one of the program's windows or the root, a window manager's
 * state written by someone else, a size far past what GL can draw, and the
 * viewer taken into another client's window. The hostile client is
 * selection_peer. After each the program's own event masks are as they were,
 * its windows draw, and "q" in the viewer ends it with status 0.
 */
#include "robust_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#ifndef SELECTION_PEER
#error "SELECTION_PEER must name the selection_peer program"
#endif

namespace {

const std::vector<std::string> HINTS_OPENBOX = {"openbox", "--sm-disable"};
/* A size every X server takes and no GL implementation draws: the largest a window may have */
const int HINTS_HUGE = 32767;

std::string hex(Window w)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
}

/* Every client's event mask on w together (the program's, where no other client selects on w). */
long all_masks(Display *dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) ? a.all_event_masks : -1;
}

class Hints : public RobustRun {
protected:
    xdrive::Child peer;

    void TearDown() override { peer.kill(); }

    /* selection_peer with args, until it has written done on stdout. */
    ::testing::AssertionResult run_peer(const std::vector<std::string> &args, const std::string &done)
    {
        std::vector<std::string> argv = {SELECTION_PEER};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string why;
        if (!peer.start(server, argv, &why))
            return ::testing::AssertionFailure() << why;
        if (!peer.wait_output(done, ROB_TIMEOUT))
            return ::testing::AssertionFailure() << "selection_peer " << args[0] << " never wrote \"" << done
                                                 << "\": " << peer.describe() << " " << peer.err();
        return ::testing::AssertionSuccess();
    }
};

/* ---- a settings owner that is not a settings manager ---- */

enum OwnerWindow { OWNER_VIEWER, OWNER_PANEL, OWNER_ROOT };

struct OwnerCase {
    const char *name;
    OwnerWindow owner;
};

void PrintTo(const OwnerCase &c, std::ostream *os) { *os << c.name; }

const OwnerCase OWNER_CASES[] = {{"TheViewer", OWNER_VIEWER}, {"ThePanel", OWNER_PANEL}, {"TheRoot", OWNER_ROOT}};

class SettingsOwner : public Hints, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SettingsOwner, LeavesTheWindowsEventMaskAsItWasAndItsKeysWork)
{
    const OwnerWindow o = GetParam().owner;
    const Window w = o == OWNER_VIEWER ? win.viewer.id : o == OWNER_PANEL ? win.panel.id : DefaultRootWindow(dpy);
    const long before = all_masks(dpy, w);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(run_peer({"settings-owner", hex(w)}, "owning"));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS)) << "the program must go on after the announcement";
    EXPECT_EQ(all_masks(dpy, w), before) << "the event masks on the " << GetParam().name
                                         << " changed on another client's word";
    peer.kill(); /* the selection lapses: nobody tells the program */
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    EXPECT_EQ(all_masks(dpy, w), before) << "the event masks on the " << GetParam().name
                                         << " must be as they were once the owner is gone";
    if (o == OWNER_PANEL) {
        EXPECT_TRUE(enter("Seed:", "5", "5")) << "typing in the panel must work";
    }
    ASSERT_TRUE(ticking());
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(AnnouncedByAnotherClient, SettingsOwner, ::testing::ValuesIn(OWNER_CASES),
                         [](const ::testing::TestParamInfo<OwnerCase> &i) { return std::string(i.param.name); });

/* ---- a window manager's state written by another client ---- */

struct StateCase {
    const char *name;
    const char *state; /* selection_peer's name for it */
};

void PrintTo(const StateCase &c, std::ostream *os) { *os << c.name; }

const StateCase STATE_CASES[] = {{"WmStateIconic", "iconic"}, {"NetWmStateHidden", "hidden"}};

class ForgedState : public Hints, public ::testing::WithParamInterface<StateCase> {};

/* No window manager and no compositor: the server's own events say the viewer is on the screen. */
TEST_P(ForgedState, WrittenOnTheShownViewerLeavesItDrawing)
{
    ASSERT_TRUE(ticking());
    ASSERT_TRUE(run_peer({"set-state", hex(win.viewer.id), GetParam().state}, "written"));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    ASSERT_TRUE(ticking()) << "a " << GetParam().name << " written by another client stopped the figure";
    ASSERT_TRUE(drawn());
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(ByAnotherClient, ForgedState, ::testing::ValuesIn(STATE_CASES),
                         [](const ::testing::TestParamInfo<StateCase> &i) { return std::string(i.param.name); });

/* ---- sizes past what can be drawn ---- */

struct DesktopCase {
    const char *name;
    std::vector<std::string> wm; /* empty: none */
};

void PrintTo(const DesktopCase &c, std::ostream *os) { *os << c.name; }

const DesktopCase DESKTOP_CASES[] = {{"WithoutAWindowManager", {}}, {"UnderOpenbox", HINTS_OPENBOX}};

class HugeSize : public Hints, public ::testing::WithParamInterface<DesktopCase> {
protected:
    bool before_program(std::string *why) override
    {
        return GetParam().wm.empty() || server.start_window_manager(GetParam().wm, true, why);
    }
};

TEST_P(HugeSize, BothWindowsResizedToTheLargestSizeKeepDrawingAndQEnds)
{
    ASSERT_TRUE(ticking());
    ASSERT_TRUE(xdrive::resize_window(dpy, win.viewer.id, HINTS_HUGE, HINTS_HUGE));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    ASSERT_TRUE(alive("the viewer resized to 32767 x 32767"));
    ASSERT_TRUE(ticking()) << "the figure must go on";
    ASSERT_TRUE(drawn()) << "the viewer's frames must reach the screen";

    /* the panel too: it draws what a click changes */
    xdrive::ProbeRect box;
    ASSERT_TRUE(rect("Trails", &box));
    const xdrive::Rect r = {box.x, box.y, box.w, box.h};
    ASSERT_TRUE(xdrive::resize_window(dpy, win.panel.id, HINTS_HUGE, HINTS_HUGE));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    ASSERT_TRUE(alive("the panel resized to 32767 x 32767"));
    xdrive::WindowInfo at;
    ASSERT_TRUE(xdrive::window_info(dpy, win.panel.id, &at));
    const xdrive::Rect on_root = {at.x + r.x, at.y + r.y, r.width, r.height}; /* the window is larger than the screen */
    xdrive::Image before, after;
    ASSERT_TRUE(xdrive::grab_root(dpy, on_root, &before));
    ASSERT_TRUE(click("Trails")) << "the panel must still take clicks";
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.trails == 1; }, "Trails ticked"));
    EXPECT_TRUE(xdrive::poll_until(app, ROB_TIMEOUT, [&] {
        return xdrive::grab_root(dpy, on_root, &after) &&
               xdrive::count_differing(after, before, xdrive::PIXELS_IDENTICAL) > 0;
    }, xdrive::XH_POLL_IMAGE_MS)) << "the large panel never drew Trails ticked; " << xdrive::keep(after, "huge_panel");

    /* both back to sizes that fit beside each other: the aspect follows the viewer's exactly */
    ASSERT_TRUE(xdrive::resize_window(dpy, win.panel.id, win.panel.width, win.panel.height));
    ASSERT_TRUE(xdrive::resize_window(dpy, win.viewer.id, 600, 300));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.aspect == 2.0f; }, "the 600 x 300 aspect"));
    ASSERT_TRUE(ticking());
    ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id)); /* the click in the panel took the focus there */
    EXPECT_TRUE(quits_cleanly());
}

/* Without a window manager nothing stands between another client's resize and
 * the windows: sizes past GL's bound, landing at any moment of a frame, again and again */
TEST_P(HugeSize, BothWindowsInAStormOfHugeResizesKeepDrawingAndQEnds)
{
    ASSERT_TRUE(ticking());
    ASSERT_TRUE(run_peer({"resize-storm", "3", hex(win.viewer.id), hex(win.panel.id)}, "resized"));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    ASSERT_TRUE(alive("both windows resized to 32767 x 32767 and back for 3 s"));
    ASSERT_TRUE(xdrive::resize_window(dpy, win.viewer.id, win.viewer.width, win.viewer.height));
    ASSERT_TRUE(xdrive::resize_window(dpy, win.panel.id, win.panel.width, win.panel.height));
    ASSERT_TRUE(ticking()) << "the figure must go on";
    ASSERT_TRUE(drawn()) << "the viewer's frames must reach the screen";
    ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id));
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(ByAnotherClient, HugeSize, ::testing::ValuesIn(DESKTOP_CASES),
                         [](const ::testing::TestParamInfo<DesktopCase> &i) { return std::string(i.param.name); });

/* ---- the viewer taken into another client's window ---- */

class Adopted : public Hints {
protected:
    bool before_program(std::string *why) override { return server.start_window_manager(HINTS_OPENBOX, true, why); }
};

TEST_F(Adopted, UnderOpenboxTheEmbeddedViewerDrawsAndQEnds)
{
    ASSERT_TRUE(ticking());
    ASSERT_TRUE(run_peer({"adopt", hex(win.viewer.id)}, "adopted"));
    ASSERT_TRUE(rounds(ROB_SETTLE_ROUNDS));
    ASSERT_TRUE(alive("the viewer taken into another window"));
    ASSERT_TRUE(ticking()) << "the embedded viewer must go on drawing";
    ASSERT_TRUE(drawn());
    EXPECT_TRUE(quits_cleanly());
}

} // namespace
