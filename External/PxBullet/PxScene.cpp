// The scene: a Bullet dynamics world stepped by three chained tasks (pre-step,
// Bullet, post-step) that go through the scene's CPU dispatcher, then the
// completion task given to simulate.
//
// Filtering: the broadphase refuses pairs of two non-dynamic actors; each pair
// of child shapes then asks the scene's filter shader, whose answer is cached
// by the two shapes' serials until resetFiltering or a change of either
// shape's filter data, flags or attachment. Bullet's child-pair callbacks are
// process globals: they are installed around our step only, so a plain Bullet
// world in the same process runs with Bullet's defaults.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cfloat>
#include <thread>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : gravity(0.0f, 0.0f, 0.0f),
      meshContactMargin(0.01f * scale.length),
      contactCorrelationDistance(0.025f * scale.length),
      bounceThresholdVelocity(0.2f * scale.speed),
      frictionOffsetThreshold(0.04f * scale.length)
{
}

bool PxSceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && gravity.isFinite() && std::isfinite(bounceThresholdVelocity) &&
           bounceThresholdVelocity > 0.0f && wakeCounterResetValue > 0.0f && solverBatchSize > 0;
}

namespace bt
{
namespace
{
Scene* s_SteppingScene = nullptr;

bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b)
{
    if (s_SteppingScene == nullptr)
        return true;
    const Shape* shapeA = static_cast<const Shape*>(a->getUserPointer());
    const Shape* shapeB = static_cast<const Shape*>(b->getUserPointer());
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    return s_SteppingScene->ShapesCollide(*shapeA, *shapeB);
}

// Pairs of two shapes held directly (no compound) are filtered here, once per
// step and pair, against the same cache; compounds filter per child pair.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    if (s_SteppingScene != nullptr)
    {
        // The pair's spare word keeps the answer (bit 0) with the scene's
        // filter generation above it (never 0): while nothing was refiltered
        // the pair skips the cache look-up, and the objects and shapes are not
        // read here at all. Only pairs of two shapes held directly are
        // stamped; an object becomes a compound only through leaving and
        // re-entering the world, which makes its pairs anew (stamp 0).
        const uint64_t stamp = (s_SteppingScene->FilterGeneration() + 1) << 1;
        const uint64_t kept = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pair.m_internalInfo1));
        if ((kept & ~static_cast<uint64_t>(1)) == stamp)
        {
            if ((kept & 1) != 0)
                btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
            return;
        }
        const btCollisionShape* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getCollisionShape();
        const btCollisionShape* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getCollisionShape();
        if (!a->isCompound() && !b->isCompound())
        {
            const Shape* shapeA = static_cast<const Shape*>(a->getUserPointer());
            const Shape* shapeB = static_cast<const Shape*>(b->getUserPointer());
            if (shapeA != nullptr && shapeB != nullptr)
            {
                const bool collide = s_SteppingScene->ShapesCollide(*shapeA, *shapeB);
                pair.m_internalInfo1 = reinterpret_cast<void*>(static_cast<uintptr_t>(stamp | (collide ? 1 : 0)));
                if (!collide)
                    return;
            }
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

class OverlapFilter final : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const btCollisionObject* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const btCollisionObject* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const RigidActor* actorA = RigidActor::FromObject(a);
        const RigidActor* actorB = RigidActor::FromObject(b);
        if (actorA == nullptr || actorB == nullptr)
            return true;
        // A trigger shape's object never meets its own actor.
        if (actorA == actorB)
            return false;
        auto dynamic = [](const RigidActor* actor) {
            return actor->IsDynamic() && !static_cast<const RigidDynamic*>(actor)->IsKinematic();
        };
        return dynamic(actorA) || dynamic(actorB);
    }
};

// Bullet's globals that the layer changes for its own steps.
struct BulletGlobals
{
    btShapePairCallback child;
    btShapePairCallback childChild;
    btScalar deactivationTime;
    ContactAddedCallback contactAdded;
};

