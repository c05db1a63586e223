/*
 * The program as a user drives it: clicks and typing in the panel window,
 * drags in the viewer, on a private Xvfb with software GL. The probe driver
 * reports the state each move must reach; screenshots show the picture
 * follows. Every step waits for its condition; nothing is timed.
 */
#include "probe_fixture.h"

#include <cmath>

/* This file's suite: the program with its probe, as probe_fixture.h starts it */
using ProgramPanel = ProbeRun;

namespace {

// Shows the motion before the pause, its absence during the pause and its return afterwards.
// Without the first and last parts, a picture that never moved would pass the frozen checks.
TEST_F(ProgramPanel, PausedFreezesPictureAndCountUntilUnticked)
{
    xdrive::ProbeState before, after;
    // Tick and step angle come from one snapshot, so the expected drift belongs to that very tick.
    // One tick drifts by 0.3 * 0.3 * 1e-6 = 9e-8, ninety times the tolerance, so even a single
    // tick too many or too few fails.
    ASSERT_TRUE(rounds(1, &before));
    /* start-up derived the step angle from the default seed; each tick since drifted it by speed^2 * 1e-6 */
    EXPECT_NEAR(before.step_angle, double(0.11f) * 2 * 3.141592653589793 + before.tick * (double(0.3f) * 0.3f * 1e-6),
                1e-9)
        << "the step angle at tick " << before.tick << " must be 2 pi * 0.11f plus the drift of the ticks so far";
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.tick > before.tick; },
                           "the tick count to run before pausing"));
    xdrive::Image moving = viewer_shot(), moved;
    ASSERT_TRUE(viewer_changes(moving, &moved, "e2e_not_animating")) << "the animation must run at start-up";

    ASSERT_TRUE(pause());
    xdrive::ProbeState frozen;
    // This snapshot is taken after the pause, so its tick and angle are the values that later ones
    // must equal exactly.
    ASSERT_TRUE(rounds(1, &frozen));
    ASSERT_TRUE(field_shows("Count:", std::to_string(frozen.tick)))
        << "the Count field must show the tick count it stopped at";
    xdrive::Image a = viewer_shot(), panel_a, panel_b;
    ASSERT_TRUE(xdrive::grab_window(dpy, win.panel.id, &panel_a));
    ASSERT_TRUE(rounds(5)); /* 250 ms */
    // Waiting for a drawn frame after the rounds makes the second picture one painted during the
    // pause, not a leftover.
    ASSERT_TRUE(drawn(&after));
    xdrive::Image b = viewer_shot();
    ASSERT_TRUE(xdrive::grab_window(dpy, win.panel.id, &panel_b));
    EXPECT_EQ(after.tick, frozen.tick) << "Paused must stop the tick count";
    EXPECT_EQ(after.step_angle, frozen.step_angle) << "Paused must stop the drift of the step angle";
    EXPECT_EQ(xdrive::count_differing(a, b, xdrive::PIXELS_IDENTICAL), 0) << "a paused picture must not change; " << xdrive::keep(a, "e2e_paused_a")
                                               << ", " << xdrive::keep(b, "e2e_paused_b");
    // Only the Count field's rectangle is compared, so a change elsewhere in the panel cannot fail
    // the test.
    xdrive::ProbeRect count;
    ASSERT_TRUE(rect("Count:", &count));
    const xdrive::Rect count_box = {count.x, count.y, count.w, count.h};
    EXPECT_EQ(xdrive::count_differing(xdrive::crop(panel_a, count_box), xdrive::crop(panel_b, count_box), xdrive::PIXELS_IDENTICAL), 0)
        << "the Count field must stand still while paused; " << xdrive::keep(panel_b, "e2e_paused_panel");
    EXPECT_TRUE(field_shows("Count:", std::to_string(after.tick)));

    ASSERT_TRUE(click("Paused"));
    // Both conditions are needed: the flag alone would not show that the ticks run again.
    ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.paused == 0 && s.tick > frozen.tick; },
                           "the tick count to run again after unticking Paused"));
    xdrive::Image resumed;
    EXPECT_TRUE(viewer_changes(b, &resumed, "e2e_unpaused")) << "unticking Paused must bring the motion back";
    /* the Count field's pixels move again: the frozen check above was not vacuous */
    xdrive::Image panel_c;
    EXPECT_TRUE(xdrive::wait_image(dpy, win.panel.id, [&](const xdrive::Image &i) {
        return xdrive::count_differing(xdrive::crop(i, count_box), xdrive::crop(panel_b, count_box), xdrive::PIXELS_IDENTICAL) > 0;
    }, &panel_c)) << "the Count field must count on after unticking Paused; " << xdrive::keep(panel_c, "e2e_unpaused_panel");
}

