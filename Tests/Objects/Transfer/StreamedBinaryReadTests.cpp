/*
 * Feeds byte streams, most of them built by hand, to the streamed binary reader and checks the
 * values, the end position, the out-of-bounds flag and the logged errors. Small structs with a
 * templated Transfer describe the layout, and ReadFromBytes<false> or <true> picks native or
 * swapped order. Later tests need more state: one fixture serves array elements from a separate
 * resource image, and another installs a fake persistent manager so that references can be mapped
 * to and from file identifiers. The hand-built streams put the low byte first, so the native reads
 * expect a little-endian host.
 */
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <list>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Compared as a whole and as the only entry in the log, so a change to the wording or a second
// report of the same stream fails the corrupt-count test.
const char* const kCorrupted =
    "The file 'MemoryStream' is corrupted: an object in it reads past its data.\n[Position out of bounds!]";

// Joins the parts with nothing between them. Callers must spell out the alignment zeros
// themselves, as in {'a', 0, 0, 0} after a string length of 1.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Shifts instead of copying memory, so the low byte comes first on any host: 0x1234 gives 34 12 00
// 00. Negative values are passed through a cast to uint32_t.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Every byte of the two defaults is different, so a reversal of the wrong width shows in the
// result. The fields are stored as 4 + 8 bytes with no gap, although the struct in memory may have
// one.
struct StoredReference
{
    int32_t fileID = 0x01020304;
    int64_t pathID = 0x1112131415161718ll;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// No Align between the fields, so they occupy three consecutive bytes. The defaults are the
// opposite of what the test's stream holds, so a flag that is not read at all fails its check.
struct ThreeFlags
{
    bool a = false, b = true, c = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
    }
};

// A container that cannot hold more than two elements, as when memory runs out.
struct SmallArray
{
    std::vector<std::string> values;
    std::vector<std::string>::iterator begin() { return values.begin(); }
    std::vector<std::string>::iterator end() { return values.end(); }
};

// The tail shows where the reader stands after the array: it is right only if all the array's
// bytes were consumed.
struct SmallArrayThenTail
{
    SmallArray array;
    int32_t tail = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(array, "array");
        transfer.Transfer(tail, "tail");
    }
};
}

// A specialization cannot be declared inside the unnamed namespace when the template lives outside
// it, which is why that namespace is closed here and reopened below. It must also come before the
// first use that would instantiate the general template.
template<>
struct SerializeTraits<SmallArray> : SerializeTraitsArrayBase<SmallArray, std::string>
{
    static bool ResizeSTLStyleArray(SmallArray& data, size_t count, MemLabelId)
    {
        // Refuses without touching data, so old elements are still there on return. The test that
        // expects an empty array afterwards therefore relies on the reader to clear it.
        if (count > 2)
            return false;
        data.values.resize(count);
        return true;
    }
};

namespace
{
// Typeless data whose size the caller allocates for as soon as it is read.
struct SizedBlob
{
    uint32_t size = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferTypeless(size, "blob");
        // The allocation trusts size as TransferTypeless left it. A stored size beyond the data
        // must already be zero here, or a stream with 0xFFFFFFF0 would ask for almost 4 GiB before
        // any data is read.
        std::vector<uint8_t> bytes(size);
        transfer.TransferTypelessData(size, bytes.data());
    }
};
}

TEST(StreamedBinaryRead, TestClassRoundTripsInBothByteOrders)
{
    LogCapture log;
    TestSample original = MakeTestSample();

    Bytes native = WriteToBytes<false>(original);
    TestSample fromNative;
    ReadResult nativeResult = ReadFromBytes<false>(native, fromNative);
    EXPECT_FALSE(nativeResult.outOfBounds);
    // Ending exactly at the last byte shows that reader and writer agree on the padding too, not
    // just on the values.
    EXPECT_EQ(native.size(), nativeResult.endPosition);
    EXPECT_TRUE(original == fromNative);

    Bytes swapped = WriteToBytes<true>(original);
    // Without this check, a swap flag ignored by both the writer and the reader would still
    // round-trip and pass.
    EXPECT_NE(native, swapped);
    TestSample fromSwapped;
    ReadResult swappedResult = ReadFromBytes<true>(swapped, fromSwapped);
    EXPECT_FALSE(swappedResult.outOfBounds);
    EXPECT_EQ(swapped.size(), swappedResult.endPosition);
    EXPECT_TRUE(original == fromSwapped);
    EXPECT_TRUE(log.Errors().empty());
}

