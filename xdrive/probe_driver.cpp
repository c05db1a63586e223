/*
 * probe_driver: the viewer as shipped (same start-up, same main loop, real
 * windows), plus a probe that reports internal state on stderr for tests.
 *
 *   probe_driver [GLUT options]     arguments go to start_viewer as they are
 *
 * PROBE_SCENE in the environment, "key=value ..." with the state line's keys
 * of the scene (speed=0 paused=1), sets those fields once the program has
 * started, before its main loop: a test's scene without a trip through the
 * panel. Unknown keys are skipped. PROBE_EXTRA_ROW=1 adds one checkbox,
 * "Extra row", at the end of the panel before it first shows: a panel one row
 * taller than the program's.
 *
 * Stdout carries only the program's own start-up line. Every 50 ms a GLUT
 * timer writes one round of lines to stderr, each starting "PROBE ":
 *
 *   PROBE state seq=N frames=F idles=I tick=T seed=S seed_reciprocal=R step_angle=A direction=D
 *         paused=P object_type=O wireframe=W trails=L reverse=V double_ended=E
 *         length=N scale=F extrusion=F piece_size=F speed=F
 *         rot_x=F rot_z=F aspect=F anchor_x=X anchor_y=Y
 *       (one line; every round; seq counts rounds from 1; frames counts the
 *        viewer's frames the X server has put on the screen; idles counts the
 *        passes of the program's idle function, which animates; the other fields
 *        and their formats, which read back exactly, are listed once in
 *        scene_fields.h)
 *   PROBE rect LABEL|PART|X|Y|W|H
 *       where the toolkit last drew a control: panel-window pixels, origin top
 *       left; PART is main, down or up (a spinner's "-" and "+" buttons)
 *   PROBE focus panel|LABEL
 *       the control with the panel's keyboard focus (LABEL as below), or
 *       <none>; written once and again whenever it changes
 *   PROBE settled|S
 *       S is 1 while the panel is fitted and idle (only live values redraw
 *       it, each within its control's rect), 0 otherwise
 *   PROBE field LABEL|EDITING|TEXT
 *       a spinner's or edit field's text as the panel shows it (the user's
 *       text while EDITING is 1); TEXT runs to the end of the line
 *   PROBE depth bits=B written=N
 *       the viewer's depth buffer after its last frame: B bits per pixel, N
 *       pixels nearer than the clear depth 1, which only depth-tested drawing
 *       writes; only in rounds while paused (a still picture, to compare with
 *       a screenshot) with the window's size as in the round before (Mesa's
 *       software driver can crash reading a window that is being resized)
 *
 *   PROBE slow begin|WHERE   and later   PROBE slow end|WHERE
 *       with PROBE_SLOW_MS=N in the environment: after SIGUSR1 the next viewer
 *       frame (WHERE display), after SIGUSR2 the next round (WHERE round, which
 *       runs while the viewer is hidden too), sleeps N ms inside itself once,
 *       between the two lines: the program's thread busy, as with a slow frame
 *
 * LABEL is the control's label, or <radiogroup> / <separator> for controls
 * without one; only the first control with a given name (depth first, in the
 * order added, as glui_find_control finds it) is reported. Rect and field
 * lines are written once a control has been drawn and again whenever they
 * change, so the last line for a label is its current value. A round is one
 * write, after the state line; lines of other kinds may be added later, so
 * parsers skip what they do not know. probe.h beside this file parses all of this;
 * a test links the CMake target xdrive_probe, which also defines PROBE_DRIVER as
 * this program's path.
 *
 * Stderr is usually a pipe the test reads now and then: the driver widens it
 * to 1 MiB (about three minutes of rounds) so a test busy with input does not
 * stall the program. A test should still read it at least that often.
 */
#include "startup.h"
#include "viewer.h"

#include "control_panel.h"
#include "glui_keys.h"
#include "idle.h"
#include "scene_fields.h"
#include "scene_params.h"
#include "view_state.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

/* Probe pace and pipe room */
enum {
    PROBE_PERIOD_MS = 50,
    PROBE_PIPE_BYTES = 1 << 20
};

