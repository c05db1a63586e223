/*
 * Runs programs on a private X server and drives them as a user would, with synthetic pointer and
 * key events, window requests and screenshots. The usual path is XServer::start, optionally a
 * window manager or weston on top, Child::start, then waits, input and grabs, and last
 * XServer::stop. Waiting goes through poll_loop, which reads a watched child's pipes before each
 * test of the condition. X failures are collected in one process-wide variable by a handler that
 * open_display installs, so the checks work only after a display was opened that way. Each process
 * forked here is set to die with the process that started it.
 */
#include "x11harness.h"

#include "png_write.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

// Child::start copies this list, filtered, into the environment of the program it runs.
extern char **environ;

namespace xh {

// Shared by the input functions: hold_ms is the time a button or key stays down, step_ms the rest
// after a motion or a release.
Pacing pacing;

/* Polling of windows and the window manager, milliseconds: a tree walk is many requests */
static const int XH_POLL_WINDOW_MS = 50;

// Zero or a negative time returns at once, so a pacing of 0 turns the pauses off.
void pause_ms(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

/* ------------------------------------------------------------ polling */

static bool poll_loop(Child *app, double timeout_s, const std::function<bool()> &done, int interval_ms)
{
    // The steady clock keeps the deadline right when the system time is changed. The fraction
    // survives the cast: 0.25 s becomes 250 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    for (;;) {
        // The state is taken before done() is tested, not after. A program that prints its last
        // line and exits has that line read by running(), so done() still sees it in the final
        // round.
        const bool alive = !app || app->running(); /* running() also reads the pipes */
        if (done())
            return true;
        // Checked after done(), so the condition is tested at least once even with a timeout of 0.
        if (!alive || std::chrono::steady_clock::now() >= end)
            return false;
        pause_ms(interval_ms);
    }
}

// Gives up as soon as app has ended and done() is still false, without using up the timeout. The
// overload without a child has only the clock to stop it.
bool poll_until(Child &app, double timeout_s, const std::function<bool()> &done, int interval_ms)
{
    return poll_loop(&app, timeout_s, done, interval_ms);
}

bool poll_until(double timeout_s, const std::function<bool()> &done, int interval_ms)
{
    return poll_loop(nullptr, timeout_s, done, interval_ms);
}

/* ------------------------------------------------------------ X errors */

/* Windows vanish between listing and querying them when a child ends; Xlib's
 * default handler would end the test process on that BadWindow. Errors are
 * recorded instead and checked where they matter. */
static int last_x_error = 0;

// Keeps the code of the latest error only. Xlib ignores the return value and carries on, where its
// default handler would exit.
static int record_x_error(Display *, XErrorEvent *e)
{
    last_x_error = e->error_code;
    return 0;
}

static void clear_x_error(Display *dpy)
{
    // Errors arrive asynchronously. The sync brings in those of earlier requests first, so that
    // the reset wipes them and they are not blamed on the next call.
    XSync(dpy, False);
    last_x_error = 0;
}

static bool x_error_since_clear(Display *dpy)
{
    // Waits until the server has handled the requests sent since the clear; before that a failed
    // one might not have been reported yet.
    XSync(dpy, False);
    return last_x_error != 0;
}

// True when no request made by fn failed. fn must not call anything that clears the error itself,
// such as window_info, or failures before that call are lost.
bool x_checked(Display *dpy, const std::function<void()> &fn)
{
    clear_x_error(dpy);
    fn();
    return !x_error_since_clear(dpy);
}

Display *open_display(const std::string &name)
{
    Display *dpy = XOpenDisplay(name.c_str());
    // The handler belongs to the whole process, not to this display, and stays installed after the
    // display is closed.
    if (dpy)
        XSetErrorHandler(record_x_error);
    return dpy;
}

void close_display(Display *dpy)
{
    if (dpy)
        XCloseDisplay(dpy);
}

/* ------------------------------------------------------------ images */

Rgb Image::at(int x, int y) const
{
    // Pixels are three bytes each, row after row without padding. In an image 100 wide, (2, 1)
    // starts at byte (1 * 100 + 2) * 3 = 306. There is no range check, so callers clip first.
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
}

// Cuts r down to the part inside img. In a 100x50 image {-10, 40, 30, 20} becomes {0, 40, 20, 10}:
// the left edge moves to 0 while the right edge stays at 20.
static Rect clip(const Image &img, const Rect &r)
{
    int x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
    int x1 = r.x + r.width > img.width ? img.width : r.x + r.width;
    int y1 = r.y + r.height > img.height ? img.height : r.y + r.height;
    // A rect wholly outside would get a negative size; it becomes an empty one, over which the
    // counting loops do nothing.
    if (x1 < x0)
        x1 = x0;
    if (y1 < y0)
        y1 = y0;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Pixels of region outside the image are not counted, so the result can be below the region's own
// area.
long count_if(const Image &img, const Rect &region, const std::function<bool(Rgb)> &pred)
{
    const Rect r = clip(img, region);
    long n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (pred(img.at(x, y)))
                ++n;
    return n;
}

// Returns -1 for images of different size, which is neither "equal" (0) nor a count. Callers that
// compare with an upper limit must test for it.
long count_differing(const Image &a, const Image &b, int tolerance)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    long n = 0;
    // i steps from pixel to pixel and c over its channels. The break leaves the channel loop, so a
    // pixel that differs in all three channels counts once.
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
                ++n;
                break;
            }
    return n;
}

long count_near(const Image &img, Rgb colour, int tolerance, const Rect &region)
{
    // Each channel must be within the tolerance by itself. With a tolerance of 4, (4, 4, 4) is
    // near black and (5, 0, 0) is not.
    return count_if(img, region, [&](Rgb p) {
        return std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    });
}

long count_near(const Image &img, Rgb colour, int tolerance)
{
    return count_near(img, colour, tolerance, img.bounds());
}

long count_coloured(const Image &img, int spread, const Rect &region)
{
    // Measures colourfulness, not brightness: greys have a spread of 0 however light they are. The
    // spread must be larger than the limit, not equal to it.
    return count_if(img, region, [&](Rgb p) {
        const int hi = std::max(p.r, std::max(p.g, p.b));
        const int lo = std::min(p.r, std::min(p.g, p.b));
        return hi - lo > spread;
    });
}

