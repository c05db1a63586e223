#include "glui.h"
#include "glui_a.h"
