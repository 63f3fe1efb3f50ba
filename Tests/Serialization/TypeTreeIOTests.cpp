// The stored forms: bytes written by hand from the layouts, in both byte orders,
// our writer's output, and corrupt input refused without reading outside it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/Transfer/TypeTreeUtility.h"
#include "Runtime/Serialization/TypeTreeIO.h"
#include "Tests/Serialization/TypeTreeTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char kInvalidHeader[] = "Fatal error while reading file. Header is invalid!";
const uint32_t kBase = kCommon | 55;
const uint32_t kInt = kCommon | 222;

// Root "Base" of local type "Sample" (offset 0) with a child "value" (local,
// offset 7) of common type "int".
std::vector<uint8_t> SampleBlob(bool bigEndian)
{
    StoredBytesBuilder bytes(bigEndian);
    bytes.U32(2).U32(13);
    bytes.Node(3, 0, 0, 0, kBase, 4, 0, 0x8000);
    bytes.Node(1, 1, 1, kInt, 7, 4, 1, 0x4001);
    bytes.Text("Sample").Text("value");
    return bytes.Bytes();
}

bool ReadBlob(TypeTree& tree, const std::vector<uint8_t>& bytes, bool swap, size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    bool ok = tree.BlobRead(cursor, bytes.data() + bytes.size(), 15, swap);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(cursor - bytes.data());
    return ok;
}

// Exactly the bytes, in an allocation of their size, so that a read beyond
// them is a read beyond an allocation.
struct ExactBuffer
{
    explicit ExactBuffer(const std::vector<uint8_t>& bytes)
        : data(new uint8_t[bytes.empty() ? 1 : bytes.size()]), size(bytes.size())
    {
        if (!bytes.empty())
            memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<uint8_t[]> data;
    size_t size;
};

const std::vector<TypeTreeRow> kSampleRows = {
    {0, "Base", "Sample", 4, 0, 0x8000, false, 3},
    {1, "value", "int", 4, 1, 0x4001, true, 1},
};
}

namespace
{
struct RoundTripSample
{
    bool flag = false;
    std::string name;
    std::vector<float> weights;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(name, "m_CustomName");
        transfer.Transfer(weights, "weights");
    }
};
}

class TypeTreeBlobForm : public ::testing::TestWithParam<bool>
{
};

