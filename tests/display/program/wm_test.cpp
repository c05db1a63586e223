/*
 * The program under a real window manager: openbox runs next to the private
 * Xvfb, so focus, the clipboard and window sizes behave as on a desktop.
 * Another X client (xclip) stands in for the program a user copies from or
 * pastes into.
 */
#include "probe_fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* Seconds for xclip to answer */
const double DESK_XCLIP_TIMEOUT_S = 10.0;
/* The size a user shrinks the panel to, pixels: far smaller than its controls */
const int DESK_SHRUNK = 250;
/* Wheel notches tried before Quit must be in sight */
const int DESK_WHEEL_TRIES = 60;

class UnderOpenbox : public ProbeRun {
protected:
    void SetUp() override
    {
        if (!xdrive::executable_on_path("openbox") || !xdrive::executable_on_path("xclip"))
            GTEST_SKIP() << "openbox and xclip are needed (scripts/install-deps.sh --test installs them)";
        ProbeRun::SetUp();
    }

    bool before_program(std::string *why) override { return server.start_window_manager(why); }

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
        xdrive::Child c;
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
    ::testing::AssertionResult own_selection(xdrive::Child &owner, const std::string &selection, const std::string &text)
    {
        const Atom atom = XInternAtom(dpy, selection == "primary" ? "PRIMARY" : "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(dpy, atom);
        std::string why;
        if (!owner.start(server, {"sh", "-c", "printf " + text + " | xclip -loops 1 -selection " + selection}, &why))
            return ::testing::AssertionFailure() << "cannot run xclip: " << why;
        /* xclip goes to the background to serve the selection: the shell ends, so no wait on it */
        if (xdrive::poll_until(DESK_XCLIP_TIMEOUT_S, [&] {
                const Window now = XGetSelectionOwner(dpy, atom);
                return now != 0 && now != before;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "xclip never took the " << selection << " selection: " << owner.err();
    }

    /* The figure paused, and the reciprocal field's rect and the text it shows. */
    ::testing::AssertionResult paused_reciprocal(xdrive::ProbeRect *r, std::string *text)
    {
        ::testing::AssertionResult ok = pause();
        if (!ok)
            return ok;
        ok = rect("Reciprocal of seed:", r);
        if (!ok)
            return ok;
        *text = shown("Reciprocal of seed:");
        if (text->empty())
            return ::testing::AssertionFailure() << "the probe reported no text for the reciprocal";
        return ::testing::AssertionSuccess();
    }

    /* What a field shows now, from the probe. */
    std::string shown(const std::string &label)
    {
        std::string text;
        bool editing = false;
        xdrive::probe_field(app.err(), label, &text, &editing);
        return text;
    }

    /* Ctrl plus a key, sent to whichever window has the focus. */
    bool ctrl(const char *key) { return xdrive::press_combo(dpy, 0, {"Control_L"}, key); }

    /* A click into the field at r, all of its text selected (Ctrl+A), then Ctrl plus key. */
    bool select_all_then(const xdrive::ProbeRect &r, const char *key)
    {
        return xdrive::click_rect(dpy, win.panel, r) && ctrl("a") && ctrl(key);
    }

    /* Until the probe reports label's control as the one with the panel's keyboard focus. */
    ::testing::AssertionResult focus_on(const std::string &label)
    {
        std::string now;
        if (xdrive::poll_until(app, timeout, [&] { return xdrive::probe_focus(app.err(), &now) && now == label; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the panel's focus must be on " << label << "; it is on " << now;
    }

    /* Until the focus ring is drawn around the control the probe names label (around part
     * of it: a radio group's ring goes round its chosen button) and nowhere else. */
    ::testing::AssertionResult ring_around(const std::string &label)
    {
        xdrive::ProbeRect r;
        ::testing::AssertionResult found = rect(label, &r);
        if (!found)
            return found;
        const xdrive::Rect near = {r.x - RING_REACH, r.y - RING_REACH, r.w + 2 * RING_REACH, r.h + 2 * RING_REACH};
        xdrive::Image img;
        long around = 0, all = 0;
        if (xdrive::poll_until(app, timeout, [&] {
                if (!xdrive::grab_window(dpy, win.panel.id, &img))
                    return false;
                around = xdrive::count_near(img, RING, RING_TOLERANCE, near);
                all = xdrive::count_near(img, RING, RING_TOLERANCE);
                return around > 0 && around == all;
            }, xdrive::XH_POLL_IMAGE_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the focus ring must be drawn around " << label << " alone: "
                                             << around << " of " << all << " ring pixels there; "
                                             << xdrive::keep(img, "ring_" + label);
    }

    /* The ring's colour, how far it reaches outside a control (its gap and line at 96 dpi, and
     * a pixel to spare), and the tolerance of its anti-aliased corners */
    static constexpr xdrive::Rgb RING = {26, 89, 217};
    static const int RING_REACH = 5;
    static const int RING_TOLERANCE = 16;

    /* Whether a state line written after offset from in the driver's stderr satisfies ok. */
    bool any_state_since(size_t from, const std::function<bool(const xdrive::ProbeState &)> &ok)
    {
        const std::string text = app.err().substr(from);
        const std::string prefix = "PROBE state ";
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            const size_t end = text.find('\n', at);
            xdrive::ProbeState s;
            if (end != std::string::npos &&
                xdrive::probe_parse_state(text.substr(at + prefix.size(), end - at - prefix.size()), &s) && ok(s))
                return true;
        }
        return false;
    }
};

TEST_F(UnderOpenbox, ThePointerLeavingThePanelMidEditEndsNothingAndLosesNoKeystroke)
{
    ASSERT_TRUE(pause());
    const size_t from = app.err().size();
    ASSERT_TRUE(type_into("Seed:", "0.2"));
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    ASSERT_TRUE(still_editing("Seed:", "0.2")) << "openbox focuses by click: the pointer alone must not end the edit";
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "5\n")); /* to the focused window: the pointer stays on the viewer */
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.25f && s.seed_reciprocal == 4.0f; },
                           "Seed 0.25 and Reciprocal 4: the 5 typed after the pointer left must count"));
    EXPECT_FALSE(any_state_since(from, [](const xdrive::ProbeState &s) { return s.seed == 0.2f; }))
        << "the seed's reaction must run once, on 0.25, never on the half-typed 0.2";

    ASSERT_TRUE(type_into("Length:", "12"));
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.panel.id, 3, win.panel.height / 2)); /* the padding: no control */
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "34\n"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 1234; },
                           "Length 1234: the pointer out and back mid-edit must keep every digit"));
}

