/* The viewer's state: rotation, aspect ratio, drag anchor, window id. */
#ifndef VIEWER_VIEW_STATE_H
#define VIEWER_VIEW_STATE_H

struct ViewState {
    float rot_x = 0.0f;  /* degrees about the viewer's x axis (vertical drags) */
    float rot_z = 0.0f;  /* degrees about the figure's z axis (horizontal drags) */
    float aspect = 0.0f; /* width / height of the viewer window */
    int anchor_x = 0;    /* last pointer position seen, window pixels */
    int anchor_y = 0;
    int anchored = 0;    /* 1 once a left press or a motion event has set the anchor */
    int main_window = 0; /* GLUT id of the viewer window */
    int oversized = 0;   /* 1 while the window is larger than GL draws, asked to shrink */
};

extern ViewState view;

/* Full screen (F11): who puts the window back, where it was, and presses not yet acted on. */
struct FullScreen {
    /* 1: the window manager does full screen and gives the window its place back
       (set at start-up); 0: freeglut resizes the window alone, and the viewer places it */
    int by_window_manager = 0;
    int x = 0, y = 0; /* the windowed frame's top left on the root before full screen, pixels */
    int presses = 0;  /* F11 presses of this batch of events, not yet acted on: two undo each other */
};

extern FullScreen full_screen;

#endif
