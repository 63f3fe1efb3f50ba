// The process-wide driver of all playable graphs. It fills nine hooks of the
// player loop: two advance the clocks of playing controllers, seven execute
// the director stages. Executing a stage drains the queues (controllers to
// remove, playables to insert or destroy), prepares the graphs whose prepare
// stage it is (in jobs where the graph allows it, else on the main thread) and
// calls each stage function once with all the graphs that use it.
//
// Requests from other threads go through lock-free stacks and take effect at
// the next stage; everything else runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Director/ConnectionPool.h"
#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class DirectorPlayer;
class Playable;
class PlayableController;

// The managed methods a script playable class overrides (null when not).
struct PlayableScriptMethods
{
    ScriptingMethodMono prepareFrame;
    ScriptingMethodMono processFrame;
    ScriptingMethodMono onSetTime;
    ScriptingMethodMono onSetPlayState;
};

struct AdvanceTimeJob
{
    PlayableController* m_Controller;
};

struct ProcessFrameJobGroup
{
    DirectorStageFunction m_Function;
    dynamic_array<DirectorJob> m_Jobs;
};

class DirectorManager
{
public:
    DirectorManager();
    virtual ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    virtual void MainThreadCleanup() {}

    // Registration (main thread).
    void AddToManager(PlayableController* controller);
    void RemoveFromManager(PlayableController* controller);
    void RemoveFromManager(DirectorPlayer* player);
    // Any thread.
    void ScheduleForRemoval(PlayableController* controller);
    void StopPlayableControllersScheduledForRemoval();

    // Script playables.
    void ScheduleForInsertion(Playable* playable);
    void ScheduleForDestruction(Playable* playable);
    void InsertAndDestroyPendingPlayables();
    void ReleaseResourcesCreatedViaScripting(bool unused = false);
    int16_t CacheScriptingMethodsForClass(MonoClass* klass);
    // The record at a 1-based index; null outside the table.
    const PlayableScriptMethods* GetScriptMethods(int index) const;
    static int GenerateUniqueId();

    // Frames.
    void OnAdvanceTime();
    void OnFixedAdvanceTime();
    void ExecuteStage(DirectorStage stage);
    void OnEnable() {}
    void OnDisable() {}

    // Every live controller, so a destroyed root is dropped from all of them.
    void TrackController(PlayableController* controller, bool alive);

    // Read by tests and the demonstration tool.
    const dynamic_array<DirectorJob>& GetPrepareJobs(int stage) const { return m_PrepareJobs[stage]; }
    const dynamic_array<DirectorJob>& GetMainThreadPrepareJobs(int stage) const { return m_MainThreadPrepareJobs[stage]; }
    const std::vector<ProcessFrameJobGroup>& GetProcessGroups(int stage) const { return m_ProcessGroups[stage]; }
    const dynamic_array<AdvanceTimeJob>& GetAdvanceTimeJobs() const { return m_AdvanceTimeJobs; }
    const dynamic_array<AdvanceTimeJob>& GetFixedAdvanceTimeJobs() const { return m_FixedAdvanceTimeJobs; }
    const dynamic_array<Playable*>& GetPlayables() const { return m_Playables; }
    size_t GetScriptMethodCacheSize() const { return m_ScriptMethodIndices.size(); }
    size_t GetScriptMethodCount() const { return m_ScriptMethods.size(); }
    size_t GetControllerCount() const { return m_Controllers.size(); }

    static ConnectionPool m_ConnectionPool;
    static std::atomic<int> m_NextUniqueId;
    static float m_DeltaTime;
    static float m_FixedDeltaTime;
    static float m_DspTime;
    static float m_UnscaledDeltaTime;

private:
    void InitializeClass();
    void PrepareOnMainThread(DirectorJob& job);
    static void PrepareFrameFunc(void* userData, unsigned index);
    static void AdvanceTimeFunc(void* userData, unsigned index);
    static void FixedAdvanceTimeFunc(void* userData, unsigned index);
    void MoveToMainThreadPreparation(DirectorStage stage);
    void DestroyPlayable(Playable* playable);

    dynamic_array<DirectorJob> m_PrepareJobs[kDirectorStageCount];
    dynamic_array<DirectorJob> m_MainThreadPrepareJobs[kDirectorStageCount];
    std::vector<ProcessFrameJobGroup> m_ProcessGroups[kDirectorStageCount];
    dynamic_array<AdvanceTimeJob> m_AdvanceTimeJobs;
    dynamic_array<AdvanceTimeJob> m_FixedAdvanceTimeJobs;
    std::map<MonoClass*, int16_t> m_ScriptMethodIndices;
    dynamic_array<PlayableScriptMethods> m_ScriptMethods;
    dynamic_array<Playable*> m_Playables;
    std::vector<PlayableController*> m_Controllers;
    // Set by prepare jobs of graphs that met a node needing the main thread.
    dynamic_array<uint8_t> m_NeedsMainThread;
    DirectorStage m_PreparingStage = kDirectorStageUpdate;

    static AtomicStack m_PlayableControllersScheduledForRemoval;
    static AtomicStack m_PlayablesBeingRemoved;
    static AtomicStack m_PlayablesBeingAdded;
};

DirectorManager& GetDirectorManager();
// Null before runtime initialisation and after cleanup.
DirectorManager* GetDirectorManagerPtr();

// The nine player-loop hooks.
void DirectorAdvanceTime();
void DirectorFixedAdvanceTime();
void DirectorFixedUpdate();
void DirectorFixedUpdatePostPhysics();
void DirectorUpdate();
void DirectorUpdateAnimationBegin();
void DirectorUpdateAnimationEnd();
void DirectorLateUpdate();
void DirectorRenderImage();
