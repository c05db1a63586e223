#include "compositor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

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

namespace xdrive {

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
constexpr int COMPOSITOR_KEY_HOLD_MS = 100;
/* Between keys of typed text */
constexpr int COMPOSITOR_KEY_GAP_MS = 60;

/* A focusing click's distance from a window's left edge, pixels: inside, on no control */
const int COMPOSITOR_CLICK_INSET = 3;
/* Window switches tried under weston before the window asked for has the keys */
const int WESTON_SWITCH_TRIES = 3;
/* The pointer's first relative move, layout pixels: far enough to pin it at the top left */
const int MUTTER_POINTER_HOME = -100000;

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
const Needed MUTTER_NEEDS[] = {{"mutter", "mutter"}, {"dbus-run-session", "dbus-daemon"},
                               {"Xwayland", "xwayland"}, {"wl-copy", "wl-clipboard"}, {REMOTE_DESKTOP, "(built here)"}};
const Needed KWIN_NEEDS[] = {{"kwin_wayland", "kwin-wayland"}, {"dbus-run-session", "dbus-daemon"},
                             {"Xwayland", "xwayland"}, {"wl-copy", "wl-clipboard"}, {KWIN_FAKE_INPUT, "(built here)"}};
const Needed WESTON_NEEDS[] = {{"weston", "weston"}, {"Xwayland", "xwayland"}, {"wl-copy", "wl-clipboard"}};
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

Compositor::Compositor(CompositorKind kind, int width, int height)
    : kind_(kind), width_(width), height_(height), host_(width, height)
{
}

Compositor::~Compositor()
{
    stop();
}

std::string Compositor::log() const
{
    return kind_ == COMPOSITOR_WESTON ? host_.window_manager_log() : read_text(log_);
}

bool Compositor::running() const
{
    return kind_ == COMPOSITOR_WESTON ? host_.window_manager_running() : pid_ > 0 && !process_ended(pid_);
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
    const bool ok = kind_ == COMPOSITOR_SWAY     ? start_sway(w, timeout_s)
                    : kind_ == COMPOSITOR_MUTTER ? start_mutter(w, timeout_s)
                    : kind_ == COMPOSITOR_KWIN   ? start_kwin(w, timeout_s)
                                                 : start_weston(w, timeout_s);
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
    remote_.kill();
    if (fifo_fd_ >= 0) {
        ::close(fifo_fd_);
        fifo_fd_ = -1;
    }
    client_env_.clear();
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
    host_.stop();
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

/* What mutter and KWin tell their clients, in the order adopt_desktop() reads it */
const std::initializer_list<const char *> DESKTOP_ENV_NAMES = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                               "XAUTHORITY"};
const size_t DESKTOP_ENV_COUNT = 4;

/* Where name runs from, on PATH; name itself if nowhere. */
static std::string path_of(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return full;
    }
    return name;
}

/* The file where a compositor's start-up command writes its environment */
const char *const COMPOSITOR_ENV_FILE = "/env";

std::string Compositor::names_its_env(std::initializer_list<const char *> names) const
{
    /* a script of its own: sway's configuration reads ; { } and $ as its own syntax */
    const std::string file = dir_ + COMPOSITOR_ENV_FILE, script = file + ".sh";
    std::ofstream out(script);
    out << "(\n";
    for (const char *n : names)
        out << "printenv " << n << " || echo\n";
    out << ") > " << file << ".part && mv " << file << ".part " << file << "\n";
    return "sh " + script;
}

