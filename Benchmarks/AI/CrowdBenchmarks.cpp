// The crowd beside its anchor in the same run: agents walking for 1,000
// frames between the same start points and targets on one bake (a 64 m floor
// in 8 x 8 tiles with a field of boxes), in the engine's crowd (no job queue,
// and 1, 2, 4, 8 and as many workers as the processors take) and in the system's crowd on its own tile mesh
// built from the same tiles. Each iteration builds the crowd untimed and times
// the 1,000 updates; the mean distance left to the targets and the agents
// that arrived show how much walking each crowd did.
//
// The two crowds follow their paths alike (a lone agent reaches its target
// in both as soon; with one agent of every twenty the engine's have 1.2 m
// left and the system's 2.0 m) but avoid each other by rules of their own,
// and that tells in a dense crowd: with 1,000 agents (one per
// 4 m2) the flows between the boxes jam, and after the 1,000 frames the
// engine's agents have 12.8 m left to go on average (304 arrived) and the
// system's 5.8 m (388 arrived), so the time ratio of the 1,000-agent rows
// compares different walking. With every fourth of them (250 agents) the
// flows stay open, the engine's agents have 3.4 m left (175 arrived) and the
// system's 4.6 m (147), and those rows compare like with like.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/AI/SystemCrowd.h"
#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace
{
constexpr int kAgents = 1000;
constexpr int kFrames = 1000;
constexpr float kDt = 1.0f / 60.0f;

struct Scene
{
    NavBuild::BakeSettings settings;
    NavBuild::BakeResult bake;
    std::vector<std::vector<unsigned char>> blobs;
    Nav::dtNavMesh* mesh = nullptr;
    std::unique_ptr<NavBench::SystemCrowd> system;
    std::vector<NavBench::CrowdAgentSpec> agents;

    Scene()
    {
        NavBuild::BakeGeometry geometry = NavBuild::FlatFloorScene();
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
            {
                const float bmin[3] = {6.0f + i * 12.0f, 0, 5.0f + j * 12.0f};
                const float bmax[3] = {bmin[0] + 4.0f + (i + j) % 3, 2, bmin[2] + 3.0f + (i * j) % 4};
                geometry.AddBox(bmin, bmax);
            }
        bake = NavBuild::BakeTiles(geometry, settings);
        InstallNavMeshMemoryHooks();
        mesh = Nav::dtAllocNavMesh();
        const Nav::dtNavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb,
                                             settings.cellSize};
        mesh->init(&params);
        for (const NavBuild::BakedTile& tile : bake.tiles)
        {
            blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
            mesh->addTile(blobs.back().data(), static_cast<int>(blobs.back().size()), 0, 1, nullptr);
        }
        system = std::make_unique<NavBench::SystemCrowd>(bake, settings, kAgents, settings.agentRadius);

        // Starts on a 1.8 m grid off the boxes, each bound for a random point
        // on the floor; both crowds place them with their own searches.
        Nav::dtNavMeshQuery* query = Nav::dtAllocNavMeshQuery(mesh, 2048);
        Nav::dtQueryFilter filter;
        const float ext[3] = {0.2f, 2.0f, 0.2f};
        std::mt19937 random(115);
        std::uniform_real_distribution<float> coord(1.0f, 63.0f);
        for (float z = 1.0f; z < 63.0f && agents.size() < static_cast<size_t>(kAgents); z += 1.8f)
        {
            for (float x = 1.0f; x < 63.0f && agents.size() < static_cast<size_t>(kAgents); x += 1.8f)
            {
                const float at[3] = {x, 0, z};
                Nav::dtPolyRef ref = 0;
                float pos[3];
                query->findNearestPoly(at, ext, &filter, &ref, pos);
                // On the floor, not on a box's top.
                if (ref == 0 || Nav::dtVdist2D(at, pos) > 0.01f || pos[1] > 0.5f)
                    continue;
                NavBench::CrowdAgentSpec a = {{pos[0], pos[1], pos[2]}, {0, 0, 0}, 0.5f, 2.0f, 8.0f, 3.5f};
                for (;;)
                {
                    const float t[3] = {coord(random), 0, coord(random)};
                    float tp[3];
                    query->findNearestPoly(t, ext, &filter, &ref, tp);
                    if (ref != 0 && Nav::dtVdist2D(t, tp) < 0.01f && tp[1] < 0.5f)
                    {
                        Nav::dtVcopy(a.target, tp);
                        break;
                    }
                }
                agents.push_back(a);
            }
        }
        Nav::dtFreeNavMeshQuery(query);
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// Every fourth agent of the scene: a crowd with room to walk.
const std::vector<NavBench::CrowdAgentSpec>& SparseAgents()
{
    static const std::vector<NavBench::CrowdAgentSpec> sparse = [] {
        std::vector<NavBench::CrowdAgentSpec> kept;
        const std::vector<NavBench::CrowdAgentSpec>& all = GetScene().agents;
        for (size_t i = 0; i < all.size(); i += 4)
            kept.push_back(all[i]);
        return kept;
    }();
    return sparse;
}

// What the walking left: the mean distance to the targets and the agents
// within their radius of it.
struct Walked
{
    float meanLeft = 0.0f;
    int arrived = 0;
};

Walked Summarise(const std::vector<NavBench::CrowdAgentSpec>& agents, const std::vector<float>& left)
{
    Walked walked;
    double sum = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        sum += left[i];
        walked.arrived += left[i] <= agents[i].radius ? 1 : 0;
    }
    walked.meanLeft = left.empty() ? 0.0f : static_cast<float>(sum / left.size());
    return walked;
}

void ReportWalked(benchmark::State& state, int requested, const Walked& walked)
{
    state.counters["agents"] = static_cast<double>(requested);
    state.counters["meanLeft"] = walked.meanLeft;
    state.counters["arrived"] = static_cast<double>(walked.arrived);
}

// The engine's crowd set up as the navigation manager sets its own up, with
// the given path search budget per frame.
Nav::dtCrowd* MakeCrowd(const Scene& scene, const std::vector<NavBench::CrowdAgentSpec>& agents, int iterations, int& requested)
{
    Nav::dtCrowd* crowd = Nav::dtAllocCrowd();
    crowd->init(4);
    InitializeCrowdAvoidanceQualities(*crowd);
    crowd->setPathfindingIterationsPerFrame(iterations);
    crowd->setNavMesh(scene.mesh, nullptr, scene.settings.agentRadius, 4096);
    requested = 0;
    for (const NavBench::CrowdAgentSpec& a : agents)
    {
        const Nav::dtCrowdAgentParams params = {a.radius, a.height, a.maxAcceleration, a.maxSpeed, 0.0f, 0xffffffffu, 50, 1 | 2 | 4 | 8, 4};
        Nav::dtCrowdHandle handle;
        if (crowd->addAgent(handle, a.start, &params) && crowd->requestMoveTarget(handle, a.target))
            ++requested;
    }
    return crowd;
}

// Agents whose corridor leads to their target's polygon.
int AgentsWithPaths(const Nav::dtCrowd& crowd, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const Nav::dtCrowdAgent* ag = crowd.getAgentByIndex(i);
        n += ag->targetRef != 0 && ag->corridor.getLastPoly() == ag->targetRef ? 1 : 0;
    }
    return n;
}

