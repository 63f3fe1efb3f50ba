// The kit's solver against an independent dense solve of the same clusters:
// the converged exitance B solves (I - diag(albedo) F) B = E + albedo * D, the
// irradiance output is F B and probes are their weights applied to B.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "External/Enlighten/EnlightenPrecompute.h"
#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using namespace Enlighten;

// The kit's own update manager, whose systems keep their outputs themselves.
MultithreadCpuUpdateManager* CreateKitManager(const UpdateManagerProperties& properties)
{
    return new (Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 16)) MultithreadCpuUpdateManager(properties);
}

constexpr int kMaxUpdates = 2000;

// The box room without its ceiling (the second quad): the floor and the walls
// see the sky.
PrecomputedSystem PrecomputeOpenRoom(const Geo::GeoGuid& guid, int n)
{
    std::vector<PrecomputeQuad> quads = BoxRoom(n);
    quads.erase(quads.begin() + 1);
    return PrecomputeSystem(guid, quads, {});
}

struct Scene
{
    PrecomputedSystem system;
    RadProbeSetCore probes;
    std::vector<uint8_t> albedo, emission;
    InputLight light = {};
    InputLightFalloffTable table;

    explicit Scene(bool openTop = false) : system(openTop ? PrecomputeOpenRoom(TestGuid(1, 1), 3) : PrecomputeBoxRoom(TestGuid(1, 1), 3))
    {
        probes = PrecomputeProbeSet(TestGuid(2, 2), {0, 1, 0, 0.5f, 0.3f, -0.4f}, {&system}, {});
        size_t texels = system.albedo.texelCluster.size();
        albedo.assign(texels * 4, 0);
        emission.assign(texels * 4, 0);
        for (size_t t = 0; t < texels; ++t)
        {
            int c = system.albedo.texelCluster[t];
            if (c < 0)
                continue;
            // The floor red, the rest in greys that differ per cluster.
            bool floor = c < 9;
            bool ceiling = c >= 9 && c < 18;
            albedo[t * 4 + 0] = uint8_t(floor ? 200 : 100 + c);
            albedo[t * 4 + 1] = uint8_t(floor ? 40 : 100 + c);
            albedo[t * 4 + 2] = uint8_t(floor ? 30 : 120);
            albedo[t * 4 + 3] = 255;
            if (ceiling && c == 13)
            {
                emission[t * 4 + 0] = 255;
                emission[t * 4 + 1] = 230;
                emission[t * 4 + 2] = 200;
                emission[t * 4 + 3] = 255;
            }
        }
        light.m_Type = LIGHT_TYPE_POINT_LIGHT;
        light.m_Enabled = 1;
        light.m_Position[0] = 0.3f;
        light.m_Position[1] = 1.2f;
        light.m_Position[2] = -0.2f;
        light.m_Colour[0] = 2.0f;
        light.m_Colour[1] = 1.8f;
        light.m_Colour[2] = 1.5f;
        light.m_Radius = 4.0f;
        light.m_FalloffTable = &table;
    }
};

struct SolverRun
{
    std::unique_ptr<MultithreadCpuUpdateManager, void (*)(MultithreadCpuUpdateManager*)> manager{nullptr, [](MultithreadCpuUpdateManager* m) { m->Release(); }};
    CpuSystem* system = nullptr;
    std::vector<float> probeOutput;
    int updates = 0;

    // setup: further commands queued before the first update; tasks: the task
    // processor, the host's worker threads when none is given.
    SolverRun(Scene& scene, int workers, bool untilStatic, int fixedUpdates = 0,
              const std::function<void(MultithreadCpuUpdateManager&, CpuSystem&)>& setup = nullptr, TaskProcessor* tasks = nullptr)
    {
        if (!tasks)
            tasks = HLRTThreadGroup::Create(workers);
        manager.reset(CreateKitManager(MakeUpdateManagerProperties(nullptr, tasks)));
        system = manager->AllocateSystem(&scene.system.core, &scene.system.workspace,
                                         reinterpret_cast<const PrecomputedVisibilityData*>(scene.system.visibility.data()), 1);
        EXPECT_NE(system, nullptr);
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        probeOutput.assign(size_t(scene.probes.numProbes) * 12, 0.0f);
        BaseProbeSet* set = manager->AllocateProbeSet(&scene.probes, false, nullptr, 4, probeOutput.data());
        EXPECT_TRUE(manager->EnqueueAddProbeSet(set));
        SystemAlbedoData data = {0, scene.albedo.data(), scene.emission.data(), 1.0f};
        EXPECT_TRUE(manager->EnqueueSetSystemAlbedoData(system->GetId(), &scene.system.albedo, data, scene.system.albedo.width,
                                                        scene.system.albedo.height));
        manager->EnqueueUpdateLight(TestGuid(3, 3), scene.light, true, false, 0, 1);
        if (setup)
            setup(*manager, *system);
        while (updates < kMaxUpdates)
        {
            manager->Update();
            manager->FlushCommands();
            ++updates;
            if (untilStatic ? system->IsStatic() : updates == fixedUpdates)
                break;
        }
    }
};

