// The clip, curve and legacy animation calls through scripts that mcs
// compiles, running in Mono with the engine assembly: the module's table in
// order with the curve's constructor and finalizer registered once, curves
// edited by scripts against the native curve's own operations (keys of equal
// time kept in their order), the key calls' index checks, a clip's settings,
// curves and events edited and read back, the legacy component's states
// played, cross-faded and queued, a state of length 0, and destroyed clips,
// components and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/AnimationClips/AnimationCurveUtility.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
// As the probes print numbers: at most three decimals, no trailing zeros.
std::string Text(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Times(const AnimationCurve& curve)
{
    std::string text;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        text += (i == 0 ? "" : ",") + Text(curve.GetKey(i).time) + "=" + Text(curve.GetKey(i).value);
    return text;
}

int Count(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const CapturedLog& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class LegacyAnimationBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        MarkAnimationEngineStarted();
    }

    void SetUp() override { scene.reset(new AnimationScene()); }
    void TearDown() override { scene.reset(); }

    // x from 0 to `length` over `length` seconds; a single key for length 0.
    AnimationClip& Slide(const char* name, float length)
    {
        AnimationClip& clip = scene->MakeClip(name, 0, true);
        std::vector<KeyframeTpl<Vector3f>> keys = {FlatKey(0.0f, Vector3f(0, 0, 0))};
        if (length > 0.0f)
            keys.push_back(FlatKey(length, Vector3f(length, 0, 0)));
        AddPositionCurve(clip, "", keys);
        return clip;
    }

    std::unique_ptr<AnimationScene> scene;
};

TEST_F(LegacyAnimationBindings, TheTableIsRegisteredByTheModuleInOrderAndTheCurveLifeOnce)
{
    std::vector<std::string> names;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter != "ExportAnimationsBindings")
            continue;
        EXPECT_EQ("built", row.status) << row.name;
        names.push_back(row.name);
    }
    ASSERT_EQ(95u, names.size());
    EXPECT_EQ("VezodEngine.AnimationClip::SampleAnimation", names[0]);
    EXPECT_EQ("VezodEngine.AnimationCurve::Cleanup", names[20]);
    EXPECT_EQ("VezodEngine.AnimationCurve::Init", names[35]);
    EXPECT_EQ("VezodEngine.Animation::get_clip", names[36]);
    EXPECT_EQ("VezodEngine.AnimationState::get_enabled", names[71]);
    EXPECT_EQ("VezodEngine.AnimationState::set_blendMode", names.back());
    const std::vector<const char*>& registered = GetRegisteredInternalCallNames();
    size_t start = registered.size();
    int inits = 0;
    for (size_t i = 0; i < registered.size(); ++i)
    {
        if (names.front() == registered[i])
            start = i;
        inits += std::string(registered[i]) == "VezodEngine.AnimationCurve::Init" ? 1 : 0;
    }
    EXPECT_EQ(1, inits);
    ASSERT_LE(start + names.size(), registered.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], registered[start + i]) << i;
    // After the utility's calls (the parameter exporter registers nothing),
    // before the avatar builder's.
    ASSERT_GT(start, 0u);
    EXPECT_EQ(0u, std::string(registered[start - 1]).find("VezodEngine.AnimatorUtility::"));
    EXPECT_EQ(0u, std::string(registered[start + names.size()]).find("VezodEngine.AvatarBuilder::"));
}