// The result has the clipped size, so it can be smaller than region, and its pixel (0, 0) is the
// clipped corner. Rows are copied one by one because the source rows are wider.
Image crop(const Image &img, const Rect &region)
{
    const Rect r = clip(img, region);
    Image out;
    out.width = r.width;
    out.height = r.height;
    out.rgb.resize(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(&out.rgb[static_cast<size_t>(y) * static_cast<size_t>(r.width) * 3],
                    &img.rgb[(static_cast<size_t>(r.y + y) * static_cast<size_t>(img.width) + static_cast<size_t>(r.x)) * 3],
                    static_cast<size_t>(r.width) * 3);
    return out;
}

bool save_png(const std::string &path, const Image &img, std::string *error)
{
    return png_write(path, img.width, img.height, 3, img.rgb.data(), img.rgb.size(), error);
}

/* ------------------------------------------------------------ processes */

bool executable_on_path(const std::string &name)
{
    // As in a shell, a name with a slash is a path of its own and PATH is not searched.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    // The bound includes dirs.size() so that an empty entry after a trailing colon is seen. For
    // "/bin:" the second round starts at 5, the length, and finds the empty entry.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        // An empty entry in PATH stands for the current directory.
        if (dir.empty())
            dir = ".";
        const std::string full = dir + "/" + name;
        struct stat st;
        // The check for a regular file is needed because access() also grants X_OK on directories
        // that may be searched.
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

/* Wait for pid to end, up to timeout_s; true and *status when it has. */
static bool wait_pid(pid_t pid, double timeout_s, int *status)
{
    // WNOHANG keeps each round short so that the timeout holds. *status is written only when
    // waitpid itself reaps pid, so callers give it a starting value.
    return poll_until(timeout_s, [&] {
        const pid_t r = waitpid(pid, status, WNOHANG);
        /* r < 0: not our child any more, nothing left to wait for */
        return r == pid || (r < 0 && errno != EINTR);
    });
}

/* SIGTERM, up to grace_s to end, then SIGKILL; reaps the process. */
static int terminate_pid(pid_t pid, double grace_s)
{
    // Stays 0 if the process was already reaped elsewhere, as wait_pid then has no status to give.
    int status = 0;
    ::kill(pid, SIGTERM);
    // The second wait collects the killed process, which would otherwise stay behind as a zombie.
    if (!wait_pid(pid, grace_s, &status)) {
        ::kill(pid, SIGKILL);
        wait_pid(pid, 60, &status);
    }
    return status;
}

/* In a forked child: end with the test process, even when it crashes. */
static void die_with_parent()
{
    // The setting survives exec, so it also covers the program run afterwards, but it is not
    // inherited by processes that program forks.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

/* ------------------------------------------------------------ private X server */

bool xvfb_available(std::string *why)
{
    if (executable_on_path("Xvfb"))
        return true;
    if (why)
        *why = "Xvfb is not installed (Debian package xvfb); X server tests are skipped";
    return false;
}

XServer::XServer(int width, int height, int depth) : width_(width), height_(height), depth_(depth) {}

XServer::~XServer()
{
    // stop() resets what it releases, so a destructor after an explicit stop does nothing more.
    stop();
}

/* A whole file's text; empty if it cannot be read. */
static std::string read_file(const std::string &path)
{
    std::string text;
    if (path.empty())
        return text;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

std::string XServer::log() const
{
    return read_file(log_path_);
}

// Returns true at once when the server runs already. timeout_s applies twice, to the wait for the
// display number and again to the wait for a connection.
bool XServer::start(std::string *error, double timeout_s)
{
    // The log is read before stop(), which deletes the file. stop() also clears what a half
    // finished start has set up, so a later start begins afresh.
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why + (log().empty() ? "" : "; Xvfb said:\n" + log());
        stop();
        return false;
    };
    if (running())
        return true;
    if (!xvfb_available(error))
        return false;

    // mkstemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char log_template[] = "/tmp/xh-xvfb-XXXXXX";
    const int log_fd = mkstemp(log_template);
    if (log_fd < 0)
        return fail(std::string("cannot create a log file: ") + std::strerror(errno));
    // Stored right after the file exists, so that stop() removes it on the failures below too.
    log_path_ = log_template;

    int fds[2];
    if (pipe(fds) != 0) {
        close(log_fd);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    // Xvfb takes the screen as WIDTHxHEIGHTxDEPTH, for example 1280x1024x24.
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x" + std::to_string(depth_);
    // The child inherits the pipe's write end under the same number, so the number can be passed
    // as text on the command line.
    const std::string fd_arg = std::to_string(fds[1]);

    pid_ = fork();
    if (pid_ < 0) {
        close(log_fd);
        close(fds[0]);
        close(fds[1]);
        pid_ = -1;
        return fail(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        die_with_parent();
        // The child keeps only the write end, the one named in fd_arg.
        close(fds[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(log_fd, 1);
        dup2(log_fd, 2);
        // With -displayfd the server picks a free display number itself, so several test runs can
        // go on side by side. -noreset keeps it from resetting when its last client disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fd_arg.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // Descriptor 2 is the log file by now, so this text reaches the caller through log().
        std::fprintf(stderr, "exec Xvfb: %s\n", std::strerror(errno));
        // _exit leaves out the exit handlers and destructors the child has copied from the test
        // process.
        _exit(127);
    }
    close(log_fd);
    // The parent's copy of the write end must go: while it is open, read() would not report the
    // end of file that tells of a dead server.
    close(fds[1]);

    /* Xvfb writes its display number once it listens */
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::string number;
    bool closed = false;
    // Bytes are collected until a newline, since the number may come in pieces. When the pipe is
    // empty for now read() gives -1, which leaves closed false and the polling goes on.
    poll_until(timeout_s, [&] {
        char buf[32];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            number.append(buf, static_cast<size_t>(n));
        closed = n == 0; /* Xvfb closed the pipe: it ended */
        return closed || number.find('\n') != std::string::npos;
    });
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return fail("Xvfb did not report a display number");
    // "99" and a newline become ":99", the form XOpenDisplay and DISPLAY expect.
    name_ = ":" + number.substr(0, number.find('\n'));

    // The connection is tried repeatedly, and the assignment inside the condition keeps the first
    // one that succeeds.
    if (!poll_until(timeout_s, [&] { return (dpy_ = open_display(name_)) != nullptr; }))
        return fail("cannot connect to Xvfb on " + name_);
    // The pointer and key functions send their events through XTest, so a server without it is
    // refused here and not at the first click.
    if (!has_xtest(dpy_))
        return fail("Xvfb on " + name_ + " has no XTest extension");
    return true;
}

// Returns in the parent only, with the child's pid or -1 if fork failed. A program that cannot be
// run shows up later as a process that exited with 127.
pid_t spawn_group(const std::vector<std::string> &argv, const std::string &display,
                         const std::vector<std::string> &env, const std::string &log_path)
{
    std::vector<std::string> vars{"DISPLAY=" + display};
    vars.insert(vars.end(), env.begin(), env.end());
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Makes the child the leader of a group whose id is its pid, so that terminate_group can
    // signal it and its helpers at once.
    setpgid(0, 0);
    die_with_parent();
    const int null_fd = open("/dev/null", O_RDWR);
    // The log is opened without O_CREAT, so it must exist already; if it cannot be opened the
    // output goes to /dev/null.
    const int out_fd = log_path.empty() ? null_fd : open(log_path.c_str(), O_WRONLY | O_APPEND);
    dup2(null_fd, 0);
    dup2(out_fd < 0 ? null_fd : out_fd, 1); /* its warnings are not the test's output */
    dup2(out_fd < 0 ? null_fd : out_fd, 2);
    // putenv stores the pointer and makes no copy. The strings in vars live until exec replaces
    // the process, and only the child's environment changes.
    for (std::string &v : vars)
        putenv(&v[0]);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// The leader gets grace_s to end after SIGTERM, then the whole group is killed. If the first wait
// has reaped it, the second returns at once because it is no child any more.
void terminate_group(pid_t pid, double grace_s)
{
    int status = 0;
    ::kill(-pid, SIGTERM);
    if (!wait_pid(pid, grace_s, &status))
        ::kill(-pid, SIGKILL);
    wait_pid(pid, 60, &status);
    ::kill(-pid, SIGKILL); /* helpers it started and left (a session bus) */
}

/* Whether a window manager manages dpy's screen: it redirects the root's map
 * requests, and, when it speaks EWMH, has named its check window on the root. */
static bool screen_managed(Display *dpy, bool ewmh)
{
    XWindowAttributes a;
    // all_event_masks joins the masks of all clients. X lets one client at a time select this
    // redirect on a window, so the bit on the root shows that some manager holds it.
    if (!XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &a) || !(a.all_event_masks & SubstructureRedirectMask))
        return false;
    if (!ewmh)
        return true;
    // A window manager may redirect requests before it has set its EWMH properties. Waiting for
    // this property as well keeps callers from starting in that gap.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Format 32 with a count of 1 means one window id; a property of another type or length does
    // not count as set.
    const bool set = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False),
                                        0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && format == 32 && count == 1;
    if (data)
        XFree(data);
    return set;
}

// The default manager is openbox, without its session management, and it is waited for as one that
// speaks EWMH.
bool XServer::start_window_manager(std::string *error, double timeout_s)
{
    return start_window_manager({"openbox", "--sm-disable"}, true, error, timeout_s);
}

// The conditions are tried in order and the process is spawned inside the last one, so nothing is
// forked unless the checks before it have passed. This only launches; waiting until the manager
// works is up to the caller.
bool XServer::launch_wm(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                        const std::string &log_path, std::string *why)
{
    if (!running())
        *why = "the X server is not running";
    else if (wm_pid_ > 0)
        *why = "a window manager runs already";
    else if (argv.empty() || !executable_on_path(argv[0]))
        *why = (argv.empty() ? std::string("no window manager") : argv[0]) +
               " is not installed (scripts/install-deps.sh --test installs it)";
    else if ((wm_pid_ = spawn_group(argv, name_, env, log_path)) < 0)
        *why = std::string("fork: ") + std::strerror(errno);
    else
        return true;
    wm_pid_ = -1;
    return false;
}

bool XServer::start_window_manager(const std::vector<std::string> &argv, bool ewmh, std::string *error,
                                   double timeout_s)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    std::string why;
    if (!launch_wm(argv, {}, "", &why))
        return fail(why);
    // Ends on either outcome, a managed screen or an exited manager, so a manager that fails at
    // once does not cost the whole timeout.
    const bool up = poll_until(timeout_s, [&] {
        int status = 0;
        return screen_managed(dpy_, ewmh) || waitpid(wm_pid_, &status, WNOHANG) == wm_pid_;
    }, XH_POLL_WINDOW_MS);
    // up alone does not tell success from an early exit. After waitpid has reaped the process its
    // pid is gone, so signal 0, which only tests for existence, fails.
    if (!up || ::kill(wm_pid_, 0) != 0) {
        terminate_group(wm_pid_, 1);
        wm_pid_ = -1;
        return fail(argv[0] + " did not start managing the screen on " + name_);
    }
    return true;
}

// Runs weston as a window on this Xvfb and moves over to the Xwayland inside it. On success dpy_
// and name_ mean the nested server, so programs started later run there. On failure nothing is
// undone here: stop() ends weston and removes its folder.
bool XServer::start_weston(std::string *error, double timeout_s)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why + (wm_log_.empty() ? "" : "; weston said:\n" + read_file(wm_log_));
        return false;
    };
    if (!executable_on_path("Xwayland"))
        return fail("Xwayland is not installed (scripts/install-deps.sh --test installs it)");
    // mkdtemp makes a folder only its owner can enter, which suits a runtime folder with a socket
    // in it.
    char dir_template[] = "/tmp/xh-weston-XXXXXX"; /* its XDG_RUNTIME_DIR: the Wayland socket */
    if (!mkdtemp(dir_template))
        return fail(std::string("cannot create a runtime folder: ") + std::strerror(errno));
    runtime_dir_ = dir_template;
    wm_log_ = runtime_dir_ + "/log";
    // Created empty beforehand because spawn_group opens a log only if it exists.
    const int log_fd = open(wm_log_.c_str(), O_WRONLY | O_CREAT, 0600);
    if (log_fd < 0)
        return fail(std::string("cannot create weston's log: ") + std::strerror(errno));
    close(log_fd);
    std::string why;
    if (!launch_wm({"weston", "--backend=x11-backend.so", "--xwayland", "--width=" + std::to_string(width_),
                    "--height=" + std::to_string(height_)},
                   {"XDG_RUNTIME_DIR=" + runtime_dir_}, wm_log_, &why))
        return fail(why);
    /* weston names the display its Xwayland serves once it listens there */
    const std::string said = "xserver listening on display :";
    std::string nested;
    // The log is read anew each round. The line counts once its newline is there, so a number that
    // is half written is not used.
    poll_until(timeout_s, [&] {
        const std::string log = read_file(wm_log_);
        const size_t at = log.find(said);
        const size_t end = at == std::string::npos ? at : log.find('\n', at);
        // The - 1 keeps the colon that ends the searched text: "...on display :1" gives ":1",
        // which is already a display name.
        if (end != std::string::npos)
            nested = log.substr(at + said.size() - 1, end - (at + said.size() - 1));
        int status = 0;
        return !nested.empty() || waitpid(wm_pid_, &status, WNOHANG) == wm_pid_;
    }, XH_POLL_WINDOW_MS);
    if (nested.empty())
        return fail("weston started no Xwayland on " + name_);
    /* Xwayland starts at the first connection; weston's window manager then manages its screen */
    Display *inner = nullptr;
    if (!poll_until(timeout_s, [&] { return (inner = open_display(nested)) != nullptr; }, XH_POLL_WINDOW_MS))
        return fail("cannot connect to weston's Xwayland on " + nested);
    // The outer connection is set aside only now, when the nested one is open. stop() takes a
    // non-null host_dpy_ as the sign that dpy_ is the nested one.
    host_dpy_ = dpy_;
    host_name_ = name_;
    dpy_ = inner;
    name_ = nested;
    if (!poll_until(timeout_s, [&] { return screen_managed(dpy_, true); }, XH_POLL_WINDOW_MS))
        return fail("weston's window manager never managed Xwayland's screen on " + nested);
    if (!has_xtest(dpy_))
        return fail("Xwayland on " + nested + " has no XTest extension");
    return true;
}

// Releases in reverse order of start. Each member is reset once released, so a second call, or one
// after a half finished start, skips what is not there.
void XServer::stop()
{
    if (host_dpy_) { /* the nested server ends with its compositor: leave it first */
        // Xlib ends the whole process when a connection breaks under it, so this one is closed
        // before the server behind it goes away.
        XCloseDisplay(dpy_);
        dpy_ = host_dpy_;
        name_ = host_name_;
        host_dpy_ = nullptr;
    }
    // The manager goes before the runtime folder, which holds its socket and log, and before the X
    // server it draws on.
    if (wm_pid_ > 0) {
        terminate_group(wm_pid_, 3);
        wm_pid_ = -1;
    }
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        // The error_code overload is used so that a file that cannot be removed does not throw, as
        // stop() also runs in the destructor.
        std::filesystem::remove_all(runtime_dir_, ignored);
        runtime_dir_.clear();
        wm_log_.clear();
    }
    // Closed before Xvfb is ended, for the same reason as the nested connection.
    if (dpy_) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    if (pid_ > 0) {
        terminate_pid(pid_, 5);
        pid_ = -1;
    }
    if (!log_path_.empty()) {
        unlink(log_path_.c_str());
        log_path_.clear();
    }
}

bool load_resources(const XServer &server, const std::string &text, std::string *why)
{
    /* xrdb -nocpp: no preprocessor needed */
    const std::string cmd = "printf '%s\\n' '" + text + "' | xrdb -display " + server.display_name() + " -nocpp -load";
    // A shell returns the status of a pipeline's last command, so 0 here means that xrdb itself
    // succeeded.
    if (std::system(cmd.c_str()) == 0)
        return true;
    if (why)
        *why = "`" + cmd + "` failed: install x11-xserver-utils";
    return false;
}

/* ------------------------------------------------------------ child programs */

Child::~Child()
{
    // The program is ended before its pipes are closed. kill() drains them through reap() and
    // needs the descriptors still open.
    kill();
    if (out_fd_ >= 0)
        close(out_fd_);
    if (err_fd_ >= 0)
        close(err_fd_);
}

bool Child::start(const XServer &server, const std::vector<std::string> &argv, std::string *error,
                  const std::vector<std::string> &extra_env)
{
    if (!server.running()) {
        if (error)
            *error = "the X server is not running";
        return false;
    }
    return start(server.display_name(), argv, error, extra_env);
}

// Returns true once the fork worked. If exec then fails, the program appears as one that exited
// with 127 and left the reason in its stderr text.
bool Child::start(const std::string &display, const std::vector<std::string> &argv, std::string *error,
                  const std::vector<std::string> &extra_env)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    if (pid_ > 0)
        return fail("already started");
    if (argv.empty())
        return fail("no program given");
    if (!executable_on_path(argv[0]))
        return fail(argv[0] + " is not an executable program");

    /* environment: ours without DISPLAY, WAYLAND_DISPLAY, the GL switch and the buses a
     * desktop's accessibility tree lives on (a test gives its own in extra_env), then the server's */
    static const char *const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=",
                                          "DBUS_SESSION_BUS_ADDRESS=", "AT_SPI_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        // rfind with position 0 matches only at the start of the entry, and the names include "=",
        // so a variable such as DISPLAY_X is kept. An inherited DISPLAY has to go because getenv
        // returns the first match and would hide the one added below.
        if (std::any_of(std::begin(dropped), std::end(dropped),
                        [&](const char *name) { return entry.rfind(name, 0) == 0; }))
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.insert(env.end(), extra_env.begin(), extra_env.end());

    // Both arrays point into the strings of argv and env, so those must not change before exec.
    // They are built before the fork, which leaves little to do in the child.
    std::vector<char *> cargv, cenv;
    for (const std::string &a : argv)
        cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);
    for (const std::string &e : env)
        cenv.push_back(const_cast<char *>(e.c_str()));
    cenv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    // From here on each failure has to close the pipes opened so far.
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        pid_ = -1;
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        return fail(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        die_with_parent();
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Only the copies on 0, 1 and 2 stay open. A left over write end in the program would keep
        // the parent from seeing the end of its output.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], null_fd})
            close(fd);
        execvpe(cargv[0], cargv.data(), cenv.data());
        std::fprintf(stderr, "exec %s: %s\n", cargv[0], std::strerror(errno));
        _exit(127);
    }
    // The parent only reads. If it kept these write ends, read() would never return 0 after the
    // program ended.
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    for (int fd : {out_fd_, err_fd_}) {
        // Non-blocking reads let drain() take what is there and return.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        // Close-on-exec keeps the read ends out of programs started later.
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // Marks the new run as unfinished, so that describe() and exit_code() do not answer with an
    // earlier run's status.
    status_known_ = false;
    return true;
}

// Appends all that can be read now. fd is passed by reference so that it becomes -1 at the end of
// the output, which turns later calls into no-ops.
static void drain(int &fd, std::string &into)
{
    if (fd < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) { /* every writer has closed it */
            close(fd);
            fd = -1;
        }
        return; /* EAGAIN: nothing more for now */
    }
}

