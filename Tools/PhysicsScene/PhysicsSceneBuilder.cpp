/*
 * Builds, steps and tears down the small physics worlds that scenes run in. EnsurePhysicsEngine
 * registers classes and message handlers once per process; each PhysicsScene then puts its own
 * time manager and physics manager in the context slots and keeps track of what it makes, so that
 * its destructor can undo it. RunFrame goes through the frame clock, while Step calls the physics
 * manager directly. Messages delivered along the way reach the Record functions, which write to a
 * log and call a hook, both held in file-level pointers shared by successive scenes.
 */
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Tools/SceneClasses/SceneClasses.h"

// A class ID no class of the player takes.
constexpr ClassIDType kPhysicsVelocityListenerClassID = static_cast<ClassIDType>(317);

// Stands for a script with a velocity handler: the object asks for the
// write-back's velocity message and the listener hears it.
class PhysicsVelocityListener : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(PhysicsVelocityListener, Vezod::Component)

public:
    PhysicsVelocityListener(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    uint32_t CalculateSupportedMessages() override { return Vezod::GameObject::kSupportsVelocityChanged; }
};

VEZOD_IMPLEMENT_OBJECT_CLASS(PhysicsVelocityListener, kObjectClassFlagsNone)

namespace
{
// Listed before any builder registers the classes: the particle builder of
// the same binary may be the one that does.
struct RegisterVelocityListener
{
    // Runs during static initialisation, before main, so the class callback is already listed when
    // EnsurePhysicsEngine has the classes registered.
    RegisterVelocityListener()
    {
        RegisterInitializeClassCallback(kPhysicsVelocityListenerClassID, &PhysicsVelocityListener::RegisterClass, nullptr, nullptr, nullptr);
    }
} s_RegisterVelocityListener;
}  // namespace

namespace
{
// Set once and not cleared by ShutDownPhysicsEngine: a later EnsurePhysicsEngine must not register
// the classes and handlers a second time.
bool s_Registered = false;
// Follows the kit's objects, unlike s_Registered: true after an initialisation, false again after
// the class cleanup.
bool s_Initialised = false;
// Borrowed, not owned. The vector must outlive the time it is set here, since the Record functions
// append to it during steps.
std::vector<std::string>* s_MessageLog = nullptr;
PhysicsMessageHook s_MessageHook = nullptr;

// The untyped pointer is read as an Object first and cast down to Component from there, so each
// step is a cast the compiler can adjust for the class layout.
Vezod::GameObject& ReceiverOf(void* receiver)
{
    return static_cast<Vezod::Component*>(static_cast<Object*>(receiver))->GetGameObject();
}

void RecordTrigger(void* receiver, int messageID, MessageData& data)
{
    Vezod::GameObject& object = ReceiverOf(receiver);
    // Whatever is neither the enter nor the exit ID is named a stay. That holds because this
    // handler is registered for just these three messages.
    const char* message = messageID == kEnterTrigger.messageID ? "OnTriggerEnter"
                          : messageID == kExitTrigger.messageID ? "OnTriggerExit" : "OnTriggerStay";
    if (s_MessageLog != nullptr)
    {
        Collider* other = data.GetPointer<Collider>();
        s_MessageLog->push_back(std::string(message) + " to " + object.GetName() + ": other " +
                                (other != nullptr ? other->GetGameObject().GetName() : "none"));
    }
    // The hook runs after the line is in the log, so it can read it there, and it runs even when
    // no log is set.
    if (s_MessageHook != nullptr)
        s_MessageHook(object, message);
}

void RecordCollision(void* receiver, int messageID, MessageData& data)
{
    Vezod::GameObject& object = ReceiverOf(receiver);
    const char* message = messageID == kEnterContact.messageID ? "OnCollisionEnter"
                          : messageID == kExitContact.messageID ? "OnCollisionExit" : "OnCollisionStay";
    if (s_MessageLog != nullptr)
    {
        // The receiving side's view, as scripts get it.
        const Collision& collision = *data.GetPointer<Collision>();
        // Both sides of a contact read the same kind of record, and flipped tells which side this
        // receiver is. With flipped set, the other object is collider 0 and the stored normal is
        // negated below; without it, the other is collider 1 and the normal is used as it stands.
        const int other = collision.flipped ? 0 : 1;
        const Object* collider = collision.collider[other];
        std::string line = std::string(message) + " to " + object.GetName() + ": other " +
                           (collider != nullptr ? static_cast<const Vezod::Component*>(collider)->GetGameObject().GetName() : "none");
        // A collision may come without contact points; the line then has no normal part, but still
        // gives the impulse.
        if (!collision.contacts.empty())
        {
            const Vector3f normal = collision.flipped ? -collision.contacts[0].normal : collision.contacts[0].normal;
            line += " normal " + FormatVector(normal);
        }
        line += " impulse " + FormatVector(collision.impulse);
        s_MessageLog->push_back(line);
    }
    if (s_MessageHook != nullptr)
        s_MessageHook(object, message);
}

void RecordJointBreak(void* receiver, int, MessageData& data)
{
    Vezod::GameObject& object = ReceiverOf(receiver);
    if (s_MessageLog != nullptr)
    {
        char force[32];
        std::snprintf(force, sizeof(force), "%.2f", data.GetFloat());
        s_MessageLog->push_back(std::string("OnJointBreak to ") + object.GetName() + ": force " + force);
    }
    if (s_MessageHook != nullptr)
        s_MessageHook(object, "OnJointBreak");
}

// The write-back's velocity message to a body that asks for it.
void RecordVelocityChange(void* receiver, int, MessageData&)
{
    Vezod::GameObject& object = ReceiverOf(receiver);
    if (s_MessageLog != nullptr)
        s_MessageLog->push_back(std::string("OnDidVelocityChange to ") + object.GetName());
    if (s_MessageHook != nullptr)
        s_MessageHook(object, "OnDidVelocityChange");
}

// A controller's hit report (the managed hit is not made without scripts).
void RecordControllerHit(void* receiver, int, MessageData&)
{
    Vezod::GameObject& object = ReceiverOf(receiver);
    if (s_MessageLog != nullptr)
        s_MessageLog->push_back(std::string("OnControllerColliderHit to ") + object.GetName());
    if (s_MessageHook != nullptr)
        s_MessageHook(object, "OnControllerColliderHit");
}
}  // namespace