TEST_P(TypeTreeBlobForm, ReadsHandWrittenBytes)
{
    bool swap = GetParam();
    std::vector<uint8_t> bytes = SampleBlob(swap);
    TypeTree tree;
    size_t consumed = 0;
    ASSERT_TRUE(ReadBlob(tree, bytes, swap, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(TypeTreeRows(tree), kSampleRows);
}

TEST_P(TypeTreeBlobForm, WriterProducesTheLayout)
{
    bool swap = GetParam();
    TypeTree tree;
    ASSERT_TRUE(ReadBlob(tree, SampleBlob(false), false));
    dynamic_array<uint8_t> written(kMemTempAlloc);
    written.push_back(0xEE);  // appends after what the array holds
    WriteTypeTree(tree, written, swap);
    std::vector<uint8_t> expected = SampleBlob(swap);
    ASSERT_EQ(written.size(), expected.size() + 1);
    EXPECT_EQ(written[0], 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 1, written.end()), expected);
}

TEST_P(TypeTreeBlobForm, GeneratedTreeRoundTrips)
{
    bool swap = GetParam();
    RoundTripSample sample;
    TypeTree generated;
    GenerateStructTypeTree(sample, "Sample", generated);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteTypeTree(generated, bytes, swap);
    TypeTree read;
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(ReadTypeTree(read, cursor, bytes.data() + bytes.size(), 17, swap));
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(TypeTreeRows(read), TypeTreeRows(generated));
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(read.Root(), generated.Root()));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TypeTreeBlobForm, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Swapped" : "Native"; });

TEST(TypeTreeBlobRead, EmptyBlobIsAnEmptyTree)
{
    TypeTree tree;
    ASSERT_TRUE(ReadBlob(tree, StoredBytesBuilder(false).U32(0).U32(0).Bytes(), false));
    EXPECT_TRUE(tree.GetNodes().empty());
    EXPECT_TRUE(tree.Root().IsNull());
}

TEST(TypeTreeBlobRead, RefusesBlocksThatDoNotFit)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t consumed;
    };
    std::vector<uint8_t> sample = SampleBlob(false);
    std::vector<uint8_t> shortString(sample.begin(), sample.end() - 1);
    // 24 * 0x0AAAAAAB is 2^32 + 8: in 32 bits it would wrap to 8 and "fit".
    std::vector<uint8_t> wrapping = StoredBytesBuilder(false).U32(0x0AAAAAABu).U32(0).U32(0).U32(0).Bytes();
    std::vector<uint8_t> hugeStrings = StoredBytesBuilder(false).U32(1).U32(0xFFFFFFF0u).Node(1, 0, 0, kBase, kBase, 0, 0, 0).Bytes();
    const Case cases[] = {
        {"header cut short", {1, 0, 0, 0, 0}, 0},
        {"strings reach one byte past the end", shortString, 8},
        {"node count that wraps 32 bits", wrapping, 8},
        {"string size beyond the end", hugeStrings, 8},
    };
    for (const Case& c : cases)
    {
        ExactBuffer buffer(c.bytes);
        TypeTree tree;
        const uint8_t* cursor = buffer.data.get();
        EXPECT_FALSE(tree.BlobRead(cursor, buffer.data.get() + buffer.size, 15, false)) << c.what;
        EXPECT_EQ(static_cast<size_t>(cursor - buffer.data.get()), c.consumed) << c.what;
        EXPECT_EQ(tree.GetNodes().size(), 1u) << c.what << ": the tree keeps what it had";
    }
}

TEST(TypeTreeBlobRead, RefusesStringOffsetsThatNameNoString)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        uint32_t name;
        std::string strings;
    };
    const Case cases[] = {
        {"local offset at the buffer's end", 4, kBase, std::string("abc\0", 4)},
        {"local offset far outside", 0x7FFFFFFFu, kBase, std::string("abc\0", 4)},
        {"common offset past the names", kCommon | 1042, kBase, ""},
        {"common offset far outside", 0xFFFFFFFFu, kBase, ""},
        {"local offset 0 with no strings", kInt, 0, ""},
        {"buffer without a final terminator", 0, kBase, "abc"},
    };
    for (const Case& c : cases)
    {
        StoredBytesBuilder bytes(false);
        bytes.U32(1).U32(static_cast<uint32_t>(c.strings.size())).Node(1, 0, 0, c.type, c.name, 4, 0, 0);
        std::vector<uint8_t> stored = bytes.Bytes();
        stored.insert(stored.end(), c.strings.begin(), c.strings.end());
        LogCapture log;
        TypeTree tree;
        EXPECT_FALSE(ReadBlob(tree, stored, false)) << c.what;
        EXPECT_TRUE(log.Contains(kInvalidHeader)) << c.what;
        EXPECT_EQ(tree.GetNodes().size(), 1u) << c.what;
    }
}

TEST(TypeTreeBlobRead, KeepsTypeNamesAsStoredAndLevelsAsStored)
{
    StoredBytesBuilder bytes(false);
    bytes.U32(2).U32(7).Node(1, 0, 0, 0, kBase, 4, 0, 0).Node(1, 7, 0, 0, kBase, 4, 1, 0).Text("SInt32");
    TypeTree tree;
    ASSERT_TRUE(ReadBlob(tree, bytes.Bytes(), false));
    EXPECT_STREQ(tree.Root().Type(), "SInt32");
    // A level that skips generations is kept; the node is simply nobody's child.
    EXPECT_EQ(tree.GetNodes()[1].m_Level, 7);
    EXPECT_TRUE(tree.Root().Children().IsNull());
    EXPECT_TRUE(tree.IteratorAt(1).Father().IsNull());
}

// ---------------------------------------------------------------------------
// Recursive form

