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

#endif
