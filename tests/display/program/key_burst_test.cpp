/*
 * More presses of the toolkit's keys between two frames than the toolkit
 * queues for one (256): the window layer lets the queue act and keeps every
 * press, so each one steps.
 */
#include "probe_fixture.h"

namespace {

/* Down presses in one burst: more than the queue holds, fewer than reach Length's lower limit */
const int BURST_PRESSES = 270;
/* Down from 10000: 90 steps of 100 to 1000, 90 of 10 to 100, 90 of 1 to 10 */
const int LENGTH_AFTER_BURST = 10;

TEST_F(ProbeRun, TwoHundredSeventyDownPressesBetweenTwoFramesStepLengthEveryTime)
{
    ASSERT_TRUE(editing_length_on_a_slow_picture("10000"));
    ASSERT_TRUE(xh::key_burst(dpy, "Down", BURST_PRESSES)) << "no Down key on the keymap";
    ASSERT_TRUE(wait_state([](const probe::ProbeState &s) { return s.length <= LENGTH_AFTER_BURST; },
                           "Length " + std::to_string(LENGTH_AFTER_BURST) + " after " +
                               std::to_string(BURST_PRESSES) + " Down presses; 24 means the presses "
                               "beyond the first 256 between two frames were lost"));
    probe::ProbeState s;
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, LENGTH_AFTER_BURST) << BURST_PRESSES << " presses must step exactly " << BURST_PRESSES
                                            << " times";
}

} // namespace
