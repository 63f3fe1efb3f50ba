/*
 * Checks naming and name serialization of objects, and which of the two base classes can be
 * produced. Write and Read send an object through its own transfer function to and from a byte
 * buffer, so the tests can compare exact bytes, make a round trip, or feed in data made by hand
 * with swapped byte order or too few bytes.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Tests/Objects/ObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class NamedObjectTests : public ObjectTestFixture
{
protected:
    dynamic_array<uint8_t> Write(Object& object)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        object.VirtualRedirectTransfer(transfer);
        // Writing is completed through the cached writer before the buffer is handed back.
        EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
        return bytes;
    }

    // kSwap selects whether the reader reverses the byte order of what it reads. The result says
    // whether the read stayed within the data.
    template<bool kSwap>
    bool Read(Object& object, const dynamic_array<uint8_t>& bytes)
    {
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<kSwap> transfer;
        transfer.Init(kNoTransferInstructionFlags, object.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
        object.VirtualRedirectTransfer(transfer);
        // The bounds state is taken before End closes the reader.
        bool inBounds = !transfer.GetCachedReader().IsOutOfBounds();
        transfer.GetCachedReader().End();
        return inBounds;
    }
};

TEST_F(NamedObjectTests, EditorExtensionIsProducibleAndNamedObjectIsAbstract)
{
    Object* extension = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, extension);
    // Passing 0 as the instance ID makes Produce assign one, which is negative for an object made
    // at run time.
    EXPECT_LT(extension->GetInstanceID(), 0);
    EXPECT_EQ(kEditorExtensionClassID, extension->GetClassIDVirtualInternal());
    EXPECT_STREQ("", extension->GetName());
    DestroySingleObject(extension);
    EXPECT_EQ(nullptr, Object::Produce(kNamedObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(kEditorExtensionClassID, Object::GetSuperClassID(kNamedObjectClassID));
}

TEST_F(NamedObjectTests, SetNameReplacesTheTextOnlyWhenItDiffers)
{
    TestNamedObject* object = ProduceObject<TestNamedObject>();
    EXPECT_STREQ("", object->GetName());
    object->SetName("Cube");
    const char* stored = object->GetName();
    EXPECT_STREQ("Cube", stored);
    object->SetName("Cube");
    // Compares the pointers, not the text: the same address shows that the stored name was left
    // alone.
    EXPECT_EQ(stored, object->GetName()) << "an equal name was stored again";
    object->SetName("Floor");
    EXPECT_STREQ("Floor", object->GetName());
    // A null name clears the text, and GetName then returns an empty string, not null.
    object->SetName(nullptr);
    EXPECT_STREQ("", object->GetName());
    DestroySingleObject(object);
}

TEST_F(NamedObjectTests, NameIsStoredAsLengthBytesAndPadding)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The length takes four bytes and the total is padded to a multiple of four. "Floor" needs 4 +
    // 5 = 9 bytes and gets three zeros to reach 12, "Cube" fills 8 exactly, and an empty name is
    // just its length.
    const Case cases[] = {
        {"Cube", {4, 0, 0, 0, 'C', 'u', 'b', 'e'}},
        {"Floor", {5, 0, 0, 0, 'F', 'l', 'o', 'o', 'r', 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TestNamedObject* object = ProduceObject<TestNamedObject>();
        object->SetName(c.name);
        dynamic_array<uint8_t> bytes = Write(*object);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(bytes.begin(), bytes.end())) << c.name;

        TestNamedObject* copy = ProduceObject<TestNamedObject>();
        EXPECT_TRUE(Read<false>(*copy, bytes));
        EXPECT_STREQ(c.name, copy->GetName());
        DestroySingleObject(object);
        DestroySingleObject(copy);
    }
}

TEST_F(NamedObjectTests, SwappedReadTakesABigEndianLength)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Swapped, the first four bytes give 5. Without swapping, a little-endian machine would read
    // 83886080.
    for (uint8_t b : std::vector<uint8_t>{0, 0, 0, 5, 'F', 'l', 'o', 'o', 'r', 0, 0, 0})
        bytes.push_back(b);
    TestNamedObject* object = ProduceObject<TestNamedObject>();
    EXPECT_TRUE(Read<true>(*object, bytes));
    EXPECT_STREQ("Floor", object->GetName());
    DestroySingleObject(object);
}

TEST_F(NamedObjectTests, TruncatedNameLeavesTheReaderOutOfBounds)
{
    // The length promises more bytes than the data holds.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The length says 200, but only two bytes follow it.
    for (uint8_t b : std::vector<uint8_t>{200, 0, 0, 0, 'a', 'b'})
        bytes.push_back(b);
    TestNamedObject* object = ProduceObject<TestNamedObject>();
    LogCapture log;
    EXPECT_FALSE(Read<false>(*object, bytes));
    // The two bytes that were present must not end up as a partial name.
    EXPECT_STREQ("", object->GetName());
    EXPECT_FALSE(log.Errors().empty());
    DestroySingleObject(object);
}
}
