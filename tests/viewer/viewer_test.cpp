/*
 * Calls the viewer's GLUT callbacks directly and checks what they did in two places: the GL and
 * GLUT calls logged by a recorder, and the globals view, scene and full_screen. What the callbacks
 * would ask GLUT for, such as window size, modifiers and current window, comes from recorder
 * variables, so a test sets those before the callback it concerns. The globals outlive a test, so
 * the fixtures reset them first. Tests clear the log between steps, so that a count or a position
 * refers to one step alone.
 */
#include "gl_recorder.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

/* Fresh scene and view; a 600 x 600 window. */
class FrameTest : public ::testing::Test {
protected:
    // The order matters. The window number is set after view is replaced, since the new ViewState
    // would wipe it. The reshape gives view its aspect of 1 but logs calls of its own, so the log
    // is cleared after it; without that, tests that expect an empty log would fail at once.
    void SetUp() override
    {
        scene = SceneParams{};
        apply_seed();
        view = ViewState{};
        view.main_window = 1;
        // The viewer's own window starts as the current one, so a frame request needs no
        // glutSetWindow until a test makes another window current.
        gl_recorder_current_window = 1;
        on_reshape(600, 600);
        gl_recorder_clear();
        // Written after the clear, so the 600 x 600 size is in place whatever the clear resets.
        gl_recorder_get[GLUT_WINDOW_WIDTH] = gl_recorder_get[GLUT_WINDOW_HEIGHT] = 600;
    }
};

struct FrustumCase {
    // half_width is 0.08 times width over height: 1200 x 600 gives 0.08 * 2 = 0.16, and 300 x 600
    // gives 0.08 * 0.5 = 0.04.
    int width, height;
    double half_width;
};

class Frustum : public FrameTest, public ::testing::WithParamInterface<FrustumCase> {};

// A reshape sets the viewport at once, while the frustum appears only in the next frame. The two
// steps are therefore checked apart, with the log cleared between them, and the frame must pick up
// the aspect that the reshape left in view.
TEST_P(Frustum, WidensHorizontallyWithTheWindow)
{
    const FrustumCase c = GetParam();
    on_reshape(c.width, c.height);
    ASSERT_EQ(gl_calls_named("glViewport").at(0).args,
              (std::vector<double>{0, 0, double(c.width), double(c.height)}));
    EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), 1u) << "a reshape asks for a redraw";
    gl_recorder_clear();
    on_display();
    const std::vector<double> f = gl_calls_named("glFrustum").at(0).args;
    EXPECT_NEAR(f[0], -c.half_width, 1e-7);
    EXPECT_NEAR(f[1], c.half_width, 1e-7);
    EXPECT_NEAR(f[2], -0.08, 1e-12) << "the vertical extent never changes";
    EXPECT_NEAR(f[3], 0.08, 1e-12);
    // Near and far are compared exactly against double literals, so 0.1 must reach glFrustum
    // without passing through float: 0.1f widened to double is a different number.
    EXPECT_EQ(f[4], 0.1);
    EXPECT_EQ(f[5], 15.0);
}

INSTANTIATE_TEST_SUITE_P(Windows, Frustum,
                         ::testing::Values(FrustumCase{600, 600, 0.08}, FrustumCase{1200, 600, 0.16},
                                           FrustumCase{300, 600, 0.04}),
                         [](const ::testing::TestParamInfo<FrustumCase> &i) {
                             // GoogleTest needs parameter names that are unique and made of
                             // letters, digits and underscores, so a case is named like 1200x600.
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

TEST_F(FrameTest, ZeroHeightKeepsTheLastAspect)
{
    // The first reshape stores an aspect of 2, which differs from the 1 set up by the fixture. The
    // check after the zero height can then tell an aspect that was kept from one that was reset.
    on_reshape(1200, 600);
    on_reshape(1200, 0); /* minimised */
    EXPECT_EQ(view.aspect, 2.0f) << "a zero height must not divide by zero";
    EXPECT_EQ(gl_calls_named("glViewport").back().args, (std::vector<double>{0, 0, 1200, 0}));
    // Both reshapes so far ask for a redraw, the one with zero height included; only the aspect
    // update is skipped for it.
    EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), 2u);
    on_reshape(300, 600);
    EXPECT_EQ(view.aspect, 0.5f) << "the aspect follows the window again";
}