void SetPhysicsMessageLog(std::vector<std::string>* log)
{
    s_MessageLog = log;
}

std::vector<std::string>* GetPhysicsMessageLog()
{
    return s_MessageLog;
}

void SetPhysicsMessageHook(PhysicsMessageHook hook)
{
    s_MessageHook = hook;
}

// Three cases meet here. The first call registers everything and brings the kit up through the
// class initialisers. A call while the kit is up does nothing. A call after ShutDownPhysicsEngine
// skips the registration and only initialises the physics class again.
void EnsurePhysicsEngine()
{
    if (!s_Registered)
    {
        s_Registered = true;
        // The class initialisers make the kit's objects (the physics
        // manager's class among them), whichever builder asked first.
        EnsureSceneClasses();
        // The class initialisers have already made the kit's objects, so this keeps the second
        // block below from initialising the physics class again within the same call.
        s_Initialised = true;
        // Every game object has a transform: it hears the messages for the log.
        for (const MessageIdentifier* message : {&kEnterTrigger, &kExitTrigger, &kStayTrigger})
            Vezod::GameObject::RegisterMessageHandler(kTransformClassID, *message, &RecordTrigger, kColliderClassID);
        for (const MessageIdentifier* message : {&kEnterContact, &kExitContact, &kStayContact})
            Vezod::GameObject::RegisterMessageHandler(kTransformClassID, *message, &RecordCollision, kMessageParameterCollision);
        Vezod::GameObject::RegisterMessageHandler(kTransformClassID, kJointBreak, &RecordJointBreak, kMessageParameterFloat);
        Vezod::GameObject::RegisterMessageHandler(kTransformClassID, kControllerColliderHit, &RecordControllerHit,
                                                  kMessageParameterScriptingObject);
        // Registered on the listener's class instead of the transform, so the line is logged for
        // objects that HandleMessages gave a listener.
        Vezod::GameObject::RegisterMessageHandler(kPhysicsVelocityListenerClassID, kDidVelocityChange, &RecordVelocityChange,
                                                  kMessageParameterVelocity);
        // Comes after the last RegisterMessageHandler call; a new handler belongs above this line.
        Vezod::GameObject::InitializeMessageHandlers();
        // Behaviours (the constant force) join the update managers.
        if (s_instanceFixedBehaviourManager == nullptr)
            CreateInstanceFixedBehaviourManager();
        if (s_instanceLateBehaviourManager == nullptr)
            CreateInstanceLateBehaviourManager();
    }
    if (!s_Initialised)
    {
        s_Initialised = true;
        PhysicsManager::InitializeClass();
    }
}

void ShutDownPhysicsEngine()
{
    // A second shut-down in a row, or one before any initialisation, does nothing.
    if (!s_Initialised)
        return;
    s_Initialised = false;
    PhysicsManager::CleanupClass();
}

