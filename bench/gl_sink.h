/* No-op stand-in for the GL/GLUT calls of the walk: counts, keeps arguments alive. */
#ifndef BENCH_GL_SINK_H
#define BENCH_GL_SINK_H

/* Primitives emitted since start: vertices, colours, cubes and spheres. */
extern long gl_sink_points;
extern long gl_sink_colors;

#endif
