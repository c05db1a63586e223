/*
 * The bus answered at once whatever the program's thread is doing: a reply
 * comes while a viewer frame (or, with the viewer hidden, a timer) keeps the
 * program's thread busy; and at rest, with a bus and nobody asking, nothing
 * in the program wakes. (Start-up against a bus that says nothing:
 * hostile_bus_test.cpp.)
 */
#include "a11y_fixture.h"

#include <signal.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>

namespace {

/* How long the busy frame lasts, ms: far beyond any answer, so the order below is no race */
const int BUSY_MS = 10000;

/* Where the program's thread is kept busy, and how the viewer is shown */
enum Shown { SHOWN_DRAWING, SHOWN_MINIMISED, SHOWN_COVERED };
struct BusyCase {
    const char *name;
    Shown shown;
    int signal;        /* SIGUSR1: the next viewer frame; SIGUSR2: the next probe round */
    const char *where; /* as the probe names it */
};
void PrintTo(const BusyCase &c, std::ostream *os) { *os << c.name; }
const BusyCase BUSY_CASES[] = {
    {"InASlowViewerFrame", SHOWN_DRAWING, SIGUSR1, "display"},
    {"WithTheViewerMinimised", SHOWN_MINIMISED, SIGUSR2, "round"},
    {"WithTheViewerCovered", SHOWN_COVERED, SIGUSR2, "round"},
};

class Busy : public A11yRun, public ::testing::WithParamInterface<BusyCase> {
protected:
    void SetUp() override
    {
        program_env = {"PROBE_SLOW_MS=" + std::to_string(BUSY_MS)};
        A11yRun::SetUp();
    }
    bool before_program(std::string *why) override
    {
        return (GetParam().shown != SHOWN_MINIMISED || server.start_window_manager(why)) &&
               A11yRun::before_program(why);
    }
};

TEST_P(Busy, TheBusIsAnsweredWhileTheProgramsThreadIsBusy)
{
    const BusyCase &c = GetParam();
    a11y::Ref length = object("spin button", "Length");
    ASSERT_TRUE(length);
    if (c.shown == SHOWN_MINIMISED) {
        ASSERT_TRUE(xdrive::minimise_window(dpy, win.viewer.id));
        ASSERT_TRUE(xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] { return !xdrive::window_viewable(dpy, win.viewer.id); }));
    } else if (c.shown == SHOWN_COVERED) {
        xdrive::cover_screen(dpy);
    }
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS)); /* at rest, if hidden */
    ASSERT_EQ(kill(app.pid(), c.signal), 0);
    std::string where;
    ASSERT_TRUE(xdrive::probe_wait_line(app, "PROBE slow begin|", [&](const std::string &w) { return w == c.where; },
                                        &where))
        << "the program's thread never began its busy stretch; driver " << app.describe();
    /* a call the reader's cache cannot answer: the program itself must */
    double v = 0;
    EXPECT_TRUE(a11y::value_of(length.get(), &v)) << "no answer";
    EXPECT_EQ(v, 1000);
    app.pump();
    std::string done;
    EXPECT_FALSE(xdrive::probe_last_line(app.err(), "PROBE slow end|", &done))
        << "the answer waited for the program's thread to be free again";
}

INSTANTIATE_TEST_SUITE_P(Busy, Busy, ::testing::ValuesIn(BUSY_CASES),
                         [](const ::testing::TestParamInfo<BusyCase> &i) { return std::string(i.param.name); });

/* ---- at rest ---- */

/* The threads that switched between two counts, "name tid: n". */
std::string switched(const std::map<std::string, long> &from, const std::map<std::string, long> &to)
{
    std::string out;
    for (const auto &t : to) {
        const auto f = from.find(t.first);
        const long n = t.second - (f == from.end() ? 0 : f->second);
        if (n > 0)
            out += t.first + ": " + std::to_string(n) + "; ";
    }
    return out;
}

