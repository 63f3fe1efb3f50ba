// Foot IK: full weights, the speed limits of feet stabilisation (thresholds,
// doubling) worked out by hand, the sideways feet spacing, and a delta time
// that is not above 0.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/FootIK.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
math::float4 Point(float x, float y, float z)
{
    return math::float4Make(x, y, z, 0.0f);
}

// A quarter turn about Y.
math::float4 QuarterTurnY()
{
    return math::float4Make(0.0f, 0.70710678f, 0.0f, 0.70710678f);
}

// Rotation about Z by the angle.
math::float4 AboutZ(float angle)
{
    return math::float4Make(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
}

struct FootScene
{
    FootScene()
    {
        human.m_Scale = 1.0f;
        human.m_FeetSpacing = 0.0f;
        avatar.m_Human.Set(&human);
        output.m_HumanPose = &pose;
        output.m_Motion = &motion;
        input.m_DeltaTime = 0.5f;
        input.m_StabilizeFeet = true;
        memory.m_FirstEval = 0;
        // Last frame's right foot at (1, 0, 0), unrotated; the goal 1 along x from it.
        memory.m_RightFootX.t = Point(1, 0, 0);
        Goal().m_X.t = Point(2, 0, 0);
    }
    human::HumanGoal& Goal() { return pose.m_GoalArray[1]; }
    void Run() { SetIKOnFeet(false, avatar, input, memory, workspace, output); }

    human::Human human;
    AvatarConstant avatar;
    AvatarInput input;
    AvatarMemory memory;
    AvatarWorkspace workspace;
    human::HumanPose pose;
    MotionOutput motion;
    AvatarOutput output;
};
}  // namespace

TEST(FootIK, WithoutStabilisationTheGoalGetsFullWeightsAndTheSidewaysOffsetOnly)
{
    FootScene scene;
    scene.input.m_StabilizeFeet = false;
    scene.human.m_Scale = 2.0f;
    scene.human.m_FeetSpacing = 0.25f;
    scene.memory.m_AvatarX.s = Point(3, 3, 3);
    scene.Goal().m_X.q = QuarterTurnY();
    scene.Run();
    EXPECT_EQ(scene.Goal().m_WeightT, 1.0f);
    EXPECT_EQ(scene.Goal().m_WeightR, 1.0f);
    // (0, 0, +1 × 2 × 0.25) turned a quarter about Y is (0.5, 0, 0), times the avatar scale 3.
    EXPECT_NEAR(scene.Goal().m_X.t.x, 2.0f + 1.5f, 1e-6);
    EXPECT_NEAR(scene.Goal().m_X.t.y, 0.0f, 1e-6);
    EXPECT_NEAR(scene.Goal().m_X.t.z, 0.0f, 1e-6);
    // The left foot goes the other way.
    human::HumanGoal& left = scene.pose.m_GoalArray[0];
    left.m_X.q = QuarterTurnY();
    SetIKOnFeet(true, scene.avatar, scene.input, scene.memory, scene.workspace, scene.output);
    EXPECT_NEAR(left.m_X.t.x, -1.5f, 1e-6);
    EXPECT_EQ(left.m_WeightT, 1.0f);
}

TEST(FootIK, TheOffsetNeverChangesTheGoalsHeight)
{
    FootScene scene;
    scene.input.m_StabilizeFeet = false;
    scene.human.m_FeetSpacing = 0.5f;
    // A quarter turn about X takes the sideways axis onto -Y: dropped.
    scene.Goal().m_X.q = math::float4Make(0.70710678f, 0.0f, 0.0f, 0.70710678f);
    scene.Goal().m_X.t = Point(2, 1, 0);
    scene.Run();
    EXPECT_NEAR(scene.Goal().m_X.t.y, 1.0f, 1e-6);
    EXPECT_NEAR(scene.Goal().m_X.t.z, 0.0f, 1e-6);
}