/* Larger than GL draws (another client's resize): the window is asked back to the largest
 * size of its aspect that fits, and no frame is drawn until it has it, whether reshape or
 * the frame learns of the size first. */
struct OversizeCase {
    int width, height;     /* asked by another client */
    int bound_w, bound_h;  /* asked back */
};

class Oversize : public FrameTest, public ::testing::WithParamInterface<OversizeCase> {};

// Follows one window through the whole exchange: a frame at the oversize, the reshape that reports
// it, the reshape to the granted size, and a frame at that size. Both entry points must ask for
// the same size, because GLUT may deliver either one first.
TEST_P(Oversize, AsksForTheLargestSizeOfItsAspectAndDrawsNothingUntilThen)
{
    const OversizeCase c = GetParam();
    const std::vector<double> bound = {double(c.bound_w), double(c.bound_h)};
    // The frame learns the size from glutGet and not from the reshape arguments, so the reported
    // size has to change before on_display for the oversize to be noticed.
    gl_recorder_get[GLUT_WINDOW_WIDTH] = c.width;
    gl_recorder_get[GLUT_WINDOW_HEIGHT] = c.height;
    on_display(); /* the frame before the reshape */
    ASSERT_EQ(gl_calls_named("glutReshapeWindow").size(), 1u);
    EXPECT_EQ(gl_calls_named("glutReshapeWindow")[0].args, bound);
    EXPECT_TRUE(gl_calls_named("glClear").empty() && gl_calls_named("glutSwapBuffers").empty())
        << "no frame while the window is too large";
    gl_recorder_clear();
    on_reshape(c.width, c.height);
    ASSERT_EQ(gl_calls_named("glutReshapeWindow").size(), 1u);
    EXPECT_EQ(gl_calls_named("glutReshapeWindow")[0].args, bound);
    EXPECT_TRUE(gl_calls_named("glViewport").empty()) << "no viewport past GL's bound";
    // The fixture's 600 x 600 reshape left the aspect at 1. Cases such as 32767 x 100 would show a
    // changed value here if the refused size had been stored.
    EXPECT_EQ(view.aspect, 1.0f) << "the aspect stays the last drawn one";
    gl_recorder_get[GLUT_WINDOW_WIDTH] = c.bound_w;
    gl_recorder_get[GLUT_WINDOW_HEIGHT] = c.bound_h;
    on_reshape(c.bound_w, c.bound_h);
    EXPECT_EQ(gl_calls_named("glViewport").at(0).args, (std::vector<double>{0, 0, double(c.bound_w), double(c.bound_h)}));
    // The expected value is the same float division of the granted sides, so exact equality holds
    // even for a ratio like 491 / 16384.
    EXPECT_EQ(view.aspect, float(c.bound_w) / float(c.bound_h));
    gl_recorder_clear();
    // Set again after the clear, so that the frame below sees the granted size whatever the clear
    // resets.
    gl_recorder_get[GLUT_WINDOW_WIDTH] = c.bound_w;
    gl_recorder_get[GLUT_WINDOW_HEIGHT] = c.bound_h;
    on_display();
    EXPECT_EQ(gl_calls_named("glutSwapBuffers").size(), 1u) << "at the bound it draws again";
}

// The longer side becomes 16384 and the other shrinks in proportion, with the fraction dropped.
// For 600 x 20000 the width is 600 * 16384 / 20000 = 491.52, so 491 is asked for. For 16385 x
// 16384 the height is just above 16383, so one pixel too many in width costs one in height as
// well.
INSTANTIATE_TEST_SUITE_P(ByAnotherClient, Oversize,
                         ::testing::Values(OversizeCase{32767, 32767, 16384, 16384}, OversizeCase{32767, 100, 16384, 50},
                                           OversizeCase{600, 20000, 491, 16384}, OversizeCase{16385, 16384, 16384, 16383}));

// The limit is inclusive: a side of exactly 16384 is drawn and no resize is asked for. Together
// with the 16385 case above this pins the bound to the pixel.
TEST_F(FrameTest, TheLargestSizeGlDrawsIsDrawnAsItIs)
{
    gl_recorder_get[GLUT_WINDOW_WIDTH] = 16384;
    gl_recorder_get[GLUT_WINDOW_HEIGHT] = 8192;
    on_reshape(16384, 8192);
    on_display();
    EXPECT_EQ(gl_calls_named("glutSwapBuffers").size(), 1u);
    EXPECT_TRUE(gl_calls_named("glutReshapeWindow").empty());
    EXPECT_EQ(view.aspect, 2.0f);
}

