// A frame with realtime GI on against the same frame with it off: the rest of
// the frame is a fixed piece of main-thread work (hashing 16 MB), and with GI
// on the frame also runs the GI runtime manager's update over a room of 4,096
// clusters (12.6 million form factors) whose point light moves every frame,
// so that every solve has new lighting to work out. The solve runs on the
// solver's own thread (one worker, as the default CPU usage gives four
// processors): the frame only queues it and takes what the last finished
// solve published. The time is the frame's wall time; the counter
// solves_per_frame tells how many solves finished per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/GI/GIBenchmarkScenes.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int kClustersPerSide = 32;
constexpr size_t kFrameWorkBytes = 16u << 20;

struct FrameScene
{
    bool ready = false;
    std::unique_ptr<EnlightenRuntimeManager> on, off;
    Transform* lamp = nullptr;
    std::vector<uint8_t> work = std::vector<uint8_t>(kFrameWorkBytes, 7);
    uint64_t hash = 0;

    FrameScene()
    {
        StartBenchmarkEngine();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        const Geo::GeoGuid guid{0x51, 0x52};
        const Enlighten::PrecomputedSystem system = Enlighten::PrecomputeSystem(guid, OpenRoom(kClustersPerSide), {});
        char pattern[] = "/tmp/vezod-gi-frame-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        const Hash128 data = GuidToHash128(Geo::GeoGuid{0x61, 0x62});
        if (!WriteSystemFiles(folder, data, system))
            return;
        EnlightenSceneMapping mapping;
        LightmapSettings& settings = MapOneSystem(mapping, 256, guid, data, 0);
        mapping.BuildRemapTables();
        settings.SetEnlightenSceneMapping(mapping);
        Vezod::GameObject* owner = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        Light* light = static_cast<Light*>(owner->QueryComponentImplementation(kLightClassID));
        light->SetType(kLightPoint);
        light->SetRange(6.0f);
        lamp = static_cast<Transform*>(owner->QueryComponentTransform());
        lamp->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
        on.reset(new EnlightenRuntimeManager(4));
        on->SyncRuntimeData(folder);
        // Never given data: its update returns at once, as with realtime GI off.
        off.reset(new EnlightenRuntimeManager(4));
        // A few solves to start from, without the synchronous mode (whose
        // counters would end the system's updates).
        for (int frame = 0; frame < 3; ++frame)
        {
            on->Update();
            on->GetUpdateManager()->FlushCommands();
        }
        ready = on->GetLoadedSystems().size() == 1;
    }

    // The rest of the frame.
    void FrameWork()
    {
        uint64_t a = hash, b = 0;
        SpookyHash::Hash128(work.data(), work.size(), &a, &b);
        hash = a ^ b;
        benchmark::DoNotOptimize(hash);
    }
};

FrameScene& Scene()
{
    static FrameScene* s_Scene = new FrameScene();
    return *s_Scene;
}

void BM_Frame_Anchor_RealtimeGIOff(benchmark::State& state)
{
    FrameScene& scene = Scene();
    for (auto _ : state)
    {
        scene.FrameWork();
        scene.off->Update();
    }
}
BENCHMARK(BM_Frame_Anchor_RealtimeGIOff)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FrameWithRealtimeGI(benchmark::State& state)
{
    FrameScene& scene = Scene();
    if (!scene.ready)
    {
        state.SkipWithError("the room did not load");
        return;
    }
    const uint64_t before = scene.on->GetUpdateManager()->GetSolveCount();
    int frame = 0;
    for (auto _ : state)
    {
        scene.lamp->SetPosition(Vector3f(0.5f * float(frame % 7) / 7.0f - 0.25f, 1.0f, 0.0f));
        ++frame;
        scene.FrameWork();
        scene.on->Update();
    }
    state.counters["solves_per_frame"] = double(scene.on->GetUpdateManager()->GetSolveCount() - before) / double(state.iterations());
}
BENCHMARK(BM_FrameWithRealtimeGI)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace
