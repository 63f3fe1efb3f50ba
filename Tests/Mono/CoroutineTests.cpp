// Coroutines and script messages driven frame by frame: the delayed-call
// manager runs on a clock the test moves (no real time passes), the scripts
// (Game.Routines) log every step. Then the unused-asset collection's walk of
// what scripts hold, and the built-in resources by type and name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Services/BuiltinResources.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace CoroutineTest
{
class DrivenClock : public IDelayedCallTimeSource
{
public:
    double GetFixedTime() override { return now; }
    double GetFrameTime() override { return now; }
    double GetCurTime() override { return now; }
    int GetFrameCount() override { return frame; }

    double now = 0.0;
    int frame = 0;
};

// An operation a script can yield, finished when the test says so.
class TestOperation : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

MonoObject* Text(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

class Coroutines : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }

    void SetUp() override
    {
        previousClock = GetDelayedCallTimeSource();
        SetDelayedCallTimeSource(&clock);
        if (GetDelayedCallManager() == nullptr)
        {
            ownManager = Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
            SetManagerPtrInContext(ManagerContext::kDelayedCallManager, ownManager);
        }
        Take();
    }

    void TearDown() override
    {
        for (Vezod::GameObject* gameObject : made)
            DestroyObjectHighLevel(gameObject, false);
        if (ownManager != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
            DestroySingleObject(ownManager);
        }
        SetDelayedCallTimeSource(previousClock);
        Take();
    }

    // A game object (below the parent, when given) with a Routines script labelled as it.
    MonoObject* MakeRoutines(const char* name, Vezod::GameObject* parent = nullptr)
    {
        Vezod::GameObject* gameObject = MonoCreateGameObject(name);
        if (parent != nullptr)
            static_cast<Transform*>(gameObject->GetComponentPtrAtIndex(0))->SetParent(static_cast<Transform*>(parent->GetComponentPtrAtIndex(0)));
        if (parent == nullptr)
            made.push_back(gameObject);
        MonoObject* routines = MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("Routines")));
        EXPECT_NE(nullptr, routines);
        Do(routines, "label", Text(name));
        return routines;
    }

    static Vezod::GameObject* GameObjectOf(MonoObject* routines)
    {
        return GetMonoBehaviourFromScriptingWrapper(routines)->GetGameObjectPtr();
    }

    static std::string Do(MonoObject* routines, const char* command, MonoObject* argument = nullptr)
    {
        ScriptingArguments arguments;
        arguments.AddObject(routines);
        arguments.AddString(command);
        arguments.AddObject(argument);
        return InvokeGameString("Routines", "Do", arguments);
    }

    static std::string Take()
    {
        ScriptingArguments none;
        return InvokeGameString("Routines", "TakeLog", none);
    }

    // The next frame's pass of mask 2 at the given time: what it logged.
    std::string Frame(double time)
    {
        clock.now = time;
        ++clock.frame;
        GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallFrame);
        return Take();
    }

    DrivenClock clock;
    IDelayedCallTimeSource* previousClock = nullptr;
    Object* ownManager = nullptr;
    std::vector<Vezod::GameObject*> made;
};

// A wait of 2 seconds resumes in the first frame whose time reaches 2, not
// before; a wait of 0 seconds in the next frame, never in the frame it began.
TEST_F(Coroutines, WaitForSecondsResumesOnceItsTimeHasCome)
{
    MonoObject* routines = MakeRoutines("Timer");
    float two = 2.0f, zero = 0.0f;
    EXPECT_EQ("coroutine", Do(routines, "timed", mono_value_box(mono_domain_get(), mono_get_single_class(), &two)));
    EXPECT_EQ("coroutine", Do(routines, "timed", mono_value_box(mono_domain_get(), mono_get_single_class(), &zero)));
    EXPECT_EQ("Timed 2;Timed 0;", Take());
    GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallFrame);
    EXPECT_EQ("", Take()) << "the frame it began in";
    EXPECT_EQ("Timed 0 resumes;", Frame(0.5));
    EXPECT_EQ("", Frame(1.999));
    EXPECT_EQ("Timed 2 resumes;", Frame(2.0));
    EXPECT_EQ("", Frame(10.0));
}

