/*
 * Turns a collider component into a physics shape and keeps it in step with its game object.
 * FinalizeCreate takes a geometry, looks for the nearest qualifying rigidbody in the hierarchy and
 * attaches the shape either to that body's dynamic actor or to a static actor made for this
 * collider alone. Later transform, layer and message changes are written into the live shape, and
 * a change of attached body tears it down and builds it anew. m_Shape is the shared state: null
 * means the collider has no physics presence, and Cleanup brings it back there. Filter words on
 * the shape lead from the kit back to the component through a table of handles.
 */
#include "Runtime/Physics3D/Collider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Vehicles.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Collider, kObjectClassAbstract)

namespace
{
const char* const kActorError = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
constexpr TransferMetaFlags kColliderFieldFlags = static_cast<TransferMetaFlags>(0x800);

// An error naming the collider as its context.
#define ColliderError(message, collider) \
    DebugStringToFile(std::string(message).c_str(), 0, __FILE__, __LINE__, kError, (collider)->GetInstanceID())

void OnLayersChanged(void* receiver, int, MessageData&)
{
    // The void pointer is turned back into an Object* before the downcast, since a cast straight
    // from void* to Collider* would skip any pointer adjustment between the two types. The other
    // handlers do the same.
    static_cast<Collider*>(static_cast<Object*>(receiver))->SetupLayer();
}

void OnForceRecreate(void* receiver, int, MessageData&)
{
    Collider* collider = static_cast<Collider*>(static_cast<Object*>(receiver));
    // A disabled or inactive collider is skipped because it should have no shape at all; it gets
    // one when it is next enabled or activated.
    if (collider->IsActiveAndEnabled())
        collider->Create(nullptr);
}

void OnTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Collider*>(static_cast<Object*>(receiver))->TransformChanged(data.GetInt());
}

// Bit 1 takes precedence over bit 2, so a mask of 3 gives 0x21C00, the same as a mask of 1. A mask
// with neither bit, such as 0x200, gives 0. The result leaves the low eight bits clear, which is
// where word0 keeps the layer.
uint32_t NotificationBits(int mask)
{
    if ((mask & 1) != 0)
        return 0x21C00;
    if ((mask & 2) != 0)
        return 0x21400;
    return 0;
}

// One infinite or NaN component is enough to reject the pose, so callers can keep the last good
// pose instead of handing the kit a broken one.
bool IsFinitePose(const ColliderPose& pose)
{
    return std::isfinite(pose.position.x) && std::isfinite(pose.position.y) && std::isfinite(pose.position.z) &&
           std::isfinite(pose.rotation.x) && std::isfinite(pose.rotation.y) && std::isfinite(pose.rotation.z) &&
           std::isfinite(pose.rotation.w);
}

Quaternionf Normalized(const Quaternionf& q)
{
    // A zero or NaN length fails the comparison and yields the identity rotation rather than a
    // division by zero.
    const float length = Magnitude(q);
    return length > 0.0f ? q / length : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

physx::PxMaterial* DefaultMaterial()
{
    // Takes the first material the SDK lists. The result stays null without an SDK or when it has
    // no materials, so callers test it before use.
    physx::PxMaterial* material = nullptr;
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->getMaterials(&material, 1, 0);
    return material;
}
}  // namespace

void RegisterClass_Collider()
{
    RegisterInitializeClassCallback(kColliderClassID, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr);
}

void Collider::InitializeClass()
{
    // The parameter kind given here has to match what the handler reads: OnTransformChanged calls
    // GetInt on its data, while the other two ignore theirs.
    Vezod::GameObject::RegisterMessageHandler(kColliderClassID, kLayerChanged, &OnLayersChanged, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kColliderClassID, kForceRecreateCollider, &OnForceRecreate, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kColliderClassID, kTransformChanged, &OnTransformChanged, kMessageParameterInt);
}

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager the offset stays 0, which CreateShapeInternal takes as "leave the kit's
    // own contact offset in place".
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

