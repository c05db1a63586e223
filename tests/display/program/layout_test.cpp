/*
 * The panel on a German keyboard layout (setxkbmap de): the keypad's decimal
 * key with NumLock on sends KP_Separator, which arrives as a comma, and a
 * comma typed on the main block; both are the decimal point of a float field.
 */
#include "probe_fixture.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

// Puts the server on the de keymap and locks NumLock before the test body sends any key. Both are
// server-wide, so the keypad keys pressed later give digits and the separator.
class GermanLayout : public ProbeRun {
protected:
    void on_server() override
    {
        // A failed ASSERT in the base method returns only from that method, so the fatal-failure
        // check below has to stop this one too.
        ProbeRun::on_server();
        if (HasFatalFailure())
            return;
        xdrive::Child setxkbmap;
        std::string why;
        ASSERT_TRUE(setxkbmap.start(server, {"setxkbmap", "de"}, &why)) << why;
        ASSERT_TRUE(setxkbmap.wait_exit() && setxkbmap.exit_code() == 0)
            << "setxkbmap de: " << setxkbmap.describe() << " " << setxkbmap.err();
        ASSERT_TRUE(xdrive::press_key(dpy, 0, "Num_Lock"));
        // Which modifier bit NumLock has depends on the keymap, so it is looked up after setxkbmap
        // has ended.
        const unsigned num_lock = XkbKeysymToModifiers(dpy, XK_Num_Lock);
        // The server handles the key press in its own time; typing before the lock shows could
        // send keypad navigation keys instead of digits.
        ASSERT_TRUE(xdrive::poll_until(timeout, [&] {
            XkbStateRec st;
            return XkbGetState(dpy, XkbUseCoreKbd, &st) == Success && (st.locked_mods & num_lock) != 0;
        })) << "NumLock never locked";
    }

    ::testing::AssertionResult seed_becomes(float seed, const std::string &how)
    {
        return wait_state([seed](const xdrive::ProbeState &s) { return s.seed == seed; },
                          "Seed " + std::to_string(seed) + " from " + how);
    }
};

TEST_F(GermanLayout, TheKeypadsDecimalKeyAndATypedCommaAreTheDecimalPoint)
{
    // XKeysymToKeycode gives 0 when no key carries the keysym; this tells a wrong layout from a
    // dropped comma.
    const KeyCode separator = XKeysymToKeycode(dpy, XK_KP_Separator);
    ASSERT_NE(separator, 0) << "the de layout must put KP_Separator on the keypad";
    ASSERT_TRUE(click("Seed:"));
    ASSERT_TRUE(xdrive::press_combo(dpy, win.panel.id, {"Control_L"}, "a"));
    for (const char *k : {"KP_0", "KP_Separator", "KP_2", "KP_5", "KP_Enter"})
        ASSERT_TRUE(xdrive::press_key(dpy, win.panel.id, k)) << k;
    EXPECT_TRUE(seed_becomes(0.25f, "0, KP_Separator, 2, 5, KP_Enter on the keypad (25 means the comma was dropped)"));
    EXPECT_TRUE(still_editing("Seed:", "0.25")) << "the number must be shown with a point";

    ASSERT_TRUE(click("Seed:"));
    ASSERT_TRUE(xdrive::press_combo(dpy, win.panel.id, {"Control_L"}, "a"));
    // The field already holds 0.25, so a lost comma here would give 5, not 0.5.
    ASSERT_TRUE(xdrive::type_text(dpy, win.panel.id, "0,5\n"));
    EXPECT_TRUE(seed_becomes(0.5f, "\"0,5\" typed and Return"));
    EXPECT_TRUE(still_editing("Seed:", "0.5")) << "the number must be shown with a point";
}

} // namespace
