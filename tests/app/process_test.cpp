/*
 * The built program run as from a shell on a machine without an X server
 * (DISPLAY unset, or naming a display nobody serves): what it prints on each
 * stream and the status it ends with. Nothing here opens a display.
 */
#include "command_line.h"
#include "session.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

/* Display numbers tried for one that nobody serves */
const int FREE_DISPLAY_FIRST = 99;
const int FREE_DISPLAY_LAST = 199;

/* ":N" with neither a server's socket nor its lock file: nothing there. */
std::string free_display()
{
    for (int n = FREE_DISPLAY_FIRST; n <= FREE_DISPLAY_LAST; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
    }
    return "";
}

/* Marks in a case's arguments and texts for the free display and the usage */
const char *const FREE = "{free}";
const char *const USAGE = "{usage}";

struct RunCase {
    const char *name;
    std::vector<std::string> args;
    const char *display; /* $DISPLAY; null: unset */
    const char *out, *err;
    int status;
};

std::string expand(std::string text, const std::string &display)
{
    if (text == USAGE)
        return usage_text();
    const size_t at = text.find(FREE);
    return at == std::string::npos ? text : text.replace(at, std::string(FREE).size(), display);
}

class Run : public ::testing::TestWithParam<RunCase> {};

TEST_P(Run, AnswersOnTheRightStreamWithItsStatus)
{
    const RunCase c = GetParam();
    const std::string display = free_display();
    ASSERT_FALSE(display.empty()) << "every display from :" << FREE_DISPLAY_FIRST << " to :" << FREE_DISPLAY_LAST
                                  << " has a server or its lock file";
    std::vector<std::string> argv = {VIEWER_PROGRAM};
    for (const std::string &a : c.args)
        argv.push_back(expand(a, display));
    std::vector<std::string> env;
    if (c.display)
        env.push_back("DISPLAY=" + expand(c.display, display));
    xdrive::Child app;
    std::string why;
    ASSERT_TRUE(app.start("", argv, &why, env)) << why;
    ASSERT_TRUE(app.wait_exit()) << "the program still runs " << xdrive::XH_TIMEOUT_EXIT << " s on; it must answer and end";
    EXPECT_EQ(app.exit_code(), c.status) << app.describe();
    EXPECT_EQ(app.out(), expand(c.out, display)) << "standard output";
    EXPECT_EQ(app.err(), expand(c.err, display)) << "standard error";
    EXPECT_EQ(app.err().find("freeglut"), std::string::npos) << "the program speaks for itself, not its library";
}

#define HINT "Try 'vortelle --help'.\n"
#define TAIL "; name a running X server with DISPLAY or -display\n"
INSTANTIATE_TEST_SUITE_P(
    WithoutAServer, Run,
    ::testing::Values(
        RunCase{"Help", {"--help"}, nullptr, USAGE, "", 0}, RunCase{"ShortHelp", {"-h"}, nullptr, USAGE, "", 0},
        RunCase{"HelpNeedsNoneOfTheDisplayNamed", {"-display", FREE, "--help"}, FREE, USAGE, "", 0},
        RunCase{"Version", {"--version"}, nullptr, "vortelle " VIEWER_VERSION "\n", "", 0},
        RunCase{"UnknownOption", {"--no-such-option"}, nullptr, "",
                "vortelle: unrecognized option '--no-such-option'\n" HINT, 2},
        RunCase{"DisplayWithoutItsArgument", {"-display"}, nullptr, "",
                "vortelle: option '-display' requires an argument\n" HINT, 2},
        RunCase{"NoDisplay", {}, nullptr, "", "vortelle: cannot open a display: DISPLAY is not set" TAIL, 1},
        RunCase{"NothingAtTheDisplayNamed", {"-display", FREE}, nullptr, "",
                "vortelle: cannot open display '{free}' (from -display)" TAIL, 1},
        RunCase{"NothingAtDISPLAY", {"-iconic"}, FREE, "", "vortelle: cannot open display '{free}' (from DISPLAY)" TAIL,
                1}),
    [](const ::testing::TestParamInfo<RunCase> &i) { return std::string(i.param.name); });
#undef HINT
#undef TAIL

} // namespace