Collider::~Collider()
{
    // The handle is given back here and not in Cleanup, so it stays the same however often the
    // shape is rebuilt during the collider's life.
    ReleaseHandle();
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The two optional fields depend on the concrete collider class, so SupportsMaterial and
    // SupportsTrigger must give the same answer when writing and when reading, or the fields after
    // them shift.
    if (SupportsMaterial())
        transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicMaterial>", kColliderFieldFlags);
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kColliderFieldFlags);
    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(0x101));
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Collider)

Transform& Collider::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

bool Collider::IsActiveAndEnabled() const
{
    // The pointer test has to come before GetGameObject(), which returns a reference and needs an
    // attached object.
    return m_Enabled && GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActiveAndEnabled())
    {
        Cleanup();
        return;
    }
    // A shape that already exists is kept, and the loaded values are pushed into it through the
    // setters. When there is none, CreatePhysXObjIfNeeded builds one that picks up the same values
    // on creation.
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreatePhysXObjIfNeeded();
    RigidbodyMassDistributionChanged();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // The flag changes before the rebuild because CreatePhysXObjIfNeeded reads it through
    // IsActiveAndEnabled. When disabling, Cleanup removes the shape and the second call does
    // nothing; when enabling on an inactive object, nothing is built either.
    m_Enabled = enabled;
    Cleanup();
    CreatePhysXObjIfNeeded();
}

void Collider::Deactivate(Vezod::DeactivateOperation operation)
{
    Cleanup();
    for (Collider* other : m_IgnoredColliders)
    {
        // Ignoring is recorded on both sides, so each partner has to drop its pointer to this
        // collider before it goes away. Calling IgnoreCollision on this one would erase from the
        // list being walked.
        if (other != this)
            other->IgnoreCollision(this, false);
    }
    m_IgnoredColliders.clear();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerEnterCacheIfRequired(this);
    Super::Deactivate(operation);
}

// Reports the body the shape is attached to now, not the one the hierarchy would give. Static
// actors carry a null userData, so null means either no shape, no actor or a collider without a
// body.
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

bool Collider::HasActorRigidbody() const
{
    return GetRigidbody() != nullptr;
}

void Collider::RigidbodyMassDistributionChanged()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    // The ignored body is treated as absent, which lets a collider be rebuilt as if that body were
    // already gone. With bodies on a grandparent A and a parent B, the collider attaches to B, or
    // to A when B is ignored.
    auto qualifies = [ignore](const Vezod::GameObject& object) -> Rigidbody* {
        Rigidbody* body = static_cast<Rigidbody*>(object.QueryComponentExactTypeImplementation(kRigidbodyClassID));
        if (body == nullptr || body == ignore || body->GetGameObjectPtr() == nullptr || !object.IsActive())
            return nullptr;
        return body;
    };
    if (Rigidbody* own = qualifies(GetGameObject()))
        return own;
    for (Transform* parent = GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        if (Rigidbody* body = qualifies(parent->GetGameObject()))
            return body;
    }
    return nullptr;
}

ColliderPose Collider::GetPositionAndRotation(const Transform& transform) const
{
    return ColliderPose{transform.GetPosition(), Normalized(transform.GetRotation())};
}

// Passes the centre through the full transform, scale included, so an offset centre lands where
// the scaled object shows it; the rotation is the transform's own.
ColliderPose Collider::GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center) const
{
    return ColliderPose{transform.TransformPoint(center), Normalized(transform.GetRotation())};
}

bool Collider::GetRelativePositionAndRotation(const Transform& bodyTransform, ColliderPose& pose) const
{
    const ColliderPose world = GetPositionAndRotation(GetTransform());
    // Only the body's position and rotation are undone, not its scale, so the offset stays in
    // world units. For a body at (1,0,0) turned 180 degrees about y and a collider at (4,0,0), the
    // difference (3,0,0) becomes a local position of (-3,0,0).
    const Quaternionf inverse = Inverse(Normalized(bodyTransform.GetRotation()));
    pose.position = RotateVectorByQuat(inverse, world.position - bodyTransform.GetPosition());
    pose.rotation = Normalized(inverse * world.rotation);
    // The pose has already been written when this fails, so callers must check the result before
    // they use it.
    if (!IsFinitePose(pose))
    {
        ColliderError(std::string("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ") +
                              GetSceneHierarchyPathDescriptive(const_cast<Collider*>(this)),
                          this);
        return false;
    }
    return true;
}

