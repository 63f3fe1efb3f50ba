// Players, controllers and the manager's stages with the test player: the
// groups of stage functions, ticks per update mode and fixed step, the queues
// drained at the next stage, topology changes, and preparation in jobs with
// 0, 1 and 4 workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tools/DirectorGraph/DirectorScene.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Runs every test against the one process-wide manager. Controllers and queued removals therefore
// outlive a test unless they are settled, which is why both SetUp and TearDown execute a stage.
// Players and nodes made through the helpers belong to the fixture; a test that destroys one
// itself must keep it out of these lists.
class DirectorStages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterTestDirectorPlayer();
        StartBindingsRuntime();
    }
    void SetUp() override
    {
        DirectorEvents().clear();
        GetTimeManager().SetTimeScale(1.0f);
        // 0.125 is exact in binary, so the expected times carry no rounding error from the frame
        // step.
        GetTimeManager().SetDeltaTimeHack(0.125f);
        GetTimeManager().SetFixedDeltaTime(0.02f);
        // Queued work of earlier tests is settled before this one counts.
        Manager().ExecuteStage(kDirectorStageUpdate);
    }
    void TearDown() override
    {
        for (TestDirectorPlayer* player : m_Players)
            DestroyTestDirectorPlayer(player);
        // The order matters: destroying the players queues their controllers for removal, this
        // stage drains the queue, and only then can the nodes be deleted without a controller
        // still referring to them.
        Manager().ExecuteStage(kDirectorStageUpdate);
        DeleteNodes(m_Nodes);
        DirectorEvents().clear();
    }
    static DirectorManager& Manager() { return GetDirectorManager(); }
    // The fixture destroys the player in TearDown, so a test must not do so itself without also
    // clearing m_Players.
    TestDirectorPlayer* Player()
    {
        m_Players.push_back(NewTestDirectorPlayer());
        return m_Players.back();
    }
    RecordingNode* Node(const std::string& name, bool multithreadable = true)
    {
        // Nodes stay alive until TearDown, so tests can read their counters even after the player
        // and its controller are gone. The flag tells whether the node may be prepared in a job or
        // needs the main thread.
        m_Nodes.push_back(VEZOD_NEW(RecordingNode, kMemDirector)(name, multithreadable));
        return m_Nodes.back();
    }
    static int Count(const std::string& what)
    {
        return static_cast<int>(std::count_if(DirectorEvents().begin(), DirectorEvents().end(),
                                              [&](const DirectorEvent& e) { return e.what == what; }));
    }
    static std::vector<int> JobCounts(const std::string& what)
    {
        // There is one entry per call, in call order: {2} means one call with two jobs, {0} one
        // call with an empty group, and an empty vector no call at all.
        std::vector<int> counts;
        for (const DirectorEvent& e : DirectorEvents())
            if (e.what == what)
                counts.push_back(e.jobs);
        return counts;
    }
    static const ProcessFrameJobGroup* Group(int stage, DirectorStageFunction function)
    {
        // Returns a pointer into the manager's own list, so tests look the group up again for each
        // check instead of keeping it. Null means that no group with this function exists in the
        // stage.
        for (const ProcessFrameJobGroup& group : Manager().GetProcessGroups(stage))
            if (group.m_Function == function)
                return &group;
        return nullptr;
    }
    // One frame as the player loop runs the director: time, fixed steps, stages 2-6.
    static void Frame(int fixedSteps)
    {
        // Time advances before the stages run, so a graph prepared in this frame already sees the
        // new frame ID. The same order holds inside each fixed step.
        DirectorAdvanceTime();
        for (int i = 0; i < fixedSteps; ++i)
        {
            DirectorFixedAdvanceTime();
            DirectorFixedUpdate();
            DirectorFixedUpdatePostPhysics();
        }
        DirectorUpdate();
        DirectorUpdateAnimationBegin();
        DirectorUpdateAnimationEnd();
        DirectorLateUpdate();
        DirectorRenderImage();
    }

    std::vector<TestDirectorPlayer*> m_Players;
    std::vector<RecordingNode*> m_Nodes;
};

