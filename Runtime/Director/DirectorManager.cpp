/*
 * Turns registered controllers into per-stage job arrays and works through them once per stage.
 * Registration copies a controller's players, roots, output indices and topology hashes into one
 * clock list, one prepare list and the process groups of the stages its players ask for; removal
 * takes them out again. Stops, insertions and destructions are queued on static stacks, and the
 * start of a stage empties those queues before a prepare job is scheduled, so workers meet arrays
 * that hold still. Advancing time and preparing both fan out to jobs and wait on a fence before
 * the arrays may change. The script-method table at the centre gives classes small 1-based indices
 * and lives until the scripting resources are released.
 */
#include "Runtime/Director/DirectorManager.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"

ConnectionPool DirectorManager::m_ConnectionPool;
std::atomic<int> DirectorManager::m_NextUniqueId{0};
// The four clock steps are plain floats: the main thread writes them before it schedules the tick
// jobs, and the workers just read them until the fence completes.
float DirectorManager::m_DeltaTime = 0.0f;
float DirectorManager::m_FixedDeltaTime = 0.0f;
float DirectorManager::m_DspTime = 0.0f;
float DirectorManager::m_UnscaledDeltaTime = 0.0f;
// The three queues carry heap nodes made by PushNode. Anything left in them is handled by the next
// drain, at the latest in the manager's destructor for the controllers and playables it releases.
AtomicStack DirectorManager::m_PlayableControllersScheduledForRemoval;
AtomicStack DirectorManager::m_PlayablesBeingRemoved;
AtomicStack DirectorManager::m_PlayablesBeingAdded;

