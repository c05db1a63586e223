#include "glui_x.h"
#include "imgui.h"
