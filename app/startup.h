#ifndef APP_STARTUP_H
#define APP_STARTUP_H

/* Open the viewer and its panel and hand control to GLUT's main loop for good. */
[[noreturn]] void run_viewer(int argc, char **argv);

/* The display checked (without one: a line on stderr and status 1), glutInit,
   then the viewer window with its callbacks and GL state; it stays current.
   -geometry places it, else it opens 600 x 600 at (10, 10). */
void open_viewer_window(int *argc, char **argv);

/* Every start-up step before the main loop; test drivers call it, then run the loop. */
void start_viewer(int argc, char **argv);

#endif