// Writes native and reads swapped, so each scalar comes back byte-reversed. Swapping pathID as two
// 32-bit halves would give 0x1413121118171615 instead of the 0x1817161514131211 expected here.
TEST(StreamedBinaryRead, ReadingSwappedReversesEachScalarWhole)
{
    StoredReference written;
    Bytes bytes = WriteToBytes<false>(written);
    ASSERT_EQ(12u, bytes.size());
    StoredReference read;
    ReadFromBytes<true>(bytes, read);
    EXPECT_EQ(0x04030201, read.fileID);
    EXPECT_EQ(0x1817161514131211ll, read.pathID);
}

// Containers are replaced by what the stream holds, whatever they held before.
namespace
{
// A record stored as the 20 bytes before its padding.
struct alignas(16) PaddedRecord
{
    // Five 4-byte fields make 20 bytes, and the alignment of 16 rounds the record up to 32, which
    // leaves 12 bytes of padding at the end. kStoredBytes has to change together with the fields
    // and with what Transfer visits.
    float a = 1.0f, b = 2.0f, c = 3.0f;
    int32_t d = 4;
    float e = 5.0f;
    static constexpr size_t kStoredBytes = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
        transfer.Transfer(e, "e");
    }
};

Bytes LeFloat(float value)
{
    // Copies the bit pattern rather than converting the number, so 1.0f (0x3F800000) becomes 00 00
    // 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Le32(bits);
}
}

