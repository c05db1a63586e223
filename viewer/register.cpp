/* Every callback of the viewer window, registered in start-up order. */
#include "viewer.h"

#include <GL/freeglut.h>

void register_viewer_callbacks()
{
    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_key);
    glutMotionFunc(on_motion);
    glutMouseFunc(on_mouse);
}
