#include "control_panel.h"
#include "gl_recorder.h"
#include "scene_params.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

/* Fresh scene and view; a 600 x 600 window. */
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = SceneParams{};
        apply_seed();
        view = ViewState{};
        view.main_window = 1;
        gl_recorder_current_window = 1;
        on_reshape(600, 600);
        gl_recorder_clear();
    }
};

struct FrustumCase {
    int width, height;
    double half_width;
};

class Frustum : public FrameTest, public ::testing::WithParamInterface<FrustumCase> {};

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
    EXPECT_EQ(f[4], 0.1);
    EXPECT_EQ(f[5], 15.0);
}

INSTANTIATE_TEST_SUITE_P(Windows, Frustum,
                         ::testing::Values(FrustumCase{600, 600, 0.08}, FrustumCase{1200, 600, 0.16},
                                           FrustumCase{300, 600, 0.04}));

TEST_F(FrameTest, ZeroHeightKeepsTheLastAspect)
{
    on_reshape(1200, 600);
    on_reshape(1200, 0); /* minimised */
    EXPECT_EQ(view.aspect, 2.0f) << "a zero height must not divide by zero";
    EXPECT_EQ(gl_calls_named("glViewport").back().args, (std::vector<double>{0, 0, 1200, 0}));
    EXPECT_EQ(gl_calls_named("glutPostRedisplay").size(), 2u);
    on_reshape(300, 600);
    EXPECT_EQ(view.aspect, 0.5f) << "the aspect follows the window again";
}

/* The calls of one frame pass that set matrices and state, in order. */
static std::vector<std::string> frame_outline()
{
    static const char *const keep[] = {"glClearColor", "glClear",    "glMatrixMode",   "glLoadIdentity",
                                       "glFrustum",    "glTranslatef", "glRotatef",    "glScalef",
                                       "glBegin",      "glEnd",      "glDisable",      "gluOrtho2D",
                                       "glColor3ub",   "glRasterPos2i", "glutBitmapCharacter",
                                       "glutSwapBuffers"};
    std::vector<std::string> out;
    for (const std::string &n : gl_call_names())
        if (std::find(std::begin(keep), std::end(keep), n) != std::end(keep))
            out.push_back(n);
    return out;
}

