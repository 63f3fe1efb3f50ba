/*
 * Exercises reference remapping, reference collection, serialized copies, byte-vector round trips
 * and type tree lookup on two small object classes registered at run time. The first class holds
 * one field for each way a reference can be stored, and its Transfer function is the single path
 * by which the utilities see those fields. The fixture produces objects by class ID, keeps them in
 * one list and destroys what is left after each test. Remap tests plug a table-driven functor into
 * the transfer, which both redirects IDs and records what it was asked. The last test needs no
 * objects and checks zero-terminated strings in a byte buffer.
 */
#include "Runtime/Objects/Transfer/TransferUtility.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Support/LogCapture.h"

// Class IDs the fixed table leaves free.
constexpr ClassIDType kRemapTestObjectClassID = static_cast<ClassIDType>(318);
constexpr ClassIDType kRemapOtherObjectClassID = static_cast<ClassIDType>(319);

// Carries a reference in each form the tests need: flagged for following, unflagged, inside a
// vector, as a map key and as an immediate pointer. A new field that holds a non-empty reference
// changes the call counts the remap tests expect.
class RemapTestObject : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(RemapTestObject, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    RemapTestObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Records the mode and does nothing else, so a test can tell which kind of awake a utility
    // triggered.
    void AwakeFromLoad(AwakeFromLoadMode mode) override { lastAwakeMode = mode; }

    int32_t value = 0;
    std::string text;
    PPtr<Object> followed;
    PPtr<Object> plain;
    std::vector<PPtr<Object>> list;
    std::map<PPtr<Object>, int32_t> keyed;
    ImmediatePtr<Object> immediate;
    // Starts out invalid, so a different value after a copy proves that AwakeFromLoad ran on the
    // destination.
    AwakeFromLoadMode lastAwakeMode = kAwakeFromLoadInvalid;
};

template<class TransferFunction>
void RemapTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
    transfer.Transfer(text, "m_Text");
    // The follow flag is given here and for m_List, but not for m_Plain, m_Keyed or m_Immediate.
    // CollectPPtrs walks on that difference, and the remap test counts it.
    transfer.Transfer(followed, "m_Followed", kMetaFollowReference);
    transfer.Transfer(plain, "m_Plain");
    transfer.Transfer(list, "m_List", kMetaFollowReference);
    transfer.Transfer(keyed, "m_Keyed");
    transfer.Transfer(immediate, "m_Immediate");
}

VEZOD_IMPLEMENT_OBJECT_CLASS(RemapTestObject, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RemapTestObject)

class RemapOtherObject : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(RemapOtherObject, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    RemapOtherObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t value = 0;
};

template<class TransferFunction>
void RemapOtherObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
}

VEZOD_IMPLEMENT_OBJECT_CLASS(RemapOtherObject, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RemapOtherObject)

namespace
{
// Maps instance IDs through a table and counts the calls.
class TableRemap : public InstanceIDRemapFunctor
{
public:
    std::map<int, int> table;
    std::vector<std::pair<int, TransferMetaFlags>> calls;

    // An ID without a table entry maps to itself, which is how references to objects outside the
    // cloned set survive a remap.
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        // Recording comes before the lookup, so IDs that stay unchanged are counted as well.
        calls.push_back(std::make_pair(oldInstanceID, metaFlags));
        auto found = table.find(oldInstanceID);
        return found == table.end() ? oldInstanceID : found->second;
    }
};

class TransferUtilityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Class registration outlives the suite, while this set-up can run again in the same
        // process when tests are repeated. The lookup keeps each class from being registered
        // twice.
        if (Object::ClassIDToRTTI(kRemapTestObjectClassID) == nullptr)
            RemapTestObject::RegisterClass();
        if (Object::ClassIDToRTTI(kRemapOtherObjectClassID) == nullptr)
            RemapOtherObject::RegisterClass();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    template<class T = RemapTestObject>
    T* Make()
    {
        // Production goes through the class ID, so the class must be registered first;
        // SetUpTestSuite sees to that. The cast holds because the ID comes from T itself.
        Object* made = Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(made);
        return static_cast<T*>(made);
    }
    void Destroy(Object* object)
    {
        // The object must come from Make and still be in the list, since erase needs a valid
        // position. Taking it out here keeps TearDown from destroying it a second time.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
        DestroySingleObject(object);
    }

    // Objects this fixture has to destroy; pointers returned by Make stay valid until Destroy or
    // TearDown.
    std::vector<Object*> m_Objects;
};

