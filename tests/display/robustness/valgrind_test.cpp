/*
 * The real program under valgrind's memcheck on a private Xvfb: a few
 * seconds of frames, then q. No block the program's own code allocated may
 * be definitely lost: a record counts as the program's when the frame that
 * called the allocator (past the standard library's templates) is in the
 * source tree. Blocks that Mesa, X, fontconfig or LLVM allocated are theirs,
 * even when the program's start-up is further down the stack; they are only
 * counted. The summary is printed for the record, the whole report kept in
 * valgrind_vortelle.log in the working directory.
 */
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef VIEWER_PROGRAM
#error "VIEWER_PROGRAM must name the viewer program"
#endif
#ifndef VIEWER_SOURCE_DIR
#error "VIEWER_SOURCE_DIR must name the source tree, to tell its frames from the system's"
#endif

namespace {

const char *const VIEWER_TITLE = "Interactive 3D Vortelle Fractal";
/* Waits, seconds: memcheck runs llvmpipe's generated code some 20 to 50 times slower */
const double VALGRIND_TIMEOUT_WINDOW = 240.0;
const double VALGRIND_TIMEOUT_EXIT = 240.0;
const int VALGRIND_RUN_MS = 3000; /* frames drawn before q */

/* One "definitely lost" record of memcheck's report, as its lines. */
struct LossRecord {
    std::string heading;
    std::vector<std::string> frames;
};

/* The definitely-lost records of a memcheck log. */
std::vector<LossRecord> definite_losses(const std::string &log)
{
    std::vector<LossRecord> out;
    std::istringstream in(log);
    std::string line;
    LossRecord *open = nullptr;
    static const std::regex prefix("^==[0-9]+== ?");
    while (std::getline(in, line)) {
        const std::string text = std::regex_replace(line, prefix, "");
        if (text.find("are definitely lost in loss record") != std::string::npos) {
            out.push_back({text, {}});
            open = &out.back();
        } else if (open && (text.find("at 0x") != std::string::npos || text.find("by 0x") != std::string::npos)) {
            open->frames.push_back(text);
        } else if (open && text.empty()) {
            open = nullptr;
        }
    }
    return out;
}

/* The frame that asked for the block: the first below the allocator and the
 * standard library's templates (a vector's growth counts for its owner). */
const std::string *allocating_frame(const LossRecord &r)
{
    static const std::regex allocator("vg_replace_malloc|: (malloc|calloc|realloc|memalign|posix_memalign|strdup|"
                                      "operator new|operator new\\[\\])");
    for (const std::string &f : r.frames)
        if (!std::regex_search(f, allocator) && f.find("/usr/include/c++/") == std::string::npos)
            return &f;
    return nullptr;
}

/* Whether a frame is in the program's own code: a file of the source tree. */
bool own_frame(const std::string &frame) { return frame.find(VIEWER_SOURCE_DIR) != std::string::npos; }

/* The lines of the log's LEAK SUMMARY and ERROR SUMMARY, for the record. */
std::string summary(const std::string &log)
{
    std::istringstream in(log);
    std::string line, out;
    bool in_summary = false;
    while (std::getline(in, line)) {
        if (line.find("LEAK SUMMARY") != std::string::npos)
            in_summary = true;
        if (in_summary || line.find("ERROR SUMMARY") != std::string::npos)
            out += line + "\n";
        if (in_summary && line.find("suppressed:") != std::string::npos)
            in_summary = false;
    }
    return out;
}

using Valgrind = XvfbRun;

TEST_F(Valgrind, NoDefiniteLeakFromTheProgramsOwnCode)
{
    std::string why;
    xdrive::Child app;
    ASSERT_TRUE(app.start(server,
                          {"valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                           "--errors-for-leak-kinds=definite", "--num-callers=40", "--fullpath-after=",
                           VIEWER_PROGRAM},
                          &why))
        << why;
    xdrive::WindowInfo win;
    ASSERT_TRUE(xdrive::wait_window(server.display(), VIEWER_TITLE, &win, VALGRIND_TIMEOUT_WINDOW))
        << "the viewer never showed under valgrind; " << app.describe() << ", stderr:\n" << app.err();
    xdrive::Image img;
    ASSERT_TRUE(xdrive::wait_image(server.display(), win.id, [](const xdrive::Image &i) {
        return xdrive::count_coloured(i, 40, i.bounds()) > 100;
    }, &img, VALGRIND_TIMEOUT_WINDOW)) << "no figure drawn under valgrind; stderr:\n" << app.err();
    xdrive::pause_ms(VALGRIND_RUN_MS);
    app.pump();
    ASSERT_TRUE(xdrive::press_key(server.display(), win.id, "q"));
    ASSERT_TRUE(app.wait_exit(VALGRIND_TIMEOUT_EXIT)) << "the program did not end on q under valgrind";
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; stderr:\n" << app.err();

    const std::string &log = app.err();
    const char *const LOG_FILE = "valgrind_vortelle.log"; /* the whole report, for a closer look */
    if (FILE *f = std::fopen(LOG_FILE, "w")) {
        std::fwrite(log.data(), 1, log.size(), f);
        std::fclose(f);
    }
    ASSERT_NE(log.find("LEAK SUMMARY"), std::string::npos)
        << "memcheck printed no leak summary; stderr:\n" << log;
    const std::vector<LossRecord> losses = definite_losses(log);
    int system_only = 0;
    for (const LossRecord &r : losses) {
        const std::string *asked = allocating_frame(r);
        if (!asked || !own_frame(*asked)) {
            ++system_only;
            continue;
        }
        ADD_FAILURE() << "the program's own code lost memory:\n  " << r.heading << "\n  allocated by " << *asked
                      << "\nwhole record:\n" << [&] {
                             std::string all;
                             for (const std::string &f : r.frames)
                                 all += "    " + f + "\n";
                             return all;
                         }();
    }
    std::printf("valgrind: %zu definitely-lost records, %d of them inside system libraries only\n%s",
                losses.size(), system_only, summary(log).c_str());
    std::fflush(stdout);
}

} // namespace
