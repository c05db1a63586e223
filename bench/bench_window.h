/* The viewer window as start-up opens it, for the windowed bench drivers. */
#ifndef BENCH_BENCH_WINDOW_H
#define BENCH_BENCH_WINDOW_H

/*
 * glutInit, display mode, 600 x 600 window at (10, 10), the viewer's own
 * callbacks, GL state and the first apply_seed(), as start-up does, minus
 * the panel and the start-up line. Returns once the first reshape has run
 * (view.aspect set), or false after a few seconds without one.
 */
bool open_bench_window(int *argc, char **argv);

/* GL_RENDERER of the current context, or "unknown". */
const char *gl_renderer();

#endif
