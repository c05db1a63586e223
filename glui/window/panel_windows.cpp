/*
 * The panel windows' table: each panel window made and added, with the class
 * every window of the program carries; found by its GLUT id or by its GLUI;
 * and whether one has settled.
 */
#include "glui.h"
#include "glui_a11y.h"
#include "glui_clipboard.h"
#include "glui_clock.h"
#include "glui_draw.h"
#include "glui_render.h"
#include "glui_wake.h"
#include "glui_window_layer.h"
#include "glui_x11.h"
#include "glui_x11_events.h"
#include "glui_x11_keys.h"
#include "glui_xsettings.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <imgui.h>

/* Sizes, in pixels */
enum {
    GLUI_START_W = 320, /* until the first frame has measured the controls */
    GLUI_START_H = 480
};

PanelWindows g_windows;

PanelWindow *panel_of_window(int window)
{
    for (int i = 0; i < g_windows.count; ++i)
        if (g_windows.panel[i].window == window)
            return &g_windows.panel[i];
    return nullptr;
}

PanelWindow *panel_of_glui(const GLUI *glui)
{
    for (int i = 0; i < g_windows.count; ++i)
        if (g_windows.panel[i].glui == glui)
            return &g_windows.panel[i];
    return nullptr;
}

bool glui_panel_settled(const GLUI *glui)
{
    const PanelWindow *p = panel_of_glui(glui);
    return p && p->placement.fit.w > 0 && !p->placement.fit.refitting && p->pacing.settle == 0 && !p->redraw.full &&
           glui_start_focus_done(&p->start_up.machine);
}

/* A window manager keeps the current window within what its GL draws. */
static void bound_current_window()
{
    int w, h;
    glui_render_gl_max_size(&w, &h);
    glui_x11_bound_current_window(w, h);
}

/* The X window of a GLUT window: its GLX drawable while it is current. The window
 * current before stays so; with none, this one does, its connection for the
 * desktop layer's calls that follow. */
static unsigned long x_window_of(int glut_window)
{
    const int previous = glutGetWindow();
    if (previous != glut_window)
        glutSetWindow(glut_window);
    const unsigned long w = glui_x11_current_window();
    if (previous > 0 && previous != glut_window)
        glutSetWindow(previous);
    return w;
}

static bool later(void (*fn)(int), int value)
{
    if (glutGet(GLUT_INIT_STATE) != 1)
        return false; /* GLUT has begun to end */
    glutTimerFunc(0, fn, value);
    return true;
}

/* What the desktop layer asks of GLUT */
static const GLUI_X11WindowLayer GLUI_GLUT_FOR_DESKTOP = {x_window_of, later};

int glui_window_make(GLUI *glui, const char *name, int x, int y)
{
    if (g_windows.count == GLUI_MAX_WINDOWS)
        return 0;
    glui_x11_use_window_layer(&GLUI_GLUT_FOR_DESKTOP);
    int previous = glutGetWindow();
    ImGuiContext *previous_ctx = ImGui::GetCurrentContext();
    /* the program's settings for its own windows are put back afterwards */
    int mode = glutGet(GLUT_INIT_DISPLAY_MODE);
    int init_x = glutGet(GLUT_INIT_WINDOW_X), init_y = glutGet(GLUT_INIT_WINDOW_Y);
    int init_w = glutGet(GLUT_INIT_WINDOW_WIDTH), init_h = glutGet(GLUT_INIT_WINDOW_HEIGHT);

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(GLUI_START_W, GLUI_START_H);
    listen_for_redraws();
    PanelWindow *p = &g_windows.panel[g_windows.count++];
    *p = PanelWindow();
    p->glui = glui;
    p->placement.asked_x = x;
    p->placement.asked_y = y;
    p->pacing.last_pass = glui_seconds();
    const unsigned long keeper_x = previous > 0 ? glui_x11_current_window() : 0;
    p->window = glutCreateWindow(name);
    /* before anything reads the connection: a key typed into the panel the moment a
     * window manager focuses it is taken as the converters read it */
    glui_x11_events_guard();
    start_focus_forward(p, keeper_x);
    glui_x11_name_current_window();
    bound_current_window();
    p->lost_slot = glui_x11_losable_current_window();
    glui_x11_guard_ending();
    start_focus_run(p, previous);
    focus_watch_start(p, p->start_up.forwarding ? keeper_x : 0); /* the keeper's keys end the forwarding */
    glutSetWindow(p->window);
    glui_x11_bind_left_tab();
    glui_x11_keys_watch(glui_x11_current_window());
    /* the program's window before the panel outlives it: wake-ups go there */
    glui_wake_start(glui_x11_display_name(), keeper_x ? keeper_x : glui_x11_current_window());
    if (const GLUI_Clipboard *x = glui_clipboard_start(glui_x11_display_name(), glui_x11_current_window()))
        glui_set_clipboard(x);
    glui_xsettings_start(glui_x11_display_name(), on_settings_changed);
    /* sizes follow the desktop's DPI; the first frame fits the window to its controls */
    const float scale = desktop_scale();
    const int start_w = static_cast<int>(GLUI_START_W * scale), start_h = static_cast<int>(GLUI_START_H * scale);
    if (scale != 1.0f)
        glutReshapeWindow(start_w, start_h);
    p->redraw.full = true;
    p->redraw.can_copy = glui_x11_find_copy_rect();
    glui_panel_state_init(&p->state, glui, scale);
    make_context(p, scale, start_w, start_h);
    register_panel_callbacks();

    glutInitDisplayMode(static_cast<unsigned int>(mode));
    glutInitWindowPosition(init_x, init_y);
    glutInitWindowSize(init_w, init_h);
    if (previous_ctx)
        ImGui::SetCurrentContext(previous_ctx);
    if (previous > 0)
        glutSetWindow(previous);
    glui_a11y_add_panel(glui, p->window, p->lost_slot);
    return p->window;
}

void glui_window_set_class(const char *instance, const char *class_name)
{
    glui_x11_set_class(instance, class_name);
    bound_current_window();
    glui_a11y_set_app_name(instance);
    glui_x11_use_window_layer(&GLUI_GLUT_FOR_DESKTOP);
    glui_x11_events_guard(); /* the program's first window: what the server says of it counts from now */
}
