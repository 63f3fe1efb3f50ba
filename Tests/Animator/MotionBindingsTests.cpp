// The natives of VezodEngine.Motion (the motion unit, which the player does
// not register): bound by the test under its probe's names and called from
// a script that mcs compiles, on clips of the shared animation scene, against
// the clips' own answers; a null receiver and a destroyed clip raise the
// null-object exception, and the two fixed answers stay false.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <mono/metadata/loader.h>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/Bindings/MotionBindings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Tests/Animator/Support/AnimatorScene.h"
#include "Tests/Bindings/BindingsTestSupport.h"

using namespace animatortest;

namespace motiontest
{
std::string Figure(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Flag(bool value)
{
    return value ? "True" : "False";
}

class MotionBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        MarkAnimationEngineStarted();
        const char* const probeNames[] = {"AverageDuration", "AverageAngularSpeed", "AverageSpeed", "ApparentSpeed", "IsLooping",
                                          "Legacy", "IsHumanMotion", "ValidateIfRetargetable", "IsAnimatorMotion"};
        for (size_t i = 0; i < sizeof(probeNames) / sizeof(probeNames[0]); ++i)
        {
            ASSERT_NE(nullptr, s_Motion_IcallNames[i]);
            mono_add_internal_call((std::string("BindingProbes.MotionCalls::") + probeNames[i]).c_str(), s_Motion_IcallFuncs[i]);
        }
        EXPECT_EQ(nullptr, s_Motion_IcallNames[sizeof(probeNames) / sizeof(probeNames[0])]);
    }

    std::string Call(const char* method, MonoObject* target)
    {
        MonoMethod* found = mono_class_get_method_from_name(ProbeClass("MotionCalls"), method, 2);
        EXPECT_NE(nullptr, found) << method;
        if (found == nullptr)
            return "<missing>";
        void* args[2] = {target, nullptr};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(found, nullptr, args, &exception);
        if (exception != nullptr)
            return "<exception>" + DescribeException(exception);
        char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string copy = text;
        mono_free(text);
        return copy;
    }

    AnimationScene scene;
};

TEST_F(MotionBindings, TheGettersAnswerWhatTheClipAnswers)
{
    AnimationClip& walk = MakeWalk(scene, "Walk", 2.0f, false);
    AnimationClip& legacy = scene.MakeClip("Legacy", 0, true);
    for (AnimationClip* clip : {&walk, &legacy})
    {
        const Vector3f speed = clip->GetAverageSpeed();
        const std::string expected = Figure(clip->GetAverageDuration()) + " " + Figure(clip->GetAverageAngularSpeed()) + " " +
                                     Figure(speed.x) + "," + Figure(speed.y) + "," + Figure(speed.z) + " " + Figure(clip->GetApparentSpeed()) +
                                     " " + Flag(clip->IsLooping()) + " " + Flag(clip->IsLegacy()) + " " + Flag(clip->IsHumanMotion()) +
                                     " False False";
        EXPECT_EQ(expected, Call("Read", Scripting::ScriptingWrapperFor(clip))) << clip->GetName();
    }
    // Figures that tell the clips apart: the walk loops over its one second,
    // the legacy clip has no muscle clip to loop.
    EXPECT_EQ("1", Figure(walk.GetAverageDuration()));
    EXPECT_TRUE(walk.IsLooping());
    EXPECT_FALSE(legacy.IsLooping());
    EXPECT_TRUE(legacy.IsLegacy());
}

TEST_F(MotionBindings, AMissingReceiverRaisesTheNullObjectException)
{
    const std::string raised = "NullReferenceException: | NullReferenceException: | NullReferenceException: | False False";
    EXPECT_EQ(raised, Call("ReadMissing", nullptr));
    AnimationClip& gone = MakeWalk(scene, "Gone", 1.0f, false);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&gone);
    scene.Destroy(gone);
    EXPECT_EQ(raised, Call("ReadMissing", wrapper));
}
}  // namespace motiontest