TEST_F(TransferUtilityTest, RemapRedirectsTheReferencesOfAClone)
{
    RemapTestObject* original = Make();
    RemapTestObject* target = Make();
    RemapTestObject* outside = Make();
    original->value = 5;
    original->text = "original";
    original->followed = target;
    original->plain = outside;
    original->list = {PPtr<Object>(original), PPtr<Object>(target), PPtr<Object>(outside)};
    original->keyed = {{PPtr<Object>(target), 1}, {PPtr<Object>(outside), 2}};
    original->immediate = target;

    // The clone copies the fields, references still aiming at the originals ...
    RemapTestObject* clone = Make();
    // Stays without copied content, because the test needs nothing from it but its instance ID as
    // a redirect target.
    RemapTestObject* targetClone = Make();
    CopySerialized(*original, *clone);
    EXPECT_EQ(clone->followed.GetInstanceID(), target->GetInstanceID());

    // ... until the references into the cloned set are redirected to the clones.
    TableRemap remap;
    // There is no entry for outside, so references to it must come through unchanged.
    remap.table = {{original->GetInstanceID(), clone->GetInstanceID()}, {target->GetInstanceID(), targetClone->GetInstanceID()}};
    // The second argument turns on writing the functor's results back into the fields;
    // RemapWithoutReadBackChangesNothing passes false.
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&remap);
    clone->VirtualRedirectTransfer(transfer);

    EXPECT_EQ(clone->value, 5);
    EXPECT_EQ(clone->text, "original");
    EXPECT_EQ(clone->followed.GetInstanceID(), targetClone->GetInstanceID());
    EXPECT_EQ(clone->plain.GetInstanceID(), outside->GetInstanceID());
    ASSERT_EQ(clone->list.size(), 3u);
    EXPECT_EQ(clone->list[0].GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(clone->list[1].GetInstanceID(), targetClone->GetInstanceID());
    EXPECT_EQ(clone->list[2].GetInstanceID(), outside->GetInstanceID());
    EXPECT_EQ(clone->keyed.count(PPtr<Object>(targetClone)), 1u) << "a remapped key keeps the map ordered and findable";
    EXPECT_EQ(clone->keyed.count(PPtr<Object>(target)), 0u);
    EXPECT_EQ(clone->immediate.GetInstanceID(), targetClone->GetInstanceID());
    // Depth 1 with no flags is the resting state: whatever the walk pushed for flagged fields has
    // been popped again.
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
    EXPECT_EQ(transfer.GetMetaFlags(), kNoTransferFlags);

    // The functor sees the flags in force at each reference; the original is untouched.
    EXPECT_EQ(original->followed.GetInstanceID(), target->GetInstanceID());
    int followedCalls = 0;
    // Each comparison adds 0 or 1. m_Followed gives one and the list three, while m_Plain, the two
    // map keys and m_Immediate add nothing.
    for (const auto& call : remap.calls)
        followedCalls += (call.second & kMetaFollowReference) != 0;
    EXPECT_EQ(followedCalls, 4) << "m_Followed and the three list elements";
}

TEST_F(TransferUtilityTest, RemapWithoutReadBackChangesNothing)
{
    RemapTestObject* object = Make();
    RemapTestObject* other = Make();
    object->followed = other;
    TableRemap remap;
    remap.table = {{other->GetInstanceID(), 12345}};
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
    transfer.SetGenerateIDFunctor(&remap);
    object->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(object->followed.GetInstanceID(), other->GetInstanceID());
    // The list and the map are empty and report nothing. The null references in plain and
    // immediate still reach the functor, which makes three calls with followed.
    EXPECT_EQ(remap.calls.size(), 3u) << "followed, plain and immediate";
}

TEST_F(TransferUtilityTest, CollectFollowsFlaggedReferencesOnly)
{
    RemapTestObject* a = Make();
    RemapTestObject* b = Make();
    RemapTestObject* notFollowed = Make();
    RemapTestObject* gone = Make();
    a->followed = b;
    b->followed = a;  // a cycle
    a->plain = notFollowed;
    // The ID has to be read while the object still exists; afterwards it serves as a reference to
    // something destroyed.
    int goneID = gone->GetInstanceID();
    b->list = {PPtr<Object>(goneID), PPtr<Object>(0)};
    Destroy(gone);

    std::set<int> ids;
    CollectPPtrs(*a, ids);
    // The starting object belongs to the result, and the cycle ends because each ID is collected
    // once. Neither the destroyed object's ID nor 0 may appear.
    EXPECT_EQ(ids, (std::set<int>{a->GetInstanceID(), b->GetInstanceID()}));

    std::vector<Object*> objects;
    CollectPPtrs(*b, objects);
    ASSERT_EQ(objects.size(), 2u);
    // The vector overload delivers objects in ascending order of instance ID, whichever object the
    // walk started from.
    EXPECT_LT(objects[0]->GetInstanceID(), objects[1]->GetInstanceID());
}

