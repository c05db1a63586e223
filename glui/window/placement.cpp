/* Where a panel window opens and how large: fitted to its controls within the
 * work area, and the first time kept on the screen. */
#include "glui_render.h"
#include "glui_x11.h"
#include "panel_window.h"

#include <GL/freeglut.h>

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
void fit_on_screen(PanelWindow *p, int content_w, int content_h, int *w, int *h)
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

/* Another client may make the window larger than GL draws (past it software
 * GL's buffers overflow): a screen shows no more of a panel. */
bool within_bound(int w, int h)
{
    int most_w, most_h;
    glui_render_gl_max_size(&most_w, &most_h);
    if (most_w <= 0 || most_h <= 0 || (w <= most_w && h <= most_h))
        return true;
    const int screen_w = glutGet(GLUT_SCREEN_WIDTH), screen_h = glutGet(GLUT_SCREEN_HEIGHT);
    glutReshapeWindow(clamp_int(w, 1, screen_w < most_w ? screen_w : most_w),
                      clamp_int(h, 1, screen_h < most_h ? screen_h : most_h));
    return false;
}
