// Script playables compiled by mcs, running in Mono: graphs built from
// scripts, the four overrides with their arguments, the frame data's layout,
// the method cache, the "GetRef" refusals, list filling, the world's end, and
// script nodes met by a job-prepared graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tools/DirectorGraph/DirectorScene.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Runs script classes against the live director. The script runtime, the time and director
// managers and the scripts' journal outlast each test, so SetUp and TearDown bring them back to a
// known state. Tests compare the journal's text, which lists the override calls in order.
class ScriptPlayables : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterTestDirectorPlayer();
        StartBindingsRuntime();
        Call("RecordMainThread");
    }
    void SetUp() override
    {
        GetTimeManager().SetTimeScale(1.0f);
        // An eighth of a second is exact in binary, so the times that scripts print, such as
        // 1.125, come out without rounding.
        GetTimeManager().SetDeltaTimeHack(0.125f);
        // Lets the director work off what an earlier test left queued. The journal is taken and
        // dropped after that, so the test starts with an empty one.
        GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
        Journal();
    }
    void TearDown() override
    {
        // Players go first, while the nodes their graphs point to still exist.
        for (TestDirectorPlayer* player : m_Players)
            DestroyTestDirectorPlayer(player);
        GetDirectorManager().ReleaseResourcesCreatedViaScripting();
        DeleteNodes(m_Nodes);
        DirectorEvents().clear();
    }

    static MonoClass* Calls()
    {
        return BindingsScriptManager().GetMonoClassWithAssemblyName("Calls", "DirectorProbes", "Assembly-CSharp.dll");
    }
    static MonoObject* Call(const char* method, std::vector<void*> args = {}, std::string* exception = nullptr)
    {
        // The method is found by name and number of arguments, so two overloads with equal counts
        // could not be told apart. Objects are passed as their own pointers, as Mono expects for
        // reference types. Without an exception string to fill, anything thrown fails the test.
        MonoMethod* target = mono_class_get_method_from_name(Calls(), method, static_cast<int>(args.size()));
        EXPECT_NE(nullptr, target) << method;
        if (target == nullptr)
            return nullptr;
        MonoObject* thrown = nullptr;
        MonoObject* result = mono_runtime_invoke(target, nullptr, args.data(), &thrown);
        if (exception != nullptr)
            *exception = DescribeException(thrown);
        else
            EXPECT_EQ(nullptr, thrown) << method << ": " << DescribeException(thrown);
        return result;
    }
    static std::string Text(MonoObject* object)
    {
        if (object == nullptr)
            return "<null>";
        char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(object));
        std::string copy = text;
        mono_free(text);
        return copy;
    }
    static std::string CallText(const char* method) { return Text(Call(method)); }
    // Taking the journal also empties it, so each call returns only what was recorded since the
    // one before, with a bar between entries.
    static std::string Journal()
    {
        MonoClass* journal = BindingsScriptManager().GetMonoClassWithAssemblyName("Journal", "DirectorProbes", "Assembly-CSharp.dll");
        MonoMethod* take = mono_class_get_method_from_name(journal, "Take", 0);
        return Text(mono_runtime_invoke(take, nullptr, nullptr, nullptr));
    }
    static MonoObject* Recorder(const char* label)
    {
        MonoString* name = mono_string_new(mono_domain_get(), label);
        return Call("NewRecorder", {name});
    }
    // The managed object keeps the address of its native node in an IntPtr field, which reads as
    // null once the node has been released.
    static Playable* NodeOf(MonoObject* object) { return static_cast<Playable*>(Bindings::IntPtrFieldOf(object)); }
    TestDirectorPlayer* Player()
    {
        // TearDown destroys what is listed here, so a test that destroys a player itself has to
        // make it with NewTestDirectorPlayer.
        m_Players.push_back(NewTestDirectorPlayer());
        m_Players.back()->m_UseOwnStages = false;
        return m_Players.back();
    }
    RecordingNode* Node(const std::string& name)
    {
        m_Nodes.push_back(VEZOD_NEW(RecordingNode, kMemDirector)(name));
        return m_Nodes.back();
    }
    static void Frame()
    {
        // Time moves first, so the passes see the new time: the first frame after a Play at 0
        // prepares with 0.125 and a last time of 0.
        DirectorAdvanceTime();
        DirectorUpdate();
        DirectorUpdateAnimationBegin();
        DirectorUpdateAnimationEnd();
        DirectorLateUpdate();
    }

    std::vector<TestDirectorPlayer*> m_Players;
    std::vector<RecordingNode*> m_Nodes;
};