TEST_F(DirectorStages, TheManagerFillsTheNineHooks)
{
    // The hooks are compared by address, so two swapped entries fail here as well as a missing
    // one.
    const PlayerLookCallbacks& hooks = gPlayerLoopCallbacks;
    EXPECT_EQ(&DirectorAdvanceTime, hooks.DirectorAdvanceTime);
    EXPECT_EQ(&DirectorFixedAdvanceTime, hooks.DirectorFixedAdvanceTime);
    EXPECT_EQ(&DirectorFixedUpdate, hooks.DirectorFixedUpdate);
    EXPECT_EQ(&DirectorFixedUpdatePostPhysics, hooks.DirectorFixedUpdatePostPhysics);
    EXPECT_EQ(&DirectorUpdate, hooks.DirectorUpdate);
    EXPECT_EQ(&DirectorUpdateAnimationBegin, hooks.DirectorUpdateAnimationBegin);
    EXPECT_EQ(&DirectorUpdateAnimationEnd, hooks.DirectorUpdateAnimationEnd);
    EXPECT_EQ(&DirectorLateUpdate, hooks.DirectorLateUpdate);
    EXPECT_EQ(&DirectorRenderImage, hooks.DirectorRenderImage);
}

TEST_F(DirectorStages, PlayersOfOneClassShareAGroupThatOutlivesItsJobs)
{
    TestDirectorPlayer* first = Player();
    TestDirectorPlayer* second = Player();
    first->m_UseBaseStage = second->m_UseBaseStage = false;
    first->Play(Node("a"), nullptr);
    second->Play(Node("b"), nullptr);
    ASSERT_NE(nullptr, Group(kDirectorStageAnimationBegin, &TestDirectorPlayer::StageA));
    // Play registers the job at once: both are in the group before any stage has run.
    EXPECT_EQ(2u, Group(kDirectorStageAnimationBegin, &TestDirectorPlayer::StageA)->m_Jobs.size());
    Frame(0);
    EXPECT_EQ((std::vector<int>{2}), JobCounts("StageA"));
    EXPECT_EQ((std::vector<int>{2}), JobCounts("StageB"));
    first->Stop();
    DirectorEvents().clear();
    Frame(0);
    // Stopping only queues the removal. The first stage of the frame drains it, well before the
    // animation stage calls StageA, so just one job is seen.
    EXPECT_EQ((std::vector<int>{1}), JobCounts("StageA")) << "the stop takes effect at the next stage";
    second->Stop();
    DirectorEvents().clear();
    Frame(0);
    // A stage function must cope with zero jobs, because its group stays registered after the last
    // player has stopped.
    EXPECT_EQ((std::vector<int>{0}), JobCounts("StageA")) << "an empty group is still called";
    EXPECT_EQ((std::vector<int>{0}), JobCounts("StageB"));
}

TEST_F(DirectorStages, EachUpdateModeTicksByItsOwnClock)
{
    struct Case
    {
        DirectorUpdateMode mode;
        DirectorStage prepareStage;
        int fixedSteps;
        bool registered;
    };
    // The second case runs two fixed steps with a controller prepared in the update stage, which
    // must ignore them. The last case has a fixed-step controller in a frame without fixed steps:
    // it stays registered, but its clock and frame ID stay at 0.
    const Case cases[] = {
        {kDirectorUpdateModeDSPClock, kDirectorStageUpdate, 0, true},
        {kDirectorUpdateModeGameTime, kDirectorStageUpdate, 2, true},
        {kDirectorUpdateModeUnscaledGameTime, kDirectorStageUpdate, 0, true},
        {kDirectorUpdateModeManual, kDirectorStageUpdate, 0, false},
        {kDirectorUpdateModeGameTime, kDirectorStageFixedUpdate, 3, true},
        {kDirectorUpdateModeGameTime, kDirectorStageFixedUpdate, 0, true},
    };
    for (const Case& c : cases)
    {
        TestDirectorPlayer* player = Player();
        player->m_Mode = c.mode;
        player->m_PrepareStageChoice = c.prepareStage;
        RecordingNode* root = Node("root");
        player->Play(root, nullptr);
        PlayableController* controller = player->GetPlayableController();
        const bool fixed = c.prepareStage == kDirectorStageFixedUpdate;
        const auto& frameJobs = Manager().GetAdvanceTimeJobs();
        const auto& fixedJobs = Manager().GetFixedAdvanceTimeJobs();
        // Searches for this controller instead of checking sizes, so other entries in the lists
        // can't affect the result.
        auto holds = [controller](const dynamic_array<AdvanceTimeJob>& jobs) {
            return std::any_of(jobs.begin(), jobs.end(), [controller](const AdvanceTimeJob& j) { return j.m_Controller == controller; });
        };
        EXPECT_EQ(c.registered && !fixed, holds(frameJobs)) << c.mode;
        EXPECT_EQ(c.registered && fixed, holds(fixedJobs)) << c.mode;
        // Play has already prepared the root once while binding it, so only the difference belongs
        // to this frame.
        const int preparesBefore = root->m_Prepares;
        Frame(c.fixedSteps);
        double expected = 0.0;
        // Three fixed steps of 0.02 give about 0.06, and the frame's own 0.125 is not added. The
        // DSP clock and game time modes both move by 0.125 here, and a manual controller stays at
        // 0.
        if (c.registered && fixed)
            expected = c.fixedSteps * static_cast<double>(GetTimeManager().GetFixedDeltaTime());
        else if (c.mode == kDirectorUpdateModeUnscaledGameTime)
            expected = static_cast<float>(GetTimeManager().GetRealtimeDeltaTime());
        else if (c.registered)
            expected = 0.125;
        // The tolerance absorbs the rounding of 0.02, which is added step by step in the
        // controller but multiplied here.
        EXPECT_NEAR(expected, controller->GetTime(), 1e-9) << c.mode << " " << c.fixedSteps;
        EXPECT_EQ(c.registered ? (fixed ? c.fixedSteps : 1) : 0, static_cast<int>(controller->GetFrameData().m_FrameID));
        // The graph is prepared in its prepare stage: once per fixed step, or once per frame.
        EXPECT_EQ(c.registered ? (fixed ? c.fixedSteps : 1) : 0, root->m_Prepares - preparesBefore) << c.mode;
        // Without the stop, the controllers of earlier cases would go on ticking in the frames of
        // later ones.
        player->Stop();
    }
}

