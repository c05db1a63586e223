/*
 * Support for tests against a real X server: a private Xvfb, child programs
 * with captured output, windows found by title, screenshots through Xlib and
 * input through XTest. One header for the harness; its sections name the file
 * of xdrive/ that does each job.
 *
 * Nothing here touches the DISPLAY of the environment: every connection goes
 * to the private server by name, and children get DISPLAY set to it.
 *
 * Keyboard focus: Xvfb runs without a window manager, and the server's focus
 * starts as PointerRoot, so key events go to the top-level window under the
 * pointer. The key functions therefore take the target window and move the
 * pointer into it first (its centre, unless the pointer already is inside).
 * focus_window() sets an explicit focus instead, for a window that must get
 * keys while the pointer is elsewhere; focus_pointer_root() goes back.
 *
 * All waits run on poll_until() with a timeout and report failure by return
 * value; callers assert on the result, never on elapsed time.
 */
#ifndef XDRIVE_X11HARNESS_H
#define XDRIVE_X11HARNESS_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

/* Xlib's types, declared as Xlib does: its header's macros (None, True, Status,
 * Bool) break GoogleTest, so tests use the harness without including it. */
typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace xdrive {

/* Timeouts in seconds: generous, since llvmpipe on a loaded two-core machine is slow */
constexpr double XH_TIMEOUT_SERVER = 20.0; /* Xvfb up and accepting connections */
constexpr double XH_TIMEOUT_WINDOW = 20.0; /* a child's window mapped */
constexpr double XH_TIMEOUT_EXIT = 10.0;   /* a child ending after a request to end */

/* Polling: every wait checks its condition this often, in milliseconds */
constexpr int XH_POLL_MS = 20;
constexpr int XH_POLL_IMAGE_MS = 100; /* a screenshot costs a few ms of a loaded server */

/* Pacing of synthetic input, in milliseconds. Toolkits that poll button and key
 * state once per frame (Dear ImGui 1.86) lose a press and release that fall into
 * the same frame, so presses are held and steps are spaced. */
struct Pacing {
    int step_ms = 30;  /* after each pointer motion */
    int hold_ms = 100; /* between a press and its release */
};
extern Pacing pacing;

class Child;

/* ------------------------------------------------------------ polling (poll.cpp) */

/* The one poll loop: checks done() every interval_ms until it holds (true) or
 * timeout_s has passed (false). With app, its pipes are read before each check
 * and the wait ends once the program has ended (after one last check), so a
 * program that died fails the wait at once with its output kept. */
bool poll_until(Child &app, double timeout_s, const std::function<bool()> &done,
                int interval_ms = XH_POLL_MS);
bool poll_until(double timeout_s, const std::function<bool()> &done, int interval_ms = XH_POLL_MS);

/* ------------------------------------------------------------ images (pictures.cpp) */

struct Rgb {
    int r, g, b;
};

struct Rect {
    int x, y, width, height;
};

/* A screenshot: 3 bytes per pixel, rows top to bottom. */
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool empty() const { return width <= 0 || height <= 0; }
    Rgb at(int x, int y) const;
    Rect bounds() const { return {0, 0, width, height}; }
};

/* Pixels of a and b that differ by more than tolerance in any channel; -1 if the sizes differ. */
long count_differing(const Image &a, const Image &b, int tolerance);

/* Pixels within tolerance of colour in every channel, inside region (clipped to the image). */
long count_near(const Image &img, Rgb colour, int tolerance, const Rect &region);
long count_near(const Image &img, Rgb colour, int tolerance);

/* Pixels whose channels spread by more than spread (max - min): coloured, not grey. */
long count_coloured(const Image &img, int spread, const Rect &region);

/* Pixels inside region (clipped) for which pred holds. */
long count_if(const Image &img, const Rect &region, const std::function<bool(Rgb)> &pred);

Image crop(const Image &img, const Rect &region);

