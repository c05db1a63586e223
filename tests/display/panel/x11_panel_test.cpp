/*
 * The panel in a real X server: a private Xvfb, the demo program on software
 * GL, the window found by title through Xlib, input through XTest at the
 * rects the demo reports.
 */
#include <gtest/gtest.h>

/* after gtest: Xlib defines None, True, False and Bool as macros */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef GLUI_PANEL_DEMO
#error "GLUI_PANEL_DEMO must name the demo program"
#endif

extern char **environ;

namespace {

/* Generous waits: software GL on a busy two-core machine can be slow */
const int WAIT_START_S = 60;
const int WAIT_EVENT_S = 30;
const char *const DEMO_TITLE = "glui demo";
const int DEMO_X = 300, DEMO_Y = 120; /* where panel_demo asks for its panel */

using Clock = std::chrono::steady_clock;

bool on_path(const char *name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

/* Starts argv with extra environment entries; the child dies with the test. */
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env,
            int stdout_fd, int keep_fd)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (stdout_fd >= 0)
        dup2(stdout_fd, STDOUT_FILENO);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd)
            close(fd);
    std::vector<std::string> all_env(env);
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            all_env.push_back(*e);
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : all_env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

/* Waits for pid to end; true and its status if it did in time. */
bool wait_exit(pid_t pid, int seconds, int *status)
{
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void stop(pid_t *pid)
{
    if (*pid <= 0)
        return;
    int status;
    kill(*pid, SIGTERM);
    if (!wait_exit(*pid, 5, &status)) {
        kill(*pid, SIGKILL);
        waitpid(*pid, &status, 0);
    }
    *pid = -1;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

/* A private Xvfb with the demo running in it. */
class PanelInX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp"},
                     {}, -1, fds[1]);
        close(fds[1]);
        std::string number;
        ASSERT_TRUE(read_line(fds[0], &number, WAIT_START_S)) << "Xvfb did not report its display";
        close(fds[0]);
        display_name = ":" + number;
        dpy = XOpenDisplay(display_name.c_str());
        ASSERT_NE(dpy, nullptr) << "cannot open the private display " << display_name;
        int ev, err, major, minor;
        ASSERT_TRUE(XTestQueryExtension(dpy, &ev, &err, &major, &minor)) << "Xvfb lacks XTest";

        ASSERT_EQ(pipe(fds), 0);
        /* under the sanitizers, leaks of the unloaded GL driver would turn the demo's exit status */
        const char *asan = std::getenv("ASAN_OPTIONS");
        std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
        demo = spawn({GLUI_PANEL_DEMO},
                     {"DISPLAY=" + display_name, "LIBGL_ALWAYS_SOFTWARE=1", asan_options}, fds[1], -1);
        close(fds[1]);
        demo_out = fds[0];
        std::string ready;
        ASSERT_TRUE(wait_for("ready ", &ready, WAIT_START_S)) << "the demo never reported its rects";
        std::istringstream in(ready);
        std::string word;
        in >> word >> panel_id >> word >> check.x >> check.y >> check.w >> check.h >> word >>
            field.x >> field.y >> field.w >> field.h >> word >> count.x >> count.y >> count.w >> count.h;
        ASSERT_FALSE(in.fail()) << "malformed ready line: " << ready;
        window = find_window(DEMO_TITLE, WAIT_START_S);
        ASSERT_NE(window, 0u) << "no top-level window titled \"" << DEMO_TITLE << "\"";
    }

    void TearDown() override
    {
        stop(&demo);
        if (demo_out >= 0)
            close(demo_out);
        if (dpy)
            XCloseDisplay(dpy);
        stop(&xvfb);
    }

    /* One line from fd, without its newline. */
    bool read_line(int fd, std::string *line, int seconds)
    {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                *line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                return true;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - Clock::now())
                                            .count());
            if (left <= 0)
                return false;
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                return false;
            char buf[512];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return false;
            pending.append(buf, static_cast<size_t>(n));
        }
    }

    /* The demo's next line that starts with prefix; every line read is kept in seen. */
    bool wait_for(const std::string &prefix, std::string *line, int seconds)
    {
        std::string l;
        while (read_line(demo_out, &l, seconds)) {
            seen.push_back(l);
            if (l.rfind(prefix, 0) == 0) {
                *line = l;
                return true;
            }
        }
        return false;
    }

    std::string seen_lines() const
    {
        std::string all;
        for (const std::string &l : seen)
            all += "  " + l + "\n";
        return all;
    }

    Window find_window(const char *title, int seconds)
    {
        auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline) {
            Window root, parent, *kids = nullptr;
            unsigned int n = 0;
            Window hit = 0;
            if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) {
                for (unsigned int i = 0; i < n && !hit; ++i) {
                    char *name = nullptr;
                    if (XFetchName(dpy, kids[i], &name) && name) {
                        if (std::strcmp(name, title) == 0)
                            hit = kids[i];
                        XFree(name);
                    }
                }
                if (kids)
                    XFree(kids);
            }
            if (hit)
                return hit;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    XWindowAttributes attributes()
    {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, window, &a);
        return a;
    }

    void move_to(int x, int y)
    {
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XFlush(dpy);
    }

    /* A left click at the middle of a rect in the panel window. */
    void click(const Rect &r)
    {
        XWindowAttributes a = attributes();
        move_to(a.x + r.x + r.w / 2, a.y + r.y + r.h / 2);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
    }

    void key(KeySym sym)
    {
        KeyCode code = XKeysymToKeycode(dpy, sym);
        ASSERT_NE(code, 0) << "the server's keymap has no key for keysym " << sym;
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XFlush(dpy);
    }

    /* The panel window's pixels, 0xRRGGBB, rows top to bottom. */
    std::vector<unsigned long> shot(int *w, int *h)
    {
        XWindowAttributes a = attributes();
        *w = a.width;
        *h = a.height;
        std::vector<unsigned long> px;
        XImage *img = XGetImage(dpy, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!img)
            return px;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                px.push_back(XGetPixel(img, x, y) & 0xffffff);
        XDestroyImage(img);
        return px;
    }

    pid_t xvfb = -1, demo = -1;
    int demo_out = -1;
    std::string pending, display_name;
    std::vector<std::string> seen;
    Display *dpy = nullptr;
    Window window = 0;
    int panel_id = 0;
    Rect check, field, count;
};

} // namespace

