// The Animator's internal calls through scripts that mcs compiles, running in
// Mono with the engine assembly: the module's table registered in order, the
// name hash against zlib's CRC-32 of the UTF-8 bytes, parameters by name and
// by hash read back natively, failures that go to the validation and never
// throw, the parameter records, state queries, play and cross-fade against
// the controller node's own answers, speeds and weights that are not finite
// numbers refused with a warning, an Animator without a controller, and a
// destroyed one; the human trait's tables read back whole and its rules, the
// avatar's queries against the asset's own, and the override controller made
// from a script.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorControllerParameter.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/AnimatorOverrideController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Animator/Support/AnimatorScene.h"
#include "Tests/Animator/Support/HumanoidRig.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Objects/ClassIDs.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
const char* const kController = R"(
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
default Idle
)";

// The hash an independent CRC-32 (zlib's) gives the bytes.
int Crc(const std::string& bytes)
{
    return static_cast<int>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

class AnimatorBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        MarkAnimationEngineStarted();
    }

    void SetUp() override
    {
        scene.reset(new AnimationScene());
        root = &scene->MakeObject("Walker");
        scene->MakeObject("Hip", root, Vector3f(0, 1, 0));
        idle = &MakeClip(*scene, "IdleClip", {{0, 0}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
        move = &MakeClip(*scene, "MoveClip", {{2, 2}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
        controller = &MakeTextController(*scene, kController, {idle, move});
        animator = &AddAnimator(*root, controller);
        ASSERT_TRUE(animator->IsInitialized());
    }

    void TearDown() override { scene.reset(); }

    MonoObject* Wrapper() { return Scripting::ScriptingWrapperFor(animator); }

    AnimatorStateInfo Current()
    {
        AnimatorStateInfo info;
        animator->GetAnimatorStateInfo(0, kCurrentState, info);
        return info;
    }

    std::unique_ptr<AnimationScene> scene;
    Vezod::GameObject* root = nullptr;
    AnimationClip* idle = nullptr;
    AnimationClip* move = nullptr;
    AnimatorController* controller = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorBindings, TheTableIsRegisteredByTheModuleInOrder)
{
    std::vector<std::string> names;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter != "ExportAnimatorBindings")
            continue;
        EXPECT_EQ("built", row.status) << row.name;
        names.push_back(row.name);
    }
    ASSERT_EQ(135u, names.size());
    EXPECT_EQ("VezodEngine.AnimatorClipInfo::ClipInstanceToScriptingObject", names.front());
    EXPECT_EQ("VezodEngine.Animator::SetFloatID", names[104]);
    EXPECT_EQ("VezodEngine.Animator::set_fireEvents", names.back());
    const std::vector<const char*>& registered = GetRegisteredInternalCallNames();
    size_t start = registered.size();
    for (size_t i = 0; i < registered.size(); ++i)
    {
        if (names.front() == registered[i])
        {
            EXPECT_EQ(registered.size(), start) << "registered twice";
            start = i;
        }
    }
    ASSERT_LE(start + names.size(), registered.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], registered[start + i]) << i;
}