TEST_F(ScriptPlayables, AScriptBuildsAGraphAndTimeAndStateTravelThroughTheOverrides)
{
    // The new time reaches a, then b and c, before the new state starts on the same path.
    EXPECT_EQ("True;True;2/1/1;0.25,1,-1;b,c,null,null;a,null;Paused,Paused,0;"
              "a.OnSetTime 2.5|b.OnSetTime 2.5|c.OnSetTime 2.5|a.OnSetPlayState Paused|b.OnSetPlayState Paused|c.OnSetPlayState Paused;"
              "2:b,c;null,null,2",
              CallText("BuildGraph"));
}

TEST_F(ScriptPlayables, TheFrameDataIs24BytesPackedOnFourAndArrivesFieldByField)
{
    // Widths of 4, 8, 8 and 4 end at 20 + 4 = 24. With the eight-byte fields aligned on eight, the
    // offsets would be 0, 8, 16 and 24 and the size 32, and each field after the first would be
    // read from the wrong place.
    EXPECT_EQ("24:0,4,12,20", CallText("FrameDataLayout"));
    MonoObject* root = Recorder("root");
    MonoObject* child = Recorder("child");
    ASSERT_TRUE(Playable::Connect(NodeOf(child), NodeOf(root), -1, -1));
    TestDirectorPlayer* player = Player();
    MonoObject* payload = reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "payload"));
    Call("Play", {Scripting::ScriptingWrapperFor(player), root, payload});
    EXPECT_EQ("root.Prepare 0 0 0 1|child.Prepare 0 0 0 1", Journal()) << "the binding walk";
    GetTimeManager().SetTimeScale(0.5f);
    player->SetTime(1.0);
    Frame();
    // The player was set to 1 and the frame adds the whole 0.125, although the time scale is 0.5:
    // the scale reaches the scripts as the last value but does not shorten this fixed step.
    EXPECT_EQ("root.Prepare 1 1.125 1 0.5|child.Prepare 1 1.125 1 0.5|root.Process 1 payload|child.Process 1 payload", Journal());
    NodeOf(root)->SetInputWeight(0, 0.0f);
    Frame();
    EXPECT_EQ("root.Prepare 2 1.25 1.125 0.5|root.Process 2 payload", Journal());
}

TEST_F(ScriptPlayables, OverridesAreCachedPerNonGenericClassAndNoneMeansMultithreadable)
{
    DirectorManager& manager = GetDirectorManager();
    MonoObject* plain = Call("NewPlain");
    EXPECT_EQ(-1, NodeOf(plain)->GetScriptMethodsIndex());
    EXPECT_TRUE(NodeOf(plain)->IsMultithreadable());
    MonoObject* recorder = Recorder("r");
    const int16_t index = NodeOf(recorder)->GetScriptMethodsIndex();
    // Records are numbered from 1, and -1 stands for a class without overrides.
    EXPECT_GE(index, 1);
    EXPECT_FALSE(NodeOf(recorder)->IsMultithreadable());
    const size_t classes = manager.GetScriptMethodCacheSize();
    MonoString* label = mono_string_new(mono_domain_get(), "t");
    MonoObject* tagged = Call("NewTagged", {label});
    EXPECT_EQ(index, NodeOf(tagged)->GetScriptMethodsIndex()) << "a parametrised class shares its parent's record";
    EXPECT_EQ(classes, manager.GetScriptMethodCacheSize());
    const PlayableScriptMethods* methods = manager.GetScriptMethods(index);
    ASSERT_NE(nullptr, methods);
    EXPECT_FALSE(methods->prepareFrame.IsNull());
    EXPECT_FALSE(methods->onSetPlayState.IsNull());
    MonoObject* processOnly = Call("NewProcessOnly");
    // One override is enough for a record. The methods the class lacks stay null in it, so a
    // caller has to test each one before invoking it.
    const PlayableScriptMethods* only = manager.GetScriptMethods(NodeOf(processOnly)->GetScriptMethodsIndex());
    ASSERT_NE(nullptr, only);
    EXPECT_TRUE(only->prepareFrame.IsNull());
    EXPECT_FALSE(only->processFrame.IsNull());
    EXPECT_TRUE(only->onSetTime.IsNull());
}

