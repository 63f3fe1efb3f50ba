/*
 * Keeps the clock of a played graph, records which roots feed which players, and enters or leaves
 * the director manager's update. Bind fills parallel arrays and walks the graph once; Play
 * registers the controller unless its mode is manual; Tick then advances the time that
 * PrepareFrame hands to the graph walk. Stop and Destroy do not unregister a playing controller on
 * the spot but queue it for removal. The user object is held through a GC handle that the
 * controller owns.
 */
#include "Runtime/Director/PlayableController.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

PlayableController::PlayableController()
    : m_TimeUpdateMode(kDirectorUpdateModeDSPClock), m_Players(kMemDynamicArray), m_Playables(kMemDynamicArray),
      m_TopologyHashes(kMemDynamicArray), m_OutputIndices(kMemDynamicArray), m_PrepareStage(kDirectorStageUpdate),
      m_IsPlaying(false), m_IsDestroyed(false), m_UserDataHandle(0)
{
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->TrackController(this, true);
}

// Destroy zeroes the handle after freeing it, so the handle is not freed a second time here.
PlayableController::~PlayableController()
{
    if (m_UserDataHandle != 0)
        scripting_gchandle_free(m_UserDataHandle);
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->TrackController(this, false);
}

// Each successful call adds one entry to all four arrays, so one index names a player, its root,
// its output and its hash. A null root or player is logged and adds nothing.
void PlayableController::Bind(Playable* root, DirectorPlayer* player, int outputPort, MonoObject* userObject)
{
    if (root == nullptr)
    {
        ErrorString("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        ErrorString("The player you are trying to bind is null.");
        return;
    }
    Playable::Connect(root, kPlayerSentinel, -1, -1);
    m_Players.push_back(player);
    // A negative port selects the last output, counted after the connect above: with three
    // outputs, -1 is stored as 2.
    m_OutputIndices.push_back(outputPort < 0 ? root->GetOutputCount() - 1 : outputPort);
    m_Playables.push_back(root);
    m_FrameData.m_FrameID = 0;
    // There is one handle for the whole controller, so the latest Bind decides the user object,
    // and a null one clears it.
    if (m_UserDataHandle != 0)
        scripting_gchandle_free(m_UserDataHandle);
    m_UserDataHandle = userObject != nullptr ? scripting_gchandle_new(userObject) : 0;
    bool multithreadable = true;
    const uint64_t hash = PrepareFrame(root, &multithreadable);
    m_FrameData.m_IsMultithreadable = multithreadable;
    m_TopologyHashes.push_back(hash);
}

void PlayableController::Play()
{
    if (m_IsPlaying)
        return;
    m_FrameData.m_UserData = m_UserDataHandle != 0 ? scripting_gchandle_get_target(m_UserDataHandle) : nullptr;
    if (m_TimeUpdateMode != kDirectorUpdateModeManual)
    {
        // Stopped and played again before the removal queue drained: the old
        // registration is still there and must not be doubled.
        DirectorManager& manager = GetDirectorManager();
        manager.RemoveFromManager(this);
        manager.AddToManager(this);
    }
    m_IsPlaying = true;
}

void PlayableController::Stop()
{
    // A second Stop finds the flag already down and does not queue the controller again.
    if (!m_IsPlaying)
        return;
    GetDirectorManager().ScheduleForRemoval(this);
    m_IsPlaying = false;
}

// After Play, Stop and Destroy in quick succession the controller is no longer playing but may
// still be queued. The removal count then prevents the delete, which would leave a dangling
// pointer in the queue.
void PlayableController::Destroy()
{
    m_IsDestroyed = true;
    if (m_UserDataHandle != 0)
        scripting_gchandle_free(m_UserDataHandle);
    m_UserDataHandle = 0;
    m_FrameData.m_UserData = nullptr;
    if (m_IsPlaying)
    {
        GetDirectorManager().ScheduleForRemoval(this);
        m_IsPlaying = false;
        return;
    }
    // Neither playing nor queued: nothing will ever hand it to the manager.
    if (m_QueuedRemovals.load() == 0)
    {
        PlayableController* self = this;
        VEZOD_DELETE(self, kMemDirector);
    }
}

void PlayableController::Tick(float delta)
{
    m_FrameData.m_FrameFlags = 0;
    TimeManager* time = GetTimeManagerPtr();
    m_FrameData.m_TimeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    // The old time is saved before the new one is computed: at time 2.0 a delta of 0.5 gives last
    // time 2.0 and time 2.5. The time scale is only recorded, not applied to the delta.
    m_FrameData.m_LastTime = m_FrameData.m_Time;
    ++m_FrameData.m_FrameID;
    m_FrameData.m_Time = m_FrameData.m_LastTime + static_cast<double>(delta);
}

uint64_t PlayableController::PrepareFrame(Playable* root, bool* isMultithreadable, bool onWorker)
{
    // The traverser lives on the stack and collects the hash and the threading answer of this walk
    // alone, so both are read only after Traverse returns.
    RecursivePlayableTraverser traverser(&Playable::PrepareFrameVisitor, true);
    traverser.m_SkipMainThreadNodes = onWorker;
    traverser.Traverse(m_FrameData, root, nullptr, nullptr, 0, nullptr, 1.0f);
    if (isMultithreadable != nullptr)
        *isMultithreadable = traverser.m_IsMultithreadable;
    return traverser.m_TopologyHash;
}

void PlayableController::GetBindingInfo(dynamic_array<DirectorPlayer*>& players, dynamic_array<Playable*>& playables,
                                        dynamic_array<int>& outputIndices) const
{
    if (&players != &m_Players)
        players = m_Players;
    if (&playables != &m_Playables)
        playables = m_Playables;
    if (&outputIndices != &m_OutputIndices)
        outputIndices = m_OutputIndices;
}

void PlayableController::SetPrepareStage(DirectorStage stage)
{
    if (!m_IsPlaying)
        m_PrepareStage = stage;
}

void PlayableController::SetTimeUpdateMode(DirectorUpdateMode mode)
{
    // Leaves the manager at once instead of through the queue, and before the new mode is stored.
    if (mode == kDirectorUpdateModeManual)
        GetDirectorManager().RemoveFromManager(this);
    m_TimeUpdateMode = mode;
}

// The slot is set to null, not erased, to keep the parallel arrays aligned; readers of the roots
// must expect null. The loop runs on because a root may be bound more than once.
void PlayableController::ForgetPlayable(const Playable* playable)
{
    for (Playable*& root : m_Playables)
        if (root == playable)
            root = nullptr;
}