TEST_F(PanelInX, OpensAtTheRequestedPlaceSizedToFitItsControls)
{
    XWindowAttributes a = attributes();
    EXPECT_NEAR(a.x, DEMO_X, 2) << "with no window manager the panel must sit where create_glui asked";
    EXPECT_NEAR(a.y, DEMO_Y, 2);
    /* the first frame measures the controls and reshapes the window; wait for it */
    bool fitted = false;
    auto deadline = Clock::now() + std::chrono::seconds(WAIT_EVENT_S);
    while (!fitted && Clock::now() < deadline) {
        a = attributes();
        fitted = a.width >= field.x + field.w && a.height >= field.y + field.h &&
                 a.height - (field.y + field.h) < 100 && a.width - (field.x + field.w) < 100;
        if (!fitted)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(fitted) << "the window (" << a.width << "x" << a.height
                        << ") must be sized to fit its controls; the float field ends at "
                        << field.x + field.w << "," << field.y + field.h;
    for (const std::string &l : seen)
        EXPECT_EQ(l.find("changed the current window"), std::string::npos)
            << "create_glui must leave the main window current";
}

TEST_F(PanelInX, ClickingTheCheckboxTogglesItsVariable)
{
    std::string line;
    click(check);
    ASSERT_TRUE(wait_for("checkbox", &line, WAIT_EVENT_S)) << "no toggle seen; demo said:\n" << seen_lines();
    EXPECT_EQ(line, "checkbox 1");
    click(check);
    ASSERT_TRUE(wait_for("checkbox", &line, WAIT_EVENT_S)) << "no toggle seen; demo said:\n" << seen_lines();
    EXPECT_EQ(line, "checkbox 0");
}

TEST_F(PanelInX, TypedNumberCommitsOnReturn)
{
    click(field); /* places the caret; Ctrl+A selects the number to replace */
    KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    key(XK_a);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    for (KeySym k : {XK_0, XK_period, XK_2, XK_5, XK_Return})
        key(k);
    std::string line;
    ASSERT_TRUE(wait_for("float", &line, WAIT_EVENT_S)) << "no commit seen; demo said:\n" << seen_lines();
    EXPECT_EQ(line, "float 0.25");
}

TEST_F(PanelInX, KeysTypedInThePanelStayThere)
{
    click(field);
    key(XK_q);
    key(XK_Escape);
    click(check); /* the demo is still there and answers */
    std::string line;
    ASSERT_TRUE(wait_for("checkbox", &line, WAIT_EVENT_S))
        << "the demo stopped answering after q and Escape in the panel; it said:\n" << seen_lines();
    for (const std::string &l : seen)
        EXPECT_EQ(l.rfind("main key", 0), std::string::npos) << "a key typed in the panel reached the main window";

    /* the same key over the main window does reach it: the check above is not vacuous */
    move_to(60, 60);
    key(XK_q);
    ASSERT_TRUE(wait_for("main key", &line, WAIT_EVENT_S)) << "demo said:\n" << seen_lines();
    int status = 0;
    ASSERT_TRUE(wait_exit(demo, WAIT_EVENT_S, &status)) << "q in the main window must end the demo";
    demo = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the demo must end through exit(0)";
}

TEST_F(PanelInX, LiveValueRedrawsItsFieldAndLeavesTheRestIntact)
{
    move_to(1270, 1010); /* no hover anywhere on the panel */
    int w0, h0, w, h;
    std::vector<unsigned long> before = shot(&w0, &h0), after;
    ASSERT_FALSE(before.empty()) << "cannot read the panel window's pixels";
    auto in_count = [&](int x, int y) {
        return x >= count.x - 3 && x < count.x + count.w + 3 && y >= count.y - 3 &&
               y < count.y + count.h + 3;
    };
    bool count_changed = false;
    auto deadline = Clock::now() + std::chrono::seconds(WAIT_EVENT_S);
    while (!count_changed && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = shot(&w, &h);
        if (w != w0 || h != h0) { /* still being fitted: start over */
            before = after;
            w0 = w;
            h0 = h;
            continue;
        }
        for (int y = 0; y < h && !count_changed; ++y)
            for (int x = 0; x < w && !count_changed; ++x)
                count_changed = in_count(x, y) && before[y * w + x] != after[y * w + x];
    }
    ASSERT_TRUE(count_changed) << "the disabled Count field must show its changing variable";
    int outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!in_count(x, y) && before[y * w + x] != after[y * w + x])
                ++outside;
    EXPECT_EQ(outside, 0) << "redrawing the live value changed pixels outside its field";
}
