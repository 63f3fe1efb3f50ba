/*
 * Starts the 2D physics engine once per process and builds small scenes that are stepped by hand.
 * A Physics2DScene holds the time manager, the settings and the objects it makes, and takes them
 * down again in its destructor. Collision and trigger messages reach two handlers registered on
 * the transform, which turn them into text lines until TakeMessages collects them. The log, the
 * recording flag and the hook are shared by the whole process, so scenes should live one after
 * another and not side by side.
 */
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

void InitializeModule_Physics2D();

namespace
{
bool s_Started = false;
// While this is false the handlers return at once, so the hook isn't called either. A scene's end
// does not set it back.
bool s_Recording = true;
std::vector<std::string> s_Messages;
// Dropped by each scene's destructor, so it has to be set again for the next scene.
Physics2DMessageHook s_Hook = nullptr;

// The pointer is read as an Object before the cast down to Component, because a cast straight from
// void could not adjust the address between the two types.
Vezod::GameObject& ReceiverOf(void* receiver)
{
    return static_cast<Vezod::Component*>(static_cast<Object*>(receiver))->GetGameObject();
}

// Compares with the six messages this log knows and gives "?" for any other ID.
const char* NameOf(int messageID)
{
    const MessageIdentifier* messages[] = {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D,
                                           &kTriggerEnter2D,   &kTriggerStay2D,   &kTriggerExit2D};
    for (const MessageIdentifier* message : messages)
    {
        if (message->messageID == messageID)
            return message->messageName;
    }
    return "?";
}

// The name of the game object that carries the component, or "none" when either of them is
// missing.
std::string ObjectName(const Object* component)
{
    if (component == nullptr)
        return "none";
    const Vezod::GameObject* object = static_cast<const Vezod::Component*>(component)->GetGameObjectPtr();
    return object != nullptr ? object->GetName() : "none";
}

// For a receiver named ball and a collider on floor, the line ends in "to ball: other floor". The
// line is stored before the hook is called, so the hook already finds it in the log.
void RecordTrigger(void* receiver, int messageID, MessageData& data)
{
    if (!s_Recording)
        return;
    Vezod::GameObject& object = ReceiverOf(receiver);
    const char* name = NameOf(messageID);
    s_Messages.push_back(std::string(name) + " to " + object.GetName() + ": other " + ObjectName(data.GetPointer<Collider2D>()));
    if (s_Hook != nullptr)
        s_Hook(object, name);
}

// One collision record serves both sides. When m_Flipped is set, the other collider and the
// direction of the normal are swapped for the receiver.
void RecordCollision(void* receiver, int messageID, MessageData& data)
{
    if (!s_Recording)
        return;
    Vezod::GameObject& object = ReceiverOf(receiver);
    const char* name = NameOf(messageID);
    const Collision2D& collision = *data.GetPointer<Collision2D>();
    // The receiving side's view, as scripts get it.
    const Collider2D* other = collision.m_Flipped ? collision.m_OtherCollider : collision.m_Collider;
    std::string line = std::string(name) + " to " + object.GetName() + ": other " + ObjectName(other);
    // Without contacts there is no normal to report, and the line leaves it out.
    if (collision.m_ContactCount > 0)
    {
        const b2Vec2 n = collision.m_ContactManifold.normal;
        // Seen from the flipped side a normal of (0, 1) becomes (0, -1) and is written as "(0.0,
        // -1.0)".
        line += " normal " + FormatVector2(collision.m_Flipped ? Vector2f(-n.x, -n.y) : Vector2f(n.x, n.y));
    }
    if (!collision.m_Enabled)
        line += " disabled";
    s_Messages.push_back(line);
    if (s_Hook != nullptr)
        s_Hook(object, name);
}
}  // namespace

void SetPhysics2DMessageHook(Physics2DMessageHook hook)
{
    s_Hook = hook;
}

// Turning recording off keeps the lines already in the log.
void SetPhysics2DMessageRecording(bool record)
{
    s_Recording = record;
}

// The flag makes later calls return at once; a second pass would register the classes and message
// handlers again.
void EnsurePhysics2DEngine()
{
    if (s_Started)
        return;
    s_Started = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    // The player's order: the module first, then the class initialisation
    // (the settings' makes the world).
    InitializeModule_Physics2D();
    // The fixed-step behaviours (the constant force) run before each 2D step.
    if (s_instanceFixedBehaviourManager == nullptr)
        CreateInstanceFixedBehaviourManager();
    Physics2DSettings::InitializeClass();
    Rigidbody2D::InitializeClass();
    Collider2D::InitializeClass();
    Joint2D::InitializeClass();
    // Every game object has a transform: it hears the messages for the log.
    for (const MessageIdentifier* message : {&kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D})
        Vezod::GameObject::RegisterMessageHandler(kTransformClassID, *message, &RecordTrigger, kCollider2DClassID);
    // Collisions carry a different parameter type from triggers, hence a handler of their own.
    for (const MessageIdentifier* message : {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D})
        Vezod::GameObject::RegisterMessageHandler(kTransformClassID, *message, &RecordCollision, kMessageParameterCollision2D);
    // Comes after both groups of handlers have been registered.
    Vezod::GameObject::InitializeMessageHandlers();
}

