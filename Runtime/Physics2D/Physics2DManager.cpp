/*
 * Owns the one Box2D world, steps it at the fixed rate, copies the resulting poses to transforms
 * and smooths them between steps. g_Physics2DState holds the world, its ground body, the collision
 * listener and the contact filter, and exists only between InitializePhysicsManager2D and
 * CleanupPhysicsManager2D. The player loop enters through two callbacks: FixedUpdate runs
 * effectors, steps the world, writes poses back and then reports collisions, while DynamicUpdate
 * places interpolated or extrapolated bodies between two steps. During a step Box2D asks the
 * contact filter about overlapping fixtures, and the filter in turn consults effector masks, the
 * layer matrix and the manager's ignored pairs.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

Physics2DState* g_Physics2DState = nullptr;

namespace
{
void Physics2DFixedUpdate()
{
    if (g_Physics2DState != nullptr && g_Physics2DState->manager != nullptr)
        g_Physics2DState->manager->FixedUpdate();
}

void Physics2DUpdate()
{
    if (g_Physics2DState != nullptr && g_Physics2DState->manager != nullptr)
        g_Physics2DState->manager->DynamicUpdate();
}

void MakeWorld(const b2Vec2& gravity)
{
    g_Physics2DState->world = new b2World(gravity);
    // The world keeps raw pointers to the listener and the filter, which live inside
    // g_Physics2DState, so the world has to be deleted before that state is destroyed.
    g_Physics2DState->world->SetContactListener(&g_Physics2DState->collisionListener);
    g_Physics2DState->world->SetContactFilter(&g_Physics2DState->contactFilter);
    b2BodyDef ground;
    // A default b2BodyDef makes a static body at the origin. It counts as a body, so a world with
    // nothing else in it reports a body count of 1.
    g_Physics2DState->groundBody = g_Physics2DState->world->CreateBody(&ground);
}

void SetMessageBit(int classID, bool enabled)
{
    if (!Vezod::GameObject::HasMessageHandler())
        return;
    Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, classID, enabled);
}

Quaternionf ZRotation(float angle)
{
    // A quaternion holds half the turn: for an angle of pi/2 both z and w come out near 0.707.
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}
}  // namespace

// ---------------------------------------------------------------------------
// Pair keys

ColliderPairKey MakeColliderPairKey(Collider2D* a, Collider2D* b)
{
    // The smaller instance ID goes first, so both argument orders give one key: IDs 40 and 12
    // become (12, 40) either way. With a null on either side the order is kept as passed.
    if (a != nullptr && b != nullptr && b->GetInstanceID() < a->GetInstanceID())
        return ColliderPairKey(b, a);
    return ColliderPairKey(a, b);
}

uint32_t HashColliderPairIDs(uint32_t a, uint32_t b)
{
    // Unsigned arithmetic wraps on overflow by definition. The two IDs are mixed differently, so
    // swapping them generally changes the result, and lookups rely on MakeColliderPairKey having
    // ordered the pair.
    const uint32_t h1 = a + (a << 12) + 0x7ED55D16u;
    const uint32_t h2 = h1 ^ b ^ (h1 >> 19) ^ 0xC761C23Cu;
    const uint32_t h3 = h2 + (h2 << 5) + 0x165667B1u;
    return (h3 << 9) ^ (h2 + (h2 << 5) - 0x160733E3u);
}

size_t ColliderPairHashFunctor::operator()(const ColliderPairKey& key) const
{
    const uint32_t a = key.first != nullptr ? static_cast<uint32_t>(key.first->GetInstanceID()) : 0u;
    const uint32_t b = key.second != nullptr ? static_cast<uint32_t>(key.second->GetInstanceID()) : 0u;
    return HashColliderPairIDs(a, b);
}

// ---------------------------------------------------------------------------
// World state

void InitializePhysicsManager2D()
{
    if (g_Physics2DState != nullptr)
        return;
    // The state is built by placement new in aligned memory, so cleanup has to call the destructor
    // and free the block itself rather than use delete.
    void* memory = VEZOD_MALLOC_ALIGNED(kMemPhysics, sizeof(Physics2DState), 16);
    g_Physics2DState = new (memory) Physics2DState();
    g_Physics2DState->manager = GetIPhysics2D();
    RegisterTwoSidedChainContacts();
    // MakeWorld writes through g_Physics2DState, so the state must be assigned by now. This
    // gravity is a starting value; RecreatePhysicsWorld2D takes it from the settings when they
    // exist.
    MakeWorld(b2Vec2(0.0f, -9.81f));
    // Hooked up last, once there is a world for the loop to step.
    gPlayerLoopCallbacks.Physics2DFixedUpdate = &Physics2DFixedUpdate;
    gPlayerLoopCallbacks.Physics2DUpdate = &Physics2DUpdate;
}

void CleanupPhysicsManager2D()
{
    if (g_Physics2DState == nullptr)
        return;
    // Unhooked first, so the player loop has no entry into the state while it is being taken
    // apart.
    gPlayerLoopCallbacks.Physics2DFixedUpdate = nullptr;
    gPlayerLoopCallbacks.Physics2DUpdate = nullptr;
    if (g_Physics2DState->world != nullptr)
    {
        g_Physics2DState->world->DestroyBody(g_Physics2DState->groundBody);
        delete g_Physics2DState->world;
    }
    g_Physics2DState->world = nullptr;
    g_Physics2DState->groundBody = nullptr;
    g_Physics2DState->manager = nullptr;
    g_Physics2DState->~Physics2DState();
    VEZOD_FREE(kMemPhysics, g_Physics2DState);
    g_Physics2DState = nullptr;
}

void RecreatePhysicsWorld2D()
{
    if (g_Physics2DState == nullptr || g_Physics2DState->world == nullptr)
        return;
    b2World* world = g_Physics2DState->world;
    b2Body* ground = g_Physics2DState->groundBody;
    // Only an empty world is replaced, since deleting it would free bodies and joints that others
    // still point to. The one body allowed is the ground, and it must carry no fixtures or joints.
    // If the test fails, the world stays with its present gravity.
    if (world->GetBodyCount() > 1 || world->GetJointCount() != 0 || ground->GetFixtureList() != nullptr || ground->GetJointList() != nullptr)
        return;
    world->DestroyBody(ground);
    delete world;
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
    // World and ground are new objects here, so pointers fetched earlier from the getters no
    // longer hold.
    MakeWorld(b2Vec2(gravity.x, gravity.y));
}

b2World* GetPhysicsWorld2D()
{
    // Precondition: InitializePhysicsManager2D has run, as the state is dereferenced without a
    // test, unlike in the two getters below.
    return g_Physics2DState->world;
}

b2Body* GetPhysicsGroundBody2D()
{
    return g_Physics2DState != nullptr ? g_Physics2DState->groundBody : nullptr;
}

Physics2DManager* GetPhysicsManager2D()
{
    return g_Physics2DState != nullptr ? static_cast<Physics2DManager*>(g_Physics2DState->manager) : nullptr;
}

// ---------------------------------------------------------------------------
// Manager

Physics2DManager::Physics2DManager()
{
    Object::FindAllDerivedClasses(kCollider2DClassID, m_ColliderClasses, true);
}

Physics2DManager::~Physics2DManager() = default;

void Physics2DManager::AddRigidbodyUpdates(Rigidbody2D* body)
{
    // m_DepthListIndex names the list that holds the body, and a negative value means none.
    // Leaving the old list first keeps a body in at most one list, so calling this again after a
    // change of parent simply re-files it.
    if (body->m_DepthListIndex >= 0)
    {
        std::vector<Rigidbody2D*>& list = m_DepthLists[body->m_DepthListIndex];
        list.erase(std::find(list.begin(), list.end(), body));
    }
    // Lists are walked from shallow to deep, so a parent's pose is written before its child's; the
    // other way round, moving the parent would drag the child off the pose just written.
    // Transforms deeper than the last index share the last list.
    const int depth = std::min(GetTransformDepth(body->GetTransform()), kDepthListCount - 1);
    body->m_DepthListIndex = depth;
    m_DepthLists[depth].push_back(body);
    // Makes the next FixedUpdate rebuild the interpolation list from the depth lists.
    m_DepthListsChanged = true;
}

void Physics2DManager::RemoveRigidbodyUpdates(Rigidbody2D* body)
{
    if (body->m_DepthListIndex >= 0)
    {
        std::vector<Rigidbody2D*>& list = m_DepthLists[body->m_DepthListIndex];
        auto found = std::find(list.begin(), list.end(), body);
        if (found != list.end())
            list.erase(found);
        body->m_DepthListIndex = -1;
    }
    // The interpolation list points at movement state inside the body, so the entry goes now.
    // Waiting for the next rebuild would let DynamicUpdate follow it in the meantime.
    auto state = std::find(m_InterpolationList.begin(), m_InterpolationList.end(), &body->GetMovementState());
    if (state != m_InterpolationList.end())
        m_InterpolationList.erase(state);
    m_DepthListsChanged = true;
}

void Physics2DManager::AddEffectorUpdates(Effector2D* effector)
{
    // Removing first keeps the effector from being listed, and so updated, twice per step.
    RemoveEffectorUpdates(effector);
    m_EffectorList.push_back(effector);
    effector->SetListed(true);
}

void Physics2DManager::RemoveEffectorUpdates(Effector2D* effector)
{
    if (!effector->IsListed())
        return;
    m_EffectorList.erase(std::remove(m_EffectorList.begin(), m_EffectorList.end(), effector), m_EffectorList.end());
    effector->SetListed(false);
}

void Physics2DManager::SetColliderClassesMessage(bool enabled)
{
    for (int classID : m_ColliderClasses)
        SetMessageBit(classID, enabled);
}

void Physics2DManager::SetTransformMessageEnabled(bool enabled)
{
    // Only collider classes are switched here. The Rigidbody2D class keeps its transform message,
    // which DynamicUpdate turns off separately.
    SetColliderClassesMessage(enabled);
    m_TransformMessageEnabled = enabled;
}

void Physics2DManager::WriteBack(Rigidbody2D& body)
{
    RigidbodyMovementState2D& state = body.GetMovementState();
    b2Body* b2 = body.GetBody();
    b2Vec2 position = b2->GetPosition();
    float angle = b2->GetAngle();
    // A NaN or infinite pose must not reach the transform, where children would inherit it. The
    // body is corrected first and its pose read again.
    if (!IsFinite2D(position.x) || !IsFinite2D(position.y) || !IsFinite2D(angle))
    {
        body.CorrectBodyState();
        position = b2->GetPosition();
        angle = b2->GetAngle();
    }
    Transform& transform = body.GetTransform();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform.GetPositionAndRotation(worldPosition, worldRotation);
    // The simulation knows only x and y, so the transform keeps its own z.
    worldPosition.x = position.x;
    worldPosition.y = position.y;
    // Only the difference in z angle is applied, in front of the current rotation, which preserves
    // any tilt about x and y. With a body angle of 1.2 and a transform angle of 1.0, the transform
    // turns by 0.2 radians. Normalizing stops rounding errors from building up over many steps.
    const Quaternionf rotation = Normalize(ZRotation(angle - ZAngleOf(worldRotation)) * worldRotation);
    // Raised around both the transform write and the pose records, so code reached from the write
    // can tell that physics is making it.
    state.m_WritingTransform = true;
    transform.SetPositionAndRotationSafe(worldPosition, rotation);
    // The step pose is what DynamicUpdate later blends toward or extrapolates from, so it is
    // stored apart from the pose the transform currently shows.
    state.m_StepPosition = worldPosition;
    state.m_StepRotation = rotation;
    state.SetTransformPose(worldPosition, rotation);
    state.m_WritingTransform = false;
}

void Physics2DManager::FixedUpdate()
{
    if (g_Physics2DState == nullptr || g_Physics2DState->world == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // Effectors act on their recorded contacts before the world step. By
    // index: an effector's update only pushes bodies, but the list must not
    // be walked by iterators a callback could invalidate.
    for (size_t i = 0; i < m_EffectorList.size(); ++i)
    {
        Effector2D* effector = m_EffectorList[i];
        if (!effector->GetContacts().empty())
            effector->ContactUpdateCallback(dt);
    }

    // This has to come before WriteBack, which overwrites the step pose with the result of the new
    // step.
    for (RigidbodyMovementState2D* state : m_InterpolationList)
    {
        Rigidbody2D* body = state->m_Owner;
        if (!body->GetSimulated())
            continue;
        if (body->GetInterpolation() != kRigidbodyInterpolation2DNone)
            state->SetInterpolationState();
        else
            state->ResetInterpolationState(false);
    }

    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int velocityIterations = settings != nullptr ? settings->GetVelocityIterations() : 8;
    const int positionIterations = settings != nullptr ? settings->GetPositionIterations() : 3;
    b2World& world = *g_Physics2DState->world;
    // The contact budget applies only between BeginStep and EndStep; filter calls outside that
    // span are not counted.
    g_Physics2DState->contactFilter.BeginStep();
    world.Step(dt, velocityIterations, positionIterations);
    g_Physics2DState->contactFilter.EndStep();
    // Sensor pairs with the poses after the solve, static and kinematic
    // sensor pairs included.
    g_Physics2DState->collisionListener.UpdateSensorContacts(world);

    // The poses written below come from the bodies themselves, so colliders are not told of them
    // as if they had been moved from outside.
    SetTransformMessageEnabled(false);
    // Rebuilt only when bodies were filed or removed; otherwise the list carries over from step to
    // step.
    if (m_DepthListsChanged)
        m_InterpolationList.clear();
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        // A write may reparent nothing, but copy the list: a transform message
        // to a kinematic body can re-file it.
        const std::vector<Rigidbody2D*> bodies = m_DepthLists[depth];
        for (Rigidbody2D* body : bodies)
        {
            if (!body->GetSimulated())
                continue;
            RigidbodyMovementState2D& state = body->GetMovementState();
            state.ResetLinearMoveState();
            state.ResetAngularMoveState();
            if (m_DepthListsChanged && body->GetInterpolation() != kRigidbodyInterpolation2DNone)
                m_InterpolationList.push_back(&state);
            // A sleeping body has not moved, so its transform is left alone. The test comes after
            // the resets and the push above, so a sleeping body still has its move state cleared
            // and its place in the interpolation list.
            if (body->IsSleeping() || body->GetBody() == nullptr)
                continue;
            WriteBack(*body);
        }
    }
    m_DepthListsChanged = false;
    SetTransformMessageEnabled(true);

    // Collision callbacks may ask to destroy objects that the report is still walking, so
    // immediate destruction is held off. The earlier setting is restored rather than cleared, in
    // case a caller had already set it. Reporting comes after the write-back, so callbacks see the
    // new poses.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    g_Physics2DState->collisionListener.ReportCollisions();
    SetDisableImmediateDestruction(disabled);
}

void Physics2DManager::DynamicUpdate()
{
    if (m_InterpolationList.empty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    // The poses shown between steps are for display only. With collider and rigidbody messages
    // both off, they are not passed on as moves to the simulation.
    SetColliderClassesMessage(false);
    SetMessageBit(kRigidbody2DClassID, false);
    m_TransformMessageEnabled = false;
    // Both times are taken to single precision before the subtraction.
    const float elapsed = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime());
    // The fraction of a step gone by since the last one: with a fixed step of 0.02 and 0.005
    // elapsed, the ratio is 0.25.
    const float ratio = elapsed / time->GetFixedDeltaTime();
    const float clamped = std::min(1.0f, ratio);
    // Walks a copy, so a change to the list during a transform write cannot invalidate the loop.
    const std::vector<RigidbodyMovementState2D*> states = m_InterpolationList;
    for (RigidbodyMovementState2D* state : states)
    {
        Rigidbody2D* body = state->m_Owner;
        if (!body->GetSimulated() || !state->m_InterpolationValid || body->GetInterpolation() == kRigidbodyInterpolation2DNone ||
            body->IsSleeping())
            continue;
        Transform& transform = body->GetTransform();
        // Read for its z, which both modes leave unchanged.
        Vector3f position = transform.GetPosition();
        Quaternionf rotation;
        if (body->GetInterpolation() == kRigidbodyInterpolation2DInterpolate)
        {
            // Held to 0..1, so a late frame rests at the step pose instead of overshooting. At
            // 0.25 the body stands a quarter of the way from the previous pose to the step pose,
            // which means the display trails the simulation.
            const float t = ratio < 0.0f ? 0.0f : clamped;
            position.x = state->m_PreviousPosition.x * (1.0f - t) + state->m_StepPosition.x * t;
            position.y = state->m_PreviousPosition.y * (1.0f - t) + state->m_StepPosition.y * t;
            rotation = Slerp(state->m_PreviousRotation, state->m_StepRotation, t);
        }
        else if (body->GetInterpolation() == kRigidbodyInterpolation2DExtrapolate)
        {
            const Vector2f velocity = body->GetVelocity();
            // Extrapolation runs ahead of the last step and uses the unclamped time: a velocity of
            // 3 with 0.01 elapsed adds 0.03.
            position.x = state->m_StepPosition.x + velocity.x * elapsed;
            position.y = state->m_StepPosition.y + velocity.y * elapsed;
            const float omega = body->GetAngularVelocityRadians();
            rotation = state->m_StepRotation;
            // The turn below divides by the angular speed, so a body that barely spins keeps its
            // step rotation.
            if (std::fabs(omega) > 1e-6f && std::fabs(omega) > 1e-5f)
            {
                const float half = std::fabs(omega) * elapsed * 0.5f;
                // The half angle is built from the absolute speed and the sign returns through
                // omega / |omega|. For omega -2 and 0.01 elapsed, half is 0.01, z about -0.01 and
                // w about 0.99995.
                Quaternionf turn(0.0f, 0.0f, omega * std::sin(half) / std::fabs(omega), std::cos(half));
                const float length = std::sqrt(turn.z * turn.z + turn.w * turn.w);
                turn = length < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : Quaternionf(0.0f, 0.0f, turn.z / length, turn.w / length);
                rotation = turn * state->m_StepRotation;
            }
        }
        else
        {
            continue;
        }
        // A non-finite result is dropped, and the transform keeps the pose it had.
        if (!IsFinite2D(position.x) || !IsFinite2D(position.y))
            continue;
        state->m_WritingTransform = true;
        transform.SetPositionAndRotationSafe(position, rotation);
        // Records only the shown pose. The step pose stays untouched, so the next frame blends
        // between the same two ends.
        state->SetTransformPose(position, rotation);
        state->m_WritingTransform = false;
    }
    SetMessageBit(kRigidbody2DClassID, true);
    SetColliderClassesMessage(true);
    m_TransformMessageEnabled = true;
}

Vezod::GameObject* Physics2DManager::GetGameObjectForRaycastHit(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A collider attached to a rigidbody reports the body's object, which may be a parent of the
    // collider's own.
    if (Rigidbody2D* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

bool Physics2DManager::IsTouching(Collider2D* a, Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || g_Physics2DState == nullptr)
        return false;
    return g_Physics2DState->collisionListener.IsTouching(a, b);
}

bool Physics2DManager::IsTouchingLayers(Collider2D* collider, int layerMask) const
{
    if (collider == nullptr || g_Physics2DState == nullptr)
        return false;
    return g_Physics2DState->collisionListener.IsTouchingLayers(collider, layerMask);
}

void Physics2DManager::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    if (g_Physics2DState != nullptr)
        g_Physics2DState->collisionListener.SetColliderCollisions(collider, mode);
}

void Physics2DManager::DestroyColliderCollisions(Collider2D* collider)
{
    if (g_Physics2DState != nullptr)
        g_Physics2DState->collisionListener.DestroyColliderCollisions(collider);
}

void Physics2DManager::DestroyRigidbodyCollisions(Rigidbody2D* body)
{
    if (g_Physics2DState != nullptr)
        g_Physics2DState->collisionListener.DestroyRigidbodyCollisions(body);
}

void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    const ColliderPairKey key = MakeColliderPairKey(a, b);
    if (ignore)
    {
        // Presence of the key is what counts, not the value, so ignoring a pair twice leaves one
        // entry.
        m_IgnoredPairs[key] = 1;
    }
    else
    {
        auto found = m_IgnoredPairs.find(key);
        // The pair was not ignored, so nothing changes and the contacts need no recalculation.
        if (found == m_IgnoredPairs.end())
            return;
        m_IgnoredPairs.erase(found);
    }
    // The filter's answer for this pair has just changed, so both colliders have their contacts
    // worked out again.
    key.first->RecalculateContacts();
    key.second->RecalculateContacts();
}

bool Physics2DManager::GetIgnoreCollision(Collider2D* a, Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    return m_IgnoredPairs.count(MakeColliderPairKey(a, b)) != 0;
}

void Physics2DManager::DestroyColliderIgnoreCollisions(Collider2D* collider)
{
    // The collider may be either half of a key, so the whole map is searched. Keys are raw
    // pointers and their hash reads instance IDs through them, so this must run while the collider
    // is still alive. erase returns the next iterator, which keeps the walk valid.
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
    {
        if (it->first.first == collider || it->first.second == collider)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------------------
// Contact filter

void ContactFilter2D::BeginStep()
{
    m_InStep = true;
    m_Allowed = kMaxContactsPerStep;
}

size_t ContactFilter2D::EndStep()
{
    m_InStep = false;
    const size_t refused = m_Refused;
    // Cleared here rather than in BeginStep, so each step reports only its own refusals.
    m_Refused = 0;
    if (refused != 0)
        DebugStringToFile(Format("Physics2D: one step makes at most %d contacts; %zu more pairs of overlapping colliders were left "
                                 "for later steps.",
                                 kMaxContactsPerStep, refused)
                              .c_str(),
                          0, __FILE__, __LINE__, kError);
    return refused;
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Past the bound the answer comes before any other work: the broad phase
    // of a heap hands over millions of pairs.
    if (m_InStep && m_Allowed <= 0)
    {
        // Counted without looking at the pair, so the total can include pairs the full test would
        // have rejected too.
        ++m_Refused;
        return false;
    }
    if (!ShouldCollideUnbounded(fixtureA, fixtureB))
        return false;
    // Only accepted pairs use up the budget; a pair rejected by the full test costs nothing.
    if (m_InStep)
        --m_Allowed;
    return true;
}

bool ContactFilter2D::ShouldCollideUnbounded(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two bodies that are both static or kinematic do not push each other, so the pair matters
    // only if a sensor is involved. A kinematic platform against a static wall stops here, while a
    // kinematic sensor against that wall goes on.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody && !fixtureA->IsSensor() &&
        !fixtureB->IsSensor())
        return false;
    // Each fixture's user data is read as its Collider2D; a fixture without one never collides.
    Collider2D* a = reinterpret_cast<Collider2D*>(fixtureA->GetUserData().pointer);
    Collider2D* b = reinterpret_cast<Collider2D*>(fixtureB->GetUserData().pointer);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    // An effector's collider mask decides in place of the layer matrix.
    const bool maskA = a->GetUsedByEffector() && a->GetEffector() != nullptr && a->GetEffector()->GetUseColliderMask();
    const bool maskB = b->GetUsedByEffector() && b->GetEffector() != nullptr && b->GetEffector()->GetUseColliderMask();
    // One mask on either side is enough to bypass the layer matrix for the pair.
    if (maskA || maskB)
    {
        if (!Effector2D::CheckEffectorColliderMask(a, b))
            return false;
    }
    else
    {
        Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        Vezod::GameObject* objectA = a->GetGameObjectPtr();
        Vezod::GameObject* objectB = b->GetGameObjectPtr();
        // If the settings or either game object is absent, the layers cannot be looked up and the
        // pair passes this test.
        if (settings != nullptr && objectA != nullptr && objectB != nullptr && settings->GetIgnoreLayerCollision(objectA->GetLayer(), objectB->GetLayer()))
            return false;
    }
    // Both fixtures belong to one collider, and a collider cannot be paired with itself in the
    // ignore list.
    if (a == b)
        return true;
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager == nullptr || !manager->GetIgnoreCollision(a, b);
}