// Has to run regularly while the program lives: a pipe holds a limited amount, and a program
// writing into a full one stands still.
void Child::pump()
{
    drain(out_fd_, out_);
    drain(err_fd_, err_);
}

// The one place where a run is marked as ended. The final pump() comes after the process has
// ended, so it picks up its last output.
void Child::reap(int status)
{
    status_known_ = true;
    status_ = status;
    pid_ = -1;
    pump();
}

// More than a query: it collects output and, when the program has ended, its exit status. Polling
// loops depend on it for both.
bool Child::running()
{
    pump();
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // ECHILD means that the process was collected elsewhere; it counts as ended too, or a wait
    // would never finish.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reap(status);
        return false;
    }
    return true;
}

bool Child::wait_exit(double timeout_s)
{
    // The condition is never met, so the loop ends when the program does or the time is up.
    // status_known_ then tells which of the two it was.
    poll_until(*this, timeout_s, [] { return false; });
    return status_known_;
}

// Searches all output since the start, so text that arrived before the call is found at once. A
// program that ends without printing it gives false before the timeout.
bool Child::wait_output(const std::string &text, double timeout_s, bool in_stderr)
{
    return poll_until(*this, timeout_s, [&] { return (in_stderr ? err_ : out_).find(text) != std::string::npos; });
}

