/*
 * The command loop of the suite's input clients (xdrive_remote_desktop,
 * xdrive_kwin_fake_input): commands one a line from a FIFO, "N VERB ARGS",
 * each answered on stdout with "done N" or "failed N why" once the compositor
 * has taken it, so the harness waits for each before the next.
 */
#ifndef XDRIVE_INPUT_FIFO_H
#define XDRIVE_INPUT_FIFO_H

#include <cstdio>
#include <string>

/* Runs one command (its verb, the rest of its line); false with why. */
typedef bool (*InputCommand)(const char *verb, const char *rest, std::string *why);

/* A command line's longest text */
const int INPUT_LINE_MAX = 256;

/* Says "done 0" (ready), then serves path's commands until every writer has closed it; the exit status. */
inline int serve_input_fifo(const char *path, InputCommand run)
{
    std::printf("done 0\n");
    std::fflush(stdout);
    FILE *in = std::fopen(path, "r");
    if (!in) {
        std::printf("failed 0 cannot open %s\n", path);
        return 1;
    }
    char line[INPUT_LINE_MAX];
    std::string why;
    while (std::fgets(line, sizeof line, in)) {
        long n = 0;
        char verb[16] = "";
        int used = 0;
        if (std::sscanf(line, "%ld %15s %n", &n, verb, &used) < 2)
            continue;
        if (run(verb, line + used, &why))
            std::printf("done %ld\n", n);
        else
            std::printf("failed %ld %s\n", n, why.c_str());
        std::fflush(stdout);
    }
    std::fclose(in);
    return 0;
}

#endif
