/* Child programs with captured output: started, read, waited for and ended. */
#include "x11harness.h"
#include "harness_internal.h"



#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>

// Runs a program as a child process with its stdout and stderr on two pipes, and gathers what it
// writes into strings. Once start() has forked, running() moves everything along: it empties the
// pipes and asks whether the child has ended, and the waits call it through poll_until. However
// the end comes, reap() stores the wait status and clears pid_, and the status queries read those
// two. A separate function adds up a process's context switches from /proc.
extern char **environ;

namespace xdrive {

/* ------------------------------------------------------------ child programs */

Child::~Child()
{
    // Comes before the closes because ending the child reads its last output through these
    // descriptors.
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
    // Checked before the fork so that the caller gets the reason; a failed exec shows only as exit
    // status 127 and a line in the captured stderr.
    if (!executable_on_path(argv[0]))
        return fail(argv[0] + " is not an executable program");

    /* environment: ours without DISPLAY, WAYLAND_DISPLAY, the GL switch and the buses a
     * desktop's accessibility tree lives on (a test gives its own in extra_env), then the server's */
    static const char *const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=",
                                          "DBUS_SESSION_BUS_ADDRESS=", "AT_SPI_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        // The names keep their "=", so "DISPLAY=" drops DISPLAY=:0 but not a variable whose name
        // merely begins with DISPLAY.
        if (std::any_of(std::begin(dropped), std::end(dropped),
                        [&](const char *name) { return entry.rfind(name, 0) == 0; }))
            continue;
        env.push_back(entry);
    }
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    // Added before extra_env is applied, so a test can replace it, for example with
    // LIBGL_ALWAYS_SOFTWARE=0.
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    for (const std::string &extra : extra_env) { /* replaces an entry of the same name */
        const std::string name = extra.substr(0, extra.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string &e) { return e.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(extra);
    }

    // These arrays point into the strings of argv and env, which must stay unchanged until the
    // exec. Each ends in a null pointer, as execvpe requires.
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
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    // Text still in stdio buffers would be copied by the fork and could be written twice.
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
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], null_fd})
            close(fd);
        execvpe(cargv[0], cargv.data(), cenv.data());
        std::fprintf(stderr, "exec %s: %s\n", cargv[0], std::strerror(errno));
        // Leaves without the exit handlers and buffer flushing that belong to the parent.
        _exit(127);
    }
    // While the parent held a write end open, read() would never report end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    // Non-blocking reads let drain() return when a pipe is empty instead of stalling the poll
    // loop; close-on-exec keeps later children from inheriting the read ends.
    for (int fd : {out_fd_, err_fd_}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    status_known_ = false;
    return true;
}

// Takes fd by reference: at end of file it becomes -1, so later calls and the destructor leave it
// alone.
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

void Child::pump()
{
    drain(out_fd_, out_);
    drain(err_fd_, err_);
}

// Clearing pid_ keeps a later kill() from signalling a number the system may have given to another
// process. The last pump() picks up what the child wrote just before ending.
void Child::reap(int status)
{
    status_known_ = true;
    status_ = status;
    pid_ = -1;
    pump();
}

bool Child::running()
{
    pump();
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // A result of 0 means the child still runs; ECHILD means there is no such child left to wait
    // for, which counts as ended.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reap(status);
        return false;
    }
    return true;
}

// The condition never holds, so the loop stops at the child's end or the timeout, and
// status_known_ tells which. A timeout leaves the child running.
bool Child::wait_exit(double timeout_s)
{
    poll_until(*this, timeout_s, [] { return false; });
    return status_known_;
}

// Searches everything captured so far, so text that came before the call matches at once. The loop
// tests once more after the child's end, so its last output counts too.
bool Child::wait_output(const std::string &text, double timeout_s, bool in_stderr)
{
    return poll_until(*this, timeout_s, [&] { return (in_stderr ? err_ : out_).find(text) != std::string::npos; });
}

bool Child::wait_line_running(const std::string &line, double timeout_s)
{
    bool seen_running = false;
    poll_until(*this, timeout_s, [&] {
        // The first test covers a line at the very start of the output, the second one after a
        // newline. For "ready", both "ready\n" and "x\nready\n" match, but "not ready\n" does not.
        const bool whole = out_.compare(0, line.size() + 1, line + "\n") == 0 ||
                           out_.find("\n" + line + "\n") != std::string::npos;
        seen_running = whole && pid_ > 0; /* pid_ is cleared once the end has been reaped */
        return whole;
    });
    return seen_running;
}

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

// Exit statuses run from 0 to 255, so -1 can only mean still running, never started or ended by a
// signal.
int Child::exit_code() const
{
    return exited_normally() ? WEXITSTATUS(status_) : -1;
}

std::string Child::describe() const
{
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

long context_switches(pid_t pid, std::map<std::string, long> *by_thread)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return -1;
    long total = 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        // A thread may end after being listed; its file then fails to open and it adds 0.
        std::ifstream in(dir + "/" + e->d_name + "/status");
        std::string line, name;
        long n = 0;
        while (std::getline(in, line)) {
            if (line.rfind("Name:", 0) == 0)
                name = line.substr(line.find_first_not_of(" \t", 5));
            // Both kinds are summed: 12 voluntary and 3 nonvoluntary switches give 15.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                n += std::stol(line.substr(line.find(':') + 1));
        }
        total += n;
        // The thread id in the key keeps threads of the same name apart.
        if (by_thread)
            (*by_thread)[name + " " + e->d_name] = n;
    }
    closedir(d);
    return total;
}

} // namespace xdrive
