/*
 * Simulates a skinned mesh as PhysX cloth and writes the result back into the renderer's skinned
 * vertex buffers. Create welds mesh vertices into particles, and m_VertexRemap then leads from a
 * mesh vertex to its particle during set-up and read-back. SkinnedClothUpdate drives a frame: it
 * forgets old buffers, runs the renderers' cloth pass, steps the shared cloth scene, reads the
 * particles back and uploads the renderers. LateUpdate separately feeds accelerations, fading and
 * wake requests. Particles live in the root bone's frame without its scale, so scale goes into
 * positions, radii and distances instead. The setters that ApplyConfiguration replays store their
 * value and push it only while a PhysX cloth exists.
 */
#include "Runtime/Physics3D/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace Vezod
{
VEZOD_IMPLEMENT_OBJECT_CLASS(Cloth, kObjectClassSealed)
}

namespace
{
const char* const kBelowZero = "value must be greater than or equal to 0";
const char* const kAboveOne = "value must be smaller than or equal to 1";
const char* const kNotPositive = "value must be greater than 0";
const char* const kBelowOne = "value must be greater than or equal to 1";
constexpr float kVectorEpsilon = 0.00001f;
// Equal barycentric weights: a virtual particle sits at the centroid of its triangle.
const physx::PxVec3 kCentreWeight(0.33333334f, 0.33333334f, 0.33333334f);

// The generator's state: xorshift128 seeded with 1.
uint32_t s_RandomState[4] = {0x00000001u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that reports the
// error.
#define ClothError(message, cloth) DebugStringToFile((message), 0, __FILE__, __LINE__, kError, (cloth)->GetInstanceID())

// Exact comparison without tolerance: the smallest change counts and wakes the cloth, while 0 and
// -0 are equal. A NaN component differs even from itself.
bool ClothVectorDiffers(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}

physx::PxVec3 ToPx(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

Vector3f ClothCross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Reaches one attribute in an interleaved vertex buffer. The stride is in bytes, and base already
// points at the wanted attribute of vertex 0, so the same function serves positions and normals.
Vector3f& SkinnedAt(uint8_t* base, size_t stride, uint32_t index)
{
    return *reinterpret_cast<Vector3f*>(base + static_cast<size_t>(index) * stride);
}

// Null when PhysX refuses the lock. On success the caller has to call unlock() on the result when
// it has finished reading.
physx::PxClothParticleData* LockReadable(physx::PxCloth& cloth)
{
    return cloth.lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
}

// The cloth pass of the skinned renderers hands its buffers to the cloths here.
class ClothSkinning : public ISkinnedClothPhysics
{
public:
    // With readBack the particles are written into the buffers at once, without a simulation step
    // in between; otherwise the read-back waits for the frame step. Tangents are passed on, but
    // the cloth does not use them.
    void SetUpSkinnedBuffers(Vezod::Cloth& cloth, void* vertices, void* normals, void* tangents, int stride, bool readBack) override
    {
        cloth.SetUpSkinnedBuffers(vertices, normals, tangents, static_cast<size_t>(stride));
        if (readBack)
            cloth.ReadBackSkinnedBuffers();
    }
    AABB GetWorldBounds(const Vezod::Cloth& cloth) override { return AABB(cloth.GetWorldBoundsCenter(), cloth.GetWorldBoundsExtents()); }
};
ClothSkinning s_ClothSkinning;
}  // namespace

void RegisterClass_Cloth()
{
    RegisterInitializeClassCallback(kClothClassID, &Vezod::Cloth::RegisterClass, &Vezod::Cloth::InitializeClass, nullptr, &Vezod::Cloth::CleanupClass);
}

namespace Vezod
{
void Cloth::InitializeClass()
{
    SetSkinnedClothPhysics(&s_ClothSkinning);
}

void Cloth::CleanupClass()
{
    // Only this file's own instance is unhooked, so an interface that someone else installed since
    // stays in place.
    if (GetSkinnedClothPhysics() == &s_ClothSkinning)
        SetSkinnedClothPhysics(nullptr);
}

// One xorshift128 step: the oldest word is mixed into the newest and the other words move down one
// place. The state is shared by the whole process, so the numbers one cloth gets depend on how
// many draws other cloths made before it.
uint32_t Cloth::DrawRandom()
{
    uint32_t* s = s_RandomState;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

void Cloth::ResetRandom()
{
    // Rebuilds the state from seed 1 by a linear recurrence modulo 2^32. The second word, for
    // example, is 1812433253 * 1 + 1 = 0x6C078966, the same as in the static initialiser.
    s_RandomState[0] = 1u;
    for (int i = 1; i < 4; ++i)
        s_RandomState[i] = 1812433253u * s_RandomState[i - 1] + 1u;
}

Cloth::Cloth(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_LateUpdateNode(this)
{
    ResetConfiguration();
}

Cloth::~Cloth()
{
    // The node is a member linked into the late-update list, so it must leave the list before its
    // memory goes.
    m_LateUpdateNode.RemoveFromList();
}

// Only stores defaults and does not touch a living PhysX cloth; ApplyConfiguration is what pushes
// them.
void Cloth::ResetConfiguration()
{
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0.0f;
    m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_RandomAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0.0f;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

void Cloth::Reset()
{
    Super::Reset();
    ResetConfiguration();
}

// The order of the calls and the Align calls after the bools and the array form the layout for
// transfers that read by position, so moving, adding or removing a field changes what stored data
// means.
template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", static_cast<TransferMetaFlags>(1));
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Cloth)

// ---------------------------------------------------------------------------
// Settings

void Cloth::SetFloatChecked(float& member, float value, float low, float high)
{
    if (value < low)
    {
        ErrorString(kBelowZero);
        value = low;
    }
    else if (value > high)
    {
        ErrorString(kAboveOne);
        value = high;
    }
    member = value;
}

void Cloth::SetBendingStiffness(float value)
{
    SetFloatChecked(m_BendingStiffness, value, 0.0f, 1.0f);
    if (m_Cloth == nullptr)
        return;
    // The configuration is read, changed and written back so that the phase's other stretch
    // parameters keep their values.
    physx::PxClothStretchConfig config = m_Cloth->getStretchConfig(physx::PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(physx::PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value > 1.0f)
    {
        ErrorString(kAboveOne);
        value = 1.0f;
    }
    else if (!(value > 0.0f))
    {
        // A stiffness of 0 or less (or NaN) is reported and stored as 0.
        ErrorString(kNotPositive);
        value = 0.0f;
    }
    m_StretchingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    // The fabric sorts its stretch constraints into vertical and horizontal phases. Both get the
    // same stiffness; bending has a phase and a setter of its own.
    for (physx::PxClothFabricPhaseType::Enum type : {physx::PxClothFabricPhaseType::eVERTICAL, physx::PxClothFabricPhaseType::eHORIZONTAL})
    {
        physx::PxClothStretchConfig config = m_Cloth->getStretchConfig(type);
        config.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(type, config);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    // Tethers hold free particles within reach of fixed ones, so without a fixed particle their
    // stiffness is 0 whatever the setting says. Create must therefore settle m_HasFixedParticles
    // before it applies the configuration.
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(physx::PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The PhysX flag disables gravity, hence the negation.
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    SetFloatChecked(m_Damping, value, 0.0f, 1.0f);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(physx::PxVec3(m_Damping));
}

// Nothing is pushed to PhysX here: LateUpdate rebuilds the whole acceleration whenever a cloth
// exists. A sleeping cloth would not react to the new value, so a real change asks for a wake-up,
// which LateUpdate carries out. The random acceleration and the world velocity scale work the same
// way.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    if (!ClothVectorDiffers(value, m_ExternalAcceleration))
        return;
    m_ExternalAcceleration = value;
    m_WakeRequest = true;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (!ClothVectorDiffers(value, m_RandomAcceleration))
        return;
    m_RandomAcceleration = value;
    m_WakeRequest = true;
}

void Cloth::SetWorldVelocityScale(float value)
{
    if (value == m_WorldVelocityScale)
        return;
    m_WorldVelocityScale = value;
    m_WakeRequest = true;
}

void Cloth::SetWorldAccelerationScale(float value)
{
    m_WorldAccelerationScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    SetFloatChecked(m_Friction, value, 0.0f, 1.0f);
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    if (value < 0.0f)
    {
        ErrorString(kBelowZero);
        value = 0.0f;
    }
    m_CollisionMassScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(value);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(physx::PxClothFlag::eSWEPT_CONTACT, value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    if (!value)
    {
        // Zero virtual particles switches the feature off; the weight table is passed along but no
        // particle refers to it.
        m_Cloth->setVirtualParticles(0, nullptr, 1, &kCentreWeight);
        return;
    }
    // One virtual particle per triangle gives collision an extra point between the real particles.
    // An entry is four numbers, the triangle's three particle indices and then an index into the
    // weight table. That table has a single row, so the fourth number is 0.
    const uint32_t triangles = static_cast<uint32_t>(m_Triangles.size() / 3);
    std::vector<physx::PxU32> indices(static_cast<size_t>(triangles) * 4);
    for (uint32_t t = 0; t < triangles; ++t)
    {
        indices[4 * t] = m_Triangles[3 * t];
        indices[4 * t + 1] = m_Triangles[3 * t + 1];
        indices[4 * t + 2] = m_Triangles[3 * t + 2];
        indices[4 * t + 3] = 0;
    }
    m_Cloth->setVirtualParticles(triangles, indices.data(), 1, &kCentreWeight);
}

void Cloth::SetSolverFrequency(uint32_t value)
{
    if (value == 0)
    {
        ErrorString(kBelowOne);
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(static_cast<float>(value));
}

void Cloth::SetSleepThreshold(float value)
{
    if (value < 0.0f)
    {
        ErrorString(kBelowZero);
        value = 0.0f;
    }
    m_SleepThreshold = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(value);
}

void Cloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    // The caller's array must hold at least m_Coefficients.size() entries, one for a particle and
    // not for a mesh vertex, since the length is taken from the member. Null leaves the
    // coefficients as they are.
    if (coefficients != nullptr)
        std::copy(coefficients, coefficients + m_Coefficients.size(), m_Coefficients.begin());
}

// Runs the stored values through their own setters, which clamps and reports bad loaded data even
// without a PhysX cloth and pushes the values when there is one. The accelerations and the world
// velocity scale are left out because LateUpdate reads them straight from the members.
void Cloth::ApplyConfiguration()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetWorldAccelerationScale(m_WorldAccelerationScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// ---------------------------------------------------------------------------
// Renderer, root bone and lifecycle

SkinnedMeshRenderer* Cloth::Renderer() const
{
    // Without a game object there is nothing to query, so callers must be ready for null here as
    // well as for a missing renderer component.
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(GetGameObject().QueryComponentImplementation(kSkinnedMeshRendererClassID));
}

// The renderer's root bone defines the frame of the simulation; without a renderer the object's
// own transform stands in. A game object is required, unlike for Renderer().
Transform& Cloth::RootBone() const
{
    if (SkinnedMeshRenderer* renderer = Renderer())
        return renderer->GetActualRootBone();
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

physx::PxTransform Cloth::RootPose() const
{
    Vector3f position;
    Quaternionf rotation;
    RootBone().GetPositionAndRotation(position, rotation);
    // PhysX expects unit quaternions in a transform, and accumulated rotations drift away from
    // that length. A zero quaternion is left alone to avoid dividing by zero.
    const float length = Magnitude(rotation);
    if (length > 0.0f)
        rotation = rotation / length;
    return physx::PxTransform(ToPx(position), ToPxQuat(rotation));
}

void Cloth::ReleaseCloth()
{
    if (m_Cloth != nullptr)
    {
        // The fabric is fetched first because the cloth cannot be asked once it is released. The
        // cloth uses the fabric, so the cloth goes first; the second release drops the reference
        // held since Create made the fabric.
        physx::PxClothFabric* fabric = m_Cloth->getFabric();
        m_Cloth->release();
        fabric->release();
        m_Cloth = nullptr;
        m_ClothScene = nullptr;
    }
    if (SkinnedMeshRenderer* renderer = Renderer())
    {
        // The renderer is detached only if it still points here, so that another cloth it was
        // given is not taken away.
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
    }
    // A zero vertex count no longer matches any mesh that has vertices, which makes the next
    // SetUpSkinnedBuffers build the cloth again. m_MeshInstanceID is kept so that Create can tell
    // whether the mesh was exchanged.
    m_ParticleCount = 0;
    m_MeshVertexCount = 0;
}

void Cloth::Cleanup()
{
    ReleaseCloth();
}

void Cloth::MainThreadCleanup()
{
    ReleaseCloth();
    Super::MainThreadCleanup();
}

void Cloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, -1);
}

void Cloth::RemoveFromManager()
{
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
}

void Cloth::ApplySleepRule()
{
    if (m_Cloth == nullptr)
        return;
    if (m_SuspendCount != 0 && !m_Cloth->isSleeping())
    {
        m_SleptBySuspend = true;
        m_Cloth->putToSleep();
    }
    else if (m_SleptBySuspend)
    {
        m_SleptBySuspend = false;
        m_Cloth->wakeUp();
    }
}

void Cloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Before the cloth exists this only checks and stores the loaded values; Create applies them
    // again at its end, once there is something to push them to.
    ApplyConfiguration();
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        if (m_Cloth != nullptr)
            m_WakeRequest = true;
        else
            Create();
    }
    else
    {
        ReleaseCloth();
    }
    // Being disabled counts as one suspension. The count restarts from the loaded enabled state,
    // and SetEnabled later adds or removes that one, so the two must agree.
    m_SuspendCount = 0;
    if (!GetEnabled())
    {
        m_SuspendCount = 1;
        ApplySleepRule();
    }
}

void Cloth::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ReleaseCloth();
}

void Cloth::SetEnabled(bool enabled)
{
    // The early return keeps the suspend count balanced: enabling twice would otherwise subtract
    // twice.
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    m_SuspendCount += enabled ? -1 : 1;
    ApplySleepRule();
    SkinnedMeshRenderer* renderer = Renderer();
    if (enabled)
    {
        // An enabled cloth starts at the skinned pose and fades to the simulated one over 0.1
        // seconds. The teleport flag makes the next set-up put the particles on the skin, so the
        // cloth does not resume from where it was when disabled.
        m_CurrentFade = 0.0f;
        m_TargetFade = 1.0f;
        m_FadeTime = 0.1f;
        m_Teleport = true;
        if (renderer != nullptr)
            renderer->SetCloth(this);
        // The root may have travelled while the cloth was disabled. Without this the next
        // LateUpdate would turn the whole distance into one burst of wind.
        if (GetGameObjectPtr() != nullptr)
            m_PreviousRootPosition = RootBone().GetPosition();
    }
    else if (renderer != nullptr && renderer->GetCloth() == this)
    {
        // Disabling detaches the renderer but keeps the PhysX cloth, so enabling again needs no
        // rebuild.
        renderer->SetCloth(nullptr);
    }
}

void Cloth::SetEnabledFading(bool enabled, float interpolationTime)
{
    // SetEnabled writes its own fade target and time, so it has to run before the requested ones
    // are stored. Fading out does not disable anything here: LateUpdate calls SetEnabled(false)
    // once the fade has reached 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_TargetFade = enabled ? 1.0f : 0.0f;
    m_FadeTime = interpolationTime;
}

// Suspensions are counted, so each call with true needs a matching call with false. The count is
// shared with the disabled state.
void Cloth::SetSuspended(bool suspended)
{
    m_SuspendCount += suspended ? 1 : -1;
    ApplySleepRule();
}

// Makes a jump of the root look like no movement: setting the global pose directly leaves no
// inertia, and the new previous position leaves no velocity for the wind term in LateUpdate.
void Cloth::ClearTransformMotion()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    if (m_Cloth != nullptr)
        m_Cloth->setGlobalPose(RootPose());
    m_PreviousRootPosition = RootBone().GetPosition();
}

void Cloth::LateUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_Cloth != nullptr)
    {
        // Three numbers are drawn whenever a cloth exists, even if the random acceleration is
        // zero, so the shared sequence moves on at a steady rate. The low 23 bits are scaled to
        // the range 0 to 1.
        float draws[3];
        for (float& u : draws)
            u = static_cast<float>(DrawRandom() & 0x7FFFFFu) * 1.1920930e-7f;
        Vector3f acceleration;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float random = m_RandomAcceleration[axis];
            // The random part is random * (1 - 2u), spread evenly about zero: with random = 4, a
            // draw of 0 gives 4, 0.5 gives 0 and 0.75 gives -2.
            acceleration[axis] = m_ExternalAcceleration[axis] + (random * (1.0f - draws[axis]) - random * draws[axis]);
        }
        const Vector3f root = RootBone().GetPosition();
        // Moving the root of a pinned cloth acts like a wind against the motion that grows with
        // the square of the speed. If the root moves 0.1 along x in 0.02 seconds, v is -5, and a
        // scale of 0.5 gives an acceleration of -5 * 5 * 0.5 = -12.5. A step of nearly zero uses a
        // factor of 1 instead of dividing by it.
        if (m_HasFixedParticles)
        {
            const float inverse = dt > 0.00001f ? 1.0f / dt : 1.0f;
            const Vector3f v = (m_PreviousRootPosition - root) * inverse;
            acceleration += v * Magnitude(v) * m_WorldVelocityScale;
        }
        // Updated even when there are no fixed particles, so the velocity covers just the time
        // since the last update.
        m_PreviousRootPosition = root;
        m_Cloth->setExternalAcceleration(ToPx(acceleration));
    }
    if (!(m_CurrentFade == m_TargetFade))
    {
        // The fade moves by dt / m_FadeTime per update: 0.02 over 0.1 seconds is a step of 0.2, so
        // five updates go from 0 to 1. A fade time of 0 jumps straight to the target, and min and
        // max stop the step from overshooting. A result that is not finite also ends at the
        // target.
        if (m_FadeTime == 0.0f)
            m_CurrentFade = m_TargetFade;
        else if (m_CurrentFade > m_TargetFade)
            m_CurrentFade = std::max(m_TargetFade, m_CurrentFade - dt / m_FadeTime);
        else
            m_CurrentFade = std::min(m_TargetFade, m_CurrentFade + dt / m_FadeTime);
        if (!std::isfinite(m_CurrentFade))
            m_CurrentFade = m_TargetFade;
    }
    // Completes a fade-out begun by SetEnabledFading. Both values have to be 0, because a cloth
    // that has just been enabled also has a current fade of 0 but a target of 1.
    if (m_CurrentFade == 0.0f && m_TargetFade == 0.0f)
        SetEnabled(false);
    // A suspended cloth must stay asleep, so the request is dropped rather than kept;
    // ApplySleepRule wakes the cloth when the suspension ends.
    if (m_Cloth != nullptr && m_WakeRequest && !m_SleptBySuspend)
        m_Cloth->wakeUp();
    m_WakeRequest = false;
}

// ---------------------------------------------------------------------------
// Building

bool Cloth::ExtractMesh(::Mesh& mesh)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0 || !mesh.HasVertexData())
        return false;
    std::vector<Vector3f> vertices(vertexCount);
    mesh.ExtractVertexArray(vertices.data());
    MeshIndexList indices;
    mesh.GetTriangles(indices);
    if (indices.empty() || indices.size() % 3 != 0)
        return false;
    // Vertices at exactly equal positions become one particle, in first-seen order.
    std::map<std::tuple<float, float, float>, uint32_t> welded;
    m_VertexRemap.assign(vertexCount, 0);
    m_ParticlePositions.clear();
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& v = vertices[i];
        // Emplace leaves an existing entry alone, so a repeated position yields the index of its
        // first occurrence. Vertices at A, B, A give the remap 0, 1, 0 and two particles. Without
        // this, vertices split for texture or normal seams would let the cloth tear open there.
        auto found = welded.emplace(std::make_tuple(v.x, v.y, v.z), static_cast<uint32_t>(m_ParticlePositions.size()));
        if (found.second)
            m_ParticlePositions.push_back(v);
        if (found.first->second > 0xFFFF)
            return false;
        m_VertexRemap[i] = static_cast<uint16_t>(found.first->second);
    }
    m_Triangles.clear();
    for (uint32_t index : indices)
    {
        if (index >= vertexCount)
            return false;
        // Triangles are stored in particle indices from here on. Welding can make two corners
        // equal, and Create removes such triangles afterwards.
        m_Triangles.push_back(m_VertexRemap[index]);
    }
    return true;
}

