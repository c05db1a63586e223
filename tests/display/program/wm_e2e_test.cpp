/*
 * The program under a real window manager: openbox runs next to the private
 * Xvfb, so focus, the clipboard and window sizes behave as on a desktop.
 * Another X client (xclip) stands in for the program a user copies from or
 * pastes into.
 */
#include "probe_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace {

/* Seconds for openbox to take over the screen, and for xclip to answer */
const double DESK_WM_TIMEOUT_S = 20.0;
const double DESK_XCLIP_TIMEOUT_S = 10.0;
/* The size a user shrinks the panel to, pixels: far smaller than its controls */
const int DESK_SHRUNK = 250;
/* Wheel notches tried before Quit must be in sight */
const int DESK_WHEEL_TRIES = 60;

bool on_path(const char *name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

/* Whether an EWMH window manager announced itself on the root window. */
bool wm_running(Display *dpy)
{
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &n, &after, &data) == Success &&
                 n == 1;
    if (data)
        XFree(data);
    return found;
}

class UnderOpenbox : public ProbeRun {
protected:
    xh::Child wm;

    void SetUp() override
    {
        if (!on_path("openbox") || !on_path("xclip"))
            GTEST_SKIP() << "openbox and xclip are needed (scripts/install-deps.sh --test installs them)";
        ProbeRun::SetUp();
    }

    bool before_program(std::string *why) override
    {
        if (!wm.start(server, {"openbox", "--sm-disable"}, why))
            return false;
        for (int i = 0; i * probe::PROBE_POLL_MS < DESK_WM_TIMEOUT_S * 1000; ++i) {
            if (wm_running(dpy))
                return true;
            xh::pause_ms(probe::PROBE_POLL_MS);
        }
        *why = "openbox did not announce itself on the root window; it said:\n" + wm.err();
        return false;
    }

    /* The window with the keyboard focus, 0 for none or PointerRoot. */
    Window focused()
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy, &w, &revert);
        return w == PointerRoot ? 0 : w;
    }

    /* Runs xclip with args; its stdout when it ended by itself in time. */
    ::testing::AssertionResult xclip(const std::vector<std::string> &args, std::string *out = nullptr)
    {
        xh::Child c;
        std::string why;
        std::vector<std::string> argv{"xclip"};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!c.start(server, argv, &why))
            return ::testing::AssertionFailure() << "cannot run xclip: " << why;
        if (!c.wait_exit(DESK_XCLIP_TIMEOUT_S))
            return ::testing::AssertionFailure() << "xclip did not end; it said: " << c.err();
        if (out)
            *out = c.out();
        return ::testing::AssertionSuccess();
    }

    /* xclip owns the selection ("primary" or "clipboard") with text, answers one request and ends. */
    ::testing::AssertionResult own_selection(xh::Child &owner, const std::string &selection, const std::string &text)
    {
        const Atom atom = XInternAtom(dpy, selection == "primary" ? "PRIMARY" : "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(dpy, atom);
        std::string why;
        if (!owner.start(server, {"sh", "-c", "printf " + text + " | xclip -loops 1 -selection " + selection}, &why))
            return ::testing::AssertionFailure() << "cannot run xclip: " << why;
        for (int i = 0; i * probe::PROBE_POLL_MS < DESK_XCLIP_TIMEOUT_S * 1000; ++i) {
            Window now = XGetSelectionOwner(dpy, atom);
            if (now != 0 && now != before)
                return ::testing::AssertionSuccess();
            xh::pause_ms(probe::PROBE_POLL_MS);
        }
        return ::testing::AssertionFailure() << "xclip never took the " << selection << " selection: " << owner.err();
    }

    /* Ctrl plus a key, sent to whichever window has the focus. */
    bool ctrl(const char *key) { return xh::press_combo(dpy, 0, {"Control_L"}, key); }
};

