// A 50,000-object scene (a scene file of 5,000 game objects with their
// transforms and a shared-assets file of 40,000 assets) loaded in the
// background while the main thread runs frames, against the synchronous load
// of the same two files through the persistent manager on the main thread.
//
// The background run reports, besides objects per second, the longest frame
// of the time-sliced integration (max_slice_ms, against budget_ms, the per-frame
// budget at the loading thread's default priority) and the frame of the single
// completion, in which the scene's game objects awake together (completion_ms).
// Frames follow each other without rendering in between, so the loading thread
// never waits for the main thread. p999_slice_ms is the 99.9th percentile of
// the integration frames; the longest ones are those in which registering an
// integrated object makes the object model's instance-ID map rehash.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Benchmarks/Serialization/BenchAsset.h"
#include "Runtime/Files/File.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/VezodScene.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
const int kGameObjects = 5000;
const int kSharedAssets = 40000;
const int kSceneObjects = 2 * kGameObjects + kSharedAssets;
const char* const kScenePath = "benchlevel";
const char* const kSharedPath = "benchshared.assets";

struct BenchScene
{
    bool ready = false;
    std::string folder;
};

// Writes the objects under the IDs their locals map to in the file, with
// references relative to it (the file is first opened as a placeholder so its
// name space exists), then unloads them.
bool WriteObjects(const std::string& folder, const std::string& name, const std::vector<Object*>& objects, const std::vector<int64_t>& locals)
{
    PersistentManager& manager = GetPersistentManager();
    int fileIndex = manager.InsertPathNameInternal(name, true);
    SerializedFileWriter writer;
    manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(*objects[i], locals[i], kTransferFileReferences);
    manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
    for (size_t i = objects.size(); i-- > 0;)
        UnloadObject(objects[i]);
    return writer.WriteToFile(folder + "/" + name);
}

BenchScene& GetBenchScene()
{
    static BenchScene s_Scene;
    if (s_Scene.ready || !s_Scene.folder.empty())
        return s_Scene;

    s_Scene.folder = StartBenchmarkPersistence("vezod-async-bench");
    if (s_Scene.folder.empty())
        return s_Scene;
    File::SetCurrentDirectory(s_Scene.folder);
    PersistentManager& manager = GetPersistentManager();

    // The shared assets: a chain of references through the file.
    std::vector<Object*> assets;
    std::vector<int64_t> assetLocals;
    for (int i = 1; i <= kSharedAssets; ++i)
    {
        BenchAsset* asset = static_cast<BenchAsset*>(
            Object::Produce(kBenchAssetClassID, manager.GetInstanceIDFromPathAndFileID(kSharedPath, i), kMemBaseObject, kCreateObjectDefault));
        asset->m_Value = i;
        if (i < kSharedAssets)
            asset->m_Next = PPtr<Object>(manager.GetInstanceIDFromPathAndFileID(kSharedPath, i + 1));
        assets.push_back(asset);
        assetLocals.push_back(i);
    }
    // The scene: root game objects, each with its transform.
    std::vector<Object*> sceneObjects;
    std::vector<int64_t> sceneLocals;
    for (int i = 0; i < kGameObjects; ++i)
    {
        int64_t objectLocal = 2 * i + 1, transformLocal = 2 * i + 2;
        Vezod::GameObject* gameObject = static_cast<Vezod::GameObject*>(Object::Produce(
            kGameObjectClassID, manager.GetInstanceIDFromPathAndFileID(kScenePath, objectLocal), kMemBaseObject, kCreateObjectDefault));
        Transform* transform = static_cast<Transform*>(Object::Produce(
            kTransformClassID, manager.GetInstanceIDFromPathAndFileID(kScenePath, transformLocal), kMemBaseObject, kCreateObjectDefault));
        gameObject->SetSelfActiveInternal(true);
        Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
        sceneObjects.push_back(gameObject);
        sceneObjects.push_back(transform);
        sceneLocals.push_back(objectLocal);
        sceneLocals.push_back(transformLocal);
    }
    s_Scene.ready = WriteObjects(s_Scene.folder, kSharedPath, assets, assetLocals) &&
                    WriteObjects(s_Scene.folder, kScenePath, sceneObjects, sceneLocals);
    manager.UnloadStreams();
    return s_Scene;
}

std::set<int> LoadedIDs()
{
    std::set<int> ids;
    for (const auto& entry : *GetInstanceIDMap())
        ids.insert(entry.first);
    return ids;
}