TEST_F(UnderOpenbox, AnEditCommitsWhenTheFocusGoesToAnotherWindowWithThePointerOverThePanel)
{
    ASSERT_TRUE(pause());
    ASSERT_TRUE(type_into("Seed:", "0.5"));
    ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id)) << "the viewer window is gone";
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.5f && s.seed_reciprocal == 2.0f; },
                           "Seed 0.5 once the focus went to the viewer"));
    EXPECT_TRUE(field_shows("Seed:", "0.5"));
}

TEST_F(UnderOpenbox, ThePanelWorksByKeyboardAlone)
{
    /* the panel takes the focus as a window manager gives it when the user switches windows */
    ASSERT_TRUE(xdrive::focus_window(dpy, win.panel.id));
    ASSERT_TRUE(xdrive::poll_until(app, timeout, [&] { return focused() == win.panel.id; }))
        << "the panel never had the focus";
    const auto keys = [&](std::initializer_list<const char *> names) {
        for (const char *k : names)
            if (!xdrive::press_key(dpy, 0, k))
                return false;
        return true;
    };
    ASSERT_TRUE(tab_to(PANEL_RADIOGROUP)); /* the first control has the focus as the panel gets the keys */
    ASSERT_TRUE(keys({"Down"}));
    ASSERT_TRUE(tab_to("Wireframe"));
    ASSERT_TRUE(keys({"space"}));
    ASSERT_TRUE(tab_to("Paused"));
    ASSERT_TRUE(keys({"space", "Escape", "q"}));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.object_type == 2 && s.wireframe == 0 && s.paused == 1; },
                           "Cubes chosen by Down, Wireframe unticked and Paused ticked by Space"));
    ASSERT_TRUE(tab_to("Length:"));
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "300\n"));
    ASSERT_TRUE(keys({"Up"}));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 310; },
                           "Length 300 typed and Return, then Up: 310"));
    ASSERT_TRUE(tab_to("Quit"));
    ASSERT_TRUE(app.running()) << "no key in the panel may end the program but Quit: " << app.describe();
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "Return on Quit, reached by Tab from Length, must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

