/* A private Xvfb, the window managers and compositors on it, and a stand-in that
 * holds window requests. */
#include "x11harness.h"
#include "harness_internal.h"


#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>


namespace xdrive {

/* ------------------------------------------------------------ processes */

bool executable_on_path(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    // The test is <= so that an empty entry at the end is still seen: for "/bin:" at becomes 5,
    // equal to the size. For "/bin" it also becomes 5, but the size is 4 and the loop ends.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (dir.empty())
            dir = ".";
        const std::string full = dir + "/" + name;
        struct stat st;
        // The file type is checked as well because folders can pass X_OK too, where it means they
        // may be searched.
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

/* Wait for pid to end, up to timeout_s; true and *status when it has. */
static bool wait_pid(pid_t pid, double timeout_s, int *status)
{
    return poll_until(timeout_s, [&] {
        const pid_t r = waitpid(pid, status, WNOHANG);
        /* r < 0: not our child any more, nothing left to wait for */
        return r == pid || (r < 0 && errno != EINTR);
    });
}

/* SIGTERM, up to grace_s to end, then SIGKILL; reaps the process. */
int terminate_pid(pid_t pid, double grace_s)
{
    int status = 0;
    ::kill(pid, SIGTERM);
    if (!wait_pid(pid, grace_s, &status)) {
        ::kill(pid, SIGKILL);
        wait_pid(pid, 60, &status);
    }
    return status;
}

/* In a forked child: end with the test process, even when it crashes. */
void die_with_parent()
{
    // Linux keeps this setting across the exec of an ordinary program but does not pass it on to
    // processes the child forks, so helpers still need terminate_group(). The signal follows the
    // thread that forked, not the whole process.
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

// Starts Xvfb in a forked child, learns its display number through a pipe, then connects.
// timeout_s bounds each of the two waits, not their sum. Failures past the check for Xvfb go
// through stop(), which undoes whatever was done so far.
bool XServer::start(std::string *error, double timeout_s)
{
    auto fail = [&](const std::string &why) {
        // The log is read before stop(), which deletes the file.
        if (error)
            *error = why + (log().empty() ? "" : "; Xvfb said:\n" + log());
        stop();
        return false;
    };
    if (running())
        return true;
    if (!xvfb_available(error))
        return false;

    char log_template[] = "/tmp/xh-xvfb-XXXXXX";
    const int log_fd = mkstemp(log_template);
    if (log_fd < 0)
        return fail(std::string("cannot create a log file: ") + std::strerror(errno));
    log_path_ = log_template;

    int fds[2];
    if (pipe(fds) != 0) {
        close(log_fd);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x" + std::to_string(depth_);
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
        close(fds[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(log_fd, 1);
        dup2(log_fd, 2);
        // With -displayfd Xvfb picks a free display itself, so servers started side by side do not
        // collide. fds[1] survives the exec because pipe() sets no close-on-exec flag. -noreset
        // keeps the server's state when the last client disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fd_arg.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // stderr is the log file by now, so this text reaches the caller through fail().
        std::fprintf(stderr, "exec Xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(log_fd);
    // The parent must drop its copy of the write end; while that is open, read() would never
    // report that Xvfb ended.
    close(fds[1]);

    /* Xvfb writes its display number once it listens */
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::string number;
    bool closed = false;
    poll_until(timeout_s, [&] {
        char buf[32];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            number.append(buf, static_cast<size_t>(n));
        closed = n == 0; /* Xvfb closed the pipe: it ended */
        return closed || number.find('\n') != std::string::npos;
    });
    close(fds[0]);
    // The newline proves the number is complete: "1" alone could be the start of "12".
    if (number.find('\n') == std::string::npos)
        return fail("Xvfb did not report a display number");
    name_ = ":" + number.substr(0, number.find('\n'));

    if (!poll_until(timeout_s, [&] { return (dpy_ = open_display(name_)) != nullptr; }))
        return fail("cannot connect to Xvfb on " + name_);
    if (!has_xtest(dpy_))
        return fail("Xvfb on " + name_ + " has no XTest extension");
    return true;
}

// Runs argv in a process group of its own, numbered by the returned pid, so terminate_group() can
// reach helpers too. Returns at once, -1 if fork() failed; a program that cannot be executed shows
// up only as a child ending with status 127.
pid_t spawn_group(const std::vector<std::string> &argv, const std::string &display,
                         const std::vector<std::string> &env, const std::string &log_path)
{
    std::vector<std::string> vars{"DISPLAY=" + display};
    vars.insert(vars.end(), env.begin(), env.end());
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    die_with_parent();
    const int null_fd = open("/dev/null", O_RDWR);
    // There is no O_CREAT: the log must exist already, as start_weston() sees to, or the output
    // goes to /dev/null.
    const int out_fd = log_path.empty() ? null_fd : open(log_path.c_str(), O_WRONLY | O_APPEND);
    dup2(null_fd, 0);
    dup2(out_fd < 0 ? null_fd : out_fd, 1); /* its warnings are not the test's output */
    dup2(out_fd < 0 ? null_fd : out_fd, 2);
    // putenv() keeps the pointer instead of copying, so vars must stay alive and unchanged until
    // execvp(). A later entry wins, so env may replace DISPLAY.
    for (std::string &v : vars)
        putenv(&v[0]);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// A negative pid addresses the whole group. Of that group only the leader is our child and can be
// waited for here; if the first wait reaped it, the second finds no child and returns at once.
void terminate_group(pid_t pid, double grace_s)
{
    int status = 0;
    ::kill(-pid, SIGTERM);
    if (!wait_pid(pid, grace_s, &status))
        ::kill(-pid, SIGKILL);
    wait_pid(pid, 60, &status);
    ::kill(-pid, SIGKILL); /* helpers it started and left (a session bus) */
}

bool process_ended(pid_t pid)
{
    siginfo_t info = {};
    // WNOWAIT leaves the ended process unreaped, so terminate_group() can still collect it. info
    // starts zeroed, so si_pid stays 0 while the process runs; a failing waitid(), as for a pid
    // that is no child, counts as ended.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

/* Whether a window manager manages dpy's screen: it redirects the root's map
 * requests, and, when it speaks EWMH, has named its check window on the root. */
static bool screen_managed(Display *dpy, bool ewmh)
{
    XWindowAttributes a;
    // all_event_masks joins the masks of all clients. X lets one client at a time redirect the
    // root, so the bit means that some client holds that role.
    if (!XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &a) || !(a.all_event_masks & SubstructureRedirectMask))
        return false;
    if (!ewmh)
        return true;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Type, format and count are all checked because XGetWindowProperty() also returns Success
    // when the property is absent, with type None and no data.
    const bool set = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False),
                                        0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && format == 32 && count == 1;
    if (data)
        XFree(data);
    return set;
}

bool XServer::start_window_manager(std::string *error, double timeout_s)
{
    return start_window_manager({"openbox", "--sm-disable"}, true, error, timeout_s);
}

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
    // The wait also ends when the window manager dies, so up alone does not mean success.
    // waitpid() has then reaped it, and kill() with signal 0 fails because the pid is gone.
    const bool up = poll_until(timeout_s, [&] {
        int status = 0;
        return screen_managed(dpy_, ewmh) || waitpid(wm_pid_, &status, WNOHANG) == wm_pid_;
    }, XH_POLL_WINDOW_MS);
    if (!up || ::kill(wm_pid_, 0) != 0) {
        terminate_group(wm_pid_, 1);
        wm_pid_ = -1;
        return fail(argv[0] + " did not start managing the screen on " + name_);
    }
    return true;
}

// Runs weston as a window on Xvfb with Xwayland inside it, then makes the nested display the one
// this object stands for. After a failure, whatever was started and the runtime folder stay until
// stop().
bool XServer::start_weston(std::string *error, double timeout_s)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why + (wm_log_.empty() ? "" : "; weston said:\n" + read_file(wm_log_));
        return false;
    };
    if (!executable_on_path("Xwayland"))
        return fail("Xwayland is not installed (scripts/install-deps.sh --test installs it)");
    char dir_template[] = "/tmp/xh-weston-XXXXXX"; /* its XDG_RUNTIME_DIR: the Wayland socket */
    if (!mkdtemp(dir_template))
        return fail(std::string("cannot create a runtime folder: ") + std::strerror(errno));
    runtime_dir_ = dir_template;
    wm_log_ = runtime_dir_ + "/log";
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
    poll_until(timeout_s, [&] {
        const std::string log = read_file(wm_log_);
        const size_t at = log.find(said);
        // The line must have ended, or a half-written number could be taken. said ends in the
        // colon, and the - 1 keeps it: "display :1" gives ":1", a complete display name.
        const size_t end = at == std::string::npos ? at : log.find('\n', at);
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
    // From here dpy_ and name_ mean Xwayland, so later calls act on the nested screen; the host
    // pair is kept so stop() can return to Xvfb. The swap comes before the last checks, and stop()
    // undoes it after a failure there too.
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

bool XServer::window_manager_running() const { return wm_pid_ > 0 && !process_ended(wm_pid_); }

std::string XServer::window_manager_log() const { return wm_log_.empty() ? std::string() : read_file(wm_log_); }

// The order is nested connection, window manager, its folder, host connection, Xvfb. By default
// Xlib ends the whole program when it finds a connection broken, so each connection is closed
// before its server is ended. Handled pids, pointers and paths are reset, so a second call finds
// nothing to do.
void XServer::stop()
{
    if (host_dpy_) { /* the nested server ends with its compositor: leave it first */
        XCloseDisplay(dpy_);
        dpy_ = host_dpy_;
        name_ = host_name_;
        host_dpy_ = nullptr;
    }
    if (wm_pid_ > 0) {
        terminate_group(wm_pid_, 3);
        wm_pid_ = -1;
    }
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
        runtime_dir_.clear();
        wm_log_.clear();
    }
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
    // The shell reports the status of the last command in the pipe, so this tests xrdb, not
    // printf.
    if (std::system(cmd.c_str()) == 0)
        return true;
    if (why)
        *why = "`" + cmd + "` failed: install x11-xserver-utils";
    return false;
}

/* ------------------------------------------------------------ a window manager stand-in */

RequestHolder::~RequestHolder()
{
    close_display(dpy_);
}

bool RequestHolder::start(const XServer &server, std::string *why)
{
    dpy_ = open_display(server.display_name());
    if (!dpy_) {
        *why = "cannot open a second connection to " + server.display_name();
        return false;
    }
    if (!x_checked(dpy_, [&] { XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureRedirectMask); })) {
        *why = "another client redirects the root's requests already (a window manager?)";
        return false;
    }
    return true;
}

// Handles the events that have arrived without waiting for more. Maps are carried out at once,
// since the redirecting client's own XMapWindow() is not sent back to it; configure requests are
// only recorded, so the window's requested change waits for grant_all().
void RequestHolder::pump()
{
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
    return poll_until(timeout_s, [&] {
        pump();
        // Newest first, so a window that asked twice gives its latest request. The request stays
        // in held_, so a later call can return the same one until grant_all() clears it.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it)
            if (it->window == w) {
                *ask = *it;
                return true;
            }
        return false;
    });
}

bool RequestHolder::grant_all()
{
    // Replays the requests in the order they came, so for one window the last wins. value_mask
    // makes the server take only the fields that were asked for, whatever the others hold.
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
    // Cleared even when a request failed, for instance because its window is gone, so no request
    // is replayed by a later call.
    held_.clear();
    return ok;
}

} // namespace xdrive