size_t CountLoadedSince(const std::set<int>& before)
{
    size_t count = 0;
    for (const auto& entry : *GetInstanceIDMap())
        count += before.count(entry.first) == 0 ? 1 : 0;
    return count;
}

// Destroys what the last load brought in and forgets the files, so every
// iteration starts cold in the managers (the bytes stay in the page cache).
void UnloadEverythingSince(const std::set<int>& before)
{
    std::vector<int> created;
    for (const auto& entry : *GetInstanceIDMap())
    {
        if (before.count(entry.first) == 0)
            created.push_back(entry.first);
    }
    for (int instanceID : created)
    {
        Object* object = Object::IDToPointer(instanceID);
        // Unloaded, not destroyed: a destroyed persistent object would be gone
        // from its file for the next iteration.
        if (object != nullptr && object->Is<Vezod::GameObject>())
            UnloadGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
    }
    WaitForBatchDeleteToFinish();
    for (int instanceID : created)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            UnloadObject(object);
    }
    GetPersistentManager().UnloadStreams();
    if (SceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
}

// Untimed: checks that the whole scene came in, then unloads it. False (the run
// marked failed) when objects are missing.
bool FinishIteration(benchmark::State& state, const std::set<int>& before)
{
    state.PauseTiming();
    size_t loaded = CountLoadedSince(before);
    UnloadEverythingSince(before);
    if (loaded != static_cast<size_t>(kSceneObjects))
    {
        state.SkipWithError("not every object loaded");
        return false;
    }
    state.ResumeTiming();
    return true;
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_SceneLoadInTheBackground(benchmark::State& state)
{
    if (!GetBenchScene().ready)
    {
        state.SkipWithError("could not write the benchmark scene");
        return;
    }
    PreloadManager& preload = GetPreloadManager();
    const double budget = preload.GetTimeSliceTimeout();
    double maxSlice = 0.0, completion = 0.0, frames = 0.0;
    std::vector<double> slices;
    for (auto _ : state)
    {
        std::set<int> before = LoadedIDs();
        // Additive: a single-mode load would also queue the unused-asset unload.
        AsyncOperation* load = GetSceneManager().LoadSceneAsync(kScenePath, kSharedPath, 1, SceneManager::kLoadSceneAdditive, false, nullptr);
        if (load == nullptr)
        {
            state.SkipWithError("no scene loader");
            return;
        }
        while (!load->IsDone())
        {
            auto start = std::chrono::steady_clock::now();
            preload.UpdatePreloading();
            double frame = Milliseconds(std::chrono::steady_clock::now() - start);
            frames += 1.0;
            if (load->IsDone())
            {
                completion = std::max(completion, frame);
            }
            else
            {
                maxSlice = std::max(maxSlice, frame);
                slices.push_back(frame);
            }
        }
        load->Release();
        if (!FinishIteration(state, before))
            return;
    }
    state.SetItemsProcessed(state.iterations() * kSceneObjects);
    // The budget is checked before each object, in whole milliseconds: a frame
    // may pass it by up to a millisecond and one object. Longer frames are the
    // scheduler's (the main thread preempted) or a blocked lock.
    std::sort(slices.begin(), slices.end());
    size_t over = slices.end() - std::upper_bound(slices.begin(), slices.end(), budget + 1.0);
    state.counters["max_slice_ms"] = maxSlice;
    state.counters["p999_slice_ms"] = slices.empty() ? 0.0 : slices[std::min(slices.size() - 1, slices.size() * 999 / 1000)];
    state.counters["slices_over_budget"] = benchmark::Counter(static_cast<double>(over), benchmark::Counter::kAvgIterations);
    state.counters["completion_ms"] = completion;
    state.counters["budget_ms"] = budget;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneLoadInTheBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same two files loaded completely on the main thread.
void BM_SceneFilesLoadedSynchronously(benchmark::State& state)
{
    if (!GetBenchScene().ready)
    {
        state.SkipWithError("could not write the benchmark scene");
        return;
    }
    PersistentManager& manager = GetPersistentManager();
    for (auto _ : state)
    {
        std::set<int> before = LoadedIDs();
        if (manager.LoadFileCompletely(kSharedPath) != 0 || manager.LoadFileCompletely(kScenePath) != 0)
        {
            state.SkipWithError("the files did not open");
            return;
        }
        if (!FinishIteration(state, before))
            return;
    }
    state.SetItemsProcessed(state.iterations() * kSceneObjects);
}
BENCHMARK(BM_SceneFilesLoadedSynchronously)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