/* Position of the nth call named name in the recorded frame, or -1 when there is none. */
static long call_at(const std::string &name, int nth = 0)
{
    const std::vector<std::string> names = gl_call_names();
    // The name is compared first, so nth counts down only on a match. With nth = 1 the first match
    // sees 1 and leaves 0, and the second match is the one returned.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name && nth-- == 0)
            return static_cast<long>(i);
    // -1 is less than each real position, so an EXPECT_LT proves an order only when the call on
    // its left is known to be in the log.
    return -1;
}

TEST_F(FrameTest, SetsTheProjectionThenTurnsTheCameraBeforeTheWalk)
{
    // The two angles differ in size and sign, and the scale is not 1, so swapped axes, a lost sign
    // or a missing scale would show in the recorded arguments.
    view.rot_x = 30;
    view.rot_z = -45;
    scene.scale = 2;
    on_display();
    // The recorder keeps arguments as doubles, so the expected values are floats widened in the
    // same way; a plain 0.1 would not compare equal.
    EXPECT_EQ(gl_calls_named("glClearColor").at(0).args, (std::vector<double>{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(gl_calls_named("glClear").at(0).args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_LT(call_at("glClear"), call_at("glMatrixMode")) << "the frame is cleared before it is set up";

    /* the frustum replaces the projection, and only the projection */
    const std::vector<GlCall> modes = gl_calls_named("glMatrixMode");
    // A fatal check, because modes[0] and modes[1] are read next. The overlay adds switches of its
    // own later in the frame, hence at least two and not exactly two.
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(modes[0].args[0], GL_PROJECTION);
    EXPECT_EQ(modes[1].args[0], GL_MODELVIEW);
    EXPECT_LT(call_at("glMatrixMode", 0), call_at("glLoadIdentity", 0));
    EXPECT_LT(call_at("glLoadIdentity", 0), call_at("glFrustum")) << "the frustum starts from identity";
    EXPECT_LT(call_at("glFrustum"), call_at("glMatrixMode", 1)) << "the frustum goes on the projection stack";

    /* the camera: back off along z, turn about x (applied last), turn about z, scale, then the walk */
    EXPECT_LT(call_at("glMatrixMode", 1), call_at("glLoadIdentity", 1));
    // GL multiplies each new transform onto the right of the current matrix, so the last one
    // issued reaches a vertex first. Issued as translate, turn about x, turn about z, scale, a
    // vertex is scaled, turned about z, turned about x and then moved away from the eye. Swapping
    // any two neighbours of different kinds here would change the picture or its meaning for
    // drags.
    EXPECT_LT(call_at("glLoadIdentity", 1), call_at("glTranslatef")) << "the camera starts from identity";
    EXPECT_LT(call_at("glTranslatef"), call_at("glRotatef", 0)) << "the camera backs off before it turns";
    EXPECT_LT(call_at("glRotatef", 0), call_at("glRotatef", 1));
    EXPECT_LT(call_at("glRotatef", 1), call_at("glScalef")) << "the figure is scaled inside the turns";
    EXPECT_LT(call_at("glScalef"), call_at("glBegin")) << "the whole camera is set before the walk";
    EXPECT_EQ(gl_calls_named("glTranslatef").at(0).args, (std::vector<double>{0, 0, -1.2f}));
    const std::vector<GlCall> rot = gl_calls_named("glRotatef");
    ASSERT_EQ(rot.size(), 2u);
    EXPECT_EQ(rot[0].args, (std::vector<double>{30, 1, 0, 0})) << "vertical drags turn about x, applied last";
    EXPECT_EQ(rot[1].args, (std::vector<double>{-45, 0, 0, 1})) << "horizontal drags turn about z, first";
    EXPECT_EQ(gl_calls_named("glScalef").at(0).args, (std::vector<double>{2, 2, 2}));
}

TEST_F(FrameTest, DrawsTheOverlayAfterTheWalksAndSwapsLast)
{
    on_display();
    // Occurrences count from 0, so this is the end of the second walk. It is asserted to exist
    // before it is used on the left of a comparison, where -1 would pass.
    const long last_walk = call_at("glEnd", 1);
    ASSERT_GE(last_walk, 0) << "a double-ended frame draws two walks";
    EXPECT_LT(last_walk, call_at("glDisable")) << "the overlay comes after both walks";
    // With lighting on, glRasterPos would take its colour from the lighting calculation instead of
    // glColor3ub, so lighting has to be off before the text is placed.
    EXPECT_EQ(gl_calls_named("glDisable").at(0).args[0], GL_LIGHTING);

    /* a fresh 0..100 projection and camera for the text, then its colour, place and bytes */
    const std::vector<GlCall> modes = gl_calls_named("glMatrixMode");
    // Entries 0 and 1 belong to the scene and 2 and 3 to the overlay. The exact count makes those
    // indices mean what the checks below take them to mean.
    ASSERT_EQ(modes.size(), 4u) << "projection and camera, once for the scene and once for the overlay";
    EXPECT_EQ(modes[2].args[0], GL_PROJECTION);
    EXPECT_EQ(modes[3].args[0], GL_MODELVIEW);
    EXPECT_LT(call_at("glDisable"), call_at("glMatrixMode", 2));
    EXPECT_LT(call_at("glMatrixMode", 2), call_at("glLoadIdentity", 2));
    EXPECT_LT(call_at("glLoadIdentity", 2), call_at("gluOrtho2D"));
    EXPECT_LT(call_at("gluOrtho2D"), call_at("glMatrixMode", 3));
    EXPECT_LT(call_at("glMatrixMode", 3), call_at("glLoadIdentity", 3));
    EXPECT_LT(call_at("glLoadIdentity", 3), call_at("glColor3ub"));
    EXPECT_LT(call_at("glColor3ub"), call_at("glRasterPos2i")) << "the raster colour is taken at glRasterPos";
    EXPECT_LT(call_at("glRasterPos2i"), call_at("glutBitmapCharacter"));
    // With both axes running from 0 to 100, the text position (10, 10) is a tenth of the way in
    // from the left and bottom edges at any window size.
    EXPECT_EQ(gl_calls_named("gluOrtho2D").at(0).args, (std::vector<double>{0, 100, 0, 100}));
    EXPECT_EQ(gl_calls_named("glColor3ub").at(0).args, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(gl_calls_named("glRasterPos2i").at(0).args, (std::vector<double>{10, 10}));
    EXPECT_EQ(gl_call_names().back(), "glutSwapBuffers") << "the frame is shown once everything is drawn";

    /* and each of these once per frame (twice for the walks, four times for the matrices) */
    const struct {
        const char *name;
        size_t count;
    } once[] = {{"glClearColor", 1}, {"glClear", 1},      {"glLoadIdentity", 4}, {"glFrustum", 1},
                {"glTranslatef", 1}, {"glScalef", 1},     {"glBegin", 2},        {"glEnd", 2},
                {"glDisable", 1},    {"gluOrtho2D", 1},   {"glColor3ub", 1},     {"glRasterPos2i", 1},
                {"glutSwapBuffers", 1}};
    // The order checks above look at chosen occurrences only. The counts catch a repeat they would
    // miss, such as a second glClear after the walks, which would wipe the picture.
    for (const auto &k : once)
        EXPECT_EQ(gl_calls_named(k.name).size(), k.count) << k.name << " per frame of the default scene";
}

TEST_F(FrameTest, OverlayDrawsEachByteOfTheStatusText)
{
    on_display();
    const std::vector<GlCall> chars = gl_calls_named("glutBitmapCharacter");
    // Fatal, since chars[0] is read next.
    ASSERT_EQ(chars.size(), 1u) << "the default text is a single space";
    EXPECT_EQ(chars[0].args, (std::vector<double>{18, ' '})) << "Helvetica 18, the space character";
}

TEST_F(FrameTest, TrailsSkipTheClear)
{
    scene.trails = 1;
    on_display();
    EXPECT_TRUE(gl_calls_named("glClear").empty()) << "with trails each frame draws over the last";
    // glClearColor only stores a colour and erases nothing, so it may stay in a frame that keeps
    // the last picture.
    EXPECT_EQ(gl_calls_named("glClearColor").size(), 1u);
}

TEST_F(FrameTest, TheMirroredHalfOnlyWhenDoubleEnded)
{
    on_display();
    EXPECT_EQ(gl_calls_named("glBegin").size(), 2u) << "a double-ended frame draws the walk twice";
    EXPECT_EQ(gl_calls_named("glVertex3f").size(), 2000u);
    // The recorder's clear below drops logged calls but not scene.tick_count. The count therefore
    // goes on from 2 to 3 after the single-ended frame instead of starting again at 1.
    EXPECT_EQ(scene.tick_count, 2) << "two walk passes per double-ended frame, one tick each";

    gl_recorder_clear();
    scene.double_ended = 0;
    on_display();
    EXPECT_EQ(gl_calls_named("glBegin").size(), 1u) << "a single-ended frame draws it once";
    EXPECT_EQ(gl_calls_named("glVertex3f").size(), 1000u);
    EXPECT_EQ(scene.tick_count, 3);
}

TEST_F(FrameTest, APausedDoubleEndedFrameDrawsTheFirstHalfReflectedThroughTheOrigin)
{
    // Without the pause, the tick after the first walk could give the second walk another step
    // angle, and the halves would no longer match point by point.
    scene.paused = 1; /* both halves with one step angle */
    on_display();
    const std::vector<GlCall> v = gl_calls_named("glVertex3f"), c = gl_calls_named("glColor3d");
    // Both sizes are asserted before the loop, which pairs entry i with entry 1000 + i and so
    // reads up to entry 1999.
    ASSERT_EQ(v.size(), 2000u);
    ASSERT_EQ(c.size(), 2000u);
    for (size_t i = 0; i < 1000; ++i) {
        // Reflection through the origin negates all three coordinates. A coordinate of zero passes
        // too, because -0.0 and 0.0 compare equal.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(v[1000 + i].args[k], -v[i].args[k])
                << "the second walk must be drawn with sign -1: vertex " << 1000 + i << " coordinate " << k;
        ASSERT_EQ(c[1000 + i].args, c[i].args) << "both halves carry the same colours, point " << i;
    }
}

/* ---- keys ---- */

using KeyDeathTest = FrameTest;

// EXPECT_EXIT runs the call in a child process, so the exit ends only that child. A suite name
// ending in DeathTest makes GoogleTest run the suite ahead of the others.
TEST_F(KeyDeathTest, EscapeAndLowerCaseQExitWithStatusZero)
{
    EXPECT_EXIT(on_key(27, 0, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(on_key('q', 0, 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyDeathTest, OtherKeysOnlyRedraw)
{
    for (int key : {int('Q'), int('a'), int(' '), 13, 200}) {
        // The keys include values outside the letters: 13 is Enter, and 200 lies beyond ASCII and
        // fits only because the callback takes an unsigned char.
        const unsigned char k = static_cast<unsigned char>(key);
        /* a key that quits would end this process with status 0, which passes */
        ASSERT_EXIT((on_key(k, 5, 5), std::exit(42)), ::testing::ExitedWithCode(42), "")
            << "key " << key << " must not end the program";
        gl_recorder_clear();
        // Pressed again in this process, because the calls logged by the child above are lost when
        // it exits.
        on_key(k, 5, 5);
        EXPECT_EQ(gl_call_names(), (std::vector<std::string>{"glutPostRedisplay"})) << "key " << key;
    }
}

/* ---- special keys: turning, Home, full screen ---- */

struct TurnCase {
    const char *name;
    int key, modifiers;
    float rot_x, rot_z; /* after the key, from rot_x 10 and rot_z 20 */
};

class TurnKey : public FrameTest, public ::testing::WithParamInterface<TurnCase> {};

// Starting from 10 and 20, a turn on the wrong axis or in the wrong direction gives a different
// pair: Right must give 10 and 25, Shift with Up 9 and 20. Ctrl alone leaves the step at 5, and
// Ctrl along with Shift still gives 1, so the Shift bit has to be tested by itself and not the
// whole modifier value.
TEST_P(TurnKey, TurnsAsADragDoesAndRedraws)
{
    const TurnCase c = GetParam();
    view.rot_x = 10;
    view.rot_z = 20;
    gl_recorder_modifiers = c.modifiers;
    on_special_key(c.key, 5, 5);
    // Put back before the checks, so that Shift does not stay held for a later test.
    gl_recorder_modifiers = 0;
    // Whole numbers this small are exact in float, so equality needs no tolerance.
    EXPECT_EQ(view.rot_x, c.rot_x);
    EXPECT_EQ(view.rot_z, c.rot_z);
    EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), 1u) << "each key asks for one redraw";
    EXPECT_TRUE(gl_calls_named("glutFullScreenToggle").empty());
}

/* Right and Down add, as dragging right or down does: 5 degrees, 1 with Shift */
INSTANTIATE_TEST_SUITE_P(
    Keys, TurnKey,
    ::testing::Values(TurnCase{"Right", GLUT_KEY_RIGHT, 0, 10, 25}, TurnCase{"Left", GLUT_KEY_LEFT, 0, 10, 15},
                      TurnCase{"Down", GLUT_KEY_DOWN, 0, 15, 20}, TurnCase{"Up", GLUT_KEY_UP, 0, 5, 20},
                      TurnCase{"ShiftRight", GLUT_KEY_RIGHT, GLUT_ACTIVE_SHIFT, 10, 21},
                      TurnCase{"ShiftLeft", GLUT_KEY_LEFT, GLUT_ACTIVE_SHIFT, 10, 19},
                      TurnCase{"ShiftDown", GLUT_KEY_DOWN, GLUT_ACTIVE_SHIFT, 11, 20},
                      TurnCase{"ShiftUp", GLUT_KEY_UP, GLUT_ACTIVE_SHIFT, 9, 20},
                      TurnCase{"CtrlRightIsAWholeStep", GLUT_KEY_RIGHT, GLUT_ACTIVE_CTRL, 10, 25},
                      TurnCase{"ShiftCtrlUpIsFine", GLUT_KEY_UP, GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL, 9, 20},
                      TurnCase{"Home", GLUT_KEY_HOME, 0, 0, 0}, TurnCase{"ShiftHome", GLUT_KEY_HOME, GLUT_ACTIVE_SHIFT, 0, 0}),
    [](const ::testing::TestParamInfo<TurnCase> &i) { return std::string(i.param.name); });

TEST_F(FrameTest, HomeGivesBackTheStartingViewExactlyAfterAnyTurns)
{
    on_mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    // The drag turns by -42 about x and 37 about z. The keys then take x through -52 to -51 and
    // leave z at 37, so both angles are away from zero when Home is pressed.
    on_motion(137, 58); /* a drag, then keys: any mix must come back to exactly 0 */
    for (int key : {GLUT_KEY_RIGHT, GLUT_KEY_UP, GLUT_KEY_UP, GLUT_KEY_LEFT})
        on_special_key(key, 0, 0);
    gl_recorder_modifiers = GLUT_ACTIVE_SHIFT;
    on_special_key(GLUT_KEY_DOWN, 0, 0);
    gl_recorder_modifiers = 0;
    ASSERT_NE(view.rot_x, 0.0f);
    on_special_key(GLUT_KEY_HOME, 0, 0);
    EXPECT_EQ(view.rot_x, 0.0f) << "Home must give the first frame's rotation back, not a near one";
    EXPECT_EQ(view.rot_z, 0.0f);
}

TEST_F(FrameTest, OtherSpecialKeysChangeNothing)
{
    // Angles other than zero, so a key wrongly handled as Home would be noticed. F10 and F12 are
    // there as the neighbours of F11.
    view.rot_x = 10;
    view.rot_z = 20;
    for (int key : {GLUT_KEY_F1, GLUT_KEY_F10, GLUT_KEY_F12, GLUT_KEY_PAGE_UP, GLUT_KEY_END, GLUT_KEY_INSERT,
                    GLUT_KEY_SHIFT_L, GLUT_KEY_CTRL_R, GLUT_KEY_ALT_L}) {
        on_special_key(key, 0, 0);
        EXPECT_TRUE(gl_calls.empty()) << "special key " << key << " must neither redraw nor toggle anything";
    }
    EXPECT_EQ(view.rot_x, 10.0f);
    EXPECT_EQ(view.rot_z, 20.0f);
}

/* F11 with freeglut's window placed as glutGet reports it; the panel's window current. */
class FullScreenKey : public FrameTest {
protected:
    void SetUp() override
    {
        // The base setup has to run first, because it makes window 1 current and would undo the
        // switch to window 7 below.
        FrameTest::SetUp();
        // full_screen is global too, so a by_window_manager set in one test must not reach the
        // next.
        full_screen = FullScreen{};
        gl_recorder_current_window = 7;
    }

    /* A window at (14, 37) inside a frame 4 wide with a 27-pixel title, or full screen at (0, 0). */
    void window_is(bool full)
    {
        gl_recorder_get[GLUT_FULL_SCREEN] = full;
        // The position is that of the window's inside. Taking off the border of 4 and the title of
        // 27 puts the frame's corner at (14 - 4, 37 - 27) = (10, 10), the place expected after
        // leaving full screen.
        gl_recorder_get[GLUT_WINDOW_X] = full ? 0 : 14;
        gl_recorder_get[GLUT_WINDOW_Y] = full ? 0 : 37;
        gl_recorder_get[GLUT_WINDOW_BORDER_WIDTH] = full ? 0 : 4;
        gl_recorder_get[GLUT_WINDOW_HEADER_HEIGHT] = full ? 0 : 27;
    }

    /* Presses F11 times times in one batch of events, then lets GLUT's loop go on: the
     * window calls made after the batch, from the window made current for them. */
    std::vector<GlCall> press_f11(int times)
    {
        // Empties only the list of calls; the placement set by window_is stays as it was.
        gl_calls.clear();
        for (int i = 0; i < times; ++i)
            on_special_key(GLUT_KEY_F11, 0, 0);
        // The checks in this helper are EXPECT and not ASSERT, because GoogleTest's fatal
        // assertions need a function that returns void.
        EXPECT_TRUE(gl_calls_named("glutFullScreenToggle").empty())
            << "full screen must wait for the end of the batch: freeglut acts on the window current then";
        EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), static_cast<size_t>(times));
        EXPECT_EQ(gl_calls_named("glutTimerFunc").size(), times > 0 ? 1u : 0u) << "one wait for a batch";
        gl_calls.clear();
        // Runs the waiting timer callback, where the toggle and any move are made. Only the calls
        // that choose, toggle or move a window are kept from it, so other queries do not upset the
        // comparison.
        gl_recorder_run_timers();
        std::vector<GlCall> acted;
        for (const GlCall &c : gl_calls)
            if (c.name == "glutSetWindow" || c.name == "glutFullScreenToggle" || c.name == "glutPositionWindow")
                acted.push_back(c);
        return acted;
    }

    static std::vector<std::string> names(const std::vector<GlCall> &calls)
    {
        std::vector<std::string> out;
        for (const GlCall &c : calls)
            out.push_back(c.name);
        return out;
    }
};

TEST_F(FullScreenKey, AloneFreeglutIsHelpedToTheScreensCornerAndBackToTheWindowsPlace)
{
    window_is(false);
    std::vector<GlCall> in = press_f11(1);
    ASSERT_EQ(names(in), (std::vector<std::string>{"glutSetWindow", "glutFullScreenToggle", "glutPositionWindow"}));
    EXPECT_EQ(in[0].args[0], 1) << "full screen acts on the current window: the viewer's";
    // Entering, the frame's corner goes to (0 - 4, 0 - 27), which pushes border and title off the
    // screen and leaves the inside at (0, 0).
    EXPECT_EQ(in[2].args, (std::vector<double>{-4, -27})) << "the window's inside, not its frame, at the corner";

    // glutGet now reports zeros for position and frame, so the (10, 10) expected on the way out
    // can only come from what was remembered on the way in.
    window_is(true);
    std::vector<GlCall> out = press_f11(1);
    ASSERT_EQ(names(out), (std::vector<std::string>{"glutSetWindow", "glutFullScreenToggle", "glutPositionWindow"}));
    EXPECT_EQ(out[2].args, (std::vector<double>{10, 10})) << "the frame back where it was before F11";
}

TEST_F(FullScreenKey, AWindowManagerThatDoesFullScreenIsLeftToPlaceTheWindow)
{
    full_screen.by_window_manager = 1;
    for (bool full : {false, true}) {
        window_is(full);
        EXPECT_EQ(names(press_f11(1)), (std::vector<std::string>{"glutSetWindow", "glutFullScreenToggle"}))
            << (full ? "leaving" : "entering") << " full screen: a move of ours would fight the window manager's";
    }
}

TEST_F(FullScreenKey, PressesInOneBatchCountAsMany)
{
    window_is(false);
    // An even number of presses cancels out, and then not even glutSetWindow is called.
    EXPECT_TRUE(press_f11(2).empty()) << "a second F11 before the first took effect undoes it";
    EXPECT_EQ(names(press_f11(3)), (std::vector<std::string>{"glutSetWindow", "glutFullScreenToggle", "glutPositionWindow"}))
        << "three presses toggle once";
    window_is(true);
    EXPECT_EQ(names(press_f11(1)), (std::vector<std::string>{"glutSetWindow", "glutFullScreenToggle", "glutPositionWindow"}))
        << "and the next press, in a batch of its own, waits again";
}

/* ---- drag rotation ---- */

TEST_F(FrameTest, OnlyALeftPressAnchorsTheDrag)
{
    on_mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 50, 60);
    on_mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 70, 80);
    EXPECT_EQ(view.anchor_x, 0);
    EXPECT_EQ(view.anchor_y, 0) << "right and middle presses must not move the anchor";
    on_mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 200);
    on_mouse(GLUT_LEFT_BUTTON, GLUT_UP, 300, 400);
    EXPECT_EQ(view.anchor_x, 100);
    EXPECT_EQ(view.anchor_y, 200) << "a release must not move the anchor";
    EXPECT_EQ(view.rot_x, 0.0f);
    EXPECT_EQ(view.rot_z, 0.0f) << "a press alone turns nothing";
    EXPECT_TRUE(gl_calls.empty()) << "mouse buttons ask for no redisplay";
}

TEST_F(FrameTest, ADragBeforeAnyLeftPressDoesNotJump)
{
    on_mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 400, 150);
    // With no anchor yet, the first motion event only stores its own position, (405, 150). The
    // second is measured from there and turns by 10 on each axis.
    on_motion(405, 150); /* first event: the anchor was never set */
    EXPECT_EQ(view.rot_x, 0.0f) << "a right drag must not jump by its distance from (0, 0)";
    EXPECT_EQ(view.rot_z, 0.0f);
    on_motion(415, 160);
    EXPECT_EQ(view.rot_z, 10.0f) << "after the first event it turns with the drag";
    EXPECT_EQ(view.rot_x, 10.0f);

    on_mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 415, 160);
    on_mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 300, 100);
    on_motion(301, 100);
    // The middle press at (300, 100) does not move the anchor from (415, 160), so the turn is 301
    // - 415 = -114, added to the 10 already there.
    EXPECT_EQ(view.rot_z, -104.0f) << "once anchored, other buttons turn from the last motion event";
}

