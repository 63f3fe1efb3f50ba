// Parameters, layers and state queries through the Animator, the controller
// node that answers them (its graph, its frame update, triggers, goto
// requests, clip information), and the parameter records scripts get.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorControllerParameter.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Support/LogCapture.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
// The leaf numbers index the clip list given to MakeTextController. Idle leaves only on the
// trigger Go, so tests that never set it stay in Idle however many frames they run. Move returns
// to Idle below a Speed of 0.1, which the default of 0.25 does not meet.
const char* const kParameters = R"(
param Speed float 0.25
param Count int 3
param Flag bool 0
param Go trigger
clip 1
clip 1
state Idle
  tree 0
    leaf 0
  end
state Move
  tree 0
    leaf 1
  end
transition Idle Move duration 0.5 if Go
transition Move Idle duration 0.5 lt Speed 0.1
default Idle
)";

// Parameters and states are both addressed by the CRC-32 of their name, so the same helper serves
// SetFloat and GotoState. The cast is there because the Animator takes and reports these hashes as
// signed ints.
int Id(const char* name)
{
    return static_cast<int>(kinetra::processCRC32(name));
}

class AnimatorParameterTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        root = &Object("Walker");
        hip = &Object("Hip", root, Vector3f(0, 1, 0));
        // Both clips hold the hip still, Idle at (0, 1, 0) and Move at (2, 1, 0), so x tells how
        // much of Move is in the pose, whatever the time: a weight of 0.25 for Move gives x = 0.5.
        // The curve path has to match the name of the child object made above.
        idle = &Clip("Idle", {{0, 0}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
        move = &Clip("Move", {{2, 2}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
        controller = &MakeTextController(scene, kParameters, {idle, move});
        animator = &AddAnimator(*root, controller);
        ASSERT_TRUE(animator->IsInitialized());
    }

    Vezod::GameObject* root = nullptr;
    Vezod::GameObject* hip = nullptr;
    AnimationClip* idle = nullptr;
    AnimationClip* move = nullptr;
    AnimatorController* controller = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorParameterTest, ParameterAccessAnswersWithItsResultBits)
{
    struct Case
    {
        const char* name;
        int (*access)(Animator&, int);
        int expected;
    };
    // The rows run in order on one Animator, and the reads after the loop depend on what they
    // leave behind. Speed stays 0.5 because the later SetBool on it is refused, and Count ends at
    // 7 after its refused SetFloat.
    const Case cases[] = {
        {"Speed", [](Animator& a, int id) { return a.SetFloat(id, 0.5f); }, kGetSetSuccess},
        {"Count", [](Animator& a, int id) { return a.SetFloat(id, 0.5f); }, kGetSetTypeMismatch},
        {"Missing", [](Animator& a, int id) { return a.SetFloat(id, 0.5f); }, kGetSetParameterMissing},
        {"Count", [](Animator& a, int id) { return a.SetInteger(id, 7); }, kGetSetSuccess},
        {"Flag", [](Animator& a, int id) { return a.SetTrigger(id); }, kGetSetSuccess},
        {"Go", [](Animator& a, int id) { return a.SetBool(id, false); }, kGetSetSuccess},
        {"Speed", [](Animator& a, int id) { return a.SetBool(id, true); }, kGetSetTypeMismatch},
        {"Go", [](Animator& a, int id) { return a.ResetTrigger(id); }, kGetSetSuccess},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.access(*animator, Id(c.name))) << c.name;
    float speed = 0;
    EXPECT_EQ(kGetSetSuccess, animator->GetFloat(Id("Speed"), speed));
    EXPECT_EQ(0.5f, speed);
    int count = 0;
    EXPECT_EQ(kGetSetSuccess, animator->GetInteger(Id("Count"), count));
    EXPECT_EQ(7, count);
    // A trigger set on a bool parameter sets it.
    bool flag = false;
    EXPECT_EQ(kGetSetSuccess, animator->GetBool(Id("Flag"), flag));
    EXPECT_TRUE(flag);
    // The variable still holds 7 from the read above, so the 0 expected next shows that a refused
    // read clears its output and does not leave the old value.
    EXPECT_EQ(kGetSetTypeMismatch, animator->GetInteger(Id("Speed"), count));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(animator->HasParameter(Id("Go")));
    EXPECT_FALSE(animator->HasParameter(Id("Missing")));
}

TEST_F(AnimatorParameterTest, WithoutAPlayableEveryAccessSaysSo)
{
    // An Animator without a controller has no playable to ask. The log capture starts only after
    // it is added, so the check for silence at the end covers the queries and not the set-up.
    Animator& bare = AddAnimator(Object("Bare"), nullptr);
    LogCapture log;
    EXPECT_EQ(kGetSetNoPlayable, bare.SetFloat(Id("Speed"), 1.0f));
    EXPECT_EQ(kGetSetNoPlayable, bare.SetFloatDamp(Id("Speed"), 1.0f, 0.5f, 0.1f));
    float value = 1.0f;
    EXPECT_EQ(kGetSetNoPlayable, bare.GetFloat(Id("Speed"), value));
    EXPECT_EQ(kGetSetNoPlayable, bare.ParameterControlledByCurve(Id("Speed")));
    EXPECT_FALSE(bare.HasParameter(Id("Speed")));
    EXPECT_TRUE(bare.GetParameters().empty());
    EXPECT_EQ(0, bare.GetLayerCount());
    // The weight is -1 when there is no playable; with one, an index past the last layer gives 0
    // and a logged message instead.
    EXPECT_EQ(-1.0f, bare.GetLayerWeight(0));
    EXPECT_EQ(-1, bare.GetLayerIndex("Base"));
    EXPECT_EQ("", bare.GetLayerName(0));
    EXPECT_FALSE(bare.IsInTransition(0));
    AnimatorStateInfo info;
    EXPECT_FALSE(bare.GetAnimatorStateInfo(0, kCurrentState, info));
    bare.GotoState(0, Id("Move"), 0, 0, 0);
    // The player keeps the parameter warnings silent.
    bare.ValidateParameterID(kGetSetParameterMissing, Id("Speed"));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AnimatorParameterTest, ADampedFloatMovesByTheDampersShare)
{
    // The expected values fit a share of step / (damp time + step), with the sign of the step
    // ignored. For the last row that is 0.05 / (0.2 + 0.05) = 0.2, and 0.25 + 0.2 * (1.25 - 0.25)
    // = 0.45. The step of -1 moves as far as the step of 1, to 0.75.
    struct Case
    {
        float dampTime, deltaTime, expected;
    };
    // From 0.25 toward 1.25: at once without a damp time, halfway with
    // damp time and step equal, a fifth with a step a quarter of it.
    const Case cases[] = {{0.0f, 0.5f, 1.25f}, {1.0f, 1.0f, 0.75f}, {1.0f, -1.0f, 0.75f}, {0.2f, 0.05f, 0.45f}};
    for (const Case& c : cases)
    {
        // Each row needs the same start, since the damped call moves on from the value the
        // parameter holds.
        animator->SetFloat(Id("Speed"), 0.25f);
        EXPECT_EQ(kGetSetSuccess, animator->SetFloatDamp(Id("Speed"), 1.25f, c.dampTime, c.deltaTime));
        float value = 0;
        animator->GetFloat(Id("Speed"), value);
        EXPECT_NEAR(value, c.expected, 1e-6f) << c.dampTime << " " << c.deltaTime;
    }
}

TEST_F(AnimatorParameterTest, ATriggerConsumedByATransitionIsReset)
{
    animator->SetTrigger(Id("Go"));
    scene.RunDirectorFrame();
    // Starting from true makes sure the false below comes from the Animator and not from the
    // variable's own initial value.
    bool go = true;
    animator->GetBool(Id("Go"), go);
    EXPECT_FALSE(go);
    EXPECT_TRUE(animator->IsInTransition(0));
    AnimatorTransitionInfo transition;
    EXPECT_TRUE(animator->GetAnimatorTransitionInfo(0, transition));
    AnimatorStateInfo next;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kNextState, next));
    EXPECT_EQ(Id("Move"), next.nameHash);
    // The current clips weigh what the current state keeps, the next ones the rest.
    scene.RunDirectorFrame();
    dynamic_array<AnimatorClipInfo> current(kMemTempAlloc), coming(kMemTempAlloc);
    ASSERT_TRUE(animator->GetAnimatorClipInfo(0, false, current));
    ASSERT_TRUE(animator->GetAnimatorClipInfo(0, true, coming));
    ASSERT_EQ(1u, current.size());
    ASSERT_EQ(1u, coming.size());
    EXPECT_EQ(idle->GetInstanceID(), current[0].clipInstanceID);
    EXPECT_EQ(move->GetInstanceID(), coming[0].clipInstanceID);
    EXPECT_NEAR(current[0].weight + coming[0].weight, 1.0f, 1e-5f);
    // Mid-transition the pose lies between the two clips' by those weights.
    EXPECT_NEAR(T(*hip).GetLocalPosition().x, 2.0f * coming[0].weight, 1e-4f);
}

TEST_F(AnimatorParameterTest, LayerQueriesAndTheBaseLayersWeight)
{
    EXPECT_EQ(1, animator->GetLayerCount());
    EXPECT_EQ(1.0f, animator->GetLayerWeight(0));
    LogCapture log;
    EXPECT_EQ(0.0f, animator->GetLayerWeight(3));
    EXPECT_TRUE(log.Contains("Invalid Layer Index '3'"));
    // Whatever a script sets, the base layer plays at full weight.
    animator->SetLayerWeight(0, 0.25f);
    // The getter returns what the script set, while the mixer, read after a frame, holds the
    // weight really played. The two differ for the base layer, so one cannot stand in for the
    // other.
    EXPECT_EQ(0.25f, animator->GetLayerWeight(0));
    scene.RunDirectorFrame();
    EXPECT_EQ(1.0f, animator->GetControllerPlayable()->GetLayerMixer()->GetParameters(0)->weight);
    EXPECT_NEAR(T(*hip).GetLocalPosition().y, 1.0f, 1e-5f);
}

TEST_F(AnimatorParameterTest, GotoStateWithoutATimeKeepsAPlayingState)
{
    // Minus infinity stands for "no time given". A time of 0, as in the last request of this test,
    // is a real time.
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    for (int frame = 0; frame < 5; ++frame)
        scene.RunDirectorFrame();
    animator->GotoState(0, Id("Idle"), minusInfinity, 0, 0);
    scene.RunDirectorFrame();
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(Id("Idle"), info.nameHash);
    // A frame advances 0.02 seconds and the clip lasts one second, so the five frames before the
    // request and the one after it make 6 * 0.02 = 0.12. A restarted state would be near zero.
    EXPECT_NEAR(info.normalizedTime, 0.12f, 1e-5f);
    // Another state starts at its beginning.
    animator->GotoState(0, Id("Move"), minusInfinity, 0, 0);
    scene.RunDirectorFrame();
    scene.RunDirectorFrame();
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(Id("Move"), info.nameHash);
    // Two frames can add at most 0.04. Had Move taken over the time of Idle, it would stand above
    // 0.12.
    EXPECT_LT(info.normalizedTime, 0.05f);
    // A state no layer has is refused with a warning.
    LogCapture log;
    animator->GotoState(-1, Id("Nowhere"), 0, 0, 0);
    EXPECT_TRUE(log.Contains("Animator.GotoState: State could not be found"));
}

