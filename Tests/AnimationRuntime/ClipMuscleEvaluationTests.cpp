/*
 * Checks the evaluation of muscle clips: clip time, root motion deltas, the human pose, loop
 * blending, match targets and mirroring. An AnalyticClip describes curves as polynomials, a
 * MuscleClip builds the real constant and memory from it, and the evaluated floats are compared
 * with the same motion worked out in double precision. Step makes the input for a move between two
 * state times, and ExpectNear compares transforms. The muscle tables have to be initialized before
 * any clip is evaluated, which the fixture class does once for the suite. Extreme and NaN inputs
 * are tested for finite results and for running time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Tests/AnimationRuntime/Support/HumanoidClips.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace
{
using namespace kinetra::animation;
using kinetra::human::HumanPose;
using kinetratest::AnalyticClip;
using kinetratest::DQuat;
using kinetratest::DVec;
using kinetratest::DXform;
using kinetratest::MuscleClip;
using kinetratest::TestAllocator;
using kinetratest::TurningWalk;
using math::float4;
using math::xform;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Widens to double and leaves the scale out, so comparisons made through it cover translation and
// rotation only.
DXform ToD(const xform& x)
{
    return {{x.t.x, x.t.y, x.t.z}, {x.q.x, x.q.y, x.q.z, x.q.w}};
}

// With a tolerance of 0 the translation must match exactly, and the rotation exactly up to its
// common sign. A NaN component fails, since no difference with NaN is within a tolerance.
void ExpectNear(const xform& actual, const DXform& expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual.t.x, expected.t.x, tolerance) << what;
    EXPECT_NEAR(actual.t.y, expected.t.y, tolerance) << what;
    EXPECT_NEAR(actual.t.z, expected.t.z, tolerance) << what;
    // q and -q are one rotation.
    const double s = actual.q.x * expected.q.x + actual.q.y * expected.q.y + actual.q.z * expected.q.z + actual.q.w * expected.q.w < 0 ? -1 : 1;
    EXPECT_NEAR(actual.q.x, s * expected.q.x, tolerance) << what;
    EXPECT_NEAR(actual.q.y, s * expected.q.y, tolerance) << what;
    EXPECT_NEAR(actual.q.z, s * expected.q.z, tolerance) << what;
    EXPECT_NEAR(actual.q.w, s * expected.q.w, tolerance) << what;
}

bool Finite(const float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
// Includes the scale, which ExpectNear does not look at.
bool Finite(const xform& x)
{
    return Finite(x.t) && Finite(x.q) && Finite(x.s);
}

// The step's delta as the output carries it.
xform OutputDelta(const MotionOutput& out)
{
    return MotionOutputGetDeltaTransform(out);
}

// Sets the two times and the speed only. Target, mirror and the other inputs keep the defaults of
// ClipMuscleInput until a test changes them.
ClipMuscleInput Step(float previous, float current, float speed = 1.0f)
{
    ClipMuscleInput in;
    in.m_PreviousTime = previous;
    in.m_Time = current;
    in.m_Speed = speed;
    return in;
}

// The tables are set up once before the first test, while the allocator is made anew for each
// test. As a fixture member it outlives the clips declared in a test body, so they can still
// return their memory to it.
class ClipMuscleEvaluation : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeMuscleClipTables(); }
    TestAllocator alloc;
};

// Clip times run from 2 to 4, so u = 0.25 must give 2 + 2 * 0.25 = 2.5. The order of the steps
// matters: the cycle offset is added first, then the time is wrapped or clamped, and a speed with
// its sign bit set turns u into 1 - u at the end.
TEST_F(ClipMuscleEvaluation, ComputeClipTimeWrapsClampsAndReverses)
{
    struct Case
    {
        float time, offset;
        bool loop;
        float speed;
        bool negative;
        float u, whole;
    };
    // The whole count drops the fraction toward zero, so -0.25 gives -0 and not -1. It includes
    // the offset even without looping: 1.7 + 0.5 = 2.2 gives 2, while u is clamped from 1.7 alone.
    const Case cases[] = {
        {1.25f, 0.0f, true, 1.0f, false, 0.25f, 1.0f},    // one whole cycle, a quarter in
        {-0.25f, 0.0f, true, 1.0f, true, 0.75f, -0.0f},   // a negative time counts from the cycle's end
        {0.75f, 0.0f, true, -1.0f, false, 0.25f, 0.0f},   // a negative speed reverses
        {0.5f, 0.0f, true, -0.0f, false, 0.5f, 0.0f},     // -0 has its sign bit: reversed too
        {0.25f, 0.0f, true, -0.0f, false, 0.75f, 0.0f},   //
        {0.5f, 0.75f, true, 1.0f, false, 0.25f, 1.0f},    // the cycle offset shifts before wrapping
        {1.7f, 0.5f, false, 1.0f, false, 1.0f, 2.0f},     // without loop: clamped, offset ignored
        {-0.3f, 0.5f, false, 1.0f, true, 0.0f, 0.0f},     //
        {1.7f, 0.0f, false, -1.0f, false, 0.0f, 1.0f},    // clamped, then reversed
    };
    for (const Case& c : cases)
    {
        // Starts from values that no case expects, so an output left unwritten fails.
        float u = -1.0f, whole = -1.0f;
        const float clipTime = ComputeClipTime(c.time, 2.0f, 4.0f, c.offset, c.loop, c.speed, u, whole, c.negative);
        EXPECT_NEAR(u, c.u, 1e-6f) << c.time << " speed " << c.speed;
        EXPECT_EQ(whole, c.whole) << c.time;
        EXPECT_NEAR(clipTime, 2.0f + 2.0f * c.u, 1e-6f) << c.time;
    }
}

TEST_F(ClipMuscleEvaluation, CreatedConstantHasItsDefaultsAndFreesWhatItTook)
{
    kinetratest::ClipDescription d;
    // Three streamed curves, two dense and four constant ones make the nine start and stop pairs
    // expected below. The dense part holds 2 frames * 2 curves = 4 samples.
    d.streamed = {{{0.0f, {0, 0, 0, 1}}}, {{0.0f, {0, 0, 0, 2}}}, {{0.0f, {0, 0, 0, 3}}}};
    d.denseFrames = 2;
    d.denseCurves = 2;
    d.sampleRate = 10.0f;
    d.samples = {1, 2, 3, 4};
    d.constants = {5, 6, 7, 8};
    Clip* clip = kinetratest::BuildClip(d, alloc);
    ClipMuscleConstant* c = CreateClipMuscleConstant(clip, alloc);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_Clip.Get(), clip);
    ASSERT_EQ(c->m_ValueArrayCount, 9u);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(c->m_ValueArrayDelta.Get()[i].m_Start == 0.0f && c->m_ValueArrayDelta.Get()[i].m_Stop == 0.0f);
    EXPECT_EQ(c->m_StopTime, 1.0f);
    EXPECT_TRUE(c->m_KeepOriginalPositionY);
    EXPECT_FALSE(c->m_Mirror || c->m_LoopTime || c->m_LoopBlend || c->m_LoopBlendOrientation || c->m_LoopBlendPositionY ||
                 c->m_LoopBlendPositionXZ || c->m_KeepOriginalOrientation || c->m_KeepOriginalPositionXZ || c->m_HeightFromFeet);
    for (int s = 0; s < kClipMuscleCount; ++s)
        EXPECT_EQ(c->m_IndexArray[s], -1);
    EXPECT_FALSE(HasMotionCurves(*c) || HasRootCurves(*c));
    // Frees the constant and its value array but not the clip, which is used again below and
    // destroyed separately at the end.
    DestroyClipMuscleConstant(c, alloc);

    // Without a clip: no curves, no array. A full heap on either allocation
    // gives null and leaves nothing behind (the allocator checks on exit).
    ClipMuscleConstant* empty = CreateClipMuscleConstant(nullptr, alloc);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_ValueArrayCount, 0u);
    EXPECT_TRUE(empty->m_ValueArrayDelta.IsNull());
    DestroyClipMuscleConstant(empty, alloc);
    DestroyClipMuscleConstant(nullptr, alloc);
    // The budget counts allocations that may still succeed: 0 refuses the first one, the constant
    // itself or its array, and 1 lets it pass and refuses the second. It goes back to -1 before
    // the next round.
    for (long budget : {0L, 1L})
    {
        alloc.SetBudget(budget);
        EXPECT_EQ(CreateClipMuscleConstant(clip, alloc), nullptr) << budget;
        alloc.SetBudget(-1);
    }
    DestroyClip(clip, alloc);
}

TEST_F(ClipMuscleEvaluation, StartAndStopTransformsComeFromTheStartAndStopValues)
{
    AnalyticClip onlyY;
    onlyY.curves = {{1, {{2.0, 1.0, 0.0, 0.0}}}};  // MotionT.y = 2 + t
    MuscleClip m(alloc, onlyY);
    // Components without a curve take their identity value, 0 for a translation and 1 for the
    // quaternion's w, so a clip with a single motion curve still has a valid transform. At the
    // stop time the curve gives 2 + 1 = 3.
    const xform start = GetMotionStartX(*m.constant);
    EXPECT_EQ(start.t.x, 0.0f);
    EXPECT_NEAR(start.t.y, 2.0f, 1e-6f);
    EXPECT_EQ(start.t.z, 0.0f);
    EXPECT_EQ(start.q.w, 1.0f);
    EXPECT_NEAR(GetMotionStopX(*m.constant).t.y, 3.0f, 1e-6f);
    EXPECT_TRUE(HasMotionCurves(*m.constant));
    EXPECT_FALSE(HasRootCurves(*m.constant));

    // The walk: every start and stop value is its polynomial at 0 and 1, the
    // delta pose is start minus stop, the start transforms those of time 0.
    MuscleClip walk(alloc, TurningWalk(), [](ClipMuscleConstant& c) {
        c.m_StartTime = 0.0f;
        c.m_StopTime = 1.0f;
    });
    const ClipMuscleConstant& c = *walk.constant;
    // Relies on the value array having the same order as the analytic curves, so entry i is
    // compared with curve i.
    for (size_t i = 0; i < walk.analytic.curves.size(); ++i)
    {
        EXPECT_NEAR(c.m_ValueArrayDelta.Get()[i].m_Start, walk.analytic.curves[i].p(0.0), 1e-5) << i;
        EXPECT_NEAR(c.m_ValueArrayDelta.Get()[i].m_Stop, walk.analytic.curves[i].p(1.0), 1e-5) << i;
    }
    ExpectNear(GetRootStopX(c), walk.analytic.Root(1.0), 1e-5, "root stop");
    ExpectNear(c.m_StartX, walk.analytic.Root(0.0), 1e-5, "start root");
    ExpectNear(c.m_LeftFootStartX, walk.analytic.Goal(0, 0.0), 1e-5, "left foot");
    ExpectNear(c.m_RightFootStartX, walk.analytic.Goal(1, 0.0), 1e-5, "right foot");
    // Being start minus stop, the delta is what loop blending has to add by the end of the cycle:
    // here it is 1, and the stop value -0.5 plus 1 is the start value 0.5 again.
    EXPECT_NEAR(c.m_DeltaPose.m_DoFArray[18], 0.5 - (-0.5), 1e-5);
    EXPECT_NEAR(c.m_DeltaPose.m_LeftHandPose.m_DoFArray[0], -0.4, 1e-5);
    EXPECT_NEAR(c.m_DeltaPose.m_RightHandPose.m_DoFArray[19], 0.0 - (-0.2 + 0.1), 1e-5);
    // For transforms the difference is a product, inverse(stop) * start, so stop * delta gives the
    // start transform.
    ExpectNear(c.m_DeltaPose.m_RootX, Mul(Inv(walk.analytic.Root(1.0)), walk.analytic.Root(0.0)), 1e-5, "delta root");
    // The start pose from the start values.
    HumanPose startPose;
    GetHumanPose(c, c.m_ValueArrayDelta.Get(), startPose);
    EXPECT_NEAR(startPose.m_DoFArray[18], 0.5, 1e-6);
    EXPECT_NEAR(startPose.m_TDoFArray[6].z, 0.02, 1e-6);
}

TEST_F(ClipMuscleEvaluation, AverageSpeedsFollowTheSampledMotionInDouble)
{
    // 2 units per second along z while turning: the quaternion's y and w as
    // cubic polynomials of a half-angle of 0.25 t.
    AnalyticClip turn;
    // Slot 2 is the motion's z, slots 4 and 6 are y and w of its rotation. The polynomials are the
    // first terms of sin and cos of 0.25 t, and as a quaternion holds the half-angle, the heading
    // turns by 0.5 radians per second.
    turn.curves = {{2, {{0.0, 2.0, 0.0, 0.0}}},
                   {4, {{0.0, 0.25, 0.0, -0.25 * 0.25 * 0.25 / 6.0}}},
                   {6, {{1.0, 0.0, -0.25 * 0.25 / 2.0, 0.0}}}};
    // Splits the second into n steps, takes each step as inverse(X(i)) * X(i + 1), and averages
    // the step velocities. The turn is recovered as 2 * atan(y / w). Since a step is measured in
    // the frame where it begins, the average depends on n.
    auto oracle = [&](int n, double& vx, double& vz, double& turnRate) {
        vx = vz = turnRate = 0.0;
        const double step = 1.0 / n;
        for (int i = 0; i < n; ++i)
        {
            const DXform d = Mul(Inv(turn.Motion(i * step)), turn.Motion((i + 1) * step));
            vx += d.t.x / step / n;
            vz += d.t.z / step / n;
            turnRate += 2.0 * std::atan(d.q.y / d.q.w) / step / n;
        }
    };
    for (int n : {4, 1})
    {
        MuscleClip m(alloc, turn, {}, n);
        double vx, vz, w;
        oracle(n, vx, vz, w);
        EXPECT_NEAR(m.constant->m_AverageSpeed.x, vx, 1e-4) << n;
        EXPECT_NEAR(m.constant->m_AverageSpeed.z, vz, 1e-4) << n;
        EXPECT_EQ(m.constant->m_AverageSpeed.w, 0.0f);
        EXPECT_NEAR(m.constant->m_AverageAngularSpeed, w, 1e-4) << n;
        EXPECT_NEAR(m.constant->m_AverageAngularSpeed, 0.5, 2e-3) << n;
        // With a single step the frame is the unturned one at time 0, where the travel is purely
        // along z and x is 0. Only with several steps does the turning show up as sideways speed.
        if (n == 4)
        {
            EXPECT_LT(m.constant->m_AverageSpeed.x, -0.1f);  // measured in the turning frame
        }
    }
    // Mirroring flips the sideways speed and the turn; baking zeroes what the
    // pose keeps; a sample count of 0 (or below) gives zero averages.
    MuscleClip plain(alloc, turn, {}, 4);
    // The callback's settings are in force when the averages are computed, so each variant needs
    // its own MuscleClip; setting a flag afterwards would leave the stored speeds as they were.
    MuscleClip mirrored(alloc, turn, [](ClipMuscleConstant& c) { c.m_Mirror = true; }, 4);
    EXPECT_FLOAT_EQ(mirrored.constant->m_AverageSpeed.x, -plain.constant->m_AverageSpeed.x);
    EXPECT_FLOAT_EQ(mirrored.constant->m_AverageAngularSpeed, -plain.constant->m_AverageAngularSpeed);
    MuscleClip baked(alloc, turn, [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }, 4);
    EXPECT_EQ(baked.constant->m_AverageSpeed.x, 0.0f);
    EXPECT_EQ(baked.constant->m_AverageSpeed.z, 0.0f);
    for (int n : {0, -3})
    {
        MuscleClip none(alloc, turn, {}, n);
        EXPECT_EQ(none.constant->m_AverageSpeed.z, 0.0f) << n;
        EXPECT_EQ(none.constant->m_AverageAngularSpeed, 0.0f) << n;
    }
}

TEST_F(ClipMuscleEvaluation, XformPowAndDeltaAcrossCycles)
{
    xform x;
    x.t = math::float4Make(0.3f, 0.0f, 1.0f, 0.0f);
    x.q = math::quatNormalize(math::float4Make(0.0f, 0.1f, 0.02f, 1.0f));
    const DXform dx = ToD(x);
    // Zero and negative counts must give the identity exactly, hence the tolerance of 0. The
    // function does not invert for a negative n.
    ExpectNear(xformPow(x, 0), DXform(), 0.0, "n = 0");
    ExpectNear(xformPow(x, -5), DXform(), 0.0, "n < 0");
    ExpectNear(xformPow(x, 3), Mul(Mul(dx, dx), dx), 1e-5, "n = 3");
    // Past the sequential count the product is built by squaring.
    DXform expected;
    for (int i = 0; i < 37; ++i)
        expected = Mul(expected, dx);
    ExpectNear(xformPow(x, 37), expected, 1e-3, "n = 37");
    // A billion cycles is a few dozen products, not a billion.
    const auto begin = std::chrono::steady_clock::now();
    // The power stays finite even at this count, and the time limit would catch a return to one
    // product per cycle.
    const xform big = xformPow(x, 1000000000);
    EXPECT_TRUE(Finite(big));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
}

// Root motion between two state times against the continuous motion in
// double: inverse(X(previous)) * X(current).
TEST_F(ClipMuscleEvaluation, RootMotionDeltasCrossLoopBoundariesBothWays)
{
    // The first argument adds motion curves and the second root curves. With motion curves alone,
    // the reference needs only Motion within the clip and Continuous across cycles.
    const AnalyticClip walk = TurningWalk(true, false);
    MuscleClip m(alloc, walk, [](ClipMuscleConstant& c) { c.m_LoopTime = true; });
    MuscleClip once(alloc, walk);
    struct Case
    {
        float previous, current, speed;
        bool loop;
        float deltaTime;
    };
    // The clip is one second long, so the elapsed time is the difference of the state times over
    // the speed: (3.6 - 0.3) / 2 = 1.65. From 0.9 to 1.2 the delta joins the last 0.1 of one cycle
    // to the first 0.2 of the next. Plain subtraction of the wrapped times 0.9 and 0.2 would send
    // the character back instead.
    const Case cases[] = {
        {0.4f, 0.5f, 1.0f, false, 0.1f},   // inside the clip
        {0.4f, 0.5f, 1.0f, true, 0.1f},    // n = 0
        {0.9f, 1.2f, 1.0f, true, 0.3f},    // n = 1: previous -> stop, start -> current
        {0.9f, 2.2f, 1.0f, true, 1.3f},    // n = 2: one whole cycle between
        {1.2f, 0.9f, 1.0f, true, -0.3f},   // jumped back a cycle: start and stop swap
        {0.3f, 3.6f, 2.0f, true, 1.65f},   // speed scales the elapsed time
    };
    for (const Case& c : cases)
    {
        MotionOutput out;
        EvaluateClipRootMotionDeltaX(*(c.loop ? m.constant : once.constant), Step(c.previous, c.current, c.speed), out,
                                     *(c.loop ? m.memory : once.memory));
        EXPECT_NEAR(out.m_DeltaTime, c.deltaTime, 1e-5) << c.previous << " -> " << c.current;
        const DXform expected = c.loop ? Mul(Inv(walk.Continuous(c.previous)), walk.Continuous(c.current))
                                       : Mul(Inv(walk.Motion(c.previous)), walk.Motion(c.current));
        ExpectNear(OutputDelta(out), expected, 2e-4, "delta");
        // The motion transform belongs to the wrapped time, 0.6 for a state time of 3.6, and does
        // not contain the cycles already played. Those appear only in the delta.
        ExpectNear(out.m_MotionX, walk.Motion(c.current - std::floor(c.current)), 1e-5, "motion");
        ExpectNear(out.m_MotionStopX, walk.Motion(1.0), 1e-5, "stop");
    }

    // Played backwards from 0.1 to -0.2: both times get a cycle and reverse,
    // clip times -0.1 and 0.2, no boundary crossed, elapsed time -0.3.
    MotionOutput back;
    EvaluateClipRootMotionDeltaX(*m.constant, Step(0.1f, -0.2f, -1.0f), back, *m.memory);
    // The elapsed time keeps the sign of the change in state time. It is scaled by the size of the
    // speed alone: (-0.2 - 0.1) / 1 = -0.3, although the speed is -1.
    EXPECT_NEAR(back.m_DeltaTime, -0.3f, 1e-6);
    ExpectNear(OutputDelta(back), Mul(Inv(walk.Motion(-0.1)), walk.Motion(0.2)), 2e-4, "backwards");
}

TEST_F(ClipMuscleEvaluation, RootMotionOfHostileTimesAndSpeedsStaysFiniteAndQuick)
{
    MuscleClip m(alloc, TurningWalk(true, false), [](ClipMuscleConstant& c) { c.m_LoopTime = true; });
    struct Case
    {
        float previous, current, speed;
    };
    // The large times stand for cycle counts that must not be walked one by one, and at 1e30 for
    // counts no int can hold. The zero speeds would lead to a division by zero in the elapsed
    // time.
    const Case cases[] = {{0.0f, 1e9f, 1.0f}, {kNaN, 0.5f, 1.0f}, {0.5f, kNaN, 1.0f}, {0.2f, 0.4f, 0.0f}, {0.2f, 0.4f, -0.0f},
                          {0.0f, std::numeric_limits<float>::infinity(), 1.0f}, {-1e30f, 1e30f, 1.0f}};
    for (const Case& c : cases)
    {
        const auto begin = std::chrono::steady_clock::now();
        MotionOutput out;
        EvaluateClipRootMotionDeltaX(*m.constant, Step(c.previous, c.current, c.speed), out, *m.memory);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << c.current;
        EXPECT_TRUE(std::isfinite(out.m_DeltaTime) && Finite(out.m_Velocity) && Finite(out.m_AngularVelocity) && Finite(out.m_MotionX))
            << c.previous << " -> " << c.current;
        // True for -0.0 as well, since the two zeros compare equal.
        if (c.speed == 0.0f)
        {
            EXPECT_EQ(out.m_DeltaTime, 0.0f);
            EXPECT_EQ(out.m_Velocity.z, 0.0f);
        }
    }
    // A NaN state time plays as 0.
    MotionOutput nan, zero;
    EvaluateClipRootMotionDeltaX(*m.constant, Step(kNaN, 0.5f), nan, *m.memory);
    EvaluateClipRootMotionDeltaX(*m.constant, Step(0.0f, 0.5f), zero, *m.memory);
    // Exact comparison is intended: NaN is replaced by 0 before anything is computed, so both
    // calls do the same arithmetic.
    EXPECT_EQ(nan.m_DeltaTime, zero.m_DeltaTime);
    EXPECT_EQ(nan.m_Velocity.z, zero.m_Velocity.z);
}

TEST_F(ClipMuscleEvaluation, RootCurvesMoveTheCharacterOnTheGroundOnly)
{
    // The three flags say which velocity components must differ from zero: the turn about y, the
    // height and the ground plane. A flag set on the constant moves its part from the motion into
    // the pose, so that component becomes exactly 0 here.
    struct Case
    {
        const char* name;
        void (*set)(ClipMuscleConstant&);
        bool turn, vertical, horizontal;
    };
    const Case cases[] = {
        {"plain", [](ClipMuscleConstant&) {}, true, true, true},
        {"bake rotation", [](ClipMuscleConstant& c) { c.m_LoopBlendOrientation = true; }, false, true, true},
        {"bake height", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }, true, false, true},
        {"bake xz", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }, true, true, false},
    };
    for (bool withMotion : {false, true})
        for (const Case& c : cases)
        {
            MuscleClip m(alloc, TurningWalk(withMotion, true), c.set);
            MotionOutput out;
            EvaluateClipRootMotionDeltaX(*m.constant, Step(0.2f, 0.6f), out, *m.memory);
            // Never about x or z, even though the root tilts (and the motion
            // curves, when present, are restricted the same way).
            EXPECT_EQ(out.m_AngularVelocity.x, 0.0f) << c.name;
            EXPECT_EQ(out.m_AngularVelocity.z, 0.0f) << c.name;
            EXPECT_EQ(out.m_AngularVelocity.y != 0.0f, c.turn) << c.name << withMotion;
            // The walk's motion curves have no height.
            EXPECT_EQ(out.m_Velocity.y != 0.0f, c.vertical && !withMotion) << c.name << withMotion;
            EXPECT_EQ(out.m_Velocity.z != 0.0f, c.horizontal) << c.name << withMotion;
            if (!withMotion)
            {
                EXPECT_EQ(out.m_MotionX.q.x, 0.0f) << c.name;
                EXPECT_EQ(out.m_MotionX.q.z, 0.0f) << c.name;
            }
        }
    // Neither motion nor root curves: identity and zero velocities, the
    // elapsed time untouched.
    AnalyticClip feet = TurningWalk(false, false);
    MuscleClip m(alloc, feet);
    MotionOutput out;
    // Both fields are preset to show which ones the call writes: the velocity is cleared, the
    // elapsed time is left alone.
    out.m_DeltaTime = 7.0f;
    out.m_Velocity.x = 3.0f;
    EvaluateClipRootMotionDeltaX(*m.constant, Step(0.2f, 0.6f), out, *m.memory);
    EXPECT_EQ(out.m_DeltaTime, 7.0f);
    EXPECT_EQ(out.m_Velocity.x, 0.0f);
    EXPECT_EQ(out.m_MotionX.q.w, 1.0f);
}

// This clip has motion and root curves. The motion curves define where the character is, so the
// pose root is what remains, inverse(motion) * root at the current time. Goals are stored relative
// to the root and get that pose root applied.
TEST_F(ClipMuscleEvaluation, PoseRootIsTakenOutOfTheMotionAndGoalsOutOfTheRoot)
{
    MuscleClip m(alloc, TurningWalk());
    const AnalyticClip& a = m.analytic;
    MotionOutput out;
    HumanPose pose;
    m.Evaluate(Step(0.3f, 0.45f), out, pose);
    const DXform root = Mul(Inv(a.Motion(0.45)), a.Root(0.45));
    ExpectNear(pose.m_RootX, root, 1e-5, "root");
    for (int g = 0; g < 4; ++g)
        ExpectNear(pose.m_GoalArray[g].m_X, Mul(root, a.Goal(g, 0.45)), 1e-5, "goal");
    // The muscle values pass through unchanged by the root handling. They are the curve
    // polynomials at 0.45, for example 0.3 * 0.45 = 0.135.
    EXPECT_NEAR(pose.m_DoFArray[0], 0.3 * 0.45, 1e-6);
    EXPECT_NEAR(pose.m_DoFArray[51], 0.2 * 0.45 * 0.45, 1e-6);
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[0], 0.4 * 0.45, 1e-6);
    EXPECT_NEAR(pose.m_TDoFArray[0].x, 0.01 * 0.45, 1e-6);
    // Zero whenever motion curves drive the character. Without them it is 1, unless the horizontal
    // movement is kept in the pose.
    EXPECT_EQ(out.m_RootXZWeight, 0.0f);
    EXPECT_NEAR(out.m_DeltaTime, 0.15f, 1e-6);
    ExpectNear(OutputDelta(out), Mul(Inv(a.Motion(0.3)), a.Motion(0.45)), 2e-4, "delta");
    ExpectNear(out.m_MotionX, a.Motion(0.45), 1e-5, "motion");
    // The previous feet in the previous motion frame.
    ExpectNear(out.m_PrevLeftFootX, Mul(Mul(Inv(a.Motion(0.3)), a.Root(0.3)), a.Goal(0, 0.3)), 1e-5, "previous left foot");
    // Feet speeds: the distance between the previous foot and the current one
    // brought back by the step, over the step.
    const DXform now = Mul(Mul(Inv(a.Motion(0.3)), a.Motion(0.45)), Mul(root, a.Goal(0, 0.45)));
    // Both foot positions are expressed in the motion frame of time 0.3. Comparing them in
    // different frames would count the character's own travel as foot movement.
    const DXform before = Mul(Mul(Inv(a.Motion(0.3)), a.Root(0.3)), a.Goal(0, 0.3));
    const double dist = std::sqrt(std::pow(now.t.x - before.t.x, 2) + std::pow(now.t.y - before.t.y, 2) + std::pow(now.t.z - before.t.z, 2));
    EXPECT_NEAR(out.m_LeftFootSpeedT, dist / 0.15, 2e-3);
    EXPECT_GT(out.m_LeftFootSpeedQ, 0.0f);

    // Motion curves keep their whole delta whatever the baking flags.
    MuscleClip baked(alloc, TurningWalk(), [](ClipMuscleConstant& c) {
        c.m_LoopBlendOrientation = c.m_LoopBlendPositionY = c.m_LoopBlendPositionXZ = true;
    });
    MotionOutput bakedOut;
    HumanPose bakedPose;
    baked.Evaluate(Step(0.3f, 0.45f), bakedOut, bakedPose);
    // This differs from EvaluateClipRootMotionDeltaX, where the same flags remove components from
    // motion curves too. The two paths have to be kept apart when either is changed.
    EXPECT_FLOAT_EQ(bakedOut.m_Velocity.x, out.m_Velocity.x);
    EXPECT_FLOAT_EQ(bakedOut.m_Velocity.z, out.m_Velocity.z);
    EXPECT_FLOAT_EQ(bakedOut.m_AngularVelocity.y, out.m_AngularVelocity.y);
}

// Without motion curves the motion is derived from the root: its heading and the parts that are
// not baked go into the motion, and the tilt, which needs x and z in the rotation, stays in the
// pose.
TEST_F(ClipMuscleEvaluation, RootDerivedMotionKeepsOnlyTheHeadingAndWhatIsNotBaked)
{
    struct Case
    {
        const char* name;
        void (*set)(ClipMuscleConstant&);
    };
    const Case cases[] = {
        {"plain", [](ClipMuscleConstant&) {}},
        {"height kept in pose", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }},
        {"xz kept in pose", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }},
    };
    for (const Case& c : cases)
    {
        MuscleClip m(alloc, TurningWalk(false, true), c.set);
        const AnalyticClip& a = m.analytic;
        MotionOutput out;
        HumanPose pose;
        m.Evaluate(Step(0.2f, 0.7f), out, pose);
        EXPECT_EQ(out.m_MotionX.q.x, 0.0f) << c.name;
        EXPECT_EQ(out.m_MotionX.q.z, 0.0f) << c.name;
        EXPECT_EQ(out.m_RootXZWeight, m.constant->m_LoopBlendPositionXZ ? 0.0f : 1.0f) << c.name;
        // With the height baked, the pose holds the root's full height at 0.7. Otherwise it holds
        // only the height at the start, and the change since then belongs to the motion.
        const DXform root = a.Root(0.7), start = a.Root(0.0);
        // The pose root in its heading frame: the start height stays in the
        // pose (the original height is kept), horizontal offsets only when
        // baked.
        const double expectedY = m.constant->m_LoopBlendPositionY ? root.t.y : start.t.y;
        EXPECT_NEAR(pose.m_RootX.t.y, expectedY, 1e-4) << c.name;
        // The ground travel since the start, turned by the inverse of the motion's heading. That
        // is the offset the pose must show when x and z are baked, and otherwise it is 0 because
        // the motion has taken it.
        const DVec rel = Rotate(Conj(ToD(out.m_MotionX).q), DVec{root.t.x - start.t.x, 0, root.t.z - start.t.z});
        if (m.constant->m_LoopBlendPositionXZ)
        {
            EXPECT_NEAR(pose.m_RootX.t.x, rel.x, 1e-4) << c.name;
            EXPECT_NEAR(pose.m_RootX.t.z, rel.z, 1e-4) << c.name;
        }
        else
        {
            EXPECT_NEAR(pose.m_RootX.t.x, 0.0, 1e-5) << c.name;
            EXPECT_NEAR(pose.m_RootX.t.z, 0.0, 1e-5) << c.name;
        }
    }

    // Neither motion nor root curves: an identity root and motion, zero
    // velocities, goals as sampled, an XZ weight of 1.
    MuscleClip feet(alloc, TurningWalk(false, false));
    MotionOutput out;
    HumanPose pose;
    feet.Evaluate(Step(0.2f, 0.7f), out, pose);
    ExpectNear(pose.m_RootX, DXform(), 1e-6, "root");
    ExpectNear(out.m_MotionX, DXform(), 1e-6, "motion");
    EXPECT_EQ(out.m_Velocity.z, 0.0f);
    EXPECT_EQ(out.m_AngularVelocity.y, 0.0f);
    // With an identity root there is nothing to compose, so the goal equals its own curve.
    ExpectNear(pose.m_GoalArray[0].m_X, feet.analytic.Goal(0, 0.7), 1e-5, "left foot");
    EXPECT_EQ(out.m_RootXZWeight, 1.0f);
}

TEST_F(ClipMuscleEvaluation, LoopBlendMovesValuesTowardTheirStartAndTheBodyBackOverACycle)
{
    auto loopBlend = [](ClipMuscleConstant& c) { c.m_LoopTime = c.m_LoopBlend = true; };
    for (bool withMotion : {true, false})
    {
        MuscleClip m(alloc, TurningWalk(withMotion, true), loopBlend);
        // The same clip looping without blending. It gives the reference for time 0, where
        // blending must not change anything yet.
        MuscleClip plain(alloc, TurningWalk(withMotion, true), [](ClipMuscleConstant& c) { c.m_LoopTime = true; });
        const AnalyticClip& a = m.analytic;
        HumanPose at0, plain0, half, end;
        MotionOutput out;
        m.Evaluate(Step(0.0f, 0.0f), out, at0);
        plain.Evaluate(Step(0.0f, 0.0f), out, plain0);
        // At u = 0: the sampled values and the plain rule.
        EXPECT_NEAR(at0.m_DoFArray[18], a.Value(60, 0.0), 1e-6);
        ExpectNear(at0.m_RootX, ToD(plain0.m_RootX), 1e-5, "root at 0");
        // At u = 0.5: sampled plus half of the delta pose.
        m.Evaluate(Step(0.4f, 0.5f), out, half);
        // Body muscles begin at slot 42, so slot 60 is m_DoFArray[18], and the left hand follows
        // 52 slots later at 94. Blending adds u times the delta pose: with a delta of 1 this
        // muscle gets 0.5 more at u = 0.5.
        EXPECT_NEAR(half.m_DoFArray[18], a.Value(60, 0.5) + 0.5 * m.constant->m_DeltaPose.m_DoFArray[18], 1e-5);
        EXPECT_NEAR(half.m_LeftHandPose.m_DoFArray[0], a.Value(94, 0.5) + 0.5 * m.constant->m_DeltaPose.m_LeftHandPose.m_DoFArray[0], 1e-5);
        // Just before the cycle's end everything is back where it started.
        m.Evaluate(Step(0.99f, 0.99999f), out, end);
        EXPECT_NEAR(end.m_DoFArray[18], at0.m_DoFArray[18], 1e-4) << withMotion;
        // The two clips reach this by different ways, one with the root measured against motion
        // curves and one with the motion taken from the root itself, but both have to close the
        // loop.
        ExpectNear(end.m_RootX, ToD(at0.m_RootX), 2e-4, withMotion ? "root with motion curves" : "root from root curves");
        for (int g = 0; g < 4; ++g)
            ExpectNear(end.m_GoalArray[g].m_X, ToD(at0.m_GoalArray[g].m_X), 2e-4, "goal");
    }
}

TEST_F(ClipMuscleEvaluation, MatchTargetsLandWhereTheCharacterWillBe)
{
    // A target two cycles ahead, under loop blend, equals the root motion
    // accumulated step by step until then.
    MuscleClip m(alloc, TurningWalk(true, false), [](ClipMuscleConstant& c) { c.m_LoopTime = c.m_LoopBlend = true; });
    ClipMuscleInput in = Step(0.4f, 0.5f);
    in.m_TargetIndex = 0;
    // The current time is 0.5, so the target lies more than two cycles ahead and its motion has to
    // include the whole cycles between.
    in.m_TargetTime = 2.75f;
    MotionOutput out;
    HumanPose pose;
    m.Evaluate(in, out, pose);
    DXform travelled;
    // Nine steps of 0.25 lead from 0.5 to 2.75. The small margin keeps a rounding error from
    // adding a tenth.
    for (float t = 0.5f; t < 2.75f - 1e-4f; t += 0.25f)
    {
        MotionOutput step;
        EvaluateClipRootMotionDeltaX(*m.constant, Step(t, t + 0.25f), step, *m.memory);
        // A step's delta is relative to where that step began, so it is multiplied on the right of
        // the travel so far. Reversing the order would apply the turns in the wrong frame.
        travelled = Mul(travelled, ToD(OutputDelta(step)));
    }
    ExpectNear(out.m_TargetX, travelled, 5e-4, "two cycles ahead");

    // Within the cycle: the goal composed with the root, relative to the
    // current motion; mirroring takes the other side's goal and mirrors it.
    MuscleClip walk(alloc, TurningWalk());
    const AnalyticClip& a = walk.analytic;
    in = Step(0.1f, 0.2f);
    // Target index 2 is the left foot, goal 0. The target time 0.6 lies ahead of the current 0.2,
    // and the result is relative to the motion at 0.2, not at the target time.
    in.m_TargetIndex = 2;
    in.m_TargetTime = 0.6f;
    walk.Evaluate(in, out, pose);
    ExpectNear(out.m_TargetX, Mul(Inv(a.Motion(0.2)), Mul(a.Root(0.6), a.Goal(0, 0.6))), 1e-5, "left foot target");
    in.m_Mirror = true;
    walk.Evaluate(in, out, pose);
    DXform right = Mul(Inv(a.Motion(0.2)), Mul(a.Root(0.6), a.Goal(1, 0.6)));
    // A mirror across the plane x = 0 negates the x translation and the rotation's y and z, and
    // leaves x and w alone.
    right.t.x = -right.t.x;
    right.q.y = -right.q.y;
    right.q.z = -right.q.z;
    ExpectNear(out.m_TargetX, right, 1e-5, "mirrored target takes the right foot");
    // Out-of-range indices are clamped: 9 is the right hand.
    in.m_Mirror = false;
    in.m_TargetIndex = 9;
    // Without clamping, an index of 9 would reach past the goals. The last one, goal 3, is
    // expected in its place.
    walk.Evaluate(in, out, pose);
    ExpectNear(out.m_TargetX, Mul(Inv(a.Motion(0.2)), Mul(a.Root(0.6), a.Goal(3, 0.6))), 1e-5, "clamped index");
}

TEST_F(ClipMuscleEvaluation, MirrorExchangesSidesAndTwoMirrorsCancel)
{
    MuscleClip m(alloc, TurningWalk());
    MuscleClip clipMirror(alloc, TurningWalk(), [](ClipMuscleConstant& c) { c.m_Mirror = true; });
    MotionOutput plainOut, mirroredOut, bothOut;
    HumanPose plain, mirrored, both;
    // The same input goes to both clips. Mirroring from the state and from the clip combine as an
    // exclusive or, so one of them mirrors and two restore the plain result.
    ClipMuscleInput in = Step(0.3f, 0.5f);
    m.Evaluate(in, plainOut, plain);
    in.m_Mirror = true;
    m.Evaluate(in, mirroredOut, mirrored);
    clipMirror.Evaluate(in, bothOut, both);
    EXPECT_FLOAT_EQ(mirroredOut.m_Velocity.x, -plainOut.m_Velocity.x);
    EXPECT_FLOAT_EQ(mirroredOut.m_Velocity.z, plainOut.m_Velocity.z);
    EXPECT_FLOAT_EQ(mirroredOut.m_AngularVelocity.y, -plainOut.m_AngularVelocity.y);
    // The sides change places, so the left foot's speed is the plain right foot's and the other
    // way round. Forward speed keeps its sign, while sideways speed and turn change theirs.
    EXPECT_NEAR(mirroredOut.m_LeftFootSpeedT, plainOut.m_RightFootSpeedT, 1e-4);
    EXPECT_NEAR(mirroredOut.m_RightFootSpeedT, plainOut.m_LeftFootSpeedT, 1e-4);
    EXPECT_NEAR(mirrored.m_GoalArray[0].m_X.t.x, -plain.m_GoalArray[1].m_X.t.x, 1e-5);
    // Callers that need the mirrored motion cannot take it from here: m_MotionX stays as sampled,
    // and only the velocities and the pose follow the mirror.
    ExpectNear(mirroredOut.m_MotionX, ToD(plainOut.m_MotionX), 0.0, "motion not mirrored");
    // The state's mirror and the clip's cancel.
    EXPECT_FLOAT_EQ(bothOut.m_Velocity.x, plainOut.m_Velocity.x);
    ExpectNear(both.m_GoalArray[0].m_X, ToD(plain.m_GoalArray[0].m_X), 0.0, "cancelled");
}

TEST_F(ClipMuscleEvaluation, StillStepsAndHostileInputGiveZeroSpeedsAndNoNaN)
{
    MuscleClip m(alloc, TurningWalk(), [](ClipMuscleConstant& c) { c.m_LoopTime = c.m_LoopBlend = true; });
    struct Case
    {
        float previous, current, speed, target;
        bool still;
    };
    // A step counts as still when no time passes or the speed is zero. The two NaN times are still
    // as well: both play as 0, so their difference is 0. The last two rows test far times and far
    // targets, which must not be looped over.
    const Case cases[] = {
        {0.4f, 0.4f, 1.0f, 1.0f, true}, {0.2f, 0.6f, 0.0f, 1.0f, true}, {0.2f, 0.6f, -0.0f, 1.0f, true},
        {kNaN, kNaN, 1.0f, kNaN, true}, {0.0f, 1e9f, 1.0f, 2e9f, false}, {0.5f, 0.6f, 1.0f, 1e9f, false},
    };
    for (const Case& c : cases)
    {
        ClipMuscleInput in = Step(c.previous, c.current, c.speed);
        in.m_TargetTime = c.target;
        MotionOutput out;
        HumanPose pose;
        const auto begin = std::chrono::steady_clock::now();
        m.Evaluate(in, out, pose);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
        EXPECT_TRUE(Finite(pose.m_RootX) && Finite(out.m_TargetX) && Finite(out.m_Velocity) && Finite(out.m_AngularVelocity))
            << c.previous << " -> " << c.current;
        for (float v : pose.m_DoFArray)
            EXPECT_TRUE(std::isfinite(v));
        if (c.still)
        {
            EXPECT_EQ(out.m_DeltaTime, 0.0f);
            EXPECT_EQ(out.m_Velocity.z, 0.0f);
            EXPECT_EQ(out.m_AngularVelocity.y, 0.0f);
            EXPECT_EQ(out.m_LeftFootSpeedT + out.m_LeftFootSpeedQ + out.m_RightFootSpeedT + out.m_RightFootSpeedQ, 0.0f);
        }
    }

    // A stored range or cycle offset that is not a number plays at the start
    // instead of reaching the clip memory.
    for (int field = 0; field < 3; ++field)
    {
        // Field 0 spoils the cycle offset with NaN, 1 the stop time with infinity and 2 the start
        // time with NaN. An unchecked NaN here could end up as a key or sample position.
        MuscleClip stored(alloc, TurningWalk(), [field](ClipMuscleConstant& c) {
            c.m_LoopTime = true;
            (field == 0 ? c.m_CycleOffset : field == 1 ? c.m_StopTime : c.m_StartTime) =
                field == 1 ? std::numeric_limits<float>::infinity() : kNaN;
        });
        MotionOutput out;
        HumanPose pose;
        stored.Evaluate(Step(0.2f, 0.3f), out, pose);
        EXPECT_TRUE(Finite(pose.m_RootX) && Finite(out.m_Velocity) && Finite(out.m_TargetX)) << field;
        float u, whole;
        // Calls the time function directly as well, with the spoiled values still stored in the
        // constant, to show that the guard lies there and not only in the evaluation around it.
        const float t = ComputeClipTime(0.3f, stored.constant->m_StartTime, stored.constant->m_StopTime, stored.constant->m_CycleOffset, true,
                                        1.0f, u, whole, false);
        EXPECT_TRUE(std::isfinite(t) && std::isfinite(u)) << field;
    }

    // A slot naming a curve past the clip's curves reads as absent.
    MuscleClip broken(alloc, TurningWalk());
    // Slot 42 feeds m_DoFArray[0], and 1000 is far outside. The next line uses the smallest index
    // that is out of range, one past the last curve, to catch a comparison that is off by one.
    broken.constant->m_IndexArray[42] = 1000;
    broken.constant->m_IndexArray[7] = int32_t(broken.analytic.curves.size());
    // Taken before the evaluation, because the count can already contain faults from earlier
    // calls; only its growth is checked.
    const uint64_t faults = GetClipMuscleIndexFaultCount();
    MotionOutput out;
    HumanPose pose;
    // Preset so that the 0 expected below proves the slot was written as absent and not skipped.
    pose.m_DoFArray[0] = 9.0f;
    broken.Evaluate(Step(0.2f, 0.3f), out, pose);
    EXPECT_EQ(pose.m_DoFArray[0], 0.0f);
    EXPECT_TRUE(Finite(pose.m_RootX));
#ifndef NDEBUG
    // Checked only when NDEBUG is not defined. In other builds the test relies on the pose values
    // alone.
    EXPECT_GT(GetClipMuscleIndexFaultCount(), faults);
#else
    (void)faults;
#endif
}
}  // namespace