// Arrays of records stored as their bytes before the padding are read in one
// copy and spread out: every field lands in its record, the padding is zero,
// the swapped reader still reads field by field, and a count the data cannot
// hold at 20 bytes a record is refused before anything is allocated.
TEST(StreamedBinaryRead, PackedRecordsLandInTheirPlaces)
{
    // Ties the test to the packed path: if the traits stopped picking up kStoredBytes, the reads
    // below could still pass field by field without testing the single copy.
    static_assert(SerializeTraits<PaddedRecord>::kStoredPrefixBytes == 20 && SerializeTraits<PaddedRecord>::kMinimumStreamedSize == 20,
                  "the record declares its stored bytes");
    constexpr uint32_t kCount = 15;  // 300 bytes: past the reader's 256-byte blocks
    // The big-endian count is written out as bytes; that works only while kCount fits in one byte.
    Bytes little = Le32(kCount), big = {0, 0, 0, uint8_t(kCount)};
    for (uint32_t r = 0; r < kCount; ++r)
        for (uint32_t f = 0; f < 5; ++f)
        {
            // Field 3 is the integer d, the others are floats. As f stays below 10, no two floats
            // share a value (record 2 holds 20, 21, 22 and 24), so data shifted by a field or a
            // record is noticed.
            const Bytes word = f == 3 ? Le32(1000 + r) : LeFloat(float(10 * r + f));
            little.insert(little.end(), word.begin(), word.end());
            // Reverse iterators append the same word with its high byte first, which keeps both
            // streams identical in content.
            big.insert(big.end(), word.rbegin(), word.rend());
        }
    // Takes a plain pointer so that one check serves both dynamic_array and std::vector. It reads
    // kCount records, so the callers assert the size first.
    const auto expectRecords = [&](PaddedRecord* records) {
        for (uint32_t r = 0; r < kCount; ++r)
        {
            SCOPED_TRACE(r);
            EXPECT_EQ(records[r].a, float(10 * r));
            EXPECT_EQ(records[r].b, float(10 * r + 1));
            EXPECT_EQ(records[r].c, float(10 * r + 2));
            EXPECT_EQ(records[r].d, int32_t(1000 + r));
            EXPECT_EQ(records[r].e, float(10 * r + 4));
            // The padding starts at byte 20, and all 12 bytes from there to the end of the record
            // must be zero.
            const uint8_t* padding = reinterpret_cast<const uint8_t*>(&records[r]) + 20;
            EXPECT_EQ(std::count(padding, padding + sizeof(PaddedRecord) - 20, 0), ptrdiff_t(sizeof(PaddedRecord) - 20));
        }
    };
    {
        // Nothing clears the padding between the read and the check here, so this case proves that
        // the reader itself leaves it zero.
        dynamic_array<PaddedRecord> records(kMemTempAlloc);
        const ReadResult result = ReadFromBytes<false>(little, records);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.endPosition, little.size());
        ASSERT_EQ(records.size(), kCount);
        expectRecords(records.data());
    }
    {
        // Starts with three records to show that the old size does not matter.
        std::vector<PaddedRecord> records(3);
        ASSERT_FALSE(ReadFromBytes<true>(big, records).outOfBounds);
        ASSERT_EQ(records.size(), kCount);
        // The padding is cleared by the test before the shared check, so this case says something
        // about the fields only, not about what a field-by-field read leaves in the padding.
        for (PaddedRecord& record : records)
            std::memset(reinterpret_cast<uint8_t*>(&record) + 20, 0, sizeof(PaddedRecord) - 20);
        expectRecords(records.data());
    }
    // 15 records need 300 bytes; 299 are there.
    Bytes cut(little.begin(), little.end() - 1);
    // The capacity is checked as well as the size: an array that was allocated first and emptied
    // after the failure would have size 0 but a capacity above it.
    dynamic_array<PaddedRecord> records(kMemTempAlloc);
    LogCapture log;
    EXPECT_TRUE(ReadFromBytes<false>(cut, records).outOfBounds);
    EXPECT_EQ(records.size(), 0u);
    EXPECT_EQ(records.capacity(), 0u);
}

TEST(StreamedBinaryRead, ContainersTakeTheStoredContents)
{
    // Three old names against two stored ones, so a leftover element would show up as a third
    // entry.
    std::vector<std::string> names = {"old", "older", "oldest"};
    Bytes stored = Concat({Le32(2), Le32(1), {'a', 0, 0, 0}, Le32(0)});
    EXPECT_FALSE(ReadFromBytes<false>(stored, names).outOfBounds);
    EXPECT_EQ(std::vector<std::string>({"a", ""}), names);

    std::map<int32_t, int32_t> map = {{5, 5}};
    EXPECT_FALSE(ReadFromBytes<false>(Concat({Le32(1), Le32(7), Le32(8)}), map).outOfBounds);
    EXPECT_EQ((std::map<int32_t, int32_t>{{7, 8}}), map);
}

TEST(StreamedBinaryRead, MapEntryWithAKeyAlreadyReadDoesNotReplaceIt)
{
    // The entries are (1, 10), (1, 11) and (0, 12). The map keeps 10 for key 1, as insert does and
    // assignment through operator[] would not; the multimap keeps both in stream order. Keys also
    // arrive unsorted, so the reader cannot rely on ascending input.
    Bytes stored = Concat({Le32(3), Le32(1), Le32(10), Le32(1), Le32(11), Le32(0), Le32(12)});
    std::map<int32_t, int32_t> map;
    EXPECT_FALSE(ReadFromBytes<false>(stored, map).outOfBounds);
    EXPECT_EQ((std::map<int32_t, int32_t>{{0, 12}, {1, 10}}), map);

    std::multimap<int32_t, int32_t> multimap;
    EXPECT_FALSE(ReadFromBytes<false>(stored, multimap).outOfBounds);
    std::vector<std::pair<int32_t, int32_t>> entries(multimap.begin(), multimap.end());
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{0, 12}, {1, 10}, {1, 11}}), entries);

    std::set<int32_t> set;
    EXPECT_FALSE(ReadFromBytes<false>(Concat({Le32(3), Le32(4), Le32(4), Le32(2)}), set).outOfBounds);
    EXPECT_EQ((std::set<int32_t>{2, 4}), set);
}