std::vector<float> ClusterAlbedo(const Scene& s, int channel)
{
    std::vector<float> out(size_t(s.system.core.numClusters), 0.0f);
    for (size_t t = 0; t < s.system.albedo.texelCluster.size(); ++t)
        if (s.system.albedo.texelCluster[t] >= 0)
            out[size_t(s.system.albedo.texelCluster[t])] = s.albedo[t * 4 + channel] / 255.0f;
    return out;
}

// Direct light at each cluster: the mean over its points of the point light.
Eigen::MatrixXd DirectLight(const Scene& s)
{
    const auto& ws = s.system.workspace;
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(s.system.core.numClusters, 3);
    std::vector<int> count(size_t(s.system.core.numClusters), 0);
    for (const InputPoint& p : ws.points)
    {
        double to[3], dist = 0;
        for (int k = 0; k < 3; ++k)
        {
            to[k] = s.light.m_Position[k] - p.position[k];
            dist += to[k] * to[k];
        }
        dist = std::sqrt(dist);
        double ndl = std::max(0.0, (p.normal[0] * to[0] + p.normal[1] * to[1] + p.normal[2] * to[2]) / dist);
        double att = s.table.Lookup(float(dist / s.light.m_Radius));
        for (int k = 0; k < 3; ++k)
            d(p.cluster, k) += s.light.m_Colour[k] * ndl * att;
        ++count[size_t(p.cluster)];
    }
    for (int c = 0; c < d.rows(); ++c)
        d.row(c) /= count[size_t(c)];
    return d;
}

struct DenseSolution
{
    Eigen::MatrixXd exitance, irradiance;
};

