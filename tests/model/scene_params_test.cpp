/*
 * Checks how an edit of the seed or of its reciprocal carries over to the other value and to the
 * step angle, and that edits with no usable result leave all three as they were. Both tables of
 * cases go through enter, which writes one field of the global scene and then calls the apply
 * function for that field. The fixture resets scene before each test, so no case depends on an
 * earlier one.
 */
#include "case_name.h"
#include "model_fixture.h"

#include <cmath>
#include <limits>

using SceneParamsTest = ModelTest;

TEST_F(SceneParamsTest, StartUpDerivesTheDefaultStepAngleAndReciprocal)
{
    // 0.11f widens to about 0.1099999994, which gives 0.69115038004; a double 0.11 would give
    // 0.69115038379 and fail.
    EXPECT_DOUBLE_EQ(scene.step_angle, 0.6911503800446842)
        << "apply_seed must widen the float seed 0.11 to double before multiplying by 2 pi";
    EXPECT_EQ(scene.seed_reciprocal, 9.090909f)
        << "the derived reciprocal must equal the compiled-in default";
}

/* What the panel does on a commit: store the field, then react. */
static void enter(bool via_reciprocal, float value)
{
    // The function called decides which field is the source, so it must match the field just
    // stored.
    if (via_reciprocal) {
        scene.seed_reciprocal = value;
        apply_reciprocal();
    } else {
        scene.seed = value;
        apply_seed();
    }
}

struct SeedCase {
    // Printed on failure and also turned into the test's name, so it must differ between the cases
    // of one suite.
    const char *what;
    bool via_reciprocal; /* false: edit the seed, true: edit the reciprocal */
    float entered;
    double step_angle;
    // Compared exactly, so the cases use pairs whose inverses are exact in float.
    float seed, reciprocal;
};

class SeedEdit : public SceneParamsTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedEdit, DerivesTheOtherValueAndTheStepAngle)
{
    const SeedCase &c = GetParam();
    enter(c.via_reciprocal, c.entered);
    EXPECT_DOUBLE_EQ(scene.step_angle, c.step_angle) << c.what;
    EXPECT_EQ(scene.seed, c.seed) << c.what;
    EXPECT_EQ(scene.seed_reciprocal, c.reciprocal) << c.what;
}

const double INF = std::numeric_limits<double>::infinity();

// The step angle is 2 pi times the seed: reciprocal -2 gives seed -0.5 and so -pi. Seed 0 is
// accepted because its step angle is finite.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SeedEdit,
    ::testing::Values(SeedCase{"seed 0.5 is half a turn", false, 0.5f, WALK_PI, 0.5f, 2.0f},
                      SeedCase{"reciprocal 4 is a quarter turn", true, 4.0f, WALK_PI / 2, 0.25f, 4.0f},
                      SeedCase{"seed 0 is straight, reciprocal infinite", false, 0.0f, 0.0, 0.0f,
                               float(INF)},
                      SeedCase{"negative reciprocal turns the other way", true, -2.0f, -WALK_PI,
                               -0.5f, -2.0f}),
    [](const ::testing::TestParamInfo<SeedCase> &i) { return words_case_name(i.param.what); });

/* Values that would make the step angle or the seed non-finite. */
struct RefusedCase {
    const char *what;
    bool via_reciprocal;
    float entered;
};

class RefusedSeed : public SceneParamsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSeed, KeepsTheLastConsistentValues)
{
    const RefusedCase &c = GetParam();
    scene.seed = 0.25f; /* a consistent pair other than the defaults */
    apply_seed();
    // Without this offset, a refusal that derived the angle again from seed 0.25 would pass
    // unnoticed.
    scene.step_angle += 0.125; /* drift since the last edit is kept too */
    const double step_before = scene.step_angle;

    enter(c.via_reciprocal, c.entered);
    EXPECT_TRUE(std::isfinite(scene.step_angle)) << c.what << ": the step angle must stay finite";
    EXPECT_EQ(scene.seed, 0.25f) << c.what << ": the seed must go back to its last accepted value";
    EXPECT_EQ(scene.seed_reciprocal, 4.0f) << c.what << ": the reciprocal must go back too";
    EXPECT_EQ(scene.step_angle, step_before)
        << c.what << ": a refused edit must not touch the step angle, drift included";
}

// The smallest denormal is about 1.4e-45, and its inverse exceeds the float maximum of about
// 3.4e38. An entered infinite reciprocal is refused even though its inverse is 0.
INSTANTIATE_TEST_SUITE_P(
    NonFinite, RefusedSeed,
    ::testing::Values(RefusedCase{"reciprocal 0", true, 0.0f}, RefusedCase{"reciprocal -0", true, -0.0f},
                      RefusedCase{"reciprocal nan", true, std::numeric_limits<float>::quiet_NaN()},
                      RefusedCase{"reciprocal inf", true, float(INF)},
                      RefusedCase{"reciprocal -inf", true, -float(INF)},
                      RefusedCase{"denormal reciprocal, seed overflows", true,
                                  std::numeric_limits<float>::denorm_min()},
                      RefusedCase{"seed nan", false, std::numeric_limits<float>::quiet_NaN()},
                      RefusedCase{"seed inf", false, float(INF)},
                      RefusedCase{"seed -inf", false, -float(INF)}),
    [](const ::testing::TestParamInfo<RefusedCase> &i) { return words_case_name(i.param.what); });

// The state to return to holds an infinity itself, so a restore that insisted on finite values
// would fail here.
TEST_F(SceneParamsTest, ARefusedReciprocalAfterSeedZeroKeepsSeedZero)
{
    scene.seed = 0.0f;
    apply_seed();
    scene.seed_reciprocal = 0.0f;
    apply_reciprocal();
    EXPECT_EQ(scene.seed, 0.0f);
    EXPECT_EQ(scene.step_angle, 0.0);
    EXPECT_TRUE(std::isinf(scene.seed_reciprocal)) << "seed 0 was accepted with an infinite reciprocal";
}

TEST_F(SceneParamsTest, FlipDirectionTwiceRestoresIt)
{
    // Starts from the default direction, +1; the check between the flips rules out a flip that
    // does nothing.
    flip_direction();
    EXPECT_EQ(scene.direction, -1);
    flip_direction();
    EXPECT_EQ(scene.direction, +1);
}
