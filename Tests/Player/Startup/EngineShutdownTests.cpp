/*
 * Checks the order in which CleanupAllObjects destroys objects, and which game objects
 * DestroyWorld takes. A callback on object destruction appends instance IDs to one shared list,
 * and the other hooks store the length of that list when they run, so order is tested by comparing
 * positions in it. The fixture empties this state and installs the callback before each test, then
 * removes the callback afterwards. The tests save instance IDs before destroying anything, because
 * the pointers can't be used later.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DestroyObject.h"

namespace
{
std::vector<int> g_Destroyed;
// Both positions are lengths of g_Destroyed; -1 means the hook has not run, which differs from 0,
// where it ran before the first destruction.
int g_BeforeCleanupAt = -1;
int g_FlushedAt = -1;
int g_WorldDestroyed = 0;

void RecordDestroyed(int instanceID) { g_Destroyed.push_back(instanceID); }
void BeforeCleanup() { g_BeforeCleanupAt = static_cast<int>(g_Destroyed.size()); }
void WorldDestroyed() { ++g_WorldDestroyed; }

class FlushRecorder : public TextRendering::ITextRendering
{
public:
    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String&, TextRendering::Font*, TextAnchor, TextAlignment, float, float, float, bool,
                                               bool, ColorRGBA32, float, int, int) const override
    {
        return nullptr;
    }
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator*, const RectT<float>&, int) const override { return Vector2f(0, 0); }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator*, const RectT<float>&, const Vector2f&) const override { return 0; }
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font*, const UTF16String&, float, int, unsigned int) const override { return 0; }
    // Stores how many objects were gone at the flush. With a value of 6, the object at index 5
    // went before the flush and the one at index 6 after it. A second flush would overwrite the
    // first.
    void TMGenFlush() const override { g_FlushedAt = static_cast<int>(g_Destroyed.size()); }
};

// Reset comes before AwakeFromLoad, so the object wakes with its default values. Nothing here
// frees the result; the test leaves that to CleanupAllObjects.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->AwakeFromLoad(kDefaultAwakeFromLoad);
    return object;
}

// Gives the position of the first report of this ID, or -1 if it was never reported. Since -1 is
// below every real position, an EXPECT_LT on a missing object could pass, so presence has to be
// checked first.
int Index(int instanceID)
{
    auto it = std::find(g_Destroyed.begin(), g_Destroyed.end(), instanceID);
    return it == g_Destroyed.end() ? -1 : static_cast<int>(it - g_Destroyed.begin());
}

class EngineShutdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Destroyed.clear();
        g_BeforeCleanupAt = g_FlushedAt = -1;
        g_WorldDestroyed = 0;
        Object::RegisterDestroyedCallback(&RecordDestroyed);
    }
    // Without this, objects destroyed by later tests would still be added to the list.
    void TearDown() override { Object::RegisterDestroyedCallback(nullptr); }
};
}

// Game objects go first (those with hide-flag 4 after the others), then plain
// objects (hide-flag 4 last), then the context's managers from slot 24 down to
// 1, and only in the last pass slot 0's manager and managers outside the context.
TEST_F(EngineShutdownTest, EveryObjectInItsPass)
{
    Vezod::GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    kept->SetHideFlags(4);
    Vezod::GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
    Vezod::GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    static_cast<Transform*>(child->QueryComponentTransform())->SetParent(static_cast<Transform*>(parent->QueryComponentTransform()));
    EditorExtension* keptAsset = Make<EditorExtension>();
    keptAsset->SetHideFlags(4);
    EditorExtension* asset = Make<EditorExtension>();
    // Two managers of the same class go into different slots, so a difference in their order comes
    // from the slot and not from the class.
    TimeManager* slotZero = Make<TimeManager>();
    TimeManager* time = Make<TimeManager>();
    // Never put in a context slot, so it stands for the managers outside the context.
    DelayedCallManager* outside = Make<DelayedCallManager>();
    SetManagerPtrInContext(0, slotZero);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    // The order must match the enum below, which names the positions in this array.
    const int ids[] = {kept->GetInstanceID(), parent->GetInstanceID(), child->GetInstanceID(), keptAsset->GetInstanceID(),
                       asset->GetInstanceID(), slotZero->GetInstanceID(), time->GetInstanceID(), outside->GetInstanceID()};

    FlushRecorder flush;
    TextRendering::SetITextRendering(&flush);
    GlobalCallbacks::Get().beforeCleanupAllObjects.Register(&BeforeCleanup);
    CleanupAllObjects();
    GlobalCallbacks::Get().beforeCleanupAllObjects.Unregister(&BeforeCleanup);
    // The recorder is a local variable, so the global pointer to it has to be cleared before the
    // test returns.
    TextRendering::SetITextRendering(nullptr);

    EXPECT_EQ(Object::GetLoadedObjectCount(), 0u);
    // Stops the test here if an ID was never reported, as the comparisons below mean nothing for
    // an index of -1.
    for (int id : ids)
        ASSERT_NE(Index(id), -1) << id;
    // Only the saved IDs from here on: the objects are gone.
    enum { kKept, kParent, kChild, kKeptAsset, kAsset, kSlotZero, kTime, kOutside };
    EXPECT_EQ(g_BeforeCleanupAt, 0);
    EXPECT_LT(Index(ids[kParent]), Index(ids[kKept]));
    EXPECT_LT(Index(ids[kChild]), Index(ids[kKept]));
    // Text meshes are flushed between the game objects and the rest.
    EXPECT_GT(g_FlushedAt, Index(ids[kKept]));
    // Equality is allowed: if the flush saw 6 destroyed objects, the asset may be the very next
    // one, at index 6.
    EXPECT_LE(g_FlushedAt, Index(ids[kAsset]));
    EXPECT_LT(Index(ids[kAsset]), Index(ids[kKeptAsset]));
    EXPECT_LT(Index(ids[kKeptAsset]), Index(ids[kTime]));
    EXPECT_LT(Index(ids[kTime]), Index(ids[kSlotZero]));
    EXPECT_LT(Index(ids[kTime]), Index(ids[kOutside]));
    // Covers the two slots filled above as well as those the test left alone.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromContext(slot), nullptr) << slot;
}

// The world is the scene's game objects that are neither persistent nor kept
// with hide-flag 4, and the scene-level managers; hierarchies go from their roots.
TEST_F(EngineShutdownTest, DestroyWorldKeepsWhatIsNotPartOfIt)
{
    Vezod::GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    kept->SetHideFlags(4);
    Vezod::GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    Vezod::GameObject* leaf = CreateGameObject("Leaf", "Transform", nullptr);
    static_cast<Transform*>(leaf->QueryComponentTransform())->SetParent(static_cast<Transform*>(root->QueryComponentTransform()));
    int keptID = kept->GetInstanceID();
    int rootID = root->GetInstanceID();
    int leafID = leaf->GetInstanceID();

    dynamic_array<int> world(kMemTempAlloc);
    CollectWorldObjects(world);
    EXPECT_EQ(std::count(world.begin(), world.end(), keptID), 0);
    EXPECT_EQ(std::count(world.begin(), world.end(), rootID), 1);
    // The count must be exactly 1: a leaf listed once for itself and again through its root would
    // give 2.
    EXPECT_EQ(std::count(world.begin(), world.end(), leafID), 1);

    GlobalCallbacks::Get().didDestroyWorld.Register(&WorldDestroyed);
    DestroyWorld();
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&WorldDestroyed);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(leafID), nullptr);
    EXPECT_NE(Object::IDToPointer(keptID), nullptr);
    EXPECT_EQ(g_WorldDestroyed, 1);
    // DestroyWorld left this object alive, so the test removes it itself and does not pass it on
    // to later tests.
    DestroyObjectHighLevel(kept, false);
}
