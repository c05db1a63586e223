/*
 * Panel windows and the idle loop, with GLUT: every panel is a top-level
 * GLUT window with its own GL and ImGui contexts. Every input event gets a
 * widget pass of its own, in order. It draws only when something in it
 * changed: on input as soon as the events that came together are taken
 * (plus a few frames for ImGui to settle hover and focus), at most 30 times
 * a second for synced live values.
 */
#include "glui.h"
#include "glui_a11y.h"
#include "glui_clipboard.h"
#include "glui_clock.h"
#include "glui_damage.h"
#include "glui_draw.h"
#include "glui_render.h"
#include "glui_start_focus.h"
#include "glui_wake.h"
#include "glui_window.h"
#include "glui_x11.h"
#include "glui_xsettings.h"
#include "glui_x11_events.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <imgui.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Counts */
enum { GLUI_MAX_WINDOWS = 8 };
/* Drawing pace, in frames */
enum { GLUI_SETTLE_FRAMES = 3 /* frames after input for hover and focus to settle */ };
/* Sizes, in pixels */
enum {
    GLUI_START_W = 320, /* until the first frame has measured the controls */
    GLUI_START_H = 480,
    GLUI_DAMAGE_MARGIN = 2 /* around a changed control's rect: frame borders */
};
/* Waits, in milliseconds, and counts of them */
enum {
    GLUI_FOCUS_POLL_MS = 100,    /* how often the focus is checked while a field is edited */
    GLUI_A11Y_REST_POLL_MS = 100 /* how often a resting program answers the accessibility bus */
};
static const double GLUI_LIVE_PERIOD = 1.0 / 30.0; /* seconds between frames for live values */
static const float GLUI_LEAST_STEP = 1e-6f;   /* seconds: ImGui's clock must move at every pass */

/* When a panel draws: at once after input and for the frames that settle it,
 * at most once a GLUI_LIVE_PERIOD for synced live values */
struct PanelPacing {
    int settle;          /* frames still to draw after input */
    bool live_pending;   /* a synced value waits for its slot */
    double last_frame;   /* monotonic seconds when the last frame was drawn */
    double last_pass;    /* monotonic seconds of the last widget pass, drawn or not */
    bool answer_owed;    /* input changed the panel since it was last drawn */
};

/* What the next frame redraws: the whole window, or only the damaged rect
 * copied to the screen when that is safe */
struct PanelRedraw {
    GLUI_Damage damage;  /* live values changed since the last frame */
    bool full;           /* the next frame must draw the whole window */
    bool unobscured;     /* wholly visible: no expose can come, partial frames are safe */
    int margin;          /* GLUI_DAMAGE_MARGIN at the display's DPI scale, pixels */
    bool can_copy;       /* a rect can be copied to the screen: else every frame is whole */
};

/* The pointer over the panel, placed by the last frame's rects */
struct PanelPointer {
    const GLUI_Control *hover; /* control under the pointer */
    int hover_part;
    bool touched;        /* the user has clicked in the window or moved the pointer over it */
};

/* Where the window lies and how large: asked for, fitted to its controls at the
 * desktop's scale, kept on the screen */
struct PanelPlacement {
    int asked_x, asked_y; /* where the program asked for the window, screen pixels */
    bool placed;         /* the first fit has kept the window on the screen */
    GLUI_Fit fit;
    float scale;         /* the desktop's DPI scale the context was made for */
};

/* An edit ends when the X input focus leaves the window: asked every
 * GLUI_FOCUS_POLL_MS while one of its controls has the keyboard focus */
struct PanelFocusWatch {
    bool control_focused; /* the last frame had a control with the keyboard focus */
    bool check_queued;   /* a focus check is queued */
};

/* The panel's appearing without taking the focus from the program's other window */
struct PanelStartUp {
    int keeper;          /* GLUT window that keeps the focus while the panel appears */
    GLUI_StartFocus machine; /* the steps, glui_start_focus.h */
};

/* One panel window: its GLUT and ImGui halves and each job's record */
struct PanelWindow {
    GLUI *glui;
    int window;          /* GLUT id */
    int lost_slot;       /* its slot for glui_x11_lost: whether another client destroyed it */
    ImGuiContext *ctx;
    PanelPacing pacing;
    PanelRedraw redraw;
    PanelPointer pointer;
    PanelPlacement placement;
    PanelFocusWatch focus_watch;
    PanelStartUp start_up;
};

