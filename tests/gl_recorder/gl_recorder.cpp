/*
 * Each entry point here appends its name and arguments to gl_calls, one process-wide list in call
 * order, so a test drives the viewer code and then reads the list back through the filter
 * functions. Queries are recorded like other calls and answer from globals that a test sets
 * beforehand. Timer callbacks are queued too, and wait until the test runs them. Because the state
 * outlives a test, gl_recorder_clear() has to come before the calls a test wants to count.
 */
#include "gl_recorder.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

std::vector<GlCall> gl_calls;
int gl_recorder_current_window = 1;
int gl_recorder_max_viewport[2] = {16384, 16384};
int gl_recorder_modifiers = 0;
std::map<int, int> gl_recorder_get;

/* glutTimerFunc's callbacks with their values, not yet run */
static std::vector<std::pair<void (*)(int), int>> g_timers;

// The current window, the viewport limits and the modifiers keep their values, so a test that
// changes one has to put it back itself.
void gl_recorder_clear()
{
    gl_calls.clear();
    gl_recorder_get.clear();
    g_timers.clear();
}

void gl_recorder_run_timers()
{
    std::vector<std::pair<void (*)(int), int>> due;
    // The queue is emptied before any callback runs. A callback that registers itself again then
    // adds to g_timers, not to the vector being walked, which would invalidate the loop's
    // iterators; such a timer runs once per call of this function.
    due.swap(g_timers);
    for (const auto &t : due)
        t.first(t.second);
}

std::vector<GlCall> gl_calls_named(const std::string &name)
{
    std::vector<GlCall> out;
    for (const GlCall &c : gl_calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

std::vector<std::string> gl_call_names()
{
    std::vector<std::string> out;
    for (const GlCall &c : gl_calls)
        out.push_back(c.name);
    return out;
}

// Both names carry x, y and z as their three arguments, so a caller reads a point the same way
// from either.
std::vector<GlCall> gl_emitted_points()
{
    std::vector<GlCall> out;
    for (const GlCall &c : gl_calls)
        if (c.name == "glVertex3f" || c.name == "glTranslatef")
            out.push_back(c);
    return out;
}

static void record(const char *name, std::vector<double> args = {})
{
    gl_calls.push_back(GlCall{name, std::move(args)});
}

/* GLUT's bitmap font handle is the address of this symbol. */
void *glutBitmapHelvetica18 = nullptr;

extern "C" {
// Integer arguments need double() because a braced list refuses the narrowing from int, while
// GLfloat widens without it. Keep each definition unindented with its type and name on one line:
// that is the form make_stubs.cpp looks for in its OWN.cpp.
void glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void glEnd() { record("glEnd"); }
// Widening keeps the float's rounding: 0.1f is recorded as about 0.1000000015, so compare with
// 0.1f, not 0.1.
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex3f", {x, y, z}); }
void glColor3d(GLdouble r, GLdouble g, GLdouble b) { record("glColor3d", {r, g, b}); }
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) { record("glColor3ub", {double(r), double(g), double(b)}); }
void glPushMatrix() { record("glPushMatrix"); }
void glPopMatrix() { record("glPopMatrix"); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { record("glTranslatef", {x, y, z}); }
void glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) { record("glRotatef", {a, x, y, z}); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { record("glScalef", {x, y, z}); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { record("glClearColor", {r, g, b, a}); }
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
void glLoadIdentity() { record("glLoadIdentity"); }
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    record("glFrustum", {l, r, b, t, n, f});
}
void glEnable(GLenum cap) { record("glEnable", {double(cap)}); }
void glDisable(GLenum cap) { record("glDisable", {double(cap)}); }
void glRasterPos2i(GLint x, GLint y) { record("glRasterPos2i", {double(x), double(y)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    record("glViewport", {double(x), double(y), double(w), double(h)});
}
void glGetIntegerv(GLenum name, GLint *out)
{
    record("glGetIntegerv", {double(name)});
    // For other names out is left untouched, so the caller keeps whatever it held before.
    if (name == GL_MAX_VIEWPORT_DIMS) {
        out[0] = gl_recorder_max_viewport[0];
        out[1] = gl_recorder_max_viewport[1];
    }
}
void gluOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) { record("gluOrtho2D", {l, r, b, t}); }

void glutWireCube(double size) { record("glutWireCube", {size}); }
void glutSolidCube(double size) { record("glutSolidCube", {size}); }
void glutWireSphere(double r, GLint slices, GLint stacks)
{
    record("glutWireSphere", {r, double(slices), double(stacks)});
}
void glutSolidSphere(double r, GLint slices, GLint stacks)
{
    record("glutSolidSphere", {r, double(slices), double(stacks)});
}
void glutBitmapCharacter(void *font, int c)
{
    // A pointer has no useful number to record, so the font becomes 18 for Helvetica 18 and -1 for
    // another one.
    record("glutBitmapCharacter", {font == GLUT_BITMAP_HELVETICA_18 ? 18.0 : -1.0, double(c)});
}
void glutSwapBuffers() { record("glutSwapBuffers"); }
void glutPostRedisplay() { record("glutPostRedisplay"); }
void glutReshapeWindow(int w, int h) { record("glutReshapeWindow", {double(w), double(h)}); }
void glutPostWindowRedisplay(int w) { record("glutPostWindowRedisplay", {double(w)}); }
int glutGetWindow()
{
    record("glutGetWindow");
    return gl_recorder_current_window;
}
void glutSetWindow(int w)
{
    record("glutSetWindow", {double(w)});
    gl_recorder_current_window = w;
}
/* The viewer's callback registration: recorded by name only */
void glutDisplayFunc(void (*)()) { record("glutDisplayFunc"); }
void glutReshapeFunc(void (*)(int, int)) { record("glutReshapeFunc"); }
void glutKeyboardFunc(void (*)(unsigned char, int, int)) { record("glutKeyboardFunc"); }
void glutMotionFunc(void (*)(int, int)) { record("glutMotionFunc"); }
void glutMouseFunc(void (*)(int, int, int, int)) { record("glutMouseFunc"); }
void glutSpecialFunc(void (*)(int, int, int)) { record("glutSpecialFunc"); }

int glutGetModifiers()
{
    record("glutGetModifiers");
    return gl_recorder_modifiers;
}
int glutGet(GLenum what)
{
    record("glutGet", {double(what)});
    // Looking up with find() keeps a query from adding an entry to the map, as operator[] would.
    auto it = gl_recorder_get.find(static_cast<int>(what));
    return it == gl_recorder_get.end() ? 0 : it->second;
}
void glutTimerFunc(unsigned int ms, void (*fn)(int), int value)
{
    // The delay is recorded but not waited for or sorted by: a 50 ms timer registered before a 10
    // ms one runs first.
    record("glutTimerFunc", {double(ms), double(value)});
    g_timers.emplace_back(fn, value);
}
void glutFullScreenToggle() { record("glutFullScreenToggle"); }
void glutPositionWindow(int x, int y) { record("glutPositionWindow", {double(x), double(y)}); }
}
