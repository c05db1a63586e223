/* The X server harness against a real Xvfb and a small GLUT program that echoes its input. */
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <sstream>

namespace {

/* Solid colours read back through a 24-bit TrueColor screen: the GL's 0..1
 * to 0..255 rounding may move a channel by one; 2 per channel allows it */
const int SOLID_TOLERANCE = 2;
/* The same pixels grabbed twice from the server are identical */
const int PIXELS_IDENTICAL = 0;

/* Echo lines of a kind ("key", "down", ...) the probe printed, in order. */
std::vector<std::string> lines_of(xdrive::Child &c, const std::string &kind)
{
    std::vector<std::string> out;
    std::istringstream in(c.out());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(kind + " ", 0) == 0)
            out.push_back(line);
    return out;
}

/* Wait until the probe printed at least n lines of a kind. */
bool wait_lines(xdrive::Child &c, const std::string &kind, size_t n, double timeout_s = 15)
{
    return xdrive::poll_until(c, timeout_s, [&] { return lines_of(c, kind).size() >= n; });
}

/* Character codes of the probe's key lines */
std::vector<int> key_codes(xdrive::Child &c)
{
    std::vector<int> codes;
    for (const std::string &l : lines_of(c, "key"))
        codes.push_back(std::stoi(l.substr(4)));
    return codes;
}

std::vector<int> codes_of(const std::string &s)
{
    return std::vector<int>(s.begin(), s.end());
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += "  " + x + "\n";
    return s;
}

struct Probe {
    const char *title;
    int x, y, w, h;
    xdrive::Rgb clear;
};

const Probe PROBE_A = {"probe A", 30, 40, 240, 160, {200, 30, 60}};
const Probe PROBE_B = {"probe B", 400, 40, 240, 160, {30, 60, 200}};

/* A private server per test, and probes on it. */
class Harness : public XvfbRun {
protected:
    /* Start a probe and wait until its first frame is shown. */
    void launch(xdrive::Child &c, const Probe &p, xdrive::WindowInfo *info)
    {
        std::string why;
        ASSERT_TRUE(c.start(server,
                            {GLUT_PROBE, p.title, std::to_string(p.x), std::to_string(p.y),
                             std::to_string(p.w), std::to_string(p.h), std::to_string(p.clear.r),
                             std::to_string(p.clear.g), std::to_string(p.clear.b)},
                            &why))
            << why;
        ASSERT_TRUE(xdrive::wait_window(dpy, p.title, info))
            << "no window titled \"" << p.title << "\" came up; probe " << c.describe()
            << ", stderr:\n" << c.err();
        ASSERT_TRUE(c.wait_output("ready\n")) << "the probe never drew a frame; stderr:\n" << c.err();
    }
};

TEST_F(Harness, FindsWindowByExactTitleWithPlacementAndPixels)
{
    xdrive::Child a;
    xdrive::WindowInfo info;
    launch(a, PROBE_A, &info);

    EXPECT_EQ(xdrive::find_window(dpy, "probe"), 0u) << "a title prefix must not match";
    EXPECT_EQ(xdrive::find_window(dpy, "probe A"), info.id);
    EXPECT_EQ(xdrive::window_title(dpy, info.id), "probe A");
    EXPECT_EQ(info.x, PROBE_A.x) << "without a window manager the requested position must hold";
    EXPECT_EQ(info.y, PROBE_A.y);
    EXPECT_EQ(info.width, PROBE_A.w);
    EXPECT_EQ(info.height, PROBE_A.h);

    xdrive::Image img;
    ASSERT_TRUE(xdrive::wait_image(dpy, info.id, [](const xdrive::Image &i) {
        return xdrive::count_near(i, PROBE_A.clear, SOLID_TOLERANCE) > 0;
    }, &img)) << "the probe's clear colour never showed";
    ASSERT_EQ(img.width, PROBE_A.w);
    ASSERT_EQ(img.height, PROBE_A.h);
    /* a green rectangle of half the width and height in the middle: a quarter of the area */
    const long area = static_cast<long>(img.width) * img.height;
    EXPECT_NEAR(xdrive::count_near(img, {0, 255, 0}, SOLID_TOLERANCE), area / 4, area / 50)
        << "the green square must show at a quarter of the window; rows or channels may be swapped";
    EXPECT_NEAR(xdrive::count_near(img, PROBE_A.clear, SOLID_TOLERANCE), area * 3 / 4, area / 50)
        << "red and blue must not be swapped (clear colour 200,30,60)";
    const xdrive::Rgb centre = img.at(img.width / 2, img.height / 2);
    EXPECT_EQ(centre.g, 255) << "the middle pixel must be the green square";

    /* the same rectangle grabbed from the root gives the same pixels */
    xdrive::Image root;
    ASSERT_TRUE(xdrive::grab_root(dpy, {info.x, info.y, info.width, info.height}, &root));
    EXPECT_EQ(xdrive::count_differing(img, root, PIXELS_IDENTICAL), 0) << "window and root grabs of one rectangle must agree";

    EXPECT_FALSE(xdrive::wait_window(dpy, "no such window", nullptr, 0.5)) << "an absent title must time out";
    EXPECT_TRUE(a.running()) << "the probe ended early: " << a.describe();
}

