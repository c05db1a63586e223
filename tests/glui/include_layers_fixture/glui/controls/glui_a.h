#include "glui_b.h"