/* Every panel window, the program's idle function behind the toolkit's, and
 * the rest: while the main window cannot be seen no idle function is set, and
 * GLUT blocks on the X connection until an event comes or a timer is due */
struct PanelWindows {
    PanelWindow panel[GLUI_MAX_WINDOWS];
    int count;
    void (*idle)();
    int watched;  /* GLUT id of the main window whose visibility is watched */
    bool resting; /* the idle function is withheld */
};
static PanelWindows g_windows;

static PanelWindow *panel_of_window(int window)
{
    for (int i = 0; i < g_windows.count; ++i)
        if (g_windows.panel[i].window == window)
            return &g_windows.panel[i];
    return nullptr;
}

static PanelWindow *panel_of_glui(const GLUI *glui)
{
    for (int i = 0; i < g_windows.count; ++i)
        if (g_windows.panel[i].glui == glui)
            return &g_windows.panel[i];
    return nullptr;
}

/* The panel a GLUT callback is for, with its ImGui context made current. */
static PanelWindow *enter_panel()
{
    PanelWindow *p = panel_of_window(glutGetWindow());
    if (!p || glui_x11_lost(p->lost_slot))
        return nullptr; /* destroyed by another client: nothing to draw on */
    ImGui::SetCurrentContext(p->ctx);
    return p;
}

/* Input arrived: draw now and for the frames ImGui needs to settle. */
static void redraw_after_input(PanelWindow *p)
{
    p->pacing.settle = GLUI_SETTLE_FRAMES;
    p->redraw.full = true;
    glutPostWindowRedisplay(p->window);
}

/* Keeps a rect inside a w x h window; false if nothing is left. */
static bool clamp_rect(int r[4], int w, int h)
{
    int x0 = r[0] > 0 ? r[0] : 0, y0 = r[1] > 0 ? r[1] : 0;
    int x1 = r[0] + r[2] < w ? r[0] + r[2] : w, y1 = r[1] + r[3] < h ? r[1] + r[3] : h;
    r[0] = x0;
    r[1] = y0;
    r[2] = x1 - x0;
    r[3] = y1 - y0;
    return r[2] > 0 && r[3] > 0;
}

/* ---- an edit is never left pending when the focus goes elsewhere ---- */

/* A field being edited commits, as Tab would, and the panel draws it. */
static void end_editing(PanelWindow *p)
{
    ImGui::SetCurrentContext(p->ctx);
    if (glui_end_editing(p->glui))
        redraw_after_input(p);
}

static void watch_focus(PanelWindow *p);

static void on_focus_check(int index)
{
    PanelWindow *p = &g_windows.panel[index];
    p->focus_watch.check_queued = false;
    if (glui_x11_lost(p->lost_slot))
        return;
    if (glui_x11_input_focus(p->window) == GLUI_INPUT_FOCUS_ELSEWHERE)
        end_editing(p);
    else if (p->focus_watch.control_focused)
        watch_focus(p); /* nothing on the panel changed: no frame */
}

/* The start-up focus's next step (glui_start_focus.h), on a timer once the panel draws. */
static void on_start_focus_step(int index)
{
    PanelWindow *p = &g_windows.panel[index];
    const int wait_ms =
        glui_x11_start_focus_step(&p->start_up.machine, p->window, p->start_up.keeper, p->pointer.touched, glui_x11_lost(p->lost_slot));
    if (wait_ms >= 0)
        glutTimerFunc(static_cast<unsigned int>(wait_ms), on_start_focus_step, index);
    else
        glui_x11_events_mark_user_time();
}

static void watch_focus(PanelWindow *p)
{
    if (p->focus_watch.check_queued)
        return;
    p->focus_watch.check_queued = true;
    glutTimerFunc(GLUI_FOCUS_POLL_MS, on_focus_check, static_cast<int>(p - g_windows.panel));
}

/* ---- the panel window's GLUT callbacks ---- */

/* ImGui's clock, for double clicks and held buttons: the time since p's last pass. */
static void set_time_step(PanelWindow *p)
{
    const double now = glui_seconds();
    const double step = now - p->pacing.last_pass;
    ImGui::GetIO().DeltaTime = step > GLUI_LEAST_STEP ? static_cast<float>(step) : GLUI_LEAST_STEP;
    p->pacing.last_pass = now;
}