TEST_F(Harness, TypesTextWithShiftAndNamedKeys)
{
    xdrive::Child a;
    xdrive::WindowInfo info;
    launch(a, PROBE_A, &info);

    const std::string text = "Hello, World! 09 ~{}|\"<>?_+:@#$%^&*()";
    char unmapped = 0;
    ASSERT_TRUE(xdrive::type_text(dpy, info.id, text, &unmapped)) << "no key for '" << unmapped << "'";
    for (const char *k : {"Return", "Tab", "Escape", "BackSpace"})
        ASSERT_TRUE(xdrive::press_key(dpy, info.id, k)) << "no key for " << k;
    ASSERT_TRUE(xdrive::press_key(dpy, info.id, "F1"));
    ASSERT_TRUE(xdrive::press_combo(dpy, info.id, {"Control_L"}, "a"));

    std::vector<int> want = codes_of(text);
    for (int c : {13, 9, 27, 8, 1})
        want.push_back(c);
    ASSERT_TRUE(wait_lines(a, "key", want.size())) << "keys went missing; got:\n" << joined(lines_of(a, "key"));
    EXPECT_EQ(key_codes(a), want) << "typed characters differ; a wrong Shift state shows as a wrong case or symbol";
    /* freeglut reports Shift and Control themselves as special keys too; leave those out */
    std::vector<int> specials;
    for (const std::string &l : lines_of(a, "special")) {
        const int k = std::stoi(l.substr(8));
        if (k < GLUT_KEY_SHIFT_L || k > GLUT_KEY_ALT_R)
            specials.push_back(k);
    }
    EXPECT_EQ(specials, std::vector<int>{GLUT_KEY_F1}) << "F1 must arrive as the one special key; got:\n"
                                                       << joined(lines_of(a, "special"));

    char odd = 0;
    EXPECT_FALSE(xdrive::type_text(dpy, info.id, "\x01", &odd)) << "a control character has no key to type";
    EXPECT_EQ(odd, '\x01');
}

TEST_F(Harness, ClicksDragsAndWheelAtWindowCoordinates)
{
    xdrive::Child a;
    xdrive::WindowInfo info;
    launch(a, PROBE_A, &info);

    ASSERT_TRUE(xdrive::click(dpy, info.id, 50, 60));
    ASSERT_TRUE(xdrive::click(dpy, info.id, 70, 20, 3));
    ASSERT_TRUE(xdrive::drag(dpy, info.id, 10, 10, 110, 60, 1, 5));
    ASSERT_TRUE(xdrive::wheel(dpy, info.id, 5, 6, 2));
    ASSERT_TRUE(xdrive::wheel(dpy, info.id, 7, 8, -1));

    const std::vector<std::string> want = {
        "down 0 50 60", "up 0 50 60",   /* left */
        "down 2 70 20", "up 2 70 20",   /* right */
        "down 0 10 10", "up 0 110 60",  /* drag */
        "down 3 5 6",   "up 3 5 6",   "down 3 5 6", "up 3 5 6", /* wheel up */
        "down 4 7 8",   "up 4 7 8",     /* wheel down */
    };
    ASSERT_TRUE(wait_lines(a, "up", 6, 15)) << "button events went missing; got:\n" << a.out();
    std::vector<std::string> got;
    std::istringstream in(a.out());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("down ", 0) == 0 || line.rfind("up ", 0) == 0)
            got.push_back(line);
    EXPECT_EQ(got, want) << "press and release must land at window coordinates; got:\n" << joined(got);

    const std::vector<std::string> drags = lines_of(a, "drag");
    ASSERT_FALSE(drags.empty()) << "a drag must report motion with the button held";
    EXPECT_EQ(drags.back(), "drag 110 60") << "the drag must end at its target";
    EXPECT_TRUE(lines_of(a, "mods").empty()) << "plain clicks must hold no modifier";

    /* a click with keys held: the program sees them on the press */
    ASSERT_TRUE(xdrive::click(dpy, info.id, 30, 40, 1, {"Shift_L", "Control_L"}));
    ASSERT_TRUE(wait_lines(a, "up", 7)) << "the modified click went missing; got:\n" << a.out();
    EXPECT_EQ(lines_of(a, "mods"), std::vector<std::string>{"mods 3 0"}) << "Shift (1) and Ctrl (2) must be held";
    xdrive::click(dpy, info.id, 30, 40);
    ASSERT_TRUE(wait_lines(a, "up", 8));
    EXPECT_EQ(lines_of(a, "mods").size(), 1u) << "the held keys must be released after the click";
}

