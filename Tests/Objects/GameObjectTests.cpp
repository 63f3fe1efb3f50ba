/*
 * Tests game objects and their component lists in two suites. The first works on live objects and
 * reads the effects from the test components' own records and from the shared g_ReceivedMessages
 * log, which a test clears just before the step it measures. The second sends objects through
 * VirtualRedirectTransfer with different transfer types: Write and Read for exact bytes,
 * RemapReferences for changed instance IDs, and ReadTolerantly for a stored layout that differs
 * from the current one. Several of these tests leave two game objects referring to one component
 * for a while, so they restore the owner or destroy the extra object before the fixture tears
 * down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

#include "Runtime/Objects/Transform.h"
#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using Vezod::Component;
using Vezod::GameObject;

class GameObjectTests : public GameObjectTestFixture
{
protected:
    // Counts log entries by message name alone, whatever the receiver, since the log was last
    // cleared. With two listening components, one send therefore counts twice.
    static int CountMessages(const char* message)
    {
        int count = 0;
        for (const ReceivedMessage& received : g_ReceivedMessages)
            count += received.message == message ? 1 : 0;
        return count;
    }
};

TEST_F(GameObjectTests, ANewGameObjectStartsEmptyInactiveAndUntagged)
{
    // Produced directly instead of through MakeGameObject, so the fixture's setup cannot hide the
    // starting values; in return the test destroys the object itself.
    GameObject* go = ProduceObject<GameObject>();
    EXPECT_EQ(go->GetComponentCount(), 0);
    EXPECT_EQ(go->GetTag(), 0u);
    EXPECT_FALSE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_STREQ(go->GetName(), "");
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_FALSE(go->GetActiveGONode().IsInList());
    // The list node knows its owner from the start, even while it is in no list.
    EXPECT_EQ(go->GetActiveGONode().owner, go);
    EXPECT_EQ(go->GetClassIDVirtualInternal(), kGameObjectClassID);
    EXPECT_TRUE(go->IsDerivedFrom(kEditorExtensionClassID));
    DestroySingleObject(go);
}

TEST_F(GameObjectTests, AnEmptyGameObjectAnswersEveryQueryWithNothing)
{
    GameObject& go = MakeGameObject();
    EXPECT_EQ(go.QueryComponentImplementation(kComponentClassID), nullptr);
    EXPECT_EQ(go.QueryComponentExactTypeImplementation(kTestHandlerComponentClassID), nullptr);
    EXPECT_EQ(go.QueryComponentTransform(), nullptr);
    EXPECT_EQ(go.CountDerivedComponents(kComponentClassID), 0);
    EXPECT_EQ(go.GetComponentIndex(nullptr), -1);
    // With no components there is nobody to tell, so these three setters must leave the message
    // log empty and the mask at zero.
    go.SetLayer(3);
    go.SetTag(5);
    go.SetSupportedMessagesDirty();
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
    EXPECT_TRUE(g_ReceivedMessages.empty());
}

TEST_F(GameObjectTests, QueriesFindExactAndDerivedClassesInListOrder)
{
    GameObject& go = MakeGameObject();
    TestSilentComponent& silent = AddNew<TestSilentComponent>(go);
    TestInheritingComponent& inheriting = AddNew<TestInheritingComponent>(go);
    TestHandlerComponent& handler = AddNew<TestHandlerComponent>(go);

    // The list is silent (0), inheriting (1), handler (2). The exact query passes over index 1,
    // whose class merely derives from the wanted one, and answers index 2; the derived query on
    // the next line stops at index 1 because it is the first match in list order.
    EXPECT_EQ(go.QueryComponentExactTypeImplementation(kTestHandlerComponentClassID), &handler);
    EXPECT_EQ(go.QueryComponentImplementation(kTestHandlerComponentClassID), &inheriting);
    EXPECT_EQ(go.QueryComponentImplementation(kComponentClassID), &silent);
    // The inheriting component and the handler count as handlers; the silent one joins them when
    // the class is the component base, which gives 3.
    EXPECT_EQ(go.CountDerivedComponents(kTestHandlerComponentClassID), 2);
    EXPECT_EQ(go.CountDerivedComponents(kComponentClassID), 3);
    EXPECT_EQ(go.GetComponentIndex(&handler), 2);
    EXPECT_EQ(go.GetComponentClassIDAtIndex(1), kTestInheritingComponentClassID);
    EXPECT_EQ(inheriting.GetGameObjectPtr(), &go);
}

TEST_F(GameObjectTests, AddingAwakesByActivityAndTellsEveryComponentIncludingTheNewOne)
{
    struct Case
    {
        bool active;
        int expectedAwakeMode;
    };
    for (Case c : {Case{false, kDefaultAwakeFromLoad}, Case{true, kActivateAwakeFromLoad}})
    {
        // The log is shared between the two rounds, and the size check below expects the messages
        // of one round.
        g_ReceivedMessages.clear();
        GameObject& go = MakeGameObject(c.active);
        TestHandlerComponent& first = AddNew<TestHandlerComponent>(go);
        TestHandlerComponent& second = AddNew<TestHandlerComponent>(go);
        // Comparing the whole vector also proves that adding awakes the component once, not twice.
        EXPECT_EQ(second.awakeModes, std::vector<int>{c.expectedAwakeMode});

        // The first hears about itself and the second, the second about itself.
        ASSERT_EQ(g_ReceivedMessages.size(), 3u);
        EXPECT_EQ(g_ReceivedMessages[0].receiver, &first);
        // The message carries the added component's address as an integer, so a receiver can tell
        // which component it is about.
        EXPECT_EQ(g_ReceivedMessages[0].data, reinterpret_cast<intptr_t>(&first));
        EXPECT_EQ(g_ReceivedMessages[1].receiver, &first);
        EXPECT_EQ(g_ReceivedMessages[2].receiver, &second);
        EXPECT_EQ(g_ReceivedMessages[2].data, reinterpret_cast<intptr_t>(&second));
    }
}

TEST_F(GameObjectTests, RemovingTellsTheRemainingComponentsAndDetaches)
{
    GameObject& go = MakeGameObject();
    TestHandlerComponent& first = AddNew<TestHandlerComponent>(go);
    TestHandlerComponent& second = AddNew<TestHandlerComponent>(go);
    TestHandlerComponent& third = AddNew<TestHandlerComponent>(go);
    // Adding the three handlers has already logged 1 + 2 + 3 = 6 messages; they are dropped so
    // that the removal is measured alone.
    g_ReceivedMessages.clear();

    // The removed component is detached but still alive, which is why second can be asked for its
    // owner afterwards. The gap closes: third moves from index 2 to index 1.
    go.RemoveComponentAtIndex(1);
    EXPECT_EQ(second.GetGameObjectPtr(), nullptr);
    ASSERT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(go.GetComponentPtrAtIndex(1), &third);
    ASSERT_EQ(g_ReceivedMessages.size(), 2u);
    EXPECT_EQ(g_ReceivedMessages[0].receiver, &first);
    EXPECT_EQ(g_ReceivedMessages[0].message, "OnDidRemoveComponent");
    EXPECT_EQ(g_ReceivedMessages[0].data, reinterpret_cast<intptr_t>(&second));
    EXPECT_EQ(g_ReceivedMessages[1].receiver, &third);

    // This path finds the game object through the component's own owner pointer and sends no
    // message: third is still listed, yet the log stays at two entries.
    GameObject::RemoveComponentFromGameObjectInternal(first);
    EXPECT_EQ(go.GetComponentCount(), 1);
    EXPECT_EQ(first.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(g_ReceivedMessages.size(), 2u);
    // Detached: nothing happens.
    GameObject::RemoveComponentFromGameObjectInternal(first);
    EXPECT_EQ(go.GetComponentCount(), 1);
}

TEST_F(GameObjectTests, SupportedMessagesAreTheOrOfTheComponentsAndChangesAreAnnounced)
{
    GameObject& go = MakeGameObject();
    TestHandlerComponent* a = MakeComponent<TestHandlerComponent>();
    // The mask is set before the component is added, because adding is what recomputes the game
    // object's mask.
    a->supportedMask = GameObject::kSupportsTransformChanged;
    go.AddComponentInternal(a);
    EXPECT_EQ(go.GetSupportedMessages(), 0x008u);
    // The new component hears of the mask that it has itself just changed.
    EXPECT_EQ(a->maskChanges, std::vector<int>{0x008});

    TestHandlerComponent* b = MakeComponent<TestHandlerComponent>();
    b->supportedMask = GameObject::kSupportsTriggerStay;
    go.AddComponentInternal(b);
    // 0x008 | 0x200 = 0x208. Both bits are new to one of the components, and a is told the
    // combined value, not the added bit.
    EXPECT_EQ(go.GetSupportedMessages(), 0x208u);
    EXPECT_EQ(a->maskChanges, (std::vector<int>{0x008, 0x208}));

    // An unchanged mask is not announced.
    go.SetSupportedMessagesDirty();
    EXPECT_EQ(a->maskChanges.size(), 2u);

    // Invalidating zeroes the stored mask silently, and recalculating brings 0x208 back just as
    // silently: a still has two recorded changes at the end.
    go.InvalidateSupportedMessages();
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
    go.GetSupportedMessagesRecalculate();
    EXPECT_EQ(go.GetSupportedMessages(), 0x208u);
    EXPECT_EQ(a->maskChanges.size(), 2u);
}

TEST_F(GameObjectTests, ADestroyingGameObjectKeepsAZeroMaskAndAnnouncesNothing)
{
    GameObject& go = MakeGameObject();
    TestHandlerComponent& a = AddNew<TestHandlerComponent>(go);
    // Here the mask changes after the component was added, so the game object learns of it from
    // the explicit SetSupportedMessagesDirty call. The announcement this causes is then cleared
    // from the record.
    a.supportedMask = 0x001;
    go.SetSupportedMessagesDirty();
    a.maskChanges.clear();

    // From this call on the game object counts as destroying, and the component has been told
    // once.
    go.WillDestroyGameObject();
    EXPECT_TRUE(go.IsDestroying());
    EXPECT_EQ(a.willDestroyCalls, 1);

    TestHandlerComponent* b = MakeComponent<TestHandlerComponent>();
    b->supportedMask = 0x002;
    // The list can still be changed at this level while the object is being destroyed. The mask
    // must not follow: otherwise 0x001 | 0x002 would give 0x003 here, and components would be told
    // about it in the middle of destruction.
    go.AddComponentInternal(b);
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
    go.RemoveComponentAtIndex(0);
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
    EXPECT_TRUE(a.maskChanges.empty());
    EXPECT_TRUE(b->maskChanges.empty());
}

TEST_F(GameObjectTests, LayersOutsideZeroToThirtyOneAreRefusedWithoutAMessage)
{
    struct Case
    {
        int layer;
        bool accepted;
    };
    // Both ends of the range are tried together with their nearest neighbours outside it, 32 and
    // -1.
    const Case cases[] = {{0, true}, {31, true}, {32, false}, {-1, false}, {1000, false}};
    GameObject& go = MakeGameObject();
    TestHandlerComponent& handler = AddNew<TestHandlerComponent>(go);
    (void)handler;
    for (const Case& c : cases)
    {
        // Every case starts from layer 7, a value no case uses, so a refused call shows as an
        // unchanged 7. The log is cleared afterwards because this call sends a message of its own.
        go.SetLayer(7);
        g_ReceivedMessages.clear();
        LogCapture capture;
        go.SetLayer(c.layer);
        EXPECT_EQ(go.GetLayer(), c.accepted ? c.layer : 7) << c.layer;
        EXPECT_EQ(CountMessages("OnLayersChanged"), c.accepted ? 1 : 0) << c.layer;
        std::vector<std::string> expectedErrors;
        if (!c.accepted)
            expectedErrors.push_back("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        // Comparing the whole list also checks that an accepted layer logs no error.
        EXPECT_EQ(capture.Errors(), expectedErrors) << c.layer;
    }
    // Setting the same layer again still tells the components.
    g_ReceivedMessages.clear();
    // The loop ends on layer 7, since 1000 was refused. The first call is therefore a real change
    // and the second a repeat, and both are counted.
    go.SetLayer(31);
    go.SetLayer(31);
    EXPECT_EQ(CountMessages("OnLayersChanged"), 2);
}

TEST_F(GameObjectTests, SetTagStoresAndSendsTheLayersMessage)
{
    GameObject& go = MakeGameObject();
    AddNew<TestHandlerComponent>(go);
    g_ReceivedMessages.clear();
    // Tags have no message of their own: listeners get the same message as for a layer change and
    // cannot tell from its name which of the two changed.
    go.SetTag(20001);
    EXPECT_EQ(go.GetTag(), 20001u);
    EXPECT_EQ(CountMessages("OnLayersChanged"), 1);
}

TEST_F(GameObjectTests, HideFlagsAreMaskedOnTheObjectAndPassedWholeToComponents)
{
    GameObject& go = MakeGameObject();
    TestHandlerComponent& a = AddNew<TestHandlerComponent>(go);
    // Adding a component already hands it the game object's flags, so that record is dropped
    // first.
    a.hideFlagsReceived.clear();
    // 0x7D is 0111 1101 in binary. The game object keeps 0x3D, which is 0011 1101, so bit 0x40 is
    // lost on it, while the component receives the value with that bit still set.
    go.SetHideFlags(0x7D);
    EXPECT_EQ(go.GetHideFlags(), 0x3D);
    EXPECT_EQ(a.hideFlagsReceived, std::vector<int>{0x7D});

    // A component added later takes the game object's flags.
    TestHandlerComponent& b = AddNew<TestHandlerComponent>(go);
    EXPECT_EQ(b.hideFlagsReceived, std::vector<int>{0x3D});
}

TEST_F(GameObjectTests, NamesOfComponentsFollowTheirOwner)
{
    GameObject& go = MakeGameObject();
    // Without an owner a component has no name to show and answers with its class name; setting a
    // name has nowhere to go and changes nothing.
    TestSilentComponent* detached = MakeComponent<TestSilentComponent>();
    EXPECT_STREQ(detached->GetName(), "TestSilentComponent");
    detached->SetName("ignored");
    EXPECT_STREQ(detached->GetName(), "TestSilentComponent");

    go.AddComponentInternal(detached);
    // Once attached, the component passes the name on to its game object, so this renames the
    // owner and with it the answer of any component that shares it.
    detached->SetName("Player");
    EXPECT_STREQ(go.GetName(), "Player");
    EXPECT_STREQ(detached->GetName(), "Player");
}

// Static storage lets the callback below write here without capturing anything.
GameObject* s_RenamedObject = nullptr;

TEST_F(GameObjectTests, SetNameAndAwakeCallTheNameCallback)
{
    GameObject& go = MakeGameObject();
    GameObject::RegisterSetGONameCallback([](GameObject& renamed) { s_RenamedObject = &renamed; });
    go.SetName("Enemy");
    EXPECT_EQ(s_RenamedObject, &go);
    // Reset so that the next check can succeed through the awake call alone and not through the
    // earlier SetName.
    s_RenamedObject = nullptr;
    go.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(s_RenamedObject, &go);
    // The callback is registered for the class, not for one object. Left in place it would go on
    // firing in later tests and keep pointers to their objects.
    GameObject::RegisterSetGONameCallback(nullptr);
    s_RenamedObject = nullptr;
    go.SetName("Other");
    EXPECT_EQ(s_RenamedObject, nullptr);
}

TEST_F(GameObjectTests, CopyPropertiesCopiesEverythingButComponents)
{
    GameObject& source = MakeGameObject(true);
    AddNew<TestSilentComponent>(source);
    source.SetLayer(9);
    source.SetTag(5);
    source.SetName("Source");
    GameObject& target = MakeGameObject(false);
    // Pins the cached activity to inactive. IsActive can then answer true below only if the copy
    // discards this value as well as copying the active flag.
    target.SetActiveCachedInternal(0);

    source.CopyProperties(target);
    EXPECT_EQ(target.GetLayer(), 9);
    EXPECT_EQ(target.GetTag(), 5u);
    EXPECT_STREQ(target.GetName(), "Source");
    EXPECT_TRUE(target.IsSelfActive());
    EXPECT_TRUE(target.IsActive());  // the cache was made unknown
    EXPECT_EQ(target.GetComponentCount(), 0);

    target.Reset();
    EXPECT_EQ(target.GetLayer(), 0);
    EXPECT_EQ(target.GetTag(), 0u);
}

TEST_F(GameObjectTests, SwappingReentersOnlyEnabledBehavioursAtTheEndOfTheirOrder)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& first = AddNew<TestUpdateBehaviour>(go);
    first.label = "first";
    first.SetEnabled(true);
    TestUpdateBehaviour& second = AddNew<TestUpdateBehaviour>(go);
    second.label = "second";
    second.SetEnabled(true);
    TestUpdateBehaviour& disabled = AddNew<TestUpdateBehaviour>(go);
    // This behaviour is never enabled here, so the swap must move it in the list without entering
    // it in the manager.
    disabled.label = "disabled";

    // The list goes from first, second, disabled to disabled, second, first. The manager has its
    // own order: first leaves it and enters again behind second, which was not touched, so the
    // update log reads second, first.
    go.SwapComponents(0, 2);
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), &disabled);
    EXPECT_EQ(go.GetComponentPtrAtIndex(2), &first);
    EXPECT_FALSE(disabled.IsAddedToManager());

    GetBehaviourManager().Update();
    EXPECT_EQ(TestUpdateBehaviour::s_UpdateLog, (std::vector<std::string>{"second", "first"}));
}
}  // namespace

namespace
{
using Vezod::GameObject;

class GameObjectSerializationTests : public GameObjectTestFixture
{
protected:
    // Returns the bytes one object writes under the given flags. The array lives in this call, so
    // its content is copied out, and that happens after CompleteWriting has finished the cached
    // writer.
    template<class T>
    static std::vector<uint8_t> Write(T& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(flags, BuildTargetSelection()).InitWrite(cacher);
        object.VirtualRedirectTransfer(transfer);
        transfer.GetCachedWriter().CompleteWriting();
        return std::vector<uint8_t>(array.begin(), array.end());
    }
    // Reads from an allocation of exactly the given bytes; answers whether the
    // reader stayed inside them.
    template<class T>
    static bool Read(const std::vector<uint8_t>& bytes, T& object)
    {
        // Declared before the array that is pointed at its bytes, so it is destroyed after it. The
        // copy is also needed because the parameter is const and the array wants a writable range.
        std::vector<uint8_t> exact(bytes);
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign_external(exact.data(), exact.data() + exact.size());
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, exact.size());
        object.VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
        // Asked after End has closed the read. A false answer does not undo anything: whatever was
        // read up to then is already in the object.
        return !transfer.GetCachedReader().IsOutOfBounds();
    }
    // Copies the value out because fields need not lie on their natural boundary: the 64-bit path
    // ID at offset 12 does not. The caller must make sure that offset + sizeof(T) is within the
    // bytes.
    template<class T>
    static T ReadAt(const std::vector<uint8_t>& bytes, size_t offset)
    {
        T value;
        memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
};

TEST_F(GameObjectSerializationTests, AGameObjectRoundTripsWithTheStoredLayout)
{
    GameObject& source = MakeGameObject(true);
    TestSilentComponent& a = AddNew<TestSilentComponent>(source);
    TestHandlerComponent& b = AddNew<TestHandlerComponent>(source);
    source.SetLayer(9);
    source.SetTag(20002);
    // Four characters leave the tag behind the name on a four-byte boundary, so the offsets below
    // hold with or without padding: 40 + 4 + 4 = 48.
    source.SetName("Hero");

    std::vector<uint8_t> bytes = Write(source);
    // count, 2 x (class ID, file ID, path ID), layer, name length, "Hero", tag, active.
    ASSERT_EQ(bytes.size(), 4u + 2 * 16 + 4 + 4 + 4 + 2 + 1);
    // The size is 4 + 32 + 4 + 4 + 4 + 2 + 1 = 51. The count is at 0, the entries start at 4 and
    // 20, the layer is at 36, the name length at 40, its characters at 44, the tag at 48 and the
    // active byte at 50.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 0), 2);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 4), kTestSilentComponentClassID);
    // In this plain write the file ID slot carries the component's instance ID and the path ID is
    // 0, so a reader in the same process can find the living object again.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 8), a.GetInstanceID());
    EXPECT_EQ(ReadAt<int64_t>(bytes, 12), 0);
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 36), 9u);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 40), 4);
    EXPECT_EQ(memcmp(bytes.data() + 44, "Hero", 4), 0);
    EXPECT_EQ(ReadAt<uint16_t>(bytes, 48), 20002);
    EXPECT_EQ(bytes[50], 1);

    // The copy references the source's components without owning them, so it is
    // destroyed on its own (a game object's destructor leaves its components alone).
    GameObject& copy = *ProduceObject<GameObject>();
    ASSERT_TRUE(Read(bytes, copy));
    EXPECT_EQ(copy.GetComponentCount(), 2);
    EXPECT_EQ(copy.GetComponentPtrAtIndex(0), &a);
    EXPECT_EQ(copy.GetComponentPtrAtIndex(1), &b);
    EXPECT_EQ(copy.GetComponentClassIDAtIndex(1), kTestHandlerComponentClassID);
    EXPECT_EQ(copy.GetLayer(), 9);
    EXPECT_EQ(copy.GetTag(), 20002u);
    EXPECT_STREQ(copy.GetName(), "Hero");
    EXPECT_TRUE(copy.IsSelfActive());
    // The copy only references the components; detach them so teardown sees one owner.
    EXPECT_EQ(a.GetGameObjectPtr(), &source);
    DestroySingleObject(&copy);
}

TEST_F(GameObjectSerializationTests, InMemoryCopiesLeaveOutTheComponentsAndTheOwner)
{
    GameObject& source = MakeGameObject(true);
    TestSilentComponent& component = AddNew<TestSilentComponent>(source);
    source.SetName("ab");

    std::vector<uint8_t> full = Write(source);
    std::vector<uint8_t> cloned = Write(source, kTransferInMemoryCopy);
    // The missing part is the count (4 bytes) and one entry (class ID 4, file ID 4, path ID 8),
    // together 20 bytes.
    EXPECT_EQ(full.size() - cloned.size(), 4u + 16u);
    EXPECT_EQ(ReadAt<uint32_t>(cloned, 0), 0u);  // starts with the layer
    // This component stores nothing besides the reference to its owner, 4 + 8 = 12 bytes, and an
    // in-memory copy leaves that out, so no byte remains.
    EXPECT_EQ(Write(component).size(), 12u);
    EXPECT_TRUE(Write(component, kTransferInMemoryCopy).empty());
}

namespace
{
// Replaces one instance ID by another and returns other IDs unchanged. The mapping runs one way,
// so undoing a remap takes a second functor with the two IDs exchanged.
class SwapComponentFunctor : public InstanceIDRemapFunctor
{
public:
    SwapComponentFunctor(int from, int to) : m_From(from), m_To(to) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override { return oldInstanceID == m_From ? m_To : oldInstanceID; }

private:
    int m_From;
    int m_To;
};

// Runs the functor over the references of the object. With writeBack false the answers are
// discarded and the object keeps its references; with true they are stored. The functor is passed
// by address and must live until the transfer is over.
void RemapReferences(Object& object, InstanceIDRemapFunctor& functor, bool writeBack)
{
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, writeBack);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualRedirectTransfer(transfer);
}
}  // namespace

TEST_F(GameObjectSerializationTests, ARemapThatWritesBackRedirectsTheComponentList)
{
    GameObject& source = MakeGameObject(true);
    TestSilentComponent& a = AddNew<TestSilentComponent>(source);
    GameObject& other = MakeGameObject(true);
    TestSilentComponent& c = AddNew<TestSilentComponent>(other);

    SwapComponentFunctor toC(a.GetInstanceID(), c.GetInstanceID());
    RemapReferences(source, toC, false);
    EXPECT_EQ(source.GetComponentPtrAtIndex(0), &a);
    // For the moment source and other both list c.
    RemapReferences(source, toC, true);
    EXPECT_EQ(source.GetComponentPtrAtIndex(0), &c);

    // Back again, so each component has one owner at teardown.
    SwapComponentFunctor toA(c.GetInstanceID(), a.GetInstanceID());
    RemapReferences(source, toA, true);
    EXPECT_EQ(source.GetComponentPtrAtIndex(0), &a);
}

namespace
{
// A game object as older files stored it, without components.
struct StoredGameObject
{
    // Has no default, unlike the other fields, so a test must set it before the struct is
    // transferred.
    int version;
    uint32_t layer = 3;
    std::string name = "Old";
    uint16_t tag = 0;
    bool active = false;
    static const char* GetTypeString() { return "GameObject"; }

    // The same function produces the bytes and the type tree, so the two cannot disagree. With the
    // name "Old" the layer, length and characters take 4 + 4 + 3 = 11 bytes, and Align moves the
    // tag to offset 12.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
};

// Writes the struct, describes it as a type tree and lets the object read the bytes guided by that
// tree, so fields are matched by what was stored and not by the object's current layout.
void ReadTolerantly(StoredGameObject& stored, Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(writer);
    stored.Transfer(write);
    // A failed ASSERT leaves this helper but not its caller, which goes on with an object that was
    // never read.
    ASSERT_TRUE(write.GetCachedWriter().CompleteWriting());

    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(stored, "Base");
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}
}  // namespace

TEST_F(GameObjectSerializationTests, OldVersionsMakePersistentGameObjectsActive)
{
    struct Case
    {
        int version;
        bool persistent;
        bool expectActive;
    };
    // The stored active flag is false in all four cases, so a true result comes from the upgrade.
    // It needs both conditions: a version up to 3 among those tried, and a persistent object.
    // Version 4 keeps the stored value, and so does version 3 on a scene object.
    const Case cases[] = {{3, true, true}, {2, true, true}, {4, true, false}, {3, false, false}};
    for (const Case& c : cases)
    {
        GameObject& object = MakeGameObject(false);
        // Set before the read, because the read decides by it whether to activate the object.
        object.SetIsPersistent(c.persistent);
        StoredGameObject stored;
        stored.version = c.version;
        ReadTolerantly(stored, object);
        EXPECT_EQ(object.IsSelfActive(), c.expectActive) << "version " << c.version << (c.persistent ? ", persistent" : "");
        EXPECT_STREQ(object.GetName(), "Old");
        EXPECT_EQ(object.GetLayer(), 3);
        object.SetIsPersistent(false);
    }
}

TEST_F(GameObjectSerializationTests, ABehaviourStoresItsOwnerAndAnAlignedEnabledByte)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& behaviour = AddNew<TestUpdateBehaviour>(go);
    behaviour.SetEnabled(true);
    std::vector<uint8_t> bytes = Write(behaviour);
    // The owner reference takes 12 bytes, the enabled byte sits at offset 12, and three bytes of
    // padding bring the size to 16. Without the owner an in-memory copy is 1 + 3 = 4 bytes.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 0), go.GetInstanceID());
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(Write(behaviour, kTransferInMemoryCopy).size(), 4u);

    TestUpdateBehaviour* copy = MakeComponent<TestUpdateBehaviour>();
    ASSERT_TRUE(Read(bytes, *copy));
    EXPECT_EQ(copy->GetGameObjectPtr(), &go);
    EXPECT_TRUE(copy->GetEnabled());
    // Reading the enabled flag sets the value but does not enter the behaviour in the manager.
    EXPECT_FALSE(copy->IsAddedToManager());
}

// Entries whose reference does not resolve to a component stay in the list as
// empty entries: every user skips them, and the consistency check after loading
// reports and removes them.
TEST_F(GameObjectSerializationTests, BadDataKeepsEmptyEntriesThatTheConsistencyCheckRemoves)
{
    GameObject& source = MakeGameObject(true);
    AddNew<TestSilentComponent>(source);
    std::vector<uint8_t> bytes = Write(source);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        int entries;
    };
    // Ten bytes hold the count, the first entry's class ID and half of its file ID. The entry is
    // therefore made with a known class but a reference that cannot be read.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 10);
    std::vector<uint8_t> hostileCount(bytes);
    // At 16 bytes an entry, this count asks for far more than the data holds; the list must come
    // out empty rather than be sized by it.
    const int32_t huge = 0x7FFFFFFF;
    memcpy(hostileCount.data(), &huge, sizeof(huge));
    // The reference names the game object itself, which is no component.
    std::vector<uint8_t> wrongClass(bytes);
    const int32_t selfID = source.GetInstanceID();
    // Offset 8 is the file ID of the first entry, behind the count and the class ID.
    memcpy(wrongClass.data() + 8, &selfID, sizeof(selfID));
    // A reference to nothing in memory.
    std::vector<uint8_t> missing(bytes);
    const int32_t unknownID = -999998;
    memcpy(missing.data() + 8, &unknownID, sizeof(unknownID));

    const Case cases[] = {{"truncated", truncated, 1}, {"hostile count", hostileCount, 0}, {"wrong class", wrongClass, 1}, {"missing", missing, 1}};
    const std::string unloadable = std::string("Component ") + Object::ClassIDToString(kTestSilentComponentClassID) +
                                   " could not be loaded when loading game object. Cleaning up!";
    for (const Case& c : cases)
    {
        GameObject& target = MakeGameObject(false);
        LogCapture capture;
        // The bounds answer is ignored, since the cases are judged by the list that the read
        // leaves behind.
        Read(c.data, target);
        ASSERT_EQ(target.GetComponentCount(), c.entries) << c.name;
        for (int i = 0; i < c.entries; ++i)
        {
            EXPECT_EQ(target.GetComponentPtrAtIndex(i), nullptr) << c.name;
            EXPECT_EQ(target.GetComponentClassIDAtIndex(i), kTestSilentComponentClassID) << c.name;
        }
        // The list's users pass over empty entries.
        EXPECT_EQ(target.QueryComponentImplementation(kComponentClassID), nullptr) << c.name;
        EXPECT_EQ(target.CountDerivedComponents(kComponentClassID), 0) << c.name;
        target.SetHideFlags(0);
        target.SetLayer(2);
        target.SetSupportedMessagesDirty();

        target.CheckConsistency();
        // The count case has no entries to clean up, so the message must be absent there.
        EXPECT_EQ(capture.Contains(unloadable), c.entries > 0) << c.name;
        // The empty entries are gone and a transform has been added, so each case ends with one
        // component.
        ASSERT_EQ(target.GetComponentCount(), 1) << c.name;
        EXPECT_EQ(target.GetComponentClassIDAtIndex(0), kTransformClassID) << c.name;
        // The transform the check added is not the fixture's to clean up.
        Component* added = target.GetComponentPtrAtIndex(0);
        // Taken off the list before it is destroyed, so that the target is not left with an entry
        // for a dead object.
        GameObject::RemoveComponentFromGameObjectInternal(*added);
        DestroySingleObject(added);
    }
}

// Before the consistency check an entry may name a class its component does not
// have: the queries never hand such a component out as that class.
TEST_F(GameObjectSerializationTests, AnEntryOfAnotherClassIsNotAnsweredAsThatClass)
{
    GameObject& source = MakeGameObject(true);
    TestSilentComponent& component = AddNew<TestSilentComponent>(source);
    std::vector<uint8_t> bytes = Write(source);
    const int32_t transformClass = kTransformClassID;
    // Overwrites the class ID of the single entry and leaves its reference alone, so the entry
    // claims a transform but still resolves to the silent component.
    memcpy(bytes.data() + 4, &transformClass, sizeof(transformClass));

    // Made outside the fixture's list: it only references the source's component.
    GameObject& target = *ProduceObject<GameObject>();
    ASSERT_TRUE(Read(bytes, target));
    ASSERT_EQ(target.GetComponentCount(), 1);
    EXPECT_EQ(target.GetComponentPtrAtIndex(0), &component);
    // Each of the four lookups has to look at the component itself; trusting the entry's class
    // would hand out a silent component as a transform.
    EXPECT_EQ(target.QueryComponentTransform(), nullptr);
    EXPECT_EQ(target.QueryComponentImplementation(kTransformClassID), nullptr);
    EXPECT_EQ(target.QueryComponentExactTypeImplementation(kTransformClassID), nullptr);
    EXPECT_EQ(QueryTransform(target), nullptr);
    DestroySingleObject(&target);
}

// A layout without "m_Component" (read tolerantly) leaves the list as it was.
TEST_F(GameObjectSerializationTests, AToleratedLayoutWithoutTheListKeepsTheComponents)
{
    GameObject& object = MakeGameObject(false);
    TestSilentComponent& component = AddNew<TestSilentComponent>(object);
    StoredGameObject stored;
    // With version 4 the upgrade of older data plays no part in this test.
    stored.version = 4;
    ReadTolerantly(stored, object);
    ASSERT_EQ(object.GetComponentCount(), 1);
    EXPECT_EQ(object.GetComponentPtrAtIndex(0), &component);
    // Proves that the read did take place and that the list was not kept merely because nothing
    // was read.
    EXPECT_STREQ(object.GetName(), "Old");
}

// A remap that writes back moves a component's owner as it moves the list's entries.
TEST_F(GameObjectSerializationTests, ARemapThatWritesBackMovesTheComponentsOwner)
{
    GameObject& first = MakeGameObject(true);
    TestSilentComponent& component = AddNew<TestSilentComponent>(first);
    GameObject& second = MakeGameObject(true);

    SwapComponentFunctor toSecond(first.GetInstanceID(), second.GetInstanceID());
    RemapReferences(component, toSecond, false);
    EXPECT_EQ(component.GetGameObjectPtr(), &first);
    RemapReferences(component, toSecond, true);
    EXPECT_EQ(component.GetGameObjectPtr(), &second);
    // The first game object still lists the component, so its owner pointer is led back there
    // before teardown.
    SwapComponentFunctor back(second.GetInstanceID(), first.GetInstanceID());
    RemapReferences(component, back, true);
    EXPECT_EQ(component.GetGameObjectPtr(), &first);
}
}  // namespace