bool save_png(const std::string &path, const Image &img, std::string *error = nullptr);

/* ------------------------------------------------------------ private X server (server.cpp, poll.cpp) */

/* Open a connection by name (never the environment's DISPLAY) with an error
 * handler that records X errors instead of ending the process; nullptr on failure. */
Display *open_display(const std::string &name);
void close_display(Display *dpy);

/* Sends the requests in fn and waits for the server to answer them all; false
 * if any came back with an X error (a window already gone, a bad size). */
bool x_checked(Display *dpy, const std::function<void()> &fn);

/* Whether name (a path, or a program on PATH) can be run. */
bool executable_on_path(const std::string &name);

/* Whether an Xvfb binary is on PATH; if not, why says so. */
bool xvfb_available(std::string *why = nullptr);

/* Skip the current GoogleTest test when Xvfb is missing (use in tests or SetUp). */
#define XH_SKIP_WITHOUT_XVFB()                                                                     \
    do {                                                                                           \
        std::string xh_why_;                                                                       \
        if (!::xdrive::xvfb_available(&xh_why_))                                                       \
            GTEST_SKIP() << xh_why_;                                                               \
    } while (0)

class XServer {
public:
    explicit XServer(int width = 1600, int height = 1000, int depth = 24);
    ~XServer(); /* stop() */
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    /* Start Xvfb on a free display it picks itself (-displayfd), wait until it
     * accepts connections and open the harness's own connection. */
    bool start(std::string *error, double timeout_s = XH_TIMEOUT_SERVER);
    /* Close the connection; SIGTERM, then SIGKILL after 5 s (the window manager first). */
    void stop();

    /* Start openbox on the server (Debian package openbox) and wait until it
     * manages the screen: for tests of what a program does under a window
     * manager (decorations, focus on click, placement). Without one, windows
     * sit where they ask and keys follow the pointer. */
    bool start_window_manager(std::string *error, double timeout_s = XH_TIMEOUT_SERVER);
    /* The same with another window manager's command line, in a process group
     * of its own (stop() ends it with whatever it started). It manages the
     * screen once it redirects the root's map requests, and, with ewmh, once it
     * has named its _NET_SUPPORTING_WM_CHECK window too. */
    bool start_window_manager(const std::vector<std::string> &argv, bool ewmh, std::string *error,
                              double timeout_s = XH_TIMEOUT_SERVER);
    /* A Wayland desktop as it runs X programs: weston in a window on this
     * server, with Xwayland. Once weston's window manager manages Xwayland's
     * screen, display_name() and display() are Xwayland's: programs started
     * then run there, and the harness's requests and XTest input go there.
     * host_display() stays this server, where weston reads its own input. */
    bool start_weston(std::string *error, double timeout_s = XH_TIMEOUT_SERVER);
    bool has_window_manager() const { return wm_pid_ > 0; }
    /* The window manager (or weston) started here has not ended, nor been killed by a signal. */
    bool window_manager_running() const;
    /* What it wrote to stdout and stderr so far (weston's log); empty for openbox's own. */
    std::string window_manager_log() const;
    /* weston's XDG_RUNTIME_DIR, where its Wayland socket is; empty without weston. */
    const std::string &runtime_dir() const { return runtime_dir_; }

    bool running() const { return pid_ > 0; }
    const std::string &display_name() const { return name_; } /* ":N" */
    Display *display() const { return dpy_; }
    Display *host_display() const { return host_dpy_ ? host_dpy_ : dpy_; }
    /* What Xvfb wrote to stderr so far, for failure messages. */
    std::string log() const;

private:
    int width_, height_, depth_;
    pid_t pid_ = -1, wm_pid_ = -1;
    /* Starts the window manager's process group; false with why. */
    bool launch_wm(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                   const std::string &log_path, std::string *why);
    std::string name_;
    std::string log_path_;
    Display *dpy_ = nullptr;
    Display *host_dpy_ = nullptr; /* with weston: this Xvfb, while dpy_ is Xwayland */
    std::string host_name_;
    std::string runtime_dir_, wm_log_; /* weston's XDG_RUNTIME_DIR and log */
};

