/*
 * A panel window with one control of each kind, for the X server tests.
 * Also opens a small main window that quits on Escape or "q", like the
 * viewer, so the tests can tell where keys went, and adds a line of text
 * to the end of the panel on "a", so the panel outgrows its window. "c"
 * stops Count at COUNT_STOPPED, changed just after a panel frame (so its
 * redraw has to wait for its slot), and a second "c" lets it count on.
 *
 * Reports on stderr in the probe driver's line format (xdrive/probe.h
 * parses them), each line written whole:
 *   PROBE rect LABEL|main|X|Y|W|H   where Check, Float: and Count: were drawn,
 *                                   panel-window pixels; again when they move
 *   PROBE settled|S                 S 1 once the panel is fitted and idle (only
 *                                   its live Count field redraws), 0 when not
 *   PROBE event checkbox|V          after each toggle
 *   PROBE event float|TEXT          after each commit of the float field
 *   PROBE event main_key|CODE       a key reached the main window (q and Escape end it)
 *   PROBE event added|N             N lines added by "a" so far
 *   PROBE event counting|C          C 0 once "c" stopped Count, 1 once it counts again
 *   PROBE event window_changed|1    create_glui left another window current
 * The last line of a kind is its current value.
 */
#include "glui.h"
#include "glui_parse.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

/* Demo state: the bound variables, the controls whose rects are reported, what was reported */
static int g_check = 0, g_radio = 0, g_spin = 5, g_count = 0;
static float g_float = 0.11f, g_spinf = 1.0f;
static GLUI *g_panel = nullptr;
static GLUI_Control *g_checkbox = nullptr, *g_field = nullptr, *g_counter = nullptr;
static std::map<std::string, std::string> g_reported;
static int g_added = 0;
/* Count's run: ticking, or to stop at the next idle, after the frame "c" asked for */
enum { COUNT_STOPPED = 1000000 };
static bool g_counting = true, g_stop_pending = false;

enum { DEMO_ID_CHECK = 7, DEMO_ID_FLOAT = 8 };

/* One "PROBE " line in one write, so nothing else lands inside it. */
static void report(const char *format, ...)
{
    char line[256] = "PROBE ";
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line + 6, sizeof line - 7, format, args);
    va_end(args);
    n = n < 0 ? 0 : (n > static_cast<int>(sizeof line) - 8 ? static_cast<int>(sizeof line) - 8 : n);
    line[6 + n] = '\n';
    if (write(STDERR_FILENO, line, static_cast<size_t>(7 + n)) < 0) {
        /* nobody reads: nothing to report to */
    }
}

/* A "key|value" line only when the value differs from the last one reported. */
static void report_changed(const std::string &key, const std::string &value)
{
    auto it = g_reported.find(key);
    if (it != g_reported.end() && it->second == value)
        return;
    g_reported[key] = value;
    report("%s|%s", key.c_str(), value.c_str());
}

static void report_rect(const GLUI_Control *c)
{
    int x, y, w, h;
    if (!c->rect(GLUI_PART_MAIN, &x, &y, &w, &h))
        return;
    report_changed("rect " + c->label() + "|main",
                   std::to_string(x) + "|" + std::to_string(y) + "|" + std::to_string(w) + "|" + std::to_string(h));
}

static void on_control(int id)
{
    char text[GLUI_TEXT_MAX];
    if (id == DEMO_ID_CHECK) {
        report("event checkbox|%d", g_check);
    } else if (id == DEMO_ID_FLOAT) {
        glui_format_float(g_float, text, sizeof text);
        report("event float|%s", text);
    }
}

static void on_main_display()
{
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

static void on_main_key(unsigned char key, int, int)
{
    report("event main_key|%d", key);
    if (key == 27 || key == 'q')
        std::exit(0);
    if (key == 'c') {
        if (g_counting && !g_stop_pending) {
            g_stop_pending = true;
            g_panel->request_redisplay(); /* drawn before the next idle */
        } else {
            g_counting = true;
            report("event counting|1");
        }
    }
    if (key == 'a') {
        g_panel->add_statictext("Added line");
        report("event added|%d", ++g_added);
    }
}

static void on_idle()
{
    if (g_stop_pending) {
        g_count = COUNT_STOPPED; /* within the live values' slot after the frame just drawn */
        g_stop_pending = g_counting = false;
        report("event counting|0");
    } else if (g_counting) {
        ++g_count; /* a live value that changes all the time, like the viewer's tick count */
    }
    g_panel->sync_live();
    for (const GLUI_Control *c : {g_checkbox, g_field, g_counter})
        report_rect(c);
    const bool settled = glui_panel_settled(g_panel);
    if (settled && g_reported["settled"] != "1") {
        /* the round trip puts the last whole frame on the screen before the line says so */
        glutSetWindow(g_panel->get_glut_window_id());
        XSync(glXGetCurrentDisplay(), False);
    }
    report_changed("settled", settled ? "1" : "0");
    usleep(2000); /* 2 ms: the demo has no frames of its own to pace it */
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(10, 10);
    glutInitWindowSize(160, 120);
    int main_window = glutCreateWindow("glui demo main");
    glutDisplayFunc(on_main_display);
    glutKeyboardFunc(on_main_key);

    g_panel = GLUI_Master.create_glui("glui demo", 0, 300, 120);
    g_panel->add_statictext("Demo panel");
    GLUI_Panel *p = g_panel->add_panel("Controls");
    GLUI_RadioGroup *r = g_panel->add_radiogroup_to_panel(g_panel->add_panel_to_panel(p, "Choice"),
                                                          &g_radio, 4, on_control);
    g_panel->add_radiobutton_to_group(r, "One");
    g_panel->add_radiobutton_to_group(r, "Two");
    g_checkbox = g_panel->add_checkbox_to_panel(p, "Check", &g_check, DEMO_ID_CHECK, on_control);
    g_panel->add_spinner_to_panel(p, "Int spin:", GLUI_SPINNER_INT, &g_spin)->set_int_limits(0, 100);
    g_panel->add_spinner_to_panel(p, "Float spin:", GLUI_SPINNER_FLOAT, &g_spinf)
        ->set_float_limits(0.0f, 10.0f);
    g_panel->add_separator_to_panel(p);
    g_field = g_panel->add_edittext_to_panel(p, "Float:", GLUI_EDITTEXT_FLOAT, &g_float,
                                             DEMO_ID_FLOAT, on_control);
    g_counter = g_panel->add_edittext("Count:", GLUI_EDITTEXT_INT, &g_count);
    g_counter->disable();
    g_panel->add_button("Quit", 0, std::exit);
    g_panel->set_main_gfx_window(main_window);
    if (glutGetWindow() != main_window)
        report("event window_changed|1");
    GLUI_Master.set_glutIdleFunc(on_idle);
    glutMainLoop();
    return 0;
}
