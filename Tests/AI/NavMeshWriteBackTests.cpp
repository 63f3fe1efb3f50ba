// The manager's pose write-back: the agents write their poses on jobs, then
// the transforms send their changes. A send runs the handlers of the game
// object, which may destroy another agent's game object (its agent leaving the
// registry in the middle of the sends); that agent's transform is then looked
// up by instance ID and left alone, never reached through the pointer its job
// handed back. The check runs in a fresh process, which builds
// its own message tables with a handler that does the destroying.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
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
    NavMeshAgent::InitializeClass();
    // Once, after every handler is registered: it takes the registrations over.
    Vezod::GameObject::InitializeMessageHandlers();

    bool passed = true;
    auto check = [&passed](bool condition, const char* what) {
        if (!condition)
        {
            std::fprintf(stderr, "failed: %s\n", what);
            passed = false;
        }
    };

    InitializeNavMeshManager();
    SetIsWorldPlaying(true);
    {
        NavMeshManager& manager = GetNavMeshManager();
        NavMeshData* data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        NavMeshData::Fields& fields = data->GetFieldsForWriting();
        fields.m_NavMeshParams = NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
        fields.m_NavMeshTiles.emplace_back();
        const std::vector<uint8_t> blob = NavBuild::WriteTileBlob(NavTest::FlatTile(0, 0));
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        check(manager.LoadData(data) != 0, "the floor loaded");

        // Three agents; the first one's listener destroys the second's game
        // object (agent and all) while the sends run; the third still hears
        // its change.
        Vezod::GameObject* owners[3] = {CreateGameObject("First", "Transform", nullptr), CreateGameObject("Second", "Transform", nullptr),
                                        CreateGameObject("Third", "Transform", nullptr)};
        NavWriteBackListener* listeners[3];
        for (int i = 0; i < 3; ++i)
        {
            TransformOf(*owners[i])->SetPosition(Vector3f(1.0f + 2.0f * i, 0, 1));
            listeners[i] = static_cast<NavWriteBackListener*>(Object::Produce(kNavWriteBackListenerClassID, 0, kMemBaseObject, kCreateObjectDefault));
            owners[i]->AddComponentInternal(listeners[i]);
            std::string error;
            NavMeshAgent* agent = static_cast<NavMeshAgent*>(AddComponent(*owners[i], "NavMeshAgent", &error));
            check(agent != nullptr && agent->IsOnNavMesh(), "an agent placed on the floor");
        }
        listeners[0]->victim = owners[1];
        const int secondTransformID = TransformOf(*owners[1])->GetInstanceID();
        check(manager.GetAgentCount() == 3, "three agents registered");

        NavWriteBackListener::s_Masks.clear();
        manager.WriteBackAgentPoses(0.02f);

        check(PPtr<Transform>(secondTransformID).GetIfLoaded() == nullptr, "the second agent's transform is gone");
        check(manager.GetAgentCount() == 2, "the second agent left the registry");
        // First's and Third's changes were heard, Second's never (its listener
        // went with it).
        check(NavWriteBackListener::s_Masks.size() == 2, "two changes heard");
        for (int mask : NavWriteBackListener::s_Masks)
            check((mask & Transform::kChangePosition) != 0, "the change carries the position bit");

        DestroyObjectHighLevel(owners[0]);
        DestroyObjectHighLevel(owners[2]);
        manager.Cleanup();
        DestroySingleObject(data);
    }
    SetIsWorldPlaying(false);
    CleanupNavMeshManager();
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
