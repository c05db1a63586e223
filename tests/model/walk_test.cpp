#include "model_fixture.h"
#include "walk.h"

#include <GL/gl.h>
#include <climits>
#include <cmath>
#include <algorithm>
#include <complex>
#include <string>
#include <tuple>

using WalkTest = ModelTest;

/* ---- the command stream, by object type x wireframe x sign ---- */

/* One walk pass of five points drawn as object_type. */
static void draw_five(int object_type, int wireframe, int sign)
{
    scene.object_type = object_type;
    scene.wireframe = wireframe;
    scene.length = 5;
    draw_walk(sign);
}

/* A case's name: type, wireframe or solid, and the walk's sign ("LineWire_Minus"). */
template <class Case>
static std::string type_wireframe_sign(const ::testing::TestParamInfo<std::tuple<Case, int>> &i)
{
    static const char *const TYPES[] = {"Points", "Line", "Cubes", "Spheres"};
    const Case &c = std::get<0>(i.param);
    return std::string(TYPES[c.object_type]) + (c.wireframe ? "Wire" : "Solid") +
           (std::get<1>(i.param) > 0 ? "_Plus" : "_Minus");
}

/* Points and lines: one glBegin/glEnd pair around a vertex per point. */
struct PrimitiveCase {
    int object_type;
    int wireframe;
    int begin_mode;
};

class WalkPrimitive : public WalkTest,
                      public ::testing::WithParamInterface<std::tuple<PrimitiveCase, int>> {};

TEST_P(WalkPrimitive, EmitsOneVertexPerPointInsideOneBeginEndPair)
{
    const PrimitiveCase &c = std::get<0>(GetParam());
    const int sign = std::get<1>(GetParam());
    draw_five(c.object_type, c.wireframe, sign);

    const std::vector<GlCall> begins = gl_calls_named("glBegin");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].args[0], c.begin_mode);
    EXPECT_EQ(gl_calls.front().name, "glBegin") << "the primitive opens before the first colour";
    EXPECT_EQ(gl_calls.back().name, "glEnd") << "the primitive closes after the last point";
    const std::vector<GlCall> points = gl_calls_named("glVertex3f");
    ASSERT_EQ(points.size(), 5u) << "exactly `length` vertices per call";
    EXPECT_EQ(gl_calls_named("glColor3d").size(), 5u) << "one colour per point";
    for (const GlCall &p : points)
        EXPECT_EQ(p.args.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].args[0], 0.01f * sign) << "point 1 is one step along x, times the sign";
}

INSTANTIATE_TEST_SUITE_P(TypesWireframeSign, WalkPrimitive,
                         ::testing::Combine(::testing::Values(PrimitiveCase{OBJ_POINTS, 1, GL_POINTS},
                                                              PrimitiveCase{OBJ_POINTS, 0, GL_POINTS},
                                                              PrimitiveCase{OBJ_LINE, 1, GL_LINE_STRIP},
                                                              PrimitiveCase{OBJ_LINE, 0, GL_TRIANGLE_STRIP}),
                                            ::testing::Values(+1, -1)),
                         type_wireframe_sign<PrimitiveCase>);

/* Cubes and spheres: a GLUT shape per point, each in its own pushed matrix moved to the point. */
struct ShapeCase {
    int object_type;
    int wireframe;
    const char *shape_call;
    int shape_args; /* size, or radius, slices and stacks */
};

class WalkShape : public WalkTest, public ::testing::WithParamInterface<std::tuple<ShapeCase, int>> {};

TEST_P(WalkShape, EmitsOneShapePerPointEachInItsOwnMatrix)
{
    const ShapeCase &c = std::get<0>(GetParam());
    const int sign = std::get<1>(GetParam());
    draw_five(c.object_type, c.wireframe, sign);

    EXPECT_TRUE(gl_calls_named("glBegin").empty()) << "cubes and spheres are drawn without glBegin";
    EXPECT_TRUE(gl_calls_named("glEnd").empty());
    const std::vector<GlCall> shapes = gl_calls_named(c.shape_call);
    ASSERT_EQ(shapes.size(), 5u) << "exactly `length` shapes per call";
    EXPECT_EQ(gl_calls_named("glColor3d").size(), 5u) << "one colour per point";
    for (const GlCall &p : shapes)
        EXPECT_EQ(p.args.size(), size_t(c.shape_args));
    EXPECT_EQ(gl_calls_named("glPushMatrix").size(), 5u);
    EXPECT_EQ(gl_calls_named("glPopMatrix").size(), 5u);
    const std::vector<GlCall> moves = gl_calls_named("glTranslatef");
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_FLOAT_EQ(moves[1].args[0], 0.01f * sign) << "point 1 is one step along x, times the sign";
    EXPECT_FLOAT_EQ(shapes[0].args[0], scene.piece_size) << "size (or radius) is piece_size";
    if (c.shape_args == 3) {
        EXPECT_EQ(shapes[0].args[1], 8) << "spheres have 8 slices";
        EXPECT_EQ(shapes[0].args[2], 8) << "spheres have 8 stacks";
    }
}

