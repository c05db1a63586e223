/*
 * Defines the GL and GLUT drawing calls as near-empty functions, so a walk linked against them
 * costs only its own work. Arguments are kept alive so that computing them is not optimised away,
 * while two global counters tally positions and colours. Nothing here resets the counters, so a
 * count for one stretch is the difference of two readings.
 */
#include "gl_sink.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

long gl_sink_points = 0;
long gl_sink_colors = 0;

/* DoNotOptimize makes every argument a value the compiler must have computed. */
extern "C" {
void glBegin(GLenum mode) { benchmark::DoNotOptimize(mode); }
void glEnd() { benchmark::ClobberMemory(); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(z);
    ++gl_sink_points;
}
void glColor3d(GLdouble r, GLdouble g, GLdouble b)
{
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(b);
    ++gl_sink_colors;
}
void glPushMatrix() {}
void glPopMatrix() {}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(z);
    // Counted here, not in the cube and sphere calls, so a translated shape adds one.
    ++gl_sink_points;
}
void glutWireCube(double size) { benchmark::DoNotOptimize(size); }
void glutSolidCube(double size) { benchmark::DoNotOptimize(size); }
void glutWireSphere(double r, GLint slices, GLint stacks)
{
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(slices + stacks);
}
void glutSolidSphere(double r, GLint slices, GLint stacks)
{
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(slices + stacks);
}
}