TEST_F(TransferUtilityTest, CollectWalksALongChainWithoutDeepRecursion)
{
    // Each link would be one nested transfer if collection recursed: deep enough
    // to overflow a thread's stack.
    const int kLinks = 50000;
    std::vector<RemapTestObject*> chain;
    for (int i = 0; i < kLinks; ++i)
        chain.push_back(Make());
    // Stops one short, so the last object keeps a null reference and ends the chain. The 49999
    // links plus the start give 50000 collected IDs.
    for (int i = 0; i + 1 < kLinks; ++i)
        chain[i]->followed = chain[i + 1];
    std::set<int> ids;
    CollectPPtrs(*chain[0], ids);
    EXPECT_EQ(ids.size(), static_cast<size_t>(kLinks));
}

TEST_F(TransferUtilityTest, VectorRoundTripAndTruncation)
{
    RemapTestObject* source = Make();
    source->value = -17;
    source->text = "through a vector";
    // A reference to itself shows that instance IDs travel through the bytes as they are: the copy
    // points at source, not at the copy.
    source->followed = source;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        LogCapture log;
        WriteObjectToVector(*source, data);
        RemapTestObject* copy = Make();
        ReadObjectFromVector(*copy, data);
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(copy->value, -17);
        EXPECT_EQ(copy->text, "through a vector");
        EXPECT_EQ(copy->followed.GetInstanceID(), source->GetInstanceID());
    }
    LogCapture log;
    // With three bytes gone the data is too short for the fields the reader expects. The test asks
    // for the error message and makes no claim about what the object then holds.
    data.resize_uninitialized(data.size() - 3);
    RemapTestObject* truncated = Make();
    ReadObjectFromVector(*truncated, data);
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
}

TEST_F(TransferUtilityTest, CopySerializedRefusesOtherClasses)
{
    RemapTestObject* source = Make();
    // Both classes have an int field named m_Value, so matching fields by name alone would copy 3
    // over the 9. The refusal has to rest on the class.
    RemapOtherObject* destination = Make<RemapOtherObject>();
    source->value = 3;
    destination->value = 9;
    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    EXPECT_EQ(destination->value, 9);

    RemapTestObject* same = Make();
    CopySerialized(*source, *same);
    EXPECT_EQ(same->value, 3);
    EXPECT_EQ(same->lastAwakeMode, kInstantiateOrCreateFromCodeAwakeFromLoad);
}

TEST_F(TransferUtilityTest, FindAttributeByDottedPath)
{
    RemapTestObject* object = Make();
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(*object, tree);
    TypeTreeIterator value = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Value");
    ASSERT_FALSE(value.IsNull());
    EXPECT_STREQ(value.Type(), "int");
    // A string is itself a small subtree in the type tree, so its length is reached through the
    // Array node between m_Text and size.
    TypeTreeIterator size = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Text.Array.size");
    ASSERT_FALSE(size.IsNull());
    EXPECT_STREQ(size.Name(), "size");
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Missing").IsNull());
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Text.size").IsNull()) << "arrays get no shortcut";
    EXPECT_TRUE(FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Val").IsNull()) << "a prefix is no match";
}

TEST(TransferUtilityStrings, WriteAndReadZeroTerminated)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteString("ab", data);
    WriteString("", data);
    data.push_back('c');
    // Two letters and a terminator, one lone terminator for the empty string, and the bare 'c': 3
    // + 1 + 1 = 5.
    ASSERT_EQ(data.size(), 5u);
    const uint8_t* cursor = data.data();
    const uint8_t* end = data.data() + data.size();
    std::string text;
    EXPECT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ(text, "");
    // No terminator: up to the end, the cursor one past it.
    EXPECT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ(text, "c");
    EXPECT_EQ(cursor, end + 1);
    // A cursor already beyond the end yields an empty text, still reports success and stays where
    // it is. Callers therefore can't use the return value to detect the end.
    EXPECT_TRUE(ReadString(text, cursor, end));
    EXPECT_EQ(text, "");
    EXPECT_EQ(cursor, end + 1);
}
}
