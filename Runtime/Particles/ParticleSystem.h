// The ParticleSystem component (class 198): one particle effect with its
// settings, modules, particle storages and runtime state; playback (play,
// stop, pause, clear, simulate with prewarm), visibility culling with catch-up,
// direct emission and particle exchange with scripts, and the frame update of
// all listed systems (ParticleSystemManager.cpp) whose step is
// ParticleSystemUpdate.cpp.
//
// Threads: everything here is main-thread code except Update1 and what it
// calls, which run in the system's job between the two frame hooks. A job
// writes only its own system's state and storages and reads its settings and
// modules; main-thread code that reads or changes a listed system between the
// hooks calls SyncJobs first (script calls, drawing, transform and mesh
// messages, destruction).
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

// The serialized settings.
struct ParticleSystemReadOnlyState
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;  // local simulation space

    void CheckConsistency();
};

// One emission remembered by the procedural mode.
struct ParticleSystemEmitReplay
{
    float time;
    float age;
    float carry;
    float spacingStep;
    uint32_t count;
    uint32_t continuousCount;
    uint32_t reserved;
};
static_assert(sizeof(ParticleSystemEmitReplay) == 28, "the replay record is 28 bytes");

enum ParticleSystemSubType
{
    kParticleSystemSubTypeBirth = 0,
    kParticleSystemSubTypeCollision = 1,
    kParticleSystemSubTypeDeath = 2
};

class ParticleSystemRenderer;
class ParticleSystem;

// One sub-emitter of the running frame (built per frame by the sub-emitter
// playback, which lands with the sub-emitter module).
struct ParticleSystemSubEmitterData
{
    ParticleSystemEmissionData emissionData;
    float lifetime = 0.0f;
    float startDelayInSec = 0.0f;
    float lengthInSec = 0.0f;
    ParticleSystem* emitter = nullptr;
};

// One recorded sub-emitter emission.
struct SubEmitterEmitCommand
{
    ParticleSystemEmissionState emissionState;
    Vector3f position;
    Vector3f velocity;
    int32_t subEmitterType;
    int32_t subEmitterIndex;
    uint32_t particlesToEmit;
    uint32_t numContinuous;
    float deltaTime;
    float parentT;
    float timeAlive;
};
static_assert(sizeof(SubEmitterEmitCommand) == 60, "the command record is 60 bytes");

// The runtime state (never stored).
struct ParticleSystemState
{
    ParticleSystemState();

    float accumulatedDt;
    float remainingStartDelay;
    bool playing;
    bool restartPending;
    bool stopEmitting;
    int32_t rayBudget;
    int32_t raycastCursor;
    bool isSubEmitter;
    bool recordSubEmitterCommands;
    bool supportsProcedural;
    bool proceduralInvalidated;
    bool culled;
    bool firstUpdatePending;
    double cullTime;
    int32_t numLoops;
    int32_t lastTransformFrame;
    Matrix4x4f previousLocalToWorld;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity;
    Vector3f emitterScale;
    MinMaxAABB bounds;
    float maxSize;
    float cycleTime;
    // The renderer's render mode and stretch scales as the main thread last
    // read them (mode -1 without a renderer), for the job, which must not
    // walk the game object.
    int32_t renderMode;
    float stretchLengthScale;
    float stretchVelocityScale;
    // Sub-emitter tables of the frame, by ParticleSystemSubType.
    ParticleSystemSubEmitterData* subEmitterData[3];
    int subEmitterCount[3];
    // Recorded sub-emitter emissions of the frame (capacity set by Update0).
    SubEmitterEmitCommand* subEmitterCommands;
    int subEmitterCommandCount;
    int subEmitterCommandCapacity;
    // Commands that found the buffer full (the frame's emissions are lost).
    int droppedSubEmitterCommands;
    // The frame's wind zones for the external forces module (main thread
    // builds and frees them around the job).
    ParticleSystemWindZoneRecord* windZones;
    int windZoneCount;
    // The frame's user collision planes (main thread builds and frees them).
    Plane* collisionPlanes;
    int numCollisionPlanes;
    dynamic_array<ParticleSystemEmitReplay, 4> emitReplay;
    ParticleSystemEmissionState emissionState;
    // New particles the main storage may still take in this update.
    uint32_t newParticleBudget;
    // The storage could not have more memory: it keeps the room it has.
    bool storageFull;
    // An update met the particle work bound and said so: the system says it once.
    bool workBoundReported;