// A point on a triangle of a mesh or height field that is a compound's child:
// Bullet names the triangle where the child belongs. The child's index goes
// back (the triangle's wrapper's parent is the child), the triangle index
// into the part id.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int, const btCollisionObjectWrapper* wrap1, int, int)
{
    auto restore = [](const btCollisionObjectWrapper* wrap, int& part, int& index) {
        const btCollisionObjectWrapper* parent = wrap->m_parent;
        if (wrap->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE || parent == nullptr ||
            !parent->getCollisionShape()->isConcave())
            return;
        part = wrap->m_index;
        index = parent->m_index;
    };
    restore(wrap0, point.m_partId0, point.m_index0);
    restore(wrap1, point.m_partId1, point.m_index1);
    return false;
}

// The dynamics world with our materials applied to the contact points before
// each solve.
class MaterialWorld final : public btDiscreteDynamicsWorld
{
public:
    MaterialWorld(Scene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
          btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
    {
    }

protected:
    void solveConstraints(btContactSolverInfo& info) override
    {
        m_Scene.ApplyMaterials();
        btDiscreteDynamicsWorld::solveConstraints(info);
    }

private:
    Scene& m_Scene;
};

BulletGlobals InstallGlobals(Scene* scene)
{
    BulletGlobals saved{gCompoundChildShapePairCallback, gCompoundCompoundChildShapePairCallback, gDeactivationTime, gContactAddedCallback};
    s_SteppingScene = scene;
    gCompoundChildShapePairCallback = &ChildPairCallback;
    gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    gContactAddedCallback = &ContactAdded;
    // Any positive time: our wake counter decides when a body wants to sleep.
    gDeactivationTime = 1e-6f;
    return saved;
}

void RestoreGlobals(const BulletGlobals& saved)
{
    gCompoundChildShapePairCallback = saved.child;
    gCompoundCompoundChildShapePairCallback = saved.childChild;
    gDeactivationTime = saved.deactivationTime;
    gContactAddedCallback = saved.contactAdded;
    s_SteppingScene = nullptr;
}

PxFilterObjectAttributes AttributesOf(const Shape& shape)
{
    PxFilterObjectAttributes attributes = PxFilterObjectType::eRIGID_STATIC;
    if (shape.actor != nullptr && shape.actor->IsDynamic())
    {
        attributes = PxFilterObjectType::eRIGID_DYNAMIC;
        if (static_cast<const RigidDynamic*>(shape.actor)->IsKinematic())
            attributes |= PxFilterObjectFlag::eKINEMATIC;
    }
    if ((shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        attributes |= PxFilterObjectFlag::eTRIGGER;
    return attributes;
}
}  // namespace

const char* StepTask::getName() const
{
    switch (m_Stage)
    {
        case kPreStep: return "PxBullet.PreStep";
        case kBullet: return "PxBullet.BulletStep";
        default: return "PxBullet.PostStep";
    }
}

void StepTask::run()
{
    m_Scene.RunStage(m_Stage);
}

void StepTask::release()
{
    Scene& scene = m_Scene;
    const bool last = m_Stage == kPostStep;
    PxLightCpuTask::release();
    if (last)
        scene.MarkStepDone();
}

Scene::Scene(const PxSceneDesc& desc)
    : m_Desc(desc),
      m_Gravity(desc.gravity),
      m_PreStep(*this, StepTask::kPreStep),
      m_BulletStep(*this, StepTask::kBullet),
      m_PostStep(*this, StepTask::kPostStep)
{
    m_TaskManager.setCpuDispatcher(*desc.cpuDispatcher);
    m_Configuration.reset(new btDefaultCollisionConfiguration());
    m_Dispatcher.reset(new btCollisionDispatcher(m_Configuration.get()));
    m_Dispatcher->setNearCallback(&NearCallback);
    m_Broadphase.reset(new btDbvtBroadphase());
    m_Solver.reset(MakeJointSolver());
    m_World.reset(new MaterialWorld(*this, m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(), m_Configuration.get()));
    m_OverlapFilter.reset(new OverlapFilter());
    // Looked up for every pair in every step: sparse buckets keep chains short.
    m_World->getPairCache()->setOverlapFilterCallback(m_OverlapFilter.get());
    m_World->setGravity(ToBt(m_Gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    // Deterministic: no random solver order.
    m_World->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Overlaps are resolved by position alone, as the kit does: pushing bodies
    // apart never gives them speed (a ball dropped below the bounce threshold
    // stays down).
    m_World->getSolverInfo().m_splitImpulse = 1;
    m_World->getSolverInfo().m_splitImpulsePenetrationThreshold = FLT_MAX;
    m_Callback = desc.simulationEventCallback;
    m_FixedBody.reset(new btRigidBody(0.0f, nullptr, nullptr));
    m_FixedBody->setMassProps(0.0f, btVector3(0, 0, 0));
}

Scene::~Scene()
{
    DropRemovedTriggerPairs();
    m_World.reset();
}

void Scene::DropRemovedTriggerPairs()
{
    for (const PxTriggerPair& pair : m_RemovedTriggerPairs)
    {
        ReleaseShapeReference(static_cast<Shape*>(pair.triggerShape));
        ReleaseShapeReference(static_cast<Shape*>(pair.otherShape));
    }
    m_RemovedTriggerPairs.clear();
}

void Scene::release()
{
    if (m_Simulating)
        return PXB_INVALID_OPERATION("PxScene::release: the scene is still simulating; call fetchResults first.");
    if (!m_Actors.empty() || !m_Cloths.empty())
        return PXB_INVALID_OPERATION("PxScene::release: the scene still holds %u actors; remove them first.",
                                     static_cast<unsigned>(m_Actors.size() + m_Cloths.size()));
    if (owner != nullptr)
        owner->SceneReleased();
    delete this;
}

void Scene::AddObject(RigidActor& actor)
{
    if (actor.IsDynamic())
    {
        RigidDynamic& dynamic = static_cast<RigidDynamic&>(actor);
        dynamic.ApplyMassToBullet();
        const bool noWorldGravity = (dynamic.getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) != 0;
        m_World->addRigidBody(&dynamic.Body());
        if (noWorldGravity)
            dynamic.Body().setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_World->addCollisionObject(actor.Object(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    for (Shape* shape : actor.shapes)
    {
        if (!shape->IsTriggerShape() || shape->triggerInWorld)
            continue;
        btCollisionObject& object = shape->TriggerObject();
        object.setWorldTransform(ToBt(actor.Px().getGlobalPose() * shape->getLocalPose()) * shape->BulletOffset());
        m_World->addCollisionObject(&object, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        shape->triggerInWorld = true;
        m_Triggers.push_back(shape);
    }
}

void Scene::RemoveObject(RigidActor& actor)
{
    if (actor.IsDynamic())
        m_World->removeRigidBody(&static_cast<RigidDynamic&>(actor).Body());
    else
        m_World->removeCollisionObject(actor.Object());
    for (Shape* shape : actor.shapes)
        RemoveTrigger(*shape);
    // The broadphase keeps its trees' shape, its stage rotation and its
    // update counters after its last object leaves, and they decide the order
    // in which the next scene's pairs are found (and so its contacts): a
    // scene loaded again into the emptied world would step differently from
    // its first load. An empty world starts over as a new one.
    if (m_World->getNumCollisionObjects() == 0)
        m_Broadphase->resetPool(m_Dispatcher.get());
}

void Scene::RemoveTrigger(Shape& shape)
{
    if (!shape.triggerInWorld)
        return;
    m_World->removeCollisionObject(&shape.TriggerObject());
    shape.triggerInWorld = false;
    m_Triggers.erase(std::find(m_Triggers.begin(), m_Triggers.end(), &shape));
}

void Scene::ShapeLeaving(const Shape& shape)
{
    for (const Touch& touch : m_Touching)
    {
        if (!touch.trigger || (touch.shapes[0] != &shape && touch.shapes[1] != &shape))
            continue;
        PxTriggerPair pair;
        pair.triggerShape = touch.shapes[0]->IsTriggerShape() ? touch.shapes[0] : touch.shapes[1];
        pair.otherShape = pair.triggerShape == touch.shapes[0] ? touch.shapes[1] : touch.shapes[0];
        pair.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
        pair.flags = pair.triggerShape == &shape ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
        ++touch.shapes[0]->references;
        ++touch.shapes[1]->references;
        m_RemovedTriggerPairs.push_back(pair);
    }
    m_Touching.erase(std::remove_if(m_Touching.begin(), m_Touching.end(),
                                    [&shape](const Touch& touch) { return touch.shapes[0] == &shape || touch.shapes[1] == &shape; }),
                     m_Touching.end());
}

static RigidActor* ToActor(PxActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamic*>(&actor);
    return static_cast<RigidStatic*>(&actor);
}

bool Scene::addActor(PxActor& pxActor)
{
    if (pxActor.getType() == PxActorType::eCLOTH)
    {
        PxCloth& cloth = static_cast<PxCloth&>(pxActor);
        if (m_Simulating || cloth.getScene() != nullptr)
        {
            PXB_INVALID_OPERATION("PxScene::addActor: the cloth is in a scene already or the scene is simulating");
            return false;
        }
        m_Cloths.push_back(&cloth);
        SetClothScene(cloth, this);
        return true;
    }
    RigidActor* actor = ToActor(pxActor);
    if (m_Simulating)
    {
        PXB_INVALID_OPERATION("PxScene::addActor: not allowed while simulating");
        return false;
    }
    if (actor->scene != nullptr)
    {
        PXB_INVALID_OPERATION("PxScene::addActor: actor already assigned to a scene. Call will be ignored!");
        return false;
    }
    actor->scene = this;
    m_Actors.push_back(actor);
    AddObject(*actor);
    for (Joint* joint : std::vector<Joint*>(actor->joints))
        joint->Rebuild();
    if (actor->IsDynamic())
        static_cast<RigidDynamic*>(actor)->wakeUp();
    return true;
}

void Scene::removeActor(PxActor& pxActor, bool wakeOnLostTouch)
{
    if (pxActor.getType() == PxActorType::eCLOTH)
    {
        auto found = std::find(m_Cloths.begin(), m_Cloths.end(), static_cast<PxCloth*>(&pxActor));
        if (m_Simulating || found == m_Cloths.end())
            return PXB_INVALID_OPERATION("PxScene::removeActor: the cloth is not in this scene or the scene is simulating");
        m_Cloths.erase(found);
        SetClothScene(static_cast<PxCloth&>(pxActor), nullptr);
        return;
    }
    RigidActor* actor = ToActor(pxActor);
    if (m_Simulating)
        return PXB_INVALID_OPERATION("PxScene::removeActor: not allowed while simulating");
    auto found = std::find(m_Actors.begin(), m_Actors.end(), actor);
    if (found == m_Actors.end())
        return PXB_INVALID_PARAMETER("PxScene::removeActor: actor is not in this scene");
    // Wake the bodies that touched it.
    if (wakeOnLostTouch)
    {
        btDispatcher* dispatcher = m_World->getDispatcher();
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
        {
            btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
            const btCollisionObject* other = nullptr;
            if (manifold->getBody0() == actor->Object())
                other = manifold->getBody1();
            else if (manifold->getBody1() == actor->Object())
                other = manifold->getBody0();
            if (other == nullptr || manifold->getNumContacts() == 0)
                continue;
            RigidActor* otherActor = RigidActor::FromObject(other);
            if (otherActor != nullptr && otherActor->IsDynamic() && !static_cast<RigidDynamic*>(otherActor)->IsKinematic())
                static_cast<RigidDynamic*>(otherActor)->wakeUp();
        }
    }
    for (Shape* shape : actor->shapes)
    {
        ForgetFilteringOf(*shape);
        ShapeLeaving(*shape);
    }
    for (Joint* joint : actor->joints)
        joint->LeaveWorld();
    RemoveObject(*actor);
    m_Actors.erase(found);
    actor->scene = nullptr;
}

PxU32 Scene::getNbActors(PxActorTypeSelectionFlags types) const
{
    PxU32 count = (types & PxActorTypeSelectionFlag::eCLOTH) != 0 ? static_cast<PxU32>(m_Cloths.size()) : 0;
    for (RigidActor* actor : m_Actors)
    {
        const PxActorTypeSelectionFlags kind = actor->IsDynamic() ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC : PxActorTypeSelectionFlag::eRIGID_STATIC;
        if ((types & kind) != 0)
            ++count;
    }
    return count;
}

PxU32 Scene::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 size, PxU32 start) const
{
    PxU32 index = 0, written = 0;
    for (RigidActor* actor : m_Actors)
    {
        const PxActorTypeSelectionFlags kind = actor->IsDynamic() ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC : PxActorTypeSelectionFlag::eRIGID_STATIC;
        if ((types & kind) == 0)
            continue;
        if (index++ < start)
            continue;
        if (written == size)
            break;
        buffer[written++] = &actor->Px();
    }
    if ((types & PxActorTypeSelectionFlag::eCLOTH) != 0)
    {
        for (PxCloth* cloth : m_Cloths)
        {
            if (index++ < start)
                continue;
            if (written == size)
                break;
            buffer[written++] = cloth;
        }
    }
    return written;
}

void Scene::setGravity(const PxVec3& gravity)
{
    if (!gravity.isFinite())
        return PXB_INVALID_PARAMETER("PxScene::setGravity: gravity is not valid.");
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
}

void Scene::setBounceThresholdVelocity(PxReal velocity)
{
    if (!std::isfinite(velocity) || velocity <= 0.0f)
        return PXB_INVALID_PARAMETER("PxScene::setBounceThresholdVelocity: threshold must be greater than zero.");
    m_Desc.bounceThresholdVelocity = velocity;
    m_World->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

void Scene::setSimulationEventCallback(PxSimulationEventCallback* callback, PxU32 client)
{
    if (client != 0)
        return PXB_INVALID_PARAMETER("PxScene::setSimulationEventCallback: only client 0 is supported.");
    m_Callback = callback;
}

PxSimulationEventCallback* Scene::getSimulationEventCallback(PxU32 client) const
{
    return client == 0 ? m_Callback : nullptr;
}

void Scene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (!std::isfinite(elapsedTime) || elapsedTime <= 0.0f)
        return PXB_INVALID_PARAMETER("PxScene::simulate: The elapsed time must be positive!");
    if (m_Simulating)
        return PXB_INVALID_OPERATION("PxScene::simulate: Simulation is still processing last simulate call, you should call fetchResults()!");
    m_Simulating = true;
    m_StepDt = elapsedTime;
    m_StepDone.store(false, std::memory_order_relaxed);
    // post -> completion, bullet -> post, pre -> bullet; then start pre.
    m_PostStep.setContinuation(m_TaskManager, completionTask);
    m_BulletStep.setContinuation(m_TaskManager, &m_PostStep);
    m_PreStep.setContinuation(m_TaskManager, &m_BulletStep);
    m_PostStep.removeReference();
    m_BulletStep.removeReference();
    m_PreStep.removeReference();
}

void Scene::RunStage(StepTask::Stage stage)
{
    switch (stage)
    {
        case StepTask::kPreStep:
        {
            PxU32 iterations = 1;
            for (Joint* joint : m_Joints)
                joint->KeepDrivenBodiesAwake();
            for (RigidActor* actor : m_Actors)
            {
                if (!actor->IsDynamic())
                    continue;
                RigidDynamic* body = static_cast<RigidDynamic*>(actor);
                body->PreStep(m_StepDt);
                if (!body->isSleeping())
                    iterations = std::max(iterations, body->PositionIterations());
            }
            for (Joint* joint : m_Joints)
                joint->PreStep(m_StepDt);
            // One task per cloth; the Bullet stage waits for all of them.
            while (m_ClothTasks.size() < m_Cloths.size())
                m_ClothTasks.emplace_back(new ClothStepTask());
            for (size_t i = 0; i < m_Cloths.size(); ++i)
            {
                ClothStepTask& task = *m_ClothTasks[i];
                task.cloth = m_Cloths[i];
                task.dt = m_StepDt;
                task.gravity = m_Gravity;
                task.setContinuation(m_TaskManager, &m_BulletStep);
            }
            for (size_t i = 0; i < m_Cloths.size(); ++i)
                m_ClothTasks[i]->removeReference();
            m_World->getSolverInfo().m_numIterations = static_cast<int>(iterations);
            PlaceTriggers();
            break;
        }
        case StepTask::kBullet:
        {
            // One Bullet sub-step of exactly the elapsed time. Debian's Bullet is
            // not built thread-safe, so this stage runs alone on one thread.
            BulletGlobals saved = InstallGlobals(this);
            m_World->stepSimulation(m_StepDt, 0, m_StepDt);
            RestoreGlobals(saved);
            break;
        }
        case StepTask::kPostStep:
            for (RigidActor* actor : m_Actors)
            {
                if (actor->IsDynamic())
                    static_cast<RigidDynamic*>(actor)->PostStep(m_StepDt);
            }
            for (Joint* joint : m_Joints)
            {
                if (joint->PostStep(m_StepDt))
                    m_BrokenJoints.push_back(joint);
            }
            ComputeReports();
            break;
    }
}

bool Scene::checkResults(bool block)
{
    if (!m_Simulating)
        return true;
    while (!m_StepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool Scene::fetchResults(bool block, PxU32* errorState)
{
    if (errorState != nullptr)
        *errorState = 0;
    if (!m_Simulating)
        return true;
    if (!checkResults(block))
        return false;
    m_Simulating = false;
    DeliverJointBreaks();
    DeliverReports();
    return true;
}

void Scene::resetFiltering(PxActor& pxActor)
{
    RigidActor* actor = ToActor(pxActor);
    if (actor->scene != this)
        return PXB_INVALID_OPERATION("PxScene::resetFiltering: actor must be in this scene");
    for (Shape* shape : actor->shapes)
        ForgetFilteringOf(*shape);
    // Existing manifolds of the actor go, so the pair is found and filtered anew.
    m_World->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(actor->Object()->getBroadphaseHandle(), m_Dispatcher.get());
    // As in the kit, refiltering wakes the actor: a sleeping body would never
    // meet its new pairs.
    if (actor->IsDynamic() && !static_cast<RigidDynamic*>(actor)->IsKinematic())
        static_cast<RigidDynamic*>(actor)->wakeUp();
}

void Scene::ForgetFilteringOf(const Shape& shape)
{
    ++m_FilterGeneration;
    m_PairCache.EraseSerial(shape.serial);
}

void Scene::RefilterPairsOf(const Shape& shape)
{
    ForgetFilteringOf(shape);
    btOverlappingPairCache* pairs = m_World->getBroadphase()->getOverlappingPairCache();
    if (shape.actor != nullptr && shape.actor->Object() != nullptr && shape.actor->Object()->getBroadphaseHandle() != nullptr)
        pairs->cleanProxyFromPairs(shape.actor->Object()->getBroadphaseHandle(), m_Dispatcher.get());
    if (const btCollisionObject* trigger = shape.TriggerObjectIfMade())
    {
        // The proxy is the broadphase's, not the shape's to keep constant.
        if (btBroadphaseProxy* proxy = const_cast<btBroadphaseProxy*>(trigger->getBroadphaseHandle()))
            pairs->cleanProxyFromPairs(proxy, m_Dispatcher.get());
    }
}

bool Scene::ShapesCollide(const Shape& a, const Shape& b)
{
    return FilterPair(a, b).collide;
}

PxPairFlags Scene::PairFlagsOf(const Shape& a, const Shape& b)
{
    return FilterPair(a, b).flags;
}

PairFilter Scene::FilterPair(const Shape& a, const Shape& b)
{
    const uint64_t key = PairFilterCache::KeyOf(a.serial, b.serial);
    if (const PairFilter* found = m_PairCache.Find(key))
        return *found;
    // The shader sees the pair in serial order, so its answer does not depend
    // on Bullet's pair order.
    const Shape& first = a.serial < b.serial ? a : b;
    const Shape& second = a.serial < b.serial ? b : a;
    PxPairFlags pairFlags = 0;
    const PxFilterFlags filter = m_Desc.filterShader(AttributesOf(first), first.getSimulationFilterData(), AttributesOf(second),
                                                     second.getSimulationFilterData(), pairFlags, m_Desc.filterShaderData,
                                                     m_Desc.filterShaderDataSize);
    const bool refused = (filter & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0;
    // Trigger pairs build manifolds (for touching) without contact response.
    const bool trigger = first.IsTriggerShape() || second.IsTriggerShape();
    const bool collide = !refused && (trigger || (pairFlags & PxPairFlag::eSOLVE_CONTACT) != 0);
    const PairFilter answer{collide, refused ? PxPairFlags(0) : pairFlags};
    m_PairCache.Insert(key, answer);
    return answer;
}
}  // namespace bt
}  // namespace physx