TEST_F(LegacyAnimationBindings, ACurveEditedByAScriptMatchesTheNativeCurve)
{
    // Out of order: sorted. Many keys on three times: each time's keys in the
    // order given (a sort on the time alone would shuffle them).
    std::vector<KeyframeFloat> many;
    for (int i = 0; i < 24; ++i)
        many.push_back(KeyframeFloat(static_cast<float>((i * 7) % 3), static_cast<float>(i)));
    std::stable_sort(many.begin(), many.end(), [](const KeyframeFloat& a, const KeyframeFloat& b) { return a.time < b.time; });
    std::string stable;
    for (size_t i = 0; i < many.size(); ++i)
        stable += (i == 0 ? "" : ",") + Text(many[i].time) + "=" + Text(many[i].value);

    // The same steps on a native curve, through the operations the calls name.
    AnimationCurve curve;
    KeyframeFloat keys[2] = {KeyframeFloat(0, 0), KeyframeFloat(1, 2)};
    keys[0].outSlope = 2;
    keys[1].inSlope = 2;
    curve.Assign(keys, 2);
    std::string expected = "0=0,1=10,2=20 | " + stable + " | 2 " + Text(curve.Evaluate(0.25f)) + " ";
    // One step a statement: the operands of one expression run in any order.
    expected += std::to_string(AddKeySmoothTangents(curve, 0.5f, 3)) + " ";
    expected += std::to_string(curve.AddKey(KeyframeFloat(0.5f, 9))) + " ";
    expected += std::to_string(curve.AddKey(KeyframeFloat(2, 1))) + " ";
    expected += std::to_string(MoveCurveKey(curve, 0, KeyframeFloat(3, 5))) + " ";
    expected += Times(curve) + " ";
    curve.RemoveKeys(1, 2);
    expected += Times(curve) + " ";
    RecalculateSplineSlope(curve, 0, 0);
    expected += Text(curve.GetKey(0).inSlope) + "/" + Text(curve.GetKey(0).outSlope) + " PingPong Loop | 0 0";
    EXPECT_EQ(expected, CallProbe("CurveKeys"));
}

TEST_F(LegacyAnimationBindings, KeyIndicesAreJudgedBeforeAndAfterTheCurve)
{
    // A managed curve that never got its native one (no constructor ran).
    MonoObject* empty = mono_object_new(mono_domain_get(), EngineClass("AnimationCurve"));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ("IndexOutOfRangeException:RemoveKey IndexOutOfRangeException:GetKey IndexOutOfRangeException:MoveKey"
              " IndexOutOfRangeException:SmoothTangents 2 | IndexOutOfRangeException:RemoveKey NullReferenceException:GetRef"
              " NullReferenceException:GetRef NullReferenceException:GetRef IndexOutOfRangeException:GetKey",
              CallProbe("CurveIndices", empty));
}
TEST_F(LegacyAnimationBindings, AClipEditedByAScript)
{
    AnimationClip& clip = scene->MakeClip("Edited", 0, true);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&clip);
    // The curve spans 0.5 to 2.5 (a legacy clip's length is its stop); events come back in time order whatever
    // the order they were added in; a null event and a null element raise
    // (the list as it was), and so does a null type.
    EXPECT_EQ("2.5 0.5 2.5 30 PingPong 1 True False | 2 OnEarly:hello OnLate:7 NullReferenceException:"
              " NullReferenceException:Element 2 is null 2 NullReferenceException:(null) | ",
              CallProbe("ClipEditing", wrapper));
    EXPECT_EQ(30.0f, clip.GetSampleRate());
    EXPECT_EQ(4, clip.GetWrapMode());
    EXPECT_EQ(Vector3f(1, 2, 3), clip.GetBounds().GetCenter());
    ASSERT_EQ(1u, clip.GetPositionCurves().size());
    const AnimationCurveVec3& position = clip.GetPositionCurves()[0].curve;
    ASSERT_EQ(2, position.GetKeyCount());
    EXPECT_EQ(4.0f, position.GetKey(1).value.x);
    ASSERT_EQ(2u, clip.GetEvents().size());
    EXPECT_EQ("OnEarly", clip.GetEvents()[0].functionName);
    EXPECT_EQ("hello", clip.GetEvents()[0].data);
    EXPECT_EQ(2.0f, clip.GetEvents()[1].time);
    EXPECT_EQ(7, clip.GetEvents()[1].intParameter);

    // The curve removed, the rest cleared; a script class without a script
    // asset is logged, not thrown.
    {
        LogCapture log;
        EXPECT_EQ("0 none", CallProbe("ClipClearing", wrapper));
        EXPECT_EQ(1, Count(log, "The script class couldn't be found"));
    }
    EXPECT_TRUE(clip.GetPositionCurves().empty());
    EXPECT_TRUE(clip.GetFloatCurves().empty());
    EXPECT_TRUE(clip.GetEvents().empty());

    // Destroyed: the empty exception, except that the missing script is
    // reported first.
    DestroyObjectHighLevel(&clip);
    LogCapture log;
    EXPECT_EQ("NullReferenceException: none NullReferenceException:", CallProbe("DestroyedClip", wrapper));
    EXPECT_EQ(1, Count(log, "The script class couldn't be found"));
}