// The order matters: the time manager is set up and in its slot before the physics manager is
// made, and the physics manager is in its own slot before it awakes. With a capture rate of 100
// and a fixed step of 0.02, a frame advances 0.01, so two frames go by for each fixed step.
PhysicsScene::PhysicsScene(int captureRate, float fixedDeltaTime)
{
    EnsurePhysicsEngine();
    m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    // The settings follow Reset, so that they are not replaced by its defaults.
    m_Time->SetFixedDeltaTime(fixedDeltaTime);
    m_Time->ResetTime(true);
    m_Time->SetCaptureFramerate(captureRate);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    m_Manager = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Manager->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Manager);
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
}

PhysicsScene::~PhysicsScene()
{
    // Goes backwards because a child is made after its parent, so children are destroyed first.
    // The list holds instance IDs, not pointers: an object already destroyed by Destroy, or along
    // with its parent, is no longer found and is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectHighLevel(object, true);
    }
    for (physx::PxRigidStatic* actor : m_Statics)
        actor->release();
    // Each slot is emptied before its manager is destroyed, so the context does not hold a pointer
    // to a dead manager. The physics manager goes before the time manager, the reverse of their
    // making.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(m_Manager);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(m_Time);
}

// The position is in world space even under a parent, which is why SetParent comes before
// SetPosition. A child made at (1.5, 3, 0) under a parent at (0, 3, 0) stands at (1.5, 3, 0), not
// at (1.5, 6, 0).
Vezod::GameObject& PhysicsScene::MakeObject(const char* name, const Vector3f& position, Vezod::GameObject* parent)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    Transform& transform = *static_cast<Transform*>(object->QueryComponentTransform());
    if (parent != nullptr)
        transform.SetParent(static_cast<Transform*>(parent->QueryComponentTransform()));
    transform.SetPosition(position);
    m_Objects.push_back(object->GetInstanceID());
    return *object;
}

Rigidbody& PhysicsScene::AddBody(Vezod::GameObject& object)
{
    std::string error;
    Rigidbody* body = static_cast<Rigidbody*>(AddComponent(object, "Rigidbody", &error));
    // Hash follows these raw pointers and nothing takes them out of the list, so a scene that
    // destroys one of its bodies must not call Hash afterwards.
    m_Bodies.push_back(body);
    return *body;
}

Rigidbody& PhysicsScene::MakeBody(const char* name, const Vector3f& position)
{
    return AddBody(MakeObject(name, position));
}

physx::PxShape& PhysicsScene::AttachShape(Rigidbody& body, const physx::PxGeometry& geometry, const physx::PxTransform& localPose, int layer)
{
    physx::PxShape* shape = gPhysicsSDK->createShape(geometry, *PhysicsManager::GetDefaultPxMaterial());
    shape->setLocalPose(localPose);
    // The layer goes into word0. Word2 is 2 for a shape on a body and 1 for the static box in
    // MakeStaticBox, the same pairing as the rows of the filter scene.
    shape->setSimulationFilterData(physx::PxFilterData(static_cast<physx::PxU32>(layer), 0, 2, 0));
    body.GetActor()->attachShape(*shape);
    // Drops the reference held since createShape. The actor keeps its own, so the returned shape
    // lives as long as it stays attached.
    shape->release();
    // Must follow the attachment, since the mass distribution depends on the shapes the actor
    // holds.
    body.UpdateMassDistribution();
    return *shape;
}

physx::PxShape& PhysicsScene::AttachBox(Rigidbody& body, const Vector3f& halfExtents, const Vector3f& localPosition, int layer)
{
    return AttachShape(body, physx::PxBoxGeometry(halfExtents.x, halfExtents.y, halfExtents.z),
                       physx::PxTransform(physx::PxVec3(localPosition.x, localPosition.y, localPosition.z)), layer);
}

namespace
{
// The cast is unchecked: T has to be the class that className names.
template<class T>
T& AddCollider(Vezod::GameObject& object, const char* className)
{
    std::string error;
    return *static_cast<T*>(AddComponent(object, className, &error));
}
}  // namespace

BoxCollider& PhysicsScene::AddBoxCollider(Vezod::GameObject& object, const Vector3f& size, const Vector3f& center, bool trigger)
{
    BoxCollider& box = AddCollider<BoxCollider>(object, "BoxCollider");
    box.SetSize(size);
    box.SetCenter(center);
    box.SetIsTrigger(trigger);
    return box;
}

SphereCollider& PhysicsScene::AddSphereCollider(Vezod::GameObject& object, float radius, const Vector3f& center, bool trigger)
{
    SphereCollider& sphere = AddCollider<SphereCollider>(object, "SphereCollider");
    sphere.SetRadius(radius);
    sphere.SetCenter(center);
    sphere.SetIsTrigger(trigger);
    return sphere;
}

CapsuleCollider& PhysicsScene::AddCapsuleCollider(Vezod::GameObject& object, float radius, float height, int direction, const Vector3f& center)
{
    CapsuleCollider& capsule = AddCollider<CapsuleCollider>(object, "CapsuleCollider");
    // The direction first: a direction change alone keeps the old geometry.
    capsule.SetDirection(direction);
    capsule.SetRadius(radius);
    capsule.SetHeight(height);
    capsule.SetCenter(center);
    return capsule;
}