// Works from the current m_ParticlePositions and the welded triangles, so vertices that share a
// particle get one smooth normal across a seam. Positions must be up to date before the call.
void Cloth::UpdateNormals()
{
    m_ParticleNormals.assign(m_ParticlePositions.size(), Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint16_t i = m_Triangles[t], j = m_Triangles[t + 1], k = m_Triangles[t + 2];
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large triangles weigh more in the sum.
        const Vector3f n = ClothCross(m_ParticlePositions[j] - m_ParticlePositions[i], m_ParticlePositions[k] - m_ParticlePositions[i]);
        m_ParticleNormals[i] += n;
        m_ParticleNormals[j] += n;
        m_ParticleNormals[k] += n;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        const float length = Magnitude(n);
        // Sums too short to give a direction, such as those of a particle without triangles,
        // become zero instead of being divided by almost nothing.
        n = length > kVectorEpsilon ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

// Builds the PhysX cloth from the renderer's current mesh, after releasing the one before. It can
// stop at several points and then leaves m_Cloth null, which the other methods check for.
void Cloth::Create()
{
    ReleaseCloth();
    SkinnedMeshRenderer* renderer = Renderer();
    if (renderer == nullptr)
    {
        ClothError("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", this);
        return;
    }
    // Attached before the mesh is examined, so a renderer whose build fails below still refers to
    // this cloth.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    m_PreviousRootPosition = RootBone().GetPosition();
    // Coefficients belong to the particles of one mesh. If the earlier mesh still resolves to an
    // object and is not the current one, they are dropped, and the resize below starts again with
    // defaults.
    if (m_MeshInstanceID != 0)
    {
        Object* previous = Object::IDToPointer(m_MeshInstanceID);
        if (previous != nullptr && (previous != static_cast<Object*>(mesh) || (m_MeshVertexCount != 0 && m_MeshVertexCount != mesh->GetVertexCount())))
            m_Coefficients.clear();
    }
    m_MeshInstanceID = mesh->GetInstanceID();
    if (!ExtractMesh(*mesh))
    {
        ClothError("Cannot initialize Cloth: Unable to extract collision mesh", this);
        return;
    }
    m_ParticleCount = static_cast<uint32_t>(m_ParticlePositions.size());
    m_MeshVertexCount = static_cast<uint32_t>(m_VertexRemap.size());
    // Degenerate triangles go: the last triangle takes their place.
    for (size_t t = 0; t + 2 < m_Triangles.size();)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        // A triangle that uses a particle twice has no area and no normal. The index stays put
        // after the swap because the triangle moved in from the end has not been checked yet; the
        // loop still ends, since the array shrinks by three each time.
        if (a == b || b == c || a == c)
        {
            const size_t last = m_Triangles.size() - 3;
            std::copy(m_Triangles.begin() + static_cast<std::ptrdiff_t>(last), m_Triangles.end(), m_Triangles.begin() + static_cast<std::ptrdiff_t>(t));
            m_Triangles.resize(last);
            continue;
        }
        t += 3;
    }
    UpdateNormals();
    physx::PxScene* scene = GetClothingScene();
    if (scene == nullptr || gPhysicsSDK == nullptr)
        return;
    const physx::PxTransform pose = RootPose();
    // Gravity is turned into the root's frame because the particle positions handed to the fabric
    // cooker are in that frame too. The cooker uses the direction to arrange the constraints.
    const physx::PxVec3 gravityDir = pose.q.rotateInv(scene->getGravity());
    // One coefficient per particle: existing entries keep their index, missing ones get defaults
    // and surplus ones are cut off.
    m_Coefficients.resize(m_ParticleCount);
    m_HasFixedParticles = false;
    // The cloth's pose holds only position and rotation, so the root's scale is multiplied into
    // the positions here.
    const Matrix3x3f scale = RootBone().GetWorldScale();
    for (Vector3f& p : m_ParticlePositions)
        p = scale.MultiplyVector3(p);
    std::vector<physx::PxClothParticle> particles(m_ParticleCount);
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        // A maximum distance of 0 pins the particle to the skin. An inverse weight of 0 means
        // infinite mass to PhysX, so the solver does not move it.
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        particles[i] = physx::PxClothParticle(ToPx(m_ParticlePositions[i]), free ? 1.0f : 0.0f);
        anyFree = anyFree || free;
        m_HasFixedParticles = m_HasFixedParticles || !free;
    }
    // A cloth with nothing free to move would cost time without effect. This is a normal outcome,
    // so it is logged as information and not as an error.
    if (!anyFree)
    {
        DebugStringToFile("All cloth particles are fixed so the Cloth component is not initialized", 0, __FILE__, __LINE__, kLog, GetInstanceID());
        return;
    }
    // Positions and inverse weights are read from the same particle array through a stride. The
    // triangle stride of 6 is three 16-bit indices, matching the flag below.
    physx::PxClothMeshDesc desc;
    desc.points.data = &particles[0].pos;
    desc.points.stride = sizeof(physx::PxClothParticle);
    desc.points.count = m_ParticleCount;
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(physx::PxClothParticle);
    desc.invMasses.count = m_ParticleCount;
    desc.triangles.data = m_Triangles.data();
    desc.triangles.stride = 6;
    desc.triangles.count = static_cast<physx::PxU32>(m_Triangles.size() / 3);
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    physx::PxClothFabric* fabric = physx::PxClothFabricCreate(*gPhysicsSDK, desc, gravityDir, true);
    if (fabric == nullptr)
    {
        ClothError("Cannot initialize Cloth: Could not create PhysX PxClothFabric", this);
        return;
    }
    m_Cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, particles.data(), 0);
    // No cloth took over the fabric, so the reference from its creation has to be dropped here, or
    // it would leak.
    if (m_Cloth == nullptr)
    {
        fabric->release();
        return;
    }
    SetupColliders();
    // The frame step finds its way from a PhysX actor back to this object through userData.
    m_Cloth->userData = this;
    scene->addActor(*m_Cloth);
    m_ClothScene = scene;
    // Buffers handed over before a rebuild do not belong to the new cloth. With null pointers
    // ReadBackSkinnedBuffers does nothing until the next set-up stores fresh ones.
    m_SkinnedPositions = m_SkinnedNormals = nullptr;
    m_SkinnedStride = 0;
    UpdateBounds();
    // Comes last because the setters need m_Cloth, the cleaned triangle list and
    // m_HasFixedParticles.
    ApplyConfiguration();
}

