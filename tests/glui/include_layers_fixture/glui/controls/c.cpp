#include "glui_a.h"
#include <vector>
#include "glui_w.h"
