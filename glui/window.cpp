/*
 * Panel windows and the idle loop, with GLUT: every panel is a top-level
 * GLUT window with its own GL and ImGui contexts. It draws only when
 * something in it changed: at once on input (plus a few frames for ImGui to
 * settle hover and focus), at most 30 times a second for synced live values.
 */
#include "glui.h"
#include "glui_clipboard.h"
#include "glui_clock.h"
#include "glui_damage.h"
#include "glui_draw.h"
#include "glui_window.h"
#include "glui_x11.h"
#include "glui_x11_events.h"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <cfloat>
#include <cmath>

/* Counts */
enum {
    GLUI_MAX_WINDOWS = 8,
    GLUI_MOUSE_BUTTONS = 3 /* left, middle, right: the buttons whose presses are tracked */
};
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
    GLUI_FOCUS_POLL_MS = 100,      /* how often the focus is checked while a field is edited */
    GLUI_START_FOCUS_POLL_MS = 100, /* how often, after the panel appeared, whether it took the focus */
    GLUI_START_FOCUS_CHECKS = 30,  /* for 3 s at most: window managers that focus a new window do so late */
    GLUI_START_FOCUS_CALM = 5      /* checks in a row without the focus: the window manager has settled */
};
static const double GLUI_LIVE_PERIOD = 1.0 / 30.0; /* seconds between frames for live values */

struct PanelWindow {
    GLUI *glui;
    int window;          /* GLUT id */
    ImGuiContext *ctx;
    int settle;          /* frames still to draw after input */
    bool live_pending;   /* a synced value waits for its slot */
    double last_frame;   /* monotonic seconds when the last frame was drawn */
    GLUI_Fit fit;
    bool press_unseen[GLUI_MOUSE_BUTTONS]; /* pressed since the last frame */
    bool key_unseen;     /* a key went down since the last frame */
    const GLUI_Control *hover; /* control under the pointer, by the last frame's rects */
    int hover_part;
    GLUI_Damage damage;  /* live values changed since the last frame */
    bool full;           /* the next frame must draw the whole window */
    bool unobscured;     /* wholly visible: no expose can come, partial frames are safe */
    int damage_margin;   /* GLUI_DAMAGE_MARGIN at the display's DPI scale */
    bool can_copy;       /* a rect can be copied to the screen: else every frame is whole */
    bool watching_focus; /* a focus check is queued */
    int asked_x, asked_y; /* where the program asked for the window, screen pixels */
    bool placed;         /* the first fit has kept the window on the screen */
    int keeper;          /* GLUT window that keeps the focus while the panel appears */
    int start_checks;    /* start-up focus checks done */
    int start_calm;      /* of them, the last ones in a row that found the focus elsewhere */
    bool start_watch;    /* the start-up focus checks go on */
    int losable;         /* glui_x11_lost tells whether another client destroyed it */
    bool touched;        /* the user has clicked in the window or moved the pointer over it */
    bool focused;        /* the last frame had a control with the keyboard focus */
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
    if (!p || glui_x11_lost(p->losable))
        return nullptr; /* destroyed by another client: nothing to draw on */
    ImGui::SetCurrentContext(p->ctx);
    return p;
}

/* Input arrived: draw now and for the frames ImGui needs to settle. */
static void redraw_after_input(PanelWindow *p)
{
    p->settle = GLUI_SETTLE_FRAMES;
    p->full = true;
    glutPostWindowRedisplay(p->window);
}

/* A frame has seen the input so far: presses and keys are no longer unseen. */
static void forget_unseen_input(PanelWindow *p)
{
    for (bool &unseen : p->press_unseen)
        unseen = false;
    p->key_unseen = false;
}

/*
 * A widget pass without drawing. A press and its release can both arrive
 * before the next frame (a fast click, XTest); ImGui 1.86 samples button and
 * key state once per frame, so the press is run through a frame first.
 */