// The environment's light at each cluster: the mean over its points of the
// six face colours, each weighted by the squared cosine between the normal
// and the face's axis and by the point's openness towards it.
Eigen::MatrixXd EnvironmentLight(const Scene& s, const float faces[6][3])
{
    static const double kAxisOrder[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const auto& ws = s.system.workspace;
    const auto* visibility = reinterpret_cast<const PrecomputedVisibilityData*>(s.system.visibility.data());
    Eigen::MatrixXd e = Eigen::MatrixXd::Zero(s.system.core.numClusters, 3);
    std::vector<int> count(size_t(s.system.core.numClusters), 0);
    for (size_t i = 0; i < ws.points.size(); ++i)
    {
        const InputPoint& p = ws.points[i];
        for (int a = 0; a < 6; ++a)
        {
            const double d = std::max(0.0, p.normal[0] * kAxisOrder[a][0] + p.normal[1] * kAxisOrder[a][1] + p.normal[2] * kAxisOrder[a][2]);
            for (int k = 0; k < 3; ++k)
                e(p.cluster, k) += faces[a][k] * d * d * (visibility->openness[i * 6 + a] / 255.0);
        }
        ++count[size_t(p.cluster)];
    }
    for (int c = 0; c < e.rows(); ++c)
        e.row(c) /= count[size_t(c)];
    return e;
}

// With bounce scale b and output scale o: (I - b diag(albedo) F) B =
// E + albedo (D + S), and the irradiance output o (F B + S), S the
// environment's light.
DenseSolution SolveDense(const Scene& s, double bounce, double outputScale, const Eigen::MatrixXd& environment);

DenseSolution SolveDense(const Scene& s)
{
    return SolveDense(s, 1.0, 1.0, Eigen::MatrixXd::Zero(s.system.core.numClusters, 3));
}

DenseSolution SolveDense(const Scene& s, double bounce, double outputScale, const Eigen::MatrixXd& environment)
{
    const RadSystemCore& core = s.system.core;
    int n = core.numClusters;
    Eigen::MatrixXd F = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        for (int f = core.rowStart[i]; f < core.rowStart[i + 1]; ++f)
            F(i, core.formFactors[f].target) += core.formFactors[f].value;
    Eigen::MatrixXd D = DirectLight(s);
    Eigen::MatrixXd E = Eigen::MatrixXd::Zero(n, 3);
    for (size_t t = 0; t < s.system.albedo.texelCluster.size(); ++t)
    {
        int c = s.system.albedo.texelCluster[t];
        if (c >= 0 && s.emission[t * 4 + 3])
            for (int k = 0; k < 3; ++k)
                E(c, k) = s.emission[t * 4 + k] / 255.0 * (s.emission[t * 4 + 3] / 255.0);
    }
    DenseSolution out{Eigen::MatrixXd(n, 3), Eigen::MatrixXd(n, 3)};
    for (int k = 0; k < 3; ++k)
    {
        std::vector<float> rho = ClusterAlbedo(s, k);
        Eigen::VectorXd r = Eigen::Map<Eigen::VectorXf>(rho.data(), n).cast<double>();
        Eigen::MatrixXd A = Eigen::MatrixXd::Identity(n, n) - bounce * r.asDiagonal() * F;
        Eigen::VectorXd rhs = E.col(k) + r.cwiseProduct(D.col(k) + environment.col(k));
        out.exitance.col(k) = A.partialPivLu().solve(rhs);
        out.irradiance.col(k) = outputScale * (F * out.exitance.col(k) + environment.col(k));
    }
    return out;
}

TEST(EnlightenSolver, ConvergedOutputMatchesADenseSolve)
{
    LogCapture log;
    Scene scene;
    SolverRun run(scene, 2, true);
    ASSERT_LT(run.updates, kMaxUpdates);
    DenseSolution dense = SolveDense(scene);
    const RadSystemCore& core = scene.system.core;
    const uint8_t* out = run.system->GetOutputPointer(ENLIGHTEN_OUTPUT_IRRADIANCE);
    ASSERT_NE(out, nullptr);
    double largest = 0;
    for (int y = 0; y < core.outputHeight; ++y)
        for (int x = 0; x < core.outputWidth; ++x)
        {
            int c = core.texelCluster[size_t(y) * core.outputWidth + x];
            if (c < 0)
                continue;
            float rgb[3];
            DecodeRgbm(out + size_t(y) * run.system->GetOutputPitchInBytes(0) + size_t(x) * 4, rgb);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(rgb[k], dense.irradiance(c, k), 1.0 / 255.0) << "cluster " << c << " channel " << k;
                largest = std::max(largest, dense.irradiance(c, k));
            }
        }
    // The fixture is lit well enough for the comparison to mean something.
    EXPECT_GT(largest, 0.1);
    // The floor is red, so light bounced off it onto the ceiling is redder than green.
    EXPECT_GT(dense.irradiance(13, 0), dense.irradiance(13, 1));

    // Probes: their weights applied to the dense exitance.
    for (int p = 0; p < scene.probes.numProbes; ++p)
        for (int ch = 0; ch < 3; ++ch)
            for (int b = 0; b < 4; ++b)
            {
                double expected = 0;
                for (int w = scene.probes.probeStart[p]; w < scene.probes.probeStart[p + 1]; ++w)
                    expected += scene.probes.weights[w].basis[b] * dense.exitance(scene.probes.weights[w].cluster, ch);
                EXPECT_NEAR(run.probeOutput[size_t(p) * 12 + ch * 4 + b], expected, 1e-3) << p << " " << ch << " " << b;
            }
}

