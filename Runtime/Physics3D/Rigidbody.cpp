/*
 * Ties a game object to a PhysX dynamic actor and keeps the two in step. AwakeFromLoad and
 * Deactivate go through Create, which builds the actor and swaps it for a new one when the body
 * enters or leaves the scene. Settings wait in members until an actor exists; from then on the
 * getters read the actor. Changes to mass, constraints or the kinematic state meet in
 * UpdateMassDistribution, which works out the inertia and lets ApplyConstraints zero the frozen
 * axes. Transform messages carry poses to the actor, and CleanupInternal takes wheels and
 * colliders off it before the release.
 */
#include "Runtime/Physics3D/Rigidbody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Vehicles.h"
#include "Runtime/Physics3D/WheelCollider.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Rigidbody, kObjectClassSealed)

namespace
{
const char* const kInertiaError = "Inertia tensor must be larger then zero in all coordinates.";


// The transform is dereferenced unchecked, so callers need a body that sits on a game object with
// a Transform.
Transform& TransformOf(const Rigidbody& body)
{
    return *static_cast<Transform*>(body.GetGameObject().QueryComponentTransform());
}

// PhysX expects unit quaternions, and a world rotation can drift from length 1, so it is
// normalized here. A zero quaternion is passed on as it is, which avoids a division by zero.
physx::PxTransform PoseOfTransform(const Rigidbody& body)
{
    Transform& transform = TransformOf(body);
    Quaternionf rotation = transform.GetRotation();
    const float length = Magnitude(rotation);
    if (length > 0.0f)
        rotation = rotation / length;
    return physx::PxTransform(ToPxVec3(transform.GetPosition()), ToPxQuat(rotation));
}

void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The void pointer is turned back into Object first and only then into Rigidbody, so that the
    // compiler can adjust the address if the two bases do not start at the same place.
    static_cast<Rigidbody*>(static_cast<Object*>(receiver))->TransformChanged(data.GetInt());
}

void OnAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(static_cast<Object*>(receiver))->ApplyRootMotionBuiltin(data.GetPointer<RootMotionData>());
}

// The comparison is strict on each axis, so (1, 0, 1) fails, and so does a vector with a NaN in
// it.
bool AllAboveEpsilon(const Vector3f& v)
{
    return v.x > FLT_EPSILON && v.y > FLT_EPSILON && v.z > FLT_EPSILON;
}

// The colliders whose shapes sit on the actor, in shape order.
std::vector<Collider*> CollidersOf(physx::PxRigidActor& actor)
{
    // The result is a copy, which lets callers recreate or clean up colliders, and so change the
    // actor's shapes, while they loop over it.
    std::vector<Collider*> colliders;
    const physx::PxU32 count = actor.getNbShapes();
    physx::PxShape* buffer[8];
    // Shapes are fetched in batches of eight: with 11 shapes the first pass gets 8 from index 0
    // and the second gets 3 from index 8.
    for (physx::PxU32 start = 0; start < count; start += 8)
    {
        const physx::PxU32 got = actor.getShapes(buffer, 8, start);
        for (physx::PxU32 i = 0; i < got; ++i)
        {
            if (buffer[i]->userData != nullptr)
                colliders.push_back(static_cast<Collider*>(buffer[i]->userData));
        }
    }
    return colliders;
}
}  // namespace

void RegisterClass_Rigidbody()
{
    RegisterInitializeClassCallback(kRigidbodyClassID, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr,
                                    &Rigidbody::CleanupClass);
}

int GetRigidbodyTransformDepth(const Vezod::Component& component)
{
    return GetTransformDepth(*static_cast<Transform*>(component.GetGameObject().QueryComponentTransform()));
}