void Cloth::UpdateBounds()
{
    if (m_Cloth == nullptr)
        return;
    // The factor 1 asks for bounds without inflation. They are kept as centre and half size: a
    // minimum of 0 and a maximum of 2 give 1 and 1.
    const physx::PxBounds3 bounds = m_Cloth->getWorldBounds(1.0f);
    m_BoundsCenter = ToVector3f((bounds.minimum + bounds.maximum) * 0.5f);
    m_BoundsExtents = ToVector3f((bounds.maximum - bounds.minimum) * 0.5f);
}

// ---------------------------------------------------------------------------
// Collision shapes

void Cloth::SetupColliders()
{
    if (m_Cloth == nullptr)
        return;
    m_SphereColliderList.clear();
    m_SphereColliderList.reserve(2 * (m_SphereColliders.size() + m_CapsuleColliders.size()));
    std::vector<std::pair<uint32_t, uint32_t>> capsules;
    // Returns the sphere's index in the list and adds it if it is new, so colliders shared between
    // pairs are sent once. The pairs (A, B) and (B, C) give the list A, B, C and the capsules (0,
    // 1) and (1, 2). For a missing collider the returned index points at no entry of its own, so
    // callers must check the reference before using it.
    auto place = [&](const PPtr<SphereCollider>& reference) -> uint32_t {
        const int id = reference.GetInstanceID();
        auto found = std::find(m_SphereColliderList.begin(), m_SphereColliderList.end(), id);
        const uint32_t position = static_cast<uint32_t>(found - m_SphereColliderList.begin());
        if (id != 0 && static_cast<SphereCollider*>(reference) != nullptr && found == m_SphereColliderList.end())
            m_SphereColliderList.push_back(id);
        return position;
    };
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const uint32_t first = place(pair.first);
        const uint32_t second = place(pair.second);
        // A pair with one collider, or with the same one twice, is a plain sphere and needs no
        // capsule.
        if (static_cast<SphereCollider*>(pair.first) != nullptr && static_cast<SphereCollider*>(pair.second) != nullptr &&
            pair.first.GetInstanceID() != pair.second.GetInstanceID())
            capsules.emplace_back(first, second);
    }
    uint32_t n = static_cast<uint32_t>(m_SphereColliderList.size());
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
    {
        if (static_cast<CapsuleCollider*>(capsule) == nullptr)
            continue;
        // A capsule collider takes the next two places after the spheres: with three spheres in
        // the list, the first capsule is (3, 4). Missing colliders are skipped here just as in
        // UpdateColliders, which keeps the numbering equal.
        capsules.emplace_back(n, n + 1);
        n += 2;
    }
    UpdateColliders();
    std::vector<physx::PxClothCollisionSphere> spheres(m_CollisionSpheres.size());
    for (size_t i = 0; i < spheres.size(); ++i)
        spheres[i] = {physx::PxVec3(m_CollisionSpheres[i].x, m_CollisionSpheres[i].y, m_CollisionSpheres[i].z), m_CollisionSpheres[i].w};
    m_Cloth->setCollisionSpheres(spheres.data(), static_cast<physx::PxU32>(spheres.size()));
    // Capsules from an earlier set-up refer to the old numbering, so they are removed before the
    // new pairs are added.
    while (m_Cloth->getNbCollisionCapsules() > 0)
        m_Cloth->removeCollisionCapsule(0);
    for (const std::pair<uint32_t, uint32_t>& capsule : capsules)
    {
        if (capsule.first < spheres.size() && capsule.second < spheres.size())
            m_Cloth->addCollisionCapsule(capsule.first, capsule.second);
    }
    m_CapsulePairs = capsules;
    // The sphere count is remembered so that SetUpSkinnedBuffers can notice that a collider has
    // gone and the pairs no longer fit.
    m_SetUpSphereCount = m_CollisionSpheres.size();
}

