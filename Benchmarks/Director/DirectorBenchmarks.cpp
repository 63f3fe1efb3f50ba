// The director's walks, pool, stages and script calls, each beside its anchor
// in the same run (the rows ending in _Anchor). Compare the rows of a pair.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tools/DirectorGraph/DirectorScene.h"
#include "Tools/DirectorGraph/DirectorScripting.h"

namespace
{
constexpr int kNodeCount = 10000;

// A node whose frame work is one counter step, so the walk's own cost shows.
class CountingNode : public Playable
{
public:
    void PrepareFrame(const FrameData&, Playable*) override { ++m_Count; }
    void Process(int, const FrameData&, DirectorPlayer*, void*) override { ++m_Count; }
    int m_Count = 0;
};

struct Graph
{
    std::vector<CountingNode*> nodes;
    ~Graph()
    {
        for (CountingNode*& node : nodes)
            VEZOD_DELETE(node, kMemDirector);
    }
};

// A tree of fan-out 4 (node i's inputs are 4i+1 .. 4i+4) or a chain.
Graph& GraphOf(bool chain)
{
    static Graph s_Graphs[2];
    Graph& graph = s_Graphs[chain ? 1 : 0];
    if (!graph.nodes.empty())
        return graph;
    for (int i = 0; i < kNodeCount; ++i)
        graph.nodes.push_back(VEZOD_NEW(CountingNode, kMemDirector)());
    for (int i = 0; i < kNodeCount; ++i)
    {
        if (chain)
        {
            if (i + 1 < kNodeCount)
                Playable::Connect(graph.nodes[i + 1], graph.nodes[i], -1, -1);
            continue;
        }
        for (int k = 1; k <= 4 && 4 * i + k < kNodeCount; ++k)
            Playable::Connect(graph.nodes[4 * i + k], graph.nodes[i], -1, -1);
    }
    return graph;
}

void Walk(benchmark::State& state, bool chain, bool prepare)
{
    Graph& graph = GraphOf(chain);
    FrameData frame;
    for (auto _ : state)
    {
        RecursivePlayableTraverser traverser(prepare ? &Playable::PrepareFrameVisitor : &Playable::ProcessVisitor, prepare);
        traverser.Traverse(frame, graph.nodes[0], nullptr, nullptr, 0, nullptr, 1.0f);
        benchmark::DoNotOptimize(traverser.m_TopologyHash);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}

// The same virtual on every node of an array.
void WalkAnchor(benchmark::State& state, bool chain, bool prepare)
{
    Graph& graph = GraphOf(chain);
    std::vector<Playable*> nodes(graph.nodes.begin(), graph.nodes.end());
    FrameData frame;
    for (auto _ : state)
    {
        for (Playable* node : nodes)
        {
            if (prepare)
                node->PrepareFrame(frame, nullptr);
            else
                node->Process(0, frame, nullptr, nullptr);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}

void BM_PrepareWalkTree(benchmark::State& state) { Walk(state, false, true); }
void BM_PrepareWalkTree_Anchor(benchmark::State& state) { WalkAnchor(state, false, true); }
void BM_PrepareWalkChain(benchmark::State& state) { Walk(state, true, true); }
void BM_PrepareWalkChain_Anchor(benchmark::State& state) { WalkAnchor(state, true, true); }
void BM_ProcessWalkTree(benchmark::State& state) { Walk(state, false, false); }
void BM_ProcessWalkTree_Anchor(benchmark::State& state) { WalkAnchor(state, false, false); }
void BM_ProcessWalkChain(benchmark::State& state) { Walk(state, true, false); }
void BM_ProcessWalkChain_Anchor(benchmark::State& state) { WalkAnchor(state, true, false); }
BENCHMARK(BM_PrepareWalkTree);
BENCHMARK(BM_PrepareWalkTree_Anchor);
BENCHMARK(BM_PrepareWalkChain);
BENCHMARK(BM_PrepareWalkChain_Anchor);
BENCHMARK(BM_ProcessWalkTree);
BENCHMARK(BM_ProcessWalkTree_Anchor);
BENCHMARK(BM_ProcessWalkChain);
BENCHMARK(BM_ProcessWalkChain_Anchor);

ConnectionPool& BenchmarkPool()
{
    static ConnectionPool s_Pool;
    return s_Pool;
}

void BM_PoolAllocateFree(benchmark::State& state)
{
    ConnectionPool& pool = BenchmarkPool();
    for (auto _ : state)
    {
        ConnectionList* list = pool.Allocate(0);
        benchmark::DoNotOptimize(list);
        pool.Free(list);
    }
}

void BM_PoolAllocateFree_Anchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* list = std::malloc(sizeof(ConnectionList));
        benchmark::DoNotOptimize(list);
        std::free(list);
    }
}
// One thread, and eight or as many as there are processors.
void OneAndSeveralThreads(benchmark::internal::Benchmark* b) { ThreadsThatFit(b, {1, 8}); }
BENCHMARK(BM_PoolAllocateFree)->Apply(OneAndSeveralThreads)->UseRealTime();
BENCHMARK(BM_PoolAllocateFree_Anchor)->Apply(OneAndSeveralThreads)->UseRealTime();

struct Stage
{
    std::vector<TestDirectorPlayer*> players;
    std::vector<CountingNode*> roots;
};

Stage& StageOf1000()
{
    static Stage s_Stage;
    if (!s_Stage.players.empty())
        return s_Stage;
    for (int i = 0; i < 1000; ++i)
    {
        TestDirectorPlayer* player = NewTestDirectorPlayer();
        player->m_UseBaseStage = false;
        // Prepared in the stage that runs their stage function: each frame of
        // the stage prepares the 1,000 graphs, then hands them to StageA.
        player->m_PrepareStageChoice = kDirectorStageAnimationBegin;
        CountingNode* root = VEZOD_NEW(CountingNode, kMemDirector)();
        player->Play(root, nullptr);
        s_Stage.players.push_back(player);
        s_Stage.roots.push_back(root);
    }
    return s_Stage;
}

bool StartScripting(benchmark::State& state)
{
    std::string error;
    if (!StartDirectorScripting(VEZOD_DIRECTOR_BENCHMARK_DATA, error))
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// Stage 3 prepares the 1,000 controllers' graphs (one native node each) and
// then calls its one group (the test player's StageA) with the 1,000 jobs.
void BM_ExecuteStage1000Controllers(benchmark::State& state)
{
    if (!StartScripting(state))
        return;
    StageOf1000();
    for (auto _ : state)
    {
        GetDirectorManager().ExecuteStage(kDirectorStageAnimationBegin);
        DirectorEvents().clear();
    }
}

void BM_ExecuteStage1000Controllers_Anchor(benchmark::State& state)
{
    if (!StartScripting(state))
        return;
    StageOf1000();
    dynamic_array<DirectorJob> jobs;
    for (const ProcessFrameJobGroup& group : GetDirectorManager().GetProcessGroups(kDirectorStageAnimationBegin))
        if (group.m_Function == &TestDirectorPlayer::StageA)
            jobs = group.m_Jobs;
    if (jobs.size() != 1000 || GetDirectorManager().GetPrepareJobs(kDirectorStageAnimationBegin).size() != 1000)
    {
        state.SkipWithError("stage 3 does not prepare and process the 1,000 controllers");
        return;
    }
    // The stage's work done plainly: each controller's root prepared with its
    // frame, then the stage function called once with all the jobs.
    for (auto _ : state)
    {
        for (const DirectorJob& job : jobs)
            job.m_Playable->PrepareFrame(job.m_PlayableController->GetFrameData(), nullptr);
        TestDirectorPlayer::StageA(jobs);
        DirectorEvents().clear();
    }
}
BENCHMARK(BM_ExecuteStage1000Controllers);
BENCHMARK(BM_ExecuteStage1000Controllers_Anchor);

MonoObject* Counter()
{
    static MonoObject* s_Counter = nullptr;
    if (s_Counter == nullptr)
    {
        s_Counter = CallDirectorProbe("NewCounter");
        // Held for the whole run (the node's own handle holds it too).
        mono_gchandle_new(s_Counter, false);
    }
    return s_Counter;
}

void BM_ScriptPrepareFrame(benchmark::State& state)
{
    if (!StartScripting(state))
        return;
    Playable* node = static_cast<Playable*>(Bindings::IntPtrFieldOf(Counter()));
    FrameData frame;
    for (auto _ : state)
        node->PrepareFrame(frame, nullptr);
}

void BM_ScriptPrepareFrame_Anchor(benchmark::State& state)
{
    if (!StartScripting(state))
        return;
    MonoObject* counter = Counter();
    MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(counter), "PrepareFrame", 1);
    FrameData frame;
    for (auto _ : state)
    {
        ScriptingFrameData data = MakeScriptingFrameData(frame);
        void* arguments[1] = {&data};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, counter, arguments, &exception);
    }
}
BENCHMARK(BM_ScriptPrepareFrame);
BENCHMARK(BM_ScriptPrepareFrame_Anchor);
}  // namespace
