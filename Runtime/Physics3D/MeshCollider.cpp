/*
 * Builds and maintains the physics shape of a collider whose geometry comes from a Mesh. Create
 * drops the old shape, lets ExtractMeshGeometry pick the Mesh's shared cooked mesh or cook a
 * private one, and hands the result to CreateShape, which makes the shape or queues a failure.
 * Setters, loading and transform changes can lead back to Create, while ScaleChanged swaps the
 * geometry inside the existing shape. ExtractMeshGeometry records its choice in m_UsesSharedPxMesh
 * and ReleasePrivateMesh relies on it, so an extraction has to be paired with its release before
 * the next one.
 */
#include "Runtime/Physics3D/MeshCollider.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Renderers/MeshRenderer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MeshCollider, kObjectClassSealed)

namespace
{
const char kNonKinematicMessage[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Vezod 5.\n"
    "If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char kConcaveTriggerMessage[] =
    "Non-convex MeshCollider cannot be used as a trigger in Vezod 5.\n"
    "If you want to use this mesh as a trigger you have to make the MeshCollider convex.";
const char kConcaveTriggerSetting[] = "Triggers on concave MeshColliders are not supported";
const char kScaleFailed[] = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
constexpr float kSkewTolerance = 0.01f;

void OnDidDeleteMesh(void* receiver, int, MessageData&)
{
    // The receiver is taken to be an Object pointer, so it is cast to that first. Going straight
    // from void to MeshCollider would skip any adjustment between base and derived addresses.
    static_cast<MeshCollider*>(static_cast<Object*>(receiver))->DidDeleteMesh();
}

void ColliderMessage(const MeshCollider& collider, const char* message, LogMode type)
{
    DebugStringToFile(message, 0, "", 0, type, collider.GetInstanceID());
}
}  // namespace

void RegisterClass_MeshCollider()
{
    RegisterInitializeClassCallback(kMeshColliderClassID, &MeshCollider::RegisterClass, &MeshCollider::InitializeClass, nullptr, nullptr);
}

void MeshCollider::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kMeshColliderClassID, kDidDeleteMesh, &OnDidDeleteMesh, kDidDeleteMesh.parameterClassId);
}

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode), m_MeshUserNode(this)
{
    // The node lives inside the record, and this back pointer leads from a linked node to the
    // record that holds it.
    m_FailureRecord.node.owner = &m_FailureRecord;
    m_FailureRecord.collider = this;
}