TEST_F(AnimatorParameterTest, AParameterDrivenByACurveCannotBeSet)
{
    Vezod::GameObject& other = Object("Driven");
    // The empty path puts the curve on the Animator's own object, and the attribute name picks the
    // parameter. The clip fills both slots of the controller, so Speed is driven in either state.
    AnimationClip& driving = Clip("Driving", {{0, 1}}, {}, {FloatCurve("", kAnimatorClassID, "Speed")});
    AnimatorController& driven = MakeTextController(scene, kParameters, {&driving, &driving});
    Animator& animator = AddAnimator(other, &driven);
    // No frame has run yet: a parameter counts as driven as soon as the controller is bound, not
    // when the curve first writes to it.
    EXPECT_EQ(kGetSetParameterControlledByCurve, animator.SetFloat(Id("Speed"), 2.0f));
    EXPECT_EQ(kGetSetParameterControlledByCurve, animator.ParameterControlledByCurve(Id("Speed")));
    EXPECT_EQ(kGetSetSuccess, animator.ParameterControlledByCurve(Id("Count")));
    for (int frame = 0; frame < 10; ++frame)
        scene.RunDirectorFrame();
    float value = 0;
    EXPECT_EQ(kGetSetSuccess, animator.GetFloat(Id("Speed"), value));
    // The curve rises from 0 to 1 in one second, so ten frames of 0.02 seconds give 0.2. That
    // differs from the default of 0.25 and from the refused 2.0, so neither can pass for it.
    EXPECT_NEAR(value, 0.2f, 1e-4f);
}