// A container that cannot take the stored count loses the elements, but the
// stream stays in step: the field after it is read correctly.
TEST(StreamedBinaryRead, ElementsThatCannotBeHeldAreReadPast)
{
    SmallArrayThenTail value;
    value.array.values = {"x"};
    // Three strings, one more than SmallArray accepts. Their stored lengths differ (8, 8 and 4
    // bytes), so they can be passed over only by reading each one. Were they left unread, tail
    // would take the first string's length, 1.
    Bytes stored = Concat({Le32(3), Le32(1), {'a', 0, 0, 0}, Le32(2), {'b', 'c', 0, 0}, Le32(0), Le32(0x1234)});
    EXPECT_FALSE(ReadFromBytes<false>(stored, value).outOfBounds);
    EXPECT_TRUE(value.array.values.empty());
    EXPECT_EQ(0x1234, value.tail);
}

TEST(StreamedBinaryRead, BoolBytesOtherThanZeroReadAsTrue)
{
    ThreeFlags flags;
    // 0xFE must be turned into a proper true; copying the byte straight into a bool would give an
    // object with an invalid value.
    EXPECT_FALSE(ReadFromBytes<false>(Bytes({0x01, 0x00, 0xFE}), flags).outOfBounds);
    EXPECT_TRUE(flags.a);
    EXPECT_FALSE(flags.b);
    EXPECT_TRUE(flags.c);
}

