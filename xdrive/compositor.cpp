#include "compositor.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xh {

/* The unprivileged user a compositor that refuses root runs as: nobody */
constexpr uid_t COMPOSITOR_UID = 65534;
constexpr gid_t COMPOSITOR_GID = 65534;

/* Polling of a compositor's start, milliseconds */
constexpr int COMPOSITOR_POLL_MS = 50;

/* A new virtual keyboard (each wtype run is one) hands the seat its keymap
 * first; a key sent before Xwayland has taken that keymap is lost, so each run
 * waits this long before its first key, milliseconds. */
constexpr int SWAY_KEYMAP_SETTLE_MS = 300;
/* A key held down this long: the toolkit reads key state once per frame */
constexpr int SWAY_KEY_HOLD_MS = 100;
/* Between keys of typed text */
constexpr int SWAY_KEY_GAP_MS = 60;

/* The seat's capabilities once wayvnc gave it a pointer (1) and a keyboard (2) */
const char *const SWAY_SEAT_READY = "\"capabilities\": 3";

/* Every X window sway shows: focused, urgent, content x, y, width, height, title; one per line */
const char *const SWAY_VIEWS_JQ =
    ".. | objects | select(.shell? == \"xwayland\") | [(.focused|tostring), (.urgent|tostring), "
    ".rect.x + .window_rect.x, .rect.y + .window_rect.y, .window_rect.width, .window_rect.height, .name] "
    "| @tsv";

static std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* The programs a compositor needs, with the package that brings each */
struct Needed {
    const char *program, *package;
};
const Needed SWAY_NEEDS[] = {{"sway", "sway"},   {"swaymsg", "sway"},       {"wayvnc", "wayvnc"},
                             {"wtype", "wtype"}, {"jq", "jq"},              {"wl-copy", "wl-clipboard"},
                             {"Xwayland", "xwayland"}, {"setpriv", "util-linux"}};

template <size_t N> static bool all_installed(const Needed (&needs)[N], std::string *why)
{
    for (const Needed &n : needs)
        if (!executable_on_path(n.program)) {
            *why = std::string(n.program) + " is not installed (Debian package " + n.package +
                   "; scripts/install-deps.sh --test installs it)";
            return false;
        }
    return true;
}

Compositor::Compositor(CompositorKind kind, int width, int height) : kind_(kind), width_(width), height_(height) {}

Compositor::~Compositor()
{
    stop();
}

std::string Compositor::log() const
{
    return read_text(log_);
}

bool Compositor::start(std::string *why, double timeout_s)
{
    std::string local;
    std::string *w = why ? why : &local;
    if (pid_ > 0) {
        *w = "the compositor runs already";
        return false;
    }
    char dir[] = "/tmp/xh-wayland-XXXXXX"; /* XDG_RUNTIME_DIR: its sockets, its log */
    if (!mkdtemp(dir)) {
        *w = std::string("cannot create a runtime folder: ") + std::strerror(errno);
        return false;
    }
    dir_ = dir;
    log_ = dir_ + "/log";
    std::ofstream(log_).close();
    const bool ok = kind_ == COMPOSITOR_SWAY ? start_sway(w, timeout_s) : start_mutter(w, timeout_s);
    if (!ok) {
        const std::string said = log();
        if (!said.empty())
            *w += "; the compositor said:\n" + said;
        stop();
    }
    return ok;
}

