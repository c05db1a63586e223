#include "glui.h"
