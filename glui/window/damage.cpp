/* A panel window's redraw geometry (glui_damage.h). */
#include "glui_damage.h"

void glui_damage_add(GLUI_Damage *d, const int *rect)
{
    if (d->kind == GLUI_DAMAGE_ALL)
        return;
    if (!rect) {
        d->kind = GLUI_DAMAGE_ALL;
        return;
    }
    int x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    int *r = d->rect;
    if (d->kind == GLUI_DAMAGE_RECT) {
        int x1 = r[0] + r[2], y1 = r[1] + r[3];
        x1 = x1 > x + w ? x1 : x + w;
        y1 = y1 > y + h ? y1 : y + h;
        x = x < r[0] ? x : r[0];
        y = y < r[1] ? y : r[1];
        w = x1 - x;
        h = y1 - y;
    }
    r[0] = x;
    r[1] = y;
    r[2] = w;
    r[3] = h;
    d->kind = GLUI_DAMAGE_RECT;
}

int glui_damage_take(GLUI_Damage *d, int rect[4])
{
    int kind = d->kind;
    for (int i = 0; i < 4; ++i)
        rect[i] = d->rect[i];
    d->kind = GLUI_DAMAGE_NONE;
    return kind;
}

bool glui_fit_after_frame(GLUI_Fit *f, int content_w, int content_h, int ask_w, int ask_h, int window_w,
                          int window_h)
{
    if (content_w == f->w && content_h == f->h)
        return false;
    f->w = content_w;
    f->h = content_h;
    /* until the reshape arrives, the window may keep its old size: a partial
     * frame would be flipped by the wrong height and land outside its rect */
    f->refitting = ask_w != window_w || ask_h != window_h;
    return true;
}

void glui_fit_reshaped(GLUI_Fit *f) { f->refitting = false; }

bool glui_frame_partial(int damage_kind, bool full, bool can_copy, bool unobscured, const GLUI_Fit &f)
{
    return damage_kind == GLUI_DAMAGE_RECT && !full && can_copy && unobscured && !f.refitting;
}