MeshCollider::~MeshCollider()
{
    // Both nodes are members, so they must leave their lists before the memory goes.
    // MainThreadCleanup does the same unlinking earlier; repeating it here covers a collider
    // destroyed without that call.
    m_MeshUserNode.Clear();
    m_FailureRecord.node.RemoveFromList();
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    // m_Convex is a single bool, so the stream is aligned before the mesh reference that follows
    // it.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::MainThreadCleanup()
{
    m_MeshUserNode.Clear();
    m_FailureRecord.node.RemoveFromList();
    Super::MainThreadCleanup();
}

bool MeshCollider::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

void MeshCollider::Reset()
{
    Super::Reset();
    // Only a collider with no mesh assigned (instance ID 0) takes over the mesh of a MeshFilter on
    // the same GameObject. A mesh that is already set survives the reset.
    if (GetGameObjectPtr() != nullptr && m_Mesh.GetInstanceID() == 0)
    {
        MeshFilter* filter = static_cast<MeshFilter*>(GetGameObject().QueryComponentImplementation(kMeshFilterClassID));
        if (filter != nullptr && filter->GetSharedMesh() != m_Mesh)
        {
            m_Mesh = filter->GetSharedMesh();
            if (IsGameObjectActive())
                Create(nullptr);
        }
    }
    m_Convex = false;
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Transfer writes m_Convex and m_Mesh directly, past the setters, so an existing shape can
    // disagree with them after a load. The shape's geometry type shows which convexity it was
    // built with.
    if (m_Shape != nullptr)
    {
        const bool shapeIsConvex = m_Shape->getGeometryType() == physx::PxGeometryType::eCONVEXMESH;
        if (m_Convex != shapeIsConvex)
            SetConvex(m_Convex);
        // The shape is tested again because SetConvex may have rebuilt it or ended without one. If
        // both settings changed, a rebuild there has already brought m_CreatedMesh level with
        // m_Mesh, and the second Create is skipped.
        if (m_Shape != nullptr && m_Mesh != m_CreatedMesh && IsGameObjectActive())
            Create(nullptr);
    }
    Super::AwakeFromLoad(mode);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    if (mesh == m_CreatedMesh)
        return;
    m_Mesh = mesh;
    if (IsGameObjectActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // Refuses before m_Convex is written, so a trigger keeps its convex setting. SetIsTrigger
    // guards the same rule from the other side; CreateShape checks it once more because loaded
    // values pass through neither setter.
    if (GetIsTrigger() && !convex)
    {
        ColliderMessage(*this, kConcaveTriggerSetting, kError);
        return;
    }
    m_Convex = convex;
    if (IsGameObjectActive())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ColliderMessage(*this, kConcaveTriggerSetting, kError);
        return;
    }
    Super::SetIsTrigger(trigger);
}

bool MeshCollider::IsScaleBakingRequired() const
{
    Matrix4x4f m;
    const TransformType type = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->CalculateTransformMatrixScaleDelta(m);
    // Without the non-uniform flag the matrix is not examined and the scale goes into the
    // geometry's mesh scale.
    if ((type & kNonUniformScaleTransform) == 0)
        return false;
    if (m.Get(0, 0) < 0.0f || m.Get(1, 1) < 0.0f || m.Get(2, 2) < 0.0f)
        return true;
    // These are the six entries off the diagonal. The unbaked path passes on the diagonal alone,
    // so skew there would be lost: an entry of 0.02 forces baking, while 0.005 is within the
    // tolerance and ignored.
    const int offDiagonal[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    for (const auto& element : offDiagonal)
    {
        if (std::fabs(m.Get(element[0], element[1])) > kSkewTolerance)
            return true;
    }
    return false;
}

void* MeshCollider::ExtractMeshGeometry(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Matrix4x4f m;
    const TransformType type = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->CalculateTransformMatrixScaleDelta(m);
    if (IsScaleBakingRequired() || mesh->GetCollisionMesh().HasVertexDataChanged())
    {
        m_UsesSharedPxMesh = false;
        // The matrix has gone into the cooked vertices, so the geometry scale must be one. Passing
        // the real scale as well would apply it twice, turning a factor of 2 into 4.
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        return CreatePxMeshFromVezodMesh(mesh, m_Convex, m, type);
    }
    // The shared mesh is cooked without this collider's scale, so the diagonal supplies it:
    // entries 2, 1 and 3 give a mesh scale of (2, 1, 3).
    scale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    m_UsesSharedPxMesh = true;
    return m_Convex ? static_cast<void*>(mesh->GetSharedPxConvexMesh()) : static_cast<void*>(mesh->GetSharedPxMesh());
}

// A private mesh is the collider's only until a shape holds it: the shape
// keeps its own reference, so the collider's goes at once.
void MeshCollider::ReleasePrivateMesh(void* pxMesh) const
{
    // A shared mesh belongs to its Mesh, so no reference is given up for it here.
    if (pxMesh == nullptr || m_UsesSharedPxMesh)
        return;
    // The pointer carries no type, so m_Convex must still have the value it had when the mesh was
    // extracted, or the cast would name the wrong class.
    if (m_Convex)
        static_cast<physx::PxConvexMesh*>(pxMesh)->release();
    else
        static_cast<physx::PxTriangleMesh*>(pxMesh)->release();
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    // Set before extraction, so a mesh that yields no geometry also counts as tried, and
    // SetSharedMesh returns early when given it again.
    m_CreatedMesh = m_Mesh;
    Vector3f scale;
    void* pxMesh = ExtractMeshGeometry(scale);
    if (pxMesh == nullptr)
        return;
    // A non-null result means m_Mesh resolved to a mesh, so it can be dereferenced here. The node
    // is linked even if CreateShape then refuses the shape.
    m_Mesh->AddObjectUser(m_MeshUserNode);
    CreateShape(pxMesh, ignore, scale);
}

void MeshCollider::QueueFailure(const char* message)
{
    // The collider has one record, so a new reason overwrites the message of the previous one.
    m_FailureRecord.message = message;
    m_FailureRecord.collider = this;
    GetPhysicsManager().QueueMeshColliderFailure(m_FailureRecord);
}

void MeshCollider::CreateShape(void* pxMesh, const Rigidbody* ignore, const Vector3f& scale)
{
    // Withdraws a failure still queued from an earlier attempt, which would otherwise be reported
    // even if this attempt succeeds.
    m_FailureRecord.node.RemoveFromList();
    const physx::PxMeshScale meshScale(physx::PxVec3(scale.x, scale.y, scale.z), physx::PxQuat());
    if (m_Convex)
    {
        FinalizeCreate(physx::PxConvexMeshGeometry(static_cast<physx::PxConvexMesh*>(pxMesh), meshScale), ignore);
    }
    else
    {
        const Rigidbody* body = FindNewAttachedRigidbody(ignore);
        // The order picks the message: a concave trigger on a non-kinematic body gets the
        // Rigidbody one. Either refusal leaves the collider without a shape.
        if (body != nullptr && !body->GetIsKinematic())
            QueueFailure(kNonKinematicMessage);
        else if (GetIsTrigger())
            QueueFailure(kConcaveTriggerMessage);
        else
            FinalizeCreate(physx::PxTriangleMeshGeometry(static_cast<physx::PxTriangleMesh*>(pxMesh), meshScale), ignore);
    }
    // Runs for refused shapes too. No shape took a reference then, so this is what frees a private
    // mesh.
    ReleasePrivateMesh(pxMesh);
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    void* pxMesh = ExtractMeshGeometry(scale);
    // On failure the shape keeps its previous geometry, and with it the previous scale.
    if (pxMesh == nullptr)
    {
        ColliderMessage(*this, kScaleFailed, kWarning);
        return;
    }
    const physx::PxMeshScale meshScale(physx::PxVec3(scale.x, scale.y, scale.z), physx::PxQuat());
    // The shape lets go of the mesh it held (a private one goes with it).
    if (m_Convex)
    {
        physx::PxConvexMeshGeometry geometry;
        // Fetching the current geometry first keeps its other fields, as only mesh and scale are
        // replaced. The call returns false if the shape holds another geometry type, and the shape
        // is then left alone.
        if (m_Shape->getConvexMeshGeometry(geometry))
        {
            geometry.convexMesh = static_cast<physx::PxConvexMesh*>(pxMesh);
            geometry.scale = meshScale;
            m_Shape->setGeometry(geometry);
        }
    }
    else
    {
        physx::PxTriangleMeshGeometry geometry;
        if (m_Shape->getTriangleMeshGeometry(geometry))
        {
            geometry.triangleMesh = static_cast<physx::PxTriangleMesh*>(pxMesh);
            geometry.scale = meshScale;
            m_Shape->setGeometry(geometry);
        }
    }
    ReleasePrivateMesh(pxMesh);
}

void MeshCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    // An existing shape is adjusted in place. Without one, for instance after a refused or empty
    // mesh, a transform change is another occasion to try building it.
    if (m_Shape != nullptr)
        FollowTransformChange(flags);
    else if (IsActiveAndEnabled())
        Create(nullptr);
}

void MeshCollider::Cleanup()
{
    // Once unlinked, the collider is no longer among the mesh's users, and a queued failure for
    // the discarded shape is not reported. DidDeleteMesh also ends up here, so deleting the mesh
    // removes the shape.
    m_MeshUserNode.Clear();
    m_FailureRecord.node.RemoveFromList();
    // The shape's reference to its mesh goes with the shape; a shared mesh
    // stays with its Mesh.
    Collider::Cleanup();
}