INSTANTIATE_TEST_SUITE_P(TypesWireframeSign, WalkShape,
                         ::testing::Combine(::testing::Values(ShapeCase{OBJ_CUBES, 1, "glutWireCube", 1},
                                                              ShapeCase{OBJ_CUBES, 0, "glutSolidCube", 1},
                                                              ShapeCase{OBJ_SPHERES, 1, "glutWireSphere", 3},
                                                              ShapeCase{OBJ_SPHERES, 0, "glutSolidSphere", 3}),
                                            ::testing::Values(+1, -1)),
                         type_wireframe_sign<ShapeCase>);

TEST_F(WalkTest, LengthTwoEmitsTheStartAndOneStepAlongX)
{
    scene.length = 2;
    scene.double_ended = 0;
    draw_walk(+1);
    const std::vector<GlCall> v = gl_calls_named("glVertex3f");
    ASSERT_EQ(v.size(), 2u);
    const float z0 = -2 * 0.0002f * 0.5f;
    EXPECT_EQ(v[0].args, (std::vector<double>{0.0, 0.0, z0}));
    EXPECT_FLOAT_EQ(v[1].args[0], 0.01f);
    EXPECT_EQ(v[1].args[1], 0.0) << "the first step has heading 0";
    EXPECT_FLOAT_EQ(v[1].args[2], z0 + 0.0002f);
}

TEST_F(WalkTest, PointZeroIsColouredFromZeroAngles)
{
    draw_walk(+1);
    const GlCall first = gl_calls_named("glColor3d").front();
    EXPECT_EQ(first.args, (std::vector<double>{1.0, 0.5, 0.5}));
}

TEST_F(WalkTest, ASingleTowerIsCentredOnTheOriginAlongZ)
{
    scene.double_ended = 0;
    scene.length = 1000;
    scene.extrusion = 0.005f;
    draw_walk(+1);
    const std::vector<GlCall> v = gl_calls_named("glVertex3f");
    EXPECT_FLOAT_EQ(v.front().args[2], -2.5f) << "starts at -length * extrusion / 2";
    EXPECT_NEAR(v.back().args[2], 2.5 - 0.005, 1e-4) << "and rises to about +length * extrusion / 2";

    gl_recorder_clear();
    scene.double_ended = 1;
    draw_walk(+1);
    EXPECT_EQ(gl_calls_named("glVertex3f").front().args[2], 0.0) << "double-ended halves start at the origin";
}

/* ---- the tick ---- */

TEST_F(WalkTest, EachCallTicksOnceAndDriftsBySpeedSquared)
{
    const double before = scene.step_angle;
    draw_walk(+1);
    EXPECT_EQ(scene.tick_count, 1);
    EXPECT_DOUBLE_EQ(scene.step_angle, before + double(0.3f) * 0.3f * 1e-6);

    flip_direction();
    draw_walk(-1);
    EXPECT_EQ(scene.tick_count, 2) << "the sign of the walk does not affect the tick";
    EXPECT_DOUBLE_EQ(scene.step_angle, before) << "a flipped direction drifts back";
}

TEST_F(WalkTest, PausedFreezesCountAndAngleWhateverTheSpeed)
{
    scene.paused = 1;
    scene.speed = 10.0f;
    const double before = scene.step_angle;
    draw_walk(+1);
    draw_walk(-1);
    EXPECT_EQ(scene.tick_count, 0);
    EXPECT_EQ(scene.step_angle, before);
    EXPECT_EQ(gl_calls_named("glVertex3f").size(), 2000u) << "a paused walk is still drawn";
}

TEST_F(WalkTest, SpeedZeroCountsTicksWithoutDrift)
{
    scene.speed = 0.0f;
    const double before = scene.step_angle;
    draw_walk(+1);
    EXPECT_EQ(scene.tick_count, 1);
    EXPECT_EQ(scene.step_angle, before);
}

TEST_F(WalkTest, TickCountStartsAgainAtZeroInsteadOfOverflowing)
{
    /* the counter itself, and a walk pass that ticks through it */
    const struct {
        const char *how;
        int (*tick)(int count);
    } ways[] = {
        {"next_tick_count", [](int count) { return next_tick_count(count); }},
        {"a walk pass", [](int count) {
             scene.tick_count = count;
             draw_walk(+1);
             return scene.tick_count;
         }},
    };
    const struct {
        int before, after;
    } steps[] = {{0, 1}, {INT_MAX - 1, INT_MAX}, {INT_MAX, 0}};
    for (const auto &way : ways)
        for (const auto &step : steps)
            EXPECT_EQ(way.tick(step.before), step.after)
                << way.how << " from " << step.before
                << ": incrementing past INT_MAX is undefined; the counter must wrap to 0";
}

