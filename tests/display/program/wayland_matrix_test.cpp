/*
 * The program on Wayland desktops, through Xwayland: each compositor headless
 * on a private runtime folder, every input sent through the compositor's own
 * seat. Both windows shown, the viewer with the keys at start-up so "q" ends
 * it, a field set by pointer and keys, the clipboard both ways with a Wayland
 * program (wl-clipboard), and closing either window ending it with status 0.
 * Under sway the program is also the first client of an Xwayland started on
 * demand after a virtual keyboard set the seat's keymap.
 */
#include "compositor.h"
#include "probe.h"
#include "session.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h> /* after GoogleTest: its macros (None, Bool) would clash */

#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DesktopCase {
    const char *name;
    xdrive::CompositorKind kind;
};

std::string case_name(const ::testing::TestParamInfo<DesktopCase> &info) { return info.param.name; }

/* GoogleTest names a case by this, not by its bytes */
void PrintTo(const DesktopCase &c, std::ostream *out) { *out << c.name; }

/* Output size, layout pixels */
const int WAYLAND_SCREEN_W = 1600, WAYLAND_SCREEN_H = 1000;

/* A click on a field: tries, and how long each waits for the edit to start, seconds */
const int WAYLAND_CLICK_TRIES = 3;
const double WAYLAND_EDIT_WAIT_S = 5.0;
/* How long the compositor is watched after the hand-over, seconds */
const double HANDED_ON_WATCH_S = 3.0;
const DesktopCase WAYLAND_SWAY = {"sway", xdrive::COMPOSITOR_SWAY};
const DesktopCase WAYLAND_MUTTER = {"mutter", xdrive::COMPOSITOR_MUTTER};
const DesktopCase WAYLAND_KWIN = {"kwin", xdrive::COMPOSITOR_KWIN};
const DesktopCase WAYLAND_WESTON = {"weston", xdrive::COMPOSITOR_WESTON};