void Rigidbody::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kRigidbodyClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    Vezod::GameObject::RegisterMessageHandler(kRigidbodyClassID, kAnimatorMoveBuiltin, &OnAnimatorMoveMessage, kMessageParameterRootMotion);
}

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode)
{
    // The list node carries a pointer back to the body, so a walk over the sorted list can get
    // from node to body.
    m_DepthNode.owner = this;
    // Reset sets the rest; a body made from code is reset before its first awake.
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_Interpolate = kNoInterpolation;
}

// The actor is not released here but in MainThreadCleanup, through CleanupInternal. What remains
// is to leave the depth list, which would otherwise keep a link into freed memory, and to free the
// wheel query buffer.
Rigidbody::~Rigidbody()
{
    m_DepthNode.RemoveFromList();
    delete[] m_WheelQueryResults;
}

void Rigidbody::InvalidateAssociatedVehicle()
{
    // A negative index means that the body has no vehicle slot; the check also keeps it from
    // becoming a huge unsigned number in the cast.
    if (m_Vehicle != nullptr && m_VehicleIndex >= 0)
        InvalidateVehicle(static_cast<unsigned>(m_VehicleIndex));
}

// Has to follow each change of mass or centre of mass, since the vehicle's wheel data is derived
// from both. It does nothing for a body without wheels.
void Rigidbody::ApplyVehicleUpdate()
{
    if (m_Vehicle != nullptr)
        WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(this, m_Vehicle, GetMass());
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    const TransferMetaFlags hidden = static_cast<TransferMetaFlags>(0x800);
    transfer.Transfer(m_Mass, "m_Mass", hidden);
    transfer.Transfer(m_Drag, "m_Drag", hidden);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", hidden);
    transfer.Transfer(m_UseGravity, "m_UseGravity", hidden);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    // The enum travels as a single byte through a local. On reading, the assignment below brings
    // the new value back; on writing, it changes nothing.
    uint8_t interpolate = m_Interpolate;
    transfer.Transfer(interpolate, "m_Interpolate");
    m_Interpolate = static_cast<RigidbodyInterpolation>(interpolate);
    transfer.Align();
    // Version 1 stored one flag for all rotation axes instead of a constraint mask. A true flag
    // becomes kFreezeRotation, a false one an empty mask.
    if (transfer.IsOldVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", static_cast<TransferMetaFlags>(0x400001));
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes the member directly and so passes by the clamp in SetMass; the lower limit
    // is applied again here.
    m_Mass = std::max(m_Mass, kMinMass);
}

void Rigidbody::Reset()
{
    Super::Reset();
    // Without an actor the members can be set directly. The applied copies are set along with
    // them, so that a later setter call compares against the right state.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Interpolate = kNoInterpolation;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
        return;
    }
    // With an actor the setters are used, so that the actor, its shapes and the vehicle follow the
    // new values.
    m_Interpolate = kNoInterpolation;
    SetMass(1.0f);
    SetAngularDrag(0.05f);
    SetDrag(0.0f);
    SetConstraints(0);
    SetIsKinematic(false);
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
}

// ---------------------------------------------------------------------------
// Lifecycle

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    // Does nothing when an actor with the same scene state exists, so the settings still have to
    // be pushed below.
    Create(active);
    if (m_Actor == nullptr)
        return;
    if ((mode & kDidLoadFromDisk) != 0)
    {
        // Colliders built after a load read the loaded mode, so it counts as applied and no
        // recreate is needed.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    else
    {
        // The fields may have been changed behind the setters' backs while the actor was kept.
        // Running each value through its setter brings the actor up to date.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationNode();
    if (active)
        FetchPoseFromTransform();
    if (!m_IsKinematic)
        m_PoseFromTransform = false;
    if ((mode & kActivateAwakeFromLoad) != 0)
        BroadcastForceRecreateCollider();
    // The node leaves the list before it is added again, because the depth in the hierarchy may
    // have changed and a node can be linked only once.
    m_DepthNode.RemoveFromList();
    if (m_AddedToScene)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddBody(GetRigidbodyTransformDepth(*this), m_DepthNode);
    }
}

