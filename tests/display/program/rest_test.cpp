/*
 * The program at rest while the viewer cannot be seen, under real window
 * managers: minimised under openbox (which unmaps it) and under mutter (which
 * keeps it mapped, Iconic and _NET_WM_STATE_HIDDEN), covered whole by
 * another window under openbox (the server says it is fully obscured; mutter
 * composites, so there no client can tell), and on a workspace not shown
 * under i3 (which unmaps the frame around it: the viewer stays mapped but
 * unviewable, Withdrawn). While hidden the program's idle
 * function, which animates, does not run and the tick stands; shown again the
 * animation goes on from the tick and step angle where it stood.
 */
#include "probe_fixture.h"
/* after gtest: Xlib's macros (None) break its headers */
#include "client_message.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

/* Probe rounds the program is watched at rest: half a second */
const int REST_WATCH_ROUNDS = 10;

/* How the viewer is hidden */
enum HowHidden { REST_MINIMISED, REST_COVERED, REST_OTHER_WORKSPACE };

struct RestCase {
    const char *name;
    std::vector<std::string> wm; /* the window manager's command line; "{config}" is the file below */
    HowHidden how;
    const char *config = nullptr; /* the window manager's configuration file, or null */
};

void PrintTo(const RestCase &c, std::ostream *os) { *os << c.name; }

const std::vector<std::string> REST_OPENBOX = {"openbox", "--sm-disable"};
const std::vector<std::string> REST_MUTTER = {"dbus-run-session", "--", "mutter", "--x11", "--replace"};
const std::vector<std::string> REST_I3 = {"i3", "-c", "{config}"};
/* i3's whole configuration: the pointer moves no focus */
const char *const REST_I3_CONFIG = "focus_follows_mouse no\n";

const RestCase REST_CASES[] = {
    {"MinimisedUnderOpenbox", REST_OPENBOX, REST_MINIMISED},
    {"CoveredUnderOpenbox", REST_OPENBOX, REST_COVERED},
    {"MinimisedUnderMutter", REST_MUTTER, REST_MINIMISED},
    {"OnAHiddenWorkspaceUnderI3", REST_I3, REST_OTHER_WORKSPACE, REST_I3_CONFIG},
};

/* A pager's request to the window manager that w be shown and active. */
void activate(Display *dpy, Window w)
{
    /* source 2: a pager, which the user works */
    xdrive::send_client_message(dpy, DefaultRootWindow(dpy), w, "_NET_ACTIVE_WINDOW", {2, CurrentTime},
                                SubstructureRedirectMask | SubstructureNotifyMask);
}

class Rest : public ProbeRun, public ::testing::WithParamInterface<RestCase> {
protected:
    bool before_program(std::string *why) override
    {
        wait_settled = GetParam().config == nullptr; /* i3 tiles: the panel never gets its own size */
        std::vector<std::string> argv = GetParam().wm;
        for (std::string &a : argv)
            if (a == "{config}") {
                char dir[] = "/tmp/rest-XXXXXX";
                if (!mkdtemp(dir)) {
                    *why = "cannot create a folder for the window manager's configuration";
                    return false;
                }
                config_dir = dir;
                a = config_dir + "/config";
                std::ofstream(a) << GetParam().config;
            }
        return server.start_window_manager(argv, true, why);
    }

    void TearDown() override
    {
        app.kill();
        server.stop();
        if (!config_dir.empty())
            std::filesystem::remove_all(config_dir);
    }

    Window cover = 0;
    std::string config_dir;

    /* i3's command, through i3-msg; false with why. */
    ::testing::AssertionResult i3(const std::string &command)
    {
        xdrive::Child msg;
        std::string why;
        if (!msg.start(server, {"i3-msg", command}, &why))
            return ::testing::AssertionFailure() << "cannot run i3-msg: " << why;
        if (!msg.wait_exit(timeout) || msg.exit_code() != 0)
            return ::testing::AssertionFailure() << "i3-msg " << command << ": " << msg.describe() << " " << msg.err();
        return ::testing::AssertionSuccess();
    }

    /* The viewer out of sight as the case says; false with why. */
    ::testing::AssertionResult hide()
    {
        if (GetParam().how == REST_OTHER_WORKSPACE)
            return i3("workspace 2");
        if (GetParam().how == REST_MINIMISED) {
            if (!XIconifyWindow(dpy, win.viewer.id, DefaultScreen(dpy)))
                return ::testing::AssertionFailure() << "cannot ask the window manager to minimise the viewer";
            XFlush(dpy);
            return ::testing::AssertionSuccess();
        }
        cover = xdrive::cover_screen(dpy);
        return ::testing::AssertionSuccess();
    }

    void show()
    {
        if (GetParam().how == REST_OTHER_WORKSPACE) {
            EXPECT_TRUE(i3("workspace 1"));
        } else if (cover) {
            XDestroyWindow(dpy, cover);
            cover = 0;
        } else {
            activate(dpy, win.viewer.id);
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
