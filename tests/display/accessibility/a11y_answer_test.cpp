/*
 * The bus answered at once whatever the program's thread is doing: a reply
 * comes while a viewer frame (or, with the viewer hidden, a timer) keeps the
 * program's thread busy; start-up never waits on a bus that says nothing;
 * and at rest, with a bus and nobody asking, nothing in the program wakes.
 */
#include "a11y_fixture.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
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

/* ---- a bus that says nothing ---- */

/* A Unix socket that takes connections into its backlog and never reads or answers */
class MuteSocket {
public:
    MuteSocket()
    {
        char dir[] = "/tmp/a11y-mute-XXXXXX";
        if (!mkdtemp(dir))
            return;
        dir_ = dir;
        path_ = dir_ + "/bus";
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0)
            path_.clear();
    }
    ~MuteSocket()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!path_.empty())
            unlink(path_.c_str());
        if (!dir_.empty())
            rmdir(dir_.c_str());
    }
    MuteSocket(const MuteSocket &) = delete;
    MuteSocket &operator=(const MuteSocket &) = delete;
    /* Its D-Bus address, empty when it could not be made */
    std::string address() const { return path_.empty() ? std::string() : "unix:path=" + path_; }

private:
    int fd_ = -1;
    std::string dir_, path_;
};

/* A name on the session bus held by a connection that never answers what it is asked */
class MuteOwner {
public:
    explicit MuteOwner(const char *name)
    {
        DBusError err;
        dbus_error_init(&err);
        c_ = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
        if (c_) {
            dbus_connection_set_exit_on_disconnect(c_, FALSE);
            owned_ = dbus_bus_request_name(c_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) ==
                     DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        }
        dbus_error_free(&err);
    }
    ~MuteOwner()
    {
        if (c_) {
            dbus_connection_close(c_);
            dbus_connection_unref(c_);
        }
    }
    MuteOwner(const MuteOwner &) = delete;
    MuteOwner &operator=(const MuteOwner &) = delete;
    bool owned() const { return owned_; }
    /* Whether a call of member has come (read, never answered) */
    bool asked(const char *member)
    {
        dbus_connection_read_write(c_, 0);
        while (DBusMessage *m = dbus_connection_pop_message(c_)) {
            asked_ = asked_ || dbus_message_is_method_call(m, "org.a11y.Bus", member);
            dbus_message_unref(m);
        }
        return asked_;
    }

private:
    DBusConnection *c_ = nullptr;
    bool owned_ = false, asked_ = false;
};

/* Which part of the way to the bus says nothing */
enum Mute { MUTE_A11Y_BUS, MUTE_SESSION_BUS, MUTE_LAUNCHER };
struct MuteCase {
    const char *name;
    Mute mute;
};
void PrintTo(const MuteCase &c, std::ostream *os) { *os << c.name; }
const MuteCase MUTE_CASES[] = {
    {"AnAccessibilityBusThatNeverAnswers", MUTE_A11Y_BUS},
    {"ASessionBusThatNeverAnswersHello", MUTE_SESSION_BUS},
    {"ABusOwnerThatNeverGivesItsAddress", MUTE_LAUNCHER},
};

class MuteStart : public ProbeRun, public ::testing::WithParamInterface<MuteCase> {
protected:
    MuteSocket mute;
    std::unique_ptr<MuteOwner> owner;

    void SetUp() override
    {
        const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!session || !*session)
            GTEST_SKIP() << "run inside dbus-run-session (CTest does): the test needs a session bus of its own";
        ASSERT_FALSE(mute.address().empty()) << "cannot make a Unix socket";
        switch (GetParam().mute) {
        case MUTE_A11Y_BUS:
            program_env = {"AT_SPI_BUS_ADDRESS=" + mute.address(), std::string("DBUS_SESSION_BUS_ADDRESS=") + session};
            break;
        case MUTE_SESSION_BUS:
            program_env = {"DBUS_SESSION_BUS_ADDRESS=" + mute.address()};
            break;
        case MUTE_LAUNCHER:
            owner = std::make_unique<MuteOwner>("org.a11y.Bus");
            ASSERT_TRUE(owner->owned()) << "cannot own org.a11y.Bus on the test's session bus";
            program_env = {std::string("DBUS_SESSION_BUS_ADDRESS=") + session};
            break;
        }
        ProbeRun::SetUp();
    }
};

TEST_P(MuteStart, TheProgramStartsDrawsAndEndsOnQWhileTheBusSaysNothing)
{
    /* the fixture saw the panel drawn and settled already */
    const long frames = latest().frames;
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.frames > frames + 2; }, "viewer frames"));
    if (owner) {
        EXPECT_TRUE(owner->asked("GetAddress")) << "the program never asked the owner: the case tests nothing";
    }
    ASSERT_TRUE(xdrive::press_key(dpy, win.viewer.id, "q"));
    ASSERT_TRUE(app.wait_exit(a11y::A11Y_TIMEOUT)) << "q did not end the program: " << app.describe();
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; stderr:\n" << tail();
}

INSTANTIATE_TEST_SUITE_P(MuteStart, MuteStart, ::testing::ValuesIn(MUTE_CASES),
                         [](const ::testing::TestParamInfo<MuteCase> &i) { return std::string(i.param.name); });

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

    void on_server() override
    {
        const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!session || !*session)
            GTEST_SKIP() << "run inside dbus-run-session (CTest does): the test needs a session bus of its own";
        std::string why;
        const std::vector<std::string> env = {std::string("DBUS_SESSION_BUS_ADDRESS=") + session};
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