void Rigidbody::Deactivate(Vezod::DeactivateOperation operation)
{
    // An ordinary deactivation swaps the actor for one outside the scene, which keeps velocities
    // and settings for the next activation. When the game object is about to be destroyed, that
    // work would be wasted, and MainThreadCleanup releases the actor.
    if (operation != Vezod::kWillDestroyGameObjectDeactivate)
        Create(false);
    m_DepthNode.RemoveFromList();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerEnterCacheIfRequired(this);
    Super::Deactivate(operation);
}

void Rigidbody::MainThreadCleanup()
{
    // False leaves the colliders unbuilt, as there will be no body for them to join.
    CleanupInternal(false);
    Super::MainThreadCleanup();
}

void Rigidbody::BroadcastForceRecreateCollider()
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().QueryComponentTransform() == nullptr)
        return;
    MessageData data;
    TransformOf(*this).BroadcastMessageAny(kForceRecreateCollider, data);
}

void Rigidbody::Create(bool addToScene)
{
    // Only a change of scene membership leads to a new actor; a repeated call with the same value
    // returns here.
    if (m_Actor != nullptr && m_AddedToScene == addToScene)
        return;
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    physx::PxRigidDynamic* actor = gPhysicsSDK->createRigidDynamic(physx::PxTransform());
    if (actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const int solverIterations = manager != nullptr ? manager->GetSolverIterationCount() : m_StoredSolverIterations;
    const float sleepThreshold = manager != nullptr ? manager->GetSleepThreshold() : m_StoredSleepThreshold;
    actor->setSolverIterationCounts(static_cast<physx::PxU32>(solverIterations), 1);
    actor->setSleepThreshold(sleepThreshold);
    actor->userData = this;

    if (m_Actor != nullptr)
    {
        physx::PxRigidDynamic* old = m_Actor;
        // All of this must be read before CleanupInternal, which releases the old actor.
        const physx::PxTransform massFrame = old->getCMassLocalPose();
        const physx::PxVec3 inertia = old->getMassSpaceInertiaTensor();
        physx::PxVec3 linear = old->getLinearVelocity();
        physx::PxVec3 angular = old->getAngularVelocity();
        physx::PxU32 positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float oldSleepThreshold = old->getSleepThreshold();
        CleanupInternal(true);
        // Both members are set before the setters below run, because those work on m_Actor and
        // check m_AddedToScene.
        m_AddedToScene = addToScene;
        m_Actor = actor;
        // A mass frame and tensor set by hand cannot be worked out again from the shapes, so they
        // are carried over. With automatic distribution SetMass computes them afresh further down.
        if (!m_AutoMassDistribution)
        {
            physx::PxTransform frame = m_Actor->getCMassLocalPose();
            frame.p = massFrame.p;
            m_Actor->setCMassLocalPose(frame);
            ApplyVehicleUpdate();
            frame.q = massFrame.q;
            m_Actor->setCMassLocalPose(frame);
            ApplyVehicleUpdate();
            if (AllAboveEpsilon(ToVector3f(inertia)))
                m_Actor->setMassSpaceInertiaTensor(inertia);
            else
                DebugStringToFile(kInertiaError, 0, __FILE__, __LINE__, kError, GetInstanceID());
        }
        // Motion along or around a frozen axis must not come back with the copied velocities.
        if (m_Constraints & kFreezePositionX) linear.x = 0.0f;
        if (m_Constraints & kFreezePositionY) linear.y = 0.0f;
        if (m_Constraints & kFreezePositionZ) linear.z = 0.0f;
        if (m_Constraints & kFreezeRotationX) angular.x = 0.0f;
        if (m_Constraints & kFreezeRotationY) angular.y = 0.0f;
        if (m_Constraints & kFreezeRotationZ) angular.z = 0.0f;
        m_Actor->setLinearVelocity(linear, true);
        m_Actor->setAngularVelocity(angular, true);
        // The old actor's own counts and threshold replace the manager's defaults set above, so
        // values chosen for this body survive the swap.
        m_Actor->setSolverIterationCounts(positionIterations, 1);
        m_Actor->setSleepThreshold(oldSleepThreshold);
        // A new actor starts out non-kinematic, so for a kinematic body this call finds a
        // difference and goes through the whole switch, colliders included.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    else
    {
        m_AddedToScene = addToScene;
        m_Actor = actor;
        // What scripts set before the actor existed.
        m_Actor->setMaxAngularVelocity(m_StoredMaxAngularVelocity);
        m_Actor->setMaxDepenetrationVelocity(m_StoredMaxDepenetration);
        // A new actor has no shapes to derive inertia from, so it starts with a unit tensor, which
        // stays unless one was set by hand.
        m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f, 1.0f, 1.0f));
        if (!m_AutoMassDistribution)
        {
            m_Actor->setCMassLocalPose(physx::PxTransform(ToPxVec3(m_StoredCenterOfMass), ToPxQuat(m_StoredInertiaRotation)));
            if (AllAboveEpsilon(m_StoredInertia))
                m_Actor->setMassSpaceInertiaTensor(ToPxVec3(m_StoredInertia));
        }
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        // The flag is set directly instead of through SetIsKinematic, so a first creation sends no
        // recreate message from here.
        m_Actor->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, m_IsKinematic);
    }
    if (addToScene)
    {
        // The actor joins the scene only after it has been set up, so the simulation does not see
        // it half configured.
        gPhysicsScene->addActor(*m_Actor);
        SupportedMessagesDidChange(GetGameObjectPtr() != nullptr ? static_cast<int>(GetGameObject().GetSupportedMessages()) : 0);
    }
    UpdateInterpolationNode();
}