// The bounce scale weighs the light gathered from other clusters in the
// exitance; the environment lights the clusters it sees and its share is part
// of the irradiance output; the output scale multiplies that output.
TEST(EnlightenSolver, BounceScaleAndTheEnvironmentsShareReachTheOutput)
{
    LogCapture log;
    Scene scene(true);
    const float colour[3] = {0.3f, 0.4f, 0.5f};
    float faces[6][3];
    for (auto& face : faces)
        std::copy(colour, colour + 3, face);
    const double bounce = 0.6, outputScale = 1.5;
    SolverRun run(scene, 2, true, 0, [&](MultithreadCpuUpdateManager& manager, CpuSystem& system) {
        const int resolution = 2;
        std::vector<float> texels(size_t(resolution) * resolution * 6 * 4, 1.0f);
        for (size_t t = 0; t < texels.size() / 4; ++t)
            std::copy(colour, colour + 3, &texels[t * 4]);
        manager.EnqueueUpdateEmissiveEnvironment(TestGuid(4, 4), resolution, texels.data());
        manager.EnqueueSetObjectParameter(system.GetId(), &BaseSystem::SetEmissiveEnvironment, TestGuid(4, 4));
        UpdateManagerWorkerProperties properties = {1, float(outputScale), float(bounce), 0.75f, 1.0f, 0.2f, 1.0f, {false, false, true, true, true, false}};
        manager.EnqueueSetWorkerProperties(properties);
    });
    ASSERT_LT(run.updates, kMaxUpdates);
    const Eigen::MatrixXd environment = EnvironmentLight(scene, faces);
    // The open room's points see the sky.
    EXPECT_GT(environment.maxCoeff(), 0.1);
    const DenseSolution dense = SolveDense(scene, bounce, outputScale, environment);
    const RadSystemCore& core = scene.system.core;
    const uint8_t* out = run.system->GetOutputPointer(ENLIGHTEN_OUTPUT_IRRADIANCE);
    ASSERT_NE(out, nullptr);
    for (int y = 0; y < core.outputHeight; ++y)
        for (int x = 0; x < core.outputWidth; ++x)
        {
            const int c = core.texelCluster[size_t(y) * core.outputWidth + x];
            if (c < 0)
                continue;
            float rgb[3];
            DecodeRgbm(out + size_t(y) * run.system->GetOutputPitchInBytes(0) + size_t(x) * 4, rgb);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(rgb[k], dense.irradiance(c, k), 2.0 / 255.0 * std::max(1.0, dense.irradiance(c, k)))
                    << "cluster " << c << " channel " << k;
        }
}

TEST(EnlightenSolver, OneTwoAndFourWorkersGiveEqualOutput)
{
    Scene scene;
    std::vector<std::vector<uint8_t>> outputs;
    std::vector<std::vector<float>> probes;
    for (int workers : {1, 2, 4})
    {
        LogCapture log;
        SolverRun run(scene, workers, false, 7);
        EXPECT_TRUE(log.Console().find("Setting up " + std::to_string(workers) + " worker threads for Enlighten.") != std::string::npos);
        const RadSystemCore& core = scene.system.core;
        const uint8_t* out = run.system->GetOutputPointer(0);
        outputs.emplace_back(out, out + size_t(core.outputWidth) * core.outputHeight * 4);
        probes.push_back(run.probeOutput);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
    EXPECT_EQ(probes[0], probes[1]);
    EXPECT_EQ(probes[0], probes[2]);
}

// A task processor that runs a solve's tasks on the solver's command thread,
// and holds them there while closed: a solve that takes as long as the test
// wants.
struct GatedTasks : TaskProcessor
{
    void Release() override { delete this; }
    void Init() override {}
    void Shutdown() override {}
    int GetNumThreads() const override { return 1; }
    void Run(TaskDescriptor* tasks, const wchar_t*) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            --waiting;
        }
        while (tasks[0].m_Worker->DoNextTask(tasks[0].m_ThreadIndex))
        {
        }
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Returns once a solve is held.
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return waiting > 0; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;
};

std::vector<uint8_t> Output(const CpuSystem& system, const RadSystemCore& core)
{
    const uint8_t* out = system.GetOutputPointer(ENLIGHTEN_OUTPUT_IRRADIANCE);
    return std::vector<uint8_t>(out, out + size_t(core.outputWidth) * core.outputHeight * 4);
}

