/*
 * A stand-in for the GL, GLU and GLUT entry points the viewer calls, which
 * records each call instead of drawing. Tests link it in place of the real
 * libraries and read the command stream back.
 */
#ifndef TESTS_GL_RECORDER_GL_RECORDER_H
#define TESTS_GL_RECORDER_GL_RECORDER_H

#include <map>
#include <string>
#include <vector>

struct GlCall {
    std::string name;          /* the entry point, e.g. "glVertex3f" */
    std::vector<double> args;  /* numeric arguments, widened to double */
};

/* Everything recorded since the last clear. */
extern std::vector<GlCall> gl_calls;

/* What glutGetWindow() answers; glutSetWindow() changes it, as GLUT would. */
extern int gl_recorder_current_window;

/* What glGetIntegerv(GL_MAX_VIEWPORT_DIMS) answers: llvmpipe's by default */
extern int gl_recorder_max_viewport[2];

/* What glutGetModifiers() answers (GLUT_ACTIVE_* bits). */
extern int gl_recorder_modifiers;

/* What glutGet(what) answers, by what; 0 for anything not set. Cleared with the calls. */
extern std::map<int, int> gl_recorder_get;

/* Clears the calls, the glutGet answers and the timers not yet run. */
void gl_recorder_clear();

/* Runs the glutTimerFunc callbacks registered so far, in order, as GLUT's loop
 * would once their time has come; those they register wait for the next call. */
void gl_recorder_run_timers();

/* The calls named `name`, in order. */
std::vector<GlCall> gl_calls_named(const std::string &name);

/* Just the names, in order, for checking call order. */
std::vector<std::string> gl_call_names();

/* The calls that emit one point: glVertex3f, or glTranslatef inside a push/pop. */
std::vector<GlCall> gl_emitted_points();

#endif