// Takes everything off the actor in a fixed order: wheels, colliders, scene, release. With
// recreateColliders set, they are rebuilt while m_Actor is null, so none of them can attach to the
// released actor.
void Rigidbody::CleanupInternal(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        std::vector<Collider*> colliders = CollidersOf(*m_Actor);
        // The wheels leave the vehicle (the last one frees it) before the actor goes.
        std::vector<WheelCollider*> wheels;
        if (m_Vehicle != nullptr)
        {
            // The wheels are collected before the first one is cleaned up, because the vehicle
            // this loop reads is freed along with its last wheel.
            for (physx::PxU32 slot = 0; slot < m_Vehicle->getNbWheels(); ++slot)
            {
                if (WheelCollider* wheel = static_cast<WheelCollider*>(m_Vehicle->mWheelsDynData.getUserData(slot)))
                    wheels.push_back(wheel);
            }
        }
        for (WheelCollider* wheel : wheels)
            wheel->Cleanup();
        for (Collider* collider : colliders)
            collider->Cleanup();
        // The second argument wakes the bodies that were touching this one, so that a sleeping
        // stack does not hang in the air once its support is gone.
        if (m_AddedToScene && m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
        if (recreateColliders)
        {
            for (Collider* collider : colliders)
                collider->RecreateCollider(this);
            for (WheelCollider* wheel : wheels)
                wheel->RecreateCollider(this);
        }
        if (m_InterpolationNode != nullptr)
        {
            m_InterpolationNode->node.RemoveFromList();
            delete m_InterpolationNode;
            m_InterpolationNode = nullptr;
        }
        // With no actor left, the wanted values count as applied. The two setters that Create
        // calls afterwards then return at once instead of rebuilding the colliders again.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_DepthNode.RemoveFromList();
}

// Keeps one rule: a node exists only while interpolation is wanted, the body is in the scene and
// there is an actor. It can be called after any change to these three, since an existing node is
// kept and a superfluous one is deleted.
void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate != kNoInterpolation && m_AddedToScene && m_Actor != nullptr)
    {
        if (m_InterpolationNode != nullptr)
            return;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager == nullptr)
            return;
        m_InterpolationNode = new BodyInterpolationNode();
        m_InterpolationNode->node.owner = m_InterpolationNode;
        m_InterpolationNode->body = this;
        manager->GetInterpolationList().PushBack(m_InterpolationNode->node);
        return;
    }
    if (m_InterpolationNode != nullptr)
    {
        m_InterpolationNode->node.RemoveFromList();
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
    }
}