/* Alt+Tab away to the viewer and back, as openbox binds it */
TEST_F(UnderOpenbox, AltTabAwayAndBackGivesTheFocusBackToTheControlThatHadIt)
{
    ASSERT_TRUE(xdrive::focus_window(dpy, win.panel.id));
    ASSERT_TRUE(xdrive::poll_until(app, timeout, [&] { return focused() == win.panel.id; }))
        << "the panel never had the focus";
    const auto switch_to = [&](Window w, const char *name) {
        if (!xdrive::press_combo(dpy, 0, {"Alt_L"}, "Tab"))
            return ::testing::AssertionFailure() << "no Alt_L or Tab on the keymap";
        if (!xdrive::poll_until(app, timeout, [&] { return focused() == w; }))
            return ::testing::AssertionFailure() << "Alt+Tab never gave the " << name << " the focus";
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(tab_to("Length:"));
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "300"));
    ASSERT_TRUE(still_editing("Length:", "300"));
    ASSERT_TRUE(switch_to(win.viewer.id, "viewer"));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 300; },
                           "Length 300: the edit takes effect as the panel loses the focus"));
    ASSERT_TRUE(switch_to(win.panel.id, "panel"));
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "5\n"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 3005; },
                           "Length 3005: a digit typed after coming back goes on Length's text where its caret "
                           "was (Length 300 means the digit went nowhere)"));

    ASSERT_TRUE(tab_to("Double-ended", true));
    const int double_ended = latest().double_ended;
    ASSERT_TRUE(switch_to(win.viewer.id, "viewer"));
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS)); /* the panel's own check sees the focus gone */
    ASSERT_TRUE(switch_to(win.panel.id, "panel"));
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "space"));
    EXPECT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.double_ended == !double_ended; },
                           "Double-ended toggled by Space: the checkbox that had the focus has it again"));
}

/* The panel given the keyboard focus shows where it is at once, with no key: the first control
 * at its first focus (as GTK's windows do), and from then on the control that had it */
TEST_F(UnderOpenbox, ThePanelGettingTheFocusShowsTheFocusedControlAtOnceWithoutAKey)
{
    ASSERT_TRUE(focus_on("<none>")) << "nothing has the panel's focus before the panel has the keyboard";
    ASSERT_TRUE(xdrive::focus_window(dpy, win.panel.id));
    ASSERT_TRUE(focus_on("<radiogroup>")) << "the first control in the Tab order takes the panel's first focus";
    EXPECT_TRUE(ring_around("Line")) << "the ring goes round the radio group's chosen button";

    ASSERT_TRUE(tab_to("Length:"));
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "300"));
    ASSERT_TRUE(still_editing("Length:", "300"));
    ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 300; },
                           "Length 300 once the panel lost the focus"));
    ASSERT_TRUE(focus_on("<none>")) << "no control has the focus while the panel has not";

    ASSERT_TRUE(xdrive::focus_window(dpy, win.panel.id));
    ASSERT_TRUE(focus_on("Length:")) << "the control that had the focus has it again, with no key";
    std::string text;
    bool editing = false;
    EXPECT_TRUE(xdrive::poll_until(app, timeout, [&] {
        return xdrive::probe_field(app.err(), "Length:", &text, &editing) && editing;
    })) << "Length must be edited again at once";
    EXPECT_TRUE(ring_around("Length:"));
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "5\n"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 3005; },
                           "Length 3005: the caret where it was"));
}

TEST_F(UnderOpenbox, TheViewerHasTheFocusAfterStartUpAndQEndsTheProgram)
{
    /* the window manager settles the focus after both windows are mapped: wait for it, then
     * see that it stays */
    xdrive::poll_until(app, timeout, [&] { return focused() == win.viewer.id; });
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    const Window f = focused();
    ASSERT_EQ(f, win.viewer.id) << "the viewer must keep the keyboard focus when the panel appears (focus on "
                                << f << ", viewer " << win.viewer.id << ", panel " << win.panel.id << ")";
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "q")) << "no q on the keymap";
    ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "q right after start-up must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

TEST_F(UnderOpenbox, AValueTypedIntoLengthTakesEffectWhenTheUserClicksTheViewer)
{
    ASSERT_TRUE(type_into("Length:", "500"));
    ASSERT_TRUE(xdrive::click(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 500; },
                           "Length 500 after clicking the viewer: an edit left for another window must apply"));
    EXPECT_TRUE(field_shows("Length:", "500"));
}