TEST_F(DirectorStages, TickMovesTheClockAndSetTimeOnlySetsIt)
{
    TestDirectorPlayer* player = Player();
    player->Play(Node("root"), nullptr);
    PlayableController* controller = player->GetPlayableController();
    // Tick takes a step that is already scaled. With a scale of 0.5, Tick(0.25) still moves the
    // time from 1.0 to 1.25, and the scale is only recorded in the frame data.
    GetTimeManager().SetTimeScale(0.5f);
    player->SetTime(1.0);
    const uint32_t frame = controller->GetFrameData().m_FrameID;
    // The bit is set by hand to show that Tick clears it.
    controller->GetFrameData().m_FrameFlags = FrameData::kTopologyChanged;
    controller->Tick(0.25f);
    // This is a reference to the live data, so the checks further down see later changes without
    // fetching it again.
    const FrameData& data = controller->GetFrameData();
    EXPECT_EQ(1.25, data.m_Time);
    EXPECT_EQ(1.0, data.m_LastTime);
    EXPECT_EQ(frame + 1, data.m_FrameID);
    EXPECT_EQ(0.5f, data.m_TimeScale);
    EXPECT_EQ(0u, data.m_FrameFlags);
    player->SetTime(7.0);
    EXPECT_EQ(1.0, data.m_LastTime) << "setting the time leaves the last time";
    EXPECT_EQ(7.0, player->GetTime());
    controller->Tick(0.5f);
    // The next tick starts from the time that was set: 7.0 + 0.5.
    EXPECT_EQ(7.5, player->GetTime());
}

TEST_F(DirectorStages, ThePlainPlayersModeIsFixedAndAPlayerWithoutControllerAnswersZero)
{
    TestDirectorPlayer* player = Player();
    EXPECT_EQ(0.0, player->GetTime());
    // Without a controller, Stop and SetTime do nothing; in particular, SetTime does not create
    // one.
    player->Stop();
    player->SetTime(3.0);
    EXPECT_EQ(nullptr, player->GetPlayableController());
    // The base player's own operations, not the test player's overrides.
    player->DirectorPlayer::SetTimeUpdateMode(kDirectorUpdateModeManual);
    EXPECT_EQ(kDirectorUpdateModeGameTime, player->DirectorPlayer::GetTimeUpdateMode());
}

