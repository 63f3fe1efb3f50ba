/*
 * Runs CachedReader over a source cut into small blocks that records each lock and each direct
 * read, so the tests see the values and also the path they took. Small reads come from the locked
 * block, a read across its end moves on to the next, and a bulk read fetches whole middle blocks
 * straight from the source. InitRead binds the reader to a byte range, and leaving that range puts
 * it out of bounds until it is bound again. The later tests cover resource images, which are
 * answered as pointers into memory, and the helpers around the cacher base class.
 */
#include "Runtime/Objects/Transfer/CachedReader.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Serialization/TestCachers.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The complete text, so that errors can be compared for equality. Stream reads and resource image
// fetches report the same message.
const char* const kCorrupted =
    "The file 'test.assets' is corrupted: an object in it reads past its data.\n[Position out of bounds!]";

// Copies with memcpy because `at` need not be a multiple of four, as with 14 below, where a cast
// pointer would be misaligned.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Counts exact matches, which tells a message logged once from one that is repeated.
size_t CountErrors(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& error : log.Errors())
        count += error == text ? 1 : 0;
    return count;
}
}

TEST(CachedReader, ReadEndingAtBlockEndStaysInline)
{
    std::vector<uint8_t> bytes = CountingBytes(64);
    RecordingReadCacher cacher(bytes, 16);
    CachedReader reader;
    reader.InitRead(cacher, 0, 64);
    // The fourth read takes bytes 12 to 15 and ends exactly at the block's end. Block 0 can still
    // answer it, so block 1 must not be locked until byte 16 is wanted.
    for (size_t at = 0; at < 16; at += 4)
    {
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(Word(bytes, at), value);
    }
    EXPECT_EQ(std::vector<int>({0}), cacher.locks);
    uint32_t next = 0;
    reader.Read(next);
    EXPECT_EQ(Word(bytes, 16), next);
    EXPECT_EQ(std::vector<int>({0, 1}), cacher.locks);
}

TEST(CachedReader, ReadStraddlingTwoBlocksLeavesTheNextLocked)
{
    std::vector<uint8_t> bytes = CountingBytes(64);
    RecordingReadCacher cacher(bytes, 16);
    CachedReader reader;
    reader.InitRead(cacher, 0, 64);
    // Two bytes of block 0 are left, so the word is put together from bytes 14 and 15 there and 16
    // and 17 in block 1.
    reader.Skip(14);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(Word(bytes, 14), value);
    EXPECT_EQ(std::vector<int>({0, 1}), cacher.locks);
    // Two locks were taken but one is held: block 0 has been released, and block 1 stays locked
    // for the next read until End.
    EXPECT_EQ(1, cacher.lockCount);
    EXPECT_EQ(18u, reader.GetPosition());
    EXPECT_EQ(18u, reader.End());
    EXPECT_EQ(0, cacher.lockCount);
}

// 20,000 bytes from position 100 with 7168-byte blocks: 7068 through the cache,
// block 1 directly, 5764 through the cache from block 2.
TEST(CachedReader, BulkReadMovesWholeBlocksPastTheCache)
{
    std::vector<uint8_t> bytes = CountingBytes(30000);
    RecordingReadCacher cacher(bytes, 7168);
    CachedReader reader;
    reader.InitRead(cacher, 0, 30000);
    reader.Skip(100);
    std::vector<uint8_t> out(20000);
    reader.Read(out.data(), out.size());

    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 100, bytes.begin() + 20100), out);
    ASSERT_EQ(1u, cacher.directReads.size());
    // The pair is position and size. Both are 7168, because block 1 starts one block length into
    // the source.
    EXPECT_EQ(7168u, cacher.directReads[0].first);
    EXPECT_EQ(7168u, cacher.directReads[0].second);
    // Block 1 does not appear among the locks, which shows that its bytes went to the output
    // without passing through the cache.
    EXPECT_EQ(std::vector<int>({0, 2}), cacher.locks);
    EXPECT_EQ(20100u, reader.GetPosition());
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, Align4ReadMovesToTheNextMultipleOfFour)
{
    struct Case
    {
        size_t from;
        size_t to;
    };
    // A position that is already a multiple of four stays where it is; 5, 6 and 7 all go up to 8.
    const Case cases[] = {{5, 8}, {8, 8}, {6, 8}, {7, 8}, {9, 12}};
    std::vector<uint8_t> bytes = CountingBytes(64);
    for (const Case& c : cases)
    {
        RecordingReadCacher cacher(bytes, 16);
        CachedReader reader;
        reader.InitRead(cacher, 0, 64);
        reader.Skip(c.from);
        reader.Align4Read();
        EXPECT_EQ(c.to, reader.GetPosition()) << "from " << c.from;
    }
}