// True only if the program was still alive when the whole line was seen. This tells a line printed
// at start-up from one left behind by a program that has already quit.
bool Child::wait_line_running(const std::string &line, double timeout_s)
{
    bool seen_running = false;
    poll_until(*this, timeout_s, [&] {
        // The line must fill a whole line of output: either the very first one, or one with a
        // newline on both sides. A longer line that merely contains the text does not match.
        const bool whole = out_.compare(0, line.size() + 1, line + "\n") == 0 ||
                           out_.find("\n" + line + "\n") != std::string::npos;
        seen_running = whole && pid_ > 0; /* pid_ is cleared once the end has been reaped */
        return whole;
    });
    return seen_running;
}

// Does nothing for a program that has ended or was not started. One that exited by itself but is
// not reaped yet keeps its own status, since signals no longer affect it.
void Child::kill()
{
    if (pid_ <= 0)
        return;
    const int status = terminate_pid(pid_, 3);
    reap(status);
}

bool Child::exited_normally() const
{
    return status_known_ && WIFEXITED(status_);
}

// -1 covers a program still running, not started or ended by a signal; exit codes proper are 0 to
// 255.
int Child::exit_code() const
{
    return exited_normally() ? WEXITSTATUS(status_) : -1;
}

std::string Child::describe() const
{
    // Without a status only the pid tells the two cases apart, since it is positive from the fork
    // until the end is reaped.
    if (!status_known_)
        return pid_ > 0 ? "running" : "not started";
    if (WIFEXITED(status_))
        return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) {
        const int sig = WTERMSIG(status_);
        const char *name = strsignal(sig);
        return "killed by signal " + std::to_string(sig) + " (" + (name ? name : "?") + ")";
    }
    return "ended with wait status " + std::to_string(status_);
}

