// The sixteen modules of a particle system as the simulation step sees them.
//
// Each module has an enabled flag; the step calls a module only when it is
// set (the initial module always runs). The modules' own settings and
// arithmetic arrive module by module: until a module's code lands it is a
// disabled default that the step skips. The collision and sub-emitter
// modules hold only the settings other code reads already.
#pragma once

#include <cstdint>

#include <cstddef>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleMeshSource.h"
#include "Runtime/Particles/ParticleSystemStoredForm.h"

class ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct ParticleSystemEmitReplay;
class Matrix4x4f;
class Mesh;
class ParticleSystem;
class Transform;
class PlaneColliderCache_dense_hashmap;

// A module's stored form: its class name as the nested block's type, and its
// fields through the shared stored-form templates.
#define VEZOD_PARTICLE_MODULE_STORED_FORM(ClassName, Function)                 \
    static const char* GetTypeString() { return #ClassName; }                  \
    template<class TransferFunction>                                            \
    void Transfer(TransferFunction& transfer)                                   \
    {                                                                           \
        ParticleSystemStoredForm::Function(*this, transfer);                    \
    }

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool isEnabled = false) : enabled(isEnabled) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool isEnabled) { enabled = isEnabled; }

    bool enabled;
};

// The emission module's carry-over between steps.
struct ParticleSystemEmissionState
{
    float emitSpacing = 0.0f;
    float emitCarry = 0.0f;

    void Clear()
    {
        emitSpacing = 0.0f;
        emitCarry = 0.0f;
    }
};
static_assert(sizeof(ParticleSystemEmissionState) == 8, "the emission state is two floats");

// The emission settings (also copied for sub-emitters).
struct ParticleSystemEmissionData
{
    static constexpr int kMaxNumBursts = 4;

    ParticleSystemEmissionData();

    int32_t m_Type;  // 0 over time, 1 over distance
    MinMaxCurve rate;
    float burstTime[kMaxNumBursts];
    uint16_t burstParticleCount[kMaxNumBursts];
    uint8_t m_BurstCount;
};

class EmissionModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(EmissionModule, TransferEmission)

    EmissionModule() : ParticleSystemModule(true) {}

    // The particle amount of the interval [fromTime, toTime) of a cycle of the
    // given length and the continuous part of it; updates the emission state.
    // Bursts count only over time; a window that wraps (fromTime > toTime)
    // covers the cycle's end and its start.
    static uint32_t Emit(ParticleSystemEmissionState& state, uint32_t& numContinuous, const ParticleSystemEmissionData& data,
                         const Vector3f& velocity, float fromTime, float toTime, float dt, float length);

    const ParticleSystemEmissionData& GetEmissionDataRef() const { return m_EmissionData; }
    ParticleSystemEmissionData& GetEmissionDataRef() { return m_EmissionData; }

    // After every read or script change: no negative rate scalar or burst
    // time, and no more bursts than the arrays hold.
    void CheckConsistency();

    ParticleSystemEmissionData m_EmissionData;
};

class InitialModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(InitialModule, TransferInitial)

    InitialModule();

    // Gravity into the velocities of [from, to), then clears the step's
    // animated velocity and rotational speed there.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    // Gives the particles of [from, end), just appended, their start values at
    // the cycle time t: five draws of random per particle, in a fixed order,
    // so equal seeds give equal effects.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
               const Matrix4x4f& emissionMatrix, size_t from, float t);
    // Appends the particles of one emission record that are still alive;
    // a dead one costs four draws, a living one five.
    void GenerateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                            const ParticleSystemEmitReplay& replay);
    // The gravity acceleration times gravityModifier, in simulation space.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const;
    void ResetSeed(uint32_t seed) { random.SetSeed(seed); }
    Rand& GetRandom() { return random; }
    // Lifetime in [0.05, 100000], no negative size or particle limit.
    void CheckConsistency();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier;
    float inheritVelocity;
    int32_t maxNumParticles;
    Rand random;
};

class ShapeModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(ShapeModule, TransferShape)

    enum
    {
        kEmitSphere = 0,
        kEmitSphereSurface = 1,
        kEmitHemisphere = 2,
        kEmitHemisphereSurface = 3,
        kEmitConeBase = 4,
        kEmitBox = 5,
        kEmitMesh = 6,
        kEmitConeBaseRim = 7,
        kEmitConeVolume = 8,
        kEmitConeVolumeRim = 9,
        kEmitCircle = 10,
        kEmitCircleRim = 11,
        kEmitLine = 12,
        kEmitCount = 13
    };

    // The owner is the object the mesh's modification and deletion messages
    // go to (the particle system).
    explicit ShapeModule(Object* owner = nullptr);
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // Places and aims the particles of [from, end) that the initial module
    // has just started: a fixed number of draws per particle and kind, so a
    // seeded system repeats its shapes. The mesh kind emits only from a
    // built mesh copy; without one it leaves the batch as it was started.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
               const Matrix4x4f& emissionMatrix, size_t from);
    // Overwrites bounds with the region particles can reach from the shape,
    // distances being (smallest, largest) start speed times the lifetime.
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& emitterScale, const Vector2f& distances) const;
    // Kind, placement, angle and arc into range; no radius below 0.01 and
    // no negative length or box size.
    void CheckConsistency();
    void ResetSeed(uint32_t seed) { random.SetSeed(seed); }
    Rand& GetRandom() { return random; }

    // Main thread, with the owner's job finished. Resolves "m_Mesh", enters
    // the mesh's list of users and builds the copy.
    void AwakeFromLoad();
    // Rebuilds the copy from the mesh in use (after the mesh changed); a mesh
    // that cannot be emitted from is dropped with one warning.
    void DidModifyMeshData();
    // The mesh is going away: the mesh kind emits nothing until the next wake.
    void DidDeleteMesh();
    // Leaves the mesh's list of users.
    void MainThreadCleanup() { m_MeshUserNode.Clear(); }
    Mesh* GetMeshInUse() const { return m_MeshInUse; }
    const dynamic_array<ParticleSystemEmitterMeshVertex>& GetEmitVertices() const { return m_EmitVertices; }
    const dynamic_array<MeshTriangleData>& GetEmitTriangles() const { return m_EmitTriangles; }
    float GetTotalArea() const { return m_TotalArea; }

    int32_t type;
    float radius;
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    float arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    bool randomDirection;
    Rand random;

private:
    void StartMesh(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& emissionMatrix, size_t from);

    Mesh* m_MeshInUse;
    dynamic_array<ParticleSystemEmitterMeshVertex> m_EmitVertices;
    dynamic_array<MeshTriangleData> m_EmitTriangles;
    float m_TotalArea;
    // Submesh 0's bounds when the copy was built, so the job need not read the mesh.
    AABB m_MeshBounds;
    UserListNode m_MeshUserNode;
};

// The shape's common last step for particle i: an optional random
// direction, the emitter's scale and the emission matrix's rotation applied
// to the offset, the start speed kept along the new direction.
void EmitterStoreData(const Matrix4x4f& emissionMatrix, const Vector3f& emitterScale, ParticleSystemParticles& particles, size_t i,
                      Vector3f& position, Vector3f& direction, Rand& random, bool randomDirection);

// The velocity over lifetime: a curve per axis added to the step's animated
// velocity, so it moves particles without accumulating in their velocity.
class VelocityModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(VelocityModule, TransferVelocity)

    VelocityModule() : inWorldSpace(false) {}

    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to) const;
    // The closed-form displacement since birth and the current velocity.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& particles) const;
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};

// An acceleration curve per axis into the persistent velocity.
class ForceModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(ForceModule, TransferForce)

    ForceModule() : inWorldSpace(false), randomizePerFrame(false), random(0) {}

    // Advances the per-frame stream while randomizePerFrame is set: the stream
    // belongs to this system's job alone.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& particles) const;
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    mutable Rand random;
};

// (1 - r) times the min member's double integral at t plus r times the max's.
float EvaluateDoubleIntegrated(const MinMaxPolyCurves& curves, float t, float r);

// One enabled wind zone as the job reads it: the scene objects themselves are
// read only on the main thread, before the jobs start.
struct ParticleSystemWindZoneRecord
{
    Vector3f position;
    Vector3f direction;  // the zone's forward axis, scale included
    int32_t mode;        // 0 directional, 1 spherical
    float radius;
    float strength;  // main strength with its pulse at the current time
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(ExternalForcesModule, TransferExternalForces)

    ExternalForcesModule() : multiplier(1.0f) {}

    // Main thread, once per frame, before the system's job.
    static void AllocateAndCache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state);
    static void FreeCache(ParticleSystemState& state);
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;

    float multiplier;
};

void ApplyRadialForce(ParticleSystemParticles& particles, size_t from, size_t to, const Vector3f& centre, float radius, float strength,
                      float dt);
void ApplyDirectionalForce(ParticleSystemParticles& particles, size_t from, size_t to, const Vector3f& centre, const Vector3f& direction,
                           float radius, float strength, float dt);

// The velocity limit: the excess over a speed limit is removed at a rate that
// does not depend on the step length.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(ClampVelocityModule, TransferClampVelocity)

    ClampVelocityModule() : inWorldSpace(false), separateAxis(false), dampen(1.0f) {}

    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    // Dampen into [0, 1], no negative limit.
    void CheckConsistency();

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace;
    bool separateAxis;
    float dampen;
};

class RotationModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(RotationModule, TransferCurveModule)

    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to) const;
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles) const;

    MinMaxCurve curve;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(RotationBySpeedModule, TransferCurveBySpeed)

    RotationBySpeedModule() : range(0.0f, 1.0f) {}

    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to) const;
    // The upper speed at least 0.001 above the lower.
    void CheckConsistency();

    MinMaxCurve curve;
    Vector2f range;
};

// The render-time modules scale the per-draw copies of the start values; the
// particles' own arrays never change.
class SizeModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(SizeModule, TransferCurveModule)

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to) const;

    MinMaxCurve curve;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(SizeBySpeedModule, TransferCurveBySpeed)

    SizeBySpeedModule() : range(0.0f, 1.0f) {}

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to) const;
    // The lower speed at least 0.001 below the upper.
    void CheckConsistency();

    MinMaxCurve curve;
    Vector2f range;
};

class ColorModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(ColorModule, TransferColor)

    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const;

    MinMaxGradient gradient;
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(ColorBySpeedModule, TransferColorBySpeed)

    ColorBySpeedModule() : range(0.0f, 1.0f) {}

    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const;
    // The lower speed at least 0.001 below the upper.
    void CheckConsistency();

    MinMaxGradient gradient;
    Vector2f range;
};

// The baked gradient's colour at normalized time t; opaque white when it has
// fewer than two keys.
ColorRGBA32 EvaluateBakedGradient(const OptimizedGradient& gradient, float t);
// The baked min gradient's colour at t blended towards the max's by b / 256.
ColorRGBA32 EvaluateRandomGradient(const OptimizedMinMaxGradient& gradient, float t, uint32_t b);

// The texture sheet: each drawn particle's position in the sheet as a
// fraction of the whole sheet, in [0, 1).
class UVModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(UVModule, TransferUV)

    UVModule() : tilesX(1), tilesY(1), animationType(0), rowIndex(0), cycles(1.0f), randomRow(true) {}

    void Update(const ParticleSystemParticles& particles, float* sheetIndex, size_t from, size_t to) const;
    void CheckConsistency();
    void GetNumTiles(int& outTilesX, int& outTilesY) const
    {
        outTilesX = tilesX;
        outTilesY = tilesY;
    }

    MinMaxCurve frameOverTime;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;  // 0 whole sheet, 1 single row
    int32_t rowIndex;
    float cycles;
    bool randomRow;
};

class CollisionModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(CollisionModule, TransferCollision)

    enum
    {
        kPlaneCollision = 0,
        kWorldCollision = 1
    };
    static constexpr int kMaxNumPlanes = 6;

    CollisionModule();
    ~CollisionModule() override;
    CollisionModule(const CollisionModule&) = delete;
    CollisionModule& operator=(const CollisionModule&) = delete;

    // Dampen and energy loss into [0, 1], bounce into [0, 2], a radius of at
    // least 0.01.
    void CheckConsistency();
    // Main thread, before the system's job: the user planes in simulation space.
    void AllocateAndCache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const;
    static void FreeCache(ParticleSystemState& state);
    // Collides the particles from fromIndex to the end; may kill some.
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t fromIndex, float dt);
    PlaneColliderCache_dense_hashmap& GetPlaneCache() { return *m_PlaneCache; }

    int32_t type;
    PPtr<Transform> planes[kMaxNumPlanes];
    float dampen;
    float bounce;
    float energyLossOnCollision;
    float minKillSpeed;
    float particleRadius;
    BitField collidesWith;
    int32_t quality;  // world collision quality, 0 to 2
    float voxelSize;
    bool collisionMessages;

private:
    PlaneColliderCache_dense_hashmap* m_PlaneCache;
    struct CollisionScratch* m_Scratch;
};

class SubModule : public ParticleSystemModule
{
public:
    VEZOD_PARTICLE_MODULE_STORED_FORM(SubModule, TransferSub)

    // The resolvable sub-emitters of all six slots (birth, birth 1, collision,
    // collision 1, death, death 1), packed from the start of out, the rest
    // null; returns their number. Main thread: references may load.
    int GetSubEmitterPtrs(ParticleSystem* out[6]) const;
    int GetSubEmitterPtrsBirth(ParticleSystem* out[2]) const;
    int GetSubEmitterPtrsCollision(ParticleSystem* out[2]) const;
    int GetSubEmitterPtrsDeath(ParticleSystem* out[2]) const;
    // How many of the two references of the type resolve (0 for other types).
    int GetSubEmitterTypeCount(int type) const;
    int GetSubEmitterCount(int type) const { return GetSubEmitterTypeCount(type); }
    // Clears every entry that occurs again later in the array.
    static void RemoveDuplicatePtrs(ParticleSystem* systems[6]);
    static bool IsUsingSubEmitter(const ParticleSystem* system) { return system != nullptr; }
    // Birth emission of particles [from, to), each carrying its fractional
    // count in its own emit accumulator.
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
                size_t to, float dt) const;

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;
};