TEST(CachedReader, ReadPastTheRangeLogsOnceAndYieldsZerosFromThenOn)
{
    LogCapture log;
    std::vector<uint8_t> bytes = CountingBytes(64);
    RecordingReadCacher cacher(bytes, 16);
    CachedReader reader;
    // The source holds 64 bytes but the range only 8, so the limit tested here is the range and
    // not the end of the data.
    reader.InitRead(cacher, 0, 8);
    uint64_t inside = 0;
    // This read ends exactly at the end of the range, which is still allowed.
    reader.Read(inside);
    EXPECT_NE(0u, inside);

    // Preset to a nonzero value, so that a zero afterwards proves the reader wrote it.
    uint8_t past = 0xFF;
    reader.Read(past);
    EXPECT_EQ(0u, past);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(1u, CountErrors(log, kCorrupted));

    // Later reads of bytes the source does hold still yield zeros, silently.
    reader.SetPosition(0);
    uint32_t again = 0xFFFFFFFF;
    reader.Read(again);
    EXPECT_EQ(0u, again);
    EXPECT_EQ(1u, log.Errors().size());

    // A new reader over the same source works normally, and so does this one
    // bound to a range again; a failure there is reported again.
    CachedReader fresh;
    fresh.InitRead(cacher, 0, 8);
    uint32_t first = 0;
    fresh.Read(first);
    EXPECT_EQ(Word(bytes, 0), first);
    EXPECT_FALSE(fresh.IsOutOfBounds());
    reader.InitRead(cacher, 8, 8);
    uint32_t next = 0;
    reader.Read(next);
    EXPECT_EQ(Word(bytes, 8), next);
    EXPECT_FALSE(reader.IsOutOfBounds());
    // The new range is [8, 16) and the word before took 8 to 11. Only 4 bytes are left for this
    // 8-byte read, so it crosses the end.
    uint64_t across = 0;
    reader.Read(across);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(2u, CountErrors(log, kCorrupted));
}

// The range ends inside a block whose bytes the source holds: the fast path must
// not hand them out, whichever lock made the block current.
TEST(CachedReader, BytesBeyondTheRangeInALaterBlockAreNotRead)
{
    LogCapture log;
    std::vector<uint8_t> bytes = CountingBytes(64);
    RecordingReadCacher cacher(bytes, 16);
    CachedReader reader;
    reader.InitRead(cacher, 20, 20);
    // From 20 this leads to 36, in block 2, which spans 32 to 47. The next word ends at 40 with
    // the range; bytes 40 to 47 sit in the locked block but must not be given out.
    reader.Skip(16);
    uint32_t last = 0;
    reader.Read(last);
    EXPECT_EQ(Word(bytes, 36), last);
    EXPECT_FALSE(reader.IsOutOfBounds());
    uint32_t beyond = 0xFFFFFFFF;
    reader.Read(beyond);
    EXPECT_EQ(0u, beyond);
    EXPECT_TRUE(reader.IsOutOfBounds());
}

// Every way out of the range [8, 40) of a 64-byte source: one message, the
// out-of-bounds state, and zeros afterwards.
TEST(CachedReader, LeavingTheRangeAnyWayIsReportedOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(CachedReader&)> leave;
    };
    // The reader starts at 8. Skip(30) leads to 38, which leaves 2 bytes for an 8-byte scalar, and
    // Skip(33) to 41, one past the end. Skip(SIZE_MAX - 2) would wrap round to 5. A count of
    // 0x100000000 cut to 32 bits would be 0, and UINT64_MAX added to position 8 would wrap to 7.
    // Aligning from 38 leads to 40, where no byte is left to read.
    const Case cases[] = {
        {"scalar past the end", [](CachedReader& r) { r.Skip(30); uint64_t v; r.Read(v); }},
        {"bulk past the end", [](CachedReader& r) { std::vector<uint8_t> v(40); r.Read(v.data(), v.size()); }},
        {"bulk past the source", [](CachedReader& r) { std::vector<uint8_t> v(100); r.Read(v.data(), v.size()); }},
        {"skip past the end", [](CachedReader& r) { r.Skip(33); }},
        {"skip by a wrapping amount", [](CachedReader& r) { r.Skip(SIZE_MAX - 2); }},
        {"position before the start", [](CachedReader& r) { r.SetPosition(4); }},
        {"position past the end", [](CachedReader& r) { r.SetPosition(41); }},
        {"count beyond the data", [](CachedReader& r) { EXPECT_FALSE(r.CheckReadRange(33)); }},
        {"count that would wrap 32 bits", [](CachedReader& r) { EXPECT_FALSE(r.CheckReadRange(0x100000000ull)); }},
        {"count that would wrap 64 bits", [](CachedReader& r) { EXPECT_FALSE(r.CheckReadRange(UINT64_MAX)); }},
        {"read after aligning to the end", [](CachedReader& r) { r.Skip(30); r.Align4Read(); uint8_t v; r.Read(v); }},
    };
    std::vector<uint8_t> bytes = CountingBytes(64);
    for (const Case& c : cases)
    {
        // Log, source and reader are new for each case, because the out-of-bounds state and the
        // recorded errors would carry over to the next one.
        LogCapture log;
        RecordingReadCacher cacher(bytes, 16);
        CachedReader reader;
        reader.InitRead(cacher, 8, 32);
        c.leave(reader);
        EXPECT_TRUE(reader.IsOutOfBounds()) << c.name;
        EXPECT_EQ(1u, CountErrors(log, kCorrupted)) << c.name;
        // Together with the count above, this rules out a second error with any other text.
        EXPECT_EQ(1u, log.Errors().size()) << c.name;
    }
}