// Recomputes only m_CollisionSpheres, as centre and radius in the root's frame; passing them to
// PhysX is left to the caller. Colliders that are gone are skipped, so the result can be shorter
// than at set-up.
void Cloth::UpdateColliders()
{
    m_CollisionSpheres.clear();
    // The matrix without scale matches the particle frame, where scale is already part of the
    // positions.
    const Matrix4x4f toRoot = RootBone().GetWorldToLocalMatrixNoScale();
    const Vector3f unit(1.0f, 1.0f, 1.0f);
    for (int id : m_SphereColliderList)
    {
        SphereCollider* sphere = static_cast<SphereCollider*>(PPtr<SphereCollider>(id));
        if (sphere == nullptr)
            continue;
        const Vector3f centre = toRoot.MultiplyPoint3(sphere->GetGlobalCenter());
        m_CollisionSpheres.push_back(Vector4f(centre.x, centre.y, centre.z, sphere->GetScaledRadius(unit)));
    }
    for (const PPtr<CapsuleCollider>& reference : m_CapsuleColliders)
    {
        CapsuleCollider* capsule = static_cast<CapsuleCollider*>(reference);
        if (capsule == nullptr)
            continue;
        const Vector3f extents = capsule->GetGlobalExtents(unit);
        const ColliderPose pose = capsule->GetPositionAndRotation(*static_cast<Transform*>(capsule->GetGameObject().QueryComponentTransform()));
        const physx::PxTransform world(ToPx(pose.position), ToPxQuat(pose.rotation));
        // The capsule's axis is its local x, as PhysX has it. Extents of radius 0.5 and cylinder
        // height 2 give end spheres at x = 1 and x = -1 with radius 0.5. The two ends must stay
        // next to each other to fit the (n, n + 1) pairs.
        for (float side : {0.5f, -0.5f})
        {
            const Vector3f end = toRoot.MultiplyPoint3(ToVector3f(world.transform(physx::PxVec3(side * extents.y, 0.0f, 0.0f))));
            m_CollisionSpheres.push_back(Vector4f(end.x, end.y, end.z, extents.x));
        }
    }
}