TEST_F(AnimatorBindings, NamesHashAsTheCrcOfTheirUtf8Bytes)
{
    // Null and empty give 0; ASCII hashes its bytes; U+00E9 the two bytes
    // 0xC3 0xA9; two CJK characters their six bytes.
    const std::string expected = "0 0 " + std::to_string(Crc("Speed")) + " " + std::to_string(Crc("\xC3\xA9")) + " " +
                                 std::to_string(Crc("Base Layer.Idle")) + " " + std::to_string(Crc("\xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_EQ(expected, CallProbe("Hashes"));
}

TEST_F(AnimatorBindings, ParametersByNameAndHashReachTheController)
{
    LogCapture log;
    // Speed read back, Count set by hash, Flag by name, the trigger set and
    // reset; an unknown name and a type mismatch read 0 and throw nothing, nor
    // does a null name; no parameter is driven by a curve; a damped set moves
    // the value by the damper's share only.
    const std::string text = CallProbe("Parameters", Wrapper());
    const std::string prefix = "0.75 9 True True False 0 0 none none False False ";
    ASSERT_EQ(prefix, text.substr(0, prefix.size())) << text;
    float speed = 0;
    ASSERT_EQ(kGetSetSuccess, animator->GetFloat(static_cast<int>(crc32(0, reinterpret_cast<const Bytef*>("Speed"), 5)), speed));
    EXPECT_GT(speed, 0.75f);
    EXPECT_LT(speed, 1.0f);
    EXPECT_EQ(Number(speed), text.substr(prefix.size()));
    int count = 0;
    ASSERT_EQ(kGetSetSuccess, animator->GetInteger(Crc("Count"), count));
    EXPECT_EQ(9, count);
    bool flag = false;
    ASSERT_EQ(kGetSetSuccess, animator->GetBool(Crc("Flag"), flag));
    EXPECT_TRUE(flag);
    // The player keeps the parameter warnings silent.
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AnimatorBindings, TheParameterRecordsAndTheirIndexChecks)
{
    EXPECT_EQ("4 Speed:Float:0.25:0:False:True Count:Int:0:3:False:True Flag:Bool:0:0:False:True Go:Trigger:0:0:False:True"
              " | Count | IndexOutOfRangeException:index | IndexOutOfRangeException:index",
              CallProbe("ParameterList", Wrapper()));
    ASSERT_EQ(4u, animator->GetParameters().size());
    EXPECT_EQ("Count", animator->GetParameters()[1].m_Name);
}

TEST_F(AnimatorBindings, StateQueriesPlayAndCrossFadeForwardToTheController)
{
    scene->RunDirectorFrame();
    const AnimatorStateInfo idleInfo = Current();
    ASSERT_EQ(Crc("Idle"), idleInfo.nameHash);
    const std::string expected = std::to_string(idleInfo.nameHash) + " " + std::to_string(idleInfo.fullPathHash) + " " +
                                 Number(idleInfo.normalizedTime) + " " + Number(idleInfo.length) + " " + Number(idleInfo.speed) + " " +
                                 (idleInfo.loop != 0 ? "True" : "False") + " | False 1 " + animator->GetLayerName(0) + " 0 " +
                                 Number(animator->GetLayerWeight(0)) + " True False";
    EXPECT_EQ(expected, CallProbe("CurrentState", Wrapper()));

    // Play: the layer first on the native side; the state at half its length.
    EXPECT_EQ("played", CallProbe("PlayMove", Wrapper()));
    scene->RunDirectorFrame();
    const AnimatorStateInfo moved = Current();
    EXPECT_EQ(Crc("Move"), moved.nameHash);
    EXPECT_NEAR(0.5f, moved.normalizedTime, 0.05f);
    EXPECT_FALSE(animator->IsInTransition(0));

    // Cross-fade back to Idle over 0.25 of the state's length.
    EXPECT_EQ("faded", CallProbe("CrossFadeIdle", Wrapper()));
    scene->RunDirectorFrame();
    ASSERT_TRUE(animator->IsInTransition(0));
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(animator->GetAnimatorTransitionInfo(0, transition));
    AnimatorStateInfo next;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kNextState, next));
    EXPECT_EQ(Crc("Idle"), next.nameHash);
    const std::string text = CallProbe("Transition", Wrapper());
    const std::string head = "True " + Number(transition.normalizedTime) + " " + std::to_string(next.nameHash) + " ";
    EXPECT_EQ(head, text.substr(0, head.size())) << text;
    // One clip each side: the current state's is Move's, the next Idle's.
    EXPECT_NE(std::string::npos, text.find(" | 1 1 MoveClip ")) << text;
    EXPECT_EQ("IdleClip", text.substr(text.size() - 8)) << text;
}

TEST_F(AnimatorBindings, SpeedsAndWeightsThatAreNotFiniteAreRefused)
{
    LogCapture log;
    EXPECT_EQ("1.5 1.5 1", CallProbe("NonFinite", Wrapper()));
    EXPECT_EQ(1.5f, animator->GetSpeed());
    EXPECT_EQ(1.0f, animator->GetLayerWeight(0));
    int warnings = 0;
    for (const CapturedLog& entry : log.Entries())
        warnings += entry.message.find("is not a finite number; the value is left as it was.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(5, warnings);
}

TEST_F(AnimatorBindings, SettingsAndReferences)
{
    EXPECT_EQ("True CullCompletely UnscaledTime False False True -1 False True Controller True False Move", CallProbe("Settings", Wrapper()));
    EXPECT_TRUE(animator->GetApplyRootMotion());
    EXPECT_EQ(2, animator->GetCullingMode());
    EXPECT_EQ(2, animator->GetUpdateMode());
    EXPECT_FALSE(animator->GetLogWarnings());
    EXPECT_FALSE(animator->GetFireEvents());
    EXPECT_EQ("IdleClip null", CallProbe("ClipLookup", Scripting::ScriptingWrapperFor(idle)));
}

TEST_F(AnimatorBindings, WithoutAControllerQueriesReadZero)
{
    Animator& bare = AddAnimator(scene->MakeObject("Bare"), nullptr);
    EXPECT_EQ("0 0 0 0 0 False 0 | 0 False 0 0 0", CallProbe("Bare", Scripting::ScriptingWrapperFor(&bare)));
}

TEST_F(AnimatorBindings, BehavioursWantAType)
{
    EXPECT_EQ("NullReferenceException:(null) | NullReferenceException:(null) | True 0", CallProbe("Behaviours", Wrapper()));
}

TEST_F(AnimatorBindings, ADestroyedAnimatorRaisesTheEmptyNullReference)
{
    MonoObject* wrapper = Wrapper();
    DestroyObjectHighLevel(animator);
    animator = nullptr;
    // GetParameter judges a negative index before the Animator; the recorder
    // setters and IsControlled look at nothing; a null type comes first too.
    EXPECT_EQ("NullReferenceException: | NullReferenceException: | NullReferenceException: | NullReferenceException:"
              " | IndexOutOfRangeException:index | NullReferenceException: | none | none | NullReferenceException:"
              " | NullReferenceException:(null)",
              CallProbe("Destroyed", wrapper));
}

std::string Join(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : "|") + names[i];
    return text;
}