// Needs a live shape; callers check m_Shape first.
void Collider::SetShapeLocalPoseAndWakeUpActor(const ColliderPose& pose)
{
    m_Shape->setLocalPose(physx::PxTransform(ToPxVec3(pose.position), ToPxQuat(pose.rotation)));
    physx::PxRigidActor* actor = m_Shape->getActor();
    // The kit allows wakeUp only on a dynamic actor that is in a scene and not kinematic, hence
    // the two tests. Without the wake-up a sleeping body would not react to its shape having
    // moved.
    if (actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC && actor->getScene() != nullptr)
    {
        physx::PxRigidDynamic* dynamic = static_cast<physx::PxRigidDynamic*>(actor);
        if ((dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) == 0)
            dynamic->wakeUp();
    }
}

// Moves the whole actor, so it suits a collider that owns a static actor; on a rigidbody it would
// drag the body along. A pose that is not finite is dropped silently and the actor stays where it
// was.
void Collider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const ColliderPose pose = GetPositionAndRotation(GetTransform());
    if (IsFinitePose(pose))
        m_Shape->getActor()->setGlobalPose(physx::PxTransform(ToPxVec3(pose.position), ToPxQuat(pose.rotation)), true);
}

void Collider::FetchPoseFromTransformUtility(const Vector3f& center)
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const ColliderPose pose = GetPositionAndRotationUtility(GetTransform(), center);
    if (IsFinitePose(pose))
        m_Shape->getActor()->setGlobalPose(physx::PxTransform(ToPxVec3(pose.position), ToPxQuat(pose.rotation)), true);
}

// Does nothing until both the SDK and the scene exist. On failure an error may be logged, and a
// static actor made here is released again, so none is left without a shape.
void Collider::FinalizeCreate(const physx::PxGeometry& geometry, const Rigidbody* ignore)
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body != nullptr)
    {
        body->Create(true);
        physx::PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ColliderError(kActorError, this);
            return;
        }
        const int ccd = body->GetCollisionDetectionMode();
        // Modes 1 and 2 both need the actor's CCD flag; what sets them apart is stored in word2 of
        // the shape's filter data.
        actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eENABLE_CCD, ccd == 1 || ccd == 2);
        CreateShapeInternal(geometry, *actor, ccd, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        ColliderPose pose;
        Transform& bodyTransform = *static_cast<Transform*>(body->GetGameObject().QueryComponentTransform());
        if (GetRelativePositionAndRotation(bodyTransform, pose))
            m_Shape->setLocalPose(physx::PxTransform(ToPxVec3(pose.position), ToPxQuat(pose.rotation)));
        // Runs after the local pose is set, because the inertia depends on where the shape sits.
        // Triggers add no mass and a kinematic body needs none recomputed, so both are left out.
        if (body->HasAutomaticMassDistribution() && (m_Shape->getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE) != 0 &&
            (actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) == 0)
            physx::PxRigidBodyExt::setMassAndUpdateInertia(*actor, body->GetMass(), nullptr, false);
        body->InvalidateAssociatedVehicle();
        return;
    }
    physx::PxRigidStatic* actor = gPhysicsSDK->createRigidStatic(physx::PxTransform());
    if (actor == nullptr)
    {
        ColliderError(kActorError, this);
        return;
    }
    // GetRigidbody casts userData to a Rigidbody, so it has to be null for an actor without one.
    actor->userData = nullptr;
    CreateShapeInternal(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        actor->release();
        return;
    }
    // The actor was made at the origin and is moved before it joins the scene, so it never touches
    // anything there by accident.
    FetchPoseFromTransform();
    gPhysicsScene->addActor(*actor);
    // Comes last because it needs the shape attached to a static actor. It also registers the
    // collider for trigger-stay handling when the mask asks for it.
    SupportedMessagesDidChange(static_cast<int>(GetGameObject().GetSupportedMessages()));
}