namespace
{
DirectorManager* gDirectorManager = nullptr;

void CreateDirectorManager(void*)
{
    gDirectorManager = VEZOD_NEW(DirectorManager, kMemDirector)();
}

void DestroyDirectorManager(void*)
{
    VEZOD_DELETE(gDirectorManager, kMemDirector);
}

RegisterRuntimeInitializeAndCleanup s_DirectorManagerRegistration(CreateDirectorManager, DestroyDirectorManager, 0);

// Wraps the item in a node of its own instead of linking the item itself, so one item can sit in a
// queue twice or in two queues at once. Ownership of the node passes to PopNode; the item's does
// not change.
void PushNode(AtomicStack& stack, void* item)
{
    AtomicNode* node = VEZOD_NEW(AtomicNode, kMemDirector)();
    node->m_Next = nullptr;
    node->data[0] = item;
    node->data[1] = node->data[2] = nullptr;
    stack.Push(node);
}

// Pops one queued item; the node is freed here.
bool PopNode(AtomicStack& stack, void*& item)
{
    // An empty stack gives null; the caller's item is then left untouched and the false result
    // ends its drain loop.
    AtomicNode* node = stack.Pop();
    if (node == nullptr)
        return false;
    item = node->data[0];
    VEZOD_DELETE(node, kMemDirector);
    return true;
}

// Removes every match in one pass without keeping the order. Removing A from [A, B, A, C] gives
// [C, B, A] and then [C, B].
template<class T, class Pred>
void SwapRemoveIf(dynamic_array<T>& array, Pred pred)
{
    for (size_t i = 0; i < array.size();)
    {
        if (pred(array[i]))
        {
            // The last element fills the hole and i stays where it is, because the element just
            // moved in has not been tested yet. When the match is itself the last element, it is
            // copied onto itself and popped.
            array[i] = array.back();
            array.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

// Stops at the first match, so a duplicate further on stays in the array. The result tells the
// caller whether there was a match at all.
template<class T, class Pred>
bool SwapRemoveFirst(dynamic_array<T>& array, Pred pred)
{
    for (size_t i = 0; i < array.size(); ++i)
    {
        if (pred(array[i]))
        {
            array[i] = array.back();
            array.pop_back();
            return true;
        }
    }
    return false;
}

// Cuts the link from the managed object to its native node, so that script code still holding the
// object finds a null pointer and not the address of a deleted node. A node without a script
// instance needs nothing.
void ClearManagedPointer(Playable* playable)
{
    if (MonoObject* instance = playable->GetScriptInstanceField())
        Bindings::SetIntPtrFieldOf(instance, nullptr);
}

void DidDestroyWorld()
{
    if (gDirectorManager != nullptr)
        gDirectorManager->ReleaseResourcesCreatedViaScripting();
}

void ExitPlayMode()
{
    if (gDirectorManager != nullptr)
        gDirectorManager->ReleaseResourcesCreatedViaScripting();
}

void ExecuteStageHook(DirectorStage stage)
{
    if (gDirectorManager != nullptr)
        gDirectorManager->ExecuteStage(stage);
}

// What a prepare job receives as user data. It lives on ExecuteStage's stack, so the fence must
// complete before that function returns. The flag array runs parallel to the jobs: a worker writes
// just the byte at its own index, which is why no lock is needed.
struct StageJobs
{
    DirectorManager* manager;
    dynamic_array<DirectorJob>* jobs;
    dynamic_array<uint8_t>* needsMainThread;
};
}  // namespace

// For callers that run between creation and cleanup; the assertion catches a call outside that
// span. Code that may run earlier or later uses the pointer version and tests it.
DirectorManager& GetDirectorManager()
{
    assert(gDirectorManager != nullptr);
    return *gDirectorManager;
}

DirectorManager* GetDirectorManagerPtr()
{
    return gDirectorManager;
}

// ---------------------------------------------------------------------------
// Set-up and tear-down

DirectorManager::DirectorManager()
    : m_AdvanceTimeJobs(kMemDynamicArray), m_FixedAdvanceTimeJobs(kMemDynamicArray), m_ScriptMethods(kMemDynamicArray),
      m_Playables(kMemDynamicArray), m_NeedsMainThread(kMemDynamicArray)
{
    InitializeClass();
}

// Connects the manager to the player loop and to the two events that end a world or play mode. The
// pool is reset here, before graphs exist, because InitializePool requires that no list is handed
// out. Unique IDs start over too.
void DirectorManager::InitializeClass()
{
    gPlayerLoopCallbacks.DirectorAdvanceTime = &DirectorAdvanceTime;
    gPlayerLoopCallbacks.DirectorFixedAdvanceTime = &DirectorFixedAdvanceTime;
    gPlayerLoopCallbacks.DirectorFixedUpdate = &DirectorFixedUpdate;
    gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics = &DirectorFixedUpdatePostPhysics;
    gPlayerLoopCallbacks.DirectorUpdate = &DirectorUpdate;
    gPlayerLoopCallbacks.DirectorUpdateAnimationBegin = &DirectorUpdateAnimationBegin;
    gPlayerLoopCallbacks.DirectorUpdateAnimationEnd = &DirectorUpdateAnimationEnd;
    gPlayerLoopCallbacks.DirectorLateUpdate = &DirectorLateUpdate;
    gPlayerLoopCallbacks.DirectorRenderImage = &DirectorRenderImage;
    GlobalCallbacks::Get().didDestroyWorld.Register(&DidDestroyWorld);
    GlobalCallbacks::Get().exitPlayMode.Register(&ExitPlayMode);
    m_ConnectionPool.InitializePool(0, 1.0f);
    m_NextUniqueId = 0;
}

DirectorManager::~DirectorManager()
{
    // Controllers go first, since taking them out needs the job arrays and deletes the destroyed
    // ones. Script nodes follow, and the pool comes last because ClearUnsafe frees just the lists
    // that have been given back.
    StopPlayableControllersScheduledForRemoval();
    ReleaseResourcesCreatedViaScripting();
    m_ConnectionPool.ClearUnsafe();
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&DidDestroyWorld);
    GlobalCallbacks::Get().exitPlayMode.Unregister(&ExitPlayMode);
    PlayerLookCallbacks& hooks = gPlayerLoopCallbacks;
    hooks.DirectorAdvanceTime = hooks.DirectorFixedAdvanceTime = hooks.DirectorFixedUpdate = nullptr;
    hooks.DirectorFixedUpdatePostPhysics = hooks.DirectorUpdate = hooks.DirectorUpdateAnimationBegin = nullptr;
    hooks.DirectorUpdateAnimationEnd = hooks.DirectorLateUpdate = hooks.DirectorRenderImage = nullptr;
}

// Keeps the list DestroyPlayable walks. It covers stopped controllers as well as registered ones,
// as a stopped one still holds its roots and would hand them to AddToManager when played again.
// Removing an unknown controller does nothing, and the order is not kept.
void DirectorManager::TrackController(PlayableController* controller, bool alive)
{
    if (alive)
    {
        m_Controllers.push_back(controller);
        return;
    }
    auto it = std::find(m_Controllers.begin(), m_Controllers.end(), controller);
    if (it != m_Controllers.end())
    {
        *it = m_Controllers.back();
        m_Controllers.pop_back();
    }
}

// ---------------------------------------------------------------------------
// Registration

void DirectorManager::AddToManager(PlayableController* controller)
{
    // The stage is read once and decides both the clock list and the prepare arrays. Just the
    // fixed-update stage uses the fixed clock; the other stages, post-physics included, tick with
    // the frame.
    const DirectorStage stage = controller->GetPrepareStage();
    if (stage == kDirectorStageFixedUpdate)
        m_FixedAdvanceTimeJobs.push_back({controller});
    else
        m_AdvanceTimeJobs.push_back({controller});
    // The four arrays run in parallel: index i describes one output, with its player, port, root
    // and last known topology hash.
    const dynamic_array<DirectorPlayer*>& players = controller->GetPlayers();
    const dynamic_array<Playable*>& roots = controller->GetPlayables();
    const dynamic_array<int>& outputs = controller->GetOutputIndices();
    const dynamic_array<uint64_t>& hashes = controller->GetTopologyHashes();
    dynamic_array<StageDesc> stages(kMemTempAlloc);
    for (size_t i = 0; i < players.size(); ++i)
    {
        // The stored hash is the baseline NoteTopology compares with, so an unchanged graph raises
        // no topology flag on its first prepared frame.
        const DirectorJob job = {controller, players[i], outputs[i], roots[i], hashes[i]};
        if (controller->GetFrameData().m_IsMultithreadable)
            m_PrepareJobs[stage].push_back(job);
        else
            m_MainThreadPrepareJobs[stage].push_back(job);
        stages.clear();
        players[i]->GetStages(stages);
        for (const StageDesc& desc : stages)
        {
            // A stage holds one group per function, so players sharing a function are processed in
            // one call. A group stays after its last job is removed and is found again here by the
            // next registration.
            std::vector<ProcessFrameJobGroup>& groups = m_ProcessGroups[desc.m_Stage];
            ProcessFrameJobGroup* group = nullptr;
            for (auto it = groups.rbegin(); it != groups.rend() && group == nullptr; ++it)
                if (it->m_Function == desc.m_Function)
                    group = &*it;
            if (group == nullptr)
            {
                groups.push_back({desc.m_Function, dynamic_array<DirectorJob>(kMemDynamicArray)});
                group = &groups.back();
            }
            // The hash is 0 because process jobs never pass through NoteTopology, which reads it.
            group->m_Jobs.push_back({controller, players[i], outputs[i], roots[i], 0});
        }
    }
}

// Undoes AddToManager. The clock entry serves as the mark of being registered: a controller in
// neither clock list has no jobs to look for, so a repeated removal ends early.
void DirectorManager::RemoveFromManager(PlayableController* controller)
{
    auto isController = [controller](const AdvanceTimeJob& job) { return job.m_Controller == controller; };
    // Both lists are tried, because the choice between them followed the prepare stage at
    // registration, which may have changed since.
    const bool inFrame = SwapRemoveFirst(m_AdvanceTimeJobs, isController);
    const bool inFixed = SwapRemoveFirst(m_FixedAdvanceTimeJobs, isController);
    if (!inFrame && !inFixed)
        return;
    auto ofController = [controller](const DirectorJob& job) { return job.m_PlayableController == controller; };
    // Every stage's preparation: a stopped controller may change its prepare
    // stage before the removal queue drains, and its jobs sit in the old one.
    for (dynamic_array<DirectorJob>& jobs : m_PrepareJobs)
        SwapRemoveIf(jobs, ofController);
    for (dynamic_array<DirectorJob>& jobs : m_MainThreadPrepareJobs)
        SwapRemoveIf(jobs, ofController);
    for (std::vector<ProcessFrameJobGroup>& groups : m_ProcessGroups)
        for (ProcessFrameJobGroup& group : groups)
            SwapRemoveIf(group.m_Jobs, ofController);
}

void DirectorManager::RemoveFromManager(DirectorPlayer* player)
{
    // Fixed-step controllers of the player too: their jobs would otherwise
    // outlive the player until the next drain.
    dynamic_array<PlayableController*> owned(kMemTempAlloc);
    // The controllers are gathered first and removed afterwards, because removal reorders the very
    // lists this loop walks. A controller counts as the player's own when that player is its
    // single one.
    for (const dynamic_array<AdvanceTimeJob>* list : {&m_AdvanceTimeJobs, &m_FixedAdvanceTimeJobs})
        for (const AdvanceTimeJob& job : *list)
        {
            const dynamic_array<DirectorPlayer*>& players = job.m_Controller->GetPlayers();
            if (players.size() == 1 && players[0] == player)
                owned.push_back(job.m_Controller);
        }
    for (PlayableController* controller : owned)
        RemoveFromManager(controller);
}

void DirectorManager::ScheduleForRemoval(PlayableController* controller)
{
    // Counted before the push: a drain on another thread may pop the node at once, and its
    // decrement must find this entry already counted.
    controller->m_QueuedRemovals.fetch_add(1);
    PushNode(m_PlayableControllersScheduledForRemoval, controller);
}

void DirectorManager::StopPlayableControllersScheduledForRemoval()
{
    void* item = nullptr;
    while (PopNode(m_PlayableControllersScheduledForRemoval, item))
    {
        PlayableController* controller = static_cast<PlayableController*>(item);
        RemoveFromManager(controller);
        // fetch_sub returns the value before the subtraction, so 1 means no other entry is left.
        // With a controller queued twice, the first pop sees 2 and keeps the object, and the
        // second sees 1 and may delete it. Deleting at the first pop would leave the second with a
        // dangling pointer.
        const bool lastQueued = controller->m_QueuedRemovals.fetch_sub(1) == 1;
        if (controller->IsDestroyed())
        {
            if (lastQueued)
                VEZOD_DELETE(controller, kMemDirector);
        }
        else if (controller->IsPlaying() && controller->GetTimeUpdateMode() != kDirectorUpdateModeManual)
        {
            // Stopped and played again before the drain: the new registration
            // was just removed with the old one, so it is made again.
            AddToManager(controller);
        }
    }
}

// ---------------------------------------------------------------------------
// Script playables

void DirectorManager::ScheduleForInsertion(Playable* playable)
{
    PushNode(m_PlayablesBeingAdded, playable);
}

void DirectorManager::ScheduleForDestruction(Playable* playable)
{
    // The managed side is cut off at once, while the node itself lives until the next drain.
    ClearManagedPointer(playable);
    PushNode(m_PlayablesBeingRemoved, playable);
}

// Runs from the drain, when no prepare job is in flight. The pointers are cleared before the node
// is deleted; jobs that had it as root stay registered with a null root.
void DirectorManager::DestroyPlayable(Playable* playable)
{
    // Nothing may follow a pointer to the node once it is gone: its neighbours'
    // ports and the controllers and jobs that hold it as a root forget it.
    playable->DisconnectFromNeighbours();
    for (PlayableController* controller : m_Controllers)
        controller->ForgetPlayable(playable);
    auto forget = [playable](dynamic_array<DirectorJob>& jobs) {
        for (DirectorJob& job : jobs)
            if (job.m_Playable == playable)
                job.m_Playable = nullptr;
    };
    // The node may be a root in several stages at once, as a player can register process functions
    // in more than one, so every array is searched.
    for (int stage = 0; stage < kDirectorStageCount; ++stage)
    {
        forget(m_PrepareJobs[stage]);
        forget(m_MainThreadPrepareJobs[stage]);
        for (ProcessFrameJobGroup& group : m_ProcessGroups[stage])
            forget(group.m_Jobs);
    }
    playable->DeallocateResources();
    VEZOD_DELETE(playable, kMemDirector);
}

void DirectorManager::InsertAndDestroyPendingPlayables()
{
    void* item = nullptr;
    // Insertions come before destructions. A node queued for both in one round must be in
    // m_Playables when it is destroyed, or it would be added afterwards as a pointer to freed
    // memory.
    while (PopNode(m_PlayablesBeingAdded, item))
        m_Playables.push_back(static_cast<Playable*>(item));
    // Destruction may be queued more than once for one node (a release racing
    // the world's end); each node is destroyed once.
    dynamic_array<Playable*> destroyed(kMemTempAlloc);
    while (PopNode(m_PlayablesBeingRemoved, item))
    {
        Playable* playable = static_cast<Playable*>(item);
        // Entries already handled are compared by address alone, since the node behind a repeated
        // one has been deleted. The list is local to one drain.
        if (std::find(destroyed.begin(), destroyed.end(), playable) != destroyed.end())
            continue;
        destroyed.push_back(playable);
        SwapRemoveFirst(m_Playables, [playable](Playable* p) { return p == playable; });
        DestroyPlayable(playable);
    }
}

void DirectorManager::ReleaseResourcesCreatedViaScripting(bool)
{
    // Both containers are cleared together, since the map's values are indices into the table.
    // Nodes hold such indices as well, which is why the nodes are destroyed in this same call.
    m_ScriptMethodIndices.clear();
    m_ScriptMethods.clear();
    // Nodes still waiting for insertion hold indices into the table just
    // cleared: they go with the others.
    void* item = nullptr;
    while (PopNode(m_PlayablesBeingAdded, item))
        m_Playables.push_back(static_cast<Playable*>(item));
    dynamic_array<Playable*> playables(m_Playables);
    for (Playable* playable : playables)
    {
        ClearManagedPointer(playable);
        // A node already waiting for destruction gets a second entry here, which the drain below
        // skips. The drain runs at once, so the nodes are gone when this returns.
        ScheduleForDestruction(playable);
    }
    InsertAndDestroyPendingPlayables();
}

// Gives the 1-based index of the class's method record, or -1 for a null class, for one that
// overrides none of the four methods, or when the table is full. A class is looked up by itself
// first, then by its non-generic parent, under which the result is stored, so classes sharing that
// parent share one record.
int16_t DirectorManager::CacheScriptingMethodsForClass(MonoClass* klass)
{
    if (klass == nullptr)
        return -1;
    auto found = m_ScriptMethodIndices.find(klass);
    if (found != m_ScriptMethodIndices.end())
        return found->second;
    ScriptingManager* scripting = GetScriptingManagerPtr();
    MonoClass* playableClass = scripting != nullptr ? scripting->GetCommonClasses().playable : nullptr;
    MonoClass* parent = Scripting::GetFirstNonGenericParentClass(klass, playableClass);
    if (parent == nullptr)
        parent = klass;
    found = m_ScriptMethodIndices.find(parent);
    if (found != m_ScriptMethodIndices.end())
        return found->second;
    PlayableScriptMethods methods;
    methods.prepareFrame = Scripting::GetOverrideMethodOnly("PrepareFrame", parent, playableClass);
    methods.processFrame = Scripting::GetOverrideMethodOnly("ProcessFrame", parent, playableClass);
    methods.onSetTime = Scripting::GetOverrideMethodOnly("OnSetTime", parent, playableClass);
    methods.onSetPlayState = Scripting::GetOverrideMethodOnly("OnSetPlayState", parent, playableClass);
    const bool overridesAny = !methods.prepareFrame.IsNull() || !methods.processFrame.IsNull() ||
                              !methods.onSetTime.IsNull() || !methods.onSetPlayState.IsNull();
    // 0x7FFF is the largest int16_t. With 32766 records one more still gets index 32767; at 32767
    // the class is treated as overriding nothing. The -1 is stored too, so the four method
    // searches are not repeated for it.
    if (!overridesAny || m_ScriptMethods.size() >= 0x7FFF)
    {
        m_ScriptMethodIndices[parent] = -1;
        return -1;
    }
    m_ScriptMethods.push_back(methods);
    // Taken after the push, so the size is the index: the first record gets 1.
    const int16_t index = static_cast<int16_t>(m_ScriptMethods.size());
    m_ScriptMethodIndices[parent] = index;
    return index;
}

const PlayableScriptMethods* DirectorManager::GetScriptMethods(int index) const
{
    // Rejects 0 and -1 as well as indices past the end. The pointer leads into the array itself,
    // so don't keep it across a call that adds a record or clears the table.
    if (index < 1 || index > static_cast<int>(m_ScriptMethods.size()))
        return nullptr;
    return &m_ScriptMethods[index - 1];
}

int DirectorManager::GenerateUniqueId()
{
    // fetch_add returns the old value, so the first ID after a reset is 1. Being atomic, it gives
    // concurrent callers different IDs.
    return m_NextUniqueId.fetch_add(1) + 1;
}

// ---------------------------------------------------------------------------
// Time

void DirectorManager::AdvanceTimeFunc(void* userData, unsigned index)
{
    PlayableController* controller = static_cast<AdvanceTimeJob*>(userData)[index].m_Controller;
    float delta = 0.0f;
    // The controller's mode picks one of the steps stored by OnAdvanceTime. A mode without a case,
    // such as manual, ticks by 0.
    switch (controller->GetTimeUpdateMode())
    {
        case kDirectorUpdateModeDSPClock: delta = m_DspTime; break;
        case kDirectorUpdateModeGameTime: delta = m_DeltaTime; break;
        case kDirectorUpdateModeUnscaledGameTime: delta = m_UnscaledDeltaTime; break;
        default: break;
    }
    controller->Tick(delta);
}

// Gives every controller in the fixed list the same step, whatever its time update mode.
void DirectorManager::FixedAdvanceTimeFunc(void* userData, unsigned index)
{
    static_cast<AdvanceTimeJob*>(userData)[index].m_Controller->Tick(m_FixedDeltaTime);
}

void DirectorManager::OnAdvanceTime()
{
    // Comes before the early return, so an exhausted bucket is refilled even in a frame where no
    // controller is playing. No graph jobs run at this point.
    m_ConnectionPool.GrowEmptyBuckets();
    if (m_AdvanceTimeJobs.empty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    // The steps are set before the jobs are scheduled, because the workers read them. Without a
    // time manager they are 0, and the controllers still get their tick.
    m_DeltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    m_DspTime = m_DeltaTime;
    m_UnscaledDeltaTime = time != nullptr ? static_cast<float>(time->GetRealtimeDeltaTime()) : 0.0f;
    JobFence fence = {};
    ScheduleJobForEachInternal(fence, &AdvanceTimeFunc, m_AdvanceTimeJobs.data(), static_cast<int>(m_AdvanceTimeJobs.size()),
                               nullptr);
    // The jobs index straight into the list's storage, so it must neither grow nor shrink until
    // this wait is over.
    CompleteFenceInternal(fence);
}

void DirectorManager::OnFixedAdvanceTime()
{
    if (m_FixedAdvanceTimeJobs.empty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    m_FixedDeltaTime = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    JobFence fence = {};
    ScheduleJobForEachInternal(fence, &FixedAdvanceTimeFunc, m_FixedAdvanceTimeJobs.data(),
                               static_cast<int>(m_FixedAdvanceTimeJobs.size()), nullptr);
    CompleteFenceInternal(fence);
}

// ---------------------------------------------------------------------------
// Stages

namespace
{
// After a job's preparation: a changed topology hash flags the frame and tells
// the player.
void NoteTopology(DirectorJob& job, uint64_t hash)
{
    if (hash == job.m_TopologyHash)
        return;
    FrameData& frame = job.m_PlayableController->GetFrameData();
    // The flag goes into the controller's frame data, where the rest of the frame can see it. The
    // player is told directly, possibly on a worker thread, as PrepareFrameFunc also comes through
    // here.
    frame.m_FrameFlags |= FrameData::kTopologyChanged;
    job.m_Player->PostProcessTopologyChangeMultithreaded(frame, job.m_Playable, job.m_OutputIndex);
    // Stored so that one change is reported once. With 7 stored and 9 returned, this frame reports
    // the change; the next frame returning 9 matches and leaves early.
    job.m_TopologyHash = hash;
}
}  // namespace

void DirectorManager::PrepareOnMainThread(DirectorJob& job)
{
    NoteTopology(job, job.m_PlayableController->PrepareFrame(job.m_Playable));
}

void DirectorManager::PrepareFrameFunc(void* userData, unsigned index)
{
    StageJobs& stage = *static_cast<StageJobs*>(userData);
    DirectorJob& job = (*stage.jobs)[index];
    bool multithreadable = true;
    // The flag starts as true and PrepareFrame clears it when it meets a node it cannot prepare on
    // a worker. The job list is not touched from here; the request is noted and acted on after the
    // fence.
    const uint64_t hash = job.m_PlayableController->PrepareFrame(job.m_Playable, &multithreadable, true);
    if (!multithreadable)
        (*stage.needsMainThread)[index] = 1;
    NoteTopology(job, hash);
}

void DirectorManager::MoveToMainThreadPreparation(DirectorStage stage)
{
    // Runs after the fence, on the main thread. The controllers are collected before any job
    // moves, because the flags match the jobs by index and the first swap breaks that match. A
    // controller with several flagged roots is collected once.
    dynamic_array<DirectorJob>& jobs = m_PrepareJobs[stage];
    dynamic_array<PlayableController*> moved(kMemTempAlloc);
    for (size_t i = 0; i < jobs.size(); ++i)
        if (m_NeedsMainThread[i] != 0 && std::find(moved.begin(), moved.end(), jobs[i].m_PlayableController) == moved.end())
            moved.push_back(jobs[i].m_PlayableController);
    for (PlayableController* controller : moved)
    {
        // Stored in the controller, so a later AddToManager puts its jobs straight into the
        // main-thread list as long as the flag stays false.
        controller->GetFrameData().m_IsMultithreadable = false;
        // Marks where the moved jobs begin. With 3 jobs already listed and 2 moved, just entries 3
        // and 4 are prepared below; the first 3 had their turn in ExecuteStage.
        const size_t firstMoved = m_MainThreadPrepareJobs[stage].size();
        for (size_t i = 0; i < jobs.size();)
        {
            // All the controller's jobs in this stage move, not just the flagged ones, so one
            // graph is not split between workers and the main thread.
            if (jobs[i].m_PlayableController == controller)
            {
                m_MainThreadPrepareJobs[stage].push_back(jobs[i]);
                jobs[i] = jobs.back();
                jobs.pop_back();
            }
            else
            {
                ++i;
            }
        }
        // The worker skipped the nodes that need the main thread; they are
        // prepared now, in this stage. Native nodes see a second call with the
        // same frame ID, which they ignore.
        for (size_t i = firstMoved; i < m_MainThreadPrepareJobs[stage].size(); ++i)
            PrepareOnMainThread(m_MainThreadPrepareJobs[stage][i]);
    }
}

void DirectorManager::ExecuteStage(DirectorStage stage)
{
    // Removal comes before destruction: a stopped controller's jobs are gone before nodes are
    // deleted, and both finish before workers start reading the arrays.
    StopPlayableControllersScheduledForRemoval();
    InsertAndDestroyPendingPlayables();
    dynamic_array<DirectorJob>& jobs = m_PrepareJobs[stage];
    JobFence fence = {};
    StageJobs stageJobs = {this, &jobs, &m_NeedsMainThread};
    if (!jobs.empty())
    {
        m_NeedsMainThread.resize_initialized(jobs.size(), 0);
        // Clears what the last stage left behind, as the array is shared by the stages and
        // resizing alone does not reset the elements it keeps.
        std::fill(m_NeedsMainThread.begin(), m_NeedsMainThread.end(), 0);
        ScheduleJobForEachInternal(fence, &PrepareFrameFunc, &stageJobs, static_cast<int>(jobs.size()), nullptr);
    }
    // The main thread does its own share while the workers prepare theirs.
    for (DirectorJob& job : m_MainThreadPrepareJobs[stage])
        PrepareOnMainThread(job);
    if (!jobs.empty())
    {
        // Must complete before the flags are read and before jobs are moved out of the array the
        // workers index.
        CompleteFenceInternal(fence);
        MoveToMainThreadPreparation(stage);
    }
    // A stage function may register or stop controllers; it walks a copy of
    // the group's jobs so the arrays it is given stay valid.
    std::vector<ProcessFrameJobGroup>& groups = m_ProcessGroups[stage];
    static_assert(std::is_trivially_copyable<DirectorJob>::value, "the jobs are copied as bytes");
    // Walked by index with the size read anew, because a stage function that registers a
    // controller may add a group and move the vector's storage. A group added that way is still
    // run in this pass.
    for (size_t g = 0; g < groups.size(); ++g)
    {
        // In temporary memory, as bytes: a batch of thousands of jobs is
        // copied every frame.
        dynamic_array<DirectorJob> groupJobs(kMemTempAlloc);
        const dynamic_array<DirectorJob>& stored = groups[g].m_Jobs;
        // When the resize reports failure, the jobs are copied by plain assignment. An empty group
        // copies nothing, so memcpy is never given a null source.
        if (!groupJobs.resize_uninitialized(stored.size()))
            groupJobs = stored;
        else if (!stored.empty())
            memcpy(groupJobs.data(), stored.data(), stored.size() * sizeof(DirectorJob));
        // Called even when the group has no jobs left, so a stage function must accept an empty
        // array. A controller stopped by an earlier function is still in its group here, since
        // removal waits for the next drain unless RemoveFromManager is called directly.
        groups[g].m_Function(groupJobs);
    }
}

// ---------------------------------------------------------------------------
// The player-loop hooks

void DirectorAdvanceTime()
{
    if (gDirectorManager != nullptr)
        gDirectorManager->OnAdvanceTime();
}

void DirectorFixedAdvanceTime()
{
    if (gDirectorManager != nullptr)
        gDirectorManager->OnFixedAdvanceTime();
}

// The order in which the player loop calls these seven hooks is the order of the stages within a
// frame; nothing here enforces it. Each call also drains the queues, so a request made during one
// stage takes effect at the next.
void DirectorFixedUpdate() { ExecuteStageHook(kDirectorStageFixedUpdate); }
void DirectorFixedUpdatePostPhysics() { ExecuteStageHook(kDirectorStageFixedUpdatePostPhysics); }
void DirectorUpdate() { ExecuteStageHook(kDirectorStageUpdate); }
void DirectorUpdateAnimationBegin() { ExecuteStageHook(kDirectorStageAnimationBegin); }
void DirectorUpdateAnimationEnd() { ExecuteStageHook(kDirectorStageAnimationEnd); }
void DirectorLateUpdate() { ExecuteStageHook(kDirectorStageLateUpdate); }
void DirectorRenderImage() { ExecuteStageHook(kDirectorStageRenderImage); }