TEST_F(UnderOpenbox, TheViewerHasTheFocusAfterStartUpAndQEndsTheProgram)
{
    /* the window manager settles the focus after both windows are mapped: wait for it, then
     * see that it stays */
    Window f = 0;
    for (int i = 0; i * probe::PROBE_POLL_MS < timeout * 1000 && f != win.viewer.id; ++i) {
        f = focused();
        if (f != win.viewer.id)
            xh::pause_ms(probe::PROBE_POLL_MS);
    }
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    f = focused();
    ASSERT_EQ(f, win.viewer.id) << "the viewer must keep the keyboard focus when the panel appears (focus on "
                                << f << ", viewer " << win.viewer.id << ", panel " << win.panel.id << ")";
    ASSERT_TRUE(xh::press_key(dpy, 0, "q")) << "no q on the keymap";
    ASSERT_TRUE(app.wait_exit(xh::XH_TIMEOUT_EXIT)) << "q right after start-up must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

TEST_F(UnderOpenbox, AValueTypedIntoLengthTakesEffectWhenTheUserClicksTheViewer)
{
    probe::ProbeRect r;
    ASSERT_TRUE(rect("Length:", &r));
    ASSERT_TRUE(e2e::type_into(dpy, win.panel, r, "500"));
    std::string now;
    ASSERT_TRUE(probe::probe_wait_field(app, "Length:", [](const std::string &t) { return t == "500"; }, &now,
                                        true, timeout))
        << "Length shows \"" << now << "\" while 500 was typed";
    ASSERT_TRUE(xh::click(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
    EXPECT_TRUE(wait_state([](const probe::ProbeState &s) { return s.length == 500; },
                           "Length 500 after clicking the viewer: an edit left for another window must apply"));
    EXPECT_TRUE(field_shows("Length:", "500"));
}

TEST_F(UnderOpenbox, TheClipboardWorksBothWaysWithAnotherProgram)
{
    ASSERT_TRUE(pause());
    xh::Child owner;
    ASSERT_TRUE(own_selection(owner, "clipboard", "0.25"));
    probe::ProbeRect seed;
    ASSERT_TRUE(rect("Seed:", &seed));
    ASSERT_TRUE(e2e::click_rect(dpy, win.panel, seed));
    ASSERT_TRUE(ctrl("a"));
    ASSERT_TRUE(ctrl("v"));
    std::string now;
    ASSERT_TRUE(probe::probe_wait_field(app, "Seed:", [](const std::string &t) { return t == "0.25"; }, &now, true,
                                        timeout))
        << "Ctrl+V must paste the CLIPBOARD another program owns into Seed; Seed shows " << now;
    ASSERT_TRUE(xh::press_key(dpy, 0, "Return"));
    EXPECT_TRUE(wait_state([](const probe::ProbeState &s) { return s.seed == 0.25f && s.seed_reciprocal == 4.0f; },
                           "the pasted seed to commit"));

    /* Ctrl+C in a field: another program reads it while ours runs */
    probe::ProbeRect recip;
    ASSERT_TRUE(rect("Reciprocal of seed:", &recip));
    ASSERT_TRUE(e2e::click_rect(dpy, win.panel, recip));
    ASSERT_TRUE(ctrl("a"));
    ASSERT_TRUE(ctrl("c"));
    std::string got;
    for (int i = 0; i < 50 && got != "4"; ++i) {
        ASSERT_TRUE(xclip({"-o", "-selection", "clipboard"}, &got));
        if (got != "4")
            xh::pause_ms(probe::PROBE_POLL_MS);
    }
    EXPECT_EQ(got, "4") << "Ctrl+C in the reciprocal field must hand its text to another program";
    ASSERT_TRUE(xclip({"-o", "-selection", "primary"}, &got));
    EXPECT_EQ(got, "4") << "selected text must be the PRIMARY selection";
    owner.kill();
}

TEST_F(UnderOpenbox, ShiftTabGoesBackAndAMiddleClickPastesPrimary)
{
    ASSERT_TRUE(pause());
    probe::ProbeRect recip, seed;
    ASSERT_TRUE(rect("Reciprocal of seed:", &recip));
    ASSERT_TRUE(rect("Seed:", &seed));
    /* X sends Shift+Tab as ISO_Left_Tab; it must reach the field above, all of it selected */
    ASSERT_TRUE(e2e::click_rect(dpy, win.panel, recip));
    ASSERT_TRUE(xh::press_combo(dpy, 0, {"Shift_L"}, "Tab"));
    ASSERT_TRUE(xh::type_text(dpy, 0, "0.5\n"));
    EXPECT_TRUE(wait_state([](const probe::ProbeState &s) { return s.seed == 0.5f; },
                           "Shift+Tab from the reciprocal to Seed, then 0.5 typed there"));

    xh::Child owner;
    ASSERT_TRUE(own_selection(owner, "primary", "0.125"));
    ASSERT_TRUE(xh::click(dpy, win.panel.id, seed.x + seed.w / 2, seed.y + seed.h / 2, 2));
    std::string now;
    ASSERT_TRUE(probe::probe_wait_field(app, "Seed:", [](const std::string &t) { return t == "0.125"; }, &now,
                                        true, timeout))
        << "a middle click on Seed must paste the PRIMARY selection another program owns; Seed shows " << now;
    ASSERT_TRUE(xh::press_key(dpy, 0, "Return"));
    EXPECT_TRUE(wait_state([](const probe::ProbeState &s) { return s.seed == 0.125f; }, "the pasted seed"));
    owner.kill();
}

TEST_F(UnderOpenbox, APanelShrunkTo250x250ScrollsToQuit)
{
    XResizeWindow(dpy, win.panel.id, DESK_SHRUNK, DESK_SHRUNK);
    XFlush(dpy);
    xh::WindowInfo info;
    bool shrunk = false;
    for (int i = 0; i * probe::PROBE_POLL_MS < timeout * 1000 && !shrunk; ++i) {
        shrunk = xh::window_info(dpy, win.panel.id, &info) && info.width == DESK_SHRUNK &&
                 info.height == DESK_SHRUNK;
        if (!shrunk)
            xh::pause_ms(probe::PROBE_POLL_MS);
    }
    ASSERT_TRUE(shrunk) << "the panel did not take the 250x250 size; it is " << info.width << "x" << info.height;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    probe::ProbeRect quit;
    ASSERT_TRUE(rect("Quit", &quit));
    ASSERT_GT(quit.y + quit.h, DESK_SHRUNK) << "Quit must start out of sight, or the test shows nothing";
    for (int i = 0; i < DESK_WHEEL_TRIES && quit.y + quit.h > DESK_SHRUNK; ++i) {
        ASSERT_TRUE(xh::wheel(dpy, win.panel.id, 3, DESK_SHRUNK / 2, -1)); /* the left padding: no control */
        ASSERT_TRUE(rounds(1));
        ASSERT_TRUE(rect("Quit", &quit));
    }
    ASSERT_LE(quit.y + quit.h, DESK_SHRUNK) << "the wheel must scroll the shrunk panel until Quit is in sight";
    ASSERT_TRUE(xh::window_info(dpy, win.panel.id, &info));
    EXPECT_EQ(info.height, DESK_SHRUNK) << "scrolling must not refit the window the user shrank";
    win.panel = info;
    ASSERT_TRUE(click("Quit"));
    ASSERT_TRUE(app.wait_exit(xh::XH_TIMEOUT_EXIT)) << "clicking the scrolled-to Quit must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

} // namespace
