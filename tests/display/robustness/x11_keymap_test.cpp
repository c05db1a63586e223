/*
 * Keymap changes while the program runs, made by the real programs a desktop
 * runs them with (xmodmap from a ~/.Xmodmap, setxkbmap from a layout
 * switcher), and a start on a keymap without modifiers (as a virtual keyboard
 * leaves it): the viewer keeps drawing, Shift+Tab still walks back through
 * the panel where Shift exists, and "q" ends the program with status 0. A key
 * held across a change ends at its release, whatever its keycode means by then.
 */
#include "robust_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

/* Runs a program on the server to its end; false with why unless it ended with status 0. */
::testing::AssertionResult run_to_end(const xdrive::XServer &server, const std::vector<std::string> &argv)
{
    xdrive::Child tool;
    std::string why;
    if (!tool.start(server, argv, &why))
        return ::testing::AssertionFailure() << "cannot run " << argv[0] << ": " << why;
    if (!tool.wait_exit(ROB_TIMEOUT) || tool.exit_code() != 0)
        return ::testing::AssertionFailure() << argv[0] << " did not end well: " << tool.describe() << "\n"
                                             << tool.err();
    return ::testing::AssertionSuccess();
}

/* A keymap change a desktop makes, as one command */
struct KeymapChange {
    const char *name;
    std::vector<std::string> argv;
};

void PrintTo(const KeymapChange &c, std::ostream *os) { *os << c.name; }

const KeymapChange KEYMAP_CHANGES[] = {
    {"LockCleared", {"xmodmap", "-e", "clear lock"}},
    {"CapsLockMadeControl",
     {"xmodmap", "-e", "remove Lock = Caps_Lock", "-e", "keysym Caps_Lock = Control_L", "-e",
      "add Control = Control_L"}},
    {"GermanLayout", {"setxkbmap", "de"}},
    {"FrenchLayout", {"setxkbmap", "fr"}},
};

class KeymapChanged : public RobustRun, public ::testing::WithParamInterface<KeymapChange> {
protected:
    /* Frames reach the screen: two after the newest state now. */
    ::testing::AssertionResult drawing(const std::string &after)
    {
        xdrive::ProbeState s;
        for (int i = 0; i < 2; ++i)
            if (!xdrive::probe_wait_drawn(app, &s, ROB_TIMEOUT))
                return ::testing::AssertionFailure() << "the viewer stopped drawing after " << after << "; driver "
                                                     << app.describe() << ", newest " << describe(s);
        return ::testing::AssertionSuccess();
    }
};

TEST_P(KeymapChanged, TheViewerDrawsOnShiftTabGoesBackAndQEnds)
{
    const KeymapChange &c = GetParam();
    ASSERT_TRUE(set_paused(1));
    ASSERT_TRUE(set_paused(0));
    ASSERT_TRUE(run_to_end(server, c.argv));
    ASSERT_TRUE(drawing(c.name));
    /* a second change finds whatever the first left behind */
    ASSERT_TRUE(run_to_end(server, {"setxkbmap", "us"}));
    ASSERT_TRUE(drawing(std::string(c.name) + " and the us layout again"));

    /* Shift+Tab from the reciprocal reaches Seed above it, its text all selected */
    xdrive::ProbeRect recip;
    ASSERT_TRUE(rect("Reciprocal of seed:", &recip));
    ASSERT_TRUE(xdrive::click_rect(dpy, win.panel, recip));
    ASSERT_TRUE(xdrive::press_combo(dpy, win.panel.id, {"Shift_L"}, "Tab"));
    ASSERT_TRUE(xdrive::type_text(dpy, win.panel.id, "0.5\n"));
    EXPECT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.seed == 0.5f; },
                           std::string("Shift+Tab from the reciprocal to Seed, then 0.5 typed there, after ") +
                               c.name));
    EXPECT_TRUE(quits_cleanly());
}

INSTANTIATE_TEST_SUITE_P(WhileRunning, KeymapChanged, ::testing::ValuesIn(KEYMAP_CHANGES),
                         [](const ::testing::TestParamInfo<KeymapChange> &i) { return std::string(i.param.name); });

/* Seconds the panel is left alone after the release: the text editor repeats a key it
 * takes for held once its repeat delay (a quarter second) has passed */
const int HELD_IDLE_MS = 1000;

TEST_F(RobustRun, AKeyHeldAcrossAKeymapChangeEndsAtItsRelease)
{
    ASSERT_TRUE(type_into("Seed:", "12345"));
    unsigned backspace = 0;
    ASSERT_TRUE(xdrive::key_down(dpy, win.panel.id, "BackSpace", &backspace));
    const bool deleted = static_cast<bool>(still_editing("Seed:", "1234"));
    /* its keycode types x while it is let go, then BackSpace again */
    ::testing::AssertionResult remapped = run_to_end(server, {"xmodmap", "-e", "keycode " + std::to_string(backspace) + " = x"});
    xdrive::key_up(dpy, backspace);
    ASSERT_TRUE(deleted);
    ASSERT_TRUE(remapped);
    ASSERT_TRUE(run_to_end(server, {"xmodmap", "-e", "keycode " + std::to_string(backspace) + " = BackSpace"}));
    xdrive::pause_ms(HELD_IDLE_MS);
    ASSERT_TRUE(xdrive::type_text(dpy, win.panel.id, "9"));
    EXPECT_TRUE(still_editing("Seed:", "12349")) << "BackSpace went on deleting after it was let go";
    EXPECT_TRUE(alive("the release"));
}

/* The program started on a keymap whose eight modifiers hold no key */
class NoModifiers : public RobustRun {
protected:
    bool before_program(std::string *why) override
    {
        std::vector<std::string> argv{"xmodmap"};
        for (const char *m : {"shift", "lock", "control", "mod1", "mod2", "mod3", "mod4", "mod5"}) {
            argv.push_back("-e");
            argv.push_back(std::string("clear ") + m);
        }
        ::testing::AssertionResult r = run_to_end(server, argv);
        if (!r)
            *why = r.message();
        return r;
    }
};

TEST_F(NoModifiers, TheProgramStartsDrawsTakesAModifierMapLaterAndEndsOnQ)
{
    ASSERT_TRUE(ticking());
    /* the modifiers come back, as a desktop's settings daemon loads them */
    ASSERT_TRUE(run_to_end(server, {"setxkbmap", "us"}));
    ASSERT_TRUE(ticking());
    EXPECT_TRUE(quits_cleanly());
}

} // namespace