TEST(CachedReader, RangeAtTheEndOfTheAddressSpaceDoesNotWrap)
{
    LogCapture log;
    std::vector<uint8_t> bytes = CountingBytes(64);
    RecordingReadCacher cacher(bytes, 16);
    struct Case
    {
        size_t position;
        size_t size;
    };
    // 32-bit sums of these wrap to small numbers inside the source.
    const Case cases[] = {{0xFFFFFFF0u, 0x20}, {16, 0xFFFFFFF8u}, {SIZE_MAX - 4, 16}};
    for (const Case& c : cases)
    {
        CachedReader reader;
        reader.InitRead(cacher, c.position, c.size);
        uint32_t value = 0xFFFFFFFF;
        reader.Read(value);
        if (c.position < bytes.size())
        {
            EXPECT_EQ(Word(bytes, c.position), value);
            EXPECT_FALSE(reader.IsOutOfBounds());
        }
        else
        {
            EXPECT_TRUE(reader.IsOutOfBounds());
            EXPECT_EQ(0u, value);
        }
        reader.End();
    }
    // No block may stay locked, not even after a range that starts outside the source.
    EXPECT_EQ(0, cacher.lockCount);
}

TEST(CachedReader, EndReportsThePositionAndReleasesTheBlock)
{
    std::vector<uint8_t> bytes = CountingBytes(64);
    RecordingReadCacher cacher(bytes, 16);
    CachedReader reader;
    // Positions count from the start of the source, not of the range: 4 plus the 30 bytes read
    // makes the 34 that End reports.
    reader.InitRead(cacher, 4, 40);
    std::vector<uint8_t> out(30);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(1, cacher.lockCount);
    EXPECT_EQ(34u, reader.End());
    EXPECT_EQ(0, cacher.lockCount);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

// A read at a position answered from the locked block alone reads what
// SetPosition then Read would; any other changes nothing, so that the caller
// can take the full path after it.
TEST(CachedReader, ReadInBlockReadsOnlyInsideTheLockedBlock)
{
    struct Case
    {
        size_t position;
        bool read;
    };
    // The range [8, 56) of 64 bytes in blocks of 16; block 0 is locked.
    const Case cases[] = {
        {8, true},              // the range's first word
        {12, true},             // ends at the block's end
        {13, false},            // straddles the block's end
        {16, false},            // the next block
        {4, false},             // inside the block, before the range
        {SIZE_MAX - 1, false},  // its end wraps past zero
    };
    std::vector<uint8_t> bytes = CountingBytes(64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        RecordingReadCacher cacher(bytes, 16);
        CachedReader reader;
        reader.InitRead(cacher, 8, 48);
        // The pattern must survive a refused read, which shows that the value is not touched.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(c.read, reader.ReadInBlock(c.position, value));
        EXPECT_EQ(c.read ? Word(bytes, c.position) : 0xDEADBEEF, value);
        // An accepted read moves past its word, so one at 12 ends at 16. A refused one leaves the
        // reader at 8, the start of the range.
        EXPECT_EQ(c.read ? c.position + 4 : 8, reader.GetPosition());
        // The lock list stays the same in every case, even for position 16, where a normal read
        // would lock block 1.
        EXPECT_EQ(std::vector<int>({0}), cacher.locks);
        EXPECT_FALSE(reader.IsOutOfBounds());
    }
}

// Keeps a 16-byte stream and a 64-byte image in separate buffers, so a pointer into m_Bytes can
// only have come from the image.
class ResourceImageFetch : public ::testing::Test
{
protected:
    ResourceImageFetch() : m_Bytes(CountingBytes(64)), m_Cacher(CountingBytes(16), 16), m_Image(m_Bytes.data(), 64, "") {}

    // Binds the reader first, then hands over the group and picks the slot. A null image makes the
    // chosen slot an empty one.
    void Activate(ResourceImage* image)
    {
        ResourceImageGroup group;
        group.resourceImages[kResourceImageRes] = image;
        m_Reader.InitRead(m_Cacher, 0, 16);
        m_Reader.InitResourceImages(group);
        m_Reader.SetActiveResourceImage(kResourceImageRes);
    }

    // Must stay declared before m_Image: members are initialised in declaration order, and the
    // image is built from this vector's data pointer.
    std::vector<uint8_t> m_Bytes;
    RecordingReadCacher m_Cacher;
    ResourceImage m_Image;
    CachedReader m_Reader;
};

TEST_F(ResourceImageFetch, AnswersTheBytesInsideTheImage)
{
    Activate(&m_Image);
    // The answer is an address inside the image's own memory, not a copy, so it lasts only as long
    // as that memory.
    EXPECT_EQ(m_Bytes.data() + 8, m_Reader.FetchResourceImageData(8, 16));
    // A stretch of no bytes at the very end is accepted. One that starts at 65 is refused, even
    // when it is empty.
    EXPECT_EQ(m_Bytes.data() + 64, m_Reader.FetchResourceImageData(64, 0));
    EXPECT_EQ(m_Bytes.data(), m_Reader.FetchResourceImageData(0, 64));
    EXPECT_FALSE(m_Reader.IsOutOfBounds());
}

TEST_F(ResourceImageFetch, RefusesStretchesOutsideTheImage)
{
    struct Case
    {
        uint32_t offset;
        uint64_t size;
    };
    // 60 + 8 is 68 and exceeds 64. In 32 bits, 0xFFFFFFFF + 2 would wrap to 1, and 0xFFFFFFFFF
    // would be cut to 0xFFFFFFFF, which added to 8 gives 7; the check has to work in 64 bits to
    // refuse them.
    const Case cases[] = {{60, 8}, {65, 0}, {0xFFFFFFFFu, 2}, {8, 0xFFFFFFFFFull}, {0, 65}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // A refused fetch puts its reader out of bounds, so each case uses one of its own.
        CachedReader reader;
        ResourceImageGroup group;
        group.resourceImages[kResourceImageResG] = &m_Image;
        reader.InitRead(m_Cacher, 0, 16);
        reader.InitResourceImages(group);
        reader.SetActiveResourceImage(kResourceImageResG);
        EXPECT_EQ(nullptr, reader.FetchResourceImageData(c.offset, c.size)) << c.offset << "+" << c.size;
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(1u, CountErrors(log, kCorrupted));
    }
}

TEST_F(ResourceImageFetch, WithoutAnImageInMemoryLogsAndAnswersNull)
{
    // This image has a path but no bytes in memory. A fetch must treat it like an empty slot,
    // since there is no address to give.
    ResourceImage streamed(nullptr, 0, "archive:/CAB-1/CAB-1.resS");
    ResourceImage* cases[] = {nullptr, &streamed};
    for (ResourceImage* image : cases)
    {
        LogCapture log;
        Activate(image);
        EXPECT_EQ(nullptr, m_Reader.FetchResourceImageData(0, 4));
        EXPECT_TRUE(log.Contains("Resource image for 'test.assets' couldn't be loaded!"));
    }
}

TEST_F(ResourceImageFetch, StreamingInfoNamesTheActiveImage)
{
    ResourceImage streamed(nullptr, 0, "level0.resS");
    Activate(&streamed);
    StreamingInfo info;
    // Needs no bytes in memory: offset and size are passed on as given, and the path comes from
    // the active image.
    m_Reader.GetStreamingInfo(128, 4096, info);
    EXPECT_EQ(128u, info.offset);
    EXPECT_EQ(4096u, info.size);
    EXPECT_EQ("level0.resS", info.path);
    m_Reader.ClearActiveResourceImage();
    // `info` still holds the earlier path, so the call has to overwrite it with an empty one.
    m_Reader.GetStreamingInfo(0, 0, info);
    EXPECT_EQ("", info.path);
}

TEST(CacheReaderBase, AddressOfMemoryIsNotSupportedByDefault)
{
    LogCapture log;
    // The test cacher gets the base class's answer here, which is null together with a logged
    // message.
    RecordingReadCacher cacher(CountingBytes(4), 4);
    EXPECT_EQ(nullptr, cacher.GetAddressOfMemory());
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}

TEST(ReadFileCache, CopiesAStretchSpanningSeveralBlocks)
{
    std::vector<uint8_t> bytes = CountingBytes(100);
    RecordingReadCacher cacher(bytes, 16);
    std::vector<uint8_t> out(50);
    // Bytes 10 to 59 touch four blocks: 6 bytes of block 0, all of blocks 1 and 2, and 12 bytes of
    // block 3.
    ReadFileCache(cacher, out.data(), 10, 50);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 60), out);
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), cacher.locks);
    // Every block locked for the copy has been released again.
    EXPECT_EQ(0, cacher.lockCount);
}