// Corrupt streams: counts and lengths beyond the data. Each read must end out of
// bounds with one message, hold nothing it did not read, and never allocate for
// the hostile count (a 2^31-element array would need gigabytes).
TEST(StreamedBinaryRead, CorruptCountsLeaveTheReaderOutOfBounds)
{
    // The element type differs from case to case, so each one carries its own read function, which
    // makes its own checks on what is left in the value.
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::function<void(const Bytes&)> read;
    };
    const Case cases[] = {
        {"array count larger than the data", Concat({Le32(0x7FFFFFFF), Le32(1)}),
         [](const Bytes& b) {
             dynamic_array<int32_t> values(kMemTempAlloc);
             EXPECT_TRUE(ReadFromBytes<false>(b, values).outOfBounds);
             EXPECT_EQ(0u, values.size());
             EXPECT_EQ(0u, values.capacity());
         }},
        {"negative array count", Concat({Le32(0xFFFFFFFF), Le32(1), Le32(2)}),
         [](const Bytes& b) {
             // As a signed 32-bit count this is -1, as an unsigned one it is over four billion.
             // Either reading has to be refused.
             std::vector<float> values;
             EXPECT_TRUE(ReadFromBytes<false>(b, values).outOfBounds);
             EXPECT_TRUE(values.empty());
         }},
        {"element count times size wraps 32 bits", Concat({Le32(0x40000001), Le32(1), Le32(2)}),
         [](const Bytes& b) {
             // 0x40000001 elements of 4 bytes are 0x100000004 bytes, which is 4 in 32 bits and
             // would seem to fit in the 8 bytes present. The size check has to be done in a wider
             // type or by division.
             std::vector<int32_t> values;
             EXPECT_TRUE(ReadFromBytes<false>(b, values).outOfBounds);
             EXPECT_TRUE(values.empty());
         }},
        {"truncated string", Concat({Le32(100), {'a', 'b', 'c'}}),
         [](const Bytes& b) {
             // Starts with text in it, to show that a failed read empties the string instead of
             // leaving the old contents.
             std::string text = "kept?";
             EXPECT_TRUE(ReadFromBytes<false>(b, text).outOfBounds);
             EXPECT_EQ("", text);
         }},
        {"padding cut off at the end of the data", Concat({Le32(1), {'a'}}),
         [](const Bytes& b) {
             // The character is present and is kept; only the step from position 5 to the aligned
             // position 8 leaves the data, and that alone counts as out of bounds.
             std::string text;
             EXPECT_TRUE(ReadFromBytes<false>(b, text).outOfBounds);
             EXPECT_EQ("a", text);
         }},
        {"string longer than a string may be", Concat({Le32(0x40000000), {'a', 'b', 'c', 'd'}}),
         [](const Bytes& b) {
             std::string text;
             EXPECT_TRUE(ReadFromBytes<false>(b, text).outOfBounds);
             EXPECT_EQ("", text);
         }},
        {"swapped string length", Concat({{0x7F, 0xFF, 0xFF, 0xFF}, {'a'}}),
         [](const Bytes& b) {
             // The bytes are 0x7FFFFFFF when read high byte first, so the length is judged after
             // swapping.
             std::string text;
             EXPECT_TRUE(ReadFromBytes<true>(b, text).outOfBounds);
             EXPECT_EQ("", text);
         }},
        {"strings array count larger than the data", Concat({Le32(0x10000000), Le32(0)}),
         [](const Bytes& b) {
             // An empty string still takes 4 bytes for its length, so this count needs at least
             // 0x40000000 bytes where 4 are left.
             std::vector<std::string> values;
             EXPECT_TRUE(ReadFromBytes<false>(b, values).outOfBounds);
             EXPECT_TRUE(values.empty());
         }},
        {"map count larger than the data", Concat({Le32(0x20000000), Le32(1), Le32(2)}),
         [](const Bytes& b) {
             // The smallest entry is a 4-byte key and a 4-byte string length. 0x20000000 of them
             // make exactly 2^32 bytes, which would wrap to 0 in 32-bit arithmetic.
             std::map<int32_t, std::string> map;
             EXPECT_TRUE(ReadFromBytes<false>(b, map).outOfBounds);
             EXPECT_TRUE(map.empty());
         }},
        {"typeless size larger than the data", Concat({Le32(0xFFFFFFF0), Le32(0)}),
         [](const Bytes& b) {
             SizedBlob blob;
             EXPECT_TRUE(ReadFromBytes<false>(b, blob).outOfBounds);
             EXPECT_EQ(0u, blob.size);
         }},
        {"elements larger than their count allowed for", Concat({Le32(3), Le32(0), Le32(0)}),
         [](const Bytes& b) {
             // A stored TestInner takes 8 bytes with its alignment, so the 8 bytes left hold one
             // of the three. The count still passes the check made up front, and the failure comes
             // while the elements are read; the array keeps its size and the last element equals a
             // default one.
             std::vector<TestInner> inners;
             EXPECT_TRUE(ReadFromBytes<false>(b, inners).outOfBounds);
             ASSERT_EQ(3u, inners.size());
             EXPECT_TRUE(inners[2] == TestInner());
         }},
        {"scalar cut short", Bytes({0x01, 0x02}),
         [](const Bytes& b) {
             // Two of four bytes are there. The result is 0, neither the old 5 nor a value pieced
             // together from the bytes present.
             int32_t value = 5;
             EXPECT_TRUE(ReadFromBytes<false>(b, value).outOfBounds);
             EXPECT_EQ(0, value);
         }},
        {"empty stream", Bytes(),
         [](const Bytes& b) {
             // Begins with a filled sample, so every field that a failed read did not reset would
             // make the comparison fail.
             TestSample sample = MakeTestSample();
             EXPECT_TRUE(ReadFromBytes<false>(b, sample).outOfBounds);
             EXPECT_TRUE(sample == TestSample());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the messages apart. Many reads can fail within one
        // stream, as with the empty one, yet just one message may be logged.
        LogCapture log;
        c.read(c.bytes);
        EXPECT_EQ(std::vector<std::string>({kCorrupted}), log.Errors());
    }
}

// Every prefix of a valid stream is a truncated stream: each must be read as far
// as it goes, end out of bounds, and leave the rest zero.
TEST(StreamedBinaryRead, EveryTruncationOfTheTestClassIsReportedOnce)
{
    TestSample original = MakeTestSample();
    Bytes full = WriteToBytes<false>(original);
    // Starts at 0, the empty stream, and stops before the full length, which is the one prefix
    // that is valid. The sample ends in array data and not in padding, so even the longest prefix
    // lacks a real byte.
    for (size_t length = 0; length < full.size(); ++length)
    {
        LogCapture log;
        TestSample read;
        ReadResult result = ReadFromBytes<false>(Bytes(full.begin(), full.begin() + static_cast<long>(length)), read);
        EXPECT_TRUE(result.outOfBounds) << length;
        EXPECT_EQ(1u, log.Errors().size()) << length;
    }
}

class ResourceImageArray : public ::testing::Test
{
protected:
    // Byte i of the image holds the value i, so the expected contents follow from the offset. The
    // image is built before the bytes are filled in; that works because it refers to m_ImageBytes
    // instead of copying them.
    ResourceImageArray() : m_Image(m_ImageBytes, sizeof(m_ImageBytes), "")
    {
        for (size_t i = 0; i < sizeof(m_ImageBytes); ++i)
            m_ImageBytes[i] = static_cast<uint8_t>(i);
    }

    // Reads one array whose elements the stream says live at offset in the image.
    template<class Container>
    bool Read(Container& data, uint32_t count, uint32_t offset, bool activate = true)
    {
        Bytes stored = Concat({Le32(count), Le32(offset)});
        dynamic_array<uint8_t> array(kMemTempAlloc);
        // The array borrows stored, which therefore has to live until the reader has ended. Both
        // are locals of this call.
        array.assign_external(stored.data(), stored.data() + stored.size());
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<false> transfer;
        CachedReader& reader = transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc);
        reader.InitRead(cacher, 0, stored.size());
        ResourceImageGroup group;
        group.resourceImages[kResourceImageResS] = &m_Image;
        reader.InitResourceImages(group);
        // Decides how the second word is understood: as an offset into the image when one is
        // active, as the first inline element when not.
        if (activate)
            reader.SetActiveResourceImage(kResourceImageResS);
        transfer.Transfer(data, "m_Data");
        // One array uses up the active image. If it stayed set, the next array in a stream would
        // wrongly be looked up there as well.
        EXPECT_EQ(nullptr, reader.GetActiveResourceImage());
        bool outOfBounds = reader.IsOutOfBounds();
        reader.End();
        return !outOfBounds;
    }

    // The alignment makes the offsets meaningful: 16 is certain to be aligned for a uint32_t, and
    // 3 is certain not to be.
    alignas(16) uint8_t m_ImageBytes[64];
    ResourceImage m_Image;
};

