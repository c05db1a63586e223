#include "glui_a.h"
#include "glui_x.h"
