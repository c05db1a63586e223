/*
 * atspi_dump PID [--follow]: the accessible tree of the program run by PID
 * (none for PID 0), one object a line, as a screen reader lists it; from the accessibility bus
 * the session bus names. With --follow it then listens, as a screen reader
 * does, and prints every event until it is killed. For looking by hand, for
 * comparing with other toolkits and for loading the bus in a benchmark.
 */
#include "atspi_tree.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const bool follow = argc == 3 && std::string(argv[2]) == "--follow";
    if (argc != 2 && !follow) {
        std::fprintf(stderr, "usage: %s PID [--follow]\n", argv[0]);
        return 2;
    }
    std::string why;
    const std::string address = a11y::session_a11y_address();
    if (address.empty() || !a11y::a11y_bus_up(address, &why)) {
        std::fprintf(stderr, "no accessibility bus on the session bus %s\n", why.c_str());
        return 1;
    }
    const pid_t pid = static_cast<pid_t>(std::atoi(argv[1]));
    a11y::Ref app = pid ? a11y::find_app(pid) : a11y::Ref();
    if (pid && !app) {
        std::fprintf(stderr, "no application of process %s on the bus\n", argv[1]);
        return 1;
    }
    if (app)
        for (const std::string &line : a11y::describe_tree(app.get()))
            std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!follow)
        return 0;
    a11y::Events events;
    if (!a11y::listen(&events, {"object:", "window:", "focus:"}, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    for (;;) {
        a11y::pump(100);
        for (const std::string &e : events.seen)
            std::printf("%s\n", e.c_str());
        std::fflush(stdout);
        events.seen.clear();
    }
}