TEST_F(ResourceImageArray, ArrayBorrowsTheImagesBytes)
{
    dynamic_array<uint32_t> data(kMemTempAlloc);
    ASSERT_TRUE(Read(data, 4, 16));
    EXPECT_EQ(4u, data.size());
    // The pointer leads into the fixture's own bytes, so it stays valid after Read has returned
    // and its locals are gone.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(m_ImageBytes + 16), data.data());
    EXPECT_FALSE(data.owns_data());
}

TEST_F(ResourceImageArray, MisalignedElementsAreCopied)
{
    dynamic_array<uint32_t> data(kMemTempAlloc);
    // Offset 3 cannot be borrowed as uint32_t, so the elements are copied. Element 1 starts at 3 +
    // 4 = 7, and the expected value is fetched with memcpy because that address is misaligned too.
    ASSERT_TRUE(Read(data, 2, 3));
    ASSERT_EQ(2u, data.size());
    EXPECT_TRUE(data.owns_data());
    uint32_t expected;
    memcpy(&expected, m_ImageBytes + 7, 4);
    EXPECT_EQ(expected, data[1]);
}

TEST_F(ResourceImageArray, StretchOutsideTheImageGivesAnEmptyArray)
{
    struct Case
    {
        uint32_t count;
        uint32_t offset;
    };
    // In order: 68 bytes of 64; an end at 61 + 4 = 65; a byte size of 2^32, which is 0 in 32 bits;
    // and an offset whose end, 0xFFFFFFFC + 4, wraps to 0. The last two catch checks made in
    // 32-bit arithmetic.
    const Case cases[] = {{17, 0}, {1, 61}, {0x40000000, 0}, {1, 0xFFFFFFFC}};
    for (const Case& c : cases)
    {
        LogCapture log;
        dynamic_array<uint32_t> data(kMemTempAlloc);
        data.push_back(9);
        EXPECT_FALSE(Read(data, c.count, c.offset)) << c.count << " at " << c.offset;
        EXPECT_EQ(0u, data.size());
        EXPECT_TRUE(log.Contains("is corrupted: an object in it reads past its data."));
    }
}