TEST_F(WalkTest, MirroredHalfIsTheFirstReflectedThroughTheOrigin)
{
    scene.paused = 1; /* both halves with one step angle */
    scene.extrusion = 0.003f;
    draw_walk(+1);
    const std::vector<GlCall> first = gl_calls;
    gl_recorder_clear();
    draw_walk(-1);
    ASSERT_EQ(gl_calls.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(gl_calls[i].name, first[i].name) << "call " << i;
        if (first[i].name == "glVertex3f")
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(gl_calls[i].args[k], -first[i].args[k]) << "call " << i << " coordinate " << k;
        else
            ASSERT_EQ(gl_calls[i].args, first[i].args) << "colours match, call " << i;
    }
}

/* ---- mathematical oracles ---- */

/*
 * With the drift paused, point n is 0.01 * sum_{k=1..n} exp(i a k(k-1)/2) in
 * x-y (times the sign), the k-th step having heading a k(k-1)/2. The walk
 * sums in float: each of n steps rounds a coordinate below 1 by at most
 * 6e-8, so 1000 steps stay within 1e-4; z is z0 + n * sign * extrusion.
 * Point n is coloured from heading h = a n(n-1)/2 and turn t = n a, summed in
 * double: by point 1000 h is near 3.5e5 and n additions of its 6e-11 ulp
 * stay below 1e-7, far under the 1e-2 a float heading would be off by.
 */
TEST_F(WalkTest, PointsAndColoursMatchTheClosedForm)
{
    scene.paused = 1;
    scene.double_ended = 0;
    scene.length = 1000;
    for (int sign : {+1, -1}) {
        gl_recorder_clear();
        draw_walk(sign);
        const std::vector<GlCall> v = gl_calls_named("glVertex3f");
        ASSERT_EQ(v.size(), 1000u);
        const std::vector<GlCall> colours = gl_calls_named("glColor3d");
        ASSERT_EQ(colours.size(), 1000u);
        const double a = scene.step_angle;
        const double z0 = -1000 * 0.0002f * 0.5f;
        std::complex<double> p = 0;
        for (int n = 0; n < 1000; ++n) {
            if (n > 0)
                p += 0.01 * std::exp(std::complex<double>(0, a * n * (n - 1) / 2.0));
            ASSERT_NEAR(v[n].args[0], sign * p.real(), 1e-4) << "x of point " << n << ", sign " << sign;
            ASSERT_NEAR(v[n].args[1], sign * p.imag(), 1e-4) << "y of point " << n << ", sign " << sign;
            ASSERT_NEAR(v[n].args[2], z0 + n * sign * double(0.0002f), 1e-5)
                << "z of point " << n << ", sign " << sign;
            const double heading = a * n * (n - 1) / 2.0, turn = n * a;
            const std::vector<double> &rgb = colours[n].args;
            ASSERT_NEAR(rgb[0], (std::cos(2 * heading) + 1) * 0.5, 1e-6) << "red of point " << n;
            ASSERT_NEAR(rgb[1], (std::sin(2 * heading) + 1) * 0.5, 1e-6) << "green of point " << n;
            ASSERT_NEAR(rgb[2], (std::sin(turn) + 1) * 0.5, 1e-6) << "blue of point " << n;
        }
    }
}

/*
 * A seed p/q with q even closes: the heading repeats every 2q steps and the
 * steps of one period sum to zero, so the walk is back at its start.
 */
TEST_F(WalkTest, EvenDenominatorSeedsGiveClosedFigures)
{
    struct {
        float seed;
        int period;
    } cases[] = {{0.25f, 8}, {0.375f, 16}, {1.0f / 6, 12}, {0.1f, 20}};
    for (const auto &c : cases) {
        gl_recorder_clear();
        scene.seed = c.seed;
        apply_seed();
        scene.paused = 1;
        scene.length = 5 * c.period + 1;
        draw_walk(+1);
        const std::vector<GlCall> v = gl_calls_named("glVertex3f");
        for (int m = 1; m <= 5; ++m) {
            EXPECT_NEAR(v[m * c.period].args[0], 0.0, 1e-5) << "seed " << c.seed << " after " << m << " periods";
            EXPECT_NEAR(v[m * c.period].args[1], 0.0, 1e-5) << "seed " << c.seed << " after " << m << " periods";
        }
        double reach = 0;
        for (const GlCall &p : v)
            reach = std::max(reach, std::hypot(p.args[0], p.args[1]));
        EXPECT_GT(reach, 0.005) << "seed " << c.seed << ": the figure must go somewhere before closing";
    }
}

/*
 * Seeds s and s + 1 differ by a whole turn per step: every heading differs by
 * pi k(k-1), an even multiple of pi, so the figures agree to rounding. Both
 * seeds are exact in float (7/64 and 71/64).
 */
TEST_F(WalkTest, SeedsOneTurnApartGiveTheSameFigure)
{
    scene.paused = 1;
    scene.length = 1000;
    scene.seed = 0.109375f;
    apply_seed();
    draw_walk(+1);
    const std::vector<GlCall> a = gl_calls;
    gl_recorder_clear();
    scene.seed = 1.109375f;
    apply_seed();
    draw_walk(+1);
    ASSERT_EQ(gl_calls.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < a[i].args.size(); ++k)
            ASSERT_NEAR(gl_calls[i].args[k], a[i].args[k], 1e-5) << a[i].name << " at call " << i;
}
