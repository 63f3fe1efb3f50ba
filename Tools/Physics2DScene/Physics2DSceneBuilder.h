// The 2D physics scene builder shared by the 2D tests, the scene tool and the
// benchmarks: the engine's classes and the 2D module started once, a time
// manager and the 2D settings in their slots, game objects with 2D bodies and
// colliders made as the player makes them, fixed steps run as the player loop
// runs them, and the six 2D messages recorded per receiving object.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class BoxCollider2D;
class CircleCollider2D;
class EdgeCollider2D;
class Collider2D;
class Physics2DManager;
class Physics2DSettings;
class PolygonCollider2D;
class Rigidbody2D;
class TimeManager;
class Transform;
namespace Vezod
{
class GameObject;
}

// Registers the classes and the message handlers, and starts the 2D module and
// its world once per process.
void EnsurePhysics2DEngine();

// Called after every recorded message with the receiver and the message name
// (tests use it to act from inside a callback, as a script would).
typedef void (*Physics2DMessageHook)(Vezod::GameObject& receiver, const char* message);
void SetPhysics2DMessageHook(Physics2DMessageHook hook);
// Whether the messages are recorded as text (on by default; the benchmarks
// turn it off, so that they measure the delivery, not the log).
void SetPhysics2DMessageRecording(bool record);

class Physics2DScene
{
public:
    explicit Physics2DScene(float fixedDeltaTime = 0.02f, int captureRate = 50);
    ~Physics2DScene();
    Physics2DScene(const Physics2DScene&) = delete;
    Physics2DScene& operator=(const Physics2DScene&) = delete;

    Physics2DSettings& Settings() { return *m_Settings; }
    Physics2DManager& Manager();
    TimeManager& Time() { return *m_Time; }

    // angle: degrees about z.
    Vezod::GameObject& MakeObject(const char* name, const Vector3f& position, Vezod::GameObject* parent = nullptr, float angle = 0.0f);
    Rigidbody2D& AddBody(Vezod::GameObject& object);
    BoxCollider2D& AddBox(Vezod::GameObject& object, const Vector2f& size, const Vector2f& offset = Vector2f(0.0f, 0.0f), bool trigger = false);
    CircleCollider2D& AddCircle(Vezod::GameObject& object, float radius, const Vector2f& offset = Vector2f(0.0f, 0.0f), bool trigger = false);
    EdgeCollider2D& AddEdge(Vezod::GameObject& object, const std::vector<Vector2f>& points);
    // Paths replace the collider's default outline.
    PolygonCollider2D& AddPolygon(Vezod::GameObject& object, const std::vector<std::vector<Vector2f>>& paths, bool trigger = false);

    // Exactly one fixed step (the fixed-step behaviours, then the 2D hook),
    // no frame clock.
    void Step();
    // One frame of the player loop: the clock, the fixed steps, the per-frame
    // update. Answers the fixed steps run.
    int RunFrame();
    void Destroy(Vezod::GameObject& object);

    // "OnCollisionEnter2D to Coin: other Ground normal (0, 1)" and the like,
    // in delivery order; cleared by TakeMessages.
    std::vector<std::string> TakeMessages();

private:
    TimeManager* m_Time = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    std::vector<int> m_Objects;
};

Transform& TransformOf2D(Vezod::GameObject& object);
std::string FormatVector2(const Vector2f& v);
