/*
 * Checks who TerrainData tells about a change, and in what order. A test component registered for
 * the terrain message writes its object's name and the received flags into one static list, and
 * the tests compare that list with what they expect. The environment has to be set up before the
 * first object is made, because message handlers can only be put in at one point of the start.
 * Each test gets a fresh TerrainData and an emptied list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Objects/GameObjectTestSupport.h"

// Free in the fixed table and among the object tests' classes.
constexpr ClassIDType kTestTerrainListenerClassID = static_cast<ClassIDType>(317);

// Handles "OnTerrainChanged" and records who heard which flags.
class TestTerrainListener : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestTerrainListener, Vezod::Component)

public:
    TestTerrainListener(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    // Shared by all listeners and filled in order of delivery, so it shows the order of the users
    // as well as the flags.
    static std::vector<std::pair<std::string, int>> s_Heard;
};

VEZOD_IMPLEMENT_OBJECT_CLASS(TestTerrainListener, kObjectClassFlagsNone)

std::vector<std::pair<std::string, int>> TestTerrainListener::s_Heard;

namespace
{
void ListenerReceive(void* receiver, int, MessageData& data)
{
    // A void pointer has to go back to the type it was made from, here Object, before the downcast
    // to the listener.
    TestTerrainListener& listener = *static_cast<TestTerrainListener*>(static_cast<Object*>(receiver));
    TestTerrainListener::s_Heard.emplace_back(listener.GetGameObject().GetName(), data.GetInt());
}

void EnsureTerrainListenerEnvironment()
{
    // The class and message tables belong to the process, so later calls return without
    // registering again.
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    // The class must be known before InitializeAllClasses runs, or it would be left out of that
    // pass.
    RegisterInitializeClassCallback(kTestTerrainListenerClassID, &TestTerrainListener::RegisterClass, nullptr, nullptr, nullptr);
    EnsureTestClassesRegistered();
    Object::InitializeAllClasses();
    // Handlers go in between the numbering of the messages and the building of
    // the tables, which the game-object environment does next.
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::RegisterMessageHandler(kTestTerrainListenerClassID, kTerrainChanged, ListenerReceive, kMessageParameterInt);
    EnsureGameObjectTestEnvironment();
}

class TerrainDataUsersTest : public GameObjectTestFixture
{
protected:
    static void SetUpTestSuite() { EnsureTerrainListenerEnvironment(); }
    void SetUp() override
    {
        GameObjectTestFixture::SetUp();
        // The list is static and would otherwise still hold what the test before heard.
        TestTerrainListener::s_Heard.clear();
        // Memory comes from the engine's allocator under the same label that the constructor gets,
        // and the object is built in place; TearDown hands it to DestroySingleObject rather than
        // to delete.
        void* memory = VEZOD_MALLOC_ALIGNED(kMemBaseObject, sizeof(TerrainData), 16);
        m_Data = new (memory) TerrainData(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Data);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Data);
        GameObjectTestFixture::TearDown();
    }
    // With listening false the object has no component that handles the message, which makes it a
    // user that hears nothing.
    Vezod::GameObject& MakeUser(const char* name, bool listening)
    {
        Vezod::GameObject& user = MakeGameObject(true);
        user.SetName(name);
        if (listening)
            AddNew<TestTerrainListener>(user);
        return user;
    }

    TerrainData* m_Data = nullptr;
};
}  // namespace

TEST_F(TerrainDataUsersTest, UsersAreASetKeptInInstanceIDOrder)
{
    // Run-time objects take descending (negative) instance IDs, so "c" has the
    // smallest and "a" the largest.
    Vezod::GameObject& a = MakeUser("a", true);
    Vezod::GameObject& b = MakeUser("b", true);
    Vezod::GameObject& c = MakeUser("c", true);
    ASSERT_GT(a.GetInstanceID(), b.GetInstanceID());
    ASSERT_GT(b.GetInstanceID(), c.GetInstanceID());
    // Added out of order and twice; kept once each, ascending.
    m_Data->AddUser(&b);
    m_Data->AddUser(&a);
    m_Data->AddUser(&c);
    m_Data->AddUser(&a);
    EXPECT_EQ((std::vector<int>{c.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID()}), m_Data->GetUserInstanceIDs());
    EXPECT_TRUE(m_Data->HasUser(&a));
    m_Data->RemoveUser(&a);
    EXPECT_FALSE(m_Data->HasUser(&a));
    // Removing a user that is already gone leaves the other two as they were.
    m_Data->RemoveUser(&a);
    EXPECT_EQ((std::vector<int>{c.GetInstanceID(), b.GetInstanceID()}), m_Data->GetUserInstanceIDs());
    m_Data->AddUser(&a);

    m_Data->NotifyUsers(TerrainData::kChangedRebuildAll);
    // The calls added b, a, c and later a again, yet the messages arrive as c, b, a: delivery
    // follows the ascending IDs.
    const std::vector<std::pair<std::string, int>> expected = {{"c", 8}, {"b", 8}, {"a", 8}};
    EXPECT_EQ(expected, TestTerrainListener::s_Heard);
}

TEST_F(TerrainDataUsersTest, NotifyingSkipsWhatNoLongerResolvesAndReachesEveryListener)
{
    Vezod::GameObject& plain = MakeUser("plain", false);
    Vezod::GameObject& listening = MakeUser("listening", true);
    // Null is accepted as an entry of its own, and HasUser(nullptr) below still finds it after
    // both notifications.
    m_Data->AddUser(nullptr);
    m_Data->AddUser(&plain);
    m_Data->AddUser(&listening);
    // An entry whose game object was destroyed after it registered: skipped, and kept.
    Vezod::GameObject* gone = ProduceObject<Vezod::GameObject>();
    m_Data->AddUser(gone);
    // Read before the destruction, since the pointer may not be followed afterwards.
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    m_Data->NotifyUsers(static_cast<TerrainData::ChangedFlags>(TerrainData::kChangedHeights | TerrainData::kChangedTrees));
    m_Data->NotifyUsersOnTreeUpdated(3);
    // The first 3 is the two flags together. The second message is heard as 2 although the call
    // was given 3, so its argument is not passed on as the flags.
    const std::vector<std::pair<std::string, int>> expected = {{"listening", 3}, {"listening", 2}};
    EXPECT_EQ(expected, TestTerrainListener::s_Heard);
    EXPECT_TRUE(m_Data->HasUser(nullptr));
    const std::vector<int>& ids = m_Data->GetUserInstanceIDs();
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), goneID));
}

TEST_F(TerrainDataUsersTest, HeightmapChangesReachTheUsers)
{
    Vezod::GameObject& user = MakeUser("user", true);
    m_Data->AddUser(&user);
    Heightmap& map = m_Data->GetHeightmap();
    map.SetResolution(33);
    const float h = 0.5f;
    map.SetHeights(1, 1, 1, 1, &h, true);
    map.SetHeights(1, 1, 1, 1, &h, false);
    map.SetThickness(1.0f);
    map.SetThickness(2.0f);
    map.SetSize(Vector3f(64, 10, 64));
    // Six calls above give five messages, so one of them changes nothing the users are told about.
    // The messages stand in the order of the calls.
    const std::vector<std::pair<std::string, int>> expected = {{"user", 1}, {"user", 4}, {"user", 1}, {"user", 1}, {"user", 1}};
    EXPECT_EQ(expected, TestTerrainListener::s_Heard);
}