TEST(FootIK, LinearLimitsAtTheThresholdAreZeroAndAboveTheBoostDoubled)
{
    // The avatar stands still: the limit is the animation's foot speed. The
    // goal is 1 away in 0.5 s, a foot speed of 2.
    struct Case
    {
        float animationSpeed;
        float expectedX;   // of the stored foot and the goal
    };
    const Case cases[] = {
        {0.1f, 1.0f},                // exactly the threshold: not above it, the foot stays
        {0.11f, 1.0f + 0.11f * 0.5f},   // moves at the limit
        {1.5f, 2.0f},                // doubled to 3, above the foot's 2: reaches the goal
        {0.9f, 1.0f + 0.9f * 0.5f},  // below the boost: not doubled
    };
    for (const Case& c : cases)
    {
        FootScene scene;
        scene.motion.m_RightFootSpeedT = c.animationSpeed;
        scene.Run();
        EXPECT_NEAR(scene.memory.m_RightFootX.t.x, c.expectedX, 1e-6) << c.animationSpeed;
        EXPECT_NEAR(scene.Goal().m_X.t.x, c.expectedX, 1e-6) << c.animationSpeed;
    }
    // The avatar's own displacement counts too, measured in its frame: 0.3
    // in 0.5 s is 0.6, plus 0.5 of the animation's makes 1.1, doubled 2.2.
    FootScene moving;
    moving.memory.m_AvatarX.q = QuarterTurnY();
    moving.workspace.m_PredictedAvatarX.q = QuarterTurnY();
    moving.workspace.m_PredictedAvatarX.t = Point(0, 0, 0.3f);
    moving.motion.m_RightFootSpeedT = 0.5f;
    moving.Goal().m_X.t = Point(4, 0, 0);   // foot speed 6
    moving.Run();
    EXPECT_NEAR(moving.memory.m_RightFootX.t.x, 1.0f + 2.2f * 0.5f, 1e-5);
}

TEST(FootIK, AngularLimitsAtTheThresholdAreZeroAndAboveTheBoostDoubled)
{
    struct Case
    {
        float animationSpeed;
        float expectedAngle;
    };
    // The goal is turned 1 radian about Z in 0.5 s: an angular speed of 2.
    const Case cases[] = {
        {0.17453292f, 0.0f},
        {0.5f, 0.25f},
        {1.7453293f, 1.7453293f * 0.5f},   // the boost itself is not above it
        {1.8f, 1.0f},                      // doubled to 3.6, above 2: the whole turn
    };
    for (const Case& c : cases)
    {
        FootScene scene;
        scene.Goal().m_X.t = scene.memory.m_RightFootX.t;
        scene.Goal().m_X.q = AboutZ(1.0f);
        scene.motion.m_RightFootSpeedQ = c.animationSpeed;
        scene.Run();
        // The limiter works on 2·atan(z / w), which for a turn about one axis
        // is the angle itself.
        const float angle = 2.0f * std::atan2(scene.memory.m_RightFootX.q.z, scene.memory.m_RightFootX.q.w);
        EXPECT_NEAR(angle, c.expectedAngle, 1e-5) << c.animationSpeed;
        EXPECT_EQ(scene.Goal().m_X.q.z, scene.memory.m_RightFootX.q.z) << c.animationSpeed;
    }
}

TEST(FootIK, StandingStillKeepsTheFootAndAnUnmovedGoalBecomesTheFoot)
{
    FootScene still;
    still.Goal().m_X.q = AboutZ(0.5f);
    still.Run();
    EXPECT_EQ(still.memory.m_RightFootX.t.x, 1.0f);
    EXPECT_NEAR(still.memory.m_RightFootX.q.z, 0.0f, 1e-7);
    EXPECT_EQ(still.Goal().m_X.t.x, 1.0f);

    FootScene unmoved;
    unmoved.memory.m_RightFootX.q = AboutZ(0.25f);
    unmoved.Goal().m_X = unmoved.memory.m_RightFootX;
    unmoved.motion.m_RightFootSpeedT = 5.0f;
    unmoved.Run();
    EXPECT_NEAR(unmoved.Goal().m_X.t.x, 1.0f, 1e-7);
    EXPECT_NEAR(unmoved.Goal().m_X.q.z, AboutZ(0.25f).z, 1e-7);
}

TEST(FootIK, AZeroOrNaNDeltaTimeLeavesTheFootAndTheGoal)
{
    for (const float dt : {0.0f, -0.25f, std::numeric_limits<float>::quiet_NaN()})
    {
        FootScene scene;
        scene.input.m_DeltaTime = dt;
        scene.motion.m_RightFootSpeedT = 5.0f;
        scene.Run();
        EXPECT_EQ(scene.memory.m_RightFootX.t.x, 1.0f) << dt;
        EXPECT_EQ(scene.Goal().m_X.t.x, 2.0f) << dt;
        EXPECT_EQ(scene.Goal().m_WeightT, 1.0f) << dt;
        EXPECT_TRUE(std::isfinite(scene.Goal().m_X.q.w)) << dt;
    }
    // The first evaluation limits nothing either.
    FootScene first;
    first.memory.m_FirstEval = 1;
    first.Run();
    EXPECT_EQ(first.Goal().m_X.t.x, 2.0f);
}

TEST(FootIK, TheRotationVectorGuardsAZeroW)
{
    const math::float4 r = FootRotationVector(math::float4Make(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(r.x, 2.0f * std::atan(1e6f), 1e-6);
    EXPECT_EQ(r.y, 0.0f);
}