// Needs a live shape. Only the trigger, simulation and query flags are touched, one at a time, so
// others such as eVISUALIZATION keep their state.
void Collider::ApplyTriggerFlags()
{
    physx::PxShapeFlags flags = m_Shape->getFlags();
    if (m_IsTrigger)
    {
        flags = static_cast<physx::PxShapeFlags>((flags & ~physx::PxShapeFlag::eSIMULATION_SHAPE) | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                 physx::PxShapeFlag::eTRIGGER_SHAPE);
    }
    else
    {
        // Only primitive geometries exist so far, and they always simulate.
        flags = static_cast<physx::PxShapeFlags>((flags & ~physx::PxShapeFlag::eTRIGGER_SHAPE) | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                 physx::PxShapeFlag::eSIMULATION_SHAPE);
    }
    // The kit refuses a trigger that simulates: clear before set.
    const bool trigger = (flags & physx::PxShapeFlag::eTRIGGER_SHAPE) != 0;
    m_Shape->setFlag(trigger ? physx::PxShapeFlag::eSIMULATION_SHAPE : physx::PxShapeFlag::eTRIGGER_SHAPE, false);
    m_Shape->setFlag(physx::PxShapeFlag::eSCENE_QUERY_SHAPE, true);
    m_Shape->setFlag(trigger ? physx::PxShapeFlag::eTRIGGER_SHAPE : physx::PxShapeFlag::eSIMULATION_SHAPE, true);
}

void Collider::CreateShapeInternal(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int ccdMode, bool disableCollision)
{
    physx::PxMaterial* material = GetPxMaterial();
    if (material == nullptr)
        material = DefaultMaterial();
    if (material == nullptr)
        return;
    // The shape is created as exclusive, tied to a single actor. GetRigidbody, Cleanup and the
    // bounds code rely on that when they ask the shape for its actor.
    m_Shape = gPhysicsSDK->createShape(geometry, &material, 1, true,
                                       static_cast<physx::PxShapeFlags>(physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                                        physx::PxShapeFlag::eVISUALIZATION));
    if (m_Shape == nullptr)
    {
        ColliderError(kActorError, this);
        return;
    }
    // This back pointer is how a ray hit finds its collider in PxLocationHitToRaycastHit.
    m_Shape->userData = this;
    ApplyTriggerFlags();

    int mask = static_cast<int>(GetGameObject().GetSupportedMessages());
    const bool onBody = actor.getType() == physx::PxActorType::eRIGID_DYNAMIC;
    // Contacts on a compound body may have to be reported to the body's object as well as the
    // collider's own, so the messages both support are merged.
    if (onBody && actor.userData != nullptr)
        mask |= static_cast<int>(static_cast<Rigidbody*>(actor.userData)->GetGameObject().GetSupportedMessages());
    // The handle must exist before the words are built from it, or word1 would be 0, which stands
    // for no collider.
    AcquireHandle();
    uint32_t word1 = 0, word3 = 0;
    SelfPointerToWords(this, word1, word3);
    // The layer fills the low byte and the notification bits sit above it: layer 5 with message
    // bit 1 gives 0x21C05.
    const uint32_t word0 = static_cast<uint32_t>(GetGameObject().GetLayer()) | NotificationBits(mask);
    // Combines the CCD mode with the kind of actor. A body in mode 1 gets 4 | 2 = 6, in mode 2 it
    // gets 12 | 2 = 14, and a static collider gets 1. Bit 0x10 is added when collisions are off,
    // so mode 2 then gives 30.
    uint32_t word2 = ccdMode == 1 ? 4u : (ccdMode == 2 ? 12u : 0u);
    word2 |= onBody ? 2u : 1u;
    if (disableCollision)
        word2 |= 0x10;
    m_Shape->setSimulationFilterData(physx::PxFilterData(word0, word1, word2, word3));
    m_Shape->setQueryFilterData(physx::PxFilterData(word0, word1, 0, word3));
    m_Shape->setRestOffset(0.0f);
    if (m_ContactOffset > 0.0f)
        m_Shape->setContactOffset(m_ContactOffset);
    actor.attachShape(*m_Shape);
    // The actor holds the shape now; the collider's reference is the actor's.
    m_Shape->release();
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Wheel queries and trigger maps may refer to this collider, so they are cleared while m_Shape
    // is still set and the shape still exists.
    ResetWheelQueriesTouchingCollider(this);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerMaps(this);
    physx::PxRigidActor* actor = m_Shape->getActor();
    physx::PxShape* shape = m_Shape;
    // Cleared before the actor lets go, since that can free the shape; from here on the collider
    // counts as having none.
    m_Shape = nullptr;
    if (actor == nullptr)
        return;
    // A dynamic actor belongs to its Rigidbody and only loses this shape, waking what it touched.
    // A static actor was made for this collider alone and is released together with the shape.
    if (actor->getType() == physx::PxActorType::eRIGID_DYNAMIC)
        actor->detachShape(*shape, true);
    else
        actor->release();
}

// Rebuilds only what already exists, so a collider without a shape stays without one;
// CreatePhysXObjIfNeeded covers the opposite case.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreatePhysXObjIfNeeded()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

void Collider::RecreateCollider(const Rigidbody* ignoreBody)
{
    if (IsActiveAndEnabled())
        Create(ignoreBody);
}

void Collider::CreateWithoutIgnoreAttach()
{
    if (IsActiveAndEnabled())
        Create(nullptr);
}

void Collider::SetIsTrigger(bool trigger)
{
    // Stored even without a shape, because ApplyTriggerFlags reads it when one is made.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyTriggerFlags();
    // A trigger does not count towards the body's mass, so switching changes the mass
    // distribution.
    RigidbodyMassDistributionChanged();
}

physx::PxMaterial* Collider::GetPxMaterial() const
{
    // The reference is held as a plain Object, so its class is checked before the cast; a null or
    // foreign object gives null and the caller falls back to the default material.
    Object* material = m_Material;
    if (material == nullptr || !material->IsDerivedFrom(kPhysicMaterialClassID))
        return nullptr;
    return static_cast<PhysicMaterial*>(material)->GetPxMaterial();
}

void Collider::SetMaterial(PPtr<Object> material)
{
    if (!SupportsMaterial())
        ColliderError(Format("Setting the Material property is not supported for Colliders of type %s.", GetClassName()).c_str(), this);
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    physx::PxMaterial* px = GetPxMaterial();
    if (px == nullptr)
        px = DefaultMaterial();
    if (px != nullptr)
        m_Shape->setMaterials(&px, 1);
}

void Collider::SetContactOffset(float offset)
{
    if (m_Shape == nullptr)
        return;
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(offset > 0.0f))
    {
        ColliderError("Contact offset must be greater than zero", this);
        return;
    }
    m_ContactOffset = offset;
    m_Shape->setContactOffset(offset);
}