    // Advances the cycle by dt, wrapping (or clamping) at the cycle's end.
    void Tick(const ParticleSystemReadOnlyState& roState, float dt);
    void ClearSubEmitterCommandBuffer();
};

class ParticleSystem : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(ParticleSystem, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // Most jobs the begin hook can schedule without a heap list: records of up
    // to 2000 bytes stay on the stack.
    static constexpr int kMaxStackJobBytes = 2000;
    // Sub-steps one system may take per frame (prewarm, culled catch-up and
    // large playback speeds included): beyond it the time owed is dropped, so
    // a hostile duration or speed cannot stall the frame.
    static constexpr int kMaxSubStepsPerUpdate = 20000;
    static constexpr int kMaxParticleReservation = 50000;
    // New particles one system may take per update: about what a frame
    // simulates. The particle limit may be as large as an int, and a rate of
    // 1e9 asked for tens of millions of particles in every sub-step (the
    // frame never ended, and the machine's memory went); past this the
    // emission waits for the next frames, whose slower pace it then follows.
    static constexpr uint32_t kMaxNewParticlesPerUpdate = 1u << 18;
    // Work one system's update may do, in particle sub-steps: one particle
    // through one sub-step of the modules counts 1, and each sub-emitter of
    // the frame adds kSubEmitterParticleWork to that (a birth sub-emitter asks
    // its child for an emission for every particle in every sub-step, which
    // costs about as much as eight bare sub-steps). Within the sub-step bound
    // alone, a prewarm of one 50 s lifetime (2,400 fixed steps) over 1,000
    // particles with sub-emitters takes a third of a second in an optimised
    // build and seconds in a checked one. The budget holds sixteen
    // sub-steps of a full update's worth of new particles without
    // sub-emitters (the longest frame the time manager lets through takes
    // twelve), or a prewarm or culled catch-up of 1,000 such particles over
    // 80 s; past it the time owed is dropped, as past the sub-step bound. The
    // first sub-step of an update always runs.
    static constexpr uint64_t kMaxParticleWorkPerUpdate = 1u << 22;
    static constexpr uint64_t kSubEmitterParticleWork = 8;

    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void SmartReset() override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;

    // Playback.
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    void Clear(bool finish = true);
    void Simulate(float t, bool restart);
    void AutoPrewarm();
    bool ComputePrewarmStartParameters(float& prewarmTime, float t);
    bool IsPlaying() const { return m_State->playing; }
    bool IsPaused() const { return !m_State->playing && !m_State->restartPending; }
    bool IsStopped() const { return !m_State->playing && m_State->restartPending; }
    bool IsAlive() const;

    // Object hooks.
    void AddParticleSystemRenderer();
    void TransformChanged();
    void DidModifyMesh();
    void DidDeleteMesh();
    void Cull();
    void RendererBecameVisible();
    void RendererBecameInvisible();
    static bool CheckSupportsProcedural(const ParticleSystem& system);
    // The particle renderer's render mode; -1 while the system has none.
    int GetRenderMode() const;
    // Copies the renderer's mode and stretch scales into the state.
    void RefreshRendererSettings();

    // Emission and exchange with scripts.
    void Emit(int count);
    void EmitParticleExternal(ParticleSystemParticle& particle);
    void SetParticlesExternal(ParticleSystemParticle* particles, int count);
    void GetParticlesExternal(ParticleSystemParticle* particles, int count);
    int GetParticleCount() const { return static_cast<int>(m_Particles.array_size()); }
    ParticleSystemParticles& GetParticles() { return m_Particles; }
    // The renderer on the same game object, if any.
    ParticleSystemRenderer* GetRenderer() const;
    const ParticleSystemParticles& GetParticles() const { return m_Particles; }
    ParticleSystemParticles& GetStagingParticles() { return m_StagingParticles; }
    int GetSafeCollisionEventSize() const;

    float CalculateMaxActiveParticles() const;
    size_t LimitParticleCount(size_t count) const;
    void GetNumTiles(int& x, int& y) const;
    const Matrix4x4f& GetLocalToWorldMatrix() const { return m_State->localToWorld; }
    bool GetIsDistanceEmitter() const { return m_EmissionModule.m_EmissionData.m_Type == 1; }
    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    void SetUsesEmitAccumulator(int count);
    void AllocateAllStructuresOfArrays();

    // Accessors behind the script properties.
    float GetStartDelay() const { return m_ReadOnlyState->startDelay; }
    void SetStartDelay(float value) { m_ReadOnlyState->startDelay = value; }
    bool GetLoop() const { return m_ReadOnlyState->looping; }
    void SetLoop(bool value) { m_ReadOnlyState->looping = value; }
    bool GetPlayOnAwake() const { return m_ReadOnlyState->playOnAwake; }
    void SetPlayOnAwake(bool value) { m_ReadOnlyState->playOnAwake = value; }
    int GetSimulationSpace() const { return m_ReadOnlyState->moveWithTransform ? 0 : 1; }
    void SetSimulationSpace(int space) { m_ReadOnlyState->moveWithTransform = space == 0; }
    float GetSecPosition() const { return m_State->cycleTime; }
    void SetSecPosition(float value) { m_State->cycleTime = value; }
    float GetPlaybackSpeed() const { return m_ReadOnlyState->speed; }
    void SetPlaybackSpeed(float value) { m_ReadOnlyState->speed = value; }
    float GetLengthInSec() const { return m_ReadOnlyState->lengthInSec; }
    bool GetEnableEmission() const { return m_EmissionModule.GetEnabled(); }
    void SetEnableEmission(bool value);
    float GetEmissionRate() const { return m_EmissionModule.m_EmissionData.rate.GetScalar(); }
    void SetEmissionRate(float value);
    float GetStartSpeed() const { return m_InitialModule.startSpeed.GetScalar(); }
    void SetStartSpeed(float value);
    float GetStartSize() const { return m_InitialModule.startSize.GetScalar(); }
    void SetStartSize(float value) { m_InitialModule.startSize.SetScalar(value); }
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& color);
    float GetStartRotation() const { return m_InitialModule.startRotation.GetScalar(); }
    void SetStartRotation(float value) { m_InitialModule.startRotation.SetScalar(value); }
    float GetStartLifeTime() const { return m_InitialModule.startLifetime.GetScalar(); }
    void SetStartLifeTime(float value);
    float GetGravityModifier() const { return m_InitialModule.gravityModifier; }
    void SetGravityModifier(float value);
    uint32_t GetRandomSeed() const { return m_ReadOnlyState->randomSeed; }
    void SetRandomSeed(uint32_t value) { m_ReadOnlyState->randomSeed = value; }
    int GetMaxNumParticles() const { return m_InitialModule.maxNumParticles; }
    void SetMaxNumParticles(int value) { m_InitialModule.maxNumParticles = value; }

    // Frame scheduling (ParticleSystemManager.cpp).
    static void BeginUpdateAll();
    static void EndUpdateAll();
    static void SyncJobs();
    static void AssignRayBudgets();
    static void UpdateFunction(void* system);
    static bool CompareJobs(const Job& a, const Job& b);
    void AddToManager();
    void RemoveFromManager();
    void KeepUpdating();
    static bool SystemWannaRayCast(const ParticleSystem& system);
    static bool SystemWillRayCast(const ParticleSystem& system);
    int GetRayBudget() const { return m_RayBudget; }
    void SetRayBudget(int budget) { m_RayBudget = budget; }
    int GetManagerIndex() const { return m_ManagerIndex; }

    // The step (ParticleSystemUpdate.cpp).
    static void Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool procedural, int rayBudget);
    static void Update0(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, float dt,
                        bool fixedTimeStep);
    static void Update1(ParticleSystem& system, ParticleSystemParticles& particles, float dt, bool fixedTimeStep, bool procedural,
                        int rayBudget);
    static void Update2(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state);
    static void Update1Incremental(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                   ParticleSystemParticles& particles, size_t fromIndex, float dt, bool procedural);
    static void UpdateModulesIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                         ParticleSystemState& state, ParticleSystemParticles& particles, size_t fromIndex, float dt);
    static void UpdateModulesPreSimulationIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                                      ParticleSystemState& state, ParticleSystemParticles& particles, size_t fromIndex,
                                                      size_t toIndex, float dt);
    static void UpdateModulesPostSimulationIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                                       ParticleSystemState& state, ParticleSystemParticles& particles, size_t fromIndex,
                                                       float dt);
    static void SimulateParticles(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
                                  size_t fromIndex, float dt);
    static void StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             const ParticleSystemEmissionState& emissionState, const Vector3f& emitterVelocity,
                             const Matrix4x4f& emissionMatrix, ParticleSystemParticles& particles, size_t fromIndex, float dt, float t,
                             size_t numContinuous, float frameOffset);
    static void StartParticles(ParticleSystem& system, ParticleSystemParticles& particles, float t, float dt, size_t numContinuous,
                               size_t amount, float frameOffset);
    size_t AddNewParticles(ParticleSystemParticles& particles, size_t amount) const;
    // Grows a storage to count particles (room rounded up to 64). Without the
    // memory the storage keeps its particles, the system logs it once and
    // grows no further than the room it has.
    bool GrowStorage(ParticleSystemParticles& particles, size_t count) const;
    static size_t EmitFromModules(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                  ParticleSystemEmissionState& emissionState, size_t& numContinuous, const Vector3f& velocity,
                                  float fromT, float toT, float dt);
    static size_t EmitFromData(ParticleSystemEmissionState& emissionState, size_t& numContinuous, const ParticleSystemEmissionData& data,
                               const Vector3f& velocity, float fromT, float toT, float dt, float length);
    static void StartParticlesProcedural(ParticleSystem& system, float t, float dt, size_t numContinuous, size_t amount);
    static void UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                 ParticleSystemParticles& particles);
    static bool DetermineSupportsProcedural(const ParticleSystem& system);
    static void UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& particles, ParticleSystemState& state);
    // The render-time modules over [fromIndex, toIndex) of the temp data; with
    // the sheet module on and no sheet array yet, makes one of particleCount
    // entries from the temporary allocator, which the caller frees.
    static void UpdateModulesNonIncremental(const ParticleSystem& system, const ParticleSystemParticles& particles,
                                            ParticleSystemParticlesTempData& tempData, size_t fromIndex, size_t toIndex);
    // Moves the staging particles into the main storage.
    void MergeStagingParticles();

    // Sub-emitters (ParticleSystemSubEmitters.cpp).
    static int SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state);
    static int CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state, float dt, bool fixedTimeStep);
    // The longest life of a particle of this system's sub-emitter tree from
    // its parent's birth; systems met again on the path end it there.
    float CalculateSubEmitterMaximumLifeTime(float lifetime, int unused) const;
    static void PlaybackSubEmitterCommandBuffer(ParticleSystem& system, ParticleSystemState& state);
    // mode 0: into the child's main particles; otherwise its staging particles.
    static void Emit(ParticleSystem& child, SubEmitterEmitCommand& command, int mode);

    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return *m_ReadOnlyState; }
    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    const ParticleSystemState& GetState() const { return *m_State; }
    ParticleSystemState& GetState() { return *m_State; }

    InitialModule& GetInitialModule() { return m_InitialModule; }
    const InitialModule& GetInitialModule() const { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    const ShapeModule& GetShapeModule() const { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    const CollisionModule& GetCollisionModule() const { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }

    // Sub-steps the last Update1 ran and the largest step length it took.
    int GetLastSubStepCount() const { return m_LastSubStepCount; }
    // The particle work (in the units of kMaxParticleWorkPerUpdate) the last Update1 did.
    uint64_t GetLastParticleWork() const { return m_LastParticleWork; }
    float GetLastLargestSubStep() const { return m_LastLargestSubStep; }

private:
    void ResetSeeds();
    void StopAndClear(bool finish);
    void ClearStorages();
    void RefreshTransform(bool recordFrame);
    bool HasActiveGameObject() const;
    static float CheckedStep(float value);

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_StagingParticles;
    ParticleSystemReadOnlyState* m_ReadOnlyState;
    ParticleSystemState* m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;

    float m_JobDeltaTime;
    int m_LastCollisionQuality;
    int m_RaycastInterval;
    int m_RaycastCountdown;
    int m_RayBudget;
    int m_ManagerIndex;
    int m_LastSubStepCount;
    float m_LastLargestSubStep;
    uint64_t m_LastParticleWork;

    friend class ParticleSystemManagerAccess;
};

// The process-wide list of systems updated each frame.
struct ParticleSystemManager
{
    ParticleSystemManager();

    dynamic_array<ParticleSystem*> activeSystems;
    JobFence collisionJobFence;
    JobFence jobFence;
    bool needSync;
};
extern ParticleSystemManager* gParticleSystemManager;

// The system list as a test or tool reads it.
class ParticleSystemManagerAccess
{
public:
    static int GetRaycastCountdown(const ParticleSystem& system) { return system.m_RaycastCountdown; }
    static float GetJobDeltaTime(const ParticleSystem& system) { return system.m_JobDeltaTime; }
};

// Runs the complete update of all listed systems (begin and end) after a scene load.
void ParticleSystemCleanupAfterLoad();