TEST_F(DirectorStages, PlayingAgainReplacesTheControllerAndKeepsTheSentinel)
{
    TestDirectorPlayer* player = Player();
    RecordingNode* root = Node("root");
    player->Play(root, nullptr);
    // Counted while only the first controller exists. The second Play adds one and the drain
    // deletes the old one, so the number must come out the same.
    const size_t controllers = Manager().GetControllerCount();
    player->Play(root, nullptr);
    EXPECT_NE(nullptr, player->GetPlayableController());
    // Letting go of the first controller must not clear the link that the second one has just put
    // on the root's output.
    EXPECT_EQ(kPlayerSentinel, root->GetOutput(0));
    Frame(0);
    EXPECT_EQ(controllers, Manager().GetControllerCount()) << "the first controller was deleted at the drain";
    EXPECT_EQ(1u, Group(kDirectorStageAnimationBegin, &TestDirectorPlayer::StageA)->m_Jobs.size())
        << "the first controller left the manager at the stage";
    EXPECT_EQ((std::vector<int>{1}), JobCounts("StageA"));
}

TEST_F(DirectorStages, BindingARootThatFeedsANodeLogsAndStillPlays)
{
    TestDirectorPlayer* player = Player();
    RecordingNode* root = Node("root");
    // This takes the root's output 0, where binding would otherwise connect the player, so the
    // bind has to report the conflict.
    Playable::Connect(root, Node("parent"), -1, -1);
    LogCapture log;
    player->Play(root, nullptr);
    EXPECT_TRUE(log.Contains("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"));
    EXPECT_TRUE(player->GetPlayableController()->IsPlaying());
    // Only the one playable is bound, and the error does not keep the graph from playing.
    EXPECT_EQ(1u, player->GetPlayableController()->GetPlayables().size());
    Frame(0);
    EXPECT_EQ(2, root->m_Prepares) << "bound and prepared in its stage";
}

TEST_F(DirectorStages, BindingNullIsReportedAndThePlayerStillAdvances)
{
    // Made directly and not through a player, so the test owns this controller and has to destroy
    // it itself.
    PlayableController* controller = VEZOD_NEW(PlayableController, kMemDirector)();
    LogCapture log;
    controller->Bind(nullptr, Player(), -1, nullptr);
    // Each call has one null argument. Both are refused with their own message, and neither leaves
    // a player in the controller's list.
    controller->Bind(Node("root"), nullptr, -1, nullptr);
    EXPECT_TRUE(log.Contains("The playable you are trying to bind is null."));
    EXPECT_TRUE(log.Contains("The player you are trying to bind is null."));
    EXPECT_EQ(0u, controller->GetPlayers().size());
    controller->Play();
    Frame(0);
    // Ticking depends on the controller being registered, not on its having players.
    EXPECT_EQ(1u, controller->GetFrameData().m_FrameID);
    controller->Destroy();
}

TEST_F(DirectorStages, ThePrepareStageChangesOnlyWhileStopped)
{
    TestDirectorPlayer* player = Player();
    RecordingNode* root = Node("root");
    player->Play(root, nullptr);
    PlayableController* controller = player->GetPlayableController();
    // Ignored while the controller plays, so the stage stays at Update.
    controller->SetPrepareStage(kDirectorStageFixedUpdate);
    EXPECT_EQ(kDirectorStageUpdate, controller->GetPrepareStage());
    controller->Stop();
    // This succeeds although the removal queued by Stop has not been drained yet, so the drain
    // can't rely on the controller's current prepare stage to find the old jobs.
    controller->SetPrepareStage(kDirectorStageFixedUpdate);
    EXPECT_EQ(kDirectorStageFixedUpdate, controller->GetPrepareStage());
    // The drain finds its jobs in the stage they were made for: the stopped
    // controller is prepared in neither (binding prepared it once).
    const int prepares = root->m_Prepares;
    Frame(1);
    EXPECT_TRUE(Manager().GetPrepareJobs(kDirectorStageUpdate).empty());
    EXPECT_TRUE(Manager().GetPrepareJobs(kDirectorStageFixedUpdate).empty());
    EXPECT_EQ(prepares, root->m_Prepares);
}

TEST_F(DirectorStages, StoppingAndPlayingBeforeTheDrainKeepsTheControllerRegistered)
{
    TestDirectorPlayer* player = Player();
    RecordingNode* root = Node("root");
    player->Play(root, nullptr);
    PlayableController* controller = player->GetPlayableController();
    // The removal queued here is still pending when Play follows. The drain must notice that the
    // controller plays again, or it would drop a controller that is in use.
    controller->Stop();
    controller->Play();
    Frame(0);
    EXPECT_EQ(1u, controller->GetFrameData().m_FrameID);
    Frame(0);
    EXPECT_EQ(2u, controller->GetFrameData().m_FrameID) << "still ticked after the drain";
    // One job in each frame shows that the quick restart neither lost the registration nor doubled
    // it.
    EXPECT_EQ((std::vector<int>{1, 1}), JobCounts("StageA"));
}

