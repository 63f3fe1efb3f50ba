/*
 * Times the realtime GI solver and the loading of its data beside anchors in plain code. A Solver
 * precomputes the open room, hands it to an update manager with one light, and then asks for a
 * full solve in each Step. Files writes one system's data to a temporary folder, which one
 * benchmark loads through the data store and another reads with fread. This setup runs before the
 * timed loops.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "External/Enlighten/EnlightenPrecompute.h"
#include "External/Enlighten/EnlightenSolver.h"
#include "Benchmarks/GI/GIBenchmarkScenes.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"

namespace
{
using namespace Enlighten;

// The kit's own update manager, whose systems keep their outputs themselves.
MultithreadCpuUpdateManager* CreateKitManager(const UpdateManagerProperties& properties)
{
    // The memory comes from Geo::AlignedMalloc, so the object is given back with Release; a plain
    // delete would go to another allocator.
    return new (Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 16)) MultithreadCpuUpdateManager(properties);
}

struct Solver
{
    // Declared before the manager, which gets pointers into it: members are destroyed in reverse
    // order, so the manager is released while these blocks still exist.
    PrecomputedSystem system;
    std::unique_ptr<MultithreadCpuUpdateManager, void (*)(MultithreadCpuUpdateManager*)> manager{nullptr, [](MultithreadCpuUpdateManager* m) { m->Release(); }};

    Solver(int n, int workers) : system(PrecomputeSystem(Geo::GeoGuid{1, 2}, OpenRoom(n), {}))
    {
        manager.reset(CreateKitManager(MakeUpdateManagerProperties(nullptr, HLRTThreadGroup::Create(workers))));
        CpuSystem* s = manager->AllocateSystem(&system.core, &system.workspace,
                                               reinterpret_cast<const PrecomputedVisibilityData*>(system.visibility.data()), 1);
        manager->EnqueueAddSystem(s);
        InputLight light = {};
        // The light stands at (0, 1, 0), the middle of a room spanning -1 to 1 in x and z and 0 to
        // 2 in y. The farthest corner is about 1.73 away, inside the radius of 5.
        light.m_Type = LIGHT_TYPE_POINT_LIGHT;
        light.m_Enabled = 1;
        light.m_Position[1] = 1.0f;
        light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.0f;
        light.m_Radius = 5.0f;
        manager->EnqueueUpdateLight(Geo::GeoGuid{3, 3}, light, true, false, 0, 1);
        // Every update solves and writes, as while lighting changes.
        manager->EnqueueSetAllUpdateCounters(-1);
        manager->Update();
        manager->FlushCommands();
    }
    void Step()
    {
        manager->EnqueueSetDoFullSolveNextFrame();
        manager->Update();
        manager->FlushCommands();
    }
};

// The kit's update of a 64-cluster system: command thread round trip, the
// Jacobi step over its form factors and the RGBM output.
void BM_SolverUpdate64Clusters(benchmark::State& state)
{
    Solver solver(4, 1);
    for (auto _ : state)
        solver.Step();
}
BENCHMARK(BM_SolverUpdate64Clusters);

// Anchor: the same Jacobi step as a plain loop over the dense form-factor matrix.
void BM_PlainJacobiStep64Clusters(benchmark::State& state)
{
    PrecomputedSystem system = PrecomputeSystem(Geo::GeoGuid{1, 2}, OpenRoom(4), {});
    int n = system.core.numClusters;
    // F is stored row by row: the factor of row i for cluster j sits at i * n + j, and pairs
    // without an entry stay 0.
    std::vector<float> F(size_t(n) * n, 0.0f), B(size_t(n) * 3, 0.1f), next(size_t(n) * 3), D(size_t(n) * 3, 0.5f), rho(size_t(n) * 3, 0.5f);
    for (int i = 0; i < n; ++i)
        for (int f = system.core.rowStart[i]; f < system.core.rowStart[i + 1]; ++f)
            F[size_t(i) * n + system.core.formFactors[f].target] = system.core.formFactors[f].value;
    for (auto _ : state)
    {
        // Reads B and writes next, so no value of this step feeds another. With rho and D at 0.5,
        // a gathered sum of 0.1 gives 0.5 * (0.5 + 0.1) = 0.3.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
            {
                float sum = 0;
                for (int j = 0; j < n; ++j)
                    sum += F[size_t(i) * n + j] * B[size_t(j) * 3 + k];
                next[size_t(i) * 3 + k] = rho[size_t(i) * 3 + k] * (D[size_t(i) * 3 + k] + sum);
            }
        // The result becomes the next step's input without a copy; the old values left in next are
        // all overwritten.
        B.swap(next);
        benchmark::DoNotOptimize(B.data());
    }
}
BENCHMARK(BM_PlainJacobiStep64Clusters);

void BM_SolverUpdateWorkers(benchmark::State& state)
{
    Solver solver(10, int(state.range(0)));
    for (auto _ : state)
        solver.Step();
}
BENCHMARK(BM_SolverUpdateWorkers)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {1, 2, 4}); })->UseRealTime();

struct Files
{
    std::string folder;
    Hash128 hash;
    std::vector<std::string> paths;
    Files()
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/vezod-gi-bench-XXXXXX";
        folder = mkdtemp(pattern);
        for (int i = 0; i < 16; ++i)
            hash.hashData.bytes[i] = uint8_t(i * 13 + 7);
        WriteSystemFiles(folder, hash, PrecomputeSystem(Geo::GeoGuid{1, 2}, OpenRoom(8), {}));
        paths = {GetHashedDataPath<InputWorkspace>(hash, -1), GetHashedDataPath<PrecomputedVisibilityData>(hash, -1),
                 GetHashedDataPath<RadSystemCore>(hash, -1), GetHashedDataPath<TextureAlbedoWorkspaceMaterialData>(hash, -1),
                 GetHashedDataPath<RadiosityNormalTexture>(hash, -1), GetHashedDataPath<ChartMask>(hash, -1)};
    }
    ~Files()
    {
        for (const std::string& p : paths)
            remove((folder + "/" + p).c_str());
        // The first two characters of a path name its subfolder. remove takes a folder only when
        // it is empty, hence files first, then the subfolder, then the folder.
        remove((folder + "/" + paths[0].substr(0, 2)).c_str());
        remove(folder.c_str());
    }
};

// Loading a system's six GI files into the store.
void BM_LoadSystemFiles(benchmark::State& state)
{
    Files files;
    for (auto _ : state)
    {
        // Built anew in each iteration, so that every pass loads from an empty store; its
        // destruction is timed too.
        RadiosityDataManager store;
        store.AddInputWorkspace(files.folder, files.hash);
        store.AddVisibilityData(files.folder, files.hash);
        store.AddRadiosityData(files.folder, files.hash);
        store.AddAlbedoData(files.folder, files.hash);
        store.RemoveSystemCoreData(files.hash);
    }
}
BENCHMARK(BM_LoadSystemFiles);

// Anchor: fread of the same six files' bytes.
void BM_FreadSystemFiles(benchmark::State& state)
{
    Files files;
    std::vector<char> buffer(1 << 22);
    for (auto _ : state)
        for (const std::string& p : files.paths)
        {
            FILE* f = fopen((files.folder + "/" + p).c_str(), "rb");
            size_t n = fread(buffer.data(), 1, buffer.size(), f);
            benchmark::DoNotOptimize(n);
            fclose(f);
        }
}
BENCHMARK(BM_FreadSystemFiles);
}  // namespace