/* Edits of the seed pair, in order, on a paused picture. */
struct SeedStep {
    const char *field;
    const char *typed;
    // Compared with ==, which works because each value in the table is a power of two and exact as
    // a float.
    float seed, reciprocal;     /* state afterwards */
    const char *seed_text, *reciprocal_text; /* what both fields show afterwards */
    bool refused;               /* the picture and step angle stay as they were */
};

TEST_F(ProgramPanel, SeedAndReciprocalFollowEachOtherAndZeroIsRefused)
{
    // The rows build on each other. Each accepted row changes the seed, so the picture has to
    // change: 0.25, then 0.5, then back to 0.25 through the reciprocal 4. The last row expects the
    // values already held, since 0 has no reciprocal.
    const SeedStep steps[] = {
        {"Seed:", "0.25", 0.25f, 4.0f, "0.25", "4", false},
        {"Seed:", "0.5", 0.5f, 2.0f, "0.5", "2", false},
        {"Reciprocal of seed:", "4", 0.25f, 4.0f, "0.25", "4", false},
        {"Reciprocal of seed:", "0", 0.25f, 4.0f, "0.25", "4", true},
    };
    // Pausing keeps the drift out of the step angle and the motion out of the picture, so any
    // difference comes from the edit.
    ASSERT_TRUE(pause());
    for (const SeedStep &st : steps) {
        SCOPED_TRACE(std::string("typing ") + st.typed + " into " + st.field);
        xdrive::ProbeState was, now;
        // Angle and picture are taken anew for each row, because the row before may have changed
        // both.
        ASSERT_TRUE(rounds(1, &was));
        const xdrive::Image before = viewer_shot();
        ASSERT_TRUE(enter(st.field, st.typed));
        EXPECT_TRUE(field_shows("Seed:", st.seed_text));
        EXPECT_TRUE(field_shows("Reciprocal of seed:", st.reciprocal_text))
            << (st.refused ? "a refused reciprocal must give way to the old value at the next sync" : "");
        ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) {
            return s.seed == st.seed && s.seed_reciprocal == st.reciprocal;
        }, "seed " + std::to_string(st.seed) + " with reciprocal " + std::to_string(st.reciprocal), &now));
        if (st.refused) {
            // The refused row expects the old values, so the wait above can succeed at once,
            // before the entry has had any effect on the picture. A further drawn frame gives a
            // wrong change the chance to show.
            ASSERT_TRUE(drawn(&now));
            EXPECT_EQ(now.step_angle, was.step_angle) << "a refused reciprocal must keep the step angle";
            const xdrive::Image after = viewer_shot();
            EXPECT_EQ(xdrive::count_differing(before, after, xdrive::PIXELS_IDENTICAL), 0)
                << "a refused reciprocal must leave the picture alone; " << xdrive::keep(after, "e2e_refused");
        } else {
            // No drift term is added here, unlike in the pause test: a new seed must replace the
            // whole angle, drift included. Seed 0.25 gives a quarter turn, about 1.5708.
            EXPECT_NEAR(now.step_angle, st.seed * 2 * 3.141592653589793, 1e-9)
                << "the step angle is the seed in turns";
            xdrive::Image after;
            EXPECT_TRUE(viewer_changes(before, &after, "e2e_seed_unchanged"))
                << "a new seed must change the figure";
        }
    }
}

TEST_F(ProgramPanel, FiftyDownPressesFasterThanFramesStepLengthFiftyTimes)
{
    // From 10000 all 50 presses stay in the range where a step is 100, so 50 * 100 leads to 5000.
    ASSERT_TRUE(editing_length_on_a_slow_picture("10000"));
    ASSERT_TRUE(xdrive::key_burst(dpy, "Down", 50)) << "no Down key on the keymap";
    /* down from 10000 the step is 100 */
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length <= 5000; },
                           "Length 5000 after 50 Down presses faster than frames: every press must step"));
    xdrive::ProbeState s;
    // The wait above also accepts values below 5000. The settling rounds let surplus steps arrive,
    // so that a 51st step would show as 4900 in the exact check.
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, 5000) << "50 presses must step exactly 50 times";
}

TEST_F(ProgramPanel, SpheresAndCubesAreDrawn)
{
    ASSERT_TRUE(pause());
    const struct {
        const char *button;
        int type;
    } types[] = {{"Spheres", 3}, {"Cubes", 2}};
    // Holds the picture the next choice must differ from: the line for Spheres, then the spheres
    // for Cubes.
    xdrive::Image shown = viewer_shot();
    EXPECT_GT(xdrive::figure_of(shown).pixels, 100) << "the line must be drawn; " << xdrive::keep(shown, "e2e_line");
    for (const auto &t : types) {
        SCOPED_TRACE(t.button);
        ASSERT_TRUE(click(t.button));
        ASSERT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.object_type == t.type; },
                               std::string("object_type ") + std::to_string(t.type)));
        xdrive::Image now;
        ASSERT_TRUE(viewer_changes(shown, &now, std::string("e2e_not_") + t.button))
            << "choosing " << t.button << " must change the picture";
        ASSERT_TRUE(drawn());
        // The picture that first differed is replaced by one taken after a drawn frame, so the
        // figure's pixels are counted on the chosen shape.
        now = viewer_shot();
        const xdrive::Figure f = xdrive::figure_of(now);
        EXPECT_GT(f.pixels, 100)
            << t.button << " must leave coloured pieces on screen; " << xdrive::keep(now, std::string("e2e_") + t.button);
        /* near pieces must hide far ones: every drawn pixel was depth-tested and wrote its depth */
        int bits = 0;
        long written = 0;
        // OpenGL writes no depth while the depth test is off, even if the window has a depth
        // buffer. That is why the buffer's bits and the written pixels are checked separately.
        ASSERT_TRUE(xdrive::probe_depth(app.err(), &bits, &written)) << "the probe reported no depth line";
        EXPECT_GT(bits, 0) << "the viewer window must be made with a depth buffer (GLUT_DEPTH)";
        EXPECT_GE(written, f.pixels) << t.button << ": only " << written << " pixels carry a depth for the "
                                     << f.pixels << " figure pixels on screen; is GL_DEPTH_TEST enabled?";
        shown = now;
    }
}

