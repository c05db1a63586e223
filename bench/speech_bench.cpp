/*
 * How soon the screen reader speaks after a key, and how long one AT-SPI
 * call takes, in the program's panel against the GTK 3 panel
 * (xdrive_gtk_panel): the real Orca (its debug log off) with its speech
 * written to a file, each utterance stamped on the monotonic clock by the
 * speech module as it gets it. One private Xvfb under openbox with an
 * accessibility bus; for each scene and each panel a fresh Orca and a fresh
 * program (the program as shipped, no probe).
 *
 * Scenes: the default (Length 1000); 10000 solid spheres (Spheres, Wireframe
 * off, Length 10000, set through AT-SPI as an assistive tool sets them);
 * the viewer minimised; the viewer covered whole by another window. The
 * last two are where the program rests.
 *
 * Figures: the delay from a key going down (XTest) to Orca's first
 * utterance, for Tab (from Wireframe on), a digit typed into Seed
 * (each followed by a BackSpace, not timed) and Up and Down in turn on
 * Speed; for Tab also apart, its key echo ("tab") and the first other
 * utterance (the control it focused); and the round trip of
 * GetCharacterCount on Length from this process. Medians of one run, program ÷ GTK, over the keys Orca spoke
 * within SB_FIRST_S; a figure is met only when every key was spoken (speech
 * later than that may fall to the next key, so the medians of a program that
 * leaves keys unspoken say little more than that it does). Prints rows of
 * one markdown table: figure | value | target.
 *
 *   speech_bench VIEWER GTK_PANEL       (inside dbus-run-session)
 */
#include "atspi_tree.h"
#include "bench_table.h"
#include "gtk_panel.h"
#include "screen_reader.h"
#include "session.h"
#include "x11harness.h"

#include <X11/Xlib.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

/* Keys timed per kind, AT-SPI calls timed per run */
const int SB_KEYS = 6;
const int SB_CALLS = 40;
/* Bounds, seconds: a key's first utterance (past it the key counts as unspoken); the quiet that
 * ends Orca's answer before the next key */
const double SB_FIRST_S = 5.0;
const double SB_QUIET_S = 0.7;
/* Tab presses that reach any control from anywhere in the panel */
const int SB_MAX_TABS = 20;
/* Goal: the program's figure within this many times GTK's */
const double SB_GOAL_RATIO = 2.0;

enum Scene { SB_DEFAULT, SB_SPHERES, SB_MINIMISED, SB_COVERED, SB_SCENES };
const char *const SCENE_NAMES[SB_SCENES] = {"default scene (Length 1000)", "10000 solid spheres",
                                            "viewer minimised (at rest)", "viewer covered (at rest)"};

enum Figure { SB_TAB, SB_TAB_ECHO, SB_TAB_FOCUS, SB_DIGIT, SB_UP, SB_ROUND_TRIP, SB_FIGURES };
const char *const FIGURE_NAMES[SB_FIGURES] = {"speech delay after Tab", "key echo after Tab (\"tab\")",
                                              "focus speech after Tab (past the echo)",
                                              "speech delay after a digit typed into Seed",
                                              "speech delay after Up/Down on Speed",
                                              "AT-SPI round trip (GetCharacterCount on Length)"};

/* One panel's program, its window titles and the environment it runs in */
struct Panel {
    const char *name;
    std::string program;
    const char *panel_title, *viewer_title;
};

/* Medians in seconds, and how many keys were spoken of those sent */
struct Measured {
    double median[SB_FIGURES] = {-1, -1, -1, -1, -1, -1};
    int spoken[SB_FIGURES] = {};
    int sent[SB_FIGURES] = {};
};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* What the bus and the panels' programs get beside the server: nothing of the user's home */
std::vector<std::string> env(const std::string &session, const std::string &home)
{
    return {"DBUS_SESSION_BUS_ADDRESS=" + session, "GSETTINGS_BACKEND=memory", "XDG_RUNTIME_DIR=" + home,
            "HOME=" + home};
}

/* One run: a panel under a fresh Orca */
class Run {
public:
    Run(xdrive::XServer &server, const std::string &session, const std::vector<std::string> &env)
        : server_(server), env_(env), session_(session)
    {
    }

