/*
 * A GLUT program at rest (no idle function, no timer) whose only way to run
 * anything is the toolkit's wake: threads post work to it, and it says what
 * ran on its own thread and in which order.
 *
 *   wake_demo order      two threads post WAKE_DEMO_POSTS pieces each; prints
 *                        "ran N in order" (or "out of order ...") and ends 0
 *   wake_demo bound      while the program's thread is held inside a piece of
 *                        work, a thread posts twice the queue's bound; prints
 *                        "taken N refused M ran K" and ends 0
 *
 * Prints "ready" once the window is up and the wake started; the threads start
 * after a pause, so the loop is asleep in freeglut's select when they post.
 */
#include "glui_wake.h"
#include "glui_x11.h"
#include "glui_x11_events.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Posts of each thread in the order case */
enum { WAKE_DEMO_POSTS = 500, WAKE_DEMO_THREADS = 2 };
/* Pause before the threads post, microseconds: the loop is asleep by then */
static const useconds_t WAKE_DEMO_PAUSE_US = 300000;

/* What ran on the program's thread, written there only */
struct DemoRun {
    pthread_t main_thread;
    int ran;
    int next[WAKE_DEMO_THREADS]; /* the sequence number each thread's next piece must carry */
    bool in_order;
    bool on_main;
};
static DemoRun g_demo;

/* The bound case: the program's thread waits inside one piece until the poster is done */
struct DemoHold {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    bool holding; /* the program's thread is inside hold_main */
    bool posted;  /* the poster is done */
    int taken, refused;
};
static DemoHold g_hold = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, false, false, 0, 0};

static void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout); /* the test reads a pipe */
}

static void on_display()
{
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

/* A piece of the order case: thread number and sequence packed into the pointer. */
static void run_ordered(void *arg)
{
    const long packed = reinterpret_cast<long>(arg);
    const int thread = static_cast<int>(packed / WAKE_DEMO_POSTS), seq = static_cast<int>(packed % WAKE_DEMO_POSTS);
    g_demo.on_main = g_demo.on_main && pthread_equal(pthread_self(), g_demo.main_thread);
    if (seq != g_demo.next[thread])
        g_demo.in_order = false;
    g_demo.next[thread] = seq + 1;
    if (++g_demo.ran < WAKE_DEMO_POSTS * WAKE_DEMO_THREADS)
        return;
    char line[96];
    std::snprintf(line, sizeof line, "ran %d %s%s", g_demo.ran, g_demo.in_order ? "in order" : "out of order",
                  g_demo.on_main ? "" : " off the main thread");
    say(line);
    std::exit(0);
}

static void *post_ordered(void *arg)
{
    const long thread = reinterpret_cast<long>(arg);
    usleep(WAKE_DEMO_PAUSE_US);
    for (long i = 0; i < WAKE_DEMO_POSTS; ++i)
        while (!glui_wake_post(run_ordered, reinterpret_cast<void *>(thread * WAKE_DEMO_POSTS + i)))
            usleep(1000); /* the queue is full: the program's thread drains it */
    return nullptr;
}

static void count_run(void *) { ++g_demo.ran; }

static void report_bound(void *)
{
    char line[96];
    std::snprintf(line, sizeof line, "taken %d refused %d ran %d", g_hold.taken, g_hold.refused, g_demo.ran);
    say(line);
    std::exit(0);
}

/* Holds the program's thread until the poster has posted everything. */
static void hold_main(void *)
{
    pthread_mutex_lock(&g_hold.lock);
    g_hold.holding = true;
    pthread_cond_broadcast(&g_hold.changed);
    while (!g_hold.posted)
        pthread_cond_wait(&g_hold.changed, &g_hold.lock);
    pthread_mutex_unlock(&g_hold.lock);
}

static void *post_past_bound(void *)
{
    usleep(WAKE_DEMO_PAUSE_US);
    glui_wake_post(hold_main, nullptr);
    pthread_mutex_lock(&g_hold.lock); /* until the program's thread has taken it and waits in it */
    while (!g_hold.holding)
        pthread_cond_wait(&g_hold.changed, &g_hold.lock);
    pthread_mutex_unlock(&g_hold.lock);
    int taken = 0, refused = 0;
    for (int i = 0; i < 2 * GLUI_WAKE_QUEUE_MAX; ++i)
        ++(glui_wake_post(count_run, nullptr) ? taken : refused);
    pthread_mutex_lock(&g_hold.lock);
    g_hold.taken = taken;
    g_hold.refused = refused;
    g_hold.posted = true;
    pthread_cond_broadcast(&g_hold.changed);
    pthread_mutex_unlock(&g_hold.lock);
    while (!glui_wake_post(report_bound, nullptr))
        usleep(1000);
    return nullptr;
}

/* What the desktop layer asks of GLUT, answered here as the window layer would:
 * this program has windows of its own and no panel */
static unsigned long no_x_window(int) { return 0; }
static bool later(void (*fn)(int), int value)
{
    if (glutGet(GLUT_INIT_STATE) != 1)
        return false;
    glutTimerFunc(0, fn, value);
    return true;
}
static const GLUI_X11WindowLayer WAKE_DEMO_GLUT = {no_x_window, later};

int main(int argc, char **argv)
{
    const bool bound = argc > 1 && std::strcmp(argv[1], "bound") == 0;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(200, 200);
    glutCreateWindow("wake demo");
    glutDisplayFunc(on_display);
    glui_x11_use_window_layer(&WAKE_DEMO_GLUT);
    glui_x11_events_guard();
    if (!glui_wake_start(DisplayString(glXGetCurrentDisplay()), glXGetCurrentDrawable())) {
        say("no wake");
        return 1;
    }
    g_demo.main_thread = pthread_self();
    g_demo.in_order = true;
    g_demo.on_main = true;
    say("ready");
    pthread_t threads[WAKE_DEMO_THREADS];
    if (bound)
        pthread_create(&threads[0], nullptr, post_past_bound, nullptr);
    else
        for (long t = 0; t < WAKE_DEMO_THREADS; ++t)
            pthread_create(&threads[t], nullptr, post_ordered, reinterpret_cast<void *>(t));
    glutMainLoop();
    return 2;
}