// Arrays that cannot borrow the bytes (elements that are not plain memory, or a
// container that is not contiguous) read their elements from the image too, and
// use the image up like any other array.
TEST_F(ResourceImageArray, EveryKindOfArrayIsServedFromTheImage)
{
    // Each inner takes 8 bytes, so from offset 16 the second one starts at 24, with its flags 4
    // bytes further at 28.
    std::vector<TestInner> inners;
    ASSERT_TRUE(Read(inners, 2, 16));
    ASSERT_EQ(2u, inners.size());
    float weight;
    memcpy(&weight, m_ImageBytes + 24, 4);
    EXPECT_EQ(weight, inners[1].weight);
    EXPECT_EQ(m_ImageBytes[28], inners[1].flags);
    EXPECT_EQ(m_ImageBytes[20], inners[0].flags);

    std::list<uint32_t> listed;
    // Elements at 4, 8 and 12, so the last one is read from offset 12.
    ASSERT_TRUE(Read(listed, 3, 4));
    ASSERT_EQ(3u, listed.size());
    uint32_t last;
    memcpy(&last, m_ImageBytes + 12, 4);
    EXPECT_EQ(last, listed.back());

    // A stretch outside the image gives an empty array here too.
    LogCapture log;
    // Nine inners need 72 bytes and the image has 64.
    std::vector<TestInner> outside(1);
    EXPECT_FALSE(Read(outside, 9, 0));
    EXPECT_TRUE(outside.empty());
}

// Without an active image the same bytes are an inline array: count 1, then the
// element 77.
TEST_F(ResourceImageArray, WithoutAnActiveImageTheArrayIsInline)
{
    dynamic_array<uint32_t> data(kMemTempAlloc);
    EXPECT_TRUE(Read(data, 1, 77, false));
    ASSERT_EQ(1u, data.size());
    EXPECT_EQ(77u, data[0]);
    // The inline element comes from a buffer local to Read, so the array must own a copy to be
    // usable here.
    EXPECT_TRUE(data.owns_data());
}

namespace
{
// Stands in for the persistent manager's mapping: instance ID 2n is object n
// of file 1.
class FakePersistentManager : public IPersistentManager
{
public:
    // Returns no object but notes the ID. Together with preallocatedIDs this lets the tests tell
    // which of the two ways a reference was resolved.
    Object* ReadObject(int instanceID, AwakeFromLoadMode) override
    {
        readIDs.push_back(instanceID);
        return nullptr;
    }
    Object* PreallocateObjectThreaded(int instanceID) override
    {
        preallocatedIDs.push_back(instanceID);
        return nullptr;
    }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        // ID 6 becomes file 1, identifier 3 << 32. The number sits in the upper half so that a
        // transfer that drops the high 32 bits is noticed. ID 0, the null reference, becomes file
        // 0 and identifier 0.
        identifier.localSerializedFileIndex = instanceID == 0 ? 0 : 1;
        identifier.localIdentifierInFile = instanceID == 0 ? 0 : (static_cast<int64_t>(instanceID) / 2) << 32;
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID) override
    {
        // The inverse: 3 << 32 in file 1 gives 6 again, and any other file index gives 0. The
        // halving loses the lowest bit, so only even IDs survive the round trip.
        instanceID = identifier.localSerializedFileIndex == 1 ? static_cast<int>(identifier.localIdentifierInFile >> 32) * 2 : 0;
    }

