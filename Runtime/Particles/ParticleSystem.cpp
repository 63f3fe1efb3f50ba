/*
 * Controls one particle system: loading, playback, emission on request, culling and teardown.
 * Settings live in the read-only state and the modules, while what changes during playback lives
 * in the state; Simulate passes both through Update0, Update1 and Update2 in that order. The flags
 * playing, stopEmitting and restartPending tell a running, stopping or paused system apart, and
 * Play reads them to decide between a restart and a resume. A listed system may be in use by a
 * job, so code that changes what the job reads calls SyncJobs first. Several setters mark the
 * procedural state as invalid, which keeps the system from being culled and rebuilt later.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
// Only for the stored mesh reference's type name.
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ParticleSystem, kObjectClassFlagsNone)

namespace
{
// The modules are allocated under the system's own memory label, and the destructor has to delete
// them under that same label.
template<class T>
T* NewModule(MemLabelId label)
{
    return VEZOD_NEW(T, label)();
}

void OnTransformChangedMessage(void* receiver, int, MessageData&)
{
    // The receiver is a void pointer to the Object base, so it must become an Object again before
    // the downcast. A direct cast to ParticleSystem would skip any pointer adjustment between the
    // two.
    static_cast<ParticleSystem*>(static_cast<Object*>(receiver))->TransformChanged();
}

void OnDidModifyMeshMessage(void* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(static_cast<Object*>(receiver))->DidModifyMesh();
}

void OnDidDeleteMeshMessage(void* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(static_cast<Object*>(receiver))->DidDeleteMesh();
}

// Without a time manager this gives 0, which still differs from the -1 that lastTransformFrame
// starts with, so the first refresh counts as a new frame.
int CurrentFrameCount()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetFrameCount() : 0;
}

double CurrentTime()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// ComputePrewarmStartParameters takes a remainder by this step and advances its loop with it, so
// the fallback must not be zero.
float FixedDeltaTime()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

uint8_t ColorChannelToByte(float value)
{
    // The negated test sends NaN to 0 as well.
    const float clamped = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Adding a half rounds to the nearest byte instead of down: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}
}  // namespace

void RegisterClass_ParticleSystem()
{
    RegisterInitializeClassCallback(kParticleSystemClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass, nullptr,
                                    &ParticleSystem::CleanupClass);
}

// Forces the timing settings into ranges the rest of the code can divide and loop with. The lower
// limit on the duration matters most: Tick subtracts it to wrap the clock and the prewarm takes
// remainders by it.
void ParticleSystemReadOnlyState::CheckConsistency()
{
    // Negated tests: a NaN duration becomes the shortest, a NaN delay or speed 0.
    if (!(lengthInSec >= 0.1f))
        lengthInSec = 0.1f;
    // Also brings an infinite duration down to a finite one. Floats near 100000 are about 0.008
    // apart, so a step of 0.02 seconds still moves the clock there.
    if (lengthInSec > 100000.0f)
        lengthInSec = 100000.0f;
    if (!(startDelay >= 0.0f))
        startDelay = 0.0f;
    if (!(speed >= 0.0f))
        speed = 0.0f;
}

// A new state is stopped with a restart pending, so the first Play takes the restart path. A
// lastTransformFrame of -1 matches no real frame, and a renderMode of -1 is the value used when
// there is no renderer.
ParticleSystemState::ParticleSystemState()
    : accumulatedDt(0.0f),
      remainingStartDelay(0.0f),
      playing(false),
      restartPending(true),
      stopEmitting(false),
      rayBudget(0),
      raycastCursor(0),
      isSubEmitter(false),
      recordSubEmitterCommands(false),
      supportsProcedural(true),
      proceduralInvalidated(false),
      culled(false),
      firstUpdatePending(true),
      cullTime(0.0),
      numLoops(0),
      lastTransformFrame(-1),
      previousLocalToWorld(Matrix4x4f::identity),
      localToWorld(Matrix4x4f::identity),
      worldToLocal(Matrix4x4f::identity),
      emitterVelocity(0.0f, 0.0f, 0.0f),
      emitterScale(1.0f, 1.0f, 1.0f),
      bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      maxSize(0.0f),
      cycleTime(0.0f),
      renderMode(-1),
      stretchLengthScale(2.0f),
      stretchVelocityScale(0.0f),
      subEmitterData{nullptr, nullptr, nullptr},
      subEmitterCount{0, 0, 0},
      subEmitterCommands(nullptr),
      subEmitterCommandCount(0),
      subEmitterCommandCapacity(0),
      droppedSubEmitterCommands(0),
      windZones(nullptr),
      windZoneCount(0),
      collisionPlanes(nullptr),
      numCollisionPlanes(0),
      emitReplay(kMemParticles),
      newParticleBudget(ParticleSystem::kMaxNewParticlesPerUpdate),
      storageFull(false),
      workBoundReported(false)
{
}

// Advances the cycle clock and ages the recorded sub-emitter commands by the same step. numLoops
// and cycleTime together hold the total time played, which RendererBecameVisible uses to rebuild
// the system.
void ParticleSystemState::Tick(const ParticleSystemReadOnlyState& roState, float dt)
{
    cycleTime += dt;
    for (int i = 0; i < subEmitterCommandCount; ++i)
        subEmitterCommands[i].timeAlive += dt;
    if (roState.looping)
    {
        // Wraps at most once per call and keeps the excess: with a duration of 5, a clock at 4.9
        // and a step of 0.2 it goes to 5.1, then 0.1, and one loop is counted. A clock exactly at
        // 5 wraps on the next step.
        if (cycleTime > roState.lengthInSec)
        {
            cycleTime -= roState.lengthInSec;
            ++numLoops;
        }
    }
    else
        cycleTime = std::min(cycleTime, roState.lengthInSec);
}

// Releases the sub-emitter records and commands, and resets pointers and counts so that a second
// call finds nothing to free. The counts must stay valid until the destructors have run, since
// they say how many records to destroy.
void ParticleSystemState::ClearSubEmitterCommandBuffer()
{
    for (int type = 0; type < 3; ++type)
    {
        // The records hold curves with key storage of their own.
        for (int k = 0; k < subEmitterCount[type]; ++k)
            subEmitterData[type][k].~ParticleSystemSubEmitterData();
        if (subEmitterData[type] != nullptr)
            VEZOD_FREE(kMemTempAlloc, subEmitterData[type]);
        subEmitterData[type] = nullptr;
        subEmitterCount[type] = 0;
    }
    if (subEmitterCommands != nullptr)
        VEZOD_FREE(kMemTempAlloc, subEmitterCommands);
    subEmitterCommands = nullptr;
    subEmitterCommandCount = 0;
    subEmitterCommandCapacity = 0;
}

// Gives the system its own state and modules, which the destructor deletes. An m_ManagerIndex of
// -1 means the system is not in the manager's list; a value of 0 or more is what other methods
// test before they wait for jobs.
ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_ReadOnlyState(VEZOD_NEW(ParticleSystemReadOnlyState, label)()),
      m_State(VEZOD_NEW(ParticleSystemState, label)()),
      m_ShapeModule(this),
      m_SizeModule(NewModule<SizeModule>(label)),
      m_RotationModule(NewModule<RotationModule>(label)),
      m_ColorModule(NewModule<ColorModule>(label)),
      m_UVModule(NewModule<UVModule>(label)),
      m_VelocityModule(NewModule<VelocityModule>(label)),
      m_ForceModule(NewModule<ForceModule>(label)),
      m_ExternalForcesModule(NewModule<ExternalForcesModule>(label)),
      m_ClampVelocityModule(NewModule<ClampVelocityModule>(label)),
      m_SizeBySpeedModule(NewModule<SizeBySpeedModule>(label)),
      m_RotationBySpeedModule(NewModule<RotationBySpeedModule>(label)),
      m_ColorBySpeedModule(NewModule<ColorBySpeedModule>(label)),
      m_CollisionModule(NewModule<CollisionModule>(label)),
      m_SubModule(NewModule<SubModule>(label)),
      m_JobDeltaTime(1.0f),
      m_LastCollisionQuality(0),
      m_RaycastInterval(0),
      m_RaycastCountdown(0),
      m_RayBudget(0),
      m_ManagerIndex(-1),
      m_LastSubStepCount(0),
      m_LastLargestSubStep(0.0f),
      m_LastParticleWork(0)
{
}

ParticleSystem::~ParticleSystem()
{
    // A system still listed may be simulating on a worker right now.
    if (m_ManagerIndex >= 0)
    {
        SyncJobs();
        RemoveFromManager();
    }
    // The buffers hang from the state, so they have to be released before the state itself is
    // deleted.
    m_State->ClearSubEmitterCommandBuffer();
    const MemLabelId label = GetMemoryLabel();
    VEZOD_DELETE(m_State, label);
    VEZOD_DELETE(m_ReadOnlyState, label);
    VEZOD_DELETE(m_SizeModule, label);
    VEZOD_DELETE(m_RotationModule, label);
    VEZOD_DELETE(m_ColorModule, label);
    VEZOD_DELETE(m_UVModule, label);
    VEZOD_DELETE(m_VelocityModule, label);
    VEZOD_DELETE(m_ForceModule, label);
    VEZOD_DELETE(m_ExternalForcesModule, label);
    VEZOD_DELETE(m_ClampVelocityModule, label);
    VEZOD_DELETE(m_SizeBySpeedModule, label);
    VEZOD_DELETE(m_RotationBySpeedModule, label);
    VEZOD_DELETE(m_ColorBySpeedModule, label);
    VEZOD_DELETE(m_CollisionModule, label);
    VEZOD_DELETE(m_SubModule, label);
}

// Creates the shared manager if there is none yet, then connects transform and mesh messages to
// the handlers above. CleanupClass is the counterpart that deletes the manager.
void ParticleSystem::InitializeClass()
{
    if (gParticleSystemManager == nullptr)
        gParticleSystemManager = VEZOD_NEW(ParticleSystemManager, kMemParticles)();
    Vezod::GameObject::RegisterMessageHandler(kParticleSystemClassID, kTransformChanged, OnTransformChangedMessage,
                                              kTransformChanged.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kParticleSystemClassID, kDidModifyMesh, OnDidModifyMeshMessage,
                                              kDidModifyMesh.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kParticleSystemClassID, kDidDeleteMesh, OnDidDeleteMeshMessage,
                                              kDidDeleteMesh.parameterClassId);
}

void ParticleSystem::CleanupClass()
{
    if (gParticleSystemManager != nullptr)
    {
        // Both fences are members of the manager, and the work behind them has to finish before
        // the manager is deleted.
        CompleteFenceInternal(gParticleSystemManager->jobFence);
        CompleteFenceInternal(gParticleSystemManager->collisionJobFence);
        VEZOD_DELETE(gParticleSystemManager, kMemParticles);
    }
}

bool ParticleSystem::HasActiveGameObject() const
{
    const Vezod::GameObject* owner = GetGameObjectPtr();
    return owner != nullptr && owner->IsActive();
}

// Reads the transform into the state and keeps the matrix from before the current frame. With
// recordFrame true the old matrix is saved once per frame: of two moves in frame 7, the first
// saves it and the second leaves it alone. With false the frame is not marked, so a later call in
// the same frame saves again.
void ParticleSystem::RefreshTransform(bool recordFrame)
{
    const int frame = CurrentFrameCount();
    if (frame != m_State->lastTransformFrame)
    {
        m_State->previousLocalToWorld = m_State->localToWorld;
        if (recordFrame)
            m_State->lastTransformFrame = frame;
    }
    const Vezod::GameObject* owner = GetGameObjectPtr();
    const Transform* transform = owner != nullptr ? QueryTransform(*owner) : nullptr;
    // Without a transform the last known matrices stay in use.
    if (transform == nullptr)
        return;
    // The matrix leaves the scale out; Emit reads the scale separately into emitterScale.
    transform->GetLocalToWorldMatrixNoScale(m_State->localToWorld);
    InvertMatrix4x4_General3D(m_State->localToWorld.GetPtr(), m_State->worldToLocal.GetPtr());
}

// Brings the system in line with freshly loaded settings and, where the mode and the game object
// allow it, starts playback. Seeds and limits come before playback, because Play may run a whole
// prewarm at once and that must see corrected values.
void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The job reads the shape's mesh copy.
    if (m_ManagerIndex >= 0)
        SyncJobs();
    m_ShapeModule.AwakeFromLoad();
    ResetSeeds();
    m_ReadOnlyState->CheckConsistency();
    m_State->supportsProcedural = DetermineSupportsProcedural(*this);
    // Past this point playback state is touched. A default awake, a detached system or an inactive
    // game object ends here with only the settings brought up to date.
    if (GetGameObjectPtr() == nullptr || mode == kDefaultAwakeFromLoad || !HasActiveGameObject())
        return;
    const Transform* transform = QueryTransform(*GetGameObjectPtr());
    if (transform != nullptr)
        transform->GetLocalToWorldMatrixNoScale(m_State->localToWorld);
    // Previous and current matrices start out equal, so the jump from the old matrix to the loaded
    // position does not look like movement.
    m_State->previousLocalToWorld = m_State->localToWorld;
    InvertMatrix4x4_General3D(m_State->localToWorld.GetPtr(), m_State->worldToLocal.GetPtr());
    m_State->maxSize = 0.0f;
    m_State->proceduralInvalidated = false;
    // Mode 16 is an awake that must not start playback.
    if (IsWorldPlaying() && m_ReadOnlyState->playOnAwake && mode != 16)
        Play(true);
    // Particles that are still alive need updates even when nothing started playback.
    if (GetParticleCount() != 0 || m_State->playing)
        AddToManager();
}

namespace
{
// The system as the stored form walks it.
struct StoredSystem
{
    // Only a reference is held, so this view must not outlive the system. Transfer makes one on
    // the stack for a single pass.
    ParticleSystem& system;

    ParticleSystemReadOnlyState& ReadOnlyState() { return system.GetReadOnlyState(); }
    void CheckReadOnlyState() { system.GetReadOnlyState().CheckConsistency(); }
    InitialModule& Initial() { return system.GetInitialModule(); }
    ShapeModule& Shape() { return system.GetShapeModule(); }
    EmissionModule& Emission() { return system.GetEmissionModule(); }
    SizeModule& Size() { return system.GetSizeModule(); }
    RotationModule& Rotation() { return system.GetRotationModule(); }
    ColorModule& Color() { return system.GetColorModule(); }
    UVModule& UV() { return system.GetUVModule(); }
    VelocityModule& Velocity() { return system.GetVelocityModule(); }
    ForceModule& Force() { return system.GetForceModule(); }
    ExternalForcesModule& ExternalForces() { return system.GetExternalForcesModule(); }
    ClampVelocityModule& ClampVelocity() { return system.GetClampVelocityModule(); }
    SizeBySpeedModule& SizeBySpeed() { return system.GetSizeBySpeedModule(); }
    RotationBySpeedModule& RotationBySpeed() { return system.GetRotationBySpeedModule(); }
    ColorBySpeedModule& ColorBySpeed() { return system.GetColorBySpeedModule(); }
    CollisionModule& Collision() { return system.GetCollisionModule(); }
    SubModule& Sub() { return system.GetSubModule(); }
    template<class Module>
    void Check(Module& module)
    {
        module.CheckConsistency();
    }
};
}  // namespace

// Passes the base class's data first and then the system's own through the shared stored form. The
// order is part of the data layout, so reading and writing both go through this one path.
template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredSystem stored{*this};
    ParticleSystemStoredForm::TransferSystem(stored, transfer);
    if (transfer.IsReading())
    {
        // New settings can change whether the procedural path is possible at all. What is already
        // running was made with the old ones, so it is marked invalid until AwakeFromLoad or a
        // restart in Play clears the flag.
        m_State->supportsProcedural = DetermineSupportsProcedural(*this);
        m_State->proceduralInvalidated = true;
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

void ParticleSystem::CheckConsistency()
{
    Super::CheckConsistency();
    m_ReadOnlyState->CheckConsistency();
    m_InitialModule.CheckConsistency();
    m_ShapeModule.CheckConsistency();
    m_EmissionModule.CheckConsistency();
    m_UVModule->CheckConsistency();
    m_ClampVelocityModule->CheckConsistency();
    m_SizeBySpeedModule->CheckConsistency();
    m_RotationBySpeedModule->CheckConsistency();
    m_ColorBySpeedModule->CheckConsistency();
    m_CollisionModule->CheckConsistency();
}

// Waits for jobs and leaves the manager's list before the component goes away. The destructor
// makes the same check for a system that is still listed by then.
void ParticleSystem::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    if (m_ManagerIndex >= 0)
    {
        SyncJobs();
        RemoveFromManager();
    }
}

// Drops the particles and ends playback. With restartPending set, a later Play begins a new run
// instead of resuming this one.
void ParticleSystem::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // A job may still be working on the particle arrays, so the wait has to come before they are
    // emptied.
    SyncJobs();
    m_State->restartPending = true;
    m_State->stopEmitting = true;
    ClearStorages();
    m_State->playing = false;
    RemoveFromManager();
}

void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    AddParticleSystemRenderer();
}

void ParticleSystem::AddParticleSystemRenderer()
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    // The renderer class registers with the drawing code; before that there is
    // nothing to add.
    if (owner == nullptr || !Object::IsClassIDProducible(kParticleSystemRendererClassID))
        return;
    // A renderer that is already there is kept, so calling this again adds no second one.
    if (owner->QueryComponentImplementation(kParticleSystemRendererClassID) != nullptr)
        return;
    std::string error;
    // A failure is only logged: the system goes on without a renderer, and GetRenderMode then
    // returns -1.
    if (AddComponent(*owner, kParticleSystemRendererClassID, nullptr, &error) == nullptr)
        DebugStringToFile(error.c_str(), 0, __FILE__, __LINE__, kLog);
}

void ParticleSystem::TransformChanged()
{
    // The system's job reads these matrices.
    if (m_ManagerIndex >= 0)
        SyncJobs();
    // Recording the frame makes further moves in the same frame keep the matrix from before the
    // first one.
    RefreshTransform(true);
}

void ParticleSystem::DidModifyMesh()
{
    // The job must not be reading the shape's mesh copy meanwhile.
    if (m_ManagerIndex >= 0)
        SyncJobs();
    m_ShapeModule.DidModifyMeshData();
}

void ParticleSystem::DidDeleteMesh()
{
    if (m_ManagerIndex >= 0)
        SyncJobs();
    m_ShapeModule.DidDeleteMesh();
}

void ParticleSystem::MainThreadCleanup()
{
    m_ShapeModule.MainThreadCleanup();
    Super::MainThreadCleanup();
}

// A paused system counts as alive even with no particles, because Pause clears restartPending.
// After Stop that flag is set, so the system stays alive only while it is playing or has particles
// left.
bool ParticleSystem::IsAlive() const
{
    return m_State->playing || !m_State->restartPending || GetParticleCount() != 0;
}

// A stored seed of 0 asks for a new random seed, drawn separately for each of the two modules. Any
// other value goes to both, so each restart repeats the same random sequence.
void ParticleSystem::ResetSeeds()
{
    const uint32_t seed = m_ReadOnlyState->randomSeed;
    m_InitialModule.ResetSeed(seed == 0 ? GetGlobalRandomSeed() : seed);
    m_ShapeModule.ResetSeed(seed == 0 ? GetGlobalRandomSeed() : seed);
}

// The emit replay data describes the particles being dropped, so it is cleared together with both
// storages.
void ParticleSystem::ClearStorages()
{
    m_Particles.array_resize(0);
    m_StagingParticles.array_resize(0);
    m_State->emitReplay.clear();
}

// Stop has to come first: Clear ends playback only when stopEmitting is already set.
void ParticleSystem::StopAndClear(bool finish)
{
    Stop();
    Clear(finish);
}

// Starts or resumes playback. With restartPending set, the clock, loop count and emission state
// start over; after Pause or Simulate the flag is clear and the system continues from where it
// was. Without an active game object nothing happens.
void ParticleSystem::Play(bool autoPrewarm)
{
    if (!HasActiveGameObject())
        return;
    ParticleSystemState& state = *m_State;
    // A sub-emitter is only marked and listed; start delay, prewarm and the culling check below do
    // not apply to it. If it is already playing, the call changes nothing.
    if (state.isSubEmitter)
    {
        if (state.playing)
            return;
        state.playing = true;
        state.restartPending = true;
        AddToManager();
        return;
    }
    state.stopEmitting = false;
    state.playing = true;
    state.firstUpdatePending = true;
    if (state.restartPending)
    {
        // The start delay is loaded only when prewarm is off. Simulate calls Play with autoPrewarm
        // false, and this is what keeps the two from calling each other without end.
        if (!m_ReadOnlyState->prewarm)
            state.remainingStartDelay = m_ReadOnlyState->startDelay;
        else if (autoPrewarm && m_ReadOnlyState->looping)
            Simulate(0.0f, true);
        // Simulate finishes with the system paused, so the flag set further up has to be set once
        // more.
        state.playing = true;
        state.cycleTime = 0.0f;
        state.numLoops = 0;
        state.accumulatedDt = 0.0f;
        state.emissionState.Clear();
        state.proceduralInvalidated = false;
    }
    const bool stretched = GetRenderMode() == kRenderStretched;
    // A system that is still out of view goes straight back to being culled. Cull notes the time,
    // and RendererBecameVisible later makes up for the gap.
    if (state.culled && !stretched && state.supportsProcedural && !state.proceduralInvalidated)
    {
        Cull();
        return;
    }
    AddToManager();
}

// Only sets flags: living particles stay, and the system stays listed so that they can go on being
// updated. The next Play starts a new run.
void ParticleSystem::Stop()
{
    m_State->restartPending = true;
    m_State->stopEmitting = true;
}

// Clearing restartPending is what lets the next Play continue from the current clock and
// particles.
void ParticleSystem::Pause()
{
    m_State->playing = false;
    m_State->restartPending = false;
    RemoveFromManager();
}

// Removes the particles. A system that has not been stopped stays listed and keeps playing; after
// Stop nothing remains to update, so playback ends here. With finish set, the bounds and the final
// update step run at once on the emptied storage.
void ParticleSystem::Clear(bool finish)
{
    ClearStorages();
    if (m_State->stopEmitting)
    {
        m_State->playing = false;
        RemoveFromManager();
    }
    if (finish)
    {
        RefreshRendererSettings();
        UpdateBounds(*this, m_Particles, *m_State);
        Update2(*this, *m_ReadOnlyState, *m_State);
    }
}

// Moves the system by t seconds within this call and leaves it paused. With restart, t counts from
// the beginning of a new run; without it, the current particles are advanced by t. A caller that
// wants playback to go on has to call Play afterwards, as RendererBecameVisible does.
void ParticleSystem::Simulate(float t, bool restart)
{
    ParticleSystemState& state = *m_State;
    if (!std::isfinite(t))
        t = 0.0f;
    if (restart)
    {
        ResetSeeds();
        // The old run is cleared before Play, which then finds restartPending set and resets the
        // clock and loads the start delay.
        StopAndClear(true);
        Play(false);
        if (state.remainingStartDelay > 0.0f)
        {
            // The delay uses up part of the requested time: a delay of 2 with t at 5 leaves no
            // delay and t at 3, while t at 0.5 leaves a delay of 1.5 and t at 0.
            const float delay = state.remainingStartDelay;
            state.remainingStartDelay = std::max(0.0f, delay - t);
            t = std::max(0.0f, t - delay);
        }
        float prewarmTime = 0.0f;
        // Failure means that the run is already over at that time or that the times are too large
        // for float steps. The system is then left empty.
        if (!ComputePrewarmStartParameters(prewarmTime, t))
        {
            StopAndClear(true);
        }
        else
        {
            // Follows the same rule as CheckSupportsProcedural: stretched rendering rules the
            // procedural path out, and so does a change made since the last restart.
            const bool procedural = GetRenderMode() == kRenderStretched ? false : state.supportsProcedural && !state.proceduralInvalidated;
            state.recordSubEmitterCommands = false;
            Update0(*this, *m_ReadOnlyState, state, prewarmTime, true);
            Update1(*this, m_Particles, prewarmTime, true, procedural, 0);
            Update2(*this, *m_ReadOnlyState, state);
        }
    }
    else
    {
        state.playing = true;
        state.recordSubEmitterCommands = false;
        Update0(*this, *m_ReadOnlyState, state, t, true);
        Update1(*this, m_Particles, t, true, false, 0);
        Update2(*this, *m_ReadOnlyState, state);
    }
    // These are the flags Pause sets, so a following Play resumes from the simulated moment
    // instead of starting over.
    state.playing = false;
    state.restartPending = false;
    RemoveFromManager();
}

void ParticleSystem::AutoPrewarm()
{
    if (m_ReadOnlyState->prewarm && m_ReadOnlyState->looping)
        Simulate(0.0f, true);
}

// Splits the time t into an early part that is skipped and a late part that Simulate really runs.
// A particle born more than one longest lifetime before t is dead by then, so only that last
// stretch needs particles. For the skipped part just the clock and the emission carry are worked
// out. Returns false when there is nothing to simulate.
bool ParticleSystem::ComputePrewarmStartParameters(float& prewarmTime, float t)
{
    const float fixedStep = FixedDeltaTime();
    const float lifetime = m_InitialModule.startLifetime.FindMinMax().y;
    const float length = m_ReadOnlyState->lengthInSec;
    // The last particle is born no later than the end of the duration and lives one longest
    // lifetime at most, so past that sum a system without looping is empty.
    if (!m_ReadOnlyState->looping && t > length + lifetime)
        return false;
    // The longest a sub-emitter tree keeps particles alive joins here once
    // sub-emitters land.
    const float longest = lifetime;
    const float remainder = std::fmod(t, fixedStep);
    prewarmTime = longest + remainder;
    // With a longest lifetime of 3, a step of 0.25 and t at 10.1, the remainder is 0.1. The
    // simulated part is then 3.1 and starts at 7, which for a duration of 5 puts the cycle clock
    // at 2.
    float start = t - longest - remainder;
    float sign = 1.0f;
    float span;
    if (m_ReadOnlyState->prewarm)
    {
        // With prewarm the simulated part may begin before time zero. For t at 0, lifetime 3 and
        // duration 5 the start is -3, which gives sign -1 and span 3; adding one duration moves
        // the start to 2, the same point in the cycle before.
        sign = start < 0.0f ? -1.0f : 1.0f;
        span = std::fabs(start);
        // A duration that adding does not change (or a NaN) must not loop forever.
        for (int guard = 0; start < 0.0f && guard < kMaxSubStepsPerUpdate; ++guard)
            start += length;
        if (start < 0.0f)
            start = 0.0f;
    }
    else
    {
        // Without prewarm nothing exists before time zero, so the simulated part cannot be longer
        // than t: lifetime 3 and t at 1 give a part of 1 that starts at 0.
        prewarmTime = std::min(prewarmTime, t);
        start = std::max(0.0f, start);
        span = start;
    }
    m_State->cycleTime = std::fmod(start, length);
    const float end = span + start;
    // A float that is large enough swallows the step: at 1048576 neighbouring values are 0.125
    // apart, and adding 0.02 changes nothing. The loop below would then not advance. The negated
    // tests reject NaN as well.
    if (!(start + fixedStep > start) || !(end + fixedStep > end))
    {
        DebugStringToFile("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", 0,
                          __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    }
    ParticleSystemEmissionState emission;
    const Vector3f still(0.0f, 0.0f, 0.0f);
    float x = start;
    // The emission phase only carries the emission state forward: bounded like the step.
    for (int steps = 0; end > x + 0.0001f && steps < kMaxSubStepsPerUpdate; ++steps)
    {
        if (m_EmissionModule.GetEnabled())
        {
            // The emission count is dropped after each step, since only the carry is wanted. The
            // cycle times wrap, so for a duration of 5 a step can run from 4.99 to 0.01.
            uint32_t continuous = 0;
            EmissionModule::Emit(emission, continuous, m_EmissionModule.m_EmissionData, still, std::fmod(x, length),
                                 std::fmod(x + fixedStep, length), fixedStep, length);
        }
        x += fixedStep;
    }
    const float carry = emission.emitCarry;
    // When the start lay before zero the carry is mirrored: 0.3 becomes 0.7, and 0.7001 with the
    // small offset.
    m_State->emissionState.emitCarry = (sign > 0.0f ? carry : 1.0f - carry) + 0.0001f;
    return true;
}

// Tells whether the particles can be thrown away and rebuilt later from the elapsed time.
// RendererBecameInvisible culls only when this holds.
bool ParticleSystem::CheckSupportsProcedural(const ParticleSystem& system)
{
    if (system.GetRenderMode() == kRenderStretched)
        return false;
    return system.m_State->supportsProcedural && !system.m_State->proceduralInvalidated;
}

// Drops the particles of a system that is out of view and takes it off the list, so it costs no
// updates. Outside play mode nothing is culled.
void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    m_State->culled = true;
    ClearStorages();
    // A stopped system had only its remaining particles to finish, so it is done once they are
    // gone. Otherwise playing stays true, which RendererBecameVisible needs to bring the system
    // back.
    if (m_State->stopEmitting)
        m_State->playing = false;
    m_State->cullTime = CurrentTime();
    RemoveFromManager();
}

void ParticleSystem::RendererBecameInvisible()
{
    // Only a renderer registered in the renderer scene reports this; the
    // renderer class lands with the drawing.
    if (GetRenderMode() < 0 || m_State->culled || GetRenderMode() == kRenderStretched)
        return;
    if (CheckSupportsProcedural(*this))
        Cull();
}

// Brings a culled system to the state it would have reached by now, then lets it play on. If it
// was stopped or no longer plays, only the culled flag is cleared.
void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    if (state.stopEmitting || !state.playing || !IsWorldPlaying())
        return;
    const double elapsed = CurrentTime() - state.cullTime;
    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    // The run may have ended out of view: with duration 5, lifetime 3, a clock at 4 and 10 seconds
    // away, 14 is past 8, so the system is cleared instead of simulated.
    if (!ro.looping && state.cycleTime + elapsed > ro.lengthInSec + m_InitialModule.startLifetime.GetScalar())
    {
        StopAndClear(true);
        return;
    }
    // The total time counts from the start of the run: 2 loops of 5 seconds, a clock at 1 and 4
    // seconds away give 15. The sum is made in double precision and rounded to float once at the
    // end.
    Simulate(static_cast<float>(state.numLoops * static_cast<double>(ro.lengthInSec) + state.cycleTime + elapsed), true);
    // Simulate has left the system paused with no restart pending, so this resumes it and does not
    // prewarm again.
    Play(true);
}

// Adds particles at once, outside the timed emission, at the transform's present position. On an
// active game object it also sets playing, so that the new particles get updates, together with
// stopEmitting. A count of zero or less does nothing.
void ParticleSystem::Emit(int count)
{
    if (count <= 0)
        return;
    if (HasActiveGameObject())
    {
        m_State->playing = true;
        m_State->stopEmitting = true;
        AddToManager();
    }
    ParticleSystemState& state = *m_State;
    // The present transform is used for this emission alone. Restoring the saved values at the end
    // leaves the current and previous matrices as RefreshTransform last set them.
    const Matrix4x4f savedLocalToWorld = state.localToWorld;
    const Matrix4x4f savedWorldToLocal = state.worldToLocal;
    const Vector3f savedScale = state.emitterScale;
    if (const Transform* transform = GetGameObjectPtr() != nullptr ? QueryTransform(*GetGameObjectPtr()) : nullptr)
    {
        transform->GetLocalToWorldMatrixNoScale(state.localToWorld);
        InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());
        state.emitterScale = transform->GetWorldScaleLossy();
    }
    const size_t amount = LimitParticleCount(static_cast<size_t>(count));
    const size_t from = AddNewParticles(m_Particles, amount);
    // Particles that move with the transform are stored in its local space and need no conversion;
    // the others are placed in world space when they are born.
    const Matrix4x4f emission = m_ReadOnlyState->moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
    StartModules(*this, *m_ReadOnlyState, state, state.emissionState, state.emitterVelocity, emission, m_Particles, from, 0.0f, state.cycleTime,
                 0, 0.0f);
    state.localToWorld = savedLocalToWorld;
    state.worldToLocal = savedWorldToLocal;
    state.emitterScale = savedScale;
}

// Adds one particle described by the caller and adjusts the caller's record on the way. The
// procedural state becomes invalid, because such a particle cannot be rebuilt from the settings.
void ParticleSystem::EmitParticleExternal(ParticleSystemParticle& particle)
{
    m_State->proceduralInvalidated = true;
    // The remaining lifetime may not exceed the starting one, or the particle's age would be
    // negative.
    particle.lifetime = std::min(particle.lifetime, particle.startLifetime);
    m_State->maxSize = std::max(m_State->maxSize, particle.size);
    // The negated test drops a NaN lifetime too: it could never die.
    if (!(particle.lifetime > 0.0f))
        return;
    if (HasActiveGameObject())
    {
        m_State->playing = true;
        m_State->stopEmitting = true;
        AddToManager();
    }
    // At the particle limit the new particle is dropped without a message; a negative limit counts
    // as zero.
    if (static_cast<int>(m_Particles.array_size()) >= std::max(0, m_InitialModule.maxNumParticles))
        return;
    m_Particles.AddParticle(particle);
    // With no playback running, no regular update is due to refresh the bounds, so they are
    // brought up to date here.
    if (!m_State->playing)
    {
        RefreshRendererSettings();
        UpdateBounds(*this, m_Particles, *m_State);
    }
}

// Replaces all particles with the caller's records, limiting their lifetimes in the caller's own
// array first. A count of zero or less empties the system.
void ParticleSystem::SetParticlesExternal(ParticleSystemParticle* particles, int count)
{
    if (count < 0)
        count = 0;
    m_State->proceduralInvalidated = true;
    for (int i = 0; i < count; ++i)
    {
        particles[i].lifetime = std::min(particles[i].lifetime, particles[i].startLifetime);
        m_State->maxSize = std::max(m_State->maxSize, particles[i].size);
    }
    // The optional arrays have to exist before the copy, so that the record fields they hold have
    // a place to go.
    AllocateAllStructuresOfArrays();
    size_t copied = static_cast<size_t>(count);
    if (!GrowStorage(m_Particles, copied))
    {
        // The records that fit the room the storage has.
        copied = std::min(copied, m_Particles.array_capacity());
        m_Particles.array_resize(copied);
        // The size is read back, so the copy writes no more records than the storage really holds.
        copied = m_Particles.array_size();
    }
    m_Particles.CopyFromArrayAOS(particles, copied);
    size_t alive = m_Particles.array_size();
    // After a kill the index stays put, because the slot may now hold a particle that has not been
    // tested; alive shrinks instead, which ends the loop.
    for (size_t i = 0; i < alive;)
    {
        // NaN ages count as dead.
        if (!(m_Particles.agePercent[i] <= 100.0f))
            KillParticle(*m_ReadOnlyState, *m_State, m_Particles, i, alive);
        else
            ++i;
    }
    m_Particles.array_resize(alive);
    if (!m_State->playing)
    {
        RefreshRendererSettings();
        UpdateBounds(*this, m_Particles, *m_State);
    }
}

void ParticleSystem::GetParticlesExternal(ParticleSystemParticle* particles, int count)
{
    AllocateAllStructuresOfArrays();
    const int available = GetParticleCount();
    // With 20 particles alive, asking for 50 copies 20, and a negative count copies none. The
    // caller's array needs room for the smaller of the two numbers.
    m_Particles.CopyToArrayAOS(particles, static_cast<size_t>(std::max(0, std::min(count, available))));
}

int ParticleSystem::GetSafeCollisionEventSize() const
{
    return static_cast<int>(m_Particles.collisionEvents.GetCollisionEventScriptArray().size());
}

// Estimates the largest number of particles alive at once: the biggest group of overlapping bursts
// plus the highest rate times the longest lifetime. With rate 10, lifetime 5 and bursts of 30 at 0
// and 20 at 2 seconds, that is 50 + 50 = 100. The particle limit is not applied here.
float ParticleSystem::CalculateMaxActiveParticles() const
{
    // In double precision: the curves come from files and scripts, and NaN,
    // infinite or huge values must not reach an integer conversion.
    double lifetime = m_InitialModule.startLifetime.FindMinMax().y;
    double rate = m_EmissionModule.m_EmissionData.rate.FindMinMax().y;
    if (std::isnan(lifetime))
        lifetime = 0.0;
    if (std::isnan(rate))
        rate = 0.0;
    const ParticleSystemEmissionData& data = m_EmissionModule.m_EmissionData;
    // The stored count is held to the size of the burst arrays before it is used as an index
    // limit.
    const int bursts = std::min<int>(data.m_BurstCount, ParticleSystemEmissionData::kMaxNumBursts);
    double largestBurst = 0.0;
    for (int i = 0; i < bursts; ++i)
    {
        double sum = data.burstParticleCount[i];
        // Adds later bursts that fire while particles of burst i can still live. The scan stops at
        // the first one that is too late, so it relies on burst times in ascending order.
        for (int j = i + 1; j < bursts && data.burstTime[j] <= data.burstTime[i] + lifetime; ++j)
            sum += data.burstParticleCount[j];
        largestBurst = std::max(largestBurst, sum);
    }
    const double estimate = largestBurst + rate * lifetime;
    // An infinite rate times a zero lifetime is NaN and gives 0. The upper limit lies just under
    // the largest float, which keeps the conversion in range.
    return std::isnan(estimate) ? 0.0f : static_cast<float>(std::max(0.0, std::min(estimate, 3.0e38)));
}

// Limits a single request to the maximum and does not subtract the particles already alive.
size_t ParticleSystem::LimitParticleCount(size_t count) const
{
    const size_t limit = static_cast<size_t>(std::max(0, m_InitialModule.maxNumParticles));
    return std::min(count, limit);
}

void ParticleSystem::GetNumTiles(int& x, int& y) const
{
    m_UVModule->GetNumTiles(x, y);
}

// Both storages switch together so that they keep the same set of arrays. Nothing is done for one
// that already has them.
void ParticleSystem::SetUsesAxisOfRotation()
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
    if (!m_StagingParticles.usesAxisOfRotation)
        m_StagingParticles.SetUsesAxisOfRotation();
}

void ParticleSystem::SetUsesRotationalSpeed()
{
    if (!m_Particles.usesRotationalSpeed)
        m_Particles.SetUsesRotationalSpeed();
    if (!m_StagingParticles.usesRotationalSpeed)
        m_StagingParticles.SetUsesRotationalSpeed();
}

void ParticleSystem::SetUsesEmitAccumulator(int count)
{
    m_Particles.SetUsesEmitAccumulator(count);
    m_StagingParticles.SetUsesEmitAccumulator(count);
}

void ParticleSystem::AllocateAllStructuresOfArrays()
{
    SetUsesAxisOfRotation();
    SetUsesEmitAccumulator(2);
}

// Turning emission on or off in mid-run means the past can no longer be rebuilt from the present
// settings, so the procedural state is marked invalid. The rate, speed, lifetime and gravity
// setters below do this for the same reason.
void ParticleSystem::SetEnableEmission(bool value)
{
    m_EmissionModule.SetEnabled(value);
    m_State->proceduralInvalidated = true;
}

void ParticleSystem::SetEmissionRate(float value)
{
    m_EmissionModule.m_EmissionData.rate.SetScalar(value);
    m_State->proceduralInvalidated = true;
}

void ParticleSystem::SetStartSpeed(float value)
{
    m_InitialModule.startSpeed.SetScalar(value);
    m_State->proceduralInvalidated = true;
}

void ParticleSystem::SetStartLifeTime(float value)
{
    m_InitialModule.startLifetime.SetScalar(value);
    m_State->proceduralInvalidated = true;
}

void ParticleSystem::SetGravityModifier(float value)
{
    m_InitialModule.gravityModifier = value;
    m_State->proceduralInvalidated = true;
}

// Reads the upper colour only, the one SetStartColor writes. Storage in bytes makes the round trip
// inexact: 0.5 is kept as 128 and comes back as about 0.502.
ColorRGBAf ParticleSystem::GetStartColor() const
{
    const ColorRGBA32 c = m_InitialModule.startColor.maxColor;
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& color)
{
    m_InitialModule.startColor.maxColor =
        ColorRGBA32(ColorChannelToByte(color.r), ColorChannelToByte(color.g), ColorChannelToByte(color.b), ColorChannelToByte(color.a));
}

ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    // GetGameObject returns a reference and so needs an owner; a detached system has to be turned
    // away first.
    if (!IsAttached())
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(GetGameObject().QueryComponentImplementation(kParticleSystemRendererClassID));
}

// The -1 for a missing renderer is no valid mode: RendererBecameInvisible takes any negative value
// to mean there is nothing to cull.
int ParticleSystem::GetRenderMode() const
{
    const ParticleSystemRenderer* renderer = GetRenderer();
    return renderer != nullptr ? renderer->GetData().m_RenderMode : -1;
}

// Copies the renderer's settings into the state, where the update code can use them without the
// renderer. When there is no renderer the mode becomes -1 and the stretch scales keep their last
// values.
void ParticleSystem::RefreshRendererSettings()
{
    ParticleSystemState& state = *m_State;
    const ParticleSystemRenderer* renderer = GetRenderer();
    state.renderMode = renderer != nullptr ? renderer->GetData().m_RenderMode : -1;
    if (renderer != nullptr)
    {
        state.stretchLengthScale = renderer->GetData().m_LengthScale;
        state.stretchVelocityScale = renderer->GetData().m_VelocityScale;
    }
}