TEST_F(ScriptPlayables, ANodeWithoutOnSetTimeKeepsTimeAndStateFromItsInputs)
{
    MonoObject* processOnly = Call("NewProcessOnly");
    MonoObject* input = Recorder("input");
    ASSERT_TRUE(Playable::Connect(NodeOf(input), NodeOf(processOnly), -1, -1));
    NodeOf(processOnly)->SetTime(3.0);
    NodeOf(processOnly)->SetPlayState(kPlayStatePaused);
    // Without OnSetTime the values are not passed on, so the input neither records a call nor
    // changes state, unlike the inputs of a native node.
    EXPECT_EQ("", Journal());
    EXPECT_EQ(kPlayStatePaused, NodeOf(processOnly)->GetPlayState()) << "its own state is stored first";
    EXPECT_EQ(kPlayStatePlaying, NodeOf(input)->GetPlayState());
}

TEST_F(ScriptPlayables, ReleasedPlayablesRaiseGetRefAndReleasingTwiceIsHarmless)
{
    EXPECT_EQ("id;NullReferenceException:GetRef;NullReferenceException:GetRef;ArgumentException:The results list cannot be null;"
              "NullReferenceException:GetRef;True",
              CallText("ReleasedCalls"));
}

TEST_F(ScriptPlayables, ListsAreFilledInPlaceOrGivenAnExactArray)
{
    // Filling counts as a change to the list, so an enumeration already running over it throws on
    // its next step.
    EXPECT_EQ("1:b 3 kept;InvalidOperationException:Collection was modified; enumeration operation may not execute.;1:b;1:null;"
              "ArgumentException:The results list must be a List<Playable>",
              CallText("ListFill"));
}

TEST_F(ScriptPlayables, ScriptsCannotCloseACycle)
{
    LogCapture log;
    EXPECT_EQ("False;True;False;1,0", CallText("Cycles"));
    EXPECT_EQ(2u, log.Errors().size());
}

TEST_F(ScriptPlayables, InstantiatingAgainDestroysTheNodeTheObjectHeld)
{
    MonoObject* recorder = Recorder("r");
    Playable* first = NodeOf(recorder);
    Playable::Connect(NodeOf(Recorder("input")), first, -1, -1);
    // Has both nodes inserted before anything is counted, so the later counts differ only by what
    // the second Instantiate does.
    GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
    const int inFlight = DirectorManager::m_ConnectionPool.NumInFlightConnections();
    const size_t live = GetDirectorManager().GetPlayables().size();
    Call("Instantiate", {recorder});
    Playable* second = NodeOf(recorder);
    EXPECT_NE(first, second);
    GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
    EXPECT_EQ(inFlight, DirectorManager::m_ConnectionPool.NumInFlightConnections()) << "the old node is gone";
    EXPECT_EQ(live, GetDirectorManager().GetPlayables().size());
    EXPECT_EQ(second, GetDirectorManager().GetPlayables().back());
}

TEST_F(ScriptPlayables, AReleasedNodeLeavesItsNeighboursAndThePlayersJobs)
{
    MonoObject* root = Recorder("root");
    MonoObject* child = Recorder("child");
    Playable::Connect(NodeOf(child), NodeOf(root), -1, -1);
    TestDirectorPlayer* player = Player();
    Call("Play", {Scripting::ScriptingWrapperFor(player), root, nullptr});
    Playable* rootNode = NodeOf(root);
    Journal();
    Call("Release", {child});
    Frame();
    // The port stays and only its link is cleared, so the root is still prepared and processed,
    // now alone.
    EXPECT_EQ(nullptr, rootNode->GetInput(0));
    EXPECT_EQ("root.Prepare 1 0.125 0 1|root.Process 1 null", Journal());
    Call("Release", {root});
    Frame();
    EXPECT_EQ("", Journal()) << "the player's graph lost its root";
    EXPECT_EQ(nullptr, player->GetPlayableController()->GetPlayables()[0]);
}