class Compositors : public ::testing::TestWithParam<DesktopCase> {
protected:
    xdrive::Compositor desktop{GetParam().kind, WAYLAND_SCREEN_W, WAYLAND_SCREEN_H};
    xdrive::Child app;
    xdrive::View viewer, panel;

    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(desktop.start(&why)) << GetParam().name << " cannot run here: " << why;
    }

    void TearDown() override
    {
        app.kill();
        desktop.stop();
    }

    /* Start the program and wait until the compositor shows both windows, the panel drew Quit and
     * the start-up is over: the viewer has the keys (it may be mapped again until then). */
    ::testing::AssertionResult start_program()
    {
        std::string why;
        if (!desktop.start_client(app, {PROBE_DRIVER}, &why))
            return ::testing::AssertionFailure() << why;
        const bool shown = xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW, [&] {
            return desktop.view(xdrive::VIEWER_TITLE, &viewer) && desktop.view(xdrive::PANEL_TITLE, &panel);
        }, xdrive::XH_POLL_IMAGE_MS);
        if (!shown)
            return ::testing::AssertionFailure()
                   << GetParam().name << " must show both windows (a start-up that hangs before its first "
                   << "window shows none); driver " << app.describe() << "; " << shown_now();
        xdrive::ProbeRect quit;
        if (!xdrive::probe_wait_rect(app, "Quit", &quit))
            return ::testing::AssertionFailure() << "the panel never drew Quit; driver " << app.describe();
        if (!viewer_focused())
            return ::testing::AssertionFailure() << "under " << GetParam().name << " the viewer must have the keys "
                                                 << "after start-up; " << shown_now();
        return ::testing::AssertionSuccess();
    }

    std::string shown_now()
    {
        std::vector<xdrive::View> all;
        std::string why, text = "windows shown:";
        if (!desktop.views(&all, &why))
            return "cannot list the windows: " + why;
        for (const xdrive::View &v : all)
            text += " \"" + v.title + "\"" + (v.focused ? " (focused)" : "") + (v.urgent ? " (urgent)" : "");
        return text;
    }

    /* Click the middle of a field (the rect the toolkit reported) until it is being edited: a
     * press and release that reach a slow frame together are one the toolkit never sees. */
    ::testing::AssertionResult click_field(const std::string &label)
    {
        xdrive::ProbeRect r;
        if (!xdrive::probe_rect(app.err(), label, &r))
            return ::testing::AssertionFailure() << "the panel reported no rect for " << label;
        /* a click through weston's seat focuses the window it lands in; the X click the suite
         * sends there does not, so the panel is switched to first, as a user's keys would */
        std::string why;
        if (GetParam().kind == xdrive::COMPOSITOR_WESTON && !desktop.focus(xdrive::PANEL_TITLE, &why))
            return ::testing::AssertionFailure() << why;
        for (int i = 0; i < WAYLAND_CLICK_TRIES; ++i) {
            if (!desktop.view(xdrive::PANEL_TITLE, &panel) || !desktop.click(panel.x + r.cx(), panel.y + r.cy()))
                return ::testing::AssertionFailure() << "cannot click " << label << " through the compositor";
            std::string text;
            bool editing = false;
            if (xdrive::poll_until(app, WAYLAND_EDIT_WAIT_S,
                               [&] { return xdrive::probe_field(app.err(), label, &text, &editing) && editing; }))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << WAYLAND_CLICK_TRIES << " clicks on " << label
                                             << " through the compositor must start an edit there";
    }

    /* Ctrl+A and Ctrl+V in the field being edited, until it shows text. */
    ::testing::AssertionResult paste(const std::string &label, const std::string &text)
    {
        if (!keys("a", {"ctrl"}) || !keys("v", {"ctrl"}))
            return ::testing::AssertionFailure() << "the compositor took no Ctrl+A or Ctrl+V";
        std::string now;
        if (xdrive::probe_wait_field(app, label, [&](const std::string &t) { return t == text; }, &now, true))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Ctrl+V must paste " << text << " into " << label << "; it shows " << now;
    }

    ::testing::AssertionResult keys(const std::string &keysym, std::initializer_list<const char *> mods = {})
    {
        if (desktop.press_key(keysym, mods))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the compositor took no " << keysym;
    }

    /* Until the program's state satisfies ok; what says what was expected. */
    ::testing::AssertionResult state(const std::function<bool(const xdrive::ProbeState &)> &ok, const char *what)
    {
        xdrive::ProbeState last;
        if (xdrive::probe_wait(app, ok, &last))
            return ::testing::AssertionSuccess();
        std::string seed_text;
        bool editing = false;
        xdrive::probe_field(app.err(), "Seed:", &seed_text, &editing);
        return ::testing::AssertionFailure() << "expected " << what << "; Seed shows \"" << seed_text << "\""
                                             << (editing ? " (being edited)" : "") << ", the seed is " << last.seed
                                             << ", its reciprocal " << last.seed_reciprocal << "; driver "
                                             << app.describe();
    }

    /* wl-copy started with text, until the compositor, which bridges the Wayland and X
     * clipboards, owns the X CLIPBOARD for it: a paste before then finds no owner. */
    ::testing::AssertionResult wayland_copy(xdrive::Child &owner, const std::string &text)
    {
        std::string why;
        if (!desktop.copy(owner, text, &why))
            return ::testing::AssertionFailure() << why;
        Display *x = desktop.connect_x(&why);
        if (!x)
            return ::testing::AssertionFailure() << why;
        const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
        if (!xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW, [&] { return XGetSelectionOwner(x, clipboard) != 0; }))
            return ::testing::AssertionFailure() << GetParam().name << " never took the X CLIPBOARD for wl-copy";
        return ::testing::AssertionSuccess();
    }

    /* Until the viewer has the compositor's keyboard focus. */
    bool viewer_focused()
    {
        return xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW,
                              [&] { return desktop.view(xdrive::VIEWER_TITLE, &viewer) && viewer.focused; },
                              xdrive::XH_POLL_IMAGE_MS);
    }

    void closing_ends_the_program(const char *title)
    {
        ASSERT_TRUE(start_program());
        std::string why;
        ASSERT_TRUE(desktop.close(title, &why)) << why;
        ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "closing \"" << title << "\" must end the program";
        EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; its last words: " << xdrive::probe_last_words(app.err());
    }

    void q_ends_the_program()
    {
        ASSERT_TRUE(keys("q"));
        ASSERT_TRUE(app.wait_exit(xdrive::XH_TIMEOUT_EXIT)) << "q typed into the viewer must end the program";
        EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; its last words: " << xdrive::probe_last_words(app.err());
    }

};

/* Both windows shown, then driven through the compositor; Xwayland runs before the program */
class Driven : public Compositors {
protected:
    void SetUp() override
    {
        Compositors::SetUp();
        if (HasFatalFailure())
            return;
        std::string why;
        ASSERT_TRUE(desktop.connect_x(&why)) << why;
    }
};
/* The clipboard handed from a Wayland program through the panel to another X program */
class HandedOn : public Driven {};
/* Where the keys go at start-up */
class KeysAtStart : public Driven {};
/* A field set by pointer and keys */
class Fields : public Driven {};
/* The program as the first client of an Xwayland started on demand */
class XwaylandOnDemand : public Compositors {
protected:
    void starts_and_ends_on_q()
    {
        ASSERT_TRUE(start_program());
        std::string why;
        ASSERT_TRUE(desktop.focus(xdrive::VIEWER_TITLE, &why)) << why;
        ASSERT_TRUE(viewer_focused()) << shown_now();
        q_ends_the_program();
    }
};