TEST_F(LegacyAnimationBindings, AClipMadeByAScriptsConstructor)
{
    const std::string text = CallProbe("NewClip");
    AnimationClip* clip = dynamic_cast<AnimationClip*>(Object::IDToPointer(std::atoi(text.c_str())));
    ASSERT_NE(nullptr, clip) << text;
    EXPECT_EQ(std::string("Scripted"), clip->GetName());
    EXPECT_TRUE(clip->IsLegacy());
    // No curves and no events: the unit range.
    EXPECT_EQ(text.substr(text.find(' ')), " True 0 1");
    DestroyObjectHighLevel(clip);
}

TEST_F(LegacyAnimationBindings, TheLegacyComponentsStatesFromAScript)
{
    Vezod::GameObject& actor = scene->MakeObject("Actor");
    AnimationClip& walk = Slide("Walk", 1);
    AnimationClip& run = Slide("Run", 4);
    AnimationClip& pose = Slide("Pose", 0);
    Animation& animation = scene->AddAnimation(actor, {&walk, &run, &pose});
    ASSERT_EQ(0.0f, pose.GetLength());
    LogCapture log;
    const std::string text = CallProbe("LegacyPlayback", Scripting::ScriptingWrapperFor(&animation));
    // Counts and the state at index 0, out-of-range indices, the enumerator;
    // play, cross-fade and queue by name (a missing name is the component's
    // to log; the queued state is its clone); times and speeds normalised by the
    // length (2 for 0.5 on the 4-second Run); weights and speeds that are not
    // finite refused; a state renamed; a missing transform; the state of
    // length 0 reads 0; culling, the zero bounds whatever was set; settings.
    EXPECT_EQ("3 3 Walk Walk VezodException:Animation State out of bounds! VezodException:Animation State out of bounds! 3"
              " | True True True False True True 4 Walk - Queued Clone True | 0.25 3 2 0.5 0.4 2 3 Additive Loop Sprint True Run NullReferenceException:"
              " | 0 0 0 | True AlwaysAnimate False 0 0 ClampForever False True False",
              text);
    AnimationState* sprint = animation.GetState("Sprint");
    ASSERT_NE(nullptr, sprint);
    EXPECT_EQ(&run, sprint->GetClip());
    EXPECT_EQ(3, sprint->GetLayer());
    EXPECT_NE(0, sprint->GetDirtyMask() & kDirtySortStates);
    EXPECT_EQ(kBlendModeAdditive, sprint->GetBlendMode());
    EXPECT_EQ(2.0f, sprint->GetSpeed());
    EXPECT_EQ(2.0f, sprint->GetSyncedSpeed());
    EXPECT_EQ(0.4f, sprint->GetWeight());
    EXPECT_EQ(2, Count(log, "is not a finite number; the value is left as it was."));
    EXPECT_EQ(Animation::kCullingAlwaysAnimate, animation.GetCullingType());
    EXPECT_EQ(kWrapModeClampForever, animation.GetWrapMode());
    EXPECT_FALSE(animation.IsPlaying());
}

