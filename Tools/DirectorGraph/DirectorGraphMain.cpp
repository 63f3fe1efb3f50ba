// vezod-director-graph: steps the test player headless through a few frames
// and prints what the director did in each stage (prepare and process visits,
// the topology hash and its change flag), the ticks per update mode and fixed
// step, the queues drained at the next stage, the connection pool's buckets
// and the arguments the script playables' overrides received. Every printed
// fact is also checked against an independent computation (a reference
// walker over the graph's adjacency list, the hash in bitwise 64-bit
// arithmetic, the clocks summed by hand); the last line says "ok" or names
// the failures.
//
//   vezod-director-graph [<data folder>]
//
// The data folder defaults to "Data" beside the executable, where the build
// puts the engine assembly and the probe scripts.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Tools/DirectorGraph/DirectorScene.h"
#include "Tools/DirectorGraph/DirectorScripting.h"

namespace
{
// Counts the failed checks of all scenarios; main takes its last line and the exit status from it.
int s_Failures = 0;

// Passing checks print nothing. A failed one is printed and counted but does not stop the run, so
// one run lists every failure.
void Check(bool condition, const std::string& what)
{
    if (condition)
        return;
    ++s_Failures;
    std::printf("FAILED: %s\n", what.c_str());
}

// Indexed by the stage's number, so the names must stay in the order of DirectorStage.
const char* kStageNames[kDirectorStageCount] = {"fixed update", "after physics", "update", "animation begin",
                                                "animation end", "late update", "render image"};

// Runs one stage and prints the visits it made.
std::vector<std::string> RunStage(DirectorStage stage)
{
    // The event log is shared by all stages. Clearing it first makes the visits returned here
    // those of this stage alone, and they are copied out because the next call clears the log
    // again.
    DirectorEvents().clear();
    GetDirectorManager().ExecuteStage(stage);
    std::vector<std::string> visits;
    std::string line;
    for (const DirectorEvent& event : DirectorEvents())
    {
        // Entries that begin with "Stage" show their job count even when it is 0; others show it
        // only when above 0. rfind with position 0 is a test for the prefix.
        line += " " + event.what + (event.jobs > 0 || event.what.rfind("Stage", 0) == 0 ? "(" + std::to_string(event.jobs) + " jobs)" : "");
        visits.push_back(event.what);
    }
    std::printf("  stage %d (%s):%s\n", stage, kStageNames[stage], line.empty() ? " nothing" : line.c_str());
    return visits;
}

// Gives the visits the reference walker makes from node 0 the same wording as the recorded events,
// so the two lists can be compared directly. The comparison covers order and repeated visits as
// well as names.
std::vector<std::string> Expected(const ReferenceGraph& graph, const std::vector<RecordingNode*>& nodes, bool prepare)
{
    std::vector<std::string> names;
    for (const ReferenceVisit& visit : ReferenceWalk(graph, 0, prepare))
        names.push_back((prepare ? "prepare " : "process ") + nodes[visit.node]->m_Name);
    return names;
}

// Keeps the order of the visits that begin with the prefix. The recorded list mixes prepare
// visits, process visits and stage entries, and would not equal a reference list of one kind
// unfiltered.
std::vector<std::string> Only(const std::vector<std::string>& visits, const char* prefix)
{
    std::vector<std::string> kept;
    for (const std::string& visit : visits)
        if (visit.rfind(prefix, 0) == 0)
            kept.push_back(visit);
    return kept;
}

// Reads the pool's counters without changing them, so it can be called between any two steps to
// show how building, rewiring and deleting nodes move lists between out and free.
void PrintPool(const char* when)
{
    const ConnectionPool& pool = DirectorManager::m_ConnectionPool;
    std::printf("  pool %s:", when);
    for (int b = 0; b < ConnectionPool::kBucketCount; ++b)
        std::printf(" [%d ports: %d made, %d out, %d free]", ConnectionPool::BucketCapacity(b), pool.CreatedCount(b), pool.InFlightCount(b),
                    pool.FreeCount(b));
    std::printf("%s\n", pool.NeedsGrowing() ? ", growth requested" : "");
}

// Root n0 takes n1 (weight 0.5), n2 (weight 0, playing), an empty input and
// n3 (weight 1, paused); n1 takes n4 (0.5) and n5 (0); n2 takes n4 (1); n3
// takes n6 (1). n7 waits to be wired in.
ReferenceGraph DemonstrationGraph()
{
    ReferenceGraph graph;
    graph.nodes.resize(8);
    // A node index of -1 marks the empty input; it still takes up position 2, so n3 stays at input
    // 3.
    graph.nodes[0].inputs = {{1, 0.5f}, {2, 0.0f}, {-1, 1.0f}, {3, 1.0f}};
    graph.nodes[1].inputs = {{4, 0.5f}, {5, 0.0f}};
    graph.nodes[2].inputs = {{4, 1.0f}};
    graph.nodes[3].inputs = {{6, 1.0f}};
    graph.nodes[3].playing = false;
    // n5 is both weightless and paused, while n2 is weightless but playing, so the graph holds
    // both cases.
    graph.nodes[5].playing = false;
    return graph;
}

std::string WithWeights(const ReferenceGraph& graph, bool prepare)
{
    std::string text;
    for (const ReferenceVisit& visit : ReferenceWalk(graph, 0, prepare))
        text += " n" + std::to_string(visit.node) + " (" + std::to_string(visit.weight).substr(0, 5) + ")";
    return text;
}

// The native graph played by the test player, rewired in the second frame.
void NativeGraph()
{
    std::printf("native graph of 8 nodes, played by the test player\n");
    PrintPool("before");
    ReferenceGraph graph = DemonstrationGraph();
    std::vector<RecordingNode*> nodes = BuildNodes(graph);
    PrintPool("after building");
    // The reference hash takes the serials in node order. They are read once, as the same nodes
    // live through all the frames.
    std::vector<uint32_t> serials;
    for (RecordingNode* node : nodes)
        serials.push_back(node->GetSerial());
    TestDirectorPlayer* player = NewTestDirectorPlayer();
    player->Play(nodes[0], nullptr);
    PlayableController* controller = player->GetPlayableController();
    // This hash is compared before the first frame, so it covers the graph as it was bound,
    // without n7.
    Check(controller->GetTopologyHashes()[0] == ReferenceHash(graph, 0, serials, true), "the binding hash");
    // Frame 1 leaves the graph alone, frame 2 rewires it and frame 3 leaves it alone again, which
    // shows that the change flag also falls back to 0.
    for (int frame = 1; frame <= 3; ++frame)
    {
        if (frame == 2)
        {
            // The root's empty input takes n7.
            Playable::Connect(nodes[7], nodes[0], -1, 2);
            // The reference graph needs the same edit as the native one, or the expected hash and
            // visits would still describe the old wiring.
            graph.nodes[0].inputs[2].node = 7;
            std::printf(" the root's empty input 2 takes n7\n");
        }
        DirectorAdvanceTime();
        PrintPool("after the time advance");
        std::printf(" frame %d, controller time %.4f, frame ID %u\n", frame, controller->GetTime(), controller->GetFrameData().m_FrameID);
        const std::vector<std::string> update = RunStage(kDirectorStageUpdate);
        std::printf("  reference weights: prepare%s; process%s\n", WithWeights(graph, true).c_str(), WithWeights(graph, false).c_str());
        // Computed afresh from the reference graph, so from frame 2 on it includes the new
        // connection.
        const uint64_t hash = ReferenceHash(graph, 0, serials, true);
        // Read straight after the update stage, before the later stages of the frame run.
        const bool changed = (controller->GetFrameData().m_FrameFlags & FrameData::kTopologyChanged) != 0;
        std::printf("  topology hash %016llx, changed %d, topology hooks %d\n",
                    static_cast<unsigned long long>(GetDirectorManager().GetPrepareJobs(kDirectorStageUpdate)[0].m_TopologyHash), changed ? 1 : 0,
                    player->m_TopologyHooks);
        // Job 0 is this player's, as it is the only one playing in this scenario.
        Check(GetDirectorManager().GetPrepareJobs(kDirectorStageUpdate)[0].m_TopologyHash == hash, "the hash of frame " + std::to_string(frame));
        Check(changed == (frame == 2), "the change flag of frame " + std::to_string(frame));
        // Prepare and process are checked separately because the walker takes the pass as an
        // argument and may visit different nodes in each.
        Check(Only(update, "prepare ") == Expected(graph, nodes, true), "the prepare visits of frame " + std::to_string(frame));
        Check(Only(update, "process ") == Expected(graph, nodes, false), "the process visits of frame " + std::to_string(frame));
        // Runs the rest of the frame, from animation begin to render image; the two fixed-step
        // stages come earlier in the order and are not run here.
        for (int stage = kDirectorStageAnimationBegin; stage < kDirectorStageCount; ++stage)
            RunStage(static_cast<DirectorStage>(stage));
    }
    // Three frames with one rewiring must call the hook exactly once.
    Check(player->m_TopologyHooks == 1, "one topology hook");
    // The player goes first and a stage runs after it, so queued removals are drained while the
    // nodes still exist.
    DestroyTestDirectorPlayer(player);
    RunStage(kDirectorStageUpdate);
    // Each of the eight nodes holds one connection list, leaves included, so eight must be out.
    // The count covers the whole pool, so no node from elsewhere may be alive here.
    Check(DirectorManager::m_ConnectionPool.NumInFlightConnections() == static_cast<int>(nodes.size()), "one list per live node");
    DeleteNodes(nodes);
    PrintPool("after deleting the nodes");
    Check(DirectorManager::m_ConnectionPool.NumInFlightConnections() == 0, "no list out after the nodes are gone");
}

// Ticks: one controller per update mode and one prepared in fixed steps, over
// frames of 0, 2 and 1 fixed steps.
void Clocks()
{
    std::printf("clocks: frames of delta 0.125 with 0, 2 and 1 fixed steps of 0.02\n");
    // 0.125 is exact in binary, so three frames add up to exactly 0.375.
    GetTimeManager().SetDeltaTimeHack(0.125f);
    GetTimeManager().SetFixedDeltaTime(0.02f);
    struct Clock
    {
        const char* name;
        DirectorUpdateMode mode;
        DirectorStage prepareStage;
        TestDirectorPlayer* player;
        RecordingNode* root;
    };
    // The order must match the expected times below, which are found by index. The last entry uses
    // the game time mode but prepares in the fixed update, so its time comes from fixed steps
    // instead of frames.
    Clock clocks[] = {{"mode 0 (DSP clock)", kDirectorUpdateModeDSPClock, kDirectorStageUpdate, nullptr, nullptr},
                      {"mode 1 (game time)", kDirectorUpdateModeGameTime, kDirectorStageUpdate, nullptr, nullptr},
                      {"mode 2 (unscaled)", kDirectorUpdateModeUnscaledGameTime, kDirectorStageUpdate, nullptr, nullptr},
                      {"mode 3 (manual)", kDirectorUpdateModeManual, kDirectorStageUpdate, nullptr, nullptr},
                      {"fixed steps", kDirectorUpdateModeGameTime, kDirectorStageFixedUpdate, nullptr, nullptr}};
    for (Clock& clock : clocks)
    {
        clock.player = NewTestDirectorPlayer();
        clock.player->m_UseOwnStages = false;
        clock.player->m_Mode = clock.mode;
        clock.player->m_PrepareStageChoice = clock.prepareStage;
        clock.root = VEZOD_NEW(RecordingNode, kMemDirector)(clock.name);
        clock.player->Play(clock.root, nullptr);
    }
    double unscaled = 0.0;
    const int fixedSteps[] = {0, 2, 1};
    for (int frame = 0; frame < 3; ++frame)
    {
        DirectorAdvanceTime();
        // Each delta is rounded to float before it is added. For a delta near 0.1 s that rounding
        // can reach about 3.7e-9, more than the tolerance of the check below, so leaving out the
        // cast could fail it.
        unscaled += static_cast<float>(GetTimeManager().GetRealtimeDeltaTime());
        // The steps run before the frame's update stage, each with its own time advance. The first
        // frame has none, and the three frames make 3 steps in all.
        for (int step = 0; step < fixedSteps[frame]; ++step)
        {
            DirectorFixedAdvanceTime();
            GetDirectorManager().ExecuteStage(kDirectorStageFixedUpdate);
            GetDirectorManager().ExecuteStage(kDirectorStageFixedUpdatePostPhysics);
        }
        GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
    }
    // Read back from the manager because 0.02 has no exact binary form; the manager's own value is
    // what the clock added up.
    const double fixedStep = GetTimeManager().GetFixedDeltaTime();
    // The first two modes gain 0.125 a frame, the unscaled one the measured time, the manual one
    // nothing, and the last one three fixed steps, about 0.06.
    const double expected[] = {3 * 0.125, 3 * 0.125, unscaled, 0.0, 3 * fixedStep};
    for (size_t i = 0; i < sizeof(clocks) / sizeof(clocks[0]); ++i)
    {
        PlayableController* controller = clocks[i].player->GetPlayableController();
        std::printf("  %s: time %.4f after %u ticks, prepared %d times\n", clocks[i].name, controller->GetTime(),
                    controller->GetFrameData().m_FrameID, clocks[i].root->m_Prepares - 1);
        Check(std::fabs(controller->GetTime() - expected[i]) < 1e-9, std::string("the clock of ") + clocks[i].name);
    }
    // The removal queue: stopping takes effect at the next stage.
    clocks[1].player->Stop();
    std::printf("  mode 1 stopped: %zu controllers ticked per frame until the next stage,",
                GetDirectorManager().GetAdvanceTimeJobs().size());
    GetDirectorManager().ExecuteStage(kDirectorStageLateUpdate);
    std::printf(" %zu after it\n", GetDirectorManager().GetAdvanceTimeJobs().size());
    // Five clocks were played. The stopped one has left, and the manual and fixed-step ones take
    // no frame ticks, which leaves the DSP and unscaled clocks: 2.
    Check(GetDirectorManager().GetAdvanceTimeJobs().size() == 2, "the drained removal");
    for (Clock& clock : clocks)
    {
        // Each player is destroyed before the root it plays, and the root is freed under the same
        // memory label it was allocated with.
        DestroyTestDirectorPlayer(clock.player);
        VEZOD_DELETE(clock.root, kMemDirector);
    }
    // One more stage drains the removals queued by the loop above, so the next scenario starts
    // without these controllers.
    GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
}

// Script playables: what their overrides receive.
void Scripts()
{
    std::printf("script playables: a recorder root with a recorder input of weight 0.5\n");
    CallDirectorProbe("RecordMainThread");
    MonoObject* root = CallDirectorProbe("NewRecorder", {mono_string_new(mono_domain_get(), "root")});
    MonoObject* child = CallDirectorProbe("NewRecorder", {mono_string_new(mono_domain_get(), "child")});
    // The managed recorder holds its native playable in an IntPtr field; connections and weights
    // are set on that native object.
    Playable* rootNode = static_cast<Playable*>(Bindings::IntPtrFieldOf(root));
    Playable::Connect(static_cast<Playable*>(Bindings::IntPtrFieldOf(child)), rootNode, -1, -1);
    // The weight belongs to the input the child was just connected to, so the connection has to
    // come first.
    rootNode->SetInputWeight(0, 0.5f);
    TestDirectorPlayer* player = NewTestDirectorPlayer();
    player->m_UseOwnStages = false;
    MonoObject* payload = reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "payload"));
    CallDirectorProbe("Play", {Scripting::ScriptingWrapperFor(player), root, payload});
    // Taking the journal also empties it, so the binding's entries do not turn up in the check of
    // frame 1.
    std::printf("  bound: %s\n", TakeDirectorJournal().c_str());
    // Starting at 2 makes the current and previous times easy to tell apart: frame 1 gets 2.125
    // and 2, frame 2 gets 2.25 and 2.125.
    player->SetTime(2.0);
    for (int frame = 1; frame <= 2; ++frame)
    {
        DirectorAdvanceTime();
        GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
        const std::string journal = TakeDirectorJournal();
        std::printf("  frame %d: %s\n", frame, journal.c_str());
        // Both prepares come before both processes, and the root before its child in each. The
        // whole text is compared, so a missing, extra or reordered callback fails. Times in
        // eighths print exactly.
        char expected[256];
        std::snprintf(expected, sizeof(expected), "root.Prepare %d %s %s 1|child.Prepare %d %s %s 1|root.Process %d payload|child.Process %d payload",
                      frame, frame == 1 ? "2.125" : "2.25", frame == 1 ? "2" : "2.125", frame, frame == 1 ? "2.125" : "2.25",
                      frame == 1 ? "2" : "2.125", frame, frame);
        Check(journal == expected, "the script callbacks of frame " + std::to_string(frame));
    }
    // Both calls are made on the root alone, yet the check expects the child to report them too,
    // after the root in each case.
    rootNode->SetTime(4.0);
    rootNode->SetPlayState(kPlayStatePaused);
    const std::string set = TakeDirectorJournal();
    std::printf("  set time 4 and pause: %s\n", set.c_str());
    Check(set == "root.OnSetTime 4|child.OnSetTime 4|root.OnSetPlayState Paused|child.OnSetPlayState Paused", "time and state");
    // The player, the two script objects and then a stage: the playables are expected to be gone
    // only once that stage has run, which is why the count is read last.
    DestroyTestDirectorPlayer(player);
    CallDirectorProbe("Release", {root});
    CallDirectorProbe("Release", {child});
    GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
    std::printf("  released: %zu script playables left\n", GetDirectorManager().GetPlayables().size());
    Check(GetDirectorManager().GetPlayables().empty(), "the released playables");
}

