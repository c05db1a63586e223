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

void gl_recorder_clear()
{
    gl_calls.clear();
    gl_recorder_get.clear();
    g_timers.clear();
}

void gl_recorder_run_timers()
{
    std::vector<std::pair<void (*)(int), int>> due;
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

std::vector<GlCall> gl_emitted_points()
{
    std::vector<GlCall> out;
    for (const GlCall &c : gl_calls)
        if (c.name == "glVertex3f" || c.name == "glTranslatef")
            out.push_back(c);
    return out;
}

void gl_recorder_record(const char *name, std::vector<double> args)
{
    gl_calls.push_back(GlCall{name, std::move(args)});
}

/* The entry points that do more than record: every other gl*, glu* and glut* function
 * is a stub that make_stubs.cpp writes from the headers (gl_stubs.cpp in the build). */
extern "C" {
void glGetIntegerv(GLenum name, GLint *out)
{
    gl_recorder_record("glGetIntegerv", {double(name)});
    if (name == GL_MAX_VIEWPORT_DIMS) {
        out[0] = gl_recorder_max_viewport[0];
        out[1] = gl_recorder_max_viewport[1];
    }
}
void glutBitmapCharacter(void *font, int c)
{
    gl_recorder_record("glutBitmapCharacter", {font == GLUT_BITMAP_HELVETICA_18 ? 18.0 : -1.0, double(c)});
}
int glutGetWindow()
{
    gl_recorder_record("glutGetWindow", {});
    return gl_recorder_current_window;
}
void glutSetWindow(int w)
{
    gl_recorder_record("glutSetWindow", {double(w)});
    gl_recorder_current_window = w;
}
int glutGetModifiers()
{
    gl_recorder_record("glutGetModifiers", {});
    return gl_recorder_modifiers;
}
int glutGet(GLenum what)
{
    gl_recorder_record("glutGet", {double(what)});
    auto it = gl_recorder_get.find(static_cast<int>(what));
    return it == gl_recorder_get.end() ? 0 : it->second;
}
void glutTimerFunc(unsigned int ms, void (*fn)(int), int value)
{
    gl_recorder_record("glutTimerFunc", {double(ms), double(value)});
    g_timers.emplace_back(fn, value);
}
}