/* ------------------------------------------------------------ windows */

std::string window_title(Display *dpy, Window w)
{
    // The title is judged by the error state at the end, so errors of earlier requests are cleared
    // first.
    clear_x_error(dpy);
    std::string title;
    const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Reads at most 1024 units of 32 bits, which is 4096 bytes. The type and format test below is
    // still needed, as a program may store the property in another form.
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    // The window may have been destroyed during the queries; an empty title then makes it look
    // like any untitled window.
    if (x_error_since_clear(dpy))
        return std::string();
    return title;
}

/* Depth first over the tree below w; visit returns true to stop. */
static bool walk_tree(Display *dpy, Window w, const std::function<bool(Window)> &visit)
{
    if (visit(w))
        return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    clear_x_error(dpy);
    // A window that is gone counts as one without children, so the walk goes on with its siblings.
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    // Copied so that Xlib's memory is freed once, here, whichever way the recursion ends.
    std::vector<Window> list(children, children + n);
    if (children)
        XFree(children);
    for (Window c : list)
        if (walk_tree(dpy, c, visit))
            return true;
    return false;
}

// The walk includes the root and all nested windows, so a program's window is found inside a
// window manager's frame too. 0 means no match.
Window find_window(Display *dpy, const std::string &title)
{
    Window found = 0;
    walk_tree(dpy, DefaultRootWindow(dpy), [&](Window w) {
        if (window_title(dpy, w) != title)
            return false;
        found = w;
        return true;
    });
    return found;
}

std::vector<std::string> window_titles(Display *dpy)
{
    std::vector<std::string> titles;
    // The visitor never asks to stop, so the whole tree is covered; equal titles appear once for
    // each window.
    walk_tree(dpy, DefaultRootWindow(dpy), [&](Window w) {
        const std::string t = window_title(dpy, w);
        if (!t.empty())
            titles.push_back(t);
        return false;
    });
    return titles;
}

bool window_info(Display *dpy, Window w, WindowInfo *info)
{
    clear_x_error(dpy);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || x_error_since_clear(dpy))
        return false;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame. Translating the
    // window's own (0, 0) gives the root coordinates that pointer_to and grab_window work with.
    if (!XTranslateCoordinates(dpy, w, a.root, 0, 0, &x, &y, &child) || x_error_since_clear(dpy))
        return false;
    info->id = w;
    info->x = x;
    info->y = y;
    info->width = a.width;
    info->height = a.height;
    info->viewable = a.map_state == IsViewable;
    return true;
}

bool window_parent(Display *dpy, Window w, Window *root, Window *parent)
{
    Window *children = nullptr;
    unsigned int n = 0;
    bool ok = false;
    // Runs under x_checked because a window that has vanished is an ordinary outcome here,
    // reported as false.
    const bool no_error = x_checked(dpy, [&] { ok = XQueryTree(dpy, w, root, parent, &children, &n) != 0; });
    if (children)
        XFree(children);
    return ok && no_error;
}

bool wait_window(Display *dpy, const std::string &title, WindowInfo *info, double timeout_s)
{
    return poll_until(timeout_s, [&] {
        const Window w = find_window(dpy, title);
        WindowInfo wi;
        // All three tests belong to one round, so a window that disappears between the search and
        // the query just leads to another round.
        if (!w || !window_info(dpy, w, &wi) || !wi.viewable)
            return false;
        if (info)
            *info = wi;
        return true;
    }, XH_POLL_WINDOW_MS);
}

/* ------------------------------------------------------------ screenshots */

