// The manager's pose write-back: the agents write their poses on jobs, then
// the transforms send their changes. A send runs the handlers of the game
// object, which may destroy another agent's game object; that agent's transform
// is then looked up by instance ID and left alone, never reached through the
// pointer its job handed back. The check runs in a fresh process, which builds
// its own message tables with a handler that does the destroying.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AI/NavTestSupport.h"

constexpr ClassIDType kNavWriteBackListenerClassID = static_cast<ClassIDType>(299);

// Hears its game object's transform changes; destroys `victim` on the first.
class NavWriteBackListener : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(NavWriteBackListener, Vezod::Component)

public:
    NavWriteBackListener(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    Vezod::GameObject* victim = nullptr;
    static std::vector<int> s_Masks;
};

VEZOD_IMPLEMENT_OBJECT_CLASS(NavWriteBackListener, kObjectClassFlagsNone)

std::vector<int> NavWriteBackListener::s_Masks;

namespace
{
void ListenerReceive(void* receiver, int, MessageData& data)
{
    NavWriteBackListener& listener = *static_cast<NavWriteBackListener*>(static_cast<Object*>(receiver));
    NavWriteBackListener::s_Masks.push_back(data.GetInt());
    if (listener.victim != nullptr)
    {
        Vezod::GameObject* victim = listener.victim;
        listener.victim = nullptr;
        DestroyObjectHighLevel(victim);
    }
}

// Hands back its transform with a position change, as a component would after
// writing the simulated pose.
struct PoseAgent : NavMeshAgent
{
    Vezod::GameObject* owner = nullptr;
    Transform* transform = nullptr;
    int writes = 0;
    Vezod::GameObject* GetNavMeshOwner() const override { return owner; }
    void OnNavMeshAdded() override {}
    void RemoveFromCrowdSystem() override {}
    Nav::dtPolyRef GetInternalAnimationPolyRef() const override { return 0; }
    void SetInternalAnimationPolyRef(Nav::dtPolyRef) override {}
    int UpdateTransformGetMessageMask(float, Transform** out) override
    {
        ++writes;
        *out = transform;
        return transform != nullptr ? Transform::kChangePosition : 0;
    }
};

Transform* TransformOf(Vezod::GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentTransform());
}

bool SendsSkipTransformsDestroyedByEarlierSends()
{
    RegisterInitializeClassCallback(kNavWriteBackListenerClassID, &NavWriteBackListener::RegisterClass, nullptr, nullptr, nullptr);
    NavTest::EnsureClassesRegistered();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::RegisterMessageHandler(kNavWriteBackListenerClassID, kTransformChanged, ListenerReceive, kMessageParameterInt);
    Vezod::GameObject::InitializeMessageHandlers();

    bool passed = true;
    auto check = [&passed](bool condition, const char* what) {
        if (!condition)
        {
            std::fprintf(stderr, "failed: %s\n", what);
            passed = false;
        }
    };

    InstallNavMeshMemoryHooks();
    {
        NavMeshManager manager;
        // Three agents; the first one's listener destroys the second's game
        // object while the sends run; the third still hears its change.
        Vezod::GameObject* owners[3] = {CreateGameObject("First", "Transform", nullptr), CreateGameObject("Second", "Transform", nullptr),
                                        CreateGameObject("Third", "Transform", nullptr)};
        NavWriteBackListener* listeners[3];
        for (int i = 0; i < 3; ++i)
        {
            listeners[i] = static_cast<NavWriteBackListener*>(Object::Produce(kNavWriteBackListenerClassID, 0, kMemBaseObject, kCreateObjectDefault));
            owners[i]->AddComponentInternal(listeners[i]);
        }
        listeners[0]->victim = owners[1];
        const int secondTransformID = TransformOf(*owners[1])->GetInstanceID();

        PoseAgent agents[3];
        for (int i = 0; i < 3; ++i)
        {
            agents[i].owner = owners[i];
            agents[i].transform = TransformOf(*owners[i]);
            manager.RegisterAgent(agents[i], agents[i].m_ManagerIndex);
        }
        // The destroyed component's agent would unregister itself; this one
        // stays registered, as it would between its owner's destruction and the
        // next frame, and its job still hands back the stale pointer.
        NavWriteBackListener::s_Masks.clear();
        manager.WriteBackAgentPoses(0.02f);

        check(agents[0].writes == 1 && agents[1].writes == 1 && agents[2].writes == 1, "every agent wrote its pose once");
        check(PPtr<Transform>(secondTransformID).GetIfLoaded() == nullptr, "the second agent's transform is gone");
        // First's and Third's changes were heard, Second's never (its listener
        // went with it).
        check(NavWriteBackListener::s_Masks.size() == 2, "two changes heard");
        for (int mask : NavWriteBackListener::s_Masks)
            check((mask & Transform::kChangePosition) != 0, "the change carries the position bit");

        agents[1].transform = nullptr;
        for (int i = 0; i < 3; ++i)
            manager.UnregisterAgent(agents[i].m_ManagerIndex);
        DestroyObjectHighLevel(owners[0]);
        DestroyObjectHighLevel(owners[2]);
    }
    ClearNavMeshMemoryHooks();
    return passed;
}
}  // namespace

TEST(NavMeshWriteBack, SendsSkipTransformsDestroyedByEarlierSends)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool passed = SendsSkipTransformsDestroyedByEarlierSends();
            std::fflush(stderr);
            std::_Exit(passed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
