#include "view_state.h"

ViewState view;
