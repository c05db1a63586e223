/*
 * The viewer's own keys on the probe driver, with a still figure (Speed 0 and
 * Paused from the start): the arrow keys turn it, Home puts it back to the
 * very first picture, F11 fills the screen and gives the window its size and
 * place back, and "q" still ends the program. Without a window manager, under
 * one that frames the window but leaves full screen to freeglut (twm), and
 * under ones that do full screen themselves and misplace the window if the
 * program moves it too (icewm, jwm, metacity) or not (openbox).
 */
#include "probe_fixture.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

/* Degrees a key turns: 5 a press, 1 with Shift */
const float KEYS_STEP_DEG = 5.0f;
const float KEYS_FINE_STEP_DEG = 1.0f;

struct DesktopCase {
    const char *name;
    std::vector<std::string> wm; /* empty: none */
    bool ewmh;
};

class ViewerKeys : public ProbeRun, public ::testing::WithParamInterface<DesktopCase> {
protected:
    ViewerKeys() { program_env = {"PROBE_SCENE=speed=0 paused=1"}; }

    void SetUp() override
    {
        const DesktopCase &c = GetParam();
        if (!c.wm.empty() && !xdrive::executable_on_path(c.wm[0]))
            GTEST_SKIP() << c.wm[0] << " is needed (scripts/install-deps.sh --test installs it)";
        ProbeRun::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.speed == 0.0f && s.paused == 1; },
                               "Speed 0 and Paused from PROBE_SCENE"));
        /* the viewer gets the keys as a window manager gives it the focus on a click; the
           pointer stays in it, in full screen and back, for window managers whose focus
           follows the pointer (jwm, twm) */
        ASSERT_TRUE(xdrive::pointer_to(dpy, win.viewer.id, win.viewer.width / 2, win.viewer.height / 2));
        ASSERT_TRUE(xdrive::focus_window(dpy, win.viewer.id));
        ASSERT_TRUE(xdrive::poll_until(app, timeout, [&] { return focused() == win.viewer.id; }))
            << "the viewer never had the focus";
    }

    bool before_program(std::string *why) override
    {
        const DesktopCase &c = GetParam();
        return c.wm.empty() || server.start_window_manager(c.wm, c.ewmh, why);
    }

    Window focused()
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy, &w, &revert);
        return w;
    }

    /* One key (with modifiers) to the viewer, which has the focus, until the probe
     * reports the rotation it must give and a frame of it has reached the screen. */
    ::testing::AssertionResult key_turns_to(std::initializer_list<const char *> modifiers, const char *key, float rot_x,
                                            float rot_z)
    {
        if (!xdrive::press_combo(dpy, 0, modifiers, key))
            return ::testing::AssertionFailure() << "no " << key << " on the keymap";
        ::testing::AssertionResult turned =
            wait_state([&](const xdrive::ProbeState &s) { return s.rot_x == rot_x && s.rot_z == rot_z; },
                       std::string(key) + " to turn the figure to rot_x " + std::to_string(rot_x) + ", rot_z " +
                           std::to_string(rot_z));
        return turned ? drawn() : turned;
    }

    /* Until the viewer window sits at (x, y) with size w x h, as the server reports it. */
    ::testing::AssertionResult viewer_at(int x, int y, int w, int h, const std::string &what)
    {
        xdrive::WindowInfo now;
        if (xdrive::poll_until(app, timeout, [&] {
                return xdrive::window_info(dpy, win.viewer.id, &now) && now.x == x && now.y == y && now.width == w &&
                       now.height == h;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << ": the viewer must be " << w << "x" << h << " at (" << x << ", "
                                             << y << "), it is " << now.width << "x" << now.height << " at (" << now.x
                                             << ", " << now.y << "); driver " << app.describe();
    }

    /* "q" to the viewer ends the driver with status 0. */
    void expect_q_ends_with_status_0()
    {
        ASSERT_TRUE(xdrive::press_key(dpy, 0, "q"));
        ASSERT_TRUE(app.wait_exit()) << "q in the viewer must still end the program";
        EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; said:\n" << xdrive::probe_last_words(app.err());
    }
};

TEST_P(ViewerKeys, ArrowsTurnAStillFigureAndHomeGivesBackTheFirstPictureExactly)
{
    ASSERT_TRUE(drawn());
    const xdrive::Image first = viewer_shot();
    ASSERT_GT(xdrive::figure_of(first).pixels, 0) << "no figure to turn; " << xdrive::keep(first, "keys_first");

    ASSERT_TRUE(key_turns_to({}, "Right", 0, KEYS_STEP_DEG));
    const xdrive::Image turned = viewer_shot();
    EXPECT_GT(xdrive::count_differing(turned, first, xdrive::PIXELS_IDENTICAL), 0)
        << "Right must turn the picture; " << xdrive::keep(turned, "keys_right");

    ASSERT_TRUE(key_turns_to({"Shift_L"}, "Up", -KEYS_FINE_STEP_DEG, KEYS_STEP_DEG));
    ASSERT_TRUE(key_turns_to({}, "Down", KEYS_STEP_DEG - KEYS_FINE_STEP_DEG, KEYS_STEP_DEG));
    ASSERT_TRUE(key_turns_to({"Shift_L"}, "Left", KEYS_STEP_DEG - KEYS_FINE_STEP_DEG, KEYS_STEP_DEG - KEYS_FINE_STEP_DEG));

    /* the same GL calls with the same arguments on a window of the same size, drawn by
       the same software rasteriser: the very same pixels, so no tolerance */
    ASSERT_TRUE(key_turns_to({}, "Home", 0, 0));
    const xdrive::Image home = viewer_shot();
    EXPECT_EQ(xdrive::count_differing(home, first, xdrive::PIXELS_IDENTICAL), 0)
        << "Home must give back the first picture; " << xdrive::keep(home, "keys_home") << ", "
        << xdrive::keep(first, "keys_first");
    expect_q_ends_with_status_0();
}

TEST_P(ViewerKeys, F11FillsTheScreenAndF11AgainGivesThe600x600WindowBackAtItsPlace)
{
    const xdrive::WindowInfo before = win.viewer;
    ASSERT_EQ(before.width, 600);
    ASSERT_EQ(before.height, 600);

    ASSERT_TRUE(xdrive::press_key(dpy, 0, "F11"));
    ASSERT_TRUE(viewer_at(0, 0, XVFB_SCREEN_W, XVFB_SCREEN_H, "after F11"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.aspect == 1.6f; },
                           "the frame to follow the screen's shape (aspect 1600 / 1000)"));

    ASSERT_TRUE(xdrive::press_key(dpy, 0, "F11"));
    ASSERT_TRUE(viewer_at(before.x, before.y, 600, 600, "after F11 again"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.aspect == 1.0f; }, "a square frame again"));
    expect_q_ends_with_status_0();
}

INSTANTIATE_TEST_SUITE_P(Desktops, ViewerKeys,
                         ::testing::Values(DesktopCase{"NoWindowManager", {}, false},
                                           DesktopCase{"Openbox", {"openbox", "--sm-disable"}, true},
                                           DesktopCase{"Twm", {"twm"}, false},
                                           DesktopCase{"Icewm", {"icewm"}, true},
                                           DesktopCase{"Jwm", {"jwm"}, true},
                                           DesktopCase{"Metacity", {"metacity", "--replace"}, true}),
                         [](const ::testing::TestParamInfo<DesktopCase> &i) { return std::string(i.param.name); });

} // namespace