/* Bit position of the lowest set bit of a visual's channel mask */
static int mask_shift(unsigned long mask)
{
    int s = 0;
    // The test for a zero mask ends the loop where there is no bit to find. A mask of 0xFF00 gives
    // 8.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

static bool image_from_ximage(XImage *xi, Image *img)
{
    const unsigned long masks[3] = {xi->red_mask, xi->green_mask, xi->blue_mask};
    int shifts[3], scales[3];
    for (int c = 0; c < 3; ++c) {
        if (!masks[c])
            return false; /* not a TrueColor image */
        shifts[c] = mask_shift(masks[c]);
        // The shifted mask is also the channel's largest value: 0xF800 gives a shift of 11 and a
        // scale of 31.
        scales[c] = static_cast<int>(masks[c] >> shifts[c]);
    }
    img->width = xi->width;
    img->height = xi->height;
    img->rgb.resize(static_cast<size_t>(xi->width) * static_cast<size_t>(xi->height) * 3);
    uint8_t *out = img->rgb.data();
    // A 32 bit pixel stored low byte first is read straight from the row; other layouts go through
    // XGetPixel, which is slower but unpacks them all.
    const bool fast = xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst;
    for (int y = 0; y < xi->height; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(xi->data + static_cast<long>(y) * xi->bytes_per_line);
        for (int x = 0; x < xi->width; ++x) {
            const unsigned long p = fast ? row[x] : XGetPixel(xi, x, y);
            for (int c = 0; c < 3; ++c) {
                // Values are stretched to 0..255. In a 5 bit channel 31 becomes 31 * 255 / 31 =
                // 255 and 16 becomes 131; 8 bit channels are taken as they are.
                const unsigned long v = (p & masks[c]) >> shifts[c];
                *out++ = static_cast<uint8_t>(scales[c] == 255 ? v : v * 255 / static_cast<unsigned long>(scales[c]));
            }
        }
    }
    return true;
}

static bool grab(Display *dpy, Drawable d, const Rect &r, Image *img, std::string *error)
{
    clear_x_error(dpy);
    XImage *xi = XGetImage(dpy, d, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                           AllPlanes, ZPixmap);
    // An error can be reported even when an image came back, so both are tested and the image is
    // freed in that case.
    if (!xi || x_error_since_clear(dpy)) {
        if (xi)
            XDestroyImage(xi);
        if (error)
            *error = "XGetImage failed (window gone, unmapped or off screen)";
        return false;
    }
    const bool ok = image_from_ximage(xi, img);
    XDestroyImage(xi);
    if (!ok && error)
        *error = "the screen's visual is not TrueColor";
    return ok;
}

// Normally copies the window's area of the root, so a window lying on top is in the picture as
// well. w must be where window_info last saw it; a move in between shows other pixels.
bool grab_window(Display *dpy, Window w, Image *img, std::string *error)
{
    WindowInfo wi;
    if (!window_info(dpy, w, &wi)) {
        if (error)
            *error = "the window is gone";
        return false;
    }
    /* grab from the root: what is on screen, whatever the window's own visual */
    const Rect r = {wi.x, wi.y, wi.width, wi.height};
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    // XGetImage rejects a root area that reaches beyond the screen, so a window crossing an edge
    // is asked for its own pixels, with coordinates starting at 0.
    if (r.x < 0 || r.y < 0 || r.x + r.width > sw || r.y + r.height > sh)
        return grab(dpy, w, {0, 0, wi.width, wi.height}, img, error);
    return grab(dpy, DefaultRootWindow(dpy), r, img, error);
}

bool grab_root(Display *dpy, const Rect &region, Image *img, std::string *error)
{
    return grab(dpy, DefaultRootWindow(dpy), region, img, error);
}

bool wait_image(Display *dpy, Window w, const std::function<bool(const Image &)> &ok, Image *img,
                double timeout_s)
{
    // A failed grab counts as "not yet", since the window may still be coming up. After a timeout
    // *img holds the last picture grabbed, which is useful for a failure report.
    return poll_until(timeout_s, [&] { return grab_window(dpy, w, img) && ok(*img); }, XH_POLL_IMAGE_MS);
}

/* ------------------------------------------------------------ input */

bool has_xtest(Display *dpy)
{
    int event_base, error_base, major, minor;
    return XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor);
}

// x and y are relative to w, or to the root when w is 0. The window's position is looked up on
// each call, so a window that has moved is still hit.
bool pointer_to(Display *dpy, Window w, int x, int y)
{
    int rx = x, ry = y;
    if (w) {
        WindowInfo wi;
        if (!window_info(dpy, w, &wi))
            return false;
        rx = wi.x + x;
        ry = wi.y + y;
    }
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
    XSync(dpy, False);
    pause_ms(pacing.step_ms);
    return true;
}

void button_down(Display *dpy, int button)
{
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, CurrentTime);
    // The sync makes sure the server has handled the press before the hold time starts.
    XSync(dpy, False);
    pause_ms(pacing.hold_ms);
}

void button_up(Display *dpy, int button)
{
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, CurrentTime);
    XSync(dpy, False);
    pause_ms(pacing.step_ms);
}

static bool keycodes_for(Display *dpy, std::initializer_list<const char *> names, std::vector<KeyCode> *codes);
static void key_event(Display *dpy, KeyCode code, bool down);

// The modifiers are looked up and the pointer moved before anything is pressed, so a false result
// leaves no key or button down.
bool click(Display *dpy, Window w, int x, int y, int button, std::initializer_list<const char *> modifiers)
{
    std::vector<KeyCode> held;
    if (!keycodes_for(dpy, modifiers, &held) || !pointer_to(dpy, w, x, y))
        return false;
    for (KeyCode m : held)
        key_event(dpy, m, true);
    if (!held.empty())
        pause_ms(pacing.step_ms); /* the program sees the modifiers before the button */
    button_down(dpy, button);
    button_up(dpy, button);
    // Released in reverse order, as fingers would leave a chord, and only after the button is up
    // so that the release still carries the modifiers.
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        key_event(dpy, *m, false);
    if (!held.empty())
        pause_ms(pacing.step_ms);
    return true;
}

// Moves in small steps because programs follow a drag through motion events. The number of steps
// is raised to at least 1.
bool drag(Display *dpy, Window w, int x0, int y0, int x1, int y1, int button, int steps)
{
    if (steps < 1)
        steps = 1;
    if (!pointer_to(dpy, w, x0, y0))
        return false;
    button_down(dpy, button);
    // Multiplying before dividing makes the last step land exactly on the end point: from 10 to 50
    // in 4 steps gives 20, 30, 40 and 50.
    for (int i = 1; i <= steps; ++i)
        if (!pointer_to(dpy, w, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)) {
            // The button is released even though the window is gone, or it would stay down for
            // whatever is tested next.
            button_up(dpy, button);
            return false;
        }
    button_up(dpy, button);
    return true;
}

bool wheel(Display *dpy, Window w, int x, int y, int clicks)
{
    if (!pointer_to(dpy, w, x, y))
        return false;
    // X reports the wheel as buttons, 4 for up and 5 for down, one press and release a notch. With
    // 0 clicks only the pointer moves.
    const int button = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(clicks); ++i) {
        button_down(dpy, button);
        button_up(dpy, button);
    }
    return true;
}

/* Keys follow the pointer: put it inside w unless it already is there. */
static bool pointer_into(Display *dpy, Window w)
{
    if (!w)
        return true;
    WindowInfo wi;
    if (!window_info(dpy, w, &wi))
        return false;
    Window root_ret, child_ret;
    int rx, ry, wx, wy;
    unsigned int mask;
    // A pointer already inside stays where it is, so typing does not disturb what it hovers over.
    // The right and bottom bounds are exclusive: a window at 10 with a width of 20 covers 10 to
    // 29.
    if (XQueryPointer(dpy, DefaultRootWindow(dpy), &root_ret, &child_ret, &rx, &ry, &wx, &wy, &mask) &&
        rx >= wi.x && rx < wi.x + wi.width && ry >= wi.y && ry < wi.y + wi.height)
        return true;
    return pointer_to(dpy, w, wi.width / 2, wi.height / 2);
}