// Moves the body to its new place after its depth in the hierarchy changed. A body outside the
// scene just leaves the list.
void Rigidbody::UpdateSortedBody()
{
    m_DepthNode.RemoveFromList();
    if (m_AddedToScene)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddBody(GetRigidbodyTransformDepth(*this), m_DepthNode);
    }
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (m_Actor == nullptr)
        return;
    physx::PxU32 notifications = 0;
    // The first bit wins over the second, and with neither set the notifications are cleared.
    if ((mask & 1) != 0)
        notifications = 0x21C00;
    else if ((mask & 2) != 0)
        notifications = 0x21400;
    if ((mask & 0x200) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToTriggerStayStatesIfRequired(this);
    }
    const physx::PxU32 count = m_Actor->getNbShapes();
    physx::PxShape* buffer[8];
    for (physx::PxU32 start = 0; start < count; start += 8)
    {
        const physx::PxU32 got = m_Actor->getShapes(buffer, 8, start);
        for (physx::PxU32 i = 0; i < got; ++i)
        {
            physx::PxFilterData data = buffer[i]->getSimulationFilterData();
            // The low eight bits belong to other data and are kept; everything above them is
            // replaced. With word0 at 0x21C05 and a mask of 2 the result is 0x21405, and with a
            // mask of 0 it is 0x05.
            data.word0 = (data.word0 & 0xFF) | notifications;
            buffer[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::FetchPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    const physx::PxTransform pose = PoseOfTransform(*this);
    if (m_IsKinematic)
    {
        // PhysX accepts a kinematic target only for an actor in a scene. Setting it along with the
        // pose keeps an older target from pulling the body back in the next step.
        if (m_AddedToScene)
            m_Actor->setKinematicTarget(pose);
        m_PoseFromTransform = true;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // While the manager has transform messages switched off, an awake dynamic body ignores them.
    // Sleeping and kinematic bodies still follow their transform.
    if (!m_IsKinematic && !m_Actor->isSleeping() && manager != nullptr && !manager->IsTransformMessageEnabled())
        return;
    const bool animated = (mask & 16) != 0;
    Transform& transform = TransformOf(*this);
    const bool position = (mask & 1) != 0;
    const bool rotation = (mask & 2) != 0;
    physx::PxTransform pose;
    // Bit 8 counts as a change of both position and rotation. With only one of the two changed,
    // just that half is taken from the transform and the other stays as simulated: a mask of 1
    // moves the body but keeps the actor's rotation. A mask of 4 alone changes nothing.
    if ((position && rotation) || (mask & 8) != 0)
    {
        pose = PoseOfTransform(*this);
    }
    else if (rotation || position)
    {
        pose = m_Actor->getGlobalPose();
        const physx::PxTransform fromTransform = PoseOfTransform(*this);
        if (rotation)
            pose.q = fromTransform.q;
        else
            pose.p = fromTransform.p;
        (void)transform;
    }
    else
    {
        return;
    }
    if (m_IsKinematic)
    {
        // An animated move sets only the target, so the body travels there during the next step
        // and can push what is in its way. Other moves place it there at once as well.
        if (!animated)
            m_Actor->setGlobalPose(pose, true);
        if (m_AddedToScene)
        {
            physx::PxTransform target = pose;
            if (!((position && rotation) || (mask & 8) != 0))
            {
                physx::PxTransform pending;
                // The half that did not change comes from the pending target if there is one. A
                // move to (5, 0, 0) followed by a turn before the next step thus leaves a target
                // with both the new position and the new rotation.
                target = m_Actor->getKinematicTarget(pending) ? pending : m_Actor->getGlobalPose();
                if (rotation)
                    target.q = pose.q;
                else
                    target.p = pose.p;
            }
            m_Actor->setKinematicTarget(target);
        }
        m_PoseFromTransform = true;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    if (m_InterpolationNode != nullptr)
        m_InterpolationNode->disabled = 1;
}

// ---------------------------------------------------------------------------
// Settings

void Rigidbody::WakeupPxActorIfPossible(physx::PxActor* actor)
{
    // Static actors cannot sleep, so anything but a dynamic actor is passed over, null included.
    if (actor == nullptr || actor->getType() != physx::PxActorType::eRIGID_DYNAMIC)
        return;
    physx::PxRigidDynamic* dynamic = static_cast<physx::PxRigidDynamic*>(actor);
    // PhysX does not allow wakeUp on a kinematic actor or on one outside a scene.
    if ((dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0 || dynamic->getScene() == nullptr)
        return;
    dynamic->wakeUp();
}

void Rigidbody::WakeUpIfPossible()
{
    WakeupPxActorIfPossible(m_Actor);
}

void Rigidbody::SetMass(float mass)
{
    // NaN needs its own test because comparisons with it are false, so it would slip through both
    // max and min. A mass of -3 ends up as kMinMass.
    m_Mass = std::isnan(mass) ? kMinMass : std::min(std::max(mass, kMinMass), kMaxMass);
    if (m_Actor == nullptr)
        return;
    // Inertia grows with mass, so an automatic distribution is computed again as a whole. A tensor
    // set by hand stays, and only the mass changes.
    if (m_AutoMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    ApplyVehicleUpdate();
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->getLinearDamping() : m_Drag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->getAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        // A sleeping body is not simulated and would stay where it hangs, so turning gravity on
        // wakes it. Turning gravity off needs no wake.
        if (use)
            WakeUpIfPossible();
        m_Actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !use);
    }
    m_UseGravity = use;
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr ? (m_Actor->getActorFlags() & physx::PxActorFlag::eDISABLE_GRAVITY) == 0 : m_UseGravity;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0;
    // The member may already hold the new value, so the actor's flag decides whether there is
    // anything to switch.
    if (current == kinematic)
        return;
    // In both directions the colliders are rebuilt while the actor is kinematic: after the flag is
    // set, or before it is cleared. PhysX does not support triangle mesh simulation shapes on a
    // non-kinematic dynamic actor, so the order must not be swapped.
    if (kinematic)
    {
        m_Actor->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
        if (m_AddedToScene)
            BroadcastForceRecreateCollider();
    }
    else
    {
        if (m_AddedToScene)
            BroadcastForceRecreateCollider();
        m_Actor->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, false);
    }
    UpdateInterpolationNode();
    UpdateMassDistribution();
    // The flag is read back from the actor, so the member shows what PhysX accepted and not just
    // what was asked for.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0;
    m_PoseFromTransform = false;
    if (!m_IsKinematic)
        WakeUpIfPossible();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the mode the shapes were built with, not with m_CollisionDetection, which
    // loading can change without touching the shapes.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor != nullptr)
    {
        for (Collider* collider : CollidersOf(*m_Actor))
            collider->ReCreate();
    }
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    if (m_Actor != nullptr)
    {
        for (Collider* collider : CollidersOf(*m_Actor))
            collider->ReCreate();
    }
}

void Rigidbody::SetSolverIterationCount(int count)
{
    if (m_Actor == nullptr)
    {
        m_StoredSolverIterations = count;
        return;
    }
    // The kit refuses counts outside 1..255 through its error callback.
    m_Actor->setSolverIterationCounts(static_cast<physx::PxU32>(count), 1);
}

int Rigidbody::GetSolverIterationCount() const
{
    if (m_Actor == nullptr)
        return m_StoredSolverIterations;
    physx::PxU32 positionIterations = 0, velocityIterations = 0;
    m_Actor->getSolverIterationCounts(positionIterations, velocityIterations);
    return static_cast<int>(positionIterations);
}

void Rigidbody::SetSleepThreshold(float threshold)
{
    // The stored value matters only until the first actor is created. After that it is no longer
    // updated, and the getter asks the actor.
    if (m_Actor == nullptr)
        m_StoredSleepThreshold = threshold;
    else
        m_Actor->setSleepThreshold(threshold);
}

float Rigidbody::GetSleepThreshold() const
{
    return m_Actor != nullptr ? m_Actor->getSleepThreshold() : m_StoredSleepThreshold;
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor == nullptr)
        m_StoredMaxAngularVelocity = velocity;
    else
        m_Actor->setMaxAngularVelocity(velocity);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : m_StoredMaxAngularVelocity;
}

void Rigidbody::SetMaxDepenetrationVelocity(float velocity)
{
    if (m_Actor == nullptr)
        m_StoredMaxDepenetration = velocity;
    else
        m_Actor->setMaxDepenetrationVelocity(velocity);
}

float Rigidbody::GetMaxDepenetrationVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxDepenetrationVelocity() : m_StoredMaxDepenetration;
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation interpolation)
{
    m_Interpolate = interpolation;
    UpdateInterpolationNode();
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor is not simulated and so counts as asleep.
    return m_Actor != nullptr ? m_Actor->isSleeping() : true;
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr)
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    WakeUpIfPossible();
}