// Yielding a coroutine that has finished steps the yielding one again at once,
// in the same frame and the same call; many such yields in a row loop instead
// of nesting (200,000 of them would run the native stack out), and the events
// keep their order: a later plain yield still waits for the next frame.
TEST_F(Coroutines, YieldingAFinishedCoroutineContinuesInTheSameFrame)
{
    MonoObject* routines = MakeRoutines("Yielder");
    Do(routines, "short");
    EXPECT_EQ("Short done;", Frame(1.0));
    for (int count : {1, 200000})
    {
        SCOPED_TRACE(count);
        Do(routines, "yieldFinished", mono_value_box(mono_domain_get(), mono_get_int32_class(), &count));
        EXPECT_EQ("Yields start;Yields " + std::to_string(count) + " done;", Take()) << "all in the call that started it";
        EXPECT_EQ("Yields next frame;", Frame(clock.now + 1.0));
    }
}

// WaitForFixedUpdate resumes in the delayed-call pass of the next fixed step,
// not in a frame's passes without one.
TEST_F(Coroutines, WaitForFixedUpdateResumesInTheFixedStepPass)
{
    MonoObject* routines = MakeRoutines("FixedWaiter");
    Do(routines, "fixedWait");
    EXPECT_EQ("Fixed wait;", Take());
    EXPECT_EQ("", Frame(1.0)) << "a frame's pass of mask 2";
    GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallFrameStart);
    GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallEndOfFrame);
    EXPECT_EQ("", Take());
    GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallFixedStep);
    EXPECT_EQ("Fixed resumes;", Take());
}

// A message sent with the skip-disabled-scripts option reaches an enabled
// script and not a disabled one; a message without it reaches both.
TEST_F(Coroutines, AMessageThatSkipsDisabledScriptsReachesOnlyEnabledOnes)
{
    MonoObject* enabled = MakeRoutines("On");
    MonoObject* disabled = MakeRoutines("Off");
    GetMonoBehaviourFromScriptingWrapper(disabled)->SetEnabled(false);
    ASSERT_TRUE(kPreCull.HasOption(MessageIdentifier::kOptionSkipDisabledScripts));
    ASSERT_FALSE(kBecameVisible.HasOption(MessageIdentifier::kOptionSkipDisabledScripts));
    for (const MessageIdentifier* message : {&kPreCull, &kBecameVisible})
    {
        for (MonoObject* routines : {enabled, disabled})
        {
            MessageData none;
            GameObjectOf(routines)->SendMessageAny(*message, none);
        }
    }
    EXPECT_EQ("PreCull on On;Visible on On;Visible on Off;", Take());
}

namespace
{
MonoObject* Boxed(MonoClass* klass, const void* value)
{
    return mono_value_box(mono_domain_get(), klass, const_cast<void*>(value));
}
}  // namespace

// An argument handed to a method started by name: the same primitive kind as
// is; double, float and int converted into each other (toward zero into an
// int); a string to a string; a value type of exactly the parameter's type; an
// object of the parameter's class or one derived from it; anything to an
// object parameter. What the engine cannot pass goes through the managed
// InvokeMember, which converts or throws.
TEST_F(Coroutines, ArgumentsOfAMethodStartedByNameAreConverted)
{
    MonoObject* routines = MakeRoutines("Arguments");
    const double twoAndAHalf = 2.5, twoPointNine = 2.9;
    const float minusTwoPointNine = -2.9f;
    const int three = 3, seven = 7;
    const float vector[3] = {1.0f, 2.0f, 3.0f};
    MonoClass* vectorClass = GetScriptingManagerPtr()->GetCommonClasses().vector3;
    ASSERT_NE(nullptr, vectorClass);
    Vezod::GameObject* gameObject = GameObjectOf(routines);
    MonoObject* transform = Scripting::ScriptingWrapperFor(gameObject->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, transform);
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* logged;
    };
    const Case cases[] = {
        {"TakesFloat", Boxed(mono_get_double_class(), &twoAndAHalf), "float 2.5;"},
        {"TakesFloat", Boxed(mono_get_int32_class(), &three), "float 3;"},
        {"TakesInt", Boxed(mono_get_double_class(), &twoPointNine), "int 2;"},
        {"TakesInt", Boxed(mono_get_single_class(), &minusTwoPointNine), "int -2;"},
        {"TakesInt", Boxed(mono_get_int32_class(), &seven), "int 7;"},
        {"TakesDouble", Boxed(mono_get_int32_class(), &seven), "double 7;"},
        {"TakesString", Text("text"), "string text;"},
        {"TakesVector", Boxed(vectorClass, vector), "vector 1 2 3;"},
        {"TakesComponent", transform, "component Transform;"},
        {"TakesObject", Text("text"), "object String;"},
        {"TakesObject", Boxed(mono_get_int32_class(), &seven), "object Int32;"},
        // Not among the engine's conversions: the managed side widens it.
        {"TakesLong", Boxed(mono_get_int32_class(), &seven), "long 7;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log;
        EXPECT_EQ("null", Do(routines, (std::string("start:") + c.method).c_str(), c.argument)) << "a plain method runs once";
        EXPECT_EQ(c.logged, Take());
        EXPECT_TRUE(log.Errors().empty()) << log.Console();
    }
}