TEST_F(ProgramPanel, LengthStopsAt2AndAt10000)
{
    // 1 is raised to 2 and 20000 cut to 10000, while 3 is in range and stays. The row with 3 must
    // come last, as the clicks on "-" below start from it.
    const struct {
        const char *typed;
        int length;
        const char *shows;
    } typed[] = {{"1", 2, "2"}, {"20000", 10000, "10000"}, {"3", 3, "3"}};
    for (const auto &t : typed) {
        SCOPED_TRACE(std::string("typing ") + t.typed);
        ASSERT_TRUE(enter("Length:", t.typed));
        EXPECT_TRUE(field_shows("Length:", t.shows));
        EXPECT_TRUE(wait_state([&](const xdrive::ProbeState &s) { return s.length == t.length; },
                               "length " + std::to_string(t.length)));
    }
    /* at 3, "-" steps to 2; at 2 it stays */
    ASSERT_TRUE(click("Length:", xdrive::PROBE_PART_DOWN));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.length == 2; },
                           "\"-\" to step the length from 3 to 2"));
    ASSERT_TRUE(click("Length:", xdrive::PROBE_PART_DOWN));
    xdrive::ProbeState s;
    // At the limit there is no change to wait for, so a number of rounds gives a wrong step time
    // to show.
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS, &s));
    EXPECT_EQ(s.length, 2) << "\"-\" at the lower limit must leave the length at 2";
    EXPECT_TRUE(field_shows("Length:", "2"));

    /* Ctrl through the real window layer: Ctrl+click on "+" takes ten steps' worth, onto
     * their grid: from 2 a plain step is 1, with Ctrl 10 */
    xdrive::ProbeRect up;
    ASSERT_TRUE(rect("Length:", &up, xdrive::PROBE_PART_UP));
    ASSERT_TRUE(xdrive::click(dpy, win.panel.id, up.cx(), up.cy(), 1, {"Control_L"}));
    // Waits for any change rather than for 10, so that a plain step to 3 is reported by the check
    // below instead of running into the timeout.
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &st) { return st.length != 2; },
                           "Ctrl+click on \"+\" to step the length", &s));
    // The result is 10 and not 2 + 10 = 12, because the step lands on a multiple of ten.
    EXPECT_EQ(s.length, 10) << "Ctrl+click on \"+\" must step ten times as far; a step of 1 "
                               "means the window layer lost Ctrl (or took Shift for it)";
}

TEST_F(ProgramPanel, DoubleEndedOffLeavesOneTowerInTheMiddle)
{
    // With the motion stopped, the two pictures differ only by the second tower.
    ASSERT_TRUE(pause());
    const xdrive::Image both = viewer_shot();
    const xdrive::Figure two = xdrive::figure_of(both);
    ASSERT_TRUE(click("Double-ended"));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.double_ended == 0; },
                           "Double-ended to be off"));
    ASSERT_TRUE(drawn());
    const xdrive::Image single = viewer_shot();
    EXPECT_GT(xdrive::count_differing(both, single, xdrive::PIXELS_IDENTICAL), 0)
        << "unticking Double-ended must change the picture; " << xdrive::keep(single, "e2e_still_double");
    const xdrive::Figure one = xdrive::figure_of(single);
    EXPECT_GT(one.pixels, 100) << "one tower must stay; " << xdrive::keep(single, "e2e_single");
    EXPECT_LT(one.pixels, two.pixels) << "one tower must cover less than two; " << xdrive::keep(both, "e2e_double")
                                      << ", " << xdrive::keep(single, "e2e_single");
    // The slack is a fraction of the window's width, so it grows with the window.
    const double cx = single.width / 2.0, cy = single.height / 2.0;
    EXPECT_LT(std::hypot(one.cx - cx, one.cy - cy), single.width * E2E_CENTRE_SLACK)
        << "the single tower must sit on the origin, in the middle of the window: its pixels centre at ("
        << one.cx << ", " << one.cy << "); " << xdrive::keep(single, "e2e_single");

    /* From the side (90 degrees about x) the tower's z axis runs up the screen: the
     * tower spans 0.2 model units (about 60 pixels) and must straddle the middle */
    ASSERT_TRUE(xdrive::drag(dpy, win.viewer.id, 300, 200, 300, 290, 1, 9));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &s) { return s.rot_x == 90; }, "a side view"));
    ASSERT_TRUE(drawn());
    const xdrive::Image side = viewer_shot();
    const xdrive::Figure beside = xdrive::figure_of(side);
    ASSERT_GT(beside.pixels, 100) << "the tower must show from the side; " << xdrive::keep(side, "e2e_side");
    // The height is checked before the middle, since a small blob at the centre would pass the
    // middle check alone.
    EXPECT_GT(beside.bottom - beside.top, E2E_TOWER_MIN_PX)
        << "seen from the side the tower must stand up the screen; " << xdrive::keep(side, "e2e_side");
    // The middle is taken from the top and bottom rows, not from the average of the pixels, which
    // a thicker end would pull aside. A tower of 60 rows that began at the origin would be about
    // 30 rows off.
    EXPECT_NEAR((beside.top + beside.bottom) / 2.0, cy, E2E_TOWER_MID_SLACK_PX)
        << "the single tower must be centred on the origin along z: from the side it spans rows "
        << beside.top << " to " << beside.bottom << "; " << xdrive::keep(side, "e2e_side");
}

