#include "walk.h"

#include "scene_params.h"

#include <GL/freeglut.h>
#include <cmath>

void tick_animation()
{
    scene.tick_count = next_tick_count(scene.tick_count);
    scene.step_angle += static_cast<double>(scene.speed) * scene.speed * 1e-6 * scene.direction;
}

static void begin_primitive()
{
    if (scene.object_type == OBJ_POINTS)
        glBegin(GL_POINTS);
    else if (scene.object_type == OBJ_LINE)
        glBegin(scene.wireframe ? GL_LINE_STRIP : GL_TRIANGLE_STRIP);
}

static void end_primitive()
{
    if (scene.object_type == OBJ_POINTS || scene.object_type == OBJ_LINE)
        glEnd();
}

static void emit_point(float x, float y, float z)
{
    switch (scene.object_type) {
    case OBJ_POINTS:
    case OBJ_LINE:
        glVertex3f(x, y, z);
        break;
    case OBJ_CUBES:
        glPushMatrix();
        glTranslatef(x, y, z);
        if (scene.wireframe)
            glutWireCube(scene.piece_size);
        else
            glutSolidCube(scene.piece_size);
        glPopMatrix();
        break;
    case OBJ_SPHERES:
        glPushMatrix();
        glTranslatef(x, y, z);
        if (scene.wireframe)
            glutWireSphere(scene.piece_size, scene.sphere_segments, scene.sphere_segments);
        else
            glutSolidSphere(scene.piece_size, scene.sphere_segments, scene.sphere_segments);
        glPopMatrix();
        break;
    default:
        break; /* an unknown type draws nothing */
    }
}

void draw_walk(int sign)
{
    /* centres a single tower on the origin along z */
    float x = 0.0f, y = 0.0f;
    float z = scene.double_ended ? 0.0f : static_cast<float>(-scene.length * scene.extrusion * 0.5);
    double heading = 0.0; /* radians, never reduced */
    double turn = 0.0;

    if (!scene.paused)
        tick_animation();

    begin_primitive();
    const int length = scene.length;
    for (int i = 0; i < length; ++i) {
        glColor3d((std::cos(2 * heading) + 1) * 0.5, (std::sin(2 * heading) + 1) * 0.5,
                  (std::sin(turn) + 1) * 0.5);
        emit_point(x, y, z);
        heading += turn;
        turn += scene.step_angle;
        x = static_cast<float>(x + std::cos(heading) * scene.step_length * sign);
        y = static_cast<float>(y + std::sin(heading) * scene.step_length * sign);
        z = static_cast<float>(static_cast<double>(z) + sign * scene.extrusion);
    }
    end_primitive();
}