TEST_F(DirectorStages, ModeManualWhilePlayingLeavesTheManagerAtOnce)
{
    TestDirectorPlayer* player = Player();
    player->Play(Node("root"), nullptr);
    PlayableController* controller = player->GetPlayableController();
    // Unlike Stop, this takes the controller out without waiting for a drain, and the player's
    // stage job goes with it: StageA is called with an empty group.
    controller->SetTimeUpdateMode(kDirectorUpdateModeManual);
    Frame(0);
    EXPECT_EQ(0u, controller->GetFrameData().m_FrameID);
    EXPECT_EQ((std::vector<int>{0}), JobCounts("StageA"));
    controller->SetTimeUpdateMode(kDirectorUpdateModeGameTime);
    Frame(0);
    EXPECT_EQ(0u, controller->GetFrameData().m_FrameID) << "a new mode does not register a playing controller";
    // Registration happens in Play, so the controller needs a stop and a new start before its
    // changed mode has any effect.
    controller->Stop();
    controller->Play();
    Frame(0);
    EXPECT_EQ(1u, controller->GetFrameData().m_FrameID);
}

TEST_F(DirectorStages, RewiringBetweenFramesFlagsTheNextPrepareAndCallsTheHookOnce)
{
    // Covers both ways of preparing, in jobs and on the main thread, because each has to notice
    // the change and reach the player's hook.
    for (bool multithreadable : {true, false})
    {
        TestDirectorPlayer* player = Player();
        RecordingNode* root = Node("root", multithreadable);
        player->Play(root, nullptr);
        PlayableController* controller = player->GetPlayableController();
        EXPECT_EQ(multithreadable, controller->GetFrameData().m_IsMultithreadable);
        Frame(0);
        // Building the graph and playing it does not count as a topology change; only rewiring
        // after that does.
        EXPECT_EQ(0, player->m_TopologyHooks);
        Playable::Connect(Node("new"), root, -1, -1);
        Frame(0);
        EXPECT_EQ(1, player->m_TopologyHooks);
        // The bit is set during the prepare and outlives the frame, since only a tick clears it.
        EXPECT_EQ(FrameData::kTopologyChanged, controller->GetFrameData().m_FrameFlags);
        controller->Tick(0.0f);
        EXPECT_EQ(0u, controller->GetFrameData().m_FrameFlags) << "the next tick clears the bit";
        Frame(0);
        // A frame without rewiring doesn't call the hook again, so the count stays at 1.
        EXPECT_EQ(1, player->m_TopologyHooks);
        player->Stop();
    }
}

TEST_F(DirectorStages, AGraphThatNeedsTheMainThreadLaterMovesOffTheJobs)
{
    TestDirectorPlayer* player = Player();
    RecordingNode* root = Node("root");
    player->Play(root, nullptr);
    PlayableController* controller = player->GetPlayableController();
    // All nodes allow jobs at this point, so the controller starts in the job list.
    ASSERT_EQ(1u, Manager().GetPrepareJobs(kDirectorStageUpdate).size());
    RecordingNode* late = Node("main-thread", false);
    // The node that needs the main thread arrives after the controller was filed under the jobs,
    // so the list has to be corrected while the frame runs.
    Playable::Connect(late, root, -1, -1);
    Frame(0);
    EXPECT_FALSE(controller->GetFrameData().m_IsMultithreadable);
    EXPECT_EQ(0u, Manager().GetPrepareJobs(kDirectorStageUpdate).size());
    EXPECT_EQ(1u, Manager().GetMainThreadPrepareJobs(kDirectorStageUpdate).size());
    // Exactly one prepare shows that the switch between the lists neither skips the new node for a
    // frame nor prepares it twice.
    EXPECT_EQ(1, late->m_Prepares) << "prepared on the main thread in the frame it was met";
    EXPECT_EQ(1, player->m_TopologyHooks);
}