std::string DataBesideTheExecutable()
{
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure, -1, falls back to "Data" in the working directory.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "Data";
    std::string executable(path, static_cast<size_t>(length));
    // Keeps the path up to and including its last slash: "/opt/tools/graph" gives
    // "/opt/tools/Data".
    return executable.substr(0, executable.rfind('/') + 1) + "Data";
}
}  // namespace

int main(int argc, char** argv)
{
    // The main thread is marked and the memory manager started before the registered
    // initializations, which may already allocate.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    std::string dataFolder = argc > 1 ? argv[1] : DataBesideTheExecutable();
    std::string error;
    if (!StartDirectorScripting(dataFolder, error))
    {
        std::printf("vezod-director-graph: %s\n", error.c_str());
        return 1;
    }
    // Scripts sets no delta of its own and its expected times rely on 0.125, so Clocks must leave
    // this value as it is.
    GetTimeManager().SetDeltaTimeHack(0.125f);
    GetTimeManager().SetTimeScale(1.0f);
    NativeGraph();
    Clocks();
    Scripts();
    if (s_Failures == 0)
        std::printf("vezod-director-graph: ok\n");
    else
        std::printf("vezod-director-graph: %d checks FAILED\n", s_Failures);
    // The exit status is 1 both for failed checks and for a scripting start that failed; the
    // printed text tells them apart.
    return s_Failures == 0 ? 0 : 1;
}
