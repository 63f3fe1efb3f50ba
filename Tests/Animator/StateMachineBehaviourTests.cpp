// State machine behaviours: scripts that mcs compiles, attached to the
// states and sub-state machines of a controller, running in Mono with the
// engine assembly on Animators of the shared animation scene. Each
// Animator's controller node gets its own clones (hide flags 61) unless the
// class is shared; messages go to the behaviours of the state's full path
// and layer, with the controller node as an optional last argument; an
// exception is logged and the next behaviour still hears the message; a
// behaviour that takes the controller or the Animator away ends the loop
// without a crash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <mono/jit/jit.h>
#include <mono/metadata/object.h>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/InvalidBehaviourPredicate.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Animator/Support/AnimatorScene.h"
#include "Tests/Animator/Support/ControllerText.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace behaviourtest
{
// Idle, then on "Go" into the sub-state machine "Sub" whose entry leads to
// Move; on "Back" out through the exit "Out" to Idle.
const char* const kBehavingController = R"(
param Go trigger
param Back trigger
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
selector Sub entry
  to Move
selector Out exit
  to Idle
transition Idle >Sub duration 0 if Go
transition Move >Out duration 0 if Back
default Idle
)";

std::string CallStatic(const char* klass, const char* method, MonoObject* first = nullptr)
{
    MonoMethod* target = mono_class_get_method_from_name(ProbeClass(klass), method, method[0] == 'T' ? 0 : 2);
    EXPECT_NE(nullptr, target) << method;
    if (target == nullptr)
        return "<missing>";
    void* args[2] = {first, nullptr};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, args, &exception);
    if (exception != nullptr)
        return "<exception>" + DescribeException(exception);
    if (result == nullptr)
        return "<null>";
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    std::string copy = text;
    mono_free(text);
    return copy;
}

// Everything the behaviours logged since the last call, one line a call.
std::string TakeLog()
{
    return CallStatic("BehaviourLog", "Take");
}

void SetSabotage(const char* what)
{
    MonoClassField* field = mono_class_get_field_from_name(ProbeClass("BehaviourLog"), "Sabotage");
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), ProbeClass("BehaviourLog"));
    mono_field_static_set_value(vtable, field, mono_string_new(mono_domain_get(), what));
}