Vector3f Rigidbody::GetPosition() const
{
    if (m_Actor == nullptr)
        return TransformOf(*this).GetPosition();
    // This is the simulated pose, which can differ from the transform's, for instance while
    // interpolation is smoothing the latter.
    return ToVector3f(m_Actor->getGlobalPose().p);
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor == nullptr)
        return TransformOf(*this).GetRotation();
    return ToQuaternionf(m_Actor->getGlobalPose().q);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? ToVector3f(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? ToVector3f(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Mass distribution and freeze constraints

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    // From here on UpdateMassDistribution leaves the mass frame and tensor alone, so the given
    // centre is not overwritten when mass or shapes change.
    m_AutoMassDistribution = false;
    m_StoredCenterOfMass = center;
    if (m_Actor == nullptr)
        return;
    physx::PxTransform frame = m_Actor->getCMassLocalPose();
    // Position and rotation share one frame, so the frame is read first and only the position
    // replaced; the inertia rotation stays.
    frame.p = ToPxVec3(center);
    m_Actor->setCMassLocalPose(frame);
    ApplyVehicleUpdate();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? ToVector3f(m_Actor->getCMassLocalPose().p) : m_StoredCenterOfMass;
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutoMassDistribution = false;
    m_StoredInertiaRotation = rotation;
    if (m_Actor == nullptr)
        return;
    physx::PxTransform frame = m_Actor->getCMassLocalPose();
    frame.q = ToPxQuat(rotation);
    m_Actor->setCMassLocalPose(frame);
    ApplyVehicleUpdate();
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? ToQuaternionf(m_Actor->getCMassLocalPose().q) : m_StoredInertiaRotation;
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutoMassDistribution = false;
    if (!AllAboveEpsilon(tensor))
    {
        DebugStringToFile(kInertiaError, 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_StoredInertia = tensor;
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPxVec3(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? ToVector3f(m_Actor->getMassSpaceInertiaTensor()) : m_StoredInertia;
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return TransformOf(*this).GetPosition();
    // The centre is stored relative to the actor, so the actor's pose takes it into world space.
    return ToVector3f(m_Actor->getGlobalPose().transform(m_Actor->getCMassLocalPose().p));
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body only if an axis is freed, as it may now have to move. Going from 6 to 2
    // leaves 6 & ~2 = 4 and wakes it; going from 2 to 6 leaves 0 and does not.
    if ((m_Constraints & ~constraints) != 0)
        WakeUpIfPossible();
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body is moved by its targets and not by forces, so its inertia does not matter
    // and the mass is enough.
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutoMassDistribution)
    {
        ApplyVehicleUpdate();
        return;
    }
    bool hasSolidShape = false;
    const physx::PxU32 count = m_Actor->getNbShapes();
    for (physx::PxU32 i = 0; i < count && !hasSolidShape; ++i)
    {
        physx::PxShape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        // Trigger shapes have no substance and do not count; one solid shape is enough to end the
        // search.
        hasSolidShape = (shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) == 0;
    }
    if (hasSolidShape)
    {
        // The null pointer lets PhysX find the centre of mass from the shapes, and false leaves
        // out shapes that do not take part in the simulation. This also restores the inertia of
        // axes zeroed earlier, so the constraints have to be applied after it.
        physx::PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, nullptr, false);
        ApplyVehicleUpdate();
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // With no solid shape there is no volume to compute from, so the centre goes to the actor's
    // origin and the tensor becomes a unit one.
    m_Actor->setMass(m_Mass);
    physx::PxTransform frame = m_Actor->getCMassLocalPose();
    frame.p = physx::PxVec3(0.0f, 0.0f, 0.0f);
    m_Actor->setCMassLocalPose(frame);
    m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f, 1.0f, 1.0f));
    if (m_Constraints != 0)
        ApplyConstraints();
    ApplyVehicleUpdate();
}

void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform& transform = TransformOf(*this);
    const physx::PxVec3 tp = ToPxVec3(transform.GetPosition());
    physx::PxQuat tq = ToPxQuat(transform.GetRotation());
    const physx::PxTransform mass = m_Actor->getCMassLocalPose();
    const physx::PxTransform global = m_Actor->getGlobalPose();
    physx::PxVec3 velocity = m_Actor->getLinearVelocity();

    // s is the centre of mass where the actor has it, t where the transform would put it. On a
    // frozen axis s takes over t: with Y frozen, the actor at height 5, the transform at 3 and no
    // centre offset, s.y becomes 3.
    physx::PxVec3 s = global.p + global.q.rotate(mass.p);
    const physx::PxVec3 t = tp + tq.rotate(mass.p);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The position bits are 2, 4 and 8 for X, Y and Z.
        if ((m_Constraints & (2 << axis)) != 0)
        {
            velocity[axis] = 0.0f;
            s[axis] = t[axis];
        }
    }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(velocity, false);

    // PhysX keeps the inertia tensor in the mass frame, so the angular velocity is turned into
    // that frame, changed there and turned back.
    const physx::PxQuat principal = global.q * mass.q;
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        const physx::PxVec3 w = m_Actor->getAngularVelocity();
        physx::PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        physx::PxVec3 local = principal.rotateInv(w);
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            // The rotation bits are 16, 32 and 64. PhysX reads a zero inertia as infinite, so no
            // torque can turn the body around that axis; an axis already at zero is skipped.
            if ((m_Constraints & (16 << axis)) != 0 && inertia[axis] > 0.0f)
            {
                inertia[axis] = 0.0f;
                local[axis] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(principal.rotate(local), true);
        }
    }
    const physx::PxQuat rotation = principal * mass.q.getConjugate();
    // s is the centre of mass, while the pose wants the actor's origin, so the rotated offset is
    // taken off: s at (0, 4, 0) with an offset of (0, 1, 0) and no rotation gives (0, 3, 0). False
    // keeps a sleeping body asleep.
    m_Actor->setGlobalPose(physx::PxTransform(s - rotation.rotate(mass.p), rotation), false);
}
