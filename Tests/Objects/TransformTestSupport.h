// A fixture and a listening component shared by the transform tests, and the
// GLM oracle that composes local values the way a scene graph does.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Objects/Transform.h"
#include "Tests/Objects/GameObjectTestSupport.h"

constexpr ClassIDType kTestTransformListenerClassID = static_cast<ClassIDType>(297);

// One hierarchy message a listener received.
struct TransformEvent
{
    std::string gameObject;
    std::string message;
    int mask;  // the change mask of "OnTransformChanged", else -1

    bool operator==(const TransformEvent& other) const
    {
        return gameObject == other.gameObject && message == other.message && mask == other.mask;
    }
};
std::ostream& operator<<(std::ostream& stream, const TransformEvent& event);

// Handles "OnTransformChanged", "OnTransformParentChanged",
// "OnBeforeTransformParentChanged" and "OnTransformChildrenChanged" and records
// them, in order, in s_Events.
class TestTransformListener : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestTransformListener, Vezod::Component)

public:
    TestTransformListener(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    static std::vector<TransformEvent> s_Events;
};

// Before any test: registers the listener and its handlers ahead of the tables
// the game-object tests build, so both kinds of handlers are in them.
void EnsureTransformTestEnvironment();

class TransformTestFixture : public GameObjectTestFixture
{
protected:
    static void SetUpTestSuite() { EnsureTransformTestEnvironment(); }
    void SetUp() override;
    void TearDown() override;

    // A transform on an active game object of that name, under parent (local
    // values kept, no messages).
    Transform& MakeTransform(const char* name, Transform* parent = nullptr);
    // The same with a listener on the game object, so it hears hierarchy messages;
    // its initial pending mask is already sent.
    Transform& MakeListeningTransform(const char* name, Transform* parent = nullptr);
    // A transform without game object.
    Transform& MakeDetachedTransform();
    // Events recorded since the last call.
    std::vector<TransformEvent> TakeEvents();

private:
    std::vector<Transform*> m_Transforms;
};

// The local values of one level of a chain.
struct LocalTRS
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// The oracle, in double precision.
glm::dmat4 OracleLocalMatrix(const LocalTRS& trs);
glm::dquat OracleQuat(const Quaternionf& q);
// The product of the local matrices from the root (first) down.
glm::dmat4 OracleWorldMatrix(const std::vector<LocalTRS>& chain, size_t count);
glm::dquat OracleWorldRotation(const std::vector<LocalTRS>& chain, size_t count);

// Deterministic random chains: rotations of any axis and angle, positions in
// [-2, 2], positive scales in [0.9, 1.1] (some uniform, some exactly 1), and,
// when mirrors is true, some scale components negated.
std::vector<LocalTRS> MakeRandomChain(size_t depth, unsigned seed, bool mirrors = false);