TEST_F(ProgramPanel, DragsTurnByTheirPixelsAndARightDragFirstDoesNotJump)
{
    ASSERT_TRUE(pause());
    xdrive::ProbeState s;
    // The turns must start at 0, because the checks after the right press and the right drag use
    // absolute angles.
    ASSERT_TRUE(rounds(1, &s));
    ASSERT_EQ(s.rot_x, 0) << "the figure starts unrotated";
    ASSERT_EQ(s.rot_z, 0);
    const xdrive::Image start = viewer_shot();

    /*
     * Only a left press sets the drag anchor. A right press anchors and turns
     * nothing; a right drag before any left press turns with the drag, not by
     * the pointer's distance from (0, 0), which would be 150 and 400 degrees.
     */
    ASSERT_TRUE(xdrive::pointer_to(dpy, win.viewer.id, 400, 150));
    xdrive::button_down(dpy, 3);
    xdrive::button_up(dpy, 3);
    // A press that must do nothing gives no state to wait for, so rounds pass before the values
    // are read.
    ASSERT_TRUE(rounds(E2E_SETTLE_ROUNDS));
    ASSERT_TRUE(drawn(&s));
    EXPECT_EQ(s.anchor_x, 0) << "a right press must not move the drag anchor";
    EXPECT_EQ(s.anchor_y, 0);
    EXPECT_EQ(s.rot_x, 0) << "a right press must not turn the figure";
    EXPECT_EQ(s.rot_z, 0);
    EXPECT_EQ(xdrive::count_differing(start, viewer_shot(), xdrive::PIXELS_IDENTICAL), 0) << "a right press must leave the picture alone";

    ASSERT_TRUE(xdrive::drag(dpy, win.viewer.id, 400, 150, 410, 160, 3, 10));
    // The anchor follows the pointer during a drag. Once it is at the end point, the whole
    // movement has been handled and the angles are final.
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &st) { return st.anchor_x == 410 && st.anchor_y == 160; },
                           "the right drag to reach its end at (410, 160)", &s));
    EXPECT_GE(s.rot_z, 0);
    EXPECT_LE(s.rot_z, 10) << "a right drag of 10 pixels before any left press must not jump";
    EXPECT_GE(s.rot_x, 0);
    EXPECT_LE(s.rot_x, 10) << "a right drag of 10 pixels before any left press must not jump";
    // The right drag may leave any turn from 0 to 10 degrees, so the left drag is measured from
    // here.
    const float rot_x0 = s.rot_x, rot_z0 = s.rot_z;

    /* one degree per pixel: right 50 turns about z, up 20 about x */
    ASSERT_TRUE(xdrive::drag(dpy, win.viewer.id, 300, 300, 350, 280, 1, 10));
    ASSERT_TRUE(wait_state([](const xdrive::ProbeState &st) { return st.anchor_x == 350 && st.anchor_y == 280; },
                           "the drag to reach its end at (350, 280)", &s));
    EXPECT_EQ(s.rot_z, rot_z0 + 50) << "a drag 50 pixels right must turn 50 degrees about z";
    EXPECT_EQ(s.rot_x, rot_x0 - 20) << "a drag 20 pixels up must turn -20 degrees about x";
    xdrive::Image turned;
    EXPECT_TRUE(viewer_changes(start, &turned, "e2e_not_turned")) << "a drag must turn the picture";
}

} // namespace
