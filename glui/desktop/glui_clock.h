/*
 * The window layer's one clock: frame pacing, rests, waits for the window
 * manager and the selections' deadlines all read it.
 */
#ifndef GLUI_GLUI_CLOCK_H
#define GLUI_GLUI_CLOCK_H

/* Monotonic seconds. */
double glui_seconds();
/* Sleeps ms milliseconds (none for 0 or less). */
void glui_sleep_ms(int ms);

#endif