static void logic_frame(PanelWindow *p)
{
    ImGui_ImplGLUT_NewFrame(); /* also starts the ImGui frame */
    GLUI_Frame frame;
    glui_draw_frame(p->glui, &frame);
    ImGui::EndFrame();
    forget_unseen_input(p);
    p->focused = frame.focused;
}

/* Narrows every draw command to the damaged rect: the rest of the back buffer stays. */
static void clip_draw_data(ImDrawData *data, const int r[4])
{
    const float x0 = static_cast<float>(r[0]), y0 = static_cast<float>(r[1]);
    const float x1 = static_cast<float>(r[0] + r[2]), y1 = static_cast<float>(r[1] + r[3]);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        ImVector<ImDrawCmd> &cmds = data->CmdLists[i]->CmdBuffer;
        for (int j = 0; j < cmds.Size; ++j) {
            ImVec4 &c = cmds[j].ClipRect;
            c.x = c.x > x0 ? c.x : x0;
            c.y = c.y > y0 ? c.y : y0;
            c.z = c.z < x1 ? c.z : x1;
            c.w = c.w < y1 ? c.w : y1;
            c.z = c.z > c.x ? c.z : c.x;
            c.w = c.w > c.y ? c.w : c.y;
        }
    }
}

/* Draws the panel's ImGui data over a cleared window, or only the clip rect
 * of it (window pixels from the top). The panel's GL context is its own and
 * the backend restores what it changes, so nothing else needs saving. */
