/*
 * A panel window with one control of each kind, for the X server tests.
 * Also opens a small main window that quits on Escape or "q", like the
 * viewer, so the tests can tell where keys went.
 *
 * Standard output, one line each:
 *   ready <panel window id> check <x> <y> <w> <h> float <x> <y> <w> <h>
 *         count <x> <y> <w> <h>
 *                 once the rects are known (panel window pixels)
 *   checkbox <value>   after each toggle
 *   float <text>       after each commit of the float field
 *   main key <code>    a key reached the main window (it then exits)
 */
#include "glui.h"
#include "glui_parse.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

/* Demo state: the bound variables and the controls whose rects are reported */
static int g_check = 0, g_radio = 0, g_spin = 5, g_count = 0;
static float g_float = 0.11f, g_spinf = 1.0f;
static GLUI *g_panel = nullptr;
static GLUI_Control *g_checkbox = nullptr, *g_field = nullptr, *g_counter = nullptr;
static bool g_ready = false;

enum { DEMO_ID_CHECK = 7, DEMO_ID_FLOAT = 8 };

static void on_control(int id)
{
    char text[GLUI_TEXT_MAX];
    if (id == DEMO_ID_CHECK) {
        std::printf("checkbox %d\n", g_check);
    } else if (id == DEMO_ID_FLOAT) {
        glui_format_float(g_float, text, sizeof text);
        std::printf("float %s\n", text);
    }
    std::fflush(stdout);
}

static void on_main_display()
{
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

static void on_main_key(unsigned char key, int, int)
{
    std::printf("main key %d\n", key);
    std::fflush(stdout);
    if (key == 27 || key == 'q')
        std::exit(0);
}

static void on_idle()
{
    ++g_count; /* a live value that changes all the time, like the viewer's tick count */
    g_panel->sync_live();
    int cx, cy, cw, ch, fx, fy, fw, fh, nx, ny, nw, nh;
    if (!g_ready && g_checkbox->rect(GLUI_PART_MAIN, &cx, &cy, &cw, &ch) &&
        g_field->rect(GLUI_PART_MAIN, &fx, &fy, &fw, &fh) &&
        g_counter->rect(GLUI_PART_MAIN, &nx, &ny, &nw, &nh)) {
        g_ready = true;
        std::printf("ready %d check %d %d %d %d float %d %d %d %d count %d %d %d %d\n",
                    g_panel->get_glut_window_id(), cx, cy, cw, ch, fx, fy, fw, fh, nx, ny, nw, nh);
        std::fflush(stdout);
    }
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
        std::printf("create_glui changed the current window\n");
    GLUI_Master.set_glutIdleFunc(on_idle);
    glutMainLoop();
    return 0;
}