/* The panel's widgets, drawn: just the rect of the values sync_live changed
 * when that is all that happened and safe, else the whole window, w x h. */
static void draw_and_present(PanelWindow *p, GLUI_Frame *frame, int w, int h)
{
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    glui_render_new_frame();
    set_time_step(p);
    ImGui::NewFrame();
    glui_draw_frame(p->glui, frame);
    ImGui::Render();
    int damage[4];
    bool partial = glui_frame_partial(glui_damage_take(&p->redraw.damage, damage), p->redraw.full, p->redraw.can_copy,
                                      p->redraw.unobscured, p->placement.fit);
    if (partial) {
        const int margin = p->redraw.margin;
        damage[0] -= margin;
        damage[1] -= margin;
        damage[2] += 2 * margin;
        damage[3] += 2 * margin;
        partial = clamp_rect(damage, w, h);
    }
    glui_render_present(ImGui::GetDrawData(), w, h, partial ? damage : nullptr);
}

/* The lower of v and most, and no less than least. */
static int clamp_int(int v, int least, int most)
{
    v = v < most ? v : most;
    return v > least ? v : least;
}

/*
 * The window's size for controls of content_w x content_h: as large as they
 * are, at most the work area (less the window manager's frame), so the panel
 * scrolls rather than runs off the screen. The first time, a window that would
 * leave the work area moves just inside it, and goes above the program's other
 * window it may now cover.
 */
static void fit_on_screen(PanelWindow *p, int content_w, int content_h, int *w, int *h)
{
    int area[4], frame[4];
    glui_x11_work_area(area);
    glui_x11_frame_extents(frame);
    const int frame_w = frame[0] + frame[1], frame_h = frame[2] + frame[3];
    *w = area[2] > 0 ? clamp_int(content_w, 1, area[2] - frame_w) : content_w;
    *h = area[3] > 0 ? clamp_int(content_h, 1, area[3] - frame_h) : content_h;
    if (p->placement.placed || area[2] <= 0 || area[3] <= 0)
        return;
    p->placement.placed = true;
    /* the asked position is the frame's corner (ICCCM, north-west gravity) */
    const int x = clamp_int(p->placement.asked_x, area[0], area[0] + area[2] - (*w + frame_w));
    const int y = clamp_int(p->placement.asked_y, area[1], area[1] + area[3] - (*h + frame_h));
    if (x == p->placement.asked_x && y == p->placement.asked_y && *w == content_w && *h == content_h)
        return;
    glutPositionWindow(x, y);
    glui_x11_raise();
}

/* After a frame drawn in a window_w x window_h window: fit the window to its
 * controls, and ask for the frames still owed to settling input or a held spinner button. */
static void refit_and_settle(PanelWindow *p, const GLUI_Frame &frame, int window_w, int window_h)
{
    /* the window is as large as its controls, within the work area */
    if (frame.content_w != p->placement.fit.w || frame.content_h != p->placement.fit.h) {
        int w, h;
        fit_on_screen(p, frame.content_w, frame.content_h, &w, &h);
        glui_fit_after_frame(&p->placement.fit, frame.content_w, frame.content_h, w, h, window_w, window_h);
        glutReshapeWindow(w, h);
        p->pacing.settle = GLUI_SETTLE_FRAMES;
    }
    p->focus_watch.control_focused = frame.control_focused;
    if (frame.control_focused)
        watch_focus(p);
    if (p->pacing.settle > 0 || frame.busy) {
        p->redraw.full = true;
        if (p->pacing.settle > 0)
            --p->pacing.settle;
        glutPostRedisplay();
    }
}

/* A frame of the current window, p's. */
static void draw_panel(PanelWindow *p)
{
    p->pacing.last_frame = glui_seconds();
    p->pacing.live_pending = false;
    p->pacing.answer_owed = false;
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    if (w <= 0 || h <= 0 || glui_x11_lost(p->lost_slot))
        return; /* destroyed meanwhile by another client */
    GLUI_Frame frame;
    draw_and_present(p, &frame, w, h);
    p->redraw.full = false;
    refit_and_settle(p, frame, w, h);
}

static void on_panel_display()
{
    PanelWindow *p = enter_panel();
    if (p)
        draw_panel(p);
}

