/* The window layer's clock (glui_clock.h); no X. */
#include "glui_clock.h"

#include <ctime>

double glui_seconds()
{
    timespec t;
    // Setting the system's date does not make this clock jump.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void glui_sleep_ms(int ms)
{
    if (ms <= 0)
        return;
    // 1500 ms splits into 1 s and 500000000 ns: nanosleep refuses a tv_nsec of a full second.
    const timespec t = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}
