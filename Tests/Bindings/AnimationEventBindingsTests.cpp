// Animation events calling script methods of the behaviours on the firing
// object: every argument kind the dispatch passes, the signatures it refuses,
// functions no script has, disabled behaviours and inactive objects, a
// function that throws, and a function that starts a coroutine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kRefusal = "The function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, "
                             "Object and AnimationEvent.";

std::string DrainEventLog()
{
    MonoMethod* drain = mono_class_get_method_from_name(ProbeClass("EventReceiver"), "Drain", 0);
    EXPECT_NE(nullptr, drain);
    if (drain == nullptr)
        return "<missing>";
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(drain, nullptr, nullptr, &exception);
    EXPECT_EQ(nullptr, exception) << DescribeException(exception);
    char* utf8 = text != nullptr ? mono_string_to_utf8(reinterpret_cast<MonoString*>(text)) : nullptr;
    std::string copy = utf8 != nullptr ? utf8 : "";
    mono_free(utf8);
    return copy;
}

MonoBehaviour& AddScript(Vezod::GameObject& gameObject, const char* className)
{
    MonoObject* added = MonoAddComponentWithType(gameObject, TypeObjectOf(ProbeClass(className)));
    EXPECT_NE(nullptr, added) << className;
    return *static_cast<MonoBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(added));
}

AnimationEvent MakeEvent(const char* function, const char* text = "", float value = 0.0f, int whole = 0, int objectID = 0)
{
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = function;
    event.data = text;
    event.floatParameter = value;
    event.intParameter = whole;
    event.objectReferenceParameter.SetInstanceID(objectID);
    return event;
}

class AnimationEventBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartBindingsRuntime();
        receiver = &NewGameObject("Receiver");
        script = &AddScript(*receiver, "EventReceiver");
        clip = static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName("Events");
        DrainEventLog();
    }
    void TearDown() override
    {
        DestroySingleObject(clip);
        DestroyObjectHighLevel(receiver);
        DrainEventLog();
    }
    // Fires the events of one played window, 0 to 1, from the receiver's transform.
    void Fire(const std::vector<AnimationEvent>& events)
    {
        clip->SetRuntimeEvents(events);
        clip->FireAnimationEvents(0.0f, 1.0f, *QueryTransform(*receiver), nullptr, nullptr, false);
    }

    Vezod::GameObject* receiver = nullptr;
    MonoBehaviour* script = nullptr;
    AnimationClip* clip = nullptr;
};