TEST_F(FrameTest, DrawsInTheDocumentedOrder)
{
    view.rot_x = 30;
    view.rot_z = -45;
    scene.scale = 2;
    on_display();
    const std::vector<std::string> expected = {
        "glClearColor", "glClear", "glMatrixMode", "glLoadIdentity", "glFrustum", "glMatrixMode",
        "glLoadIdentity", "glTranslatef", "glRotatef", "glRotatef", "glScalef",
        "glBegin", "glEnd",  /* draw_walk(+1) */
        "glBegin", "glEnd",  /* draw_walk(-1) */
        "glDisable", "glMatrixMode", "glLoadIdentity", "gluOrtho2D", "glMatrixMode", "glLoadIdentity",
        "glColor3ub", "glRasterPos2i", "glutBitmapCharacter", "glutSwapBuffers"};
    EXPECT_EQ(frame_outline(), expected);

    EXPECT_EQ(gl_calls_named("glClearColor").at(0).args, (std::vector<double>{0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(gl_calls_named("glClear").at(0).args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<GlCall> modes = gl_calls_named("glMatrixMode");
    EXPECT_EQ(modes[0].args[0], GL_PROJECTION);
    EXPECT_EQ(modes[1].args[0], GL_MODELVIEW);
    EXPECT_EQ(gl_calls_named("glTranslatef").at(0).args, (std::vector<double>{0, 0, -1.2f}));
    const std::vector<GlCall> rot = gl_calls_named("glRotatef");
    EXPECT_EQ(rot[0].args, (std::vector<double>{30, 1, 0, 0})) << "vertical drags turn about x, applied last";
    EXPECT_EQ(rot[1].args, (std::vector<double>{-45, 0, 0, 1})) << "horizontal drags turn about z, first";
    EXPECT_EQ(gl_calls_named("glScalef").at(0).args, (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(gl_calls_named("glDisable").at(0).args[0], GL_LIGHTING);
    EXPECT_EQ(gl_calls_named("gluOrtho2D").at(0).args, (std::vector<double>{0, 100, 0, 100}));
    EXPECT_EQ(gl_calls_named("glColor3ub").at(0).args, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(gl_calls_named("glRasterPos2i").at(0).args, (std::vector<double>{10, 10}));
}

TEST_F(FrameTest, OverlayDrawsEachByteOfTheStatusText)
{
    on_display();
    const std::vector<GlCall> chars = gl_calls_named("glutBitmapCharacter");
    ASSERT_EQ(chars.size(), 1u) << "the default text is a single space";
    EXPECT_EQ(chars[0].args, (std::vector<double>{18, ' '})) << "Helvetica 18, the space character";
}

TEST_F(FrameTest, TrailsSkipTheClear)
{
    scene.trails = 1;
    on_display();
    EXPECT_TRUE(gl_calls_named("glClear").empty()) << "with trails each frame draws over the last";
    EXPECT_EQ(gl_calls_named("glClearColor").size(), 1u);
}

TEST_F(FrameTest, TheMirroredHalfOnlyWhenDoubleEnded)
{
    on_display();
    EXPECT_EQ(gl_calls_named("glVertex3f").size(), 2000u);
    EXPECT_EQ(scene.tick_count, 2) << "two walk passes per double-ended frame, one tick each";

    gl_recorder_clear();
    scene.double_ended = 0;
    on_display();
    EXPECT_EQ(gl_calls_named("glVertex3f").size(), 1000u);
    EXPECT_EQ(scene.tick_count, 3);
}

TEST_F(FrameTest, APausedDoubleEndedFrameDrawsTheFirstHalfReflectedThroughTheOrigin)
{
    scene.paused = 1; /* both halves with one step angle */
    on_display();
    const std::vector<GlCall> v = gl_calls_named("glVertex3f"), c = gl_calls_named("glColor3d");
    ASSERT_EQ(v.size(), 2000u);
    ASSERT_EQ(c.size(), 2000u);
    for (size_t i = 0; i < 1000; ++i) {
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(v[1000 + i].args[k], -v[i].args[k])
                << "the second walk must be drawn with sign -1: vertex " << 1000 + i << " coordinate " << k;
        ASSERT_EQ(c[1000 + i].args, c[i].args) << "both halves carry the same colours, point " << i;
    }
}

/* ---- keys ---- */

using KeyDeathTest = FrameTest;

TEST_F(KeyDeathTest, EscapeAndLowerCaseQExitWithStatusZero)
{
    EXPECT_EXIT(on_key(27, 0, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(on_key('q', 0, 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyDeathTest, OtherKeysOnlyRedraw)
{
    for (int key : {int('Q'), int('a'), int(' '), 13, 200}) {
        const unsigned char k = static_cast<unsigned char>(key);
        /* a key that quits would end this process with status 0, which passes */
        ASSERT_EXIT((on_key(k, 5, 5), std::exit(42)), ::testing::ExitedWithCode(42), "")
            << "key " << key << " must not end the program";
        gl_recorder_clear();
        on_key(k, 5, 5);
        EXPECT_EQ(gl_call_names(), (std::vector<std::string>{"glutPostRedisplay"})) << "key " << key;
    }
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
    on_motion(405, 150); /* first event: the anchor was never set */
    EXPECT_EQ(view.rot_x, 0.0f) << "a right drag must not jump by its distance from (0, 0)";
    EXPECT_EQ(view.rot_z, 0.0f);
    on_motion(415, 160);
    EXPECT_EQ(view.rot_z, 10.0f) << "after the first event it turns with the drag";
    EXPECT_EQ(view.rot_x, 10.0f);

    on_mouse(GLUT_RIGHT_BUTTON, GLUT_UP, 415, 160);
    on_mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 300, 100);
    on_motion(301, 100);
    EXPECT_EQ(view.rot_z, -104.0f) << "once anchored, other buttons turn from the last motion event";
}

TEST_F(FrameTest, OnePixelOfDragIsOneDegree)
{
    on_mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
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
    gl_recorder_current_window = 7; /* say the panel's window was current */
    on_idle();
    EXPECT_EQ(gl_call_names(), (std::vector<std::string>{"glutGetWindow", "glutSetWindow", "glutPostRedisplay"}));
    EXPECT_EQ(gl_calls_named("glutSetWindow").at(0).args[0], 1);

    gl_recorder_clear();
    on_idle();
    EXPECT_EQ(gl_call_names(), (std::vector<std::string>{"glutGetWindow", "glutPostRedisplay"}))
        << "no window switch when the viewer is already current";
}