    bool measure(const Panel &p, Scene scene, Measured *out, std::string *why)
    {
        Display *dpy = server_.display();
        if (!orca_.start(server_, session_, why, false))
            return false;
        const size_t before = orca_.mark();
        if (!app_.start(server_, {p.program}, why, env_))
            return false;
        xdrive::WindowInfo panel, viewer;
        if (!xdrive::wait_window(dpy, p.panel_title, &panel) || !xdrive::wait_window(dpy, p.viewer_title, &viewer)) {
            *why = std::string("the windows never showed (") + app_.describe() + ")";
            return false;
        }
        if (!xdrive::poll_until(app_, a11y::A11Y_TIMEOUT, [&] {
                a11y::pump(10);
                return static_cast<bool>(app_obj_ = a11y::find_app(app_.pid()));
            })) {
            *why = "the program never appeared on the accessibility bus";
            return false;
        }
        std::vector<xdrive::Utterance> greeting;
        if (!xdrive::activate_and_greet(orca_, dpy, panel.id, p.panel_title, before, &greeting, why) ||
            !set_scene(scene, dpy, viewer, why))
            return false;
        orca_.settle(orca_.mark(), SB_QUIET_S, SB_QUIET_S);

        std::vector<double> delays[SB_FIGURES];
        if (!focus("check box", "Wireframe", why)) /* in the Tab order after the radio group, whichever is chosen */
            return false;
        keys(SB_TAB, {"Tab"}, nullptr, out, delays);
        if (!focus("text", "Seed", why))
            return false;
        keys(SB_DIGIT, {"5"}, "BackSpace", out, delays);
        if (!focus("spin button", "Speed", why))
            return false;
        keys(SB_UP, {"Up", "Down"}, nullptr, out, delays);
        if (!round_trips(&delays[SB_ROUND_TRIP], why))
            return false;
        for (int f = 0; f < SB_FIGURES; ++f)
            out->median[f] = median(delays[f]);
        return true;
    }

    ~Run()
    {
        app_.kill();
        orca_.stop();
    }

private:
    xdrive::XServer &server_;
    std::vector<std::string> env_;
    std::string session_;
    xdrive::ScreenReader orca_;
    xdrive::Child app_;
    a11y::Ref app_obj_;

    bool set_scene(Scene scene, Display *dpy, const xdrive::WindowInfo &viewer, std::string *why)
    {
        bool ok = true;
        if (scene == SB_SPHERES) {
            a11y::Ref spheres = a11y::find_labelled(app_obj_.get(), "radio button", "Spheres");
            a11y::Ref wireframe = a11y::find_labelled(app_obj_.get(), "check box", "Wireframe");
            a11y::Ref length = a11y::find_labelled(app_obj_.get(), "spin button", "Length");
            /* a check box's action is "toggle" in the program, "click" in GTK */
            ok = spheres && wireframe && length && a11y::do_action(spheres.get(), "click") &&
                 (a11y::do_action(wireframe.get(), "toggle") || a11y::do_action(wireframe.get(), "click")) &&
                 a11y::set_value(length.get(), 10000);
        } else if (scene == SB_MINIMISED) {
            ok = xdrive::minimise_window(dpy, viewer.id);
        } else if (scene == SB_COVERED) {
            /* the viewer and its frame, not the panel beside it */
            xdrive::WindowInfo frame = viewer;
            Window root = 0, parent = 0;
            if (xdrive::window_parent(dpy, viewer.id, &root, &parent) && parent != root)
                xdrive::window_info(dpy, parent, &frame);
            ok = xdrive::cover_region(dpy, {frame.x, frame.y, frame.width, frame.height}) != 0;
        }
        if (!ok)
            *why = std::string("cannot set the scene: ") + SCENE_NAMES[scene];
        return ok;
    }

    /* Tab until that control has the focus. */
    bool focus(const std::string &role, const std::string &label, std::string *why)
    {
        a11y::Ref target = a11y::find_labelled(app_obj_.get(), role, label);
        std::string heard;
        if (target && xdrive::tab_until(orca_, server_.display(), [&] {
                a11y::pump(10);
                return a11y::has_state(target.get(), "focused");
            }, SB_MAX_TABS, &heard, SB_FIRST_S, SB_QUIET_S))
            return true;
        *why = "Tab never reached " + role + " " + label + "; Orca said" + heard.substr(0, 600);
        return false;
    }

    /* One figure's delay, when one came: the key's echo (an utterance of the key's name
     * alone), or Orca's first other utterance (the focus spoken) */
    static void add(Figure f, double delay, Measured *out, std::vector<double> *delays)
    {
        ++out->sent[f];
        if (delay >= 0) {
            ++out->spoken[f];
            delays[f].push_back(delay);
        }
    }
    static void echo_and_rest(const xdrive::Spoken &s, const std::string &stroke, Measured *out,
                              std::vector<double> *delays)
    {
        const std::vector<std::string> name = xdrive::words(stroke);
        double echo = -1, rest = -1;
        for (const xdrive::Utterance &u : s.said) {
            const bool is_echo = xdrive::words(u.text) == name;
            if (is_echo && echo < 0)
                echo = u.at - s.key_at;
            if (!is_echo && rest < 0)
                rest = u.at - s.key_at;
        }
        add(SB_TAB_ECHO, echo, out, delays);
        add(SB_TAB_FOCUS, rest, out, delays);
    }