TEST_P(KeysAtStart, TheViewerHasTheKeysAfterStartUpAndQEndsTheProgram)
{
    ASSERT_TRUE(start_program());
    ASSERT_TRUE(viewer_focused()) << "under " << GetParam().name << " the viewer must have the keys after start-up; "
                                  << shown_now();
    q_ends_the_program();
}

/* A user who types q the moment both windows show, the pointer resting where the panel opens
 * (learnt from a first start): the key must reach the viewer, whatever the compositor focused */
TEST_P(KeysAtStart, QTypedAsSoonAsBothWindowsShowEndsItWithThePointerWhereThePanelOpens)
{
    ASSERT_TRUE(start_program());
    const int x = panel.x + panel.width / 2, y = panel.y + panel.height / 2;
    app.kill();
    ASSERT_TRUE(desktop.pointer_to(x, y));
    std::string why;
    ASSERT_TRUE(desktop.start_client(app, {PROBE_DRIVER}, &why)) << why;
    /* shown: both windows are there and the compositor gave one of them the keys */
    ASSERT_TRUE(xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW, [&] {
        return desktop.view(xdrive::VIEWER_TITLE, &viewer) && desktop.view(xdrive::PANEL_TITLE, &panel) &&
               (viewer.focused || panel.focused);
    }, xdrive::XH_POLL_MS)) << "both windows must show, one of them focused; " << shown_now();
    RecordProperty("panel_under_pointer", panel.x <= x && x < panel.x + panel.width && panel.y <= y &&
                                              y < panel.y + panel.height ? "yes" : "no");
    q_ends_the_program();
}

TEST_P(Fields, AValueTypedIntoAFieldThroughTheCompositorTakesEffect)
{
    ASSERT_TRUE(start_program());
    ASSERT_TRUE(click_field("Seed:"));
    ASSERT_TRUE(keys("a", {"ctrl"}));
    ASSERT_TRUE(desktop.type_text("0.25"));
    ASSERT_TRUE(keys("Return"));
    EXPECT_TRUE(state([](const xdrive::ProbeState &s) { return s.seed == 0.25f && s.seed_reciprocal == 4.0f; },
                      "Seed 0.25 and Reciprocal 4 after a click on Seed, Ctrl+A, 0.25 and Return"));
}

TEST_P(Driven, TheClipboardWorksBothWaysWithAWaylandProgram)
{
    ASSERT_TRUE(start_program());
    xdrive::Child owner;
    std::string why;
    ASSERT_TRUE(wayland_copy(owner, "0.125"));
    ASSERT_TRUE(click_field("Seed:"));
    ASSERT_TRUE(paste("Seed:", "0.125")) << " (what wl-copy holds)";
    ASSERT_TRUE(keys("Return"));
    ASSERT_TRUE(state([](const xdrive::ProbeState &s) { return s.seed_reciprocal == 8.0f; },
                      "Reciprocal 8 once the pasted 0.125 is committed"));
    owner.kill();

    ASSERT_TRUE(click_field("Reciprocal of seed:"));
    ASSERT_TRUE(keys("a", {"ctrl"}));
    ASSERT_TRUE(keys("c", {"ctrl"}));
    std::string got;
    xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW, [&] { return desktop.paste(&got, &why) && got == "8"; },
                   xdrive::XH_POLL_IMAGE_MS);
    EXPECT_EQ(got, "8") << "Ctrl+C in the reciprocal field must hand its text to wl-paste; " << why;
}

TEST_P(Driven, ClosingTheViewerEndsTheProgramWithStatusZero)
{
    closing_ends_the_program(xdrive::VIEWER_TITLE);
}

TEST_P(Driven, ClosingThePanelEndsTheProgramWithStatusZero)
{
    closing_ends_the_program(xdrive::PANEL_TITLE);
}

/*
 * The CLIPBOARD handed from a Wayland program to the panel and on to another X
 * program: wl-copy's text pasted with Ctrl+V, committed, wl-copy gone, the
 * keyboard focus moved on with Tab, then another X client (xclip) takes the
 * CLIPBOARD. The compositor, which bridges the X and Wayland clipboards, must
 * still run, and both a Wayland program and the panel must paste the new text.
 *
 * Once wl-copy is gone weston 10 claims the X CLIPBOARD for its own copy of the
 * text but holds the claim back until its window manager next hears from the X
 * server; another X client's claim before that makes weston convert from itself
 * until it crashes (glui/desktop/x11_events.cpp says how). The Tab's
 * _NET_WM_USER_TIME on the panel is what it hears: its claim must reach the
 * server before xclip makes its own.
 */