static void render_panel_gl(ImDrawData *data, int w, int h, const int *clip)
{
    glViewport(0, 0, w, h);
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip[0], h - (clip[1] + clip[3]), clip[2], clip[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(bg.x, bg.y, bg.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(data);
}

/* The frame to the screen: a partial frame copies just its rect (window pixels
 * from the top) and leaves the rest of the window as it was; a whole frame swaps. */
static void present(int h, const int *clip)
{
    if (clip)
        glui_x11_copy_rect(clip[0], h - (clip[1] + clip[3]), clip[2], clip[3]);
    else
        glutSwapBuffers();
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
    p->watching_focus = false;
    if (glui_x11_lost(p->losable))
        return;
    if (glui_x11_focus(p->window) == GLUI_FOCUS_ELSEWHERE)
        end_editing(p);
    else if (p->focused)
        watch_focus(p); /* nothing on the panel changed: no frame */
}

/* A window manager that focuses every new window (it ignored that the panel
 * did not ask) gave the panel the focus the program's other window had: it goes
 * back there, unless the user has turned to the panel by then. The checks end
 * once they have given it back, or the focus stayed away from the panel a while. */
static void on_start_focus_check(int index)
{
    PanelWindow *p = &g_windows.panel[index];
    p->start_watch = false;
    if (p->touched || glui_x11_lost(p->losable) || ++p->start_checks > GLUI_START_FOCUS_CHECKS)
        return;
    const int previous = glutGetWindow();
    const bool given = glui_x11_give_back_focus(p->window, p->keeper);
    if (given) /* activating the other window may raise it over the panel, which was mapped on top */
        glui_x11_stack_below(p->keeper, p->window);
    if (previous > 0)
        glutSetWindow(previous);
    p->start_calm = given ? 0 : p->start_calm + 1;
    if (given || p->start_calm >= GLUI_START_FOCUS_CALM)
        return;
    p->start_watch = true;
    glutTimerFunc(GLUI_START_FOCUS_POLL_MS, on_start_focus_check, index);
}

static void watch_focus(PanelWindow *p)
{
    if (p->watching_focus)
        return;
    p->watching_focus = true;
    glutTimerFunc(GLUI_FOCUS_POLL_MS, on_focus_check, static_cast<int>(p - g_windows.panel));
}

/* ---- the panel window's GLUT callbacks ---- */

/* The panel's widgets, drawn: just the rect of the values sync_live changed
 * when that is all that happened and safe, else the whole window, w x h. */
static void draw_and_present(PanelWindow *p, GLUI_Frame *frame, int w, int h)
{
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    glui_draw_frame(p->glui, frame);
    ImGui::Render();
    int damage[4];
    bool partial = glui_frame_partial(glui_damage_take(&p->damage, damage), p->full, p->can_copy,
                                      p->unobscured, p->fit);
    if (partial) {
        const int margin = p->damage_margin;
        damage[0] -= margin;
        damage[1] -= margin;
        damage[2] += 2 * margin;
        damage[3] += 2 * margin;
        partial = clamp_rect(damage, w, h);
    }
    if (partial)
        clip_draw_data(ImGui::GetDrawData(), damage);
    render_panel_gl(ImGui::GetDrawData(), w, h, partial ? damage : nullptr);
    present(h, partial ? damage : nullptr);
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
    if (p->placed || area[2] <= 0 || area[3] <= 0)
        return;
    p->placed = true;
    /* the asked position is the frame's corner (ICCCM, north-west gravity) */
    const int x = clamp_int(p->asked_x, area[0], area[0] + area[2] - (*w + frame_w));
    const int y = clamp_int(p->asked_y, area[1], area[1] + area[3] - (*h + frame_h));
    if (x == p->asked_x && y == p->asked_y && *w == content_w && *h == content_h)
        return;
    glutPositionWindow(x, y);
    glui_x11_raise();
}

/* After a frame drawn in a window_w x window_h window: fit the window to its
 * controls, and ask for the frames still owed to settling input or a held spinner button. */
static void refit_and_settle(PanelWindow *p, const GLUI_Frame &frame, int window_w, int window_h)
{
    /* the window is as large as its controls, within the work area */
    if (frame.content_w != p->fit.w || frame.content_h != p->fit.h) {
        int w, h;
        fit_on_screen(p, frame.content_w, frame.content_h, &w, &h);
        glui_fit_after_frame(&p->fit, frame.content_w, frame.content_h, w, h, window_w, window_h);
        glutReshapeWindow(w, h);
        p->settle = GLUI_SETTLE_FRAMES;
    }
    p->focused = frame.focused;
    if (frame.focused)
        watch_focus(p);
    if (p->settle > 0 || frame.busy) {
        p->full = true;
        if (p->settle > 0)
            --p->settle;
        glutPostRedisplay();
    }
}

static void on_panel_display()
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    p->last_frame = glui_seconds();
    p->live_pending = false;
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    if (w <= 0 || h <= 0 || glui_x11_lost(p->losable))
        return; /* destroyed meanwhile by another client */
    GLUI_Frame frame;
    draw_and_present(p, &frame, w, h);
    forget_unseen_input(p);
    p->full = false;
    refit_and_settle(p, frame, w, h);
}

static void on_panel_status(int state)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    /* while partly covered, any frame may follow an expose: draw them whole */
    p->unobscured = state == GLUT_FULLY_RETAINED;
    redraw_after_input(p);
}

static void on_panel_reshape(int w, int h)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    glui_fit_reshaped(&p->fit);
    redraw_after_input(p);
}

/* The backend updates ctrl, shift and alt only in its key callbacks, with a
 * function of its own we cannot call; its mouse callback leaves them stale,
 * and a ctrl-click on a spinner button steps fast. So the mouse copies it. */