TEST_F(AnimatorBindings, TheHumanTraitTablesReadBackWhole)
{
    const std::vector<std::string> muscles = HumanTrait::GetMuscleName();
    const std::vector<std::string> bones = HumanTrait::GetBoneName();
    ASSERT_EQ(92u, muscles.size());
    ASSERT_EQ(54u, bones.size());
    EXPECT_EQ("92 92 54 54\n" + Join(muscles) + "\n" + Join(bones), CallProbe("HumanTables"));
    EXPECT_EQ("Spine Front-Back", muscles[0]);
    EXPECT_EQ("Hips", bones[0]);
}

TEST_F(AnimatorBindings, TheHumanTraitRules)
{
    EXPECT_EQ("-90/50 -7.5/7.5 0/0 0/0 2 -1 53 -1 -1 -1 26 53 -1 17 25 18 -1 -1 False True False 15 Left Thumb Proximal / Right Little Spread"
              " NullReferenceException:",
              CallProbe("HumanRules"));
}

TEST_F(AnimatorBindings, AvatarQueriesForwardToTheAsset)
{
    Vezod::GameObject& rig = BuildRig(HumanoidJoints());
    Avatar& avatar = MakeHumanoidAvatar(*scene, rig);
    ASSERT_TRUE(avatar.IsHuman());
    const Quaternionf pre = avatar.GetPreRotation(13);
    const Vector3f sign = avatar.GetLimitSign(13);
    const Quaternionf post = avatar.GetZYPostQ(13, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 1));
    const std::string expected = "True True " + Number(avatar.GetAxisLength(13)) + " " + Number(pre.x) + " " + Number(pre.y) + " " + Number(pre.z) +
                                 " " + Number(pre.w) + " " + Number(sign.x) + " " + Number(sign.y) + " " + Number(sign.z) + " " + Number(post.w) +
                                 " " + (HumanTrait::HasCollider(avatar, 0) ? "True" : "False");
    EXPECT_EQ(expected, CallProbe("AvatarQueries", Scripting::ScriptingWrapperFor(&avatar)));

    Avatar& generic = MakeGenericAvatar(*scene, *root, "");
    EXPECT_EQ("True False 0 0 0 0 1 1 1 1 1 False", CallProbe("AvatarQueries", Scripting::ScriptingWrapperFor(&generic)));

    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&avatar);
    DestroyRig(rig);
    DestroyObjectHighLevel(&avatar);
    EXPECT_EQ("NullReferenceException: | NullReferenceException: | NullReferenceException:", CallProbe("DestroyedAvatar", wrapper));
}

