/*
 * When a panel window draws and what: at once after input and for the frames
 * that settle it, at most once a GLUI_LIVE_PERIOD for synced live values, and
 * only the damaged rect when live values alone changed and that is safe; the
 * frame itself, and the refit and settling it asks for.
 */
#include "glui.h"
#include "glui_clock.h"
#include "glui_draw.h"
#include "glui_render.h"
#include "glui_window_layer.h"
#include "glui_x11.h"
#include "panel_window.h"

#include <GL/freeglut.h>
#include <imgui.h>

/* Drawing pace, in frames */
enum { GLUI_SETTLE_FRAMES = 3 /* frames after input for hover and focus to settle */ };
static const float GLUI_LEAST_STEP = 1e-6f; /* seconds: ImGui's clock must move at every pass */

/* Input arrived: draw now and for the frames ImGui needs to settle. */
void redraw_after_input(PanelWindow *p)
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

/* ImGui's clock, for double clicks and held buttons: the time since p's last pass. */
void set_time_step(PanelWindow *p)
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
    /* software GL's copy of a rect from a window larger than the screen is refused
     * by the server (BadValue in MIT-SHM PutImage), which would end the program:
     * such a window, made that large by another client, draws whole frames */
    const bool copies = p->redraw.can_copy && w <= glutGet(GLUT_SCREEN_WIDTH) && h <= glutGet(GLUT_SCREEN_HEIGHT);
    bool partial = glui_frame_partial(glui_damage_take(&p->redraw.damage, damage), p->redraw.full, copies,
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
void draw_panel(PanelWindow *p)
{
    p->pacing.last_frame = glui_seconds();
    p->pacing.live_pending = false;
    p->pacing.answer_owed = false;
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    if (w <= 0 || h <= 0 || glui_x11_lost(p->lost_slot))
        return; /* destroyed meanwhile by another client */
    if (!within_bound(w, h))
        return; /* its reshape at the bound draws it */
    GLUI_Frame frame;
    draw_and_present(p, &frame, w, h);
    p->redraw.full = false;
    refit_and_settle(p, frame, w, h);
}

/* The panel shows what input changed before GLUT draws the program's other
 * windows: drawn now, once the events that came together are all taken. */
void answer_input(PanelWindow *p, bool changed)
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