TEST_F(AnimatorParameterTest, TheParameterListNamesEveryParameterWithItsDefault)
{
    // The list keeps the order of the parameter lines in the text, which is why fixed indices work
    // here.
    const dynamic_array<AnimatorControllerParameter> parameters = animator->GetParameters();
    ASSERT_EQ(4u, parameters.size());
    EXPECT_EQ("Speed", parameters[0].GetName());
    EXPECT_EQ(kParameterTypeFloat, parameters[0].GetType());
    EXPECT_EQ(0.25f, parameters[0].m_DefaultFloat);
    EXPECT_EQ("Count", parameters[1].GetName());
    EXPECT_EQ(3, parameters[1].m_DefaultInt);
    EXPECT_EQ(kParameterTypeTrigger, parameters[3].GetType());
}

// ---------------------------------------------------------------------------
// The parameter record

TEST(AnimatorControllerParameterTest, DefaultsOfTheWrongTypeAreRefusedWithTheirErrors)
{
    struct Case
    {
        int type;
        bool floatOk, intOk, boolOk;
    };
    const Case cases[] = {{kParameterTypeFloat, true, false, false},
                          {kParameterTypeInt, false, true, false},
                          {kParameterTypeBool, false, false, true},
                          {kParameterTypeTrigger, false, false, true}};
    for (const Case& c : cases)
    {
        // Each case needs a new record and a new log, because the checks below also look for
        // messages that must be absent. The type is set before the capture starts.
        AnimatorControllerParameter parameter;
        parameter.SetType(c.type);
        LogCapture log;
        parameter.SetDefaultFloat(1.5f);
        parameter.SetDefaultInt(4);
        parameter.SetDefaultBool(true);
        // A refused setter followed by a refused getter gives zero or false, and each of the two
        // logs its own message. Trigger shares the bool default, so its row matches the one for
        // Bool.
        EXPECT_EQ(c.floatOk ? 1.5f : 0.0f, parameter.GetDefaultFloat()) << c.type;
        EXPECT_EQ(c.intOk ? 4 : 0, parameter.GetDefaultInt()) << c.type;
        EXPECT_EQ(c.boolOk, parameter.GetDefaultBool()) << c.type;
        EXPECT_EQ(c.floatOk, !log.Contains("Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat"));
        EXPECT_EQ(c.floatOk, !log.Contains("Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat"));
        EXPECT_EQ(c.intOk, !log.Contains("Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt"));
        EXPECT_EQ(c.boolOk, !log.Contains("Can't get DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
                                          "AnimatorControllerParameterTypeTrigger"));
    }
    // A new record is a float of all-zero defaults.
    AnimatorControllerParameter fresh;
    EXPECT_EQ(kParameterTypeFloat, fresh.GetType());
    EXPECT_EQ(0.0f, fresh.GetDefaultFloat());
}

TEST_F(AnimatorParameterTest, ChangingARecordTellsItsControllerOncePerChange)
{
    AnimatorControllerParameter parameter;
    // The record is a new one, not an entry of the controller's list; the link alone is enough for
    // its changes to reach the controller and, through it, the Animator.
    parameter.SetController(controller);
    ASSERT_TRUE(animator->IsInitialized());
    parameter.SetName("Renamed");
    EXPECT_FALSE(animator->IsInitialized());
    // The change left the Animator uninitialized and the next frame builds it again. Without this
    // frame the check that an equal name does nothing could not tell the two outcomes apart.
    scene.RunDirectorFrame();
    ASSERT_TRUE(animator->IsInitialized());
    parameter.SetName("Renamed");
    EXPECT_TRUE(animator->IsInitialized());
    // Zero is what a new record already holds, so nothing changes. NaN compares unequal to
    // everything, itself included, so setting it counts as a change each time.
    parameter.SetDefaultFloat(0.0f);
    EXPECT_TRUE(animator->IsInitialized()) << "the same value again";
    parameter.SetDefaultFloat(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(animator->IsInitialized()) << "a NaN is never equal";
}

TEST(AnimatorControllerParameterTest, ClipInfoOfAMissingClipHasNoClip)
{
    AnimatorClipInfo info;
    // The test relies on no object having this ID. The lookup then finds no clip and the converted
    // record carries 0 in place of the stale ID, while the weight passes through unchanged.
    info.clipInstanceID = 987654;
    info.weight = 0.75f;
    MonoAnimatorClipInfo managed;
    AnimatorClipInfoToMono(info, managed);
    EXPECT_EQ(0, managed.clipInstanceID);
    EXPECT_EQ(0.75f, managed.weight);
}
}  // namespace