Physics2DScene::Physics2DScene(float fixedDeltaTime, int captureRate)
{
    EnsurePhysics2DEngine();
    m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->SetFixedDeltaTime(fixedDeltaTime);
    m_Time->ResetTime(true);
    m_Time->SetCaptureFramerate(captureRate);
    // The time manager is in its context before the settings are made and woken.
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    m_Settings = static_cast<Physics2DSettings*>(Object::Produce(kPhysics2DSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Settings->Reset();
    // Put in the context before waking, so that the settings can already be found there while they
    // wake.
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_Settings);
    m_Settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Lines left from before this scene are dropped.
    s_Messages.clear();
}

Physics2DScene::~Physics2DScene()
{
    // Newest first, so children go before the parents they were made under. The lookup by ID skips
    // objects that are already gone, through Destroy for example.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectHighLevel(object, true);
    }
    // Each scene starts from a fresh, empty world.
    RecreatePhysicsWorld2D();
    // Each context pointer is cleared before its manager is destroyed, so that nobody can reach a
    // dead one through it.
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
    DestroySingleObject(m_Settings);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(m_Time);
    s_Messages.clear();
    s_Hook = nullptr;
}

Physics2DManager& Physics2DScene::Manager()
{
    return *GetPhysicsManager2D();
}

// The angle is in degrees about z. The parent is set before the position, so the position is the
// object's final one and is not moved by the parenting.
Vezod::GameObject& Physics2DScene::MakeObject(const char* name, const Vector3f& position, Vezod::GameObject* parent, float angle)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    Transform& transform = TransformOf2D(*object);
    if (parent != nullptr)
        transform.SetParent(&TransformOf2D(*parent));
    transform.SetPosition(position);
    if (angle != 0.0f)
    {
        // A quaternion holds half the angle: 90 degrees gives (0, 0, 0.707, 0.707).
        const float half = angle * kDegreesToRadians2D * 0.5f;
        transform.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    }
    m_Objects.push_back(object->GetInstanceID());
    return *object;
}

Rigidbody2D& Physics2DScene::AddBody(Vezod::GameObject& object)
{
    std::string error;
    return *static_cast<Rigidbody2D*>(AddComponent(object, "Rigidbody2D", &error));
}

BoxCollider2D& Physics2DScene::AddBox(Vezod::GameObject& object, const Vector2f& size, const Vector2f& offset, bool trigger)
{
    std::string error;
    BoxCollider2D& box = *static_cast<BoxCollider2D*>(AddComponent(object, "BoxCollider2D", &error));
    box.SetSize(size);
    box.SetOffset(offset);
    box.SetIsTrigger(trigger);
    return box;
}

CircleCollider2D& Physics2DScene::AddCircle(Vezod::GameObject& object, float radius, const Vector2f& offset, bool trigger)
{
    std::string error;
    CircleCollider2D& circle = *static_cast<CircleCollider2D*>(AddComponent(object, "CircleCollider2D", &error));
    circle.SetRadius(radius);
    circle.SetOffset(offset);
    circle.SetIsTrigger(trigger);
    return circle;
}

EdgeCollider2D& Physics2DScene::AddEdge(Vezod::GameObject& object, const std::vector<Vector2f>& points)
{
    std::string error;
    EdgeCollider2D& edge = *static_cast<EdgeCollider2D*>(AddComponent(object, "EdgeCollider2D", &error));
    edge.SetPoints(points.data(), points.size());
    return edge;
}

PolygonCollider2D& Physics2DScene::AddPolygon(Vezod::GameObject& object, const std::vector<std::vector<Vector2f>>& paths, bool trigger)
{
    std::string error;
    PolygonCollider2D& polygon = *static_cast<PolygonCollider2D*>(AddComponent(object, "PolygonCollider2D", &error));
    // The number of paths is set first, since the loop then fills them by index.
    polygon.GetPoly().SetPathCount(static_cast<int>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        Polygon2D::TPath path;
        for (const Vector2f& point : paths[i])
            path.push_back(point);
        polygon.GetPoly().SetPath(static_cast<int>(i), path);
    }
    polygon.SetIsTrigger(trigger);
    // The paths were changed directly in the polygon data, so the collider has to rebuild its
    // shapes from them.
    polygon.RefreshPoly();
    return polygon;
}

// One fixed step without the time manager, so the scene's clock does not move.
void Physics2DScene::Step()
{
    GetFixedBehaviourManager().Update();
    GetIPhysics2D()->FixedUpdate();
}

// Runs one frame and returns its number of fixed steps, which may be 0 when too little time has
// built up. The dynamic update runs once in either case.
int Physics2DScene::RunFrame()
{
    m_Time->Update();
    int steps = 0;
    while (m_Time->StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        GetIPhysics2D()->FixedUpdate();
        ++steps;
    }
    GetIPhysics2D()->DynamicUpdate();
    return steps;
}

// The ID stays on the scene's list; the destructor finds nothing under it and moves on.
void Physics2DScene::Destroy(Vezod::GameObject& object)
{
    DestroyObjectHighLevel(&object, true);
}

// The swap leaves the log empty, so each call gives just the lines since the last one.
std::vector<std::string> Physics2DScene::TakeMessages()
{
    std::vector<std::string> taken;
    taken.swap(s_Messages);
    return taken;
}

Transform& TransformOf2D(Vezod::GameObject& object)
{
    return *static_cast<Transform*>(object.QueryComponentTransform());
}

// Rounding keeps small solver noise out of the log. An x of -0.04 rounds to negative zero, and
// adding 0.0 makes it positive, so it prints as "0.0" and not "-0.0".
std::string FormatVector2(const Vector2f& v)
{
    char text[64];
    // Rounded to a tenth, with no negative zero.
    const float x = std::round(v.x * 10.0f) / 10.0f + 0.0f, y = std::round(v.y * 10.0f) / 10.0f + 0.0f;
    std::snprintf(text, sizeof(text), "(%.1f, %.1f)", x, y);
    return text;
}