// ---------------------------------------------------------------------------
// The exchange with the renderer

void Cloth::SetUpSkinnedBuffers(void* positions, void* normals, void*, size_t stride)
{
    SkinnedMeshRenderer* renderer = Renderer();
    if (renderer == nullptr || positions == nullptr)
        return;
    Object* built = m_MeshInstanceID != 0 ? Object::IDToPointer(m_MeshInstanceID) : nullptr;
    Mesh* current = renderer->GetMesh();
    // The remap and the particles fit only the mesh they were built from, so a different mesh or
    // vertex count forces a rebuild. After a release the stored count is 0, which leads here too.
    if (current == nullptr || built != static_cast<Object*>(current) || current->GetVertexCount() != m_MeshVertexCount)
        Create();
    if (m_Cloth == nullptr)
        return;
    uint8_t* skinned = static_cast<uint8_t*>(positions);
    uint8_t* skinnedNormals = static_cast<uint8_t*>(normals);
    const physx::PxTransform pose = RootPose();
    // A target pose lets PhysX move the frame over the next step, so the cloth feels the root's
    // motion as inertia.
    m_Cloth->setTargetPose(pose);
    if (m_Teleport || !IsWorldPlaying())
    {
        m_Teleport = false;
        if (physx::PxClothParticleData* data = m_Cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE))
        {
            // The particles are copied so that the lock can end before the write. Only positions
            // are replaced, and the inverse weights, which mark the fixed particles, stay. Where
            // several vertices share a particle, the last one decides.
            std::vector<physx::PxClothParticle> particles(data->particles, data->particles + m_ParticleCount);
            data->unlock();
            for (uint32_t i = 0; i < m_MeshVertexCount; ++i)
                particles[m_VertexRemap[i]].pos = ToPx(SkinnedAt(skinned, stride, i));
            // Passing the same array as current and previous particles leaves them without
            // velocity.
            m_Cloth->setParticles(particles.data(), particles.data());
        }
        // The frame jumps without inertia, and clearing the interpolation keeps the next step from
        // sweeping constraints and colliders from their old places.
        m_Cloth->setGlobalPose(pose);
        m_Cloth->clearInterpolation();
    }
    const Vector3f lossy = RootBone().GetWorldScaleLossy();
    // The coefficients are unscaled distances and a sphere has only one radius, so the mean of the
    // three axis scales is used: a scale of (1, 2, 3) gives 2.
    const float s = (lossy.x + lossy.y + lossy.z) / 3.0f;
    std::vector<physx::PxClothParticleMotionConstraint> motion(m_ParticleCount);
    bool limited = false;
    for (uint32_t i = 0; i < m_MeshVertexCount; ++i)
    {
        const uint16_t j = m_VertexRemap[i];
        motion[j].pos = ToPx(SkinnedAt(skinned, stride, i));
        const float maxDistance = m_Coefficients[j].maxDistance;
        // kUnlimited is a marker and not a length, so it is passed on unscaled.
        motion[j].radius = maxDistance < kUnlimited ? maxDistance * s : maxDistance;
        limited = limited || maxDistance < kUnlimited;
    }
    // During a fade the constraints are set even if no distance is limited, because
    // ReadBackSkinnedBuffers takes the skinned positions for its blend from them. Otherwise a
    // cloth without limits drops them and saves the solver the work.
    if (limited || m_CurrentFade != 1.0f)
        m_Cloth->setMotionConstraints(motion.data());
    else if (m_Cloth->getNbMotionConstraints() != 0)
        m_Cloth->setMotionConstraints(nullptr);
    bool separating = false;
    if (skinnedNormals != nullptr)
    {
        const float e = Magnitude(static_cast<::Mesh*>(Object::IDToPointer(m_MeshInstanceID))->GetBounds().GetExtent());
        std::vector<physx::PxClothParticleSeparationConstraint> separation(m_ParticleCount);
        for (uint32_t i = 0; i < m_ParticleCount; ++i)
            separation[i].pos = motion[i].pos;
        for (uint32_t i = 0; i < m_MeshVertexCount; ++i)
        {
            const uint16_t j = m_VertexRemap[i];
            // Places a sphere behind the surface that the particle must stay out of. With a
            // maximum distance of 0.5, a sphere distance of 0.1 and a large mesh, d is 1 and g is
            // 1.1: at scale 1 the centre lies 1.1 behind the vertex and the sphere ends 0.1 behind
            // it. The mesh's extent caps d, so an unlimited maximum distance still gives a finite
            // sphere.
            const float d = std::min(e, 2.0f * m_Coefficients[j].maxDistance);
            const float g = m_Coefficients[j].collisionSphereDistance + d;
            separation[j].pos = ToPx(SkinnedAt(skinned, stride, i) - SkinnedAt(skinnedNormals, stride, i) * g);
            if (g < kUnlimited)
            {
                separation[j].radius = d * s;
                separating = true;
            }
            else
            {
                separation[j].radius = d;
            }
        }
        if (separating)
            m_Cloth->setSeparationConstraints(separation.data());
    }
    // Constraints of an earlier frame would otherwise remain in force with outdated positions,
    // also when this frame brings no normals.
    if (!separating && m_Cloth->getNbSeparationConstraints() != 0)
        m_Cloth->setSeparationConstraints(nullptr);
    m_SkinnedPositions = skinned;
    m_SkinnedNormals = skinnedNormals;
    m_SkinnedStride = stride;
    UpdateColliders();
    // A collider that went since the set-up would shift the recorded capsules
    // onto other spheres: the set-up is repeated instead.
    if (m_CollisionSpheres.size() != m_SetUpSphereCount)
        SetupColliders();
    else if (!m_CollisionSpheres.empty())
    {
        std::vector<physx::PxClothCollisionSphere> spheres(m_CollisionSpheres.size());
        for (size_t i = 0; i < spheres.size(); ++i)
            spheres[i] = {physx::PxVec3(m_CollisionSpheres[i].x, m_CollisionSpheres[i].y, m_CollisionSpheres[i].z), m_CollisionSpheres[i].w};
        m_Cloth->setCollisionSpheres(spheres.data(), static_cast<physx::PxU32>(spheres.size()));
        // The pairs are added again after the spheres have changed, and capsules are then taken
        // from the front until only as many as recorded remain. New ones go to the end, so the
        // older ones are those removed.
        for (const std::pair<uint32_t, uint32_t>& capsule : m_CapsulePairs)
            m_Cloth->addCollisionCapsule(capsule.first, capsule.second);
        while (m_Cloth->getNbCollisionCapsules() > m_CapsulePairs.size())
            m_Cloth->removeCollisionCapsule(0);
    }
}

