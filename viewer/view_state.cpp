#include "view_state.h"

/* Written by the viewer's events and start-up, read by its frame pass */
ViewState view;