TEST_P(HandedOn, TheClipboardStillWorksAfterAWaylandCopyWasPastedAndAnotherXClientTookIt)
{
    ASSERT_TRUE(start_program());
    xdrive::Child wayland_owner, x_owner;
    std::string why;
    ASSERT_TRUE(wayland_copy(wayland_owner, "0.125"));
    Display *x = desktop.connect_x(&why);
    ASSERT_TRUE(x) << why;
    const Window bridge = XGetSelectionOwner(x, XInternAtom(x, "CLIPBOARD", False)); /* weston's, for wl-copy */
    ASSERT_TRUE(xdrive::watch_claims(x, "CLIPBOARD", &why)) << why;
    ASSERT_TRUE(click_field("Seed:"));
    ASSERT_TRUE(paste("Seed:", "0.125")) << " (what wl-copy holds); the compositor's log:\n" << desktop.log();
    ASSERT_TRUE(keys("Return"));
    ASSERT_TRUE(state([](const xdrive::ProbeState &s) { return s.seed_reciprocal == 8.0f; },
                      "Reciprocal 8 once the pasted 0.125 is committed"));
    wayland_owner.kill();
    /* a Wayland client's round trip: weston has taken in wl-copy's end (its hang-up came first) */
    ASSERT_TRUE(desktop.run_tool({"weston-info"}, nullptr, &why)) << why;
    ASSERT_TRUE(keys("Tab"));
    EXPECT_TRUE(xdrive::wait_claim(x, "CLIPBOARD", bridge, xdrive::XH_TIMEOUT_WINDOW))
        << GetParam().name << "'s claim of the X CLIPBOARD for its copy of wl-copy's text never reached the server "
        << "after Tab in the panel";
    ASSERT_TRUE(desktop.start_client(x_owner, {"sh", "-c", "printf 0.5 | exec xclip -quiet -selection clipboard"},
                                     &why))
        << why;
    std::string got;
    xdrive::poll_until(app, xdrive::XH_TIMEOUT_WINDOW,
                       [&] { return !desktop.running() || (desktop.paste(&got, &why) && got == "0.5"); },
                       xdrive::XH_POLL_IMAGE_MS);
    /* what the compositor does with it may come later: the crash came within a second */
    xdrive::poll_until(app, HANDED_ON_WATCH_S, [&] { return !desktop.running(); });
    ASSERT_TRUE(desktop.running()) << GetParam().name << " ended after another X client took the CLIPBOARD; its log:\n"
                                   << desktop.log();
    EXPECT_EQ(got, "0.5") << "wl-paste must paste what xclip took the CLIPBOARD with; " << why;
    ASSERT_TRUE(click_field("Seed:"));
    EXPECT_TRUE(paste("Seed:", "0.5")) << " (what xclip holds)";
    x_owner.kill();
}

/* Xwayland hands over its keymap as its first client connects: nothing in the
 * program may rebind keys under Xlib's lock then */
TEST_P(XwaylandOnDemand, TheProgramStartsAsItsFirstClientAndEndsOnQ)
{
    starts_and_ends_on_q();
}

TEST_P(XwaylandOnDemand, TheProgramStartsAfterAVirtualKeyboardSetTheKeymapAndEndsOnQ)
{
    /* wtype's keyboard sets a keymap of its own on the seat */
    ASSERT_TRUE(keys("Shift_L"));
    starts_and_ends_on_q();
}

INSTANTIATE_TEST_SUITE_P(Wayland, Fields,
                         ::testing::Values(WAYLAND_SWAY, WAYLAND_KWIN, WAYLAND_MUTTER, WAYLAND_WESTON), case_name);
/* weston: its clipboard and frame are not driven yet */
INSTANTIATE_TEST_SUITE_P(Wayland, Driven, ::testing::Values(WAYLAND_SWAY, WAYLAND_KWIN, WAYLAND_MUTTER), case_name);
INSTANTIATE_TEST_SUITE_P(Wayland, KeysAtStart,
                         ::testing::Values(WAYLAND_SWAY, WAYLAND_KWIN, WAYLAND_MUTTER, WAYLAND_WESTON), case_name);
INSTANTIATE_TEST_SUITE_P(Wayland, HandedOn, ::testing::Values(WAYLAND_WESTON), case_name);
INSTANTIATE_TEST_SUITE_P(Wayland, XwaylandOnDemand, ::testing::Values(WAYLAND_SWAY), case_name);

} // namespace
