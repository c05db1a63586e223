/*
 * Programs of the sanitizer build run as a user runs them by hand: nothing
 * preloaded and no sanitizer options in the environment, on a private Xvfb
 * with software GL. The viewer must end with status 0 on q, its Mesa driver's
 * leaks suppressed by the build's own list however the driver was unloaded;
 * and a leak of a program's own, under freeglut's main loop, must still be
 * reported and fail the run.
 */
#include "x11harness.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef VIEWER_PROGRAM
#error "VIEWER_PROGRAM must name the viewer program"
#endif
#ifndef GLUT_LEAKER
#error "GLUT_LEAKER must name the program that leaks under freeglut's main loop"
#endif

namespace {

const char *const VIEWER_TITLE = "Interactive 3D Vortelle Fractal";
const int RUN_MS = 1000; /* frames drawn before q */

/* What a shell without any sanitizer setting gives the program: each name empty. */
const std::vector<std::string> PLAIN_ENV = {"ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS=", "LD_PRELOAD="};

using PlainSanitizerRun = XvfbRun;

TEST_F(PlainSanitizerRun, ViewerEndsWithStatus0OnQAndSaysNothing)
{
    std::string why;
    xdrive::Child app;
    ASSERT_TRUE(app.start(server, {VIEWER_PROGRAM}, &why, PLAIN_ENV)) << why;
    xdrive::WindowInfo win;
    ASSERT_TRUE(xdrive::wait_window(dpy, VIEWER_TITLE, &win)) << app.describe() << ", stderr:\n" << app.err();
    xdrive::Image img;
    ASSERT_TRUE(xdrive::wait_image(dpy, win.id, [](const xdrive::Image &i) {
        return xdrive::count_coloured(i, 40, i.bounds()) > 100;
    }, &img)) << "no figure drawn; stderr:\n" << app.err();
    xdrive::pause_ms(RUN_MS);
    ASSERT_TRUE(xdrive::press_key(dpy, win.id, "q"));
    ASSERT_TRUE(app.wait_exit()) << "the viewer did not end on q";
    EXPECT_EQ(app.exit_code(), 0) << app.describe() << "; stderr:\n" << app.err();
    EXPECT_EQ(app.err(), "") << "a clean run prints nothing on stderr, no sanitizer report nor table";
}

TEST_F(PlainSanitizerRun, OwnLeakUnderFreeglutIsReportedAloneAndFailsTheRun)
{
    std::string why;
    xdrive::Child leaker;
    ASSERT_TRUE(leaker.start(server, {GLUT_LEAKER}, &why, PLAIN_ENV)) << why;
    ASSERT_TRUE(leaker.wait_exit()) << "the leaker did not end after its first frame";
    EXPECT_EQ(leaker.exit_code(), 1) << "LeakSanitizer's status; " << leaker.describe() << ", stderr:\n" << leaker.err();
    const std::string &err = leaker.err();
    EXPECT_NE(err.find("in leak_in_display"), std::string::npos) << "the leak's stack must name its function:\n" << err;
    EXPECT_NE(err.find("SUMMARY: AddressSanitizer: 48 byte(s) leaked in 1 allocation(s)."), std::string::npos)
        << "the program's one block and nothing of Mesa's:\n" << err;
}

} // namespace