static void set_modifiers()
{
    int mods = glutGetModifiers(); /* valid in input callbacks only */
    ImGuiIO &io = ImGui::GetIO();
    io.KeyCtrl = (mods & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (mods & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (mods & GLUT_ACTIVE_ALT) != 0;
}

static void on_panel_mouse(int button, int state, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    p->touched = true;
    bool tracked = button >= 0 && button < GLUI_MOUSE_BUTTONS;
    if (tracked && state == GLUT_UP && p->press_unseen[button])
        logic_frame(p);
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    if (tracked && state == GLUT_DOWN)
        p->press_unseen[button] = true;
    redraw_after_input(p);
}

static void on_panel_wheel(int wheel, int direction, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    set_modifiers();
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    redraw_after_input(p);
}

static void on_panel_motion(int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_MotionFunc(x, y);
    redraw_after_input(p); /* a drag: the active widget follows */
}

static void on_panel_passive_motion(int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    ImGui_ImplGLUT_MotionFunc(x, y);
    p->touched = true;
    /* draw only when the pointer moved onto another control (hover highlight) */
    int part = 0;
    const GLUI_Control *c = glui_hit(p->glui, x, y, &part);
    if (c != p->hover || part != p->hover_part) {
        p->hover = c;
        p->hover_part = part;
        redraw_after_input(p);
    }
}

static void on_panel_entry(int state)
{
    PanelWindow *p = enter_panel();
    if (!p || state != GLUT_LEFT)
        return;
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); /* no hover once the pointer left */
    p->hover = nullptr;
    /* where keys follow the pointer, they went with it: the typed value takes effect;
     * where a click moves the focus, the panel still has it and the edit goes on. X is
     * asked only then: while a window manager frames the windows, a walk up to the frame
     * could meet one just destroyed */
    if (p->focused && glui_x11_focus(p->window) != GLUI_FOCUS_HERE)
        end_editing(p);
    redraw_after_input(p);
}

/* A GLUT key the toolkit acts on itself (glui_key_press); text_too: the text editor gets it as well */
struct ToolkitKey {
    int glut;
    int key;
    bool text_too;
};
static const ToolkitKey GLUI_CHAR_KEYS[] = {
    {'\t', GLUI_KEY_TAB, false}, {'\r', GLUI_KEY_RETURN, false}, {27, GLUI_KEY_ESCAPE, false},
    {' ', GLUI_KEY_SPACE, false}};
static const ToolkitKey GLUI_SPECIAL_KEYS[] = {
    {GLUT_KEY_UP, GLUI_KEY_UP, false},          {GLUT_KEY_DOWN, GLUI_KEY_DOWN, false},
    {GLUT_KEY_LEFT, GLUI_KEY_LEFT, true},       {GLUT_KEY_RIGHT, GLUI_KEY_RIGHT, true},
    {GLUT_KEY_PAGE_UP, GLUI_KEY_PAGE_UP, false}, {GLUT_KEY_PAGE_DOWN, GLUI_KEY_PAGE_DOWN, false}};

template <size_t N> static const ToolkitKey *toolkit_key(const ToolkitKey (&keys)[N], int glut)
{
    for (const ToolkitKey &k : keys)
        if (k.glut == glut)
            return &k;
    return nullptr;
}

/*
 * A key press, in the order it came: the toolkit's keys are counted for the
 * next frame, so any number between two frames all act; a key for ImGui's
 * text editor is sampled once a frame, so a widget pass first lets it see
 * whatever came before. True when ImGui is to get the key.
 */
static bool take_press(PanelWindow *p, const ToolkitKey *k)
{
    if (k) {
        if (p->key_unseen)
            logic_frame(p);
        int glut_mods = glutGetModifiers(), mods = 0;
        mods |= glut_mods & GLUT_ACTIVE_SHIFT ? GLUI_MOD_SHIFT : 0;
        mods |= glut_mods & GLUT_ACTIVE_CTRL ? GLUI_MOD_CTRL : 0;
        if (!glui_key_press(p->glui, k->key, mods)) {
            logic_frame(p); /* as many presses as are kept: they act now */
            glui_key_press(p->glui, k->key, mods);
        }
        if (!k->text_too)
            return false;
    }
    if (p->key_unseen || glui_keys_pending(p->glui))
        logic_frame(p);
    p->key_unseen = true;
    return true;
}

static void on_panel_key(unsigned char key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    if (take_press(p, toolkit_key(GLUI_CHAR_KEYS, key)))
        ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    redraw_after_input(p);
}

static void on_panel_key_up(unsigned char key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    if (p->key_unseen)
        logic_frame(p);
    ImGui_ImplGLUT_KeyboardUpFunc(key, x, y);
    redraw_after_input(p);
}

static void on_panel_special(int key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    if (take_press(p, toolkit_key(GLUI_SPECIAL_KEYS, key)))
        ImGui_ImplGLUT_SpecialFunc(key, x, y);
    redraw_after_input(p);
}

static void on_panel_special_up(int key, int x, int y)
{
    PanelWindow *p = enter_panel();
    if (!p)
        return;
    if (p->key_unseen)
        logic_frame(p);
    ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    redraw_after_input(p);
}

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

bool glui_panel_settled(const GLUI *glui)
{
    const PanelWindow *p = panel_of_glui(glui);
    return p && p->fit.w > 0 && !p->fit.refitting && p->settle == 0 && !p->full && !p->start_watch;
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

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(GLUI_START_W, GLUI_START_H);
    PanelWindow *p = &g_windows.panel[g_windows.count++];
    *p = PanelWindow();
    p->glui = glui;
    p->asked_x = x;
    p->asked_y = y;
    p->window = glutCreateWindow(name);
    glui_x11_name_current_window();
    p->losable = glui_x11_losable_current_window();
    glui_x11_appear_unfocused();
    p->keeper = previous;
    if (previous > 0) {
        p->start_watch = true;
        glutTimerFunc(GLUI_START_FOCUS_POLL_MS, on_start_focus_check, static_cast<int>(p - g_windows.panel));
    }
    glui_x11_bind_left_tab();
    glui_x11_guard_ending();
    glui_x11_events_guard();
    glui_clipboard_start(glui_x11_display_name(), glui_x11_current_window());
    /* sizes follow the display's DPI (asked through the new window's connection);
     * the first frame fits the window to its controls */
    const float scale = glui_x11_dpi_scale();
    const int start_w = static_cast<int>(GLUI_START_W * scale), start_h = static_cast<int>(GLUI_START_H * scale);
    if (scale != 1.0f)
        glutReshapeWindow(start_w, start_h);
    p->full = true;
    p->can_copy = glui_x11_find_copy_rect();
    p->damage_margin = static_cast<int>(std::ceil(GLUI_DAMAGE_MARGIN * scale));
    p->ctx = glui_new_context(scale);
    ImGui::SetCurrentContext(p->ctx);
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(start_w), static_cast<float>(start_h));
    register_panel_callbacks();

    glutInitDisplayMode(static_cast<unsigned int>(mode));
    glutInitWindowPosition(init_x, init_y);
    glutInitWindowSize(init_w, init_h);
    if (previous_ctx)
        ImGui::SetCurrentContext(previous_ctx);
    if (previous > 0)
        glutSetWindow(previous);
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
    if (glui_seconds() - p->last_frame >= GLUI_LIVE_PERIOD)
        glutPostWindowRedisplay(p->window);
    else
        p->live_pending = true;
}