/* Keycode for keysym and whether it needs Shift (keysym on level 1 of its key). */
static bool keycode_for(Display *dpy, KeySym sym, KeyCode *code, bool *shift)
{
    *code = XKeysymToKeycode(dpy, sym);
    if (!*code)
        return false;
    /* NumLock, not Shift, chooses a keypad key's level (Shift would undo NumLock) */
    *shift = !IsKeypadKey(sym) && XkbKeycodeToKeysym(dpy, *code, 0, 0) != sym &&
             XkbKeycodeToKeysym(dpy, *code, 0, 1) == sym;
    return true;
}

/* Keycodes of keysym names (modifiers to hold); false if the keymap lacks one. */
static bool keycodes_for(Display *dpy, std::initializer_list<const char *> names, std::vector<KeyCode> *codes)
{
    // Codes are appended as they are found, so after a false result the vector may hold some of
    // them and should not be used.
    for (const char *m : names) {
        const KeyCode c = XKeysymToKeycode(dpy, XStringToKeysym(m));
        if (!c)
            return false;
        codes->push_back(c);
    }
    return true;
}

static void key_event(Display *dpy, KeyCode code, bool down)
{
    // Sends one press or release without a pause; stroke and click add the timing around it.
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

/* One key stroke with the given keycodes held around it. */
static void stroke(Display *dpy, const std::vector<KeyCode> &held, KeyCode code)
{
    // The order matters to the program: modifiers go down before the key and come up after it, so
    // that both key events carry them.
    for (KeyCode m : held)
        key_event(dpy, m, true);
    key_event(dpy, code, true);
    pause_ms(pacing.hold_ms);
    key_event(dpy, code, false);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        key_event(dpy, *m, false);
    pause_ms(pacing.step_ms);
}

// held is taken by value because Shift may be added to it, which must not leak into the caller's
// next stroke.
static bool stroke_keysym(Display *dpy, std::vector<KeyCode> held, KeySym sym)
{
    KeyCode code;
    bool shift;
    if (sym == NoSymbol || !keycode_for(dpy, sym, &code, &shift))
        return false;
    if (shift)
        held.push_back(XKeysymToKeycode(dpy, XK_Shift_L));
    stroke(dpy, held, code);
    return true;
}

// A combination without modifiers, so it shares the checks and the pointer move of press_combo.
bool press_key(Display *dpy, Window w, const std::string &keysym_name)
{
    return press_combo(dpy, w, {}, keysym_name);
}

bool press_combo(Display *dpy, Window w, std::initializer_list<const char *> modifiers,
                 const std::string &keysym_name)
{
    std::vector<KeyCode> held;
    if (!keycodes_for(dpy, modifiers, &held) || !pointer_into(dpy, w))
        return false;
    // An unknown name gives NoSymbol, which stroke_keysym refuses, so a misspelt key returns false
    // without an event being sent.
    return stroke_keysym(dpy, held, XStringToKeysym(keysym_name.c_str()));
}

// On false, text before the failing character has already been typed. *unmapped is set only in
// that case, not when the pointer could not be placed.
bool type_text(Display *dpy, Window w, const std::string &text, char *unmapped)
{
    if (!pointer_into(dpy, w))
        return false;
    // Only newline, tab and printable ASCII have a keysym here. Any other byte, such as part of a
    // UTF-8 sequence, ends the typing; type_keysyms is the way for those.
    for (char c : text) {
        KeySym sym = NoSymbol;
        if (c == '\n')
            sym = XK_Return;
        else if (c == '\t')
            sym = XK_Tab;
        else if (c >= 0x20 && c < 0x7F)
            sym = static_cast<KeySym>(c); /* Latin-1 keysyms equal their character codes */
        if (!stroke_keysym(dpy, {}, sym)) {
            if (unmapped)
                *unmapped = c;
            return false;
        }
    }
    return true;
}

// Refuses a key that needs Shift, so that each repetition is exactly one press and one release.
// times must not be negative, since it becomes an unsigned count.
bool key_burst(Display *dpy, const std::string &keysym_name, int times)
{
    KeyCode code;
    bool shift;
    const KeySym sym = XStringToKeysym(keysym_name.c_str());
    if (sym == NoSymbol || !keycode_for(dpy, sym, &code, &shift) || shift)
        return false;
    return stroke_burst(dpy, std::vector<std::string>(static_cast<size_t>(times), keysym_name));
}

/* A stroke's keycodes: the ones held, in order, then the key's own. */
static bool stroke_codes(Display *dpy, const std::string &stroke, std::vector<KeyCode> *codes)
{
    size_t from = 0;
    // "Control_L+a" has its plus at 9: Control_L is held and the next search starts at 10, where
    // "a" is left as the key. A plus at the very end does not separate anything.
    for (size_t plus; (plus = stroke.find('+', from)) != std::string::npos && plus + 1 < stroke.size(); from = plus + 1) {
        const KeyCode held = XKeysymToKeycode(dpy, XStringToKeysym(stroke.substr(from, plus - from).c_str()));
        if (!held)
            return false;
        codes->push_back(held);
    }
    KeyCode code;
    bool shift;
    const KeySym sym = XStringToKeysym(stroke.substr(from).c_str());
    if (sym == NoSymbol || !keycode_for(dpy, sym, &code, &shift))
        return false;
    // Shift goes after the named modifiers and before the key, so "Control_L+A" gives Control_L,
    // Shift_L and the key of a.
    if (shift) {
        const KeyCode s = XKeysymToKeycode(dpy, XK_Shift_L);
        if (!s)
            return false;
        codes->push_back(s);
    }
    codes->push_back(code);
    return true;
}

// Without a gap the program meets the whole burst at once in its queue, as after a stall; with one
// the strokes come at a steady pace. The usual pacing does not apply.
bool stroke_burst(Display *dpy, const std::vector<std::string> &strokes, int gap_ms)
{
    std::vector<std::vector<KeyCode>> all;
    // All strokes are translated before the first event, so one bad name leaves nothing half
    // typed. It also keeps keyboard lookups out of the time the server is grabbed.
    for (const std::string &s : strokes) {
        all.emplace_back();
        if (!stroke_codes(dpy, s, &all.back()))
            return false;
    }
    if (gap_ms <= 0)
        XGrabServer(dpy); /* no other client is served until every event is made */
    for (const std::vector<KeyCode> &codes : all) {
        // No sync after each event: the requests queue up in order and are pushed out together, or
        // once a stroke when there is a gap.
        for (KeyCode c : codes)
            XTestFakeKeyEvent(dpy, c, True, CurrentTime);
        for (auto c = codes.rbegin(); c != codes.rend(); ++c)
            XTestFakeKeyEvent(dpy, *c, False, CurrentTime);
        if (gap_ms > 0) {
            XSync(dpy, False);
            usleep(static_cast<useconds_t>(gap_ms) * 1000); /* the pace of the input itself */
        }
    }
    if (gap_ms <= 0)
        XUngrabServer(dpy);
    XSync(dpy, False);
    return true;
}

// Works on whatever has the focus in w, and needs a field that takes Control+a as "select all".
bool select_all_delete(Display *dpy, Window w)
{
    return press_combo(dpy, w, {"Control_L"}, "a") && press_key(dpy, w, "BackSpace");
}

/* A keycode without any keysym, to lend to characters the keymap lacks. */
static KeyCode spare_keycode(Display *dpy)
{
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    KeySym *map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    if (!map)
        return 0;
    KeyCode found = 0;
    // Searches from the highest keycode down, where ordinary keys are less likely. The map has per
    // keysyms for each code, starting at lo, hence the index (code - lo) * per + i.
    for (int code = hi; code >= lo && !found; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && map[(code - lo) * per + i] == NoSymbol;
        if (empty)
            found = static_cast<KeyCode>(code);
    }
    XFree(map);
    return found;
}

bool type_keysyms(Display *dpy, Window w, const std::vector<std::string> &keysym_names)
{
    if (!pointer_into(dpy, w))
        return false;
    // One spare keycode serves all characters in turn, so even a long text needs just one free
    // key. If the keymap has none, nothing is typed.
    const KeyCode code = spare_keycode(dpy);
    if (!code)
        return false;
    bool ok = true;
    for (const std::string &name : keysym_names) {
        KeySym sym = XStringToKeysym(name.c_str());
        // Gives the spare key the next keysym. The loop stops at the first name that is unknown or
        // refused, with the earlier ones already typed.
        ok = sym != NoSymbol && x_checked(dpy, [&] { XChangeKeyboardMapping(dpy, code, 1, &sym, 1); });
        if (!ok)
            break;
        pause_ms(pacing.step_ms); /* the client reads the MappingNotify first */
        stroke(dpy, {}, code);
    }
    KeySym none = NoSymbol;
    // Runs after a failure too, so the key is free again for the next call to spare_keycode.
    x_checked(dpy, [&] { XChangeKeyboardMapping(dpy, code, 1, &none, 1); });
    return ok;
}

bool focus_window(Display *dpy, Window w)
{
    clear_x_error(dpy);
    // X refuses the focus for a window that is not viewable, which comes back as false.
    // RevertToPointerRoot keeps keys going to the window under the pointer once w is gone.
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    return !x_error_since_clear(dpy);
}

void focus_pointer_root(Display *dpy)
{
    // In this mode keys go to the window under the pointer, which is what pointer_into relies on
    // when no window manager sets the focus.
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
}

/* ------------------------------------------------------------ window requests */

bool resize_window(Display *dpy, Window w, int width, int height)
{
    // The check tells that the server took the request, not that the window has its new size: a
    // window manager may change or delay it. Both sizes must be positive.
    return x_checked(dpy, [&] { XResizeWindow(dpy, w, static_cast<unsigned>(width), static_cast<unsigned>(height)); });
}

bool window_class(Display *dpy, Window w, std::string *instance, std::string *class_name)
{
    XClassHint hint = {nullptr, nullptr};
    bool ok = false;
    const bool no_error = x_checked(dpy, [&] { ok = XGetClassHint(dpy, w, &hint) != 0; });
    // A window without a class hint leaves the outputs untouched and gives false.
    if (ok) {
        *instance = hint.res_name ? hint.res_name : "";
        *class_name = hint.res_class ? hint.res_class : "";
    }
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return no_error && ok;
}

bool move_window(Display *dpy, Window w, int x, int y)
{
    return x_checked(dpy, [&] { XMoveWindow(dpy, w, x, y); });
}

bool minimise_window(Display *dpy, Window w)
{
    // Covers both situations: the message asks a window manager to iconify, and the unmap takes
    // effect on servers without one.
    return x_checked(dpy, [&] {
        XIconifyWindow(dpy, w, DefaultScreen(dpy));
        XUnmapWindow(dpy, w);
    });
}

bool restore_window(Display *dpy, Window w)
{
    return x_checked(dpy, [&] { XMapWindow(dpy, w); });
}

bool window_viewable(Display *dpy, Window w)
{
    WindowInfo wi;
    return window_info(dpy, w, &wi) && wi.viewable;
}

/* ------------------------------------------------------------ a window manager stand-in */

RequestHolder::~RequestHolder()
{
    close_display(dpy_);
}

bool RequestHolder::start(const XServer &server, std::string *why)
{
    // A connection of its own is needed because X redirects the requests of other clients only.
    // What this one asks for, in pump() and grant_all(), is carried out directly.
    dpy_ = open_display(server.display_name());
    if (!dpy_) {
        *why = "cannot open a second connection to " + server.display_name();
        return false;
    }
    // One client at a time may redirect a window's requests, so the server answers with an error
    // if a window manager has done so already.
    if (!x_checked(dpy_, [&] { XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureRedirectMask); })) {
        *why = "another client redirects the root's requests already (a window manager?)";
        return false;
    }
    return true;
}