namespace
{
// One record of the recursive form of a format version.
void Record(StoredBytesBuilder& bytes, int version, const std::string& type, const std::string& name, int32_t size,
            int32_t index, uint32_t isArray, uint32_t nodeVersion, uint32_t meta, uint32_t children)
{
    bytes.Text(type).Text(name).U32(static_cast<uint32_t>(size));
    if (version == 2)
        bytes.U32(0xDEADBEEF);
    if (version != 3)
        bytes.U32(static_cast<uint32_t>(index));
    bytes.U32(isArray).U32(nodeVersion);
    if (version != 3)
        bytes.U32(meta);
    bytes.U32(children);
}

std::vector<uint8_t> RecursiveSample(int version, bool bigEndian)
{
    StoredBytesBuilder bytes(bigEndian);
    Record(bytes, version, "Sample", "Base", -1, 0, 0, 2, 0x8000, 2);
    Record(bytes, version, "SInt32", "m_Count", 4, 1, 0, 0x00050001, 0, 0);
    Record(bytes, version, "vector", "m_Items", -1, 2, 0, 1, 0x10, 1);
    // Only the least significant byte of the flag counts.
    Record(bytes, version, "UInt32", "Array", -1, 3, 0xABCDEF01u, 1, 0x4000, 0);
    return bytes.Bytes();
}

bool ReadRecursive(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap, size_t* consumed = nullptr)
{
    ExactBuffer buffer(bytes);
    const uint8_t* cursor = buffer.data.get();
    bool ok = ReadTypeTree(tree, cursor, buffer.data.get() + buffer.size, version, swap);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(cursor - buffer.data.get());
    return ok;
}

// A chain of nodes, each the only child of the one before.
std::vector<uint8_t> Chain(int length)
{
    StoredBytesBuilder bytes(false);
    for (int i = 0; i < length; ++i)
        Record(bytes, 9, "Node", "n", 4, i, 0, 1, 0, i + 1 < length ? 1 : 0);
    return bytes.Bytes();
}

std::vector<uint8_t> Wide(uint32_t children)
{
    StoredBytesBuilder bytes(false);
    Record(bytes, 9, "Wide", "Base", -1, 0, 0, 1, 0, children);
    for (uint32_t i = 0; i < children; ++i)
        Record(bytes, 9, "int", "c", 4, static_cast<int32_t>(i + 1), 0, 1, 0, 0);
    return bytes.Bytes();
}
}

class TypeTreeRecursiveForm : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

TEST_P(TypeTreeRecursiveForm, ReadsHandWrittenBytes)
{
    int version = std::get<0>(GetParam());
    bool swap = std::get<1>(GetParam());
    std::vector<uint8_t> bytes = RecursiveSample(version, swap);
    TypeTree tree;
    size_t consumed = 0;
    ASSERT_TRUE(ReadRecursive(tree, bytes, version, swap, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    // Version 3 stores neither indices nor meta flags: the defaults stay.
    bool full = version != 3;
    std::vector<TypeTreeRow> expected = {
        {0, "Base", "Sample", -1, full ? 0 : -1, full ? 0x8000u : 0u, false, 2},
        {1, "m_Count", "int", 4, full ? 1 : -1, 0, false, 1},
        {1, "m_Items", "vector", -1, full ? 2 : -1, full ? 0x10u : 0u, false, 1},
        {2, "Array", "unsigned int", -1, full ? 3 : -1, full ? 0x4000u : 0u, true, 1},
    };
    EXPECT_EQ(TypeTreeRows(tree), expected);
    // The replaced names are the common strings themselves.
    EXPECT_EQ(tree.GetNodes()[1].m_TypeStrOffset, kInt);
}

INSTANTIATE_TEST_SUITE_P(VersionsAndByteOrders, TypeTreeRecursiveForm,
                         ::testing::Combine(::testing::Values(2, 3, 9, 11), ::testing::Values(false, true)));

TEST(TypeTreeRecursiveRead, DepthAndChildLimits)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool reads;
    };
    const Case cases[] = {
        {"50 levels", Chain(50), true},
        {"51 levels", Chain(51), false},
        {"5000 children", Wide(5000), true},
        {"5001 children", Wide(5001), false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        TypeTree tree;
        EXPECT_EQ(ReadRecursive(tree, c.bytes, 9, false), c.reads) << c.what;
        EXPECT_EQ(log.Contains(kInvalidHeader), !c.reads) << c.what;
        EXPECT_EQ(log.Errors().size(), c.reads ? 0u : 1u) << c.what;
    }
    TypeTree tree;
    ASSERT_TRUE(ReadRecursive(tree, Chain(50), 9, false));
    EXPECT_EQ(tree.GetNodes().size(), 50u);
    EXPECT_EQ(tree.GetNodes().back().m_Level, 49);
}

TEST(TypeTreeRecursiveRead, RefusesTruncatedRecords)
{
    std::vector<uint8_t> whole = RecursiveSample(9, false);
    // Every cut, through a text or a fixed field, fails without reading past it.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        LogCapture log;
        TypeTree tree;
        size_t consumed = 0;
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(ReadRecursive(tree, cut, 9, false, &consumed)) << "length " << length;
        EXPECT_LE(consumed, length);
        EXPECT_TRUE(log.Contains(kInvalidHeader)) << "length " << length;
    }
}