void Collider::IgnoreCollision(Collider* other, bool ignore)
{
    if (other == nullptr || other == this)
        return;
    // The list is kept sorted by address and free of duplicates, which ShouldIgnoreCollision needs
    // for its binary search. Adding a listed collider or removing an absent one changes nothing.
    // Only this side is updated, so the partner needs its own call.
    auto found = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = found != m_IgnoredColliders.end() && *found == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(found, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(found);
}

bool Collider::ShouldIgnoreCollision(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

void Collider::SetDisableCollision(bool disable)
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    // The same 0x10 bit that CreateShapeInternal sets for a body with collisions off; the CCD and
    // actor bits in word2 are preserved.
    data.word2 = disable ? (data.word2 | 0x10) : (data.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetupLayer()
{
    if (m_Shape == nullptr)
        return;
    uint32_t word1 = 0, word3 = 0;
    SelfPointerToWords(this, word1, word3);
    physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    physx::PxFilterData query = m_Shape->getQueryFilterData();
    // Replaces just the low byte: 0x21C05 moved to layer 8 becomes 0x21C08. word2 is left alone in
    // both sets, as it holds the CCD and collision bits for simulation and 0 for queries.
    simulation.word0 = (simulation.word0 & ~0xFFu) | static_cast<uint32_t>(GetGameObject().GetLayer());
    simulation.word1 = word1;
    simulation.word3 = word3;
    query.word0 = simulation.word0;
    query.word1 = word1;
    query.word3 = word3;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SupportedMessagesDidChange(int mask)
{
    // Colliders on a rigidbody are skipped, since their bits also depend on the body's object,
    // which this mask does not cover.
    if (m_Shape == nullptr || HasActorRigidbody() || m_Shape->getActor() == nullptr ||
        m_Shape->getActor()->getType() != physx::PxActorType::eRIGID_STATIC)
        return;
    if ((mask & 0x200) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToTriggerStayStatesIfRequired(this);
    }
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    // The opposite of SetupLayer: the layer byte stays and the bits above it are replaced.
    data.word0 = (data.word0 & 0xFF) | NotificationBits(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::TransformChanged(int flags)
{
    if (m_Shape == nullptr || (flags & 0x20) == 0)
        return;
    // Compares the body the hierarchy gives now with the one the shape is attached to. Reparenting
    // under the same body keeps the shape; moving to another body, or to none, rebuilds it.
    if (FindNewAttachedRigidbody(nullptr) != GetRigidbody())
        ReCreate();
}

void Collider::FollowTransformChange(int flags)
{
    if (m_Shape == nullptr)
        return;
    // Scale is handled first, so the pose and the mass below are worked out for the resized shape.
    if ((flags & 0x8) != 0)
        ScaleChanged();
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        FetchPoseFromTransform();
        return;
    }
    ColliderPose pose;
    if (GetRelativePositionAndRotation(*static_cast<Transform*>(body->GetGameObject().QueryComponentTransform()), pose))
        SetShapeLocalPoseAndWakeUpActor(pose);
    // A collider on the body's own object moves along with it and keeps its relative pose, so a
    // plain move leaves the mass as it is. A child collider, or a change flagged by 0x8 or the top
    // bit, can shift the mass.
    if (&body->GetGameObject() != &GetGameObject() || (flags & static_cast<int>(0x80000008u)) != 0)
        body->UpdateMassDistribution();
}

ColliderBounds GetShapeWorldBounds(const physx::PxShape& shape)
{
    // A shape's pose is relative to its actor, so the two are chained to reach world space; a
    // detached shape's local pose is used as it is.
    physx::PxTransform pose = shape.getLocalPose();
    if (shape.getActor() != nullptr)
        pose = shape.getActor()->getGlobalPose() * pose;
    const physx::PxBounds3 bounds = physx::PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), pose, 1.0f);
    // Centre and half size from the corners: (0,0,0) and (2,4,6) give centre (1,2,3) and extents
    // (1,2,3).
    return ColliderBounds{ToVector3f((bounds.minimum + bounds.maximum) * 0.5f), ToVector3f((bounds.maximum - bounds.minimum) * 0.5f)};
}

ColliderBounds Collider::GetBounds() const
{
    if (m_Shape != nullptr)
        return GetShapeWorldBounds(*m_Shape);
    return ColliderBounds{GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f)};
}

void Collider::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const
{
    if (m_Shape == nullptr)
    {
        closest = GetTransform().GetPosition();
        sqrDistance = SqrMagnitude(point - closest);
        return;
    }
    const ColliderBounds bounds = GetBounds();
    // Clamps each axis to the world box. With centre 0 and extents 1, the point (3,0,0) gives
    // (1,0,0) and a squared distance of 4; a point inside the box is returned unchanged with
    // distance 0.
    for (int i = 0; i < 3; ++i)
        closest[i] = std::max(bounds.center[i] - bounds.extents[i], std::min(bounds.center[i] + bounds.extents[i], point[i]));
    sqrDistance = SqrMagnitude(point - closest);
}

bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    hit = RaycastHit();
    hit.distance = FLT_MAX;
    physx::PxTransform pose = m_Shape->getLocalPose();
    if (m_Shape->getActor() != nullptr)
        pose = m_Shape->getActor()->getGlobalPose() * pose;
    // Callers may pass infinity for an unlimited ray; the kit gets the largest finite float
    // instead.
    const float distance = std::isinf(maxDistance) && maxDistance > 0.0f ? FLT_MAX : maxDistance;
    physx::PxRaycastHit result;
    const physx::PxU32 count =
        physx::PxGeometryQuery::raycast(ToPxVec3(origin), ToPxVec3(direction), m_Shape->getGeometry().any(), pose, distance, 0xF, 1, &result);
    // A ray that starts inside the shape is reported at distance 0 and counts as a miss. On a miss
    // hit has already been reset, with its distance at FLT_MAX.
    if (count == 0 || !(result.distance > 0.0f))
        return false;
    result.shape = m_Shape;
    PxToRaycastHit(result, hit);
    return true;
}

void PxLocationHitToRaycastHit(const physx::PxLocationHit& location, RaycastHit& hit)
{
    hit.collider = location.shape != nullptr ? static_cast<Collider*>(location.shape->userData) : nullptr;
    hit.point = ToVector3f(location.position);
    hit.normal = ToVector3f(location.normal);
    hit.distance = location.distance;
    // Only triangle meshes number their faces: the face of the cooked mesh,
    // mapped back to the triangle of the mesh it was cooked from.
    hit.triangleIndex = 0xFFFFFFFF;
    physx::PxTriangleMeshGeometry triangles;
    // The range test keeps a face index that does not belong to this mesh from reading past the
    // remap table.
    if (location.shape != nullptr && location.shape->getTriangleMeshGeometry(triangles) && location.faceIndex < triangles.triangleMesh->getNbTriangles())
        hit.triangleIndex = triangles.triangleMesh->getTrianglesRemap()[location.faceIndex];
}

void PxToRaycastHit(const physx::PxRaycastHit& rayHit, RaycastHit& hit)
{
    PxLocationHitToRaycastHit(rayHit, hit);
    hit.barycentric[0] = rayHit.u;
    hit.barycentric[1] = rayHit.v;
}

namespace
{
// Filter words carry a 32-bit handle (slot + 1) rather than the address, so
// word3 stays 0. Slots are taken when a collider first makes a shape and freed
// with the collider, both on the main thread between steps; the filter shader
// only reads the table.
std::vector<Collider*>& HandleTable()
{
    static std::vector<Collider*> table;
    return table;
}
std::vector<uint32_t>& FreeHandles()
{
    static std::vector<uint32_t> handles;
    return handles;
}
}  // namespace

uint32_t Collider::AcquireHandle()
{
    // A collider keeps its first handle, so rebuilding the shape takes no new slot.
    if (m_Handle != 0)
        return m_Handle;
    if (!FreeHandles().empty())
    {
        // Freed slots are reused, last freed first, before the table grows. Handles are one above
        // the index: the third entry gets handle 3 and sits at index 2, so 0 can mean none.
        m_Handle = FreeHandles().back();
        FreeHandles().pop_back();
        HandleTable()[m_Handle - 1] = this;
    }
    else
    {
        HandleTable().push_back(this);
        m_Handle = static_cast<uint32_t>(HandleTable().size());
    }
    return m_Handle;
}

void Collider::ReleaseHandle()
{
    if (m_Handle == 0)
        return;
    // The slot is emptied, not erased, because erasing would shift the handles of the colliders
    // after it. Until it is reused, WordsToPointer gives null for this handle.
    HandleTable()[m_Handle - 1] = nullptr;
    FreeHandles().push_back(m_Handle);
    m_Handle = 0;
}

uint32_t ColliderHandleOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetHandle() : 0u;
}

void Collider::SelfPointerToWords(const Collider* collider, uint32_t& word1, uint32_t& word3)
{
    word1 = ColliderHandleOf(collider);
    word3 = 0;
}

Collider* Collider::WordsToPointer(uint32_t word1, uint32_t)
{
    const std::vector<Collider*>& table = HandleTable();
    // Handle 0 and values beyond the table give null, so callers must be ready for it; with two
    // entries, 2 is the last handle that can resolve.
    return word1 != 0 && word1 <= table.size() ? table[word1 - 1] : nullptr;
}