// Writes the simulated particles over the skinned vertices, blended with the skinned pose while
// fading. Several vertices can receive the same particle, which keeps welded seams closed.
void Cloth::ReadBackSkinnedBuffers()
{
    if (m_SkinnedPositions == nullptr || m_Cloth == nullptr)
        return;
    physx::PxClothParticleData* data = LockReadable(*m_Cloth);
    if (data == nullptr)
        return;
    const float f = m_CurrentFade;
    std::vector<physx::PxClothParticleMotionConstraint> motion;
    // The motion constraints still hold the skinned positions from the set-up. They are fetched
    // only for a blend; at full fade the simulated position is used alone.
    if (f != 1.0f && m_Cloth->getNbMotionConstraints() != 0)
    {
        motion.resize(m_ParticleCount);
        m_Cloth->getMotionConstraints(motion.data());
    }
    for (uint32_t i = 0; i < m_MeshVertexCount; ++i)
    {
        const uint16_t j = m_VertexRemap[i];
        Vector3f p = ToVector3f(data->particles[j].pos);
        // The fade weighs the simulation: at 0.25 a vertex gets a quarter of the particle's
        // position and three quarters of the skinned one.
        if (!motion.empty())
            p = p * f + ToVector3f(motion[j].pos) * (1.0f - f);
        m_ParticlePositions[j] = p;
        SkinnedAt(m_SkinnedPositions, m_SkinnedStride, i) = p;
    }
    if (m_SkinnedNormals != nullptr)
    {
        // The loop above has refreshed m_ParticlePositions with the blended result, so the normals
        // match the visible surface. Running this earlier would give normals of the previous
        // shape.
        UpdateNormals();
        for (uint32_t i = 0; i < m_MeshVertexCount; ++i)
            SkinnedAt(m_SkinnedNormals, m_SkinnedStride, i) = m_ParticleNormals[m_VertexRemap[i]];
    }
    data->unlock();
    UpdateBounds();
}
}  // namespace Vezod

