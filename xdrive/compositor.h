/*
 * Headless Wayland compositors with Xwayland, for running X programs as a
 * Wayland desktop does: each on a private runtime folder (its Wayland socket,
 * its IPC socket), started and ended here, with input sent through the
 * compositor's own seat (weston aside: see below).
 *
 * sway: run as an unprivileged user (it refuses root), Xwayland started on
 * demand by the first X client; wayvnc on a private UNIX socket gives the
 * headless seat a pointer and a keyboard; the pointer moves with
 * `swaymsg seat seat0 cursor`, keys come from wtype, windows and focus from
 * `swaymsg -t get_tree`.
 *
 * mutter: `mutter --wayland --headless` under its own session bus; input
 * through its RemoteDesktop D-Bus interface, held open by the suite's
 * xdrive_remote_desktop client; windows and focus from Xwayland itself.
 *
 * KWin: `kwin_wayland --virtual --xwayland` under its own session bus, run
 * from a plain copy (the installed one carries a file capability a sandbox may
 * refuse to exec); input through its fake-input protocol, offered to the
 * suite's xdrive_kwin_fake_input with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1;
 * windows and focus from Xwayland.
 *
 * weston: as XServer::start_weston() runs it, in a window on a private Xvfb,
 * with input by XTest on its Xwayland (its headless backend has no seat to
 * drive, and it places X windows where their X positions do not say);
 * windows from Xwayland. Its frame's close button is not driven here: close()
 * fails and says so.
 *
 * Every wait is bounded; a compositor that cannot start says what is missing.
 * Clients started here run as the compositor's user, with DISPLAY set to its
 * Xwayland.
 */
#ifndef XDRIVE_COMPOSITOR_H
#define XDRIVE_COMPOSITOR_H

#include "x11harness.h"

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace xdrive {

/* Which compositor a Compositor runs */
enum CompositorKind { COMPOSITOR_SWAY, COMPOSITOR_MUTTER, COMPOSITOR_KWIN, COMPOSITOR_WESTON };

/* Timeouts in seconds */
constexpr double XH_TIMEOUT_COMPOSITOR = 30.0; /* up, its Xwayland named and its seat ready */
constexpr double XH_TIMEOUT_TOOL = 15.0;       /* one swaymsg, wtype, wl-paste or gdbus run */

/* A top-level X window as the compositor shows it; layout pixels. */
struct View {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0; /* its content, without decorations */
    bool focused = false;
    bool urgent = false;
};

class Compositor {
public:
    Compositor(CompositorKind kind, int width = 1600, int height = 1000);
    ~Compositor(); /* stop() */
    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;

    /* Start it and its input path; false with why (what is missing, or its log). */
    bool start(std::string *why, double timeout_s = XH_TIMEOUT_COMPOSITOR);
    /* Ends the input helper, then the compositor's process group, and removes its folder. */
    void stop();

    const std::string &x_display() const { return x_display_; } /* ":N", Xwayland's */
    /* The harness's own connection to Xwayland, which starts it when no client has yet
     * (and lets the harness's user in); nullptr with why if it cannot be had. Closed by stop(). */
    Display *connect_x(std::string *why);
    /* WAYLAND_DISPLAY, XDG_RUNTIME_DIR and the IPC variables, for a Wayland client. */
    const std::vector<std::string> &wayland_env() const { return env_; }
    /* The compositor's log so far, for failure messages. */
    std::string log() const;
    /* The compositor has not ended (a crash ends it). */
    bool running() const;

    /* Start argv as the compositor's user, on its Xwayland. */
    bool start_client(Child &child, const std::vector<std::string> &argv, std::string *why);
    /* Run a Wayland tool to its end (status 0), out gets its stdout. */
    bool run_tool(const std::vector<std::string> &argv, std::string *out, std::string *why,
                  double timeout_s = XH_TIMEOUT_TOOL);

    /* ---- input through the compositor's seat; layout pixels ---- */
    bool pointer_to(int x, int y);
    bool button(bool down); /* the left button */
    bool click(int x, int y);
    /* A key by keysym name ("Return", "q", "a"), held briefly, with modifiers
     * ("ctrl", "shift") held around it. */
    bool press_key(const std::string &keysym_name, std::initializer_list<const char *> modifiers = {});
    /* Printable ASCII, one key at a time. */
    bool type_text(const std::string &text);

    /* ---- windows ---- */
    /* Every top-level X window the compositor shows. */
    bool views(std::vector<View> *out, std::string *why = nullptr);
    /* The view titled title; false if it shows none. */
    bool view(const std::string &title, View *out);
    /* Close the window titled title as its close button does. */
    bool close(const std::string &title, std::string *why = nullptr);
    /* Give the window titled title the keyboard focus, as a user's click on its title does. */
    bool focus(const std::string &title, std::string *why = nullptr);

    /* ---- the Wayland clipboard (wl-clipboard) ---- */
    /* owner serves text as the clipboard until it is killed. */
    bool copy(Child &owner, const std::string &text, std::string *why);
    bool paste(std::string *text, std::string *why);

private:
    CompositorKind kind_;
    int width_, height_;
    pid_t pid_ = -1, input_pid_ = -1;
    std::string dir_, log_, x_display_;
    std::vector<std::string> env_;
    uid_t uid_ = 0;        /* the user its clients run as */
    Display *x_ = nullptr; /* connect_x() */
    std::vector<std::string> client_env_; /* what an X client needs beyond DISPLAY (mutter's XAUTHORITY) */
    /* mutter: the RemoteDesktop client, its command FIFO and the number of the last command */
    Child remote_;
    int fifo_fd_ = -1;
    long remote_seq_ = 0;
    XServer host_; /* weston: the Xvfb its window is on */

    bool start_sway(std::string *why, double timeout_s);
    bool start_mutter(std::string *why, double timeout_s);
    bool start_kwin(std::string *why, double timeout_s);
    bool start_weston(std::string *why, double timeout_s);
    /* mutter and KWin, once they named their environment: the input client, Xwayland, the keyboard */
    bool adopt_desktop(const std::vector<std::string> &named, const char *input_client, std::string *why,
                       double timeout_s);
    /* A shell command writing the named variables into the runtime folder, one a line. */
    std::string names_its_env(std::initializer_list<const char *> names) const;
    /* Starts the compositor and waits until it wrote count values there; named gets them. */
    bool launch(const std::vector<std::string> &argv, const std::vector<std::string> &env, size_t count,
                std::vector<std::string> *named, double timeout_s, std::string *why);
    std::vector<std::string> as_user(const std::vector<std::string> &argv) const;
    bool runnable_copy(std::string *program, std::string *why) const;
    bool sway(const std::vector<std::string> &args, std::string *out = nullptr, std::string *why = nullptr);
    bool wtype(const std::vector<std::string> &args);
    bool remote(const std::string &command);
    bool remote_key(unsigned long keysym, bool down);
};

} // namespace xdrive

#endif