/* Where keys go without a window manager: see the header. */
TEST_F(Harness, KeysFollowThePointerUnlessFocusIsSet)
{
    xdrive::Child a, b;
    xdrive::WindowInfo ia, ib;
    launch(a, PROBE_A, &ia);
    launch(b, PROBE_B, &ib);

    ASSERT_TRUE(xdrive::press_key(dpy, ia.id, "a"));
    ASSERT_TRUE(xdrive::press_key(dpy, ib.id, "b"));
    ASSERT_TRUE(wait_lines(a, "key", 1));
    ASSERT_TRUE(wait_lines(b, "key", 1));

    /* pointer over the bare root: with PointerRoot focus no client gets the key */
    ASSERT_TRUE(xdrive::pointer_to(dpy, 0, 1000, 800));
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "r"));

    /* explicit focus on A wins over the pointer on B */
    ASSERT_TRUE(xdrive::pointer_to(dpy, ib.id, 20, 20));
    ASSERT_TRUE(xdrive::focus_window(dpy, ia.id));
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "f"));
    ASSERT_TRUE(wait_lines(a, "key", 2));

    xdrive::focus_pointer_root(dpy);
    ASSERT_TRUE(xdrive::press_key(dpy, 0, "p"));
    ASSERT_TRUE(wait_lines(b, "key", 2));

    EXPECT_EQ(key_codes(a), codes_of("af")) << "A gets its own key and the focused one, never the root's";
    EXPECT_EQ(key_codes(b), codes_of("bp")) << "B gets keys only with the pointer on it and no explicit focus";
}

TEST_F(Harness, ChildOutputEnvironmentAndEndings)
{
    /* stdout and stderr apart, environment pointing at the private server */
    xdrive::Child env;
    std::string why;
    ASSERT_TRUE(env.start(server, {"sh", "-c", "echo \"$DISPLAY $LIBGL_ALWAYS_SOFTWARE\"; echo oops >&2; exit 3"},
                          &why, {"EXTRA=1"}))
        << why;
    ASSERT_TRUE(env.wait_exit()) << "sh did not end";
    EXPECT_EQ(env.out(), server.display_name() + " 1\n") << "children must see the private display and software GL";
    EXPECT_EQ(env.err(), "oops\n");
    EXPECT_TRUE(env.exited_normally());
    EXPECT_EQ(env.exit_code(), 3) << env.describe();

    /* more than a pipe holds: the harness must keep reading while it waits */
    xdrive::Child big;
    ASSERT_TRUE(big.start(server, {"head", "-c", "1000000", "/dev/zero"}, &why)) << why;
    ASSERT_TRUE(big.wait_exit()) << "a child writing 1 MB stalled on a full pipe";
    EXPECT_EQ(big.out().size(), 1000000u);

    xdrive::Child crash;
    ASSERT_TRUE(crash.start(server, {"sh", "-c", "kill -SEGV $$"}, &why)) << why;
    ASSERT_TRUE(crash.wait_exit());
    EXPECT_FALSE(crash.exited_normally()) << crash.describe();
    EXPECT_EQ(crash.exit_code(), -1);
    EXPECT_NE(crash.describe().find("signal 11"), std::string::npos) << crash.describe();

    xdrive::Child sleeper;
    ASSERT_TRUE(sleeper.start(server, {"sleep", "600"}, &why)) << why;
    EXPECT_FALSE(sleeper.wait_exit(0.3)) << "a sleeping child must still run after a short wait";
    EXPECT_TRUE(sleeper.running());
    sleeper.kill();
    EXPECT_FALSE(sleeper.running()) << "kill() must end and reap the child";
    EXPECT_NE(sleeper.describe().find("signal 15"), std::string::npos) << sleeper.describe();

    /* a line while the program runs; a line not yet ended does not count */
    xdrive::Child talker, mumbler;
    ASSERT_TRUE(talker.start(server, {"sh", "-c", "echo started; exec sleep 600"}, &why)) << why;
    EXPECT_TRUE(talker.wait_line_running("started")) << "the line came while sh still ran";
    ASSERT_TRUE(mumbler.start(server, {"sh", "-c", "printf started; exec sleep 600"}, &why)) << why;
    EXPECT_FALSE(mumbler.wait_line_running("started", 0.5)) << "a line without its newline is not whole yet";
    xdrive::Child quitter;
    ASSERT_TRUE(quitter.start(server, {"true"}, &why)) << why;
    EXPECT_FALSE(quitter.wait_line_running("started")) << "a program that ended without the line must fail the wait";

    xdrive::Child missing;
    EXPECT_FALSE(missing.start(server, {"/nonexistent/program"}, &why)) << "a missing program must be refused";
}

TEST_F(Harness, WindowManagerFramesTheWindowsItManages)
{
    std::string why;
    if (!xdrive::xvfb_available() || system("command -v openbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh --test)";
    ASSERT_TRUE(server.start_window_manager(&why)) << why;
    EXPECT_TRUE(server.has_window_manager());
    xdrive::Child a;
    xdrive::WindowInfo info;
    launch(a, PROBE_A, &info);
    /* the probe's window now sits inside a frame the window manager made */
    Window root = 0, parent = 0;
    EXPECT_TRUE(xdrive::window_parent(dpy, info.id, &root, &parent));
    EXPECT_NE(parent, root) << "under openbox the window must be reparented into a frame";
    xdrive::Image img;
    ASSERT_TRUE(xdrive::grab_window(dpy, info.id, &img, &why)) << why;
    EXPECT_EQ(img.width, PROBE_A.w) << "grabs must cover the window, not its frame";
}

} // namespace
