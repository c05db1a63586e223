/*
 * onxvfb: run one command on a private Xvfb with software GL, for programs
 * that need a display (the windowed benchmarks); the user's own display is
 * never used.
 *
 *   onxvfb COMMAND [ARGS...]
 *
 * Starts the server, runs COMMAND with DISPLAY set to it and
 * LIBGL_ALWAYS_SOFTWARE=1, then writes what COMMAND printed to stdout and
 * stderr (to the same streams, once it has ended) and stops the server.
 * CPU affinity given to onxvfb (taskset) holds for the server and COMMAND too.
 * Exit status: COMMAND's own when it exited; ONXVFB_FAILED when the server did
 * not start, COMMAND could not start, was killed or ran too long (says why on
 * stderr); ONXVFB_USAGE without a command.
 */
#include "x11harness.h"

#include <cstdio>
#include <string>
#include <vector>

/* Exit statuses of onxvfb itself, apart from the command's (as env and timeout use them) */
enum { ONXVFB_FAILED = 125, ONXVFB_USAGE = 126 };

/* Longest run of the command, seconds: a benchmark has no natural bound, this only
 * keeps a hung one from holding the server forever */
constexpr double ONXVFB_LONGEST_S = 6 * 3600.0;

static int fail(const std::string &why)
{
    std::fprintf(stderr, "onxvfb: %s\n", why.c_str());
    return ONXVFB_FAILED;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: onxvfb COMMAND [ARGS...]\n");
        return ONXVFB_USAGE;
    }
    const std::vector<std::string> command(argv + 1, argv + argc);

    std::string why;
    xdrive::XServer server;
    if (!server.start(&why))
        return fail("cannot start a private Xvfb: " + why);
    xdrive::Child child;
    if (!child.start(server, command, &why))
        return fail("cannot start " + command[0] + ": " + why);
    const bool ended = child.wait_exit(ONXVFB_LONGEST_S);
    if (!ended)
        child.kill();
    std::fputs(child.out().c_str(), stdout);
    std::fputs(child.err().c_str(), stderr);
    if (!ended)
        return fail(command[0] + " still ran after " + std::to_string(ONXVFB_LONGEST_S) + " s; stopped it");
    if (!child.exited_normally())
        return fail(command[0] + " " + child.describe());
    return child.exit_code();
}