bool Compositor::launch(const std::vector<std::string> &argv, const std::vector<std::string> &env, size_t count,
                        std::vector<std::string> *named, double timeout_s, std::string *why)
{
    std::vector<std::string> vars = {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_, "WAYLAND_DISPLAY="};
    vars.insert(vars.end(), env.begin(), env.end());
    if ((pid_ = spawn_group(argv, "", vars, log_)) < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    std::string said;
    poll_until(timeout_s, [&] {
        said = read_text(dir_ + COMPOSITOR_ENV_FILE);
        return !said.empty() || ::kill(pid_, 0) != 0;
    }, COMPOSITOR_POLL_MS);
    std::istringstream lines(said);
    named->clear();
    for (std::string line; named->size() < count && std::getline(lines, line);)
        named->push_back(line);
    if (named->size() < count || named->front().empty()) {
        *why = "the compositor never named its Xwayland display and sockets";
        return false;
    }
    return true;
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
    const std::string config = dir_ + "/config";
    std::ofstream(config) << "xwayland enable\n"
                          << "output HEADLESS-1 resolution " << width_ << "x" << height_ << " position 0 0\n"
                          /* sway's own environment, once it has one: Xwayland starts later, on demand */
                          << "exec " << names_its_env({"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"}) << "\n";
    std::vector<std::string> named;
    if (!launch(as_user({"sway", "-c", config}),
                {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}, 3, &named, timeout_s,
                why))
        return false;
    const std::string &display = named[0], &wayland = named[1], &ipc = named[2];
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

bool Compositor::start_mutter(std::string *why, double timeout_s)
{
    if (!all_installed(MUTTER_NEEDS, why))
        return false;
    uid_ = getuid();
    /* mutter ends with the command it runs: that one stays */
    std::vector<std::string> named;
    if (!launch({"dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor",
                 std::to_string(width_) + "x" + std::to_string(height_), "--", "sh", "-c",
                 names_its_env(DESKTOP_ENV_NAMES) + " && exec sleep 100000"},
                {}, DESKTOP_ENV_COUNT, &named, timeout_s, why))
        return false;
    /* the RemoteDesktop session lives as long as the client that made it */
    return adopt_desktop(named, REMOTE_DESKTOP, why, timeout_s);
}

bool Compositor::start_kwin(std::string *why, double timeout_s)
{
    if (!all_installed(KWIN_NEEDS, why))
        return false;
    uid_ = getuid();
    /* the installed binary carries a file capability that a sandbox may refuse to exec; a plain copy has none */
    const std::string kwin = dir_ + "/kwin_wayland";
    std::error_code failed;
    std::filesystem::copy_file(path_of("kwin_wayland"), kwin, failed);
    if (failed || chmod(kwin.c_str(), 0755) != 0) {
        *why = "cannot copy kwin_wayland into " + dir_ + ": " + failed.message();
        return false;
    }
    std::vector<std::string> named;
    if (!launch({"dbus-run-session", "--", kwin, "--virtual", "--xwayland", "--width", std::to_string(width_),
                 "--height", std::to_string(height_), names_its_env(DESKTOP_ENV_NAMES)},
                {"KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"}, DESKTOP_ENV_COUNT, &named, timeout_s, why))
        return false;
    return adopt_desktop(named, KWIN_FAKE_INPUT, why, timeout_s);
}

bool Compositor::adopt_desktop(const std::vector<std::string> &named, const char *input_client, std::string *why,
                               double timeout_s)
{
    x_display_ = named[0];
    env_ = {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + named[1], "DBUS_SESSION_BUS_ADDRESS=" + named[2]};
    if (!named[3].empty())
        client_env_ = {"XAUTHORITY=" + named[3]};
    env_.insert(env_.end(), client_env_.begin(), client_env_.end());

    const std::string fifo = dir_ + "/input";
    if (mkfifo(fifo.c_str(), 0600) != 0 || (fifo_fd_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC)) < 0) {
        *why = "cannot make the input FIFO " + fifo + ": " + std::strerror(errno);
        return false;
    }
    if (!remote_.start(x_display_, {input_client, fifo}, why, env_))
        return false;
    if (!remote_.wait_output("done 0\n", timeout_s)) {
        *why = std::string(input_client) + " found no input path: " + remote_.out() + remote_.err();
        return false;
    }
    if (!connect_x(why))
        return false;
    /* a virtual keyboard appears with its first key, which may be lost: spend it before any client */
    const unsigned long shift = XStringToKeysym("Shift_L");
    if (!remote_key(shift, true) || !remote_key(shift, false)) {
        *why = "the compositor took no key from " + std::string(input_client);
        return false;
    }
    return true;
}

bool Compositor::start_weston(std::string *why, double timeout_s)
{
    uid_ = getuid();
    if (!all_installed(WESTON_NEEDS, why) || !host_.start(why, timeout_s) || !host_.start_weston(why, timeout_s))
        return false;
    x_display_ = host_.display_name();
    std::string socket;
    std::error_code failed;
    for (const auto &entry : std::filesystem::directory_iterator(host_.runtime_dir(), failed)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
            socket = name;
    }
    if (socket.empty()) {
        *why = "weston made no Wayland socket in " + host_.runtime_dir();
        return false;
    }
    env_ = {"XDG_RUNTIME_DIR=" + host_.runtime_dir(), "WAYLAND_DISPLAY=" + socket};
    return connect_x(why) != nullptr;
}

bool Compositor::remote(const std::string &command)
{
    const std::string n = std::to_string(++remote_seq_);
    const std::string line = n + " " + command + "\n";
    if (fifo_fd_ < 0 || write(fifo_fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return false;
    const std::string done = "done " + n + "\n", failed = "failed " + n + " ";
    poll_until(remote_, XH_TIMEOUT_TOOL, [&] {
        const std::string &out = remote_.out();
        return out.find(done) != std::string::npos || out.find(failed) != std::string::npos;
    });
    return remote_.out().find(done) != std::string::npos;
}

Display *Compositor::connect_x(std::string *why)
{
    if (x_)
        return x_;
    if (x_display_.empty()) {
        *why = "the compositor is not running";
        return nullptr;
    }
    /* Xwayland lets in only the user it runs as, or only a client with the compositor's
     * cookie: such a client admits the harness's user */
    if (getuid() != uid_ || !client_env_.empty()) {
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
    if (!poll_until(XH_TIMEOUT_WINDOW, [&] { return (x_ = open_display(x_display_)) != nullptr; },
                    COMPOSITOR_POLL_MS))
        *why = "cannot connect to Xwayland on " + x_display_;
    return x_;
}

bool Compositor::start_client(Child &child, const std::vector<std::string> &argv, std::string *why)
{
    if (x_display_.empty()) {
        *why = "the compositor is not running";
        return false;
    }
    std::vector<std::string> env = client_env_;
    std::vector<std::string> run = argv;
    if (uid_ != getuid()) { /* LeakSanitizer cannot trace a process of another user here: its leak check is off */
        const char *asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        /* nor its suppressions, which lie in the checkout: that user may not read them */
        env.push_back("LSAN_OPTIONS=print_suppressions=0");
        if (!run.empty() && !run[0].empty() && run[0][0] == '/' && !runnable_copy(&run[0], why))
            return false;
    }
    return child.start(x_display_, as_user(run), why, env);
}

/* A program of the build, copied into the compositor's own folder: the build may lie in a
 * folder the compositor's user cannot enter (a clone in a mktemp -d folder is 0700). */
bool Compositor::runnable_copy(std::string *program, std::string *why) const
{
    const std::string copy = dir_ + "/bin-" + std::filesystem::path(*program).filename().string();
    std::error_code error;
    if (!std::filesystem::exists(copy, error)) {
        std::filesystem::copy_file(*program, copy + ".part", std::filesystem::copy_options::overwrite_existing, error);
        if (error || chmod((copy + ".part").c_str(), 0755) != 0 ||
            (getuid() == 0 && chown((copy + ".part").c_str(), uid_, COMPOSITOR_GID) != 0) ||
            rename((copy + ".part").c_str(), copy.c_str()) != 0) {
            *why = "could not copy " + *program + " for the compositor's user: " +
                   (error ? error.message() : std::string(strerror(errno)));
            return false;
        }
    }
    *program = copy;
    return true;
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

bool Compositor::pointer_to(int x, int y)
{
    const std::string to = std::to_string(x) + " " + std::to_string(y);
    const std::string home = std::to_string(MUTTER_POINTER_HOME) + " " + std::to_string(MUTTER_POINTER_HOME);
    bool ok = false;
    if (kind_ == COMPOSITOR_SWAY)
        ok = sway({"seat", "seat0", "cursor", "set", std::to_string(x), std::to_string(y)});
    else if (kind_ == COMPOSITOR_WESTON)
        ok = xdrive::pointer_to(x_, 0, x, y);
    else if (kind_ == COMPOSITOR_MUTTER) /* its motion without a screen-cast stream is relative */
        ok = remote("move " + home) && remote("move " + to);
    else
        ok = remote("move " + to);
    pause_ms(pacing.step_ms);
    return ok;
}

bool Compositor::button(bool down)
{
    if (kind_ == COMPOSITOR_WESTON) {
        (down ? button_down : button_up)(x_, 1);
        return true;
    }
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

/* wtype's modifier names as X keysym names */
struct ModifierName {
    const char *wtype, *keysym;
};
const ModifierName MODIFIER_NAMES[] = {{"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}, {"logo", "Super_L"}};

static unsigned long keysym_of(const std::string &name)
{
    for (const ModifierName &m : MODIFIER_NAMES)
        if (name == m.wtype)
            return XStringToKeysym(m.keysym);
    return XStringToKeysym(name.c_str());
}

/* X keycodes are Linux input event codes plus 8 */
const int X_KEYCODE_OFFSET = 8;

bool Compositor::remote_key(unsigned long keysym, bool down)
{
    if (keysym == NoSymbol)
        return false;
    if (kind_ == COMPOSITOR_WESTON) {
        const int code = XKeysymToKeycode(x_, keysym);
        return code != 0 && XTestFakeKeyEvent(x_, code, down, 0) && XSync(x_, False);
    }
    unsigned long key = keysym; /* mutter takes keysyms, KWin the key's code on the keymap Xwayland has too */
    if (kind_ == COMPOSITOR_KWIN) {
        const int code = x_ ? XKeysymToKeycode(x_, keysym) : 0;
        if (code < X_KEYCODE_OFFSET)
            return false;
        key = static_cast<unsigned long>(code - X_KEYCODE_OFFSET);
    }
    return remote("key " + std::to_string(key) + (down ? " 1" : " 0"));
}

bool Compositor::press_key(const std::string &keysym_name, std::initializer_list<const char *> modifiers)
{
    if (kind_ != COMPOSITOR_SWAY) {
        bool ok = true;
        for (const char *m : modifiers)
            ok = remote_key(keysym_of(m), true) && ok;
        ok = remote_key(keysym_of(keysym_name), true) && ok;
        pause_ms(COMPOSITOR_KEY_HOLD_MS);
        ok = remote_key(keysym_of(keysym_name), false) && ok;
        for (const char *m : modifiers)
            ok = remote_key(keysym_of(m), false) && ok;
        return ok;
    }
    std::vector<std::string> args;
    for (const char *m : modifiers)
        args.insert(args.end(), {"-M", m});
    args.insert(args.end(), {"-P", keysym_name, "-s", std::to_string(COMPOSITOR_KEY_HOLD_MS), "-p", keysym_name});
    for (const char *m : modifiers)
        args.insert(args.end(), {"-m", m});
    return wtype(args);
}

bool Compositor::type_text(const std::string &text)
{
    if (kind_ != COMPOSITOR_SWAY) {
        for (const char c : text) { /* printable ASCII: its keysym is its code */
            const unsigned long keysym = static_cast<unsigned char>(c);
            if (!remote_key(keysym, true) || !remote_key(keysym, false))
                return false;
            pause_ms(COMPOSITOR_KEY_GAP_MS);
        }
        return true;
    }
    return wtype({"-d", std::to_string(COMPOSITOR_KEY_GAP_MS), text});
}

/* Every window below w that a window manager manages (it carries WM_STATE), depth first. */
static void managed_windows(Display *dpy, Window w, Atom wm_state, std::vector<Window> *out, int depth)
{
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    if (depth > 3 || !XQueryTree(dpy, w, &root, &parent, &kids, &n))
        return;
    for (unsigned int i = 0; i < n; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const bool managed = XGetWindowProperty(dpy, kids[i], wm_state, 0, 1, False, wm_state, &type, &format,
                                                &count, &after, &data) == Success && type == wm_state;
        if (data)
            XFree(data);
        if (managed)
            out->push_back(kids[i]);
        else
            managed_windows(dpy, kids[i], wm_state, out, depth + 1);
    }
    if (kids)
        XFree(kids);
}

bool Compositor::views(std::vector<View> *out, std::string *why)
{
    out->clear();
    if (kind_ != COMPOSITOR_SWAY) { /* the windows as Xwayland has them, where the compositor's X window manager put them */
        if (!x_) {
            if (why)
                *why = "no connection to Xwayland";
            return false;
        }
        std::vector<Window> managed;
        managed_windows(x_, DefaultRootWindow(x_), XInternAtom(x_, "WM_STATE", False), &managed, 0);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x_, &focus, &revert);
        for (Window w : managed) {
            WindowInfo info;
            if (!window_info(x_, w, &info) || !info.viewable)
                continue;
            View v;
            v.title = window_title(x_, w);
            v.x = info.x;
            v.y = info.y;
            v.width = info.width;
            v.height = info.height;
            v.focused = focus == w;
            XWMHints *hints = XGetWMHints(x_, w);
            v.urgent = hints && (hints->flags & XUrgencyHint);
            if (hints)
                XFree(hints);
            out->push_back(v);
        }
        return true;
    }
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
    if (kind_ == COMPOSITOR_SWAY)
        return sway({by_title(title) + " kill"}, nullptr, why);
    if (kind_ == COMPOSITOR_WESTON) {
        *why = "weston's close button is not driven here";
        return false;
    }
    /* mutter and KWin: the user's Alt+F4 on the window */
    if (!focus(title, why))
        return false;
    if (!press_key("F4", {"alt"})) {
        *why = "the compositor took no Alt+F4";
        return false;
    }
    return true;
}

bool Compositor::focus(const std::string &title, std::string *why)
{
    if (kind_ == COMPOSITOR_SWAY)
        return sway({by_title(title) + " focus"}, nullptr, why);
    if (kind_ == COMPOSITOR_WESTON) {
        /* an X click never reaches weston's seat: its own window switch (Super+Tab) does,
         * through the keyboard weston reads, the host server's; a window that has the
         * keys already would lose them to it */
        View now;
        if (view(title, &now) && now.focused)
            return true;
        for (int i = 0; i < WESTON_SWITCH_TRIES; ++i) {
            View v;
            if (!press_combo(host_.host_display(), 0, {"Super_L"}, "Tab"))
                break;
            if (poll_until(XH_TIMEOUT_TOOL / WESTON_SWITCH_TRIES, [&] { return view(title, &v) && v.focused; },
                           XH_POLL_IMAGE_MS))
                return true;
        }
        *why = "weston's Super+Tab never focused the window titled " + title;
        return false;
    }
    /* a click focuses: at the window's left edge, mid-height (the panel's padding, no control) */
    View v;
    if (!view(title, &v)) {
        *why = "the compositor shows no window titled " + title;
        return false;
    }
    if (!click(v.x + COMPOSITOR_CLICK_INSET, v.y + v.height / 2)) {
        *why = "the compositor took no click";
        return false;
    }
    return true;
}

bool Compositor::copy(Child &owner, const std::string &text, std::string *why)
{
    return owner.start(x_display_, {"wl-copy", "--foreground", "--", text}, why, env_);
}

bool Compositor::paste(std::string *text, std::string *why)
{
    return run_tool({"wl-paste", "--no-newline"}, text, why);
}

} // namespace xdrive