/* Spans, seconds: a quiet stretch that shows the start-up is over, the measured one, and
 * the most the program is given to come to rest */
const double REST_QUIET_S = 1.0;
const double REST_SPAN_S = 3.0;
const double REST_SETTLE_S = 30.0;

/* Whether the window manager has w in state (NormalState, IconicState) by its WM_STATE. */
bool managed_as(Display *dpy, Window w, unsigned long state)
{
    const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    const bool read = XGetWindowProperty(dpy, w, wm_state, 0, 2, False, wm_state, &type, &format, &n, &after,
                                         &data) == Success;
    const bool in_state = read && type == wm_state && format == 32 && n >= 1 &&
                          reinterpret_cast<const unsigned long *>(data)[0] == state;
    if (data)
        XFree(data);
    return in_state;
}

/* The program as shipped (the probe driver wakes for its rounds) beside a running bus */
class BusRest : public XvfbRun {
protected:
    xdrive::Child launcher, app;

    void SetUp() override
    {
        A11Y_SKIP_WITHOUT_BUS();
        XvfbRun::SetUp();
    }

    void on_server() override
    {
        std::string why;
        const std::vector<std::string> env = {a11y_session_env()};
        ASSERT_TRUE(server.start_window_manager(&why)) << why;
        ASSERT_TRUE(a11y::launch_a11y_bus(server, launcher, env, &why)) << why;
        ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM}, &why, env)) << why;
    }
};

TEST_F(BusRest, MinimisedWithABusAndNobodyAskingNothingWakes)
{
    xdrive::WindowInfo viewer, panel;
    ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::VIEWER_TITLE, &viewer));
    ASSERT_TRUE(xdrive::wait_window(dpy, xdrive::PANEL_TITLE, &panel));
    ASSERT_TRUE(xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] {
        return managed_as(dpy, viewer.id, NormalState) && managed_as(dpy, panel.id, NormalState);
    })) << "the window manager never showed both windows";
    /* on the bus, as a reader would find it */
    ASSERT_TRUE(xdrive::poll_until(app, a11y::A11Y_TIMEOUT, [&] {
        a11y::pump(10);
        return static_cast<bool>(a11y::find_app(app.pid()));
    })) << "the program never appeared on the accessibility bus";
    /* minimised, asked again until the window manager keeps it so (one busy with a new window
     * drops the request, and the panel's start-up may show the viewer again), then a stretch
     * without a single switch: the start-up is done (a loaded machine only makes it come
     * later: a thread that waits is not switched) */
    long before = xdrive::context_switches(app.pid());
    bool quiet = false;
    xdrive::poll_until(app, REST_SETTLE_S, [&] {
        if (!managed_as(dpy, viewer.id, IconicState)) {
            XIconifyWindow(dpy, viewer.id, DefaultScreen(dpy));
            XSync(dpy, False);
        }
        xdrive::poll_until(app, REST_QUIET_S, [] { return false; }, 100);
        const long now = xdrive::context_switches(app.pid());
        quiet = now == before && managed_as(dpy, viewer.id, IconicState) && !xdrive::window_viewable(dpy, viewer.id);
        before = now;
        return quiet;
    });
    std::map<std::string, long> from, to;
    before = xdrive::context_switches(app.pid(), &from);
    xdrive::poll_until(app, REST_SPAN_S, [] { return false; }, 500);
    const long after = xdrive::context_switches(app.pid(), &to);
    EXPECT_TRUE(quiet) << "the program never rested minimised for " << REST_QUIET_S << " s in " << REST_SETTLE_S
                       << " s";
    EXPECT_TRUE(managed_as(dpy, viewer.id, IconicState)) << "the viewer was shown again meanwhile";
    EXPECT_EQ(after - before, 0) << "context switches in " << REST_SPAN_S << " s at rest: " << switched(from, to);
    EXPECT_TRUE(app.running()) << app.describe();
}

} // namespace