class StateMachineBehaviours : public ::testing::Test
{
protected:
    // Which behaviours (by script class) sit on which state or selector of
    // layer 0 ("Idle", "Move", "Sub", "Out"), in order.
    typedef std::vector<std::pair<std::string, std::vector<std::string>>> Attachments;

    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        MarkAnimationEngineStarted();
    }

    void SetUp() override
    {
        TakeLog();
        SetSabotage("");
        scene.reset(new AnimationScene());
        idle = &MakeClip(*scene, "IdleClip", {{0, 0}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
        move = &MakeClip(*scene, "MoveClip", {{2, 2}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
    }

    void TearDown() override
    {
        scene.reset();
        TakeLog();
    }

    // A behaviour of a script asset, as a controller's file holds it (a
    // clone takes the script reference, not the class).
    MonoBehaviour* NewBehaviour(const std::string& className)
    {
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(kMonoScriptClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->Reset();
        script->SetNames(className, "BindingProbes", "Assembly-CSharp.dll");
        script->RebuildFromAwake();
        scene->Keep(*script);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(MonoBehaviour::PRODUCE(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        behaviour->ResetAndApplyDefaultReferencesOnNewMonoBehaviour();
        behaviour->SetName(className.c_str());
        EXPECT_NE(nullptr, behaviour->GetInstance()) << className;
        scene->Keep(*behaviour);
        originals.push_back(behaviour);
        return behaviour;
    }

    // The path id of a state or selector of the controller's one machine.
    static uint32_t FullPathID(const kinetra::animation::ControllerConstant& constant, const std::string& name)
    {
        const kinetra::statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray.Get()[0].Get();
        const uint32_t nameID = kinetratest::NameID(name);
        for (uint32_t i = 0; i < machine.m_StateConstantCount; ++i)
            if (machine.State(i).m_NameID == nameID)
                return machine.State(i).m_FullPathID;
        for (uint32_t i = 0; i < machine.m_SelectorStateConstantCount; ++i)
            if (machine.Selector(i).m_FullPathID == nameID)
                return machine.Selector(i).m_FullPathID;
        ADD_FAILURE() << "no state or selector " << name;
        return 0;
    }

    AnimatorController& MakeController(const Attachments& attachments, const char* text = kBehavingController,
                                       std::vector<AnimationClip*> clipList = {})
    {
        AnimatorController* controller =
            static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Behaving");
        std::unique_ptr<TextController> made = ControllerFromText(text);
        StateMachineBehaviourVector behaviours(kMemDynamicArray);
        StateMachineBehaviourVectorDescription description;
        for (const auto& attached : attachments)
        {
            StateRange range;
            range.m_StartIndex = static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size());
            range.m_Count = static_cast<uint32_t>(attached.second.size());
            for (const std::string& className : attached.second)
            {
                description.m_StateMachineBehaviourIndices.push_back(static_cast<uint32_t>(behaviours.size()));
                behaviours.push_back(PPtr<MonoBehaviour>(NewBehaviour(className)));
            }
            description.m_StateMachineBehaviourRanges.push_back({StateKey{FullPathID(*made->constant, attached.first), 0}, range});
        }
        description.SortRanges();
        if (clipList.empty())
            clipList = {idle, move};
        AnimationClipVector clips;
        for (AnimationClip* clip : clipList)
            clips.push_back(PPtr<AnimationClip>(clip));
        controller->SetRuntimeData(made->constant, made->tos, clips, behaviours, description);
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        scene->Keep(*controller);
        return *controller;
    }

    Animator& Walker(const char* name, AnimatorController& controller)
    {
        Vezod::GameObject& root = scene->MakeObject(name);
        scene->MakeObject("Hip", &root, Vector3f(0, 1, 0));
        Animator& animator = AddAnimator(root, &controller);
        EXPECT_TRUE(animator.IsInitialized());
        return animator;
    }

    int StateHash(Animator& animator, const char* state)
    {
        return static_cast<int>(FullPathID(*animator.GetControllerPlayable()->GetControllerConstant(), state));
    }

    std::unique_ptr<AnimationScene> scene;
    AnimationClip* idle = nullptr;
    AnimationClip* move = nullptr;
    std::vector<MonoBehaviour*> originals;
};

TEST_F(StateMachineBehaviours, EachAnimatorGetsItsOwnClonesAndSharedClassesOneInstance)
{
    AnimatorController& controller = MakeController({{"Idle", {"EnterExitLogger", "SharedCounter"}}});
    Animator& a = Walker("A", controller);
    Animator& b = Walker("B", controller);
    const StateMachineBehaviourVector& listA = a.GetControllerPlayable()->GetStateMachineBehaviours();
    const StateMachineBehaviourVector& listB = b.GetControllerPlayable()->GetStateMachineBehaviours();
    ASSERT_EQ(2u, listA.size());
    ASSERT_EQ(2u, listB.size());
    // The logger is cloned per Animator, hidden; the shared class is the
    // controller's own instance in both.
    EXPECT_NE(originals[0]->GetInstanceID(), listA[0].GetInstanceID());
    EXPECT_NE(listA[0].GetInstanceID(), listB[0].GetInstanceID());
    EXPECT_EQ(61, static_cast<MonoBehaviour*>(listA[0])->GetHideFlags());
    EXPECT_EQ(originals[1]->GetInstanceID(), listA[1].GetInstanceID());
    EXPECT_EQ(originals[1]->GetInstanceID(), listB[1].GetInstanceID());

    scene->RunDirectorFrame();
    const std::string idleHash = std::to_string(StateHash(a, "Idle"));
    const std::string cloneA = std::to_string(listA[0].GetInstanceID()), cloneB = std::to_string(listB[0].GetInstanceID());
    const std::string shared = std::to_string(originals[1]->GetInstanceID());
    EXPECT_EQ("enter EnterExitLogger#" + cloneA + " A " + idleHash + " L0\n" + "shared SharedCounter#" + shared + " A " + idleHash +
                  " L0 count 1\n" + "enter EnterExitLogger#" + cloneB + " B " + idleHash + " L0\n" + "shared SharedCounter#" + shared +
                  " B " + idleHash + " L0 count 2",
              TakeLog());
    // The next frame updates the state; the shared class has no update.
    scene->RunDirectorFrame();
    EXPECT_EQ("update EnterExitLogger#" + cloneA + " A " + idleHash + " L0\n" + "update EnterExitLogger#" + cloneB + " B " + idleHash + " L0",
              TakeLog());

    // Lookups find the Animator's own instances, by class and subclass.
    EXPECT_EQ("EnterExitLogger 2 1 no thrower", CallStatic("BehaviourCalls", "Lookups", Scripting::ScriptingWrapperFor(&a)));
    EXPECT_EQ(listA[0].GetInstanceID(), a.GetBehaviour(ProbeClass("EnterExitLogger"))->GetInstanceID());

    // Clones go with the Animator's controller; the shared one stays.
    const int clone = listA[0].GetInstanceID();
    a.SetRuntimeAnimatorController(nullptr);
    EXPECT_EQ(0u, a.GetControllerPlayable()->GetStateMachineBehaviours().size());
    RunDelayedCalls();
    EXPECT_EQ(nullptr, Object::IDToPointer(clone));
    EXPECT_NE(nullptr, Object::IDToPointer(originals[1]->GetInstanceID()));
    EXPECT_NE(nullptr, Object::IDToPointer(listB[0].GetInstanceID()));
}

TEST_F(StateMachineBehaviours, MessagesGoByStateAndLayerWithTheOptionalPlayableArgument)
{
    AnimatorController& controller =
        MakeController({{"Idle", {"EnterExitLogger"}}, {"Move", {"PlayableTaker", "EnterExitLogger"}}, {"Sub", {"MachineWatcher"}},
                        {"Out", {"MachineWatcher"}}});
    Animator& a = Walker("A", controller);
    scene->RunDirectorFrame();
    const StateMachineBehaviourVector& list = a.GetControllerPlayable()->GetStateMachineBehaviours();
    const std::string idleHash = std::to_string(StateHash(a, "Idle")), moveHash = std::to_string(StateHash(a, "Move"));
    const std::string idleLogger = std::to_string(list[0].GetInstanceID());
    EXPECT_EQ("enter EnterExitLogger#" + idleLogger + " A " + idleHash + " L0", TakeLog());

    // Into the sub-state machine: its entry's behaviours first (while the
    // state machine advances), then Idle's exit and Move's entry, the
    // four-parameter method with the node's managed object (a node the
    // Animator made has none).
    a.SetTrigger(static_cast<int>(kinetratest::NameID("Go")));
    scene->RunDirectorFrame();
    const std::string subHash = std::to_string(static_cast<int>(FullPathID(*a.GetControllerPlayable()->GetControllerConstant(), "Sub")));
    const std::string taker = std::to_string(list[1].GetInstanceID()), moveLogger = std::to_string(list[2].GetInstanceID());
    EXPECT_EQ("machine enter MachineWatcher A " + subHash + "\n" + "exit EnterExitLogger#" + idleLogger + " A " + idleHash + " L0\n" +
                  "enter4 PlayableTaker#" + taker + " A " + moveHash + " L0 playable null\n" + "enter EnterExitLogger#" + moveLogger +
                  " A " + moveHash + " L0",
              TakeLog());

    // Out through the exit: the three-parameter exit method takes the node.
    a.SetTrigger(static_cast<int>(kinetratest::NameID("Back")));
    scene->RunDirectorFrame();
    const std::string outHash = std::to_string(static_cast<int>(FullPathID(*a.GetControllerPlayable()->GetControllerConstant(), "Out")));
    const std::string log = TakeLog();
    EXPECT_EQ(0u, log.find("machine exit A " + outHash + " playable null\n")) << log;
    EXPECT_NE(std::string::npos, log.find("exit EnterExitLogger#" + moveLogger + " A " + moveHash + " L0")) << log;
    EXPECT_NE(std::string::npos, log.find("enter EnterExitLogger#" + idleLogger + " A " + idleHash + " L0")) << log;
}

// A controller node a script made and played on the Animator has a managed
// object: the four-parameter method gets it, not null.
TEST_F(StateMachineBehaviours, TheFourParameterMethodGetsTheManagedObjectOfAScriptsControllerNode)
{
    AnimatorController& controller = MakeController({{"Idle", {"PlayableTaker"}}});
    Animator& a = Walker("A", controller);
    scene->RunDirectorFrame();
    const std::string idleHash = std::to_string(StateHash(a, "Idle"));
    EXPECT_EQ(0u, TakeLog().find("enter4 PlayableTaker#")) << "the Animator's own node first";

    ASSERT_EQ("Behaving", CallStatic("BehaviourCalls", "PlayController", Scripting::ScriptingWrapperFor(&a)));
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
        scene->RunDirectorFrame();
    const std::string taken = TakeLog();
    const size_t at = taken.find("enter4 PlayableTaker#");
    ASSERT_NE(std::string::npos, at) << taken;
    const std::string line = taken.substr(at, taken.find('\n', at) - at);
    EXPECT_EQ(" A " + idleHash + " L0 playable set", line.substr(line.find(' ', 8))) << line;
    EXPECT_TRUE(log.Errors().empty());
    CallStatic("BehaviourCalls", "ReleaseController");
    scene->RunDirectorFrame();
}

TEST_F(StateMachineBehaviours, ASendAnswersWhetherAMethodRanAndRefusesAnUnknownMessage)
{
    AnimatorController& controller = MakeController({{"Idle", {"EnterExitLogger"}}, {"Move", {"Thrower"}}});
    Animator& a = Walker("A", controller);
    scene->RunDirectorFrame();
    TakeLog();
    AnimatorControllerPlayable& node = *a.GetControllerPlayable();
    AnimatorStateInfo idleInfo, moveInfo;
    idleInfo.fullPathHash = StateHash(a, "Idle");
    moveInfo.fullPathHash = StateHash(a, "Move");
    const std::string logger = std::to_string(node.GetStateMachineBehaviours()[0].GetInstanceID());
    LogCapture log;
    EXPECT_TRUE(node.FireStateBehaviour(idleInfo, 0, kinetra::statemachine::kOnStateExit));
    EXPECT_EQ("exit EnterExitLogger#" + logger + " A " + std::to_string(idleInfo.fullPathHash) + " L0", TakeLog());
    // No method for the message, a method that throws, no behaviours on the
    // layer, two messages at once: nothing ran.
    EXPECT_FALSE(node.FireStateBehaviour(idleInfo, 0, kinetra::statemachine::kOnStateIK));
    EXPECT_FALSE(node.FireStateBehaviour(moveInfo, 0, kinetra::statemachine::kOnStateEnter));
    EXPECT_FALSE(node.FireStateBehaviour(idleInfo, 1, kinetra::statemachine::kOnStateEnter));
    EXPECT_FALSE(node.FireStateBehaviour(idleInfo, 0, kinetra::statemachine::kOnStateEnter | kinetra::statemachine::kOnStateExit));
    EXPECT_TRUE(log.Contains("Unknow Message ID: 3"));
    EXPECT_TRUE(log.Contains("thrown on entry"));
    EXPECT_EQ(0u, TakeLog().find("throw Thrower#"));
}

TEST_F(StateMachineBehaviours, AnExceptionIsLoggedAndTheNextBehaviourStillHearsTheMessage)
{
    AnimatorController& controller = MakeController({{"Idle", {"Thrower", "EnterExitLogger"}}});
    Animator& a = Walker("A", controller);
    LogCapture log;
    scene->RunDirectorFrame();
    const std::string taken = TakeLog();
    EXPECT_EQ(0u, taken.find("throw Thrower#")) << taken;
    EXPECT_NE(std::string::npos, taken.find("\nenter EnterExitLogger#")) << taken;
    EXPECT_TRUE(log.Contains("thrown on entry"));
    EXPECT_TRUE(a.IsInitialized());
}

TEST_F(StateMachineBehaviours, ABehaviourTakingTheControllerOrTheAnimatorAwayEndsTheLoop)
{
    DelayedCallManager* delayed = GetDelayedCallManager();
    ASSERT_NE(nullptr, delayed);
    for (const char* sabotage : {"controller", "immediate", "later", "avatar"})
    {
        AnimatorController& controller = MakeController({{"Idle", {"Saboteur", "EnterExitLogger"}}});
        Animator& a = Walker(sabotage, controller);
        Vezod::GameObject* rootOf = &a.GetGameObject();
        const int animatorID = a.GetInstanceID();
        const std::string what = sabotage;
        const std::string loggerEntry = "enter EnterExitLogger#" +
                                        std::to_string(a.GetControllerPlayable()->GetStateMachineBehaviours()[1].GetInstanceID()) + " " + what +
                                        " " + std::to_string(StateHash(a, "Idle")) + " L0";
        SetSabotage(sabotage);
        LogCapture log;
        scene->RunDirectorFrame();
        // Without its controller, or disabled by a destruction to come, the
        // Animator's memory is gone: the logger after the saboteur is not
        // called. A refused destruction leaves the loop going, and so does a
        // new avatar: the Animator is bound again, its controller makes its
        // behaviours anew, and the new logger hears the entry.
        std::string expected = "sabotage " + what;
        if (what == "immediate")
            expected += "\n" + loggerEntry;
        if (what == "avatar")
            expected += "\nenter EnterExitLogger#" + std::to_string(a.GetControllerPlayable()->GetStateMachineBehaviours()[1].GetInstanceID()) +
                        " " + what + " " + std::to_string(StateHash(a, "Idle")) + " L0";
        EXPECT_EQ(expected, TakeLog()) << what;
        if (std::string(sabotage) == "immediate")
            EXPECT_TRUE(log.Contains("immediately is not permitted")) << sabotage;
        else
            EXPECT_TRUE(log.Errors().empty()) << sabotage;
        RunDelayedCalls();
        // Later frames go on without a crash, with or without the Animator.
        scene->RunDirectorFrame();
        TakeLog();
        if (std::string(sabotage) == "later")
            EXPECT_EQ(nullptr, Object::IDToPointer(animatorID));
        else
            EXPECT_NE(nullptr, Object::IDToPointer(animatorID)) << sabotage;
        if (what == "avatar")
        {
            EXPECT_NE(nullptr, a.GetAvatar());
            EXPECT_TRUE(a.IsInitialized());
            EXPECT_EQ(2u, a.GetControllerPlayable()->GetStateMachineBehaviours().size());
        }
        SetSabotage("");
        scene->Destroy(*rootOf);
    }
}
TEST_F(StateMachineBehaviours, TheSameStateOnAnotherLayerHasAKeyOfItsOwn)
{
    // Two layers, each running its own copy of one machine: the logger sits
    // on Idle of layer 1 only.
    AnimatorController& layered =
        MakeLayeredController(*scene, "clip 1\nstate Idle\n  tree 0\n    leaf 0\n  end\ndefault Idle\n", {idle}, {false, false});
    const uint32_t idleID = FullPathID(*layered.GetAsset(), "Idle");
    StateMachineBehaviourVector behaviours(kMemDynamicArray);
    behaviours.push_back(PPtr<MonoBehaviour>(NewBehaviour("EnterExitLogger")));
    StateMachineBehaviourVectorDescription description;
    StateRange range;
    range.m_Count = 1;
    description.m_StateMachineBehaviourIndices.push_back(0);
    description.m_StateMachineBehaviourRanges.push_back({StateKey{idleID, 1}, range});
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClipVector clips;
    clips.push_back(PPtr<AnimationClip>(idle));
    controller->SetRuntimeData(layered.GetAsset(), layered.GetTOS(), clips, behaviours, description);
    controller->AwakeFromLoad(kDefaultAwakeFromLoad);
    scene->Keep(*controller);

    Animator& a = Walker("A", *controller);
    ASSERT_EQ(2, a.GetLayerCount());
    scene->RunDirectorFrame();
    const std::string logger = std::to_string(a.GetControllerPlayable()->GetStateMachineBehaviours()[0].GetInstanceID());
    EXPECT_EQ("enter EnterExitLogger#" + logger + " A " + std::to_string(static_cast<int>(idleID)) + " L1", TakeLog());
}

TEST_F(StateMachineBehaviours, ASubStateMachineBehaviourTakingTheControllerAwayEndsTheFrame)
{
    AnimatorController& controller = MakeController({{"Idle", {"EnterExitLogger"}}, {"Sub", {"MachineWatcher"}}, {"Move", {"EnterExitLogger"}}});
    Animator& a = Walker("A", controller);
    scene->RunDirectorFrame();
    TakeLog();
    SetSabotage("machine");
    a.SetTrigger(static_cast<int>(kinetratest::NameID("Go")));
    LogCapture log;
    // While the state machine advances: nothing after the message, no state
    // messages for a controller that is gone, later frames without one.
    scene->RunDirectorFrame();
    const std::string taken = TakeLog();
    EXPECT_EQ(0u, taken.find("machine enter MachineWatcher A ")) << taken;
    EXPECT_EQ(std::string::npos, taken.find('\n')) << taken;
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(nullptr, a.GetRuntimeAnimatorController());
    scene->RunDirectorFrame();
    EXPECT_EQ("", TakeLog());
}

TEST_F(StateMachineBehaviours, AnOnStateMoveThatRunsTakesTheRootMotionFromTheAnimator)
{
    // A walk of 2 units a second: applied by the Animator unless a behaviour
    // of the state has an OnStateMove that runs.
    AnimationClip& walk = MakeWalk(*scene, "Walk", 2.0f, false);
    const char* const text = "clip 1\nstate Walk\n  tree 0\n    leaf 0\n  end\ndefault Walk\n";
    for (const char* script : {"EnterExitLogger", "Mover"})
    {
        AnimatorController& controller = MakeController({{"Walk", {script}}}, text, {&walk});
        Animator& a = Walker(script, controller);
        a.SetApplyRootMotion(true);
        for (int frame = 0; frame < 5; ++frame)
            scene->RunDirectorFrame();
        const std::string log = TakeLog();
        const float x = QueryTransform(a.GetGameObject())->GetPosition().x;
        if (std::string(script) == "Mover")
        {
            EXPECT_EQ(0.0f, x) << log;
            EXPECT_NE(std::string::npos, log.find("move Mover")) << log;
        }
        else
            EXPECT_NEAR(2.0f * 0.02f * 5, x, 1e-4f) << log;
        scene->Destroy(a.GetGameObject());
    }
}

TEST_F(StateMachineBehaviours, ABehaviourReferenceIsInvalidWithoutTheBehaviourOrItsScript)
{
    const HasInvalidBehaviourPredicate invalid;
    MonoBehaviour* good = NewBehaviour("EnterExitLogger");
    EXPECT_FALSE(invalid(PPtr<MonoBehaviour>(good)));
    EXPECT_TRUE(invalid(PPtr<MonoBehaviour>()));

    // Its script reference cleared, or its script asset gone.
    MonoBehaviour* unscripted = NewBehaviour("EnterExitLogger");
    unscripted->SetScriptReferenceInternal(PPtr<MonoScript>());
    EXPECT_TRUE(invalid(PPtr<MonoBehaviour>(unscripted)));
    MonoBehaviour* orphan = NewBehaviour("Thrower");
    MonoScript* script = orphan->GetScript();
    ASSERT_NE(nullptr, script);
    scene->Destroy(*script);
    EXPECT_TRUE(invalid(PPtr<MonoBehaviour>(orphan)));

    // A behaviour that is gone (nothing to load it from).
    MonoBehaviour* gone = NewBehaviour("Thrower");
    const PPtr<MonoBehaviour> stale(gone);
    scene->Destroy(*gone);
    EXPECT_TRUE(invalid(stale));
}
}  // namespace behaviourtest