/* What the probe last reported per line key, the round counter, the viewer's frames on screen
 * and the passes of the program's idle function */
static std::map<std::string, std::string> g_reported;
static long g_round = 0;
static long g_frames = 0;
static long g_idles = 0;
/* The extra row's checkbox variable, PROBE_EXTRA_ROW */
static int g_extra_row = 0;

/* A busy program's thread on request (PROBE_SLOW_MS): how long, and where the next sleep is due */
enum { SLOW_IN_DISPLAY = 1, SLOW_IN_ROUND = 2 };
static long g_slow_ms = 0;
static volatile sig_atomic_t g_slow_due = 0; /* SLOW_IN_* bits, set by the signals */

static void on_slow_signal(int sig) { g_slow_due = g_slow_due | (sig == SIGUSR1 ? SLOW_IN_DISPLAY : SLOW_IN_ROUND); }

/* The sleep, when it is due where: written before and after, each line at once. */
static void maybe_slow(int where, const char *name)
{
    if (!(g_slow_due & where))
        return;
    g_slow_due = g_slow_due & ~where;
    const std::string begin = std::string("PROBE slow begin|") + name + "\n";
    const std::string end = std::string("PROBE slow end|") + name + "\n";
    if (write(STDERR_FILENO, begin.data(), begin.size()) < 0) {
        /* nobody reads */
    }
    timespec t = {g_slow_ms / 1000, (g_slow_ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
    if (write(STDERR_FILENO, end.data(), end.size()) < 0) {
        /* nobody reads */
    }
}

/* " key=value", the value in its field's format. */
template <class T> static void append_field(std::string &out, const char *key, const char *format, T value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    out += ' ';
    out += key;
    out += '=';
    out += text;
}

static void append_state(std::string &out)
{
    out += "PROBE state seq=" + std::to_string(g_round) + " frames=" + std::to_string(g_frames) +
           " idles=" + std::to_string(g_idles);
#define PROBE_APPEND_SCENE(key, member, type, format) append_field(out, #key, format, scene.member);
    SCENE_FIELDS(PROBE_APPEND_SCENE)
#undef PROBE_APPEND_SCENE
#define PROBE_APPEND_VIEW(name, type, format) append_field(out, #name, format, view.name);
    VIEW_FIELDS(PROBE_APPEND_VIEW)
#undef PROBE_APPEND_VIEW
    out += '\n';
}

/* The viewer's depth buffer as its last frame left it (a swap keeps depth). */
static void append_depth(std::string &out)
{
    static std::vector<float> depth; /* reused: the probe must not grow the heap round by round */
    static int last_w = -1, last_h = -1;
    const int previous = glutGetWindow();
    glutSetWindow(view.main_window);
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    const bool still = scene.paused && w == last_w && h == last_h;
    last_w = w;
    last_h = h;
    GLint bits = 0;
    long written = 0;
    if (still)
        glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (still && bits > 0 && w > 0 && h > 0) {
        depth.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        for (float d : depth)
            written += d < 1.0f;
    }
    if (previous > 0)
        glutSetWindow(previous);
    if (!still)
        return;
    char line[96];
    std::snprintf(line, sizeof line, "PROBE depth bits=%d written=%ld\n", bits, written);
    out += line;
}

/* Adds "PROBE kind key|value" when it differs from what was last reported. */
static void append_changed(std::string &out, const char *kind, const std::string &key,
                           const std::string &value)
{
    const std::string id = std::string(kind) + " " + key;
    auto it = g_reported.find(id);
    if (it != g_reported.end() && it->second == value)
        return;
    g_reported[id] = value;
    out += "PROBE " + id + "|" + value + "\n";
}

static std::string name_of(const GLUI_Control *c)
{
    if (!c->label().empty())
        return c->label();
    return c->kind() == GLUI_KIND_RADIOGROUP ? "<radiogroup>"
           : c->kind() == GLUI_KIND_SEPARATOR ? "<separator>"
                                              : "<unnamed>";
}

static void append_control(std::string &out, const GLUI_Control *c, std::map<std::string, bool> &seen)
{
    static const char *const PART_NAMES[GLUI_PART_COUNT] = {"main", "down", "up", "label"};
    const std::string name = name_of(c);
    if (c->kind() != GLUI_KIND_ROOT && !seen[name]) {
        seen[name] = true;
        bool drawn = false;
        for (int part = 0; part < GLUI_PART_COUNT; ++part) {
            int x, y, w, h;
            if (!c->rect(part, &x, &y, &w, &h))
                continue;
            drawn = true;
            char value[96];
            std::snprintf(value, sizeof value, "%d|%d|%d|%d", x, y, w, h);
            append_changed(out, "rect", name + "|" + PART_NAMES[part], value);
        }
        if (drawn && (c->kind() == GLUI_KIND_SPINNER || c->kind() == GLUI_KIND_EDITTEXT))
            append_changed(out, "field", name, std::string(c->editing() ? "1|" : "0|") + c->text());
    }
    for (const GLUI_Control *child : c->children())
        append_control(out, child, seen);
}

/* The viewer's own frame, counted once the server has it: the round trip makes
 * the swap's image reach the screen before the count says so. */
static void on_counted_display()
{
    maybe_slow(SLOW_IN_DISPLAY, "display");
    on_display();
    XSync(glXGetCurrentDisplay(), False);
    ++g_frames;
}

/* The program's idle function, counted. */
static void on_counted_idle()
{
    ++g_idles;
    on_idle();
}

/* One field from PROBE_SCENE's text, in its type. */
static void set_field(const char *text, int *v) { *v = static_cast<int>(std::strtol(text, nullptr, 10)); }
static void set_field(const char *text, float *v) { *v = std::strtof(text, nullptr); }
static void set_field(const char *text, double *v) { *v = std::strtod(text, nullptr); }

/* The scene fields PROBE_SCENE names, set. */
static void set_scene_from_environment()
{
    const char *text = std::getenv("PROBE_SCENE");
    if (!text)
        return;
    std::string word;
    for (const char *p = text;; ++p) {
        if (*p && *p != ' ') {
            word += *p;
            continue;
        }
        const size_t eq = word.find('=');
        if (eq != std::string::npos) {
            const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
#define PROBE_SET_SCENE(k, member, type, format)                                                                       \
    if (key == #k)                                                                                                     \
        set_field(value.c_str(), &scene.member);
            SCENE_FIELDS(PROBE_SET_SCENE)
#undef PROBE_SET_SCENE
        }
        word.clear();
        if (!*p)
            return;
    }
}

static void on_probe_timer(int)
{
    maybe_slow(SLOW_IN_ROUND, "round");
    ++g_round;
    std::string out;
    append_state(out);
    append_depth(out);
    if (panel) {
        std::map<std::string, bool> seen;
        append_control(out, panel->root(), seen);
        const GLUI_Control *focused = glui_focus(panel);
        append_changed(out, "focus", "panel", focused ? name_of(focused) : "<none>");
        out += std::string("PROBE settled|") + (glui_panel_settled(panel) ? "1" : "0") + "\n";
    }
    /* one write per round: no other output lands inside a line */
    if (write(STDERR_FILENO, out.data(), out.size()) < 0) {
        /* nobody reads: nothing to report to */
    }
    glutTimerFunc(PROBE_PERIOD_MS, on_probe_timer, 0);
}

int main(int argc, char **argv)
{
    fcntl(STDERR_FILENO, F_SETPIPE_SZ, PROBE_PIPE_BYTES); /* fails harmlessly on a terminal */
    if (const char *slow = std::getenv("PROBE_SLOW_MS")) {
        g_slow_ms = std::atol(slow);
        signal(SIGUSR1, on_slow_signal);
        signal(SIGUSR2, on_slow_signal);
    }
    start_viewer(argc, argv);
    set_scene_from_environment();
    if (panel && std::getenv("PROBE_EXTRA_ROW"))
        panel->add_checkbox_to_panel(nullptr, "Extra row", &g_extra_row);
    glutSetWindow(view.main_window);
    glutDisplayFunc(on_counted_display);
    GLUI_Master.set_glutIdleFunc(on_counted_idle);
    glutTimerFunc(PROBE_PERIOD_MS, on_probe_timer, 0);
    glutMainLoop();
    return 0;
}
