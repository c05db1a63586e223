/* The command line's options, its reading and the texts it answers with. */
#include "command_line.h"

#include <cstring>

#ifndef VORTELLE_VERSION
#error "VORTELLE_VERSION must carry the project's version"
#endif

static const char *const PROGRAM_NAME = "vortelle";

/* A name from the command line or the environment, quoted in a message: at most
 * this many bytes, so that the message stays one line of reasonable length */
static const size_t QUOTED_MAX = 100;

/* What an option does */
enum OptionKind {
    OPT_HELP,
    OPT_VERSION,
    OPT_DISPLAY,
    OPT_GEOMETRY,
    OPT_DIRECT,
    OPT_INDIRECT,
    OPT_X /* read by glutInit alone */
};

struct OptionSpec {
    const char *name; /* as typed */
    OptionKind kind;
    const char *arg;  /* the argument's name in the usage; null: takes none */
    const char *left; /* the usage's left column; null: the name and argument */
    const char *help; /* null: an alias, not listed */
    bool x;           /* one of the X options every GLUT program takes */
};

/* Every option, in the order the usage lists them */
static const OptionSpec OPTIONS[] = {
    {"--help", OPT_HELP, nullptr, "-h, --help", "print this help and exit", false},
    {"-h", OPT_HELP, nullptr, nullptr, nullptr, false},
    {"--version", OPT_VERSION, nullptr, "    --version", "print the version and exit", false},
    {"-display", OPT_DISPLAY, "DISPLAY", nullptr, "the X display to open (default: $DISPLAY)", true},
    {"-geometry", OPT_GEOMETRY, "WxH+X+Y", nullptr, "size and place of the viewer (default: 600x600+10+10)", true},
    {"-iconic", OPT_X, nullptr, nullptr, "open the viewer minimised", true},
    {"-sync", OPT_X, nullptr, nullptr, "make every X call synchronous, for debugging", true},
    {"-direct", OPT_DIRECT, nullptr, nullptr, "insist on direct rendering", true},
    {"-indirect", OPT_INDIRECT, nullptr, nullptr, "insist on indirect rendering", true},
    {"-gldebug", OPT_X, nullptr, nullptr, "report OpenGL errors on standard error", true},
};

/* Width of the usage's left column, its indent included */
static const size_t USAGE_LEFT_COLUMN = 23;

/* text between quotes, cut to QUOTED_MAX bytes, with every byte that is not
 * printable ASCII shown as '?' */
static std::string quoted(const char *text)
{
    std::string out = "'";
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n && i < QUOTED_MAX; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (n > QUOTED_MAX)
        out += "...";
    return out + "'";
}

static const OptionSpec *find_option(const char *name)
{
    for (const OptionSpec &o : OPTIONS)
        if (std::strcmp(o.name, name) == 0)
            return &o;
    return nullptr;
}

static CommandLine failed(CommandLine line, const std::string &error)
{
    line.action = CMD_ERROR;
    line.error = error;
    return line;
}

CommandLine parse_command_line(int argc, const char *const *argv)
{
    CommandLine line;
    bool direct = false, indirect = false, operands = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!operands && std::strcmp(arg, "--") == 0) {
            operands = true; /* what follows is no option, and the program takes none */
            continue;
        }
        if (operands || arg[0] != '-' || arg[1] == '\0')
            return failed(line, "extra operand " + quoted(arg));
        const OptionSpec *o = find_option(arg);
        if (!o)
            return failed(line, "unrecognized option " + quoted(arg));
        const char *value = nullptr;
        if (o->arg) {
            if (i + 1 >= argc)
                return failed(line, "option " + quoted(arg) + " requires an argument");
            value = argv[++i]; /* whatever it is, as glutInit takes it */
        }
        switch (o->kind) {
        case OPT_HELP:
            line.action = CMD_HELP;
            return line;
        case OPT_VERSION:
            line.action = CMD_VERSION;
            return line;
        case OPT_DISPLAY:
            line.display = value;
            break;
        case OPT_GEOMETRY:
            line.geometry = value;
            break;
        case OPT_DIRECT:
        case OPT_INDIRECT:
            (o->kind == OPT_DIRECT ? direct : indirect) = true;
            if (direct && indirect)
                return failed(line, "options '-direct' and '-indirect' exclude each other");
            break;
        case OPT_X:
            break;
        }
    }
    return line;
}

std::string usage_text()
{
    std::string out = std::string("Usage: ") + PROGRAM_NAME +
                      " [OPTION]...\n"
                      "Show a three-dimensional walk fractal that keeps morphing, in a viewer window\n"
                      "with a control panel beside it that changes the figure while it runs.\n\n";
    bool in_x = false;
    for (const OptionSpec &o : OPTIONS) {
        if (!o.help)
            continue;
        if (o.x && !in_x) {
            out += "\nX options, read by GLUT:\n";
            in_x = true;
        }
        std::string left = "  ";
        left += o.left ? o.left : o.name;
        if (!o.left && o.arg)
            left += std::string(" ") + o.arg;
        left.resize(left.size() < USAGE_LEFT_COLUMN ? USAGE_LEFT_COLUMN : left.size() + 1, ' ');
        out += left + o.help + "\n";
    }
    out += "\nIn the viewer: drag or press the arrow keys to turn the figure (5 degrees a\n"
           "press, 1 with Shift), Home to turn it back, F11 for full screen, Escape or q\n"
           "to quit. See vortelle(1) for the control panel's keys.\n";
    return out;
}

CommandAnswer answer_command_line(const CommandLine &line)
{
    CommandAnswer a;
    switch (line.action) {
    case CMD_RUN:
        return a;
    case CMD_HELP:
        a.to_stdout = true;
        a.text = usage_text();
        break;
    case CMD_VERSION:
        a.to_stdout = true;
        a.text = std::string(PROGRAM_NAME) + " " + VORTELLE_VERSION + "\n";
        break;
    case CMD_ERROR:
        a.status = STATUS_USAGE;
        a.text = std::string(PROGRAM_NAME) + ": " + line.error + "\nTry '" + PROGRAM_NAME + " --help'.\n";
        break;
    }
    a.done = true;
    return a;
}

std::string no_display_text(const char *option_display, const char *env_display)
{
    std::string what;
    if (option_display && *option_display)
        what = "cannot open display " + quoted(option_display) + " (from -display)";
    else if (env_display && *env_display)
        what = "cannot open display " + quoted(env_display) + " (from DISPLAY)";
    else
        what = std::string("cannot open a display: DISPLAY is ") + (env_display ? "empty" : "not set");
    return std::string(PROGRAM_NAME) + ": " + what + "; name a running X server with DISPLAY or -display\n";
}
