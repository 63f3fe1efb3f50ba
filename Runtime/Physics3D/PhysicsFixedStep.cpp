// The manager's share of every frame: the fixed step (simulate, write back in
// depth order, deliver the reports) and the per-frame interpolation.
#include <cmath>
#include <string>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectDescription.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/Vehicles.h"
#include "Runtime/Physics3D/PhysXAdapters.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// The Transform is dereferenced without a check, so every body passed in must sit on a GameObject
// that has one.
Transform& TransformOf(Rigidbody& body)
{
    return *static_cast<Transform*>(body.GetGameObject().QueryComponentTransform());
}


// The separator goes in only between two non-empty parts: "a" and "b" with ", " give "a, b", while
// "" and "b" give just "b".
std::string Join(const std::string& a, const char* separator, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + separator + b;
}
}  // namespace

// Files the body under its depth in the hierarchy, which FixedUpdate later walks from 0 upwards.
// Adding a body again moves it to the end of the list for its new depth, as a node can be in one
// list at a time.
void PhysicsManager::AddBody(int depth, PhysicsListNode<Rigidbody>& node)
{
    if (depth >= kDepthListCount - 1)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    // Out-of-range depths are clamped, not refused: -1 lands in list 0, and anything past the end
    // shares the last list, where parents and children are ordered only by insertion.
    const int list = depth < 0 ? 0 : (depth > kDepthListCount - 1 ? kDepthListCount - 1 : depth);
    node.RemoveFromList();
    m_DepthLists[list].PushBack(node);
}

void PhysicsManager::ReportMeshColliderFailures()
{
    m_MeshColliderFailures.ForEach([](MeshColliderFailure& failure) {
        std::string where = GetSceneHierarchyPathDescriptive(failure.collider);
        // The class is checked before the cast because a failure may name no collider, or one of
        // another type. The mesh details are then left out and the message still goes out.
        MeshCollider* meshCollider = failure.collider != nullptr && failure.collider->IsDerivedFrom(kMeshColliderClassID)
                                         ? static_cast<MeshCollider*>(failure.collider)
                                         : nullptr;
        if (Mesh* mesh = meshCollider != nullptr ? static_cast<Mesh*>(meshCollider->GetSharedMesh()) : nullptr)
        {
            where = Join(where, ", ", GetMeshAssetPathDescriptive(mesh));
            where = Join(where, " ", "Mesh name \"" + std::string(mesh->GetName()) + "\"");
        }
        const std::string text = Join(failure.message != nullptr ? failure.message : "", " ", where);
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, failure.collider != nullptr ? failure.collider->GetInstanceID() : 0);
    });
    // Emptying the list after the walk keeps a failure from being logged again on the next step.
    m_MeshColliderFailures.Clear();
}

void PhysicsManager::FixedUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // Comes before the scene check, so cooking failures are logged even when there is no scene to
    // simulate.
    ReportMeshColliderFailures();
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;

    // Must run before simulate: the record keeps the pose from before this step, and Update blends
    // from it towards the pose after the step. Clearing disabled lets a record that was switched
    // off between steps take part again.
    m_InterpolationList.ForEach([](BodyInterpolationNode& record) {
        record.disabled = 0;
        if (record.body->GetInterpolation() == kInterpolate)
        {
            record.position = record.body->GetPosition();
            record.rotation = record.body->GetRotation();
        }
    });

    UpdateVehicles(dt);

    s_SceneCompletionTask.Prepare(*gPhysicsScene);
    gPhysicsScene->simulate(dt, &s_SceneCompletionTask, nullptr, 0, true);
    // Gives up the reference held since Prepare, so the task can complete once the simulation's
    // own work is finished. Without this the loop below would not end.
    s_SceneCompletionTask.removeReference();
    // The waiting thread runs queued jobs instead of blocking, so it helps to finish the work it
    // waits for.
    while (!s_SceneCompletionTask.IsDone())
        ExecuteOneJobQueueJob();
    gPhysicsScene->fetchResults(true);
    m_SimulationTime += dt;

    // The poses written below come from the actors themselves, so the collider classes are not
    // told of them as transform changes.
    SetTransformMessageEnabled(false);
    // Shallow bodies go first because moving a parent Transform carries its children along. A
    // nested body written afterwards ends at its own simulated pose.
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        m_DepthLists[depth].ForEach([](Rigidbody& body) {
            physx::PxRigidDynamic* actor = body.GetActor();
            if (actor == nullptr || actor->isSleeping())
                return;
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            if (body.IsPoseFromTransform())
                return;
            const physx::PxTransform pose = actor->getGlobalPose();
            TransformOf(body).SetPositionAndRotationSafe(ToVector3f(pose.p), ToQuaternionf(pose.q));
            if ((body.GetGameObject().GetSupportedMessages() & 0x20) != 0)
            {
                // The message carries a pointer to this local, which is valid only until
                // SendMessageAny returns.
                Vector3f velocity = ToVector3f(actor->getLinearVelocity());
                MessageData data;
                data.SetPointer(&velocity, kMessageParameterVelocity);
                body.GetGameObject().SendMessageAny(kDidVelocityChange, data);
            }
        });
    }
    // Switched back on before the reports go out, so transforms moved during their delivery notify
    // the colliders again.
    SetTransformMessageEnabled(true);
    ProcessRecordedReports();
}