// Two loading threads read deep trees at the same time: a depth count shared
// between them would push one of them past the limit.
TEST(TypeTreeRecursiveRead, DepthIsCountedPerRead)
{
    std::vector<uint8_t> bytes = Chain(50);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
            {
                TypeTree tree;
                const uint8_t* cursor = bytes.data();
                if (!ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), 9, false))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(TypeTreeRead, FormatVersionChoosesTheForm)
{
    std::vector<uint8_t> blob = SampleBlob(false);
    std::vector<uint8_t> recursive = RecursiveSample(9, false);
    for (int version : {10, 12, 14, 15, 22})
    {
        TypeTree tree;
        EXPECT_TRUE(ReadRecursive(tree, blob, version, false)) << version;
        EXPECT_EQ(TypeTreeRows(tree), kSampleRows) << version;
    }
    for (int version : {5, 9, 11})
    {
        TypeTree tree;
        EXPECT_TRUE(ReadRecursive(tree, recursive, version, false)) << version;
        EXPECT_EQ(tree.GetNodes().size(), 4u) << version;
    }
}

TEST(TypeTreeRead, VersionedRecursiveForm)
{
    StoredBytesBuilder bytes(true);
    bytes.U32(3);
    Record(bytes, 3, "Thing", "Base", 4, 0, 0, 1, 0, 1);
    Record(bytes, 3, "int", "x", 4, 0, 0, 1, 0, 0);
    std::vector<uint8_t> stored = bytes.Bytes();

    TypeTree tree;
    const uint8_t* cursor = stored.data();
    ASSERT_TRUE(ReadVersionedTypeTreeFromVector(tree, cursor, stored.data() + stored.size(), true));
    EXPECT_EQ(cursor, stored.data() + stored.size());
    EXPECT_EQ(tree.GetNodes().size(), 2u);
    EXPECT_STREQ(tree.IteratorAt(1).Name(), "x");

    // At the end already: an empty new tree, and false.
    const uint8_t* atEnd = stored.data() + stored.size();
    EXPECT_FALSE(ReadVersionedTypeTreeFromVector(tree, atEnd, atEnd, true));
    EXPECT_EQ(tree.GetNodes().size(), 1u);
    EXPECT_TRUE(tree.GetStringBuffer().empty());

    // A record cut short is a failure, not a tree reported as read.
    LogCapture log;
    std::vector<uint8_t> cut(stored.begin(), stored.end() - 2);
    ExactBuffer buffer(cut);
    const uint8_t* cutCursor = buffer.data.get();
    EXPECT_FALSE(ReadVersionedTypeTreeFromVector(tree, cutCursor, buffer.data.get() + buffer.size, true));
    EXPECT_TRUE(log.Contains(kInvalidHeader));
}
