/*
 * Checks, by comparing flags and strings, how an argument list is parsed, what answer is printed
 * for it and what is said when no display can be opened. Argument lists go through parse, and the
 * Answer tests hand its result on to answer_command_line, so they depend on the parser too. Two
 * tables feed the parameterized suites, one test a row. Error messages are matched whole, so
 * rewording one means changing it here as well.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct ParseCase {
    // Becomes the end of the generated test's name, so GoogleTest needs it unique within its table
    // and free of spaces and dashes.
    const char *name;
    std::vector<const char *> args; /* after the program's name */
    CommandAction action;
    const char *display, *geometry; /* null: not given */
    const char *error;              /* CMD_ERROR's text */
};

// Puts the program's name in front, as main would get it. The count alone ends the array:
// {"-geometry"} gives 2, with no null pointer after it. The array dies on return but the strings
// do not, being literals or LONG_OPTION, so display and geometry may point at them.
CommandLine parse(const std::vector<const char *> &args)
{
    std::vector<const char *> argv = {"vortelle"};
    argv.insert(argv.end(), args.begin(), args.end());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// 302 bytes with the dashes, well past the cut. At namespace scope, so its c_str() stays valid
// after parse returns.
const std::string LONG_OPTION = "--" + std::string(300, 'x');

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsTheOptionsInOrder)
{
    const ParseCase c = GetParam();
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action);
    // STREQ takes two nulls as equal but null and "" as different, so a null in the row insists
    // that the option was not given.
    EXPECT_STREQ(line.display, c.display);
    EXPECT_STREQ(line.geometry, c.geometry);
    // A row without an error text demands an empty one.
    EXPECT_EQ(line.error, c.error ? c.error : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    ::testing::Values(
        ParseCase{"Nothing", {}, CMD_RUN, nullptr, nullptr, nullptr},
        ParseCase{"Help", {"--help"}, CMD_HELP, nullptr, nullptr, nullptr},
        ParseCase{"ShortHelp", {"-h"}, CMD_HELP, nullptr, nullptr, nullptr},
        ParseCase{"Version", {"--version"}, CMD_VERSION, nullptr, nullptr, nullptr},
        ParseCase{"HelpBeforeAMistakeAnswers", {"--help", "--bogus"}, CMD_HELP, nullptr, nullptr, nullptr},
        ParseCase{"AMistakeBeforeHelpIsNamed", {"--bogus", "--help"}, CMD_ERROR, nullptr, nullptr,
                  "unrecognized option '--bogus'"},
        ParseCase{"VersionAfterXOptions", {"-display", ":3", "-iconic", "--version"}, CMD_VERSION, ":3", nullptr,
                  nullptr},
        ParseCase{"EveryXOption",
                  {"-display", ":3", "-geometry", "400x300+5+6", "-iconic", "-sync", "-direct", "-gldebug"},
                  CMD_RUN, ":3", "400x300+5+6", nullptr},
        ParseCase{"Indirect", {"-indirect"}, CMD_RUN, nullptr, nullptr, nullptr},
        ParseCase{"TheLastDisplayCounts", {"-display", ":1", "-display", ":2"}, CMD_RUN, ":2", nullptr, nullptr},
        /* glutInit takes the next word whatever it is */
        ParseCase{"AnArgumentMayLookLikeAnOption", {"-geometry", "--help"}, CMD_RUN, nullptr, "--help", nullptr},
        ParseCase{"DisplayWithoutItsArgument", {"-iconic", "-display"}, CMD_ERROR, nullptr, nullptr,
                  "option '-display' requires an argument"},
        ParseCase{"GeometryWithoutItsArgument", {"-geometry"}, CMD_ERROR, nullptr, nullptr,
                  "option '-geometry' requires an argument"},
        ParseCase{"UnknownLongOption", {"--no-such-option"}, CMD_ERROR, nullptr, nullptr,
                  "unrecognized option '--no-such-option'"},
        ParseCase{"UnknownShortOption", {"-x"}, CMD_ERROR, nullptr, nullptr, "unrecognized option '-x'"},
        ParseCase{"XOptionsTakeOneDash", {"--display", ":1"}, CMD_ERROR, nullptr, nullptr,
                  "unrecognized option '--display'"},
        ParseCase{"HelpTakesNoValue", {"--help=all"}, CMD_ERROR, nullptr, nullptr, "unrecognized option '--help=all'"},
        ParseCase{"AnOperand", {"seed.txt"}, CMD_ERROR, nullptr, nullptr, "extra operand 'seed.txt'"},
        ParseCase{"ADashAlone", {"-"}, CMD_ERROR, nullptr, nullptr, "extra operand '-'"},
        ParseCase{"DoubleDashAlone", {"-sync", "--"}, CMD_RUN, nullptr, nullptr, nullptr},
        ParseCase{"NoOptionAfterDoubleDash", {"--", "-iconic"}, CMD_ERROR, nullptr, nullptr,
                  "extra operand '-iconic'"},
        ParseCase{"DirectAndIndirect", {"-indirect", "-sync", "-direct"}, CMD_ERROR, nullptr, nullptr,
                  "options '-direct' and '-indirect' exclude each other"},
        /* quoted names stay on one line and within reason */
        ParseCase{"ControlBytesShownAsQuestionMarks", {"--a\nb\x1b\xc3\xa9"}, CMD_ERROR, nullptr, nullptr,
                  "unrecognized option '--a?b?\?\?'"}),
    [](const ::testing::TestParamInfo<ParseCase> &i) { return std::string(i.param.name); });