TEST_F(AnimationEventBindings, EachParameterKindReceivesItsPartOfTheEvent)
{
    Vezod::GameObject& target = NewGameObject("Target");
    struct Case
    {
        AnimationEvent event;
        const char* received;
    };
    const Case cases[] = {
        {MakeEvent("OnText", "hello", 1.5f, 3), "Receiver:text hello;"},
        {MakeEvent("OnNumber", "hello", 1.5f, 3), "Receiver:float 1.5;"},
        {MakeEvent("OnWhole", "hello", 1.5f, 3), "Receiver:int 3;"},
        // An enum takes the int.
        {MakeEvent("OnMood", "", 0.0f, 7), "Receiver:mood Loud;"},
        {MakeEvent("OnNothing", "hello", 1.5f, 3), "Receiver:nothing;"},
        {MakeEvent("OnObject", "", 0.0f, 0, target.GetInstanceID()), "Receiver:object Target;"},
        // A class derived from the engine's Object takes the reference too.
        {MakeEvent("OnTransform", "", 0.0f, 0, QueryTransform(target)->GetInstanceID()), "Receiver:transform Transform Target;"},
        // An object of another class than the parameter's is not passed off
        // as one: the function receives null.
        {MakeEvent("OnTransform", "", 0.0f, 0, target.GetInstanceID()), "Receiver:transform null;"},
        {MakeEvent("OnObject"), "Receiver:object null;"},
        {MakeEvent("OnEvent", "word", 2.25f, 9), "Receiver:event OnEvent word 9 2.25 legacy False;"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Fire({c.event});
        EXPECT_EQ(c.received, DrainEventLog()) << c.event.functionName;
        EXPECT_TRUE(log.Errors().empty()) << c.event.functionName;
        // The stored event keeps no trace of the dispatch.
        ASSERT_EQ(clip->GetEvents().size(), 1u);
        EXPECT_EQ(nullptr, clip->GetEvents()[0].firingState);
        EXPECT_EQ(nullptr, clip->GetEvents()[0].firingClipInfo);
    }
    DestroyObjectHighLevel(&target);
}

TEST_F(AnimationEventBindings, RefusedSignaturesAndMissingFunctionsCallNothingAndTheWalkGoesOn)
{
    AddScript(*receiver, "OtherEventReceiver");
    struct Case
    {
        const char* function;
        const char* received;
        const char* error;  // empty: none
    };
    const Case cases[] = {
        // A double is no float: refused, nothing called.
        {"OnPrecise", "", "Failed to call AnimationEvent OnPrecise of class EventReceiver."},
        // Two parameters on the first script; the second script's one-parameter
        // function of that name is still called.
        {"OnTwo", "Receiver:other two hello;", "Failed to call AnimationEvent OnTwo of class EventReceiver."},
        // No script has it: skipped without a message.
        {"OnAbsent", "", ""},
        // Both scripts have it: both are called, in component order.
        {"OnText", "Receiver:text hello;Receiver:other text hello;", ""},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Fire({MakeEvent(c.function, "hello")});
        EXPECT_EQ(c.received, DrainEventLog()) << c.function;
        const std::vector<std::string> errors = log.Errors();
        if (c.error[0] == '\0')
            EXPECT_TRUE(errors.empty()) << c.function << ": " << (errors.empty() ? "" : errors[0]);
        else
        {
            ASSERT_EQ(errors.size(), 1u) << c.function;
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(kRefusal), std::string::npos) << errors[0];
        }
        EXPECT_EQ(nullptr, clip->GetEvents()[0].firingState);
    }
}

TEST_F(AnimationEventBindings, DisabledScriptsReceiveEventsAndInactiveObjectsNone)
{
    script->SetEnabled(false);
    Fire({MakeEvent("OnText", "quiet")});
    EXPECT_EQ("Receiver:text quiet;", DrainEventLog());

    script->SetEnabled(true);
    receiver->Deactivate(Vezod::kNormalDeactivate);
    LogCapture log;
    AnimationEvent event = MakeEvent("OnText", "unseen");
    EXPECT_FALSE(FireEvent(event, *QueryTransform(*receiver), nullptr, nullptr, nullptr));
    EXPECT_EQ("", DrainEventLog());
    EXPECT_TRUE(log.Entries().empty());
    receiver->Activate();
}

TEST_F(AnimationEventBindings, AThrowingFunctionIsLoggedAndTheNextEventStillFires)
{
    LogCapture log;
    AnimationEvent later = MakeEvent("OnText", "after");
    later.time = 0.75f;
    Fire({MakeEvent("OnThrow"), later});
    EXPECT_EQ("Receiver:throw;Receiver:text after;", DrainEventLog());
    EXPECT_TRUE(log.Contains("from an event"));
}

TEST_F(AnimationEventBindings, AFunctionReturningAnEnumeratorRunsAsACoroutine)
{
    Fire({MakeEvent("OnWalk")});
    // The coroutine runs to its first yield at once, and on in the next frame.
    EXPECT_EQ("Receiver:walk begins;", DrainEventLog());
    RunDelayedCalls();
    EXPECT_EQ("", DrainEventLog());
    GetTimeManager().Update();
    RunDelayedCalls();
    EXPECT_EQ("Receiver:walk ends;", DrainEventLog());
}
}  // namespace
