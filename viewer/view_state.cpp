#include "view_state.h"

/* Written by the viewer's events and start-up, read by its frame pass */
ViewState view;

/* Written by start-up and the viewer's F11 */
FullScreen full_screen;