/* The server's resource database (RESOURCE_MANAGER) replaced by text, as a
 * desktop's settings daemon does, e.g. "Xft.dpi:\t192"; false with why. */
bool load_resources(const XServer &server, const std::string &text, std::string *why);

/* ------------------------------------------------------------ child programs (programs.cpp) */

class Child {
public:
    Child() = default;
    ~Child(); /* kill() */
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    /* Run argv[0] (a path or a name on PATH) on the server's display with
     * LIBGL_ALWAYS_SOFTWARE=1 and without the session or accessibility bus of the
     * environment; extra_env entries ("NAME=value") are added last, each in place
     * of an entry of its name. */
    bool start(const XServer &server, const std::vector<std::string> &argv, std::string *error,
               const std::vector<std::string> &extra_env = {});
    /* The same on an X display by name (":N"): a server the harness did not start;
     * with "", DISPLAY is left unset, as on a machine without a desktop. */
    bool start(const std::string &display, const std::vector<std::string> &argv, std::string *error,
               const std::vector<std::string> &extra_env = {});

    /* Read what the pipes hold now, without blocking. */
    void pump();
    /* Still running (reaps it when it has ended). */
    bool running();
    /* Wait for the end; false if it still runs after timeout_s. */
    bool wait_exit(double timeout_s = XH_TIMEOUT_EXIT);
    /* Wait until stdout (or stderr) contains text; false on timeout or end. */
    bool wait_output(const std::string &text, double timeout_s = XH_TIMEOUT_WINDOW,
                     bool in_stderr = false);
    /* Wait until stdout holds line as a whole line while the program still runs:
     * false on timeout, or if it ended before (or just as) the line came. */
    bool wait_line_running(const std::string &line, double timeout_s = XH_TIMEOUT_WINDOW);
    /* SIGTERM, then SIGKILL after 3 s; no-op when not running. */
    void kill();

    bool exited() const { return status_known_; }
    bool exited_normally() const; /* ended by exit(), not by a signal */
    int exit_code() const;        /* -1 unless exited_normally() */
    /* "running", "exit status N" or "killed by signal N (NAME)" */
    std::string describe() const;

