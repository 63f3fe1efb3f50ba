#include "Tests/Objects/TransformTestSupport.h"

#include <ostream>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TestTransformListener, kObjectClassFlagsNone)

std::vector<TransformEvent> TestTransformListener::s_Events;

std::ostream& operator<<(std::ostream& stream, const TransformEvent& event)
{
    return stream << "{" << event.gameObject << ", " << event.message << ", 0x" << std::hex << event.mask << std::dec << "}";
}

static void ListenerReceive(void* receiver, int messageID, MessageData& data)
{
    TestTransformListener& listener = *static_cast<TestTransformListener*>(static_cast<Object*>(receiver));
    const char* message = Vezod::GameObject::GetMessageHandler().MessageIDToName(messageID);
    int mask = messageID == kTransformChanged.messageID ? data.GetInt() : -1;
    TestTransformListener::s_Events.push_back({listener.GetName(), message, mask});
}

void EnsureTransformTestEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    using Vezod::GameObject;
    RegisterInitializeClassCallback(kTestTransformListenerClassID, &TestTransformListener::RegisterClass, nullptr, nullptr, nullptr);
    EnsureTestClassesRegistered();
    Object::InitializeAllClasses();
    // The handlers must be registered between the numbering of the messages and
    // the building of the tables; the game-object environment does both, so ours
    // go in first and it builds the tables with them.
    GameObject::InitializeMessageIdentifiers();
    GameObject::RegisterMessageHandler(kTestTransformListenerClassID, kTransformChanged, ListenerReceive, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kTestTransformListenerClassID, kTransformParentChanged, ListenerReceive, 0);
    GameObject::RegisterMessageHandler(kTestTransformListenerClassID, kBeforeTransformParentChanged, ListenerReceive, 0);
    GameObject::RegisterMessageHandler(kTestTransformListenerClassID, kTransformChildrenChanged, ListenerReceive, 0);
    EnsureGameObjectTestEnvironment();
    if (Vezod::GetGameObjectManagerPtr() == nullptr)
        Vezod::GameObjectManager::StaticInitialize();
}

// Registered before any suite runs, whatever the filter and order. A check that
// runs in a fresh process (EXPECT_IN_FRESH_PROCESS) must see the registry as
// start-up leaves it, so the child process of such a check is left alone; the
// fixture's own set-up still builds the environment for transform tests there.
namespace
{
class TransformTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (GTEST_FLAG_GET(internal_run_death_test).empty())
            EnsureTransformTestEnvironment();
    }
};
const ::testing::Environment* const s_TransformEnvironment = ::testing::AddGlobalTestEnvironment(new TransformTestEnvironment);
}  // namespace

void TransformTestFixture::SetUp()
{
    GameObjectTestFixture::SetUp();
    TestTransformListener::s_Events.clear();
}

void TransformTestFixture::TearDown()
{
    // Unlink everything first, so no destructor order can leave a link to freed memory.
    for (Transform* transform : m_Transforms)
    {
        transform->GetChildrenInternal().clear();
        transform->SetParentInternal(nullptr);
    }
    m_Transforms.clear();
    GameObjectTestFixture::TearDown();
}

Transform& TransformTestFixture::MakeTransform(const char* name, Transform* parent)
{
    Vezod::GameObject& gameObject = MakeGameObject(true);
    gameObject.SetName(name);
    Transform& transform = AddNew<Transform>(gameObject);
    m_Transforms.push_back(&transform);
    if (parent != nullptr)
        transform.SetParent(parent, Transform::kNoParentNotification);
    gameObject.UpdateActiveGONode();
    return transform;
}

Transform& TransformTestFixture::MakeListeningTransform(const char* name, Transform* parent)
{
    Transform& transform = MakeTransform(name, parent);
    AddNew<TestTransformListener>(transform.GetGameObject());
    // A new transform's first notification carries its initial pending bits;
    // consume them so tests see only what they cause.
    transform.SendTransformChanged(0);
    TestTransformListener::s_Events.clear();
    return transform;
}

Transform& TransformTestFixture::MakeDetachedTransform()
{
    Transform* transform = MakeComponent<Transform>();
    m_Transforms.push_back(transform);
    return *transform;
}

std::vector<TransformEvent> TransformTestFixture::TakeEvents()
{
    std::vector<TransformEvent> events;
    events.swap(TestTransformListener::s_Events);
    return events;
}

glm::dquat OracleQuat(const Quaternionf& q)
{
    return glm::dquat(q.w, q.x, q.y, q.z);
}

glm::dmat4 OracleLocalMatrix(const LocalTRS& trs)
{
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), glm::dvec3(trs.position.x, trs.position.y, trs.position.z));
    m = m * glm::mat4_cast(OracleQuat(trs.rotation));
    return glm::scale(m, glm::dvec3(trs.scale.x, trs.scale.y, trs.scale.z));
}

glm::dmat4 OracleWorldMatrix(const std::vector<LocalTRS>& chain, size_t count)
{
    glm::dmat4 world(1.0);
    for (size_t i = 0; i < count; ++i)
        world = world * OracleLocalMatrix(chain[i]);
    return world;
}

glm::dquat OracleWorldRotation(const std::vector<LocalTRS>& chain, size_t count)
{
    glm::dquat world(1.0, 0.0, 0.0, 0.0);
    for (size_t i = 0; i < count; ++i)
        world = world * OracleQuat(chain[i].rotation);
    return world;
}

std::vector<LocalTRS> MakeRandomChain(size_t depth, unsigned seed, bool mirrors)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<LocalTRS> chain(depth);
    for (size_t i = 0; i < depth; ++i)
    {
        LocalTRS& trs = chain[i];
        trs.position = Vector3f(unit(random), unit(random), unit(random)) * 2.0f;
        Vector3f axis = NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)), Vector3f::yAxis);
        trs.rotation = AxisAngleToQuaternion(axis, unit(random) * 3.14159f);
        switch (i % 3)
        {
        case 0: trs.scale = Vector3f::one; break;
        case 1: trs.scale = Vector3f::one * (1.0f + 0.1f * unit(random)); break;
        default: trs.scale = Vector3f(1.0f + 0.1f * unit(random), 1.0f + 0.1f * unit(random), 1.0f + 0.1f * unit(random)); break;
        }
        if (mirrors && unit(random) < -0.3f)
            trs.scale.y = -trs.scale.y;
    }
    return chain;
}