// Starting by name fails with a message that says why: a missing argument or
// one argument too few for the method, a method that does not exist, a game
// object that is inactive (the doubled "the" is the engine's text).
TEST_F(Coroutines, StartErrorsSayWhy)
{
    MonoObject* routines = MakeRoutines("Starter");
    const int one = 1;
    struct Case
    {
        const char* command;
        MonoObject* argument;
        const char* error;
    };
    const Case cases[] = {
        {"start:TakesFloat", nullptr,
         "Failed to call function TakesFloat of class Routines\nCalling function TakesFloat with no parameters but the function requires 1."},
        {"start:TakesTwo", Boxed(mono_get_int32_class(), &one),
         "Failed to call function TakesTwo of class Routines\nCalling function TakesTwo with 1 parameter but the function requires 2."},
        {"start:NoSuchMethod", nullptr, "Coroutine 'NoSuchMethod' couldn't be started!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        LogCapture log;
        EXPECT_EQ("null", Do(routines, c.command, c.argument));
        EXPECT_EQ((std::vector<std::string>{c.error}), log.Errors());
        EXPECT_EQ("", Take()) << "nothing ran";
    }
    GameObjectOf(routines)->SetName("Sleeping");
    GameObjectOf(routines)->Deactivate(Vezod::kNormalDeactivate);
    {
        LogCapture log;
        EXPECT_EQ("null", Do(routines, "byNameWith", Text("Loop")));
        Do(routines, "enumerator", Text("E"));
        EXPECT_EQ((std::vector<std::string>{"Coroutine 'Loop' couldn't be started because the the game object 'Sleeping' is inactive!",
                                            "Coroutine couldn't be started because the the game object 'Sleeping' is inactive!"}),
                  log.Errors());
    }
    EXPECT_EQ("", Take());
}

// A message handler that returns IEnumerator runs as a coroutine: its code up
// to the first yield in the message, the rest in the next frame.
TEST_F(Coroutines, AnIEnumeratorMessageHandlerStartsACoroutine)
{
    MonoObject* routines = MakeRoutines("Renderer");
    MessageData none;
    GameObjectOf(routines)->SendMessageAny(kOnWillRenderObject, none);
    EXPECT_EQ("Renderer will render;", Take());
    EXPECT_EQ("Renderer rendered;", Frame(1.0));
    EXPECT_EQ("", Frame(2.0));
}

// Deactivating the game object stops its scripts' coroutines for good: they
// stay stopped after it is active again. Disabling the behaviour alone lets
// them run on.
TEST_F(Coroutines, DeactivatingTheGameObjectStopsCoroutinesDisablingTheScriptDoesNot)
{
    MonoObject* routines = MakeRoutines("Runner");
    Do(routines, "byNameWith", Text("Loop"));
    EXPECT_EQ("Loop;", Take());
    EXPECT_EQ("Loop steps;", Frame(1.0));

    MonoBehaviour* behaviour = GetMonoBehaviourFromScriptingWrapper(routines);
    behaviour->SetEnabled(false);
    EXPECT_EQ("Loop steps;", Frame(2.0)) << "disabled, it still steps";
    behaviour->SetEnabled(true);
    EXPECT_EQ("Loop steps;", Frame(3.0));

    Vezod::GameObject* gameObject = GameObjectOf(routines);
    gameObject->Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ("", Frame(4.0));
    gameObject->Activate();
    EXPECT_EQ("", Frame(5.0)) << "stopped for good";
    EXPECT_EQ("", Frame(6.0));
}

// activeSelf is the object's own flag, activeInHierarchy whether it and all
// its parents are active.
TEST_F(Coroutines, ActiveSelfUnderAnInactiveParent)
{
    MonoObject* parent = MakeRoutines("Parent");
    MonoObject* child = MakeRoutines("Child", GameObjectOf(parent));
    EXPECT_EQ("True True", Do(child, "active"));
    GameObjectOf(parent)->Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ("True False", Do(child, "active"));
    EXPECT_EQ("False False", Do(parent, "active"));
    GameObjectOf(parent)->Activate();
    EXPECT_EQ("True True", Do(child, "active"));
}

// Each stop form: by name every coroutine started by that method name and
// waiting on a frame (not those started from an enumerator of the method), by
// enumerator and by the Coroutine object only that one, and all of them; the
// others go on stepping.
TEST_F(Coroutines, StopCoroutineByNameEnumeratorObjectAndAll)
{
    struct Case
    {
        const char* stop;
        const char* argument;
        const char* stepsAfter;
    };
    const Case cases[] = {
        {"stopName", "Loop", "Other steps;E steps;C steps;"},
        {"stopName", "Nothing", "A steps;B steps;Other steps;E steps;C steps;"},
        {"stopEnumerator", nullptr, "A steps;B steps;Other steps;C steps;"},
        {"stopCoroutine", nullptr, "A steps;B steps;Other steps;E steps;"},
        {"stopAll", nullptr, ""},
    };
    double time = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.stop) + " " + (c.argument != nullptr ? c.argument : ""));
        MonoObject* routines = MakeRoutines("Stopper");
        EXPECT_EQ("coroutine", Do(routines, "byNameWith", Text("A")));
        EXPECT_EQ("coroutine", Do(routines, "byNameWith", Text("B")));
        EXPECT_EQ("coroutine", Do(routines, "byName", Text("Other")));
        Do(routines, "enumerator", Text("E"));
        Do(routines, "coroutine", Text("C"));
        EXPECT_EQ("A;B;E;C;", Take());
        EXPECT_EQ("A steps;B steps;Other steps;E steps;C steps;", Frame(time += 1.0));
        Do(routines, c.stop, c.argument != nullptr ? Text(c.argument) : nullptr);
        EXPECT_EQ(c.stepsAfter, Frame(time += 1.0));
        EXPECT_EQ(c.stepsAfter, Frame(time += 1.0)) << "stopped for good";
        Do(routines, "stopAll");
        DestroyObjectHighLevel(GameObjectOf(routines), false);
        made.pop_back();
    }
}

