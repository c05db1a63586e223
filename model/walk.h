/*
 * The walk: equal steps in the x-y plane whose heading turns by an angle
 * that grows by step_angle at every step, rising along z at each step.
 */
#ifndef MODEL_WALK_H
#define MODEL_WALK_H

/*
 * Reset the walk, tick the animation unless paused, then emit one coloured
 * primitive per point in immediate mode. sign is +1 or -1; -1 negates every
 * step (the mirrored half of a double-ended figure). The caller has set the
 * matrices; never call inside glBegin/glEnd.
 */
void draw_walk(int sign);

#endif
