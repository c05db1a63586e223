/* The command line, read before any window opens: the program's own options
 * (help, version) and the X options freeglut's glutInit takes, checked here so
 * that a mistake is named by this program, not by the library. Pure: no
 * output, no environment, no display. */
#ifndef APP_COMMAND_LINE_H
#define APP_COMMAND_LINE_H

#include <string>

/* What the command line asks for */
enum CommandAction {
    CMD_RUN,     /* open the windows */
    CMD_HELP,    /* print the usage */
    CMD_VERSION, /* print the version */
    CMD_ERROR    /* a usage error: say what, hint at --help */
};

/* Exit statuses, as GNU programs use them */
enum {
    STATUS_OK = 0,
    STATUS_NO_DISPLAY = 1, /* no X server to open the windows on */
    STATUS_USAGE = 2       /* the command line is wrong */
};

struct CommandLine {
    CommandAction action = CMD_RUN;
    const char *display = nullptr;  /* -display's argument (the last given, as freeglut takes it), or null */
    const char *geometry = nullptr; /* -geometry's argument (the last given), or null */
    std::string error;              /* CMD_ERROR: what is wrong, e.g. "unrecognized option '-x'" */
};

/* Reads argv[1..argc-1] in order: the first of --help, --version or a mistake
 * decides, as with getopt. argv is not changed; glutInit gets it as it is. */
CommandLine parse_command_line(int argc, const char *const *argv);

/* What to say before any window opens, where, and with what status. */
struct CommandAnswer {
    bool done = false;      /* false: nothing to say, open the windows */
    bool to_stdout = false; /* the usage and the version go to stdout, errors to stderr */
    int status = STATUS_OK;
    std::string text;
};
CommandAnswer answer_command_line(const CommandLine &line);

/* The usage --help prints. */
std::string usage_text();

/* The one line for a display that did not open: the one tried, from
 * option_display (-display) when given and not empty, else from env_display
 * ($DISPLAY, null when unset). */
std::string no_display_text(const char *option_display, const char *env_display);

#endif