TEST_F(AnimatorBindings, AnOverrideControllerMadeByAScript)
{
    AnimationClip& replacement = MakeClip(*scene, "ReplacementClip", {{0, 3}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
    // Before its base: no clips. Then the base's two originals; Idle
    // overridden by name reads back by name and leaves Move; an unknown name
    // gives null; the override list has a slot per original; a null override
    // clears one.
    EXPECT_EQ("True 0 | Controller 2 IdleClip MoveClip | ReplacementClip MoveClip True | 2 ReplacementClip ReplacementClip ReplacementClip"
              " ReplacementClip | IdleClip",
              CallProbe("Overrides", Scripting::ScriptingWrapperFor(controller), Scripting::ScriptingWrapperFor(&replacement)));
}

int AvatarCount()
{
    dynamic_array<Object*> avatars(kMemTempAlloc);
    Object::FindObjectsOfType(kAvatarClassID, avatars);
    return static_cast<int>(avatars.size());
}

MonoObject* Text(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(scripting_string_new(text));
}

// The rig's description as the probe reads it.
std::string DescriptionText(const std::vector<RigJoint>& joints, bool onlyHips)
{
    const HumanDescription description = HumanoidDescription(joints);
    std::string text;
    for (const HumanBone& bone : description.human)
    {
        if (onlyHips && bone.humanName != "Hips")
            continue;
        text += (text.empty() ? "" : ";") + bone.humanName + "=" + bone.boneName;
    }
    text += "|";
    for (size_t i = 0; i < description.skeleton.size(); ++i)
    {
        const SkeletonBone& bone = description.skeleton[i];
        char entry[160];
        std::snprintf(entry, sizeof(entry), "%s%s,%.6f,%.6f,%.6f", i == 0 ? "" : ";", bone.name.c_str(), bone.position.x, bone.position.y,
                      bone.position.z);
        text += entry;
    }
    return text;
}

TEST_F(AnimatorBindings, TheAvatarBuilderFromScripts)
{
    const std::vector<RigJoint> joints = HumanoidJoints();
    Vezod::GameObject& rig = BuildRig(joints);
    // A whole description builds a human; one naming the hips only logs the
    // builder's error and returns the invalid avatar it made.
    std::string human = CallProbe("BuildHuman", Scripting::ScriptingWrapperFor(&rig), Text(DescriptionText(joints, false)));
    ASSERT_EQ(0u, human.find("True True ")) << human;
    Avatar* built = static_cast<Avatar*>(Object::IDToPointer(std::atoi(human.substr(10).c_str())));
    ASSERT_NE(nullptr, built);
    EXPECT_TRUE(built->IsHuman());
    {
        LogCapture log;
        const std::string partial = CallProbe("BuildHuman", Scripting::ScriptingWrapperFor(&rig), Text(DescriptionText(joints, true)));
        EXPECT_EQ(0u, partial.find("False False ")) << partial;
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ(0u, log.Errors()[0].find("AvatarBuilder '")) << log.Errors()[0];
    }
    // A generic avatar with its root-motion bone.
    const std::string generic = CallProbe("BuildGeneric", Scripting::ScriptingWrapperFor(root), Text("Hip"));
    ASSERT_EQ(0u, generic.find("True False ")) << generic;
    Avatar* genericAvatar = static_cast<Avatar*>(Object::IDToPointer(std::atoi(generic.substr(11).c_str())));
    ASSERT_NE(nullptr, genericAvatar);
    EXPECT_TRUE(genericAvatar->HasRootMotion());
    // Without a game object: "go is null", and no avatar is made.
    const int before = AvatarCount();
    EXPECT_EQ("NullReferenceException:go is null | NullReferenceException:go is null", CallProbe("BuildWithoutObject"));
    EXPECT_EQ(before, AvatarCount());
    DestroyRig(rig);
    DestroyObjectHighLevel(built);
    DestroyObjectHighLevel(genericAvatar);
}

TEST_F(AnimatorBindings, TheAnimatorUtilityFoldsAndRebuildsTheHierarchy)
{
    Vezod::GameObject& rigged = scene->MakeObject("Rigged");
    Vezod::GameObject& hips = scene->MakeObject("Hips", &rigged, Vector3f(0, 1, 0));
    scene->MakeObject("Spine", &hips, Vector3f(0, 0.5f, 0));
    scene->MakeObject("Leg", &hips, Vector3f(0.2f, -0.5f, 0));
    Animator& generic = scene->AddGenericAnimator(rigged);
    // Folded: only the exposed Leg stays, under the root (the null name is
    // none); rebuilt: the Hips again. A null game object raises after the
    // names were read.
    EXPECT_EQ("1 1 | NullReferenceException: | NullReferenceException:", CallProbe("Optimize", Scripting::ScriptingWrapperFor(&rigged)));
    EXPECT_TRUE(generic.GetHasTransformHierarchy());
    EXPECT_NE(nullptr, FindRelativeTransformWithPath(*QueryTransform(rigged), "Hips/Spine"));
}

TEST_F(AnimatorBindings, ClipMixerAndPlainPlayablesMadeByScripts)
{
    LogCapture log;
    // The clip and a speed of 1; -1 stored as given, NaN refused; a null clip
    // makes a node without one; a released node raises "GetRef".
    EXPECT_EQ("IdleClip 1 -1 True 0 1 | NullReferenceException:GetRef NullReferenceException:GetRef", CallProbe("ClipPlayables", Scripting::ScriptingWrapperFor(idle)));
    EXPECT_TRUE(log.Contains("nan is not a finite number; the value is left as it was.") && log.Contains("AnimationClipPlayable.speed: "));
}

TEST_F(AnimatorBindings, AControllerPlayableAnswersForItsController)
{
    LogCapture log;
    EXPECT_EQ("Controller 1 0 4 Flag True True 0.5 4 True 0 none False IndexOutOfRangeException:index IndexOutOfRangeException:index Move 0 0 1 1"
              " | NullReferenceException:GetRef NullReferenceException:GetRef IndexOutOfRangeException:index",
              CallProbe("ControllerPlayable", Scripting::ScriptingWrapperFor(controller)));
    EXPECT_TRUE(log.Contains("AnimatorControllerPlayable.SetLayerWeight: ") && log.Contains("nan is not a finite number"));
}
}  // namespace
