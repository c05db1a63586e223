/*
 * The selections' waiter: a thread of the toolkit's own that only waits, with
 * poll and no timeout, until the selections' XCB connection has something to
 * read, then hands the read to the program's thread (glui_wake_post) and waits
 * to be armed again, so that at rest nothing wakes (glui_clipboard_waiter.h);
 * it never reads or writes the connection.
 */
#include "glui_clipboard_waiter.h"
#include "glui_wake.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

/* The waiter's pause when the wake's queue is full, milliseconds */
enum { GLUI_WAKE_RETRY_MS = 10 };

/* The waiter's state, shared with it under the lock: the descriptor it waits on
 * while armed, whether it is inside poll, and the eventfd that calls it out */
struct LinkWaiter {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int fd;       /* -1: none to wait on */
    bool armed;   /* the program's thread has read all there was */
    bool polling;
    int stop_fd;
    bool started;
    void (*read)(void *); /* handed to the program's thread when the descriptor is readable */
};
static LinkWaiter g_waiter = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, -1, false, false, -1, false, nullptr};

static void *wait_link(void *)
{
    pthread_mutex_lock(&g_waiter.lock);
    for (;;) {
        while (!g_waiter.armed || g_waiter.fd < 0)
            pthread_cond_wait(&g_waiter.changed, &g_waiter.lock);
        const int fd = g_waiter.fd;
        g_waiter.polling = true;
        pthread_mutex_unlock(&g_waiter.lock);
        pollfd p[2] = {{fd, POLLIN, 0}, {g_waiter.stop_fd, POLLIN, 0}};
        const int n = poll(p, 2, -1);
        if (p[1].revents) {
            uint64_t calls = 0;
            (void)!read(g_waiter.stop_fd, &calls, sizeof calls);
        }
        pthread_mutex_lock(&g_waiter.lock);
        g_waiter.polling = false;
        pthread_cond_broadcast(&g_waiter.changed);
        if (n <= 0 || !p[0].revents || !g_waiter.armed || g_waiter.fd != fd)
            continue; /* called out, or the connection replaced meanwhile */
        g_waiter.armed = false;
        pthread_mutex_unlock(&g_waiter.lock);
        if (!glui_wake_post(g_waiter.read, nullptr)) { /* the queue is full: the program's thread is busy */
            const timespec pause = {0, GLUI_WAKE_RETRY_MS * 1000000L};
            nanosleep(&pause, nullptr);
            pthread_mutex_lock(&g_waiter.lock);
            g_waiter.armed = g_waiter.fd == fd;
            continue;
        }
        pthread_mutex_lock(&g_waiter.lock);
    }
}

void glui_clipboard_waiter_watch(int fd, bool armed)
{
    pthread_mutex_lock(&g_waiter.lock);
    const bool replaced = g_waiter.fd != fd;
    g_waiter.fd = fd;
    g_waiter.armed = armed;
    if (replaced && g_waiter.polling) {
        const uint64_t one = 1;
        (void)!write(g_waiter.stop_fd, &one, sizeof one);
        while (g_waiter.polling)
            pthread_cond_wait(&g_waiter.changed, &g_waiter.lock);
    }
    pthread_cond_broadcast(&g_waiter.changed);
    pthread_mutex_unlock(&g_waiter.lock);
}

bool glui_clipboard_waiter_start(void (*read)(void *))
{
    if (g_waiter.started)
        return true;
    if (!glui_wake_post(read, nullptr))
        return false;
    g_waiter.read = read;
    g_waiter.stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    pthread_t thread;
    g_waiter.started = g_waiter.stop_fd >= 0 && pthread_create(&thread, nullptr, wait_link, nullptr) == 0;
    if (g_waiter.started)
        pthread_detach(thread);
    return g_waiter.started;
}