// ---------------------------------------------------------------------------
// The cloth scene and the frame step

namespace
{
dynamic_array<SkinnedMeshRenderer*>& ClothRenderers()
{
    static dynamic_array<SkinnedMeshRenderer*> renderers(kMemDynamicArray);
    return renderers;
}

// Steps the cloth scene when the world is playing and time advances, then reads back the cloths
// set up this frame. Without a step the read-back still runs, so the buffers receive the cloth's
// current shape.
void SimulateClothingScene(physx::PxScene& scene)
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (IsWorldPlaying() && dt > 0.0f)
    {
        s_ClothCompletionTask.Prepare(scene);
        scene.simulate(dt, &s_ClothCompletionTask, nullptr, 0, true);
        // A PhysX task runs once its last reference is gone, so the reference held here must be
        // dropped before the wait.
        s_ClothCompletionTask.removeReference();
        // The waiting thread runs queued jobs instead of blocking, so it helps to finish the work
        // it waits for.
        while (!s_ClothCompletionTask.IsDone())
            ExecuteOneJobQueueJob();
    }
    scene.fetchResults(true);
    const physx::PxU32 count = scene.getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH);
    std::vector<physx::PxActor*> actors(count);
    if (count != 0)
        scene.getActors(physx::PxActorTypeSelectionFlag::eCLOTH, actors.data(), count, 0);
    for (physx::PxActor* actor : actors)
    {
        // A cloth that was not set up this frame has no buffers of this frame
        // to write into: it is not read back.
        Vezod::Cloth* cloth = static_cast<Vezod::Cloth*>(actor->userData);
        if (cloth != nullptr && cloth->HasStoredBuffers())
            cloth->ReadBackSkinnedBuffers();
    }
}
}  // namespace