TEST_F(UnderOpenbox, AValueTypedIntoLengthTakesEffectWhenTheFocusMovesToTheViewerWithThePointerStillOverThePanel)
{
    ASSERT_TRUE(type_into("Length:", "500"));
    /* what Alt+Tab or a window manager's own focus change does: the pointer stays on Length */
    ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id));
    ASSERT_TRUE(xdrive::poll_until(app, timeout, [&] { return focused() == win.viewer.id; }))
        << "the window manager took the focus back from the viewer";
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 500; },
                           "Length 500 once the keyboard focus went to the viewer: an edit must apply when the "
                           "panel loses the focus, not only when the pointer leaves it"));
    EXPECT_TRUE(field_shows("Length:", "500"));
}

TEST_F(UnderOpenbox, TheClipboardWorksBothWaysWithAnotherProgram)
{
    ASSERT_TRUE(pause());
    xdrive::Child owner;
    ASSERT_TRUE(own_selection(owner, "clipboard", "0.25"));
    xdrive::ProbeRect seed;
    ASSERT_TRUE(rect("Seed:", &seed));
    ASSERT_TRUE(select_all_then(seed, "v"));
    std::string now;
    ASSERT_TRUE(xdrive::probe_wait_field(app, "Seed:", [](const std::string &t) { return t == "0.25"; }, &now, true,
                                        timeout))
        << "Ctrl+V must paste the CLIPBOARD another program owns into Seed; Seed shows " << now;
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "Return"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.25f && s.seed_reciprocal == 4.0f; },
                           "the pasted seed to commit"));

    /* Ctrl+C in a field: another program reads it while ours runs */
    xdrive::ProbeRect recip;
    ASSERT_TRUE(rect("Reciprocal of seed:", &recip));
    ASSERT_TRUE(select_all_then(recip, "c"));
    std::string got;
    ::testing::AssertionResult read = ::testing::AssertionSuccess();
    xdrive::poll_until(app, DESK_XCLIP_TIMEOUT_S, [&] {
        read = xclip({"-o", "-selection", "clipboard"}, &got);
        return !read || got == "4";
    });
    ASSERT_TRUE(read);
    EXPECT_EQ(got, "4") << "Ctrl+C in the reciprocal field must hand its text to another program";
    ASSERT_TRUE(xclip({"-o", "-selection", "primary"}, &got));
    EXPECT_EQ(got, "4") << "selected text must be the PRIMARY selection";
    owner.kill();
}

TEST_F(UnderOpenbox, ACopiedValueAnswersTargetsUtf8StringAndStringAsDesktopToolkitsAsk)
{
    xdrive::ProbeRect recip;
    std::string text;
    ASSERT_TRUE(paused_reciprocal(&recip, &text));
    ASSERT_TRUE(select_all_then(recip, "c"));
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    ASSERT_TRUE(xdrive::poll_until(app, DESK_XCLIP_TIMEOUT_S, [&] { return XGetSelectionOwner(dpy, clipboard) != 0; }))
        << "Ctrl+C must make the program own the CLIPBOARD";
    /* most toolkits ask for TARGETS first and paste only a text target they find in it */
    std::string targets;
    ASSERT_TRUE(xclip({"-o", "-t", "TARGETS", "-selection", "clipboard"}, &targets));
    std::vector<std::string> offered;
    std::istringstream lines(targets);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            offered.push_back(line);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"STRING", "TARGETS", "TEXT", "UTF8_STRING"}))
        << "the CLIPBOARD's TARGETS must list every target the program answers; xclip said:\n" << targets;
    for (const char *target : {"UTF8_STRING", "STRING", "TEXT"}) {
        std::string got;
        ASSERT_TRUE(xclip({"-o", "-t", target, "-selection", "clipboard"}, &got));
        EXPECT_EQ(got, text) << "asked for the CLIPBOARD as " << target << ", another program must get the copied text";
    }
}

