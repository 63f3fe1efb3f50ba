// Preload-manager jobs that load objects by instance ID on the loading thread
// and integrate them on the main thread a few milliseconds per frame: the base
// of every load, the load of Resources assets by path, and the unused-asset
// unload.
#pragma once

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/PreloadManager.h"

class Object;
class TimeSliceAwakeFromLoadQueue;
struct LoadProgress;

// Classes whose objects awake on their own (nothing else awakes with them), so
// they are integrated while a load still runs: materials, sprites, animation
// clips, textures, meshes and what derives from them.
bool IsTimeslicableAsset(int classID);

// The progress callback of a load: textures, meshes and animation clips go to
// the time-sliced queue (the user data) as soon as they are read.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object* object, void* timeSliceQueue);

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int milliseconds) override;
    void IntegrateMainThread() override;

    // Done without being queued: progress 1, performed, then done.
    void SetNoWorkToDo();

    // Filled before the job is queued; the loading thread owns it afterwards.
    dynamic_array<int>& GetInstanceIDs() { return m_InstanceIDs; }

protected:
    // The progress record of a load of total objects: this job's progress up to
    // 0.9, with the time-sliced queue's callback.
    void InitializeLoadProgress(LoadProgress& progress, int total);
    TimeSliceAwakeFromLoadQueue& GetTimeSliceQueue() { return *m_TimeSliceQueue; }
    // Once the job is complete, the queue's blocks are given back.
    void FreeTimeSliceQueue();

    dynamic_array<int> m_InstanceIDs;

private:
    TimeSliceAwakeFromLoadQueue* m_TimeSliceQueue;
};

class LoadResourceOperation : public LoadOperation
{
public:
    // The asynchronous load of the Resources entries under the path (every
    // entry for an empty path) with their dependencies. The caller gets one
    // reference; a path with no entries gives a job that is done at once.
    static LoadResourceOperation* LoadResource(const std::string& path);
};

// Unloads the serialized files nothing needs on the loading thread, then
// destroys the assets nothing references on the main thread. The loading
// thread takes no further job until the main thread has done so.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeScriptReferences);

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowParallelExecution() override { return false; }

private:
    bool m_IncludeScriptReferences;
};

// Already queued; the caller gets one reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptReferences);
// Queues the unload and waits for every job.
void UnloadUnusedAssetsImmediate(bool includeScriptReferences);