// A one-second clip "Beat" with events calling a script's OnBeat on the
// playing object, played by the legacy component at 50 frames a second, each
// event heard with the state's time in the frame that fired it: the first
// event of a looping clip fires in every cycle, the backward half of a
// ping-pong fires its events in reverse, an event at the clip's end fires once
// per pass, and a handler that pauses or reverses its state is obeyed.
TEST_F(LegacyAnimationBindings, AScriptHearsTheEventsOfAPlayingLegacyState)
{
    struct Beat
    {
        float time;
        const char* what;
    };
    const struct Case
    {
        const char* name;
        int wrapMode;
        std::vector<Beat> beats;
        int frames;
        const char* heard;
        float timeAfter;  // < 0: not checked
        float length = 1.0f;
    } cases[] = {
        {"a loop fires its first event in every cycle", kWrapModeLoop, {{0.0f, "first"}, {0.5f, "mid"}}, 120,
         "first@0.02 mid@0.5 first@1.02 mid@1.5 first@2.02 ", -1},
        // 0.985 seconds long: the bounce falls inside the frame that ends at
        // 1 s, whose forward part fires "c" and whose backward part fires it
        // again in that same frame.
        {"a ping-pong fires its backward half in reverse", kWrapModePingPong, {{0.25f, "a"}, {0.75f, "b"}, {0.98f, "c"}}, 100,
         "a@0.26 b@0.76 c@1 c@1 b@1.22 a@1.74 ", -1, 0.985f},
        {"an event at the end of a loop fires once a cycle", kWrapModeLoop, {{1.0f, "end"}}, 120, "end@1.02 end@2.02 ", -1},
        {"an event at the end of a clamped clip fires once", kWrapModeClampForever, {{1.0f, "end"}}, 100, "end@1 ", -1},
        // Inside a frame: the state stays at the event, not at the frame's end.
        {"a handler that pauses", kWrapModeClampForever, {{0.51f, "pause"}, {0.8f, "late"}}, 100, "pause@0.52 ", 0.51f},
        {"a handler that reverses", kWrapModeClampForever, {{0.2f, "a"}, {0.5f, "reverse"}}, 100, "a@0.22 reverse@0.5 a@0.2 ", 0.0f},
    };
    for (const Case& c : cases)
    {
        Vezod::GameObject& actor = scene->MakeObject("Actor");
        AnimationClip& beat = Slide("Beat", c.length);
        beat.SetWrapMode(c.wrapMode);
        std::vector<AnimationEvent> events;
        for (const Beat& b : c.beats)
        {
            AnimationEvent event;
            event.time = b.time;
            event.functionName = "OnBeat";
            event.data = b.what;
            events.push_back(event);
        }
        beat.SetRuntimeEvents(events);
        Animation& animation = scene->AddAnimation(actor, {&beat});
        ASSERT_NE(nullptr, MonoAddComponentWithType(actor, TypeObjectOf(ProbeClass("LegacyEventReceiver"))));
        CallProbe("LegacyEventLogTake");
        ASSERT_TRUE(animation.Play("Beat", Animation::kPlayModeStopSameLayer)) << c.name;
        for (int frame = 0; frame < c.frames; ++frame)
            scene->RunFrame();
        EXPECT_EQ(c.heard, CallProbe("LegacyEventLogTake")) << c.name;
        if (c.timeAfter >= 0)
        {
            AnimationState* state = animation.GetState("Beat");
            ASSERT_NE(nullptr, state) << c.name;
            EXPECT_NEAR(c.timeAfter, state->GetWrappedTime(), 1e-4f) << c.name;
        }
        DestroyObjectHighLevel(&actor);
    }
}

TEST_F(LegacyAnimationBindings, ClipsAddedAndRemovedByAScript)
{
    Vezod::GameObject& actor = scene->MakeObject("Actor");
    AnimationClip& walk = Slide("Walk", 1);
    Animation& animation = scene->AddAnimation(actor, {&walk});
    EXPECT_EQ("2 Copy 1 Walk True NullReferenceException: NullReferenceException:",
              CallProbe("LegacyClips", Scripting::ScriptingWrapperFor(&animation), Scripting::ScriptingWrapperFor(&walk)));
    EXPECT_EQ(1, animation.GetClipCount());
    EXPECT_EQ(nullptr, animation.GetClip());
}

TEST_F(LegacyAnimationBindings, AClipSampledOntoAGameObject)
{
    Vezod::GameObject& target = scene->MakeObject("Target");
    AnimationClip& walk = Slide("Walk", 1);
    const float x = walk.GetPositionCurves()[0].curve.Evaluate(0.25f).x;
    ASSERT_GT(x, 0.0f);
    EXPECT_EQ(Text(x) + " NullReferenceException:",
              CallProbe("SampleOnto", Scripting::ScriptingWrapperFor(&walk), Scripting::ScriptingWrapperFor(&target)));
    EXPECT_FLOAT_EQ(x, QueryTransform(target)->GetLocalPosition().x);
}

TEST_F(LegacyAnimationBindings, AStateOutlivedByItsScriptRaisesGetRef)
{
    Vezod::GameObject& actor = scene->MakeObject("Actor");
    AnimationClip& walk = Slide("Walk", 1);
    Animation& animation = scene->AddAnimation(actor, {&walk});
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&animation);
    EXPECT_EQ("Walk", CallProbe("KeepState", wrapper));
    DestroyObjectHighLevel(&animation);
    EXPECT_EQ("gone NullReferenceException:GetRef NullReferenceException:GetRef NullReferenceException: NullReferenceException:",
              CallProbe("KeptState", wrapper));
}
}  // namespace