void Compositor::stop()
{
    if (x_) {
        close_display(x_);
        x_ = nullptr;
    }
    if (input_pid_ > 0) {
        terminate_group(input_pid_, 2);
        input_pid_ = -1;
    }
    if (pid_ > 0) {
        terminate_group(pid_, 5);
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
    env_.clear();
    x_display_.clear();
}

std::vector<std::string> Compositor::as_user(const std::vector<std::string> &argv) const
{
    if (getuid() != 0 || uid_ == 0)
        return argv;
    std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::to_string(uid_),
                                        "--regid=" + std::to_string(COMPOSITOR_GID), "--clear-groups", "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

bool Compositor::start_sway(std::string *why, double timeout_s)
{
    if (!all_installed(SWAY_NEEDS, why))
        return false;
    /* sway refuses to run as root: its folder and sockets belong to the user it runs as */
    uid_ = getuid() == 0 ? COMPOSITOR_UID : getuid();
    if (getuid() == 0 && (chown(dir_.c_str(), COMPOSITOR_UID, COMPOSITOR_GID) != 0 || chmod(dir_.c_str(), 0700) != 0)) {
        *why = "cannot hand " + dir_ + " to the unprivileged user: " + std::strerror(errno);
        return false;
    }
    if (getuid() == 0 && chown(log_.c_str(), uid_, COMPOSITOR_GID) != 0) {
        *why = "cannot hand the log to the unprivileged user: " + std::string(std::strerror(errno));
        return false;
    }
    const std::string config = dir_ + "/config", named = dir_ + "/env";
    std::ofstream(config) << "xwayland enable\n"
                          << "output HEADLESS-1 resolution " << width_ << "x" << height_ << " position 0 0\n"
                          /* sway's own environment, once it has one: Xwayland starts later, on demand */
                          << "exec printenv DISPLAY WAYLAND_DISPLAY SWAYSOCK > " << named << ".part && mv "
                          << named << ".part " << named << "\n";
    pid_ = spawn_group(as_user({"sway", "-c", config}), "",
                       {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_, "WAYLAND_DISPLAY=", "WLR_BACKENDS=headless",
                        "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"},
                       log_);
    if (pid_ < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    std::string said;
    poll_until(timeout_s, [&] {
        said = read_text(named);
        return !said.empty() || ::kill(pid_, 0) != 0;
    }, COMPOSITOR_POLL_MS);
    std::istringstream lines(said);
    std::string display, wayland, ipc;
    if (!std::getline(lines, display) || !std::getline(lines, wayland) || !std::getline(lines, ipc) ||
        display.empty()) {
        *why = "sway never named its Xwayland display, Wayland socket and IPC socket";
        return false;
    }
    x_display_ = display;
    env_ = {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + wayland, "SWAYSOCK=" + ipc};

    /* a headless seat has no devices: wayvnc's virtual pointer and keyboard give it both */
    std::vector<std::string> vnc_env = env_;
    vnc_env.push_back("HOME=" + dir_);
    input_pid_ = spawn_group(as_user({"wayvnc", "--unix-socket", dir_ + "/vnc"}), "", vnc_env, log_);
    if (input_pid_ < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    std::string seats;
    if (!poll_until(timeout_s, [&] {
            return (sway({"-t", "get_seats"}, &seats) && seats.find(SWAY_SEAT_READY) != std::string::npos) ||
                   ::kill(input_pid_, 0) != 0;
        }, COMPOSITOR_POLL_MS) ||
        seats.find(SWAY_SEAT_READY) == std::string::npos) {
        *why = "wayvnc gave sway's seat no pointer and keyboard; seats: " + seats;
        return false;
    }
    return true;
}

bool Compositor::start_mutter(std::string *why, double)
{
    *why = "mutter is not driven yet";
    return false;
}

Display *Compositor::connect_x(std::string *why)
{
    if (x_)
        return x_;
    if (x_display_.empty()) {
        *why = "the compositor is not running";
        return nullptr;
    }
    /* Xwayland lets in only the user it runs as: that user admits the harness's */
    if (getuid() != uid_) {
        Child xhost;
        const struct passwd *user = getpwuid(getuid());
        if (!user) {
            *why = "the harness's user has no name for xhost";
            return nullptr;
        }
        const std::string me = std::string("+si:localuser:") + user->pw_name;
        if (!start_client(xhost, {"xhost", me}, why))
            return nullptr;
        if (!xhost.wait_exit(XH_TIMEOUT_WINDOW) || xhost.exit_code() != 0) {
            *why = "xhost " + me + " on Xwayland " + x_display_ + " failed: " + xhost.describe() + " " + xhost.err();
            return nullptr;
        }
    }
    if (!(x_ = open_display(x_display_)))
        *why = "cannot connect to Xwayland on " + x_display_;
    return x_;
}

bool Compositor::start_client(Child &child, const std::vector<std::string> &argv, std::string *why)
{
    if (x_display_.empty()) {
        *why = "the compositor is not running";
        return false;
    }
    return child.start(x_display_, as_user(argv), why);
}

bool Compositor::run_tool(const std::vector<std::string> &argv, std::string *out, std::string *why,
                          double timeout_s)
{
    std::string local;
    std::string *w = why ? why : &local;
    Child tool;
    if (!tool.start(x_display_, argv, w, env_))
        return false;
    if (!tool.wait_exit(timeout_s)) {
        *w = argv[0] + " did not end within its time";
        return false;
    }
    if (out)
        *out = tool.out();
    if (tool.exit_code() != 0) {
        *w = argv[0] + " ended with " + tool.describe() + ": " + tool.err();
        return false;
    }
    return true;
}

bool Compositor::sway(const std::vector<std::string> &args, std::string *out, std::string *why)
{
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, out, why);
}

bool Compositor::wtype(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"wtype", "-s", std::to_string(SWAY_KEYMAP_SETTLE_MS)};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, nullptr, nullptr);
}

bool Compositor::remote(const std::string &)
{
    return false;
}

bool Compositor::pointer_to(int x, int y)
{
    if (kind_ != COMPOSITOR_SWAY)
        return remote("move " + std::to_string(x) + " " + std::to_string(y));
    const bool ok = sway({"seat", "seat0", "cursor", "set", std::to_string(x), std::to_string(y)});
    pause_ms(pacing.step_ms);
    return ok;
}

bool Compositor::button(bool down)
{
    if (kind_ != COMPOSITOR_SWAY)
        return remote(std::string("button ") + (down ? "1" : "0"));
    return sway({"seat", "seat0", "cursor", down ? "press" : "release", "button1"});
}

bool Compositor::click(int x, int y)
{
    if (!pointer_to(x, y) || !button(true))
        return false;
    pause_ms(pacing.hold_ms);
    return button(false);
}

bool Compositor::press_key(const std::string &keysym_name, std::initializer_list<const char *> modifiers)
{
    std::vector<std::string> args;
    for (const char *m : modifiers)
        args.insert(args.end(), {"-M", m});
    args.insert(args.end(), {"-P", keysym_name, "-s", std::to_string(SWAY_KEY_HOLD_MS), "-p", keysym_name});
    for (const char *m : modifiers)
        args.insert(args.end(), {"-m", m});
    return wtype(args);
}

bool Compositor::type_text(const std::string &text)
{
    return wtype({"-d", std::to_string(SWAY_KEY_GAP_MS), text});
}

bool Compositor::views(std::vector<View> *out, std::string *why)
{
    out->clear();
    std::string text;
    if (!run_tool({"sh", "-c", "swaymsg -t get_tree | jq -r \"$0\"", SWAY_VIEWS_JQ}, &text, why))
        return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string focused, urgent;
        View v;
        if (!std::getline(f, focused, '\t') || !std::getline(f, urgent, '\t') || !(f >> v.x >> v.y >> v.width >> v.height))
            continue;
        f.get(); /* the tab before the title */
        std::getline(f, v.title);
        v.focused = focused == "true";
        v.urgent = urgent == "true";
        out->push_back(v);
    }
    return true;
}

bool Compositor::view(const std::string &title, View *out)
{
    std::vector<View> all;
    if (!views(&all))
        return false;
    for (const View &v : all)
        if (v.title == title) {
            *out = v;
            return true;
        }
    return false;
}

/* sway's criteria for one window by its whole title (a regular expression) */
static std::string by_title(const std::string &title)
{
    return "[title=\"^" + title + "$\"]";
}

bool Compositor::close(const std::string &title, std::string *why)
{
    return sway({by_title(title) + " kill"}, nullptr, why);
}

bool Compositor::focus(const std::string &title, std::string *why)
{
    return sway({by_title(title) + " focus"}, nullptr, why);
}

bool Compositor::copy(Child &owner, const std::string &text, std::string *why)
{
    return owner.start(x_display_, {"wl-copy", "--foreground", "--", text}, why, env_);
}

bool Compositor::paste(std::string *text, std::string *why)
{
    return run_tool({"wl-paste", "--no-newline"}, text, why);
}

} // namespace xh