void glui_window_live_changed(GLUI *glui, const GLUI_Control *c)
{
    PanelWindow *p = panel_of_glui(glui);
    if (!p)
        return;
    int r[4];
    glui_damage_add(&p->damage, c->rect(GLUI_PART_MAIN, &r[0], &r[1], &r[2], &r[3]) ? r : nullptr);
}

void glui_window_redisplay_main(int window) { glutPostWindowRedisplay(window); }

void glui_window_set_class(const char *instance, const char *class_name)
{
    glui_x11_set_class(instance, class_name);
    glui_x11_events_guard(); /* the program's first window: what the server says of it counts from now */
}

static void toolkit_idle();

/* The main window shows or hides: the idle function is set or withheld. */
static void on_view_changed()
{
    const bool hidden = glui_x11_view_hidden();
    if (!g_windows.idle || hidden == g_windows.resting)
        return;
    g_windows.resting = hidden;
    glutIdleFunc(hidden ? nullptr : toolkit_idle);
    /* a live value that waited for its slot is drawn now: no idle pass will */
    for (int i = 0; hidden && i < g_windows.count; ++i)
        if (g_windows.panel[i].live_pending) {
            g_windows.panel[i].live_pending = false;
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
        if (p->live_pending && glui_seconds() - p->last_frame >= GLUI_LIVE_PERIOD) {
            p->live_pending = false;
            glutPostWindowRedisplay(p->window);
        }
    }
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
