/*
 * Hit testing of a window pixel (glui_hit), from the rects the last frame
 * recorded.
 */
#include "glui_draw.h"

// Walks the control tree depth first to the first part whose rect holds the pixel; edges are
// half-open: x 10, width 5 takes 10 to 14.
static bool inside(const GLUI_Control *c, int part, int x, int y)
{
    int rx, ry, rw, rh;
    return c->rect(part, &rx, &ry, &rw, &rh) && x >= rx && y >= ry && x < rx + rw && y < ry + rh;
}

static const GLUI_Control *hit(const GLUI_Control *c, int x, int y, int *part)
{
    for (const GLUI_Control *child : c->children())
        if (const GLUI_Control *h = hit(child, x, y, part))
            return h;
    // A container is no hit itself: a pixel between its children gives null.
    if (c->is_container())
        return nullptr;
    // Where parts overlap, the lowest index wins.
    for (int p = 0; p < GLUI_PART_COUNT; ++p)
        if (inside(c, p, x, y)) {
            *part = p;
            return c;
        }
    return nullptr;
}

const GLUI_Control *glui_hit(GLUI *glui, int x, int y, int *part)
{
    int dummy;
    // hit writes *part unchecked, so a null part needs the dummy; a miss leaves *part unset.
    return hit(glui->root(), x, y, part ? part : &dummy);
}
