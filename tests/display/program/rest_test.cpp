/*
 * The program at rest while the viewer cannot be seen, under real window
 * managers: minimised under openbox (which unmaps it) and under mutter (which
 * keeps it mapped, Iconic and _NET_WM_STATE_HIDDEN), and covered whole by
 * another window under openbox (the server says it is fully obscured; mutter
 * composites, so there no client can tell). While hidden the program's idle
 * function, which animates, does not run and the tick stands; shown again the
 * animation goes on from the tick and step angle where it stood.
 */
#include "probe_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

/* Probe rounds the program is watched at rest: half a second */
const int REST_WATCH_ROUNDS = 10;

/* How the viewer is hidden */
enum HowHidden { REST_MINIMISED, REST_COVERED };

struct RestCase {
    const char *name;
    std::vector<std::string> wm; /* the window manager's command line */
    HowHidden how;
};

void PrintTo(const RestCase &c, std::ostream *os) { *os << c.name; }

const std::vector<std::string> REST_OPENBOX = {"openbox", "--sm-disable"};
const std::vector<std::string> REST_MUTTER = {"dbus-run-session", "--", "mutter", "--x11", "--replace"};

const RestCase REST_CASES[] = {
    {"MinimisedUnderOpenbox", REST_OPENBOX, REST_MINIMISED},
    {"CoveredUnderOpenbox", REST_OPENBOX, REST_COVERED},
    {"MinimisedUnderMutter", REST_MUTTER, REST_MINIMISED},
};

class Rest : public ProbeRun, public ::testing::WithParamInterface<RestCase> {
protected:
    bool before_program(std::string *why) override
    {
        return server.start_window_manager(GetParam().wm, true, why);
    }

    Window cover = 0;

    /* The viewer out of sight as the case says; false with why. */
    ::testing::AssertionResult hide()
    {
        if (GetParam().how == REST_MINIMISED) {
            if (!XIconifyWindow(dpy, win.viewer.id, DefaultScreen(dpy)))
                return ::testing::AssertionFailure() << "cannot ask the window manager to minimise the viewer";
            XFlush(dpy);
            return ::testing::AssertionSuccess();
        }
        cover = xdrive::cover_region(dpy, {0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0)});
        if (!cover)
            return ::testing::AssertionFailure() << "cannot cover the screen";
        return ::testing::AssertionSuccess();
    }

    void show()
    {
        if (cover) {
            XDestroyWindow(dpy, cover);
            cover = 0;
        } else {
            xdrive::activate_window(dpy, win.viewer.id);
        }
        XFlush(dpy);
    }
};

TEST_P(Rest, WhileHiddenNothingAnimatesAndShownAgainTheFigureGoesOnWhereItStood)
{
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.tick > 0; }, "the animation to run"));
    ASSERT_TRUE(hide());

    /* the idle function stops: two rounds in a row with the same count of its passes */
    xdrive::ProbeState seen, hidden;
    ASSERT_TRUE(xdrive::probe_wait(app, [&](const xdrive::ProbeState &now) {
        const bool stands = seen.seq > 0 && now.seq > seen.seq && now.idles == seen.idles;
        if (now.seq != seen.seq)
            seen = now;
        return stands;
    }, &hidden)) << "with the viewer " << GetParam().name << " the program's idle function still runs; newest "
                 << describe(hidden);
    xdrive::ProbeState later;
    ASSERT_TRUE(rounds(REST_WATCH_ROUNDS, &later));
    EXPECT_EQ(later.idles, hidden.idles) << "the idle function ran while the viewer could not be seen";
    EXPECT_EQ(later.tick, hidden.tick) << "the figure moved while the viewer could not be seen";

    show();
    xdrive::ProbeState resumed;
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.tick > hidden.tick + 2; },
                           "ticks after the viewer was shown again", &resumed));
    const double drift = static_cast<double>(hidden.speed) * hidden.speed * 1e-6 * hidden.direction;
    EXPECT_NEAR(resumed.step_angle, hidden.step_angle + drift * (resumed.tick - hidden.tick), 1e-9)
        << "the step angle must go on from " << hidden.step_angle << " at tick " << hidden.tick
        << ", one drift per tick; now " << describe(resumed);
}

INSTANTIATE_TEST_SUITE_P(Desktops, Rest, ::testing::ValuesIn(REST_CASES),
                         [](const ::testing::TestParamInfo<RestCase> &i) { return std::string(i.param.name); });

} // namespace