void PhysicsScene::HandleMessages(Vezod::GameObject& object, int mask)
{
    // The exact-type query keeps repeated calls from giving the object a second listener.
    if ((mask & Vezod::GameObject::kSupportsVelocityChanged) != 0 && object.QueryComponentExactTypeImplementation(kPhysicsVelocityListenerClassID) == nullptr)
    {
        std::string error;
        AddComponent(object, "PhysicsVelocityListener", &error);
        // The object must work out its supported messages again to take in the new listener's
        // velocity bit.
        object.SetSupportedMessagesDirty();
    }
    for (int i = 0; i < object.GetComponentCount(); ++i)
    {
        Vezod::Component* component = object.GetComponentPtrAtIndex(i);
        // Only bodies and colliders are told of the mask; the transform, the listener and other
        // components are passed over.
        if (component != nullptr && (component->IsDerivedFrom(kRigidbodyClassID) || component->IsDerivedFrom(kColliderClassID)))
            component->SupportedMessagesDidChange(mask);
    }
}

WheelCollider& PhysicsScene::AddWheelCollider(Vezod::GameObject& object, float radius, float suspensionDistance)
{
    WheelCollider& wheel = AddCollider<WheelCollider>(object, "WheelCollider");
    wheel.SetRadius(radius);
    wheel.SetSuspensionDistance(suspensionDistance);
    return wheel;
}

physx::PxRigidStatic& PhysicsScene::MakeStaticBox(const Vector3f& position, const Vector3f& halfExtents, int layer)
{
    physx::PxRigidStatic* actor = gPhysicsSDK->createRigidStatic(physx::PxTransform(physx::PxVec3(position.x, position.y, position.z)));
    physx::PxShape* shape = gPhysicsSDK->createShape(physx::PxBoxGeometry(halfExtents.x, halfExtents.y, halfExtents.z),
                                                     *PhysicsManager::GetDefaultPxMaterial());
    shape->setSimulationFilterData(physx::PxFilterData(static_cast<physx::PxU32>(layer), 0, 1, 0));
    actor->attachShape(*shape);
    shape->release();
    gPhysicsScene->addActor(*actor);
    // Raw actors have no game object, so this list is what lets the destructor release them.
    m_Statics.push_back(actor);
    return *actor;
}

// The interpolation reset runs once, before the first fixed step, so that stepping starts from the
// simulated poses rather than those shown in the last frame. A frame too short for a fixed step
// skips the reset, yet still gets the per-frame Update, and answers 0.
int PhysicsScene::RunFrame()
{
    m_Time->Update();
    int steps = 0;
    while (m_Time->StepFixedTime())
    {
        if (steps == 0)
            m_Manager->ResetInterpolatedTransformPosition();
        m_Manager->FixedUpdate();
        ++steps;
    }
    m_Manager->Update();
    return steps;
}

void PhysicsScene::Step()
{
    m_Manager->FixedUpdate();
}

void PhysicsScene::Destroy(Vezod::GameObject& object)
{
    DestroyObjectHighLevel(&object, true);
}

uint64_t PhysicsScene::Hash() const
{
    // Each byte is xored in and then multiplied, in the manner of FNV-1a. The float's bits are
    // hashed, not its value, so even a difference in the last bit, or between 0.0 and -0.0,
    // changes the result. The shifts take the low byte first whatever the machine's byte order.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (Rigidbody* body : m_Bodies)
    {
        physx::PxRigidDynamic* actor = body->GetActor();
        // A body without an actor adds nothing to the hash. The others add 13 floats each: three
        // of position, four of rotation, and three each of linear and angular velocity.
        if (actor == nullptr)
            continue;
        const physx::PxTransform pose = actor->getGlobalPose();
        const physx::PxVec3 v = actor->getLinearVelocity();
        const physx::PxVec3 w = actor->getAngularVelocity();
        for (float value : {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w, v.x, v.y, v.z, w.x, w.y, w.z})
            mix(value);
    }
    return hash;
}

std::string FormatVector(const Vector3f& v)
{
    char text[96];
    // Seven significant digits with trailing zeros dropped, so (0, 2, 0) prints just so. The
    // longest finite component takes 13 characters, as in -1.234567e-38, which makes at most 45
    // for the whole text.
    std::snprintf(text, sizeof(text), "(%.7g, %.7g, %.7g)", v.x, v.y, v.z);
    return text;
}

Transform& TransformOfObject(Vezod::GameObject& object)
{
    return *static_cast<Transform*>(object.QueryComponentTransform());
}