    std::vector<int> readIDs;
    std::vector<int> preallocatedIDs;
};

class ReferenceTransfer : public ::testing::Test
{
protected:
    // The manager is installed globally for the length of one test. The destructor takes it out
    // again before m_Manager itself is destroyed, so no pointer to a dead object remains.
    ReferenceTransfer() { SetPersistentManagerInterface(&m_Manager); }
    ~ReferenceTransfer() override { SetPersistentManagerInterface(nullptr); }

    FakePersistentManager m_Manager;
};

struct References
{
    PPtr<Object> plain;
    ImmediatePtr<Object> immediate;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(plain, "m_Plain");
        transfer.Transfer(immediate, "m_Immediate");
    }
};
}

TEST_F(ReferenceTransfer, FileReferencesAreStoredAsFileIdentifiers)
{
    References written;
    written.plain = PPtr<Object>(6);
    written.immediate = ImmediatePtr<Object>(8);
    Bytes bytes = WriteToBytes<false>(written, kTransferFileReferences);
    // Each reference is a 4-byte file index and an 8-byte identifier, low word first: ID 6 is 1,
    // 0, 3 and ID 8 is 1, 0, 4.
    EXPECT_EQ(Concat({Le32(1), Le32(0), Le32(3), Le32(1), Le32(0), Le32(4)}), bytes);

    References read;
    EXPECT_FALSE(ReadFromBytes<false>(bytes, read, kTransferFileReferences).outOfBounds);
    EXPECT_EQ(6, read.plain.GetInstanceID());
    EXPECT_EQ(8, read.immediate.GetInstanceID());
    // Off the loading thread the immediate reference resolves (here: a load).
    EXPECT_EQ(std::vector<int>({8}), m_Manager.readIDs);
    EXPECT_TRUE(m_Manager.preallocatedIDs.empty());
}

TEST_F(ReferenceTransfer, OnTheLoadingThreadImmediateReferencesArePreallocated)
{
    References written;
    written.immediate = ImmediatePtr<Object>(10);
    Bytes bytes = WriteToBytes<false>(written, kTransferFileReferences);
    References read;
    // The same stream as off the loading thread; the extra flag alone switches the immediate
    // reference from a read to a preallocation. The null plain reference adds nothing to either
    // list.
    ReadFromBytes<false>(bytes, read, kTransferFileReferences | kTransferOnLoadingThread);
    EXPECT_EQ(std::vector<int>({10}), m_Manager.preallocatedIDs);
    EXPECT_TRUE(m_Manager.readIDs.empty());
}

TEST_F(ReferenceTransfer, WithoutFileReferencesTheInstanceIDIsStoredAndThePathIgnored)
{
    // The first word of each reference is the instance ID itself, and the 8 bytes after it are
    // read but ignored. Had -44 been taken for a file index, the fake manager would have returned
    // 0.
    Bytes bytes = Concat({Le32(static_cast<uint32_t>(-44)), Le32(0x55), Le32(0x66), Le32(12), Le32(0), Le32(0)});
    References read;
    EXPECT_FALSE(ReadFromBytes<false>(bytes, read).outOfBounds);
    EXPECT_EQ(-44, read.plain.GetInstanceID());
    EXPECT_EQ(12, read.immediate.GetInstanceID());

    References written;
    written.plain = PPtr<Object>(6);
    // The layout keeps its 12 bytes per reference, with the identifier written as zero.
    EXPECT_EQ(Concat({Le32(6), Le32(0), Le32(0), Le32(0), Le32(0), Le32(0)}), WriteToBytes<false>(written));
}