void RequestHolder::pump()
{
    // Map requests are granted at once so that windows appear, while size and position requests
    // are only stored. A program thus stays in the state of having asked without an answer until
    // grant_all().
    while (dpy_ && XPending(dpy_) > 0) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == MapRequest) {
            XMapWindow(dpy_, e.xmaprequest.window);
        } else if (e.type == ConfigureRequest) {
            const XConfigureRequestEvent &r = e.xconfigurerequest;
            held_.push_back({r.window, r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail,
                             r.value_mask});
        }
    }
    if (dpy_)
        XFlush(dpy_);
}

bool RequestHolder::wait_ask(Window w, ConfigureAsk *ask, double timeout_s)
{
    // pump() runs in each round, so windows keep being mapped during the wait. The list is
    // searched from its end to give the newest request of w; it stays held.
    return poll_until(timeout_s, [&] {
        pump();
        for (auto it = held_.rbegin(); it != held_.rend(); ++it)
            if (it->window == w) {
                *ask = *it;
                return true;
            }
        return false;
    });
}

// Replays the requests in the order they were made, so the last one for a window decides.
// value_mask limits each to the fields the program really asked for.
bool RequestHolder::grant_all()
{
    const bool ok = x_checked(dpy_, [&] {
        for (const ConfigureAsk &a : held_) {
            XWindowChanges c;
            c.x = a.x;
            c.y = a.y;
            c.width = a.width;
            c.height = a.height;
            c.border_width = a.border_width;
            c.sibling = a.sibling;
            c.stack_mode = a.stack_mode;
            XConfigureWindow(dpy_, a.window, static_cast<unsigned>(a.value_mask), &c);
        }
    });
    // Cleared even after an error, for example when a window has gone since; the other requests
    // were carried out and must not be repeated.
    held_.clear();
    return ok;
}

} // namespace xh