// Stopping every coroutine drops the reference of each one's pending frame
// wait too: a coroutine nobody else holds is freed, and its enumerator goes to
// the collector.
TEST_F(Coroutines, StopAllCoroutinesFreesTheCoroutinesItStops)
{
    MonoObject* routines = MakeRoutines("Forgetful");
    Do(routines, "forget");
    EXPECT_EQ("Forgotten;", Take());
    EXPECT_EQ("Forgotten steps;", Frame(1.0));
    EXPECT_EQ("alive", Do(routines, "forgottenAlive")) << "a running coroutine keeps its enumerator";
    Do(routines, "stopAll");
    EXPECT_EQ("", Frame(2.0));
    EXPECT_EQ("collected", Do(routines, "forgottenAlive"));
}

// A coroutine yielding an unfinished operation resumes when it completes; a
// second coroutine yielding the same operation is refused with the error and
// resumes in the next frame; a finished operation resumes in the next frame.
TEST_F(Coroutines, AsynchronousOperationYields)
{
    MonoClass* operationClass = GetScriptingManagerPtr()->GetCommonClasses().asyncOperation;
    ASSERT_NE(nullptr, operationClass);
    MonoClassField* pointerField = mono_class_get_field_from_name(operationClass, "m_Ptr");
    ASSERT_NE(nullptr, pointerField);
    TestOperation* operation = new TestOperation();
    MonoObject* managed = mono_object_new(mono_domain_get(), operationClass);
    // The managed object owns a reference, which its finaliser gives back.
    operation->Retain();
    void* pointer = operation;
    mono_field_set_value(managed, pointerField, &pointer);
    uint32_t handle = mono_gchandle_new(managed, 1);

    MonoObject* first = MakeRoutines("First");
    MonoObject* second = MakeRoutines("Second");
    Do(first, "await", managed);
    {
        LogCapture log;
        Do(second, "await", managed);
        EXPECT_EQ((std::vector<std::string>{"This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                                            "operation can only be yielded once."}),
                  log.Errors());
    }
    EXPECT_EQ("First waits;Second waits;", Take());
    EXPECT_EQ("Second resumes;", Frame(1.0));
    EXPECT_EQ("", Frame(2.0)) << "the first waits for the operation";
    EXPECT_TRUE(operation->HasCoroutineCallback());
    operation->done = true;
    operation->InvokeCoroutine();
    EXPECT_EQ("First resumes;", Take());

    // Done already: it resumes in the next frame.
    Do(first, "await", managed);
    EXPECT_EQ("First waits;", Take());
    EXPECT_EQ("First resumes;", Frame(3.0));
    EXPECT_FALSE(operation->HasCoroutineCallback());
    mono_gchandle_free(handle);
    operation->Release();
}

// SendMessageUpwards reaches the object itself and then each parent up to the
// root, in that order; not its children, not a sibling.
TEST_F(Coroutines, SendMessageUpwardsGoesFromTheObjectToTheRoot)
{
    MonoObject* root = MakeRoutines("Root");
    MonoObject* middle = MakeRoutines("Middle", GameObjectOf(root));
    MonoObject* leaf = MakeRoutines("Leaf", GameObjectOf(middle));
    MakeRoutines("Sibling", GameObjectOf(root));
    Take();
    Do(leaf, "upwards", Text("leaf"));
    EXPECT_EQ("Hear leaf on Leaf;Hear leaf on Middle;Hear leaf on Root;", Take());
    Do(middle, "upwards", Text("middle"));
    EXPECT_EQ("Hear middle on Middle;Hear middle on Root;", Take());
}

// GetComponents into a caller's list (the game object has its transform and
// one script): an item array long enough is kept with its tail nulled, a
// shorter one replaced by one of exactly the count; the size is set and the
// version moves by one.
TEST_F(Coroutines, GetComponentsFillsTheCallersList)
{
    MonoObject* routines = MakeRoutines("Lister");
    struct Case
    {
        const char* list;
        const char* result;
    };
    const Case cases[] = {
        {"8 5", "kept length 8 size 2 version +1 tail null"},
        {"2 2", "kept length 2 size 2 version +1 tail null"},
        {"1 1", "replaced length 2 size 2 version +1 tail null"},
        {"0 0", "replaced length 2 size 2 version +1 tail null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Do(routines, "fill", Text(c.list))) << c.list;
}

// The remote-procedure hook hears the name of every instance method marked
// with the attribute, the most derived class's first, once per class when its
// cache is built; static methods and unmarked ones are not named, and with no
// hook nothing is.
class RPCNameCollector : public IScriptRPCNameListener
{
public:
    void ScriptRPCMethodFound(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(Coroutines, TheRPCCallbackHearsTheMarkedInstanceMethods)
{
    CommonScriptingClasses& common = GetScriptingManagerPtr()->GetCommonClasses();
    MonoClass* previous = common.rpc;
    common.rpc = GameClass("RPC", "VezodEngine");
    ASSERT_NE(nullptr, common.rpc);
    RPCNameCollector collector;
    IScriptRPCNameListener* previousListener = GetIScriptRPCNameListener();
    SetIScriptRPCNameListener(&collector);
    MonoScriptCache* networked = FindOrCreateMonoScriptCache(GameClass("Networked"), nullptr);
    MonoScriptCache* again = FindOrCreateMonoScriptCache(GameClass("Networked"), nullptr);
    SetIScriptRPCNameListener(nullptr);
    MonoScriptCache* unnetworked = FindOrCreateMonoScriptCache(GameClass("Unnetworked"), nullptr);
    unnetworked->Release();
    again->Release();
    networked->Release();
    SetIScriptRPCNameListener(previousListener);
    common.rpc = previous;
    EXPECT_EQ((std::vector<std::string>{"Fire", "Move", "Sync"}), collector.names);
}
}  // namespace CoroutineTest

namespace ManagedLivenessTest
{
ScriptingMethodMono KeeperMethod(const char* name)
{
    return GameMethod("Keeper", name);
}

void CallKeeper(const char* name, MonoObject* first, MonoObject* second = nullptr)
{
    ScriptingInvocation invocation(KeeperMethod(name));
    invocation.arguments.AddObject(first);
    if (second != nullptr)
        invocation.arguments.AddObject(second);
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}

MonoObject* NewScriptable(int& instanceID)
{
    MonoObject* instance = Scripting::CreateScriptableObjectWithType(scripting_class_get_object(GameClass("PlainScriptable")));
    MonoBehaviour* behaviour = instance != nullptr ? GetMonoBehaviourFromScriptingWrapper(instance) : nullptr;
    instanceID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    return instance;
}

// The collection of unused assets, with the managed heap's view: a scriptable
// object held in a script's static field, in a script component's unstored
// field or by a running coroutine survives; one nothing holds is deleted; and
// without the managed walk the held ones go too (nothing the engine stores
// refers to them).
bool ManagedLivenessKeepsWhatScriptsHold()
{
    LoadTestScripts();
    Object* calls = Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    Vezod::GameObject* gameObject = MonoCreateGameObject("Keeper");
    MonoObject* keeper = MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("Keeper")));
    CHECK_IN_CHILD(keeper != nullptr);
    int inStatic = 0, inField = 0, inCoroutine = 0, loose = 0;
    CallKeeper("HoldInStatic", NewScriptable(inStatic));
    CallKeeper("HoldInField", keeper, NewScriptable(inField));
    CallKeeper("HoldInCoroutine", keeper, NewScriptable(inCoroutine));
    NewScriptable(loose);
    CHECK_IN_CHILD(inStatic != 0 && inField != 0 && inCoroutine != 0 && loose != 0);
    CHECK_IN_CHILD(GetGarbageCollectorScriptingHost() != nullptr);

    GarbageCollectSharedAssets(true);
    CHECK_IN_CHILD(Object::IDToPointer(inStatic) != nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(inField) != nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(inCoroutine) != nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(loose) == nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(gameObject->GetInstanceID()) == gameObject);

    GarbageCollectSharedAssets(false);
    CHECK_IN_CHILD(Object::IDToPointer(inStatic) == nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(inField) == nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(inCoroutine) == nullptr);
    CHECK_IN_CHILD(Object::IDToPointer(gameObject->GetInstanceID()) == gameObject);
    return true;
}

TEST(ManagedLiveness, TheUnusedAssetCollectionKeepsWhatScriptsHold)
{
    EXPECT_IN_FRESH_PROCESS(ManagedLivenessKeepsWhatScriptsHold);
}
}  // namespace ManagedLivenessTest

namespace BuiltinResourceTest
{
BuiltinResourceManager* s_Resources = nullptr;

MonoObject* TestGetBuiltinResource(MonoObject* type, MonoString* path)
{
    return GetScriptingBuiltinResourceFromManager(*s_Resources, type, ICallString(path));
}
TestInternalCall s_GetBuiltinResource("Game.Builtins::Internal_GetBuiltinResource", reinterpret_cast<const void*>(&TestGetBuiltinResource));

std::string Get(const char* type, const char* path)
{
    ScriptingArguments arguments;
    arguments.AddString(type);
    arguments.AddString(path);
    return InvokeGameString("Builtins", "Get", arguments);
}

// A resource of the asked class answers its wrapper; a name registered for
// another class answers null; an empty name raises "Invalid path".
bool BuiltinResourcesByTypeAndName()
{
    LoadTestScripts();
    if (GetPersistentManagerPtr() == nullptr)
        InitPathNamePersistentManager();
    BuiltinResourceManager manager;
    manager.InitializeResources();
    s_Resources = &manager;
    int instanceID = manager.RegisterResourceInternal(900001, "Test Thing", kGameObjectClassID, nullptr);
    Object* thing = Object::Produce(kGameObjectClassID, instanceID, kMemBaseObject, kCreateObjectDefault);
    CHECK_IN_CHILD(thing != nullptr);
    CHECK_IN_CHILD(Get("GameObject", "Test Thing") == "GameObject");
    {
        LogCapture log;
        CHECK_IN_CHILD(Get("Transform", "Test Thing") == "null");
        CHECK_IN_CHILD(log.Contains("The resource Test Thing could not be loaded from the resource file!"));
    }
    CHECK_IN_CHILD(Get("GameObject", "") == "ArgumentException: Invalid path");
    s_Resources = nullptr;
    return true;
}

TEST(BuiltinResourcesForScripts, ByTypeAndName)
{
    EXPECT_IN_FRESH_PROCESS(BuiltinResourcesByTypeAndName);
}
}  // namespace BuiltinResourceTest