// The solve runs beside the host's frames: an update queues it and returns
// while it runs; the frames that come meanwhile show the last finished output
// (the system's texels and the probes never change under them) and queue no
// second solve; the update after it has ended publishes it.
TEST(EnlightenSolver, FramesGoOnWhileASolveRunsAndTakeItOnceItIsDone)
{
    LogCapture log;
    Scene scene;
    GatedTasks* gate = new GatedTasks();
    SolverRun run(scene, 1, false, 3, nullptr, gate);
    MultithreadCpuUpdateManager& manager = *run.manager;
    const RadSystemCore& core = scene.system.core;
    const std::vector<uint8_t> shown = Output(*run.system, core);
    const std::vector<float> probes = run.probeOutput;
    const uint64_t solves = manager.GetSolveCount();
    EXPECT_FALSE(manager.IsSolving());

    gate->Close();
    manager.Update();
    gate->WaitUntilHeld();
    EXPECT_TRUE(manager.IsSolving());
    for (int frame = 0; frame < 5; ++frame)
    {
        manager.Update();
        EXPECT_EQ(shown, Output(*run.system, core)) << "frame " << frame;
        EXPECT_EQ(probes, run.probeOutput) << "frame " << frame;
        EXPECT_FALSE(run.system->IsUpdatePending(ENLIGHTEN_OUTPUT_IRRADIANCE));
    }
    EXPECT_EQ(solves, manager.GetSolveCount());

    gate->Open();
    // The solve that was held, and no other: the frames queued none.
    manager.FlushCommands();
    EXPECT_EQ(solves + 1, manager.GetSolveCount());
    EXPECT_NE(shown, Output(*run.system, core)) << "three updates in, the lighting still changes";
    EXPECT_NE(probes, run.probeOutput);
    EXPECT_TRUE(run.system->IsUpdatePending(ENLIGHTEN_OUTPUT_IRRADIANCE));
    manager.Update();
    manager.FlushCommands();
    EXPECT_EQ(solves + 2, manager.GetSolveCount());
}

// An albedo record's images are taken when it is queued: the command runs
// after whatever the solver is busy with, and the host goes on rewriting its
// images meanwhile.
TEST(EnlightenSolver, AnAlbedoRecordIsTakenWhenItIsQueued)
{
    LogCapture log;
    Scene scene;
    SolverRun run(scene, 1, false, 1);
    MultithreadCpuUpdateManager& manager = *run.manager;
    // The map the record is read by, as the host sets it.
    run.system->SetAlbedoWorkspace(&scene.system.albedo);
    CommandGate gate;
    manager.EnqueueFunction(gate.Command());
    std::vector<uint8_t> albedo(scene.albedo.size(), 0);
    for (size_t t = 0; t < albedo.size(); t += 4)
        albedo[t] = albedo[t + 1] = albedo[t + 2] = 51;  // 0.2 grey
    const SystemAlbedoData record = {0, albedo.data(), nullptr, 1.0f};
    manager.EnqueueSetObjectParameter(run.system->GetId(), &BaseSystem::SetAlbedoData, record);
    // Rewritten before the command runs.
    std::fill(albedo.begin(), albedo.end(), uint8_t(255));
    gate.Open();
    manager.FlushCommands();
    const std::vector<float>& clusters = run.system->GetClusterAlbedo();
    ASSERT_FALSE(clusters.empty());
    for (float value : clusters)
        EXPECT_NEAR(0.2f, value, 1e-6f);
}

TEST(EnlightenSolver, RgbmRoundTripsWithinItsStep)
{
    const float values[][3] = {{0, 0, 0}, {0.01f, 0.5f, 0.2f}, {1, 1, 1}, {4.9f, 0.1f, 2}, {9, 9, 9}};
    for (const auto& v : values)
    {
        uint8_t rgbm[4];
        EncodeRgbm(v, rgbm);
        float back[3];
        DecodeRgbm(rgbm, back);
        float multiplier = rgbm[3] / 255.0f * kRgbmRange;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], std::min(v[k], kRgbmRange), multiplier / 255.0f * 0.5f + 1e-6f);
    }
}

int CountWorkerThreads()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir))
    {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "EnlightenWorker")
            ++count;
    }
    closedir(dir);
    return count;
}

// Threads name themselves once they run: wait for that, within a bound.
// A joined thread's entry can stay listed for a moment after the join
// returns (the kernel wakes the joiner before it takes the task away), so
// counts are waited for, not read once.
int WaitForWorkerThreads(int expected)
{
    for (int i = 0; i < 2000 && CountWorkerThreads() != expected; ++i)
        usleep(5000);
    return CountWorkerThreads();
}

