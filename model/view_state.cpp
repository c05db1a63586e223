#include "view_state.h"

/* Written by the viewer's events, read by its frame pass and by the panel */
ViewState view;
