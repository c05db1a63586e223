/*
 * Keys go to the screen reader first: a listener registered with libatspi as
 * Orca registers (synchronous, able to consume) hears every key event of the
 * panel, press and release, modifiers alone included; a key it consumes does
 * nothing in the panel, one it lets pass acts as typed.
 */
#include "a11y_fixture.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <atspi/atspi.h>

#include <signal.h>

#include <algorithm>
#include <set>

namespace {

/* What the listener heard, "press NAME" or "release NAME", and the keycodes it takes */
struct Heard {
    std::vector<std::string> keys;
    std::set<int> consumed_codes;
};

/* libatspi hands the event over: the listener frees it */
gboolean on_key(AtspiDeviceEvent *e, void *data)
{
    Heard *h = static_cast<Heard *>(data);
    h->keys.push_back(std::string(e->type == ATSPI_KEY_PRESSED_EVENT ? "press " : "release ") +
                      (e->event_string ? e->event_string : "?"));
    const gboolean consumed = h->consumed_codes.count(e->hw_code) ? TRUE : FALSE;
    g_boxed_free(ATSPI_TYPE_DEVICE_EVENT, e);
    return consumed;
}

/* Every modifier state a listener names: with none, it hears only keys with none held */
const int ALL_MODIFIER_MASKS = 256;
/* Both kinds of key event, as a mask */
const AtspiKeyEventMask PRESS_AND_RELEASE =
    static_cast<AtspiKeyEventMask>((1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT));

class KeysFirst : public A11yRun {
protected:
    Heard heard;
    AtspiDeviceListener *listener = nullptr;

    /* As Orca listens: every key, under every modifier state. The registry answers false
     * for a listener that grabs nothing, registered all the same: the answer says nothing.
     * The listener lives until the process ends (libatspi keeps its entries; taking them
     * back would leak them). */
    void listen()
    {
        listener = atspi_device_listener_new(on_key, &heard, nullptr);
        for (int mask = 0; mask < ALL_MODIFIER_MASKS; ++mask)
            atspi_register_keystroke_listener(
                listener, nullptr, static_cast<AtspiKeyMaskType>(mask), PRESS_AND_RELEASE,
                static_cast<AtspiKeyListenerSyncType>(ATSPI_KEYLISTENER_SYNCHRONOUS | ATSPI_KEYLISTENER_CANCONSUME),
                nullptr);
    }

    /* One stroke of a key, then the bus served (the listener answers from here) until
     * the listener heard its press and release. */
    ::testing::AssertionResult stroke(const std::string &keysym, const std::string &heard_as)
    {
        if (!xdrive::press_key(dpy, win.panel.id, keysym))
            return ::testing::AssertionFailure() << "no " << keysym << " on the keymap";
        const auto has = [&](const std::string &k) {
            return std::find(heard.keys.begin(), heard.keys.end(), k) != heard.keys.end();
        };
        if (until([&] { return has("press " + heard_as) && has("release " + heard_as); }))
            return ::testing::AssertionSuccess();
        std::string all;
        for (const std::string &k : heard.keys)
            all += k + "; ";
        return ::testing::AssertionFailure() << "the listener never heard " << keysym << " as \"" << heard_as
                                             << "\" pressed and let go; it heard: " << all;
    }

    int keycode(KeySym sym) { return XKeysymToKeycode(dpy, sym); }
};

TEST_F(KeysFirst, AKeyTheReaderTakesDoesNothingAndTheOthersActAsTyped)
{
    listen();
    /* Orca's keypad commands: read line (KP_8, KP_Up without NumLock) and KP_Add */
    heard.consumed_codes = {keycode(XK_KP_8), keycode(XK_KP_Add)};
    ASSERT_TRUE(click("Length:"));
    ASSERT_TRUE(still_editing("Length:", "1000"));
    ASSERT_TRUE(stroke("KP_8", "KP_Up"));
    ASSERT_TRUE(stroke("KP_Add", "+"));
    ASSERT_TRUE(stroke("7", "7"));
    EXPECT_TRUE(still_editing("Length:", "10007")) << "KP_Add typed a + or KP_8 stepped, though the reader took them";
    xdrive::ProbeState s;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, 1000) << "KP_8 stepped Length, though the reader took it";

    /* modifiers alone, one freeglut passes (Shift) and one it has no code for (Caps Lock) */
    ASSERT_TRUE(stroke("Shift_L", "Shift_L"));
    ASSERT_TRUE(stroke("Caps_Lock", "Caps_Lock"));
    ASSERT_TRUE(stroke("Caps_Lock", "Caps_Lock"));

    /* what the reader lets pass acts: Return commits the typed 10007, which Length holds at 10000 */
    ASSERT_TRUE(stroke("Return", "Return"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &st) { return st.length == 10000; }, "10007 committed"));
}

/* How long the one slow viewer frame lasts, ms: far longer than a key's way to the listener */
const int SLOW_FRAME_MS = 4000;

class KeysFirstInASlowFrame : public KeysFirst {
protected:
    void SetUp() override
    {
        program_env = {"PROBE_SLOW_MS=" + std::to_string(SLOW_FRAME_MS)};
        KeysFirst::SetUp();
    }
};

/* The key reaches the reader while the program's thread still draws; what it took
 * does nothing and what it let pass is typed once the frame is over, in order. */
TEST_F(KeysFirstInASlowFrame, TheReaderHearsEachKeyWhileTheViewerFrameIsDrawn)
{
    listen();
    heard.consumed_codes = {keycode(XK_KP_8)};
    ASSERT_TRUE(click("Length:"));
    ASSERT_TRUE(still_editing("Length:", "1000"));
    ASSERT_EQ(kill(app.pid(), SIGUSR1), 0);
    std::string where;
    ASSERT_TRUE(xdrive::probe_wait_line(app, "PROBE slow begin|", [](const std::string &w) { return w == "display"; },
                                        &where))
        << "the viewer never began its slow frame; driver " << app.describe();
    ASSERT_TRUE(stroke("KP_8", "KP_Up"));
    ASSERT_TRUE(stroke("7", "7"));
    app.pump();
    std::string done;
    EXPECT_FALSE(xdrive::probe_last_line(app.err(), "PROBE slow end|", &done))
        << "the reader heard the keys only once the viewer frame was over";
    ASSERT_TRUE(xdrive::probe_wait_line(app, "PROBE slow end|", [](const std::string &) { return true; }, &done));
    EXPECT_TRUE(still_editing("Length:", "10007")) << "KP_8 stepped Length though the reader took it, or 7 was lost";
    xdrive::ProbeState s;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, 1000);
}

TEST_F(QuietRun, WithoutABusTypingWorksAsBefore)
{
    ASSERT_TRUE(enter("Length:", "300"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 300; }, "300 typed"));
}

} // namespace