void PhysicsManager::Update()
{
    if (!m_RigidbodyClassRegistered)
        return;
    const bool handlers = Vezod::GameObject::HasMessageHandler();
    SetTransformMessageEnabled(false);
    // Rigidbody is muted here as well, unlike in FixedUpdate: the poses written below are only
    // in-between or predicted ones, not simulated ones.
    if (handlers)
        Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, kRigidbodyClassID, false);

    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // The difference is taken in double: after hours of play a float clock's
    // spacing is a visible fraction of a step.
    const float d = time != nullptr ? static_cast<float>(time->GetFrameTime() - time->GetFixedTime()) : 0.0f;
    // Fraction of a step passed since the last fixed step: 0.005 s into a 0.02 s step gives 0.25.
    // A zero step gives 1, the newest pose.
    float t = dt > 0.0f ? d / dt : 1.0f;
    t = t < 0.0f ? 0.0f : (t < 1.0f ? t : 1.0f);

    m_InterpolationList.ForEach([d, t](BodyInterpolationNode& record) {
        Rigidbody& body = *record.body;
        if (record.disabled != 0 || body.IsSleeping())
            return;
        const Vector3f p = body.GetPosition();
        const Quaternionf q = body.GetRotation();
        if (body.GetInterpolation() == kExtrapolate)
        {
            const Vector3f v = body.GetVelocity();
            const Vector3f w = body.GetAngularVelocity();
            const float speed = Magnitude(w);
            Quaternionf delta(0.0f, 0.0f, 0.0f, 1.0f);
            if (speed > Vector3f::epsilon)
            {
                const float half = speed * d * 0.5f;
                // Dividing by speed here saves normalising the axis: w * s equals axis *
                // sin(half). For w = (0, 2, 0) and d = 0.01, half is 0.01 and the y part is about
                // 0.01. The speed test above keeps the divisor from being zero.
                const float s = std::sin(half) / speed;
                Quaternionf candidate(w.x * s, w.y * s, w.z * s, std::cos(half));
                const float length = Magnitude(candidate);
                if (length >= Vector3f::epsilon)
                    delta = candidate / length;
            }
            TransformOf(body).SetPositionAndRotationSafe(p + v * d, delta * q);
        }
        else if (body.GetInterpolation() == kInterpolate)
        {
            // With t = 0.25 this is a quarter of the current pose and three quarters of the
            // recorded one, so the shown motion trails the simulation by up to one step.
            TransformOf(body).SetPositionAndRotationSafe(p * t + record.position * (1.0f - t), Slerp(record.rotation, q, t));
        }
    });

    SetTransformMessageEnabled(true);
    if (handlers)
        Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, kRigidbodyClassID, true);
}

// Undoes what Update wrote by putting the simulated poses back into the Transforms, without
// notification, since the bodies already hold them. Sleeping bodies are skipped here just as they
// are in Update.
void PhysicsManager::ResetInterpolatedTransformPosition()
{
    m_InterpolationList.ForEach([](BodyInterpolationNode& record) {
        Rigidbody& body = *record.body;
        if (body.IsSleeping())
            return;
        TransformOf(body).SetPositionAndRotationSafeWithoutNotification(body.GetPosition(), body.GetRotation());
    });
}
