/*
 * A spinner button held down with the pointer still, in the program's own
 * panel window: no event comes while it is held, and with the picture paused
 * no live value redraws the panel either, so the repeats run only on the
 * frames the window layer keeps asking for itself. The pointer leaves the
 * panel first: where keys follow it, that takes the keyboard focus from Paused,
 * whose focus checks would draw frames of their own.
 */
#include "probe_fixture.h"

/* This file's suite: the program with its probe, as probe_fixture.h starts it */
using SpinnerHold = ProbeRun;

namespace {

const int LENGTH_HIGH = 10000; /* Length's upper limit */

TEST_F(SpinnerHold, HoldingLengthsPlusStillOnAPausedPictureRepeatsUpToTheLimit)
{
    ASSERT_TRUE(pause()); /* Count stands still: nothing else redraws the panel */
    ASSERT_TRUE(xdrive::pointer_to(dpy, 0, XVFB_SCREEN_W - 10, XVFB_SCREEN_H - 10));
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    xdrive::ProbeRect up;
    ASSERT_TRUE(rect("Length:", &up, xdrive::PROBE_PART_UP));
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.panel.id, up.cx(), up.cy()));
    xdrive::button_down(dpy, 1);
    const ::testing::AssertionResult reached = wait_state(
        [](const xdrive::ProbeState &s) { return s.length == LENGTH_HIGH; },
        "the held \"+\" to repeat Length up to its limit " + std::to_string(LENGTH_HIGH) +
            "; stuck one step above where it started means the panel stopped drawing frames while the button was held");
    xdrive::button_up(dpy, 1);
    EXPECT_TRUE(reached);
}

} // namespace