struct StopAfterOne : IStopQuery
{
    bool ShouldStop() override { return true; }
};

TEST(HLRTThreadGroup, StartsNamedWorkersRunsTasksAndJoinsThem)
{
    LogCapture log;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(WaitForWorkerThreads(0), 0);
    group->ExitThreads();  // never started: nothing to do
    group->Init();
    EXPECT_EQ(log.Console().find("Setting up 3 worker threads for Enlighten.\n"), log.Console().rfind("Setting up"));
    // A stop query that answers yes after the first task ends that worker's run.
    std::atomic<int> ran{0};
    MultithreadCpuWorkerCommon worker;
    worker.Begin(10, [&](size_t, int) { ran.fetch_add(1); });
    StopAfterOne stop;
    TaskDescriptor tasks[3] = {{&worker, &stop, 0}, {&worker, &stop, 1}, {&worker, &stop, 2}};
    group->Run(tasks, L"test");
    EXPECT_EQ(ran.load(), 3);
    // Without a stop query the workers drain the rest.
    TaskDescriptor all[3] = {{&worker, nullptr, 0}, {&worker, nullptr, 1}, {&worker, nullptr, 2}};
    group->Run(all, L"test");
    EXPECT_EQ(ran.load(), 10);
    size_t priorities = 0;
    for (size_t at = log.Console().find("  Thread -> id: "); at != std::string::npos; at = log.Console().find("  Thread -> id: ", at + 1))
        ++priorities;
    EXPECT_EQ(priorities, 3u);
    EXPECT_NE(log.Console().find("-> priority: 1 \n"), std::string::npos);
    // Init again after a shutdown brings the threads back.
    group->Shutdown();
    EXPECT_EQ(WaitForWorkerThreads(0), 0);
    group->Init();
    EXPECT_EQ(WaitForWorkerThreads(3), 3);
    group->Release();
    EXPECT_EQ(WaitForWorkerThreads(0), 0);
}

// A solve's phases go to the workers in one hand-out: on every thread, no
// task of a phase starts before each task of the phases ahead of it has
// finished, an empty phase is passed over, and every task runs once.
TEST(HLRTThreadGroup, PhasesHandedOutTogetherRunInOrder)
{
    LogCapture log;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    group->Init();
    const size_t sizes[4] = {7, 0, 1, 13};
    std::atomic<int> finished[4] = {{0}, {0}, {0}, {0}};
    std::atomic<int> early{0};
    std::vector<std::atomic<int>> runs(21);
    std::vector<MultithreadCpuWorkerCommon::Phase> phases;
    size_t first = 0;
    for (int p = 0; p < 4; ++p)
    {
        phases.push_back({sizes[p], [&, p, first](size_t task, int) {
                              for (int q = 0; q < p; ++q)
                                  if (finished[q].load() != int(sizes[q]))
                                      early.fetch_add(1);
                              // Long enough for a thread that did not wait to overtake it.
                              for (int spin = 0; spin < 200; ++spin)
                                  std::this_thread::yield();
                              runs[first + task].fetch_add(1);
                              finished[p].fetch_add(1);
                          }});
        first += sizes[p];
    }
    MultithreadCpuWorkerCommon worker;
    worker.Begin(std::move(phases));
    TaskDescriptor all[3] = {{&worker, nullptr, 0}, {&worker, nullptr, 1}, {&worker, nullptr, 2}};
    group->Run(all, L"test");
    EXPECT_EQ(early.load(), 0);
    for (size_t t = 0; t < runs.size(); ++t)
        EXPECT_EQ(runs[t].load(), 1) << "task " << t;
    EXPECT_FALSE(worker.DoNextTask(0));
    group->Release();
}

TEST(HLRTThreadGroup, ReleasingTheUpdateManagerJoinsItsWorkers)
{
    LogCapture log;
    Scene scene;
    {
        SolverRun run(scene, 2, false, 2);
        EXPECT_EQ(WaitForWorkerThreads(2), 2);
    }
    EXPECT_EQ(WaitForWorkerThreads(0), 0);
}
}  // namespace