    const std::string &out() { pump(); return out_; }
    const std::string &err() { pump(); return err_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    bool status_known_ = false;
    int status_ = 0;
    std::string out_, err_;
    void reap(int status);
};

/* Runs argv with DISPLAY=display (and env) in a process group of its own, its
 * output to log_path (or nowhere); the pid, -1 with errno on failure. */
pid_t spawn_group(const std::vector<std::string> &argv, const std::string &display,
                  const std::vector<std::string> &env, const std::string &log_path);
/* Ends a process group: SIGTERM to all, up to grace_s for its leader, then SIGKILL to what is left. */
void terminate_group(pid_t pid, double grace_s);
/* Whether child pid has ended (left unreaped, so terminate_group still ends its group). */
bool process_ended(pid_t pid);

/* How often a process woke: the context switches of all its threads so far,
 * voluntary and not (/proc/PID/task/N/status), -1 when it is gone (threads that
 * ended take theirs away); by_thread, if given, gets each thread's as "NAME
 * TID". A thread that waits is never switched, however loaded the machine. */
long context_switches(pid_t pid, std::map<std::string, long> *by_thread = nullptr);

/* ------------------------------------------------------------ windows (windows.cpp) */

struct WindowInfo {
    Window id = 0;
    int x = 0, y = 0;          /* top-left on the root, inside any border */
    int width = 0, height = 0;
    bool viewable = false;
};

/* Title from _NET_WM_NAME (UTF-8) or WM_NAME; empty if none or the window is gone. */
std::string window_title(Display *dpy, Window w);
/* First window, depth first from the root, whose title is exactly title; 0 if none. */
Window find_window(Display *dpy, const std::string &title);
/* Titles of all windows, for failure messages. */
std::vector<std::string> window_titles(Display *dpy);
bool window_info(Display *dpy, Window w, WindowInfo *info);
/* w's WM_CLASS hint: instance and class names; false if it has none. */
bool window_class(Display *dpy, Window w, std::string *instance, std::string *class_name);
/* The root and the parent of w: the root itself unless a window manager framed w. */
bool window_parent(Display *dpy, Window w, Window *root, Window *parent);
/* Wait until a window titled title exists and is viewable. */
bool wait_window(Display *dpy, const std::string &title, WindowInfo *info,
                 double timeout_s = XH_TIMEOUT_WINDOW);

/* ------------------------------------------------------------ screenshots (pictures.cpp) */

/* What the screen shows inside w (taken from the root, so a window on top of it shows). */
bool grab_window(Display *dpy, Window w, Image *img, std::string *error = nullptr);
bool grab_root(Display *dpy, const Rect &region, Image *img, std::string *error = nullptr);
/* Grab w until ok(image) holds (a window shows black until its first frame);
 * img holds the last grab either way. */
bool wait_image(Display *dpy, Window w, const std::function<bool(const Image &)> &ok, Image *img,
                double timeout_s = XH_TIMEOUT_WINDOW);

/* ------------------------------------------------------------ input (XTest) (input.cpp) */

/* Whether the server has XTest; every server Xvfb starts has. */
bool has_xtest(Display *dpy);

/* Pointer to (x, y) relative to the inside of w, or on the root with w = 0. */
bool pointer_to(Display *dpy, Window w, int x, int y);
void button_down(Display *dpy, int button);
void button_up(Display *dpy, int button);
/* A click with modifier keys (keysym names, e.g. {"Shift_L"}) held around it. */
bool click(Display *dpy, Window w, int x, int y, int button = 1,
           std::initializer_list<const char *> modifiers = {});
/* Press at (x0, y0), move in steps to (x1, y1), release there. */
bool drag(Display *dpy, Window w, int x0, int y0, int x1, int y1, int button = 1, int steps = 10);
/* Wheel at (x, y): clicks > 0 turn up (button 4), < 0 down (button 5). */
bool wheel(Display *dpy, Window w, int x, int y, int clicks);

/* Key functions: pointer into w first (keys follow the pointer), unless w is 0.
 * Names are keysym names: "Return", "Tab", "Escape", "BackSpace", "a", "Q",
 * "Control_L"; a name whose keysym needs Shift gets it. */
bool press_key(Display *dpy, Window w, const std::string &keysym_name);
/* Hold modifiers (keysym names) around one key, e.g. {"Control_L"}, "a". */
bool press_combo(Display *dpy, Window w, std::initializer_list<const char *> modifiers,
                 const std::string &keysym_name);
/* Type printable ASCII, '\n' as Return, '\t' as Tab, Shift where the keymap needs it.
 * On a character the keymap lacks, stops and returns false (unmapped gets it). */
bool type_text(Display *dpy, Window w, const std::string &text, char *unmapped = nullptr);
/* A key (keysym name, no Shift) pressed and released times times in one go under a server
 * grab, to whichever window has the focus: a program busy with a frame finds them all
 * queued when it next reads, as with key repeat faster than its frames. */
bool key_burst(Display *dpy, const std::string &keysym_name, int times);
/* Strokes in one go under a server grab, as key_burst, or gap_ms apart: each a keysym name,
 * with the keysym names of modifiers to hold before it joined by '+' ("Control_L+a",
 * "Shift_L+Tab"); Shift where the keymap needs it, never for a keypad key (NumLock picks its
 * level). False, and nothing sent, if the keymap lacks one. */
bool stroke_burst(Display *dpy, const std::vector<std::string> &strokes, int gap_ms = 0);
/* A key held down (keysym name, as the keymap has it now) and let go later by its
 * keycode, whatever the keymap has become meanwhile; key_down gets the keycode, 0
 * (and false) when the keymap lacks the keysym. */
bool key_down(Display *dpy, Window w, const std::string &keysym_name, unsigned *keycode);
void key_up(Display *dpy, unsigned keycode);
/* Ctrl+A, then BackSpace: empties a focused text field that supports select-all. */
bool select_all_delete(Display *dpy, Window w);

/* Type keysyms by name ("eacute", "twosuperior") the keymap may lack, through a
 * spare keycode mapped to each in turn; the pointer goes into w first. The
 * keycode gets its empty mapping back afterwards. */
bool type_keysyms(Display *dpy, Window w, const std::vector<std::string> &keysym_names);

/* Explicit keyboard focus on w, and back to following the pointer. */
bool focus_window(Display *dpy, Window w);
void focus_pointer_root(Display *dpy);

/* ------------------------------------------------------------ window requests (windows.cpp) */

/* What a window manager (or a user through one) does to a window; false on an
 * X error. Without a window manager the server acts at once. */
bool resize_window(Display *dpy, Window w, int width, int height);
bool move_window(Display *dpy, Window w, int x, int y);
/* Minimising: ask for it (XIconifyWindow, which only a window manager acts on),
 * then unmap; restoring maps again. */
bool minimise_window(Display *dpy, Window w);
bool restore_window(Display *dpy, Window w);
bool window_viewable(Display *dpy, Window w);
/* A window over the whole screen, above every other, that the window manager
 * leaves alone (override-redirect): what it covers cannot be seen. */
Window cover_screen(Display *dpy);

/* ------------------------------------------------------------ selection claims (claims.cpp) */

/* From now on dpy hears of each claim of selection ("CLIPBOARD") as the server
 * reports it to any client that asks (XFixes): every SetSelectionOwner that
 * took effect, also one by the owner it already had, and the loss of its owner. */
bool watch_claims(Display *dpy, const std::string &selection, std::string *why);
/* The next claim of selection by owner heard since watch_claims, within
 * timeout_s; the claims heard before it are used up. */
bool wait_claim(Display *dpy, const std::string &selection, Window owner, double timeout_s);

/* Sleep, in milliseconds; for pacing input, never for waiting on results. */
void pause_ms(int ms);

/* ------------------------------------------------------------ a window manager stand-in (server.cpp) */

/* A configure request as a window manager receives it; value_mask is Xlib's CW* bits. */
struct ConfigureAsk {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0, border_width = 0;
    Window sibling = 0;
    int stack_mode = 0;
    unsigned long value_mask = 0;
};

/* A window manager of the test's own on a connection of its own: it redirects
 * the requests of the root's children (SubstructureRedirectMask), maps at once
 * on a MapRequest, and holds every configure request until grant(), so a test
 * decides when a window's move or resize happens. Without a window manager on
 * the server (the tests' default) nothing else redirects; one at a time. */
class RequestHolder {
public:
    RequestHolder() = default;
    ~RequestHolder(); /* closes the connection: redirection ends */
    RequestHolder(const RequestHolder &) = delete;
    RequestHolder &operator=(const RequestHolder &) = delete;

    /* Connect and redirect; false (why says so) if another client redirects already. */
    bool start(const XServer &server, std::string *why);
    /* Reads what arrived: maps granted, configure requests kept, newest last. */
    void pump();
    /* Until a configure request for w is held; ask gets the newest. */
    bool wait_ask(Window w, ConfigureAsk *ask, double timeout_s = XH_TIMEOUT_WINDOW);
    /* Grants every held request as asked, and forgets them; false on an X error. */
    bool grant_all();
    const std::vector<ConfigureAsk> &held() const { return held_; }

private:
    Display *dpy_ = nullptr;
    std::vector<ConfigureAsk> held_;
};

} // namespace xdrive

#endif