TEST_F(DirectorStages, ADestroyedControllerIsFreedAtOnceOrWhenItsQueueDrains)
{
    // Counted as a difference, since other controllers may exist in the shared manager.
    const size_t before = Manager().GetControllerCount();
    // Stopped, then destroyed: it waits in the removal queue and is freed there.
    PlayableController* queued = VEZOD_NEW(PlayableController, kMemDirector)();
    queued->Bind(Node("a"), Player(), -1, nullptr);
    queued->Play();
    queued->Stop();
    // From here on the manager decides when the memory goes, and after the next stage the pointer
    // must not be used.
    queued->Destroy();
    EXPECT_EQ(before + 1, Manager().GetControllerCount()) << "kept while queued";
    Frame(0);
    EXPECT_EQ(before, Manager().GetControllerCount());
    // Never played: nothing would ever hand it to the manager, so Destroy frees it.
    PlayableController* idle = VEZOD_NEW(PlayableController, kMemDirector)();
    EXPECT_EQ(before + 1, Manager().GetControllerCount());
    // Frees the object immediately, with no stage in between, so the count drops before any frame
    // runs.
    idle->Destroy();
    EXPECT_EQ(before, Manager().GetControllerCount());
}

TEST_F(DirectorStages, PreparingInJobsGivesTheSameFramesWithAnyWorkerCount)
{
    // Plays twelve graphs for three frames and returns their counters as text, so whole runs can
    // be compared with one check. It also removes everything it registered, so each run starts
    // with the same load.
    auto run = [this]() {
        std::vector<RecordingNode*> roots;
        for (int i = 0; i < 12; ++i)
        {
            TestDirectorPlayer* player = Player();
            RecordingNode* root = Node("r" + std::to_string(i));
            // Gives the roots one to four children in turn, so the jobs differ in size.
            for (int k = 0; k <= i % 4; ++k)
                Playable::Connect(Node("c"), root, -1, -1);
            player->Play(root, nullptr);
            roots.push_back(root);
        }
        for (int frame = 0; frame < 3; ++frame)
            Frame(1);
        std::string summary;
        // Each root adds its number of prepares and its last frame ID.
        for (RecordingNode* root : roots)
            summary += std::to_string(root->m_Prepares) + ":" + std::to_string(root->m_LastFrameID) + " ";
        for (TestDirectorPlayer* player : m_Players)
            DestroyTestDirectorPlayer(player);
        // The players are already destroyed, and leaving them listed would make TearDown destroy
        // them again.
        m_Players.clear();
        // Drains the removals while the current job queue still exists, before the caller destroys
        // it.
        Manager().ExecuteStage(kDirectorStageUpdate);
        return summary;
    };
    // Runs before any job queue is created here and serves as the reference for the threaded runs.
    const std::string inline_ = run();
    std::vector<std::string> threaded;
    for (int workers : {1, 4})
    {
        CreateJobQueue(workers);
        threaded.push_back(run());
        // Each queue is destroyed before the next one is created with another worker count.
        DestroyJobQueue();
    }
    EXPECT_EQ(inline_, threaded[0]);
    EXPECT_EQ(inline_, threaded[1]);
    // Equal strings alone could all be wrong in the same way. One prepare while binding plus three
    // frames makes 4, and the last frame ID is 3. The fixed step in each frame adds nothing,
    // because these graphs are prepared in the update stage.
    EXPECT_NE(std::string::npos, inline_.find("4:3")) << inline_;
}

TEST_F(DirectorStages, DestroyingAPlayerRemovesItsControllersFromEveryList)
{
    // Made without the fixture's helper because the test destroys it itself, and TearDown would
    // otherwise do it a second time.
    TestDirectorPlayer* player = NewTestDirectorPlayer();
    player->m_PrepareStageChoice = kDirectorStageFixedUpdate;
    player->Play(Node("root"), nullptr);
    EXPECT_EQ(1u, Manager().GetFixedAdvanceTimeJobs().size());
    DestroyTestDirectorPlayer(player);
    // Checked with no stage in between: destroying the player must take its controller out at
    // once, not at the next drain.
    EXPECT_EQ(0u, Manager().GetFixedAdvanceTimeJobs().size());
    EXPECT_EQ(0u, Group(kDirectorStageAnimationBegin, &TestDirectorPlayer::StageA)->m_Jobs.size());
    // Runs every stage once more, so an entry left behind for the destroyed player would be used
    // here.
    Frame(1);
}
}  // namespace
