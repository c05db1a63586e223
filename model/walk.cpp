#include "walk.h"

#include "scene_params.h"

#include <GL/freeglut.h>
#include <cmath>

/* One animation tick: count it and drift the step angle by speed^2 * 1e-6. */
static void tick_animation()
{
    scene.tick_count = next_tick_count(scene.tick_count);
    scene.step_angle += static_cast<double>(scene.speed) * scene.speed * 1e-6 * scene.direction;
}

/* Emitters draw one point of the walk: VertexEmit as a vertex of the open
 * glBegin primitive, PieceEmit as a cube or sphere moved to the point. The
 * walk takes one as a template argument, so the choice is made once per walk. */
struct VertexEmit {
    void operator()(float x, float y, float z) const { glVertex3f(x, y, z); }
};

struct PieceEmit {
    int object_type;
    int wireframe;
    double size; /* cube edge or sphere radius */
    void operator()(float x, float y, float z) const
    {
        glPushMatrix();
        glTranslatef(x, y, z);
        const int n = SceneParams::sphere_segments;
        if (object_type == OBJ_CUBES)
            wireframe ? glutWireCube(size) : glutSolidCube(size);
        else
            wireframe ? glutWireSphere(size, n, n) : glutSolidSphere(size, n, n);
        glPopMatrix();
    }
};

/*
 * Walk `length` points from z0, colouring and emitting each, then stepping.
 * The fields are read once here: nothing changes them during a walk, and
 * reloading them around every GL call costs a tenth of the walk's time.
 */
template <class Emit>
static void walk_points(const Emit &emit, int length, int sign, float z0)
{
    const double step_angle = scene.step_angle;
    const double step = static_cast<double>(SceneParams::step_length) * sign;
    const float rise = sign * scene.extrusion;
    float x = 0.0f, y = 0.0f, z = z0;
    double heading = 0.0; /* radians, never reduced */
    double turn = 0.0;
    for (int i = 0; i < length; ++i) {
        glColor3d((std::cos(2 * heading) + 1) * 0.5, (std::sin(2 * heading) + 1) * 0.5,
                  (std::sin(turn) + 1) * 0.5);
        emit(x, y, z);
        heading += turn;
        turn += step_angle;
        /* each sum in double, stored back as float */
        x = static_cast<float>(x + std::cos(heading) * step);
        y = static_cast<float>(y + std::sin(heading) * step);
        z = static_cast<float>(static_cast<double>(z) + rise);
    }
}

void draw_walk(int sign)
{
    /* a single tower is centred on the origin along z */
    const float z0 = scene.double_ended ? 0.0f : static_cast<float>(-scene.length * scene.extrusion * 0.5);

    if (!scene.paused)
        tick_animation();

    switch (scene.object_type) {
    case OBJ_POINTS:
        glBegin(GL_POINTS);
        walk_points(VertexEmit{}, scene.length, sign, z0);
        glEnd();
        break;
    case OBJ_LINE:
        glBegin(scene.wireframe ? GL_LINE_STRIP : GL_TRIANGLE_STRIP);
        walk_points(VertexEmit{}, scene.length, sign, z0);
        glEnd();
        break;
    case OBJ_CUBES:
    case OBJ_SPHERES:
        walk_points(PieceEmit{scene.object_type, scene.wireframe, scene.piece_size}, scene.length, sign, z0);
        break;
    default:
        break; /* an unknown type draws nothing */
    }
}