// The hundred bytes include the two dashes, so 98 x's remain; the dots come on top of them, inside
// the closing quote.
TEST(ParseLong, AVeryLongNameIsCutToAHundredBytes)
{
    const CommandLine line = parse({LONG_OPTION.c_str()});
    EXPECT_EQ(line.error, "unrecognized option '" + LONG_OPTION.substr(0, 100) + "...'");
}

TEST(Answer, HelpAndVersionGoToStdoutWithStatus0)
{
    const CommandAnswer help = answer_command_line(parse({"-h"}));
    EXPECT_TRUE(help.done);
    EXPECT_TRUE(help.to_stdout);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.text, usage_text());

    const CommandAnswer version = answer_command_line(parse({"--version"}));
    EXPECT_TRUE(version.done);
    EXPECT_TRUE(version.to_stdout);
    EXPECT_EQ(version.status, 0);
    // Joined by literal pasting, so VIEWER_VERSION has to be defined as a quoted string.
    EXPECT_EQ(version.text, "vortelle " VIEWER_VERSION "\n") << "the version CMake knows";
}

// The parser's error text carries neither the program's name nor a line end; the answer adds both,
// and the hint as a second line.
TEST(Answer, AMistakeGoesToStderrWithTheHintAndStatus2)
{
    const CommandAnswer a = answer_command_line(parse({"-geometry"}));
    EXPECT_TRUE(a.done);
    EXPECT_FALSE(a.to_stdout);
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.text, "vortelle: option '-geometry' requires an argument\nTry 'vortelle --help'.\n");
}

// With done false the program is to go on and run, so status and stream are not looked at.
TEST(Answer, NothingToSayBeforeARun)
{
    const CommandAnswer a = answer_command_line(parse({"-display", ":1", "-iconic"}));
    EXPECT_FALSE(a.done);
    EXPECT_EQ(a.text, "");
}

TEST(Usage, NamesEveryOptionWithItsArgumentInLinesOf79ColumnsAtMost)
{
    const std::string usage = usage_text();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It is an ASSERT, so an empty text never reaches back() below.
    ASSERT_EQ(usage.rfind("Usage: vortelle ", 0), 0u) << usage;
    // Each entry is sought as one piece, so an option and its argument must stand together.
    // -indirect cannot pass for -direct, as its dash is not followed by the d.
    for (const char *option : {"-h, --help", "--version", "-display DISPLAY", "-geometry WxH+X+Y", "-iconic",
                               "-sync", "-direct", "-indirect", "-gldebug", "F11", "Home", "Shift"})
        EXPECT_NE(usage.find(option), std::string::npos) << "the usage must name " << option << ":\n" << usage;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << "too wide for a terminal: " << line;
    // getline yields the same last line with or without a final newline, so the loop cannot notice
    // a missing one.
    EXPECT_EQ(usage.back(), '\n');
}

struct NoDisplayCase {
    const char *name;
    // For the environment null and "" lead to different texts, not set and empty; for the option
    // they count the same.
    const char *option, *env; /* -display's argument and $DISPLAY; null: not given, unset */
    const char *text;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineNamesTheDisplayTriedAndDISPLAY)
{
    const NoDisplayCase c = GetParam();
    EXPECT_EQ(no_display_text(c.option, c.env), c.text);
}

// A macro because the rows hold plain char pointers: only literals can be pasted together in
// place.
#define NO_DISPLAY_TAIL "; name a running X server with DISPLAY or -display\n"
INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"FromTheOption", ":99", ":0", "vortelle: cannot open display ':99' (from -display)" NO_DISPLAY_TAIL},
        NoDisplayCase{"FromTheEnvironment", nullptr, "host:5.1",
                      "vortelle: cannot open display 'host:5.1' (from DISPLAY)" NO_DISPLAY_TAIL},
        /* as Xlib takes it: an empty -display is $DISPLAY */
        NoDisplayCase{"AnEmptyOptionIsTheEnvironments", "", ":7",
                      "vortelle: cannot open display ':7' (from DISPLAY)" NO_DISPLAY_TAIL},
        NoDisplayCase{"Unset", nullptr, nullptr, "vortelle: cannot open a display: DISPLAY is not set" NO_DISPLAY_TAIL},
        NoDisplayCase{"UnsetWithAnEmptyOption", "", nullptr,
                      "vortelle: cannot open a display: DISPLAY is not set" NO_DISPLAY_TAIL},
        NoDisplayCase{"Empty", nullptr, "", "vortelle: cannot open a display: DISPLAY is empty" NO_DISPLAY_TAIL},
        NoDisplayCase{"ANewlineStaysOnTheLine", ":1\nfreeglut", nullptr,
                      "vortelle: cannot open display ':1?freeglut' (from -display)" NO_DISPLAY_TAIL}),
    [](const ::testing::TestParamInfo<NoDisplayCase> &i) { return std::string(i.param.name); });
#undef NO_DISPLAY_TAIL

} // namespace