static void on_panel_status(int state)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    /* while partly covered, any frame may follow an expose: draw them whole */
    p->redraw.unobscured = state == GLUT_FULLY_RETAINED;
    redraw_after_input(p);
}

static void on_panel_reshape(int w, int h)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    glui_fit_reshaped(&p->placement.fit);
    redraw_after_input(p);
}

/* The backend updates ctrl, shift and alt only in its key callbacks, with a
 * function of its own we cannot call, and not for the toolkit's keys, which
 * it never sees; its mouse callback leaves them stale, and a ctrl-click on a
 * spinner button steps fast. So every input callback copies them. */
static void set_modifiers()
{
    int mods = glutGetModifiers(); /* valid in input callbacks only */
    ImGuiIO &io = ImGui::GetIO();
    io.KeyCtrl = (mods & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (mods & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (mods & GLUT_ACTIVE_ALT) != 0;
}

/*
 * The one way input reaches the widgets: every event, already in ImGuiIO,
 * gets a widget pass of its own, in the order the events came, so none is
 * sampled, merged or dropped however slow the frames are. key: the toolkit's
 * key the event pressed.
 */
static void input_pass(PanelWindow *p, const GLUI_KeyPress *key)
{
    set_time_step(p);
    GLUI_Frame frame;
    glui_input_pass(p->glui, &frame, key);
    p->focus_watch.control_focused = frame.control_focused;
    if (frame.control_focused)
        watch_focus(p);
}

/* The panel shows what input changed before GLUT draws the program's other
 * windows: drawn now, once the events that came together are all taken. */
static void answer_input(PanelWindow *p, bool changed)
{
    if (changed) {
        p->pacing.answer_owed = true;
        p->pacing.settle = GLUI_SETTLE_FRAMES;
        p->redraw.full = true;
    }
    if (!p->pacing.answer_owed)
        return;
    if (glui_x11_events_queued())
        glutPostWindowRedisplay(p->window);
    else
        draw_panel(p);
}

/* A panel that has the keyboard or a click again after losing the focus gives
 * the focus back to the control that had it, before the event acts. */
static void give_focus_back(PanelWindow *p)
{
    if (glui_focus_return(p->glui))
        input_pass(p, nullptr);
}

static void on_panel_mouse(int button, int state, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    p->pointer.touched = true;
    if (state == GLUT_DOWN)
        give_focus_back(p);
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void on_panel_wheel(int wheel, int direction, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void on_panel_motion(int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_MotionFunc(x, y);
    input_pass(p, nullptr);
    answer_input(p, true); /* a drag: the active widget follows */
}

static void on_panel_passive_motion(int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_MotionFunc(x, y);
    p->pointer.touched = true;
    input_pass(p, nullptr);
    /* draw only when the pointer moved onto another control (hover highlight) */
    int part = 0;
    const GLUI_Control *c = glui_hit(p->glui, x, y, &part);
    const bool moved_on = c != p->pointer.hover || part != p->pointer.hover_part;
    p->pointer.hover = c;
    p->pointer.hover_part = part;
    answer_input(p, moved_on);
}

static void on_panel_entry(int state)
{
    PanelWindow *p = enter_panel();
    if (!p || state != GLUT_LEFT)
        return;
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); /* no hover once the pointer left */
    p->pointer.hover = nullptr;
    /* where keys follow the pointer, they went with it: the typed value takes effect;
     * where a click moves the focus, the panel still has it and the edit goes on. X is
     * asked only then: while a window manager frames the windows, a walk up to the frame
     * could meet one just destroyed */
    if (p->focus_watch.control_focused && glui_x11_input_focus(p->window) != GLUI_INPUT_FOCUS_HERE)
        end_editing(p);
    redraw_after_input(p);
}

/* A key press: the toolkit's keys act in the event's pass, the text editor's
 * go to ImGui through the backend (some both, as the table says). */
static void key_down(PanelWindow *p, const GLUI_GlutKey *k)
{
    const int mods = glutGetModifiers();
    const GLUI_KeyPress press{k ? k->key : 0,
                              (mods & GLUT_ACTIVE_SHIFT ? GLUI_MOD_SHIFT : 0) | (mods & GLUT_ACTIVE_CTRL ? GLUI_MOD_CTRL : 0)};
    input_pass(p, k ? &press : nullptr);
    answer_input(p, true);
}

static void on_panel_key(unsigned char key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    give_focus_back(p);
    const GLUI_GlutKey *k = glui_key_of_glut(key, false);
    if (!k || k->text_too)
        ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    key_down(p, k);
}

static void on_panel_special(int key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    give_focus_back(p);
    const GLUI_GlutKey *k = glui_key_of_glut(key, true);
    if (!k || k->text_too)
        ImGui_ImplGLUT_SpecialFunc(key, x, y);
    key_down(p, k);
}

/* A key release, by the backend's function for its kind of key. */
static void key_up(void (*backend)(int key, int x, int y), int key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    backend(key, x, y);
    input_pass(p, nullptr);
    answer_input(p, true);
}

static void keyboard_up(int key, int x, int y) { ImGui_ImplGLUT_KeyboardUpFunc(static_cast<unsigned char>(key), x, y); }
static void on_panel_key_up(unsigned char key, int x, int y) { key_up(keyboard_up, key, x, y); }
static void on_panel_special_up(int key, int x, int y) { key_up(ImGui_ImplGLUT_SpecialUpFunc, key, x, y); }

/* Every callback of a panel window; closing it is left to GLUT's default (exit). */
static void register_panel_callbacks()
{
    glutDisplayFunc(on_panel_display);
    glutReshapeFunc(on_panel_reshape);
    glutWindowStatusFunc(on_panel_status);
    glutMouseFunc(on_panel_mouse);
    glutMouseWheelFunc(on_panel_wheel);
    glutMotionFunc(on_panel_motion);
    glutPassiveMotionFunc(on_panel_passive_motion);
    glutEntryFunc(on_panel_entry);
    glutKeyboardFunc(on_panel_key);
    glutKeyboardUpFunc(on_panel_key_up);
    glutSpecialFunc(on_panel_special);
    glutSpecialUpFunc(on_panel_special_up);
}

/* ---- the desktop's settings ---- */

/* The panels' scale: the XSETTINGS manager's Xft/DPI over the Xft.dpi resource, as in GTK. */
static float desktop_scale()
{
    const float scale = glui_scale_for_dpi(glui_xsettings().dpi);
    return scale > 0.0f ? scale : glui_x11_dpi_scale();
}

/* The current context's double clicks as the desktop sets them, else ImGui's own. */
static void follow_double_click()
{
    const GLUI_DesktopSettings &s = glui_xsettings();
    ImGuiIO &io = ImGui::GetIO();
    const ImGuiIO defaults;
    io.MouseDoubleClickTime = s.double_click_ms > 0 ? s.double_click_ms / 1000.0f : defaults.MouseDoubleClickTime;
    io.MouseDoubleClickMaxDist = s.double_click_px >= 0 ? static_cast<float>(s.double_click_px)
                                                        : defaults.MouseDoubleClickMaxDist;
}

/* A context for p's window at scale, with both backends, current. */
static void make_context(PanelWindow *p, float scale, int w, int h)
{
    p->placement.scale = scale;
    p->redraw.margin = static_cast<int>(std::ceil(GLUI_DAMAGE_MARGIN * scale));
    p->ctx = glui_new_context(scale);
    ImGui::SetCurrentContext(p->ctx);
    ImGui_ImplGLUT_Init();
    glui_render_init();
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    follow_double_click();
}

/* p drawn at another scale: a new context (fonts are rasterised at their size),
 * the window refitted by the next frame. An edit under way commits, as when the
 * focus goes; the focus comes back with the next key. */
static void rescale(PanelWindow *p, float scale)
{
    glutSetWindow(p->window); /* its GL context: the font texture goes with the old one */
    ImGui::SetCurrentContext(p->ctx);
    glui_end_editing(p->glui);
    glui_render_shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext(p->ctx);
    make_context(p, scale, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

/* The XSETTINGS manager or its settings changed: every panel follows. */
static void on_settings_changed()
{
    const int previous = glutGetWindow();
    const float scale = desktop_scale();
    for (int i = 0; i < g_windows.count; ++i) {
        PanelWindow *p = &g_windows.panel[i];
        if (glui_x11_lost(p->lost_slot))
            continue;
        if (scale != p->placement.scale)
            rescale(p, scale);
        ImGui::SetCurrentContext(p->ctx);
        follow_double_click();
        redraw_after_input(p);
    }
    if (previous > 0)
        glutSetWindow(previous);
}

bool glui_panel_settled(const GLUI *glui)
{
    const PanelWindow *p = panel_of_glui(glui);
    return p && p->placement.fit.w > 0 && !p->placement.fit.refitting && p->pacing.settle == 0 && !p->redraw.full &&
           glui_start_focus_done(&p->start_up.machine);
}

bool glui_window_lost(const GLUI *glui)
{
    const PanelWindow *p = panel_of_glui(glui);
    return !p || glui_x11_lost(p->lost_slot);
}

/* ---- what the controls layer calls ---- */

int glui_window_make(GLUI *glui, const char *name, int x, int y)
{
    if (g_windows.count == GLUI_MAX_WINDOWS)
        return 0;
    int previous = glutGetWindow();
    ImGuiContext *previous_ctx = ImGui::GetCurrentContext();
    /* the program's settings for its own windows are put back afterwards */
    int mode = glutGet(GLUT_INIT_DISPLAY_MODE);
    int init_x = glutGet(GLUT_INIT_WINDOW_X), init_y = glutGet(GLUT_INIT_WINDOW_Y);
    int init_w = glutGet(GLUT_INIT_WINDOW_WIDTH), init_h = glutGet(GLUT_INIT_WINDOW_HEIGHT);

    /* the program's window before the panel outlives it: wake-ups go there */
    const unsigned long before = previous > 0 ? glui_x11_current_window() : 0;
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(GLUI_START_W, GLUI_START_H);
    PanelWindow *p = &g_windows.panel[g_windows.count++];
    *p = PanelWindow();
    p->glui = glui;
    p->placement.asked_x = x;
    p->placement.asked_y = y;
    p->pacing.last_pass = glui_seconds();
    p->window = glutCreateWindow(name);
    glui_x11_name_current_window();
    p->lost_slot = glui_x11_losable_current_window();
    glui_x11_guard_ending();
    p->start_up.keeper = previous;
    /* withdrawn and mapped again before its first frame: nothing of it flickers */
    const int index = static_cast<int>(p - g_windows.panel);
    glui_x11_start_focus_begin(&p->start_up.machine, previous > 0);
    int wait_ms = 0;
    while (glui_start_focus_appearing(&p->start_up.machine) && wait_ms >= 0) {
        wait_ms = glui_x11_start_focus_step(&p->start_up.machine, p->window, p->start_up.keeper, false, glui_x11_lost(p->lost_slot));
        if (glui_start_focus_appearing(&p->start_up.machine))
            glui_sleep_ms(wait_ms); /* only round trips meanwhile: the events they queue stay for GLUT */
    }
    if (!glui_start_focus_done(&p->start_up.machine))
        glutTimerFunc(static_cast<unsigned int>(wait_ms), on_start_focus_step, index);
    else
        glui_x11_events_mark_user_time();
    glutSetWindow(p->window);
    glui_x11_bind_left_tab();
    glui_x11_events_guard();
    glui_wake_start(glui_x11_display_name(), before ? before : glui_x11_current_window());
    glui_clipboard_start(glui_x11_display_name(), glui_x11_current_window());
    glui_xsettings_start(glui_x11_display_name(), on_settings_changed);
    /* sizes follow the desktop's DPI; the first frame fits the window to its controls */
    const float scale = desktop_scale();
    const int start_w = static_cast<int>(GLUI_START_W * scale), start_h = static_cast<int>(GLUI_START_H * scale);
    if (scale != 1.0f)
        glutReshapeWindow(start_w, start_h);
    p->redraw.full = true;
    p->redraw.can_copy = glui_x11_find_copy_rect();
    make_context(p, scale, start_w, start_h);
    register_panel_callbacks();

    glutInitDisplayMode(static_cast<unsigned int>(mode));
    glutInitWindowPosition(init_x, init_y);
    glutInitWindowSize(init_w, init_h);
    if (previous_ctx)
        ImGui::SetCurrentContext(previous_ctx);
    if (previous > 0)
        glutSetWindow(previous);
    glui_a11y_add_panel(glui, p->window);
    return p->window;
}

void glui_window_redisplay_panel(GLUI *glui, int reason)
{
    PanelWindow *p = panel_of_glui(glui);
    if (!p)
        return;
    if (reason == GLUI_REDRAW_INPUT || !g_windows.idle || g_windows.resting) {
        glutPostWindowRedisplay(p->window); /* without an idle pass nothing would flush a wait */
        return;
    }
    if (glui_seconds() - p->pacing.last_frame >= GLUI_LIVE_PERIOD)
        glutPostWindowRedisplay(p->window);
    else
        p->pacing.live_pending = true;
}

void glui_window_live_changed(GLUI *glui, const GLUI_Control *c)
{
    PanelWindow *p = panel_of_glui(glui);
    if (!p)
        return;
    int r[4];
    glui_damage_add(&p->redraw.damage, c->rect(GLUI_PART_MAIN, &r[0], &r[1], &r[2], &r[3]) ? r : nullptr);
}

void glui_window_redisplay_main(int window) { glutPostWindowRedisplay(window); }

/* freeglut's errors while it starts: a window manager's hint it could not read
 * (the check window it names is gone) reads as no hint; any other ends the
 * program as freeglut's own handler would. */
static void on_glut_init_error(const char *fmt, va_list ap)
{
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (std::strstr(text, "XGetWindowProperty"))
        return;
    std::fprintf(stderr, "freeglut (%s): %s\n", program_invocation_name, text);
    std::exit(1);
}

void glui_window_init_glut(int *argc, char **argv)
{
    glui_x11_pass_foreign_errors(true);
    glutInitErrorFunc(on_glut_init_error);
    glutInit(argc, argv);
    glutInitErrorFunc(nullptr);
    glui_x11_pass_foreign_errors(false);
}

void glui_window_set_class(const char *instance, const char *class_name)
{
    glui_x11_set_class(instance, class_name);
    glui_a11y_set_app_name(instance);
    glui_x11_events_guard(); /* the program's first window: what the server says of it counts from now */
}

static void toolkit_idle();

/* At rest GLUT waits on the X connection alone: a program on the accessibility
 * bus answers it on a timer until the viewer shows again (nobody listening, no bus,
 * no timer). */
static void on_a11y_rest_poll(int)
{
    if (!g_windows.resting || glui_a11y_fd() < 0)
        return;
    glui_a11y_dispatch();
    glutTimerFunc(GLUI_A11Y_REST_POLL_MS, on_a11y_rest_poll, 0);
}

/* The main window shows or hides: the idle function is set or withheld. */
static void on_view_changed()
{
    const bool hidden = glui_x11_view_hidden();
    if (!g_windows.idle || hidden == g_windows.resting)
        return;
    g_windows.resting = hidden;
    glutIdleFunc(hidden ? nullptr : toolkit_idle);
    if (hidden)
        on_a11y_rest_poll(0);
    /* a live value that waited for its slot is drawn now: no idle pass will */
    for (int i = 0; hidden && i < g_windows.count; ++i)
        if (g_windows.panel[i].pacing.live_pending) {
            g_windows.panel[i].pacing.live_pending = false;
            glutPostWindowRedisplay(g_windows.panel[i].window);
        }
}

/* GLUT's idle: the main window watched once it is known, live values that
 * waited for their slot, then the program's idle. */
static void toolkit_idle()
{
    const int main_window = g_windows.count > 0 ? g_windows.panel[0].glui->main_gfx_window() : 0;
    if (main_window > 0 && main_window != g_windows.watched) {
        g_windows.watched = main_window;
        glui_x11_events_watch(main_window, on_view_changed);
        on_view_changed();
        if (g_windows.resting)
            return;
    }
    for (int i = 0; i < g_windows.count; ++i) {
        PanelWindow *p = &g_windows.panel[i];
        if (p->pacing.live_pending && glui_seconds() - p->pacing.last_frame >= GLUI_LIVE_PERIOD) {
            p->pacing.live_pending = false;
            glutPostWindowRedisplay(p->window);
        }
    }
    glui_a11y_dispatch();
    if (g_windows.idle)
        g_windows.idle();
}

void glui_window_set_idle(void (*f)())
{
    g_windows.idle = f;
    g_windows.resting = false;
    glutIdleFunc(f ? toolkit_idle : nullptr);
    if (f && g_windows.watched > 0)
        on_view_changed();
}