// Makes the scene at first need. The result is null without a physics SDK or when the creation
// fails; since the global then stays null, a later call tries again. Gravity is read when the
// scene is made, with 9.81 downwards as the value without a physics manager.
physx::PxScene* GetClothingScene()
{
    if (gClothingScene == nullptr && gPhysicsSDK != nullptr)
    {
        physx::PxSceneDesc desc(gPhysicsSDK->getTolerancesScale());
        desc.cpuDispatcher = &gCpuDispatcher;
        desc.filterShader = &PhysicsManager::SimulationFilterShader;
        gClothingScene = gPhysicsSDK->createScene(desc);
        if (gClothingScene != nullptr)
        {
            PhysicsManager* manager = GetPhysicsManagerPtr();
            gClothingScene->setGravity(manager != nullptr ? ToPxVec3(manager->GetGravity()) : physx::PxVec3(0.0f, -9.81f, 0.0f));
        }
    }
    return gClothingScene;
}

// The order matters: the renderers' pass fills the buffers, the simulation overwrites them with
// cloth positions, and only then are they uploaded. Without a cloth scene the pass is skipped and
// the renderer list is empty.
void SkinnedClothUpdate()
{
    dynamic_array<SkinnedMeshRenderer*>& renderers = ClothRenderers();
    if (gClothingScene != nullptr)
    {
        // Buffers of an earlier frame are not this frame's: only the cloths the
        // renderers set up now are read back.
        physx::PxU32 count = gClothingScene->getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH);
        std::vector<physx::PxActor*> actors(count);
        if (count != 0)
            gClothingScene->getActors(physx::PxActorTypeSelectionFlag::eCLOTH, actors.data(), count, 0);
        for (physx::PxActor* actor : actors)
        {
            if (Vezod::Cloth* cloth = static_cast<Vezod::Cloth*>(actor->userData))
                cloth->ForgetSkinnedBuffers();
        }
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &renderers);
        // Counted again because the renderers' pass can build or release cloths through
        // SetUpSkinnedBuffers.
        count = gClothingScene->getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH);
        if (count != 0)
        {
            SimulateClothingScene(*gClothingScene);
        }
        else
        {
            // The scene is given up when its last cloth is gone; the next Create gets a new one
            // from GetClothingScene.
            gClothingScene->release();
            gClothingScene = nullptr;
        }
    }
    SkinnedMeshRenderer::UploadCloths(renderers);
    // The list is static, so it is emptied to keep no renderer pointers, which might be stale by
    // the next frame.
    renderers.clear_dealloc();
}