TEST_F(FrameTest, OnePixelOfDragIsOneDegree)
{
    on_mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    // Each motion event adds its distance from the anchor and then moves the anchor to itself.
    // Were the anchor left at 100, the three events would add 10 + 20 + 30 = 60 degrees instead of
    // 30.
    for (int y = 110; y <= 130; y += 10)
        on_motion(100, y); /* 30 pixels down in three events */
    EXPECT_EQ(view.rot_x, 30.0f);
    EXPECT_EQ(view.rot_z, 0.0f);
    on_motion(130, 130);
    EXPECT_EQ(view.rot_z, 30.0f) << "30 pixels right";
    EXPECT_EQ(view.rot_x, 30.0f);
    EXPECT_EQ(view.anchor_x, 130);
    EXPECT_EQ(view.anchor_y, 130);
    EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), 4u) << "every motion event redraws";
}

/* ---- idle ---- */

TEST_F(FrameTest, IdleMakesTheViewerCurrentAndPostsARedisplay)
{
    // glutPostRedisplay marks whichever window is current, so without the switch the request would
    // redraw the other window and not the viewer.
    gl_recorder_current_window = 7; /* say the panel's window was current */
    request_viewer_frame();
    EXPECT_EQ(gl_call_names(), (std::vector<std::string>{"glutGetWindow", "glutSetWindow", "glutPostRedisplay"}));
    EXPECT_EQ(gl_calls_named("glutSetWindow").at(0).args[0], 1);

    // The switch above left window 1 current and the clear does not undo that, which is what this
    // second request relies on.
    gl_recorder_clear();
    request_viewer_frame();
    EXPECT_EQ(gl_call_names(), (std::vector<std::string>{"glutGetWindow", "glutPostRedisplay"}))
        << "no window switch when the viewer is already current";
}
