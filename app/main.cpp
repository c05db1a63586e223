#include "command_line.h"
#include "startup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    /* help, version and usage errors are answered before any display is opened */
    const CommandAnswer answer = answer_command_line(parse_command_line(argc, argv));
    if (answer.done) {
        std::fputs(answer.text.c_str(), answer.to_stdout ? stdout : stderr);
        return answer.status;
    }
    run_viewer(argc, argv);
}