std::vector<float> DistancesToTargets(const std::vector<NavBench::CrowdAgentSpec>& agents, const Nav::dtCrowd& crowd)
{
    std::vector<float> left;
    for (int i = 0; i < static_cast<int>(agents.size()); ++i)
    {
        const Nav::dtCrowdAgent* ag = crowd.getAgentByIndex(i);
        left.push_back(std::hypot(ag->position[0] - agents[i].target[0], ag->position[2] - agents[i].target[2]));
    }
    return left;
}

void RunCrowd(benchmark::State& state, const std::vector<NavBench::CrowdAgentSpec>& agents, int workers, int iterations)
{
    Scene& scene = GetScene();
    if (workers >= 0)
        CreateJobQueue(workers);
    Walked walked;
    int requested = 0;
    int paths = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Nav::dtCrowd* crowd = MakeCrowd(scene, agents, iterations, requested);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            crowd->update(kDt, nullptr, 0);
        state.PauseTiming();
        walked = Summarise(agents, DistancesToTargets(agents, *crowd));
        paths = AgentsWithPaths(*crowd, static_cast<int>(agents.size()));
        Nav::dtFreeCrowd(crowd);
        state.ResumeTiming();
    }
    if (workers >= 0)
        DestroyJobQueue();
    ReportWalked(state, requested, walked);
    state.counters["withPaths"] = static_cast<double>(paths);
}

void RunSystemCrowd(benchmark::State& state, const std::vector<NavBench::CrowdAgentSpec>& agents)
{
    Scene& scene = GetScene();
    Walked walked;
    int requested = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const int added = scene.system->Populate(agents, &requested);
        state.ResumeTiming();
        if (added != static_cast<int>(agents.size()))
        {
            state.SkipWithError("the system's crowd did not take every agent");
            break;
        }
        for (int frame = 0; frame < kFrames; ++frame)
            scene.system->Update(kDt);
        state.PauseTiming();
        walked = Summarise(agents, scene.system->DistancesToTargets(agents));
        state.ResumeTiming();
    }
    ReportWalked(state, requested, walked);
}

// Arguments: the job workers (-1: no job queue) and the path search budget
// per frame (the player's default is 100; the one slot then serves the 1,000
// requests over most of the run, while the system's crowd also gives each
// agent a short first path of its own at once).
// Arguments: the job workers (-1: no job queue) and the path search budget
// per frame (the player's default is 100; the one slot then serves the 1,000
// requests over most of the run, while the system's crowd also gives each
// agent a short first path of its own at once).
void BM_Crowd_1000AgentsFor1000Frames(benchmark::State& state)
{
    RunCrowd(state, GetScene().agents, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_Crowd_1000AgentsFor1000Frames)
    ->Args({-1, 100})
    ->Args({-1, 100000})
    ->Apply([](benchmark::internal::Benchmark* b) {
        // 16 stands for as many workers as the processors take.
        for (int workers : WorkerCountsThatFit({1, 2, 4, 8, 16}))
            b->Args({workers, 100000});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SystemCrowd_1000AgentsFor1000Frames(benchmark::State& state) { RunSystemCrowd(state, GetScene().agents); }
BENCHMARK(BM_SystemCrowd_1000AgentsFor1000Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with room to walk (every fourth agent), with the whole path search
// budget, where both crowds do the same walking.
void BM_Crowd_250AgentsFor1000Frames(benchmark::State& state)
{
    RunCrowd(state, SparseAgents(), static_cast<int>(state.range(0)), 100000);
}
BENCHMARK(BM_Crowd_250AgentsFor1000Frames)
    ->Arg(-1)
    // At most five jobs for 250 agents.
    ->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {1, 2, 4}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SystemCrowd_250AgentsFor1000Frames(benchmark::State& state) { RunSystemCrowd(state, SparseAgents()); }
BENCHMARK(BM_SystemCrowd_250AgentsFor1000Frames)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
