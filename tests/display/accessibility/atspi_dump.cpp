/*
 * atspi_dump PID: the accessible tree of the program run by PID, one object a
 * line, as a screen reader lists it; from the accessibility bus the session
 * bus names. For looking by hand and for comparing with other toolkits.
 */
#include "atspi_tree.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PID\n", argv[0]);
        return 2;
    }
    std::string why;
    const std::string address = a11y::session_a11y_address();
    if (address.empty() || !a11y::a11y_bus_up(address, &why)) {
        std::fprintf(stderr, "no accessibility bus on the session bus %s\n", why.c_str());
        return 1;
    }
    a11y::Ref app = a11y::find_app(static_cast<pid_t>(std::atoi(argv[1])));
    if (!app) {
        std::fprintf(stderr, "no application of process %s on the bus\n", argv[1]);
        return 1;
    }
    for (const std::string &line : a11y::describe_tree(app.get()))
        std::printf("%s\n", line.c_str());
    return 0;
}
