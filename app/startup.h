#ifndef APP_STARTUP_H
#define APP_STARTUP_H

/* Open the viewer and its panel and hand control to GLUT's main loop for good. */
[[noreturn]] void run_viewer(int argc, char **argv);

/* glutInit, then the viewer window with its callbacks and GL state; it stays current. */
void open_viewer_window(int *argc, char **argv);

/* Every start-up step before the main loop; test drivers call it, then run the loop. */
void start_viewer(int argc, char **argv);

#endif