TEST_F(ScriptPlayables, TheWorldsEndReleasesEveryScriptPlayable)
{
    MonoObject* a = Recorder("a");
    MonoObject* b = Recorder("b");
    // These handles are strong but not pinned: they keep the objects alive, and the objects have
    // to be fetched again through them afterwards, since a collector may move them.
    const uint32_t handles[] = {mono_gchandle_new(a, false), mono_gchandle_new(b, false)};
    GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
    // A third still waits for insertion when the world ends.
    MonoObject* c = Recorder("c");
    const uint32_t third = mono_gchandle_new(c, false);
    ASSERT_FALSE(GetDirectorManager().GetPlayables().empty());
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    EXPECT_TRUE(GetDirectorManager().GetPlayables().empty());
    EXPECT_EQ(0u, GetDirectorManager().GetScriptMethodCacheSize());
    EXPECT_EQ(0u, GetDirectorManager().GetScriptMethodCount());
    for (uint32_t handle : {handles[0], handles[1], third})
    {
        EXPECT_EQ(nullptr, NodeOf(mono_gchandle_get_target(handle)));
        mono_gchandle_free(handle);
    }
    // The cache is built again for the next script playable.
    MonoObject* d = Recorder("d");
    EXPECT_EQ(1, NodeOf(d)->GetScriptMethodsIndex());
}

TEST_F(ScriptPlayables, AThrowingPrepareFrameIsLoggedAndTheGraphCarriesOn)
{
    MonoObject* root = Recorder("root");
    MonoObject* thrower = Call("NewThrower");
    MonoObject* after = Recorder("after");
    Playable::Connect(NodeOf(thrower), NodeOf(root), -1, -1);
    Playable::Connect(NodeOf(after), NodeOf(root), -1, -1);
    // Has to exist before Play, because the binding walk inside Play is where the exception is
    // thrown. Call would fail on an exception that escaped, so this also shows that it is caught
    // and logged on the way, and that the sibling after the thrower is still visited.
    LogCapture log;
    TestDirectorPlayer* player = Player();
    Call("Play", {Scripting::ScriptingWrapperFor(player), root, nullptr});
    EXPECT_TRUE(log.Contains("thrown by PrepareFrame"));
    EXPECT_EQ("root.Prepare 0 0 0 1|after.Prepare 0 0 0 1", Journal());
}

TEST_F(ScriptPlayables, AScriptNodeMetByAJobPreparedGraphRunsOnTheMainThread)
{
    CreateJobQueue(3);
    TestDirectorPlayer* player = Player();
    RecordingNode* root = Node("root");
    player->Play(root, nullptr);
    ASSERT_TRUE(player->GetPlayableController()->GetFrameData().m_IsMultithreadable);
    MonoObject* script = Recorder("script");
    // Connected after Play, when the graph was already marked as fit for jobs, so the mark is out
    // of date when the first frame meets the script node. Each frame must still give one prepare
    // and one process, and the mark is cleared by the end.
    Playable::Connect(NodeOf(script), root, -1, -1);
    Frame();
    Frame();
    DestroyJobQueue();
    EXPECT_EQ("script.Prepare 1 0.125 0 1|script.Process 1 null|script.Prepare 2 0.25 0.125 1|script.Process 2 null", Journal());
    EXPECT_FALSE(player->GetPlayableController()->GetFrameData().m_IsMultithreadable);
}

TEST_F(ScriptPlayables, ThePlayerCallsForwardToThePlayerAndRefuseADestroyedOne)
{
    TestDirectorPlayer* player = Player();
    EXPECT_EQ("GameTime;0;Manual;stopped", Text(Call("PlayerCalls", {Scripting::ScriptingWrapperFor(player)})));
    TestDirectorPlayer* gone = NewTestDirectorPlayer();
    // The wrapper is fetched while the player exists and outlives it, so the four calls meet an
    // object whose native side is gone. Their exceptions carry no message, whereas those of a
    // released playable say GetRef.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(gone);
    DestroyTestDirectorPlayer(gone);
    EXPECT_EQ("NullReferenceException:;NullReferenceException:;NullReferenceException:;NullReferenceException:",
              Text(Call("PlayerCalls", {wrapper})));
}
}  // namespace