    /* SB_KEYS strokes timed, the strokes given taken in turn; with untimed, each is followed by
     * that stroke, which is not. Tab's speech is timed whole, and its echo and the rest apart. */
    void keys(Figure f, const std::vector<std::string> &strokes, const char *untimed, Measured *out,
              std::vector<double> *delays)
    {
        Display *dpy = server_.display();
        for (int i = 0; i < SB_KEYS; ++i) {
            const std::string &stroke = strokes[static_cast<size_t>(i) % strokes.size()];
            const xdrive::Spoken s = xdrive::say_after_key(orca_, dpy, stroke, SB_FIRST_S, SB_QUIET_S);
            if (untimed)
                xdrive::say_after_key(orca_, dpy, untimed, SB_FIRST_S, SB_QUIET_S);
            add(f, s.delay(), out, delays);
            if (f == SB_TAB)
                echo_and_rest(s, stroke, out, delays);
        }
    }

    /* GetCharacterCount on Length, SB_CALLS times, each timed. */
    bool round_trips(std::vector<double> *times, std::string *why)
    {
        a11y::Ref length = a11y::find_labelled(app_obj_.get(), "spin button", "Length");
        AtspiText *text = length ? atspi_accessible_get_text_iface(length.get()) : nullptr;
        if (!text) {
            *why = "Length offers no Text";
            return false;
        }
        const gint count = atspi_text_get_character_count(text, nullptr);
        for (int i = 0; i < SB_CALLS; ++i) {
            GError *err = nullptr;
            const double t0 = xdrive::monotonic_now();
            const gint n = atspi_text_get_character_count(text, &err);
            const double t = xdrive::monotonic_now() - t0;
            if (err || n != count) {
                *why = "GetCharacterCount failed: " + std::string(err ? err->message : "another count");
                g_clear_error(&err);
                g_object_unref(text);
                return false;
            }
            times->push_back(t);
        }
        g_object_unref(text);
        return true;
    }
};

std::string figure_text(const Measured &m, int f)
{
    if (m.median[f] < 0)
        return "none spoken";
    std::string t = f == SB_ROUND_TRIP ? fmt("%.3f ms", m.median[f] * 1e3) : fmt("%.0f ms", m.median[f] * 1e3);
    if (f != SB_ROUND_TRIP && m.spoken[f] < m.sent[f])
        t += " (" + std::to_string(m.spoken[f]) + "/" + std::to_string(m.sent[f]) + " spoken)";
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: speech_bench VIEWER GTK_PANEL (inside dbus-run-session)\n");
        return 2;
    }
    const char *session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) {
        std::fprintf(stderr, "speech_bench: run it inside dbus-run-session: it needs a session bus of its own\n");
        return 2;
    }
    const Panel panels[] = {{"program", argv[1], xdrive::PANEL_TITLE, xdrive::VIEWER_TITLE},
                            {"GTK", argv[2], GTK_PANEL_TITLE, GTK_PANEL_VIEWER_TITLE}};
    std::string why;
    xdrive::XServer server;
    xdrive::PrivateFolder bus_home; /* the accessibility bus's socket, the programs' home */
    xdrive::Child launcher;
    if (!bus_home.create("xdrive-a11y", &why) || !server.start(&why) || !server.start_window_manager(&why) ||
        !a11y::launch_a11y_bus(server, launcher, env(session, bus_home.path()), &why)) {
        std::fprintf(stderr, "speech_bench: %s\n", why.c_str());
        return 1;
    }
    int status = 0;
    for (int s = 0; s < SB_SCENES; ++s) {
        Measured m[2];
        bool ok[2];
        for (int p = 0; p < 2; ++p) {
            std::unique_ptr<Run> run(new Run(server, session, env(session, bus_home.path())));
            ok[p] = run->measure(panels[p], static_cast<Scene>(s), &m[p], &why);
            if (!ok[p]) {
                std::fprintf(stderr, "speech_bench: %s, %s: %s\n", panels[p].name, SCENE_NAMES[s], why.c_str());
                status = 1;
            }
        }
        for (int f = 0; f < SB_FIGURES; ++f) {
            std::string value = "program " + (ok[0] ? figure_text(m[0], f) : "failed") + ", GTK " +
                                (ok[1] ? figure_text(m[1], f) : "failed");
            const bool both = ok[0] && ok[1] && m[0].median[f] >= 0 && m[1].median[f] > 0;
            if (both) {
                /* met only with every key spoken: an unspoken one is missed, whatever the others did */
                const double ratio = m[0].median[f] / m[1].median[f];
                value += ": " + fmt("%.1f", ratio) + "× GTK's, " +
                         verdict(ratio <= SB_GOAL_RATIO && m[0].spoken[f] == m[0].sent[f]);
            }
            table_row(std::string(FIGURE_NAMES[f]) + ", " + SCENE_NAMES[s], value,
                      "≤ " + fmt("%.0f", SB_GOAL_RATIO) + "× GTK's");
        }
    }
    return status;
}