TEST_F(UnderOpenbox, SelectingTheSameTextAgainTakesPrimaryBackFromAnotherProgram)
{
    xdrive::ProbeRect recip;
    std::string text;
    ASSERT_TRUE(paused_reciprocal(&recip, &text));
    const Atom primary = XInternAtom(dpy, "PRIMARY", False);
    ASSERT_TRUE(xdrive::click_rect(dpy, win.panel, recip));
    ASSERT_TRUE(ctrl("a"));
    std::string got;
    ASSERT_TRUE(xdrive::poll_until(app, DESK_XCLIP_TIMEOUT_S, [&] { return XGetSelectionOwner(dpy, primary) != 0; }))
        << "selecting the reciprocal's text must make the program own PRIMARY";
    const Window ours = XGetSelectionOwner(dpy, primary);

    xdrive::Child owner;
    ASSERT_TRUE(own_selection(owner, "primary", "0.125"));
    /* a click in the field drops the selection, Ctrl+A makes the same one again */
    ASSERT_TRUE(xdrive::click_rect(dpy, win.panel, recip));
    ASSERT_TRUE(ctrl("a"));
    EXPECT_TRUE(xdrive::poll_until(app, DESK_XCLIP_TIMEOUT_S, [&] { return XGetSelectionOwner(dpy, primary) == ours; }))
        << "the text selected again must be claimed as PRIMARY again, though it is the text selected before";
    ASSERT_TRUE(xclip({"-o", "-selection", "primary"}, &got));
    EXPECT_EQ(got, text) << "a middle click in another program must paste the text selected in the panel";
    owner.kill();
}

TEST_F(UnderOpenbox, ShiftTabGoesBackAndAMiddleClickPastesPrimary)
{
    ASSERT_TRUE(pause());
    xdrive::ProbeRect recip, seed;
    ASSERT_TRUE(rect("Reciprocal of seed:", &recip));
    ASSERT_TRUE(rect("Seed:", &seed));
    /* X sends Shift+Tab as ISO_Left_Tab; it must reach the field above, all of it selected */
    ASSERT_TRUE(xdrive::click_rect(dpy, win.panel, recip));
    ASSERT_TRUE(xdrive::press_combo(dpy, 0, {"Shift_L"}, "Tab"));
    ASSERT_TRUE(xdrive::type_text(dpy, 0, "0.5\n"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.5f; },
                           "Shift+Tab from the reciprocal to Seed, then 0.5 typed there"));

    xdrive::Child owner;
    ASSERT_TRUE(own_selection(owner, "primary", "0.125"));
    ASSERT_TRUE(xdrive::click(dpy, win.panel.id, seed.x + seed.w / 2, seed.y + seed.h / 2, 2));
    std::string now;
    ASSERT_TRUE(xdrive::probe_wait_field(app, "Seed:", [](const std::string &t) { return t == "0.125"; }, &now,
                                        true, timeout))
        << "a middle click on Seed must paste the PRIMARY selection another program owns; Seed shows " << now;
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "Return"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.125f; }, "the pasted seed"));
    owner.kill();
}

TEST_F(UnderOpenbox, APanelShrunkTo250x250ScrollsToQuit)
{
    ASSERT_TRUE(xdrive::resize_window(dpy, win.panel.id, DESK_SHRUNK, DESK_SHRUNK)) << "the panel window is gone";
    xdrive::WindowInfo info;
    const bool shrunk = xdrive::poll_until(app, timeout, [&] {
        return xdrive::window_info(dpy, win.panel.id, &info) && info.width == DESK_SHRUNK && info.height == DESK_SHRUNK;
    });
    ASSERT_TRUE(shrunk) << "the panel did not take the 250x250 size; it is " << info.width << "x" << info.height;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    xdrive::ProbeRect quit;
    ASSERT_TRUE(rect("Quit", &quit));
    ASSERT_GT(quit.y + quit.h, DESK_SHRUNK) << "Quit must start out of sight, or the test shows nothing";
    for (int i = 0; i < DESK_WHEEL_TRIES && quit.y + quit.h > DESK_SHRUNK; ++i) {
        ASSERT_TRUE(xdrive::wheel(dpy, win.panel.id, 3, DESK_SHRUNK / 2, -1)); /* the left padding: no control */
        ASSERT_TRUE(rounds(1));
        ASSERT_TRUE(rect("Quit", &quit));
    }
    ASSERT_LE(quit.y + quit.h, DESK_SHRUNK) << "the wheel must scroll the shrunk panel until Quit is in sight";
    ASSERT_TRUE(xdrive::window_info(dpy, win.panel.id, &info));
    EXPECT_EQ(info.height, DESK_SHRUNK) << "scrolling must not refit the window the user shrank";
    win.panel = info;
    ASSERT_TRUE(click("Quit"));
    ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "clicking the scrolled-to Quit must end the program";
    EXPECT_EQ(app.exit_code(), 0) << app.describe();
}

} // namespace
