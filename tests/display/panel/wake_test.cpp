/*
 * The wake that the toolkit's own threads hand work to the program's thread
 * with, on a private Xvfb: a GLUT program at rest (no idle function, no
 * timer) runs what two threads post, all of it, on its own thread and in the
 * order each thread posted it; and a post beyond the queue's bound is refused
 * whole while the program's thread is busy, the rest run after.
 */
#include "glui_wake.h"
#include "xvfb_fixture.h"

#include <gtest/gtest.h>

#include <string>

#ifndef WAKE_DEMO
#error "WAKE_DEMO must name the wake_demo program"
#endif

namespace {

/* Each case ends by itself once the posted work ran; far more than a loaded machine needs */
const double WAKE_TIMEOUT_S = 60.0;

class WakeRun : public XvfbRun {
protected:
    xdrive::Child demo;

    /* The demo in a mode, run to its end; its last line, with its status checked. */
    ::testing::AssertionResult run(const char *mode, std::string *last)
    {
        std::string why;
        if (!demo.start(server, {WAKE_DEMO, mode}, &why))
            return ::testing::AssertionFailure() << why;
        if (!demo.wait_exit(WAKE_TIMEOUT_S))
            return ::testing::AssertionFailure()
                   << "the program at rest never ran what was posted (still " << demo.describe()
                   << "); it printed:\n" << demo.out() << demo.err();
        if (demo.exit_code() != 0)
            return ::testing::AssertionFailure() << demo.describe() << "; it printed:\n" << demo.out() << demo.err();
        const std::string &out = demo.out();
        const size_t end = out.find_last_not_of('\n');
        const size_t begin = out.rfind('\n', end);
        *last = out.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(WakeRun, AProgramAtRestRunsEveryPostOnItsOwnThreadInOrder)
{
    std::string last;
    ASSERT_TRUE(run("order", &last));
    EXPECT_EQ(last, "ran 1000 in order");
}

TEST_F(WakeRun, PostsBeyondTheBoundAreRefusedAndTheRestRun)
{
    std::string last;
    ASSERT_TRUE(run("bound", &last));
    EXPECT_EQ(last, "taken " + std::to_string(GLUI_WAKE_QUEUE_MAX) + " refused " +
                        std::to_string(GLUI_WAKE_QUEUE_MAX) + " ran " + std::to_string(GLUI_WAKE_QUEUE_MAX));
}

} // namespace
