// The web stream header: what parses, what needs more bytes, what is final; the
// header's codec functions.
#include <gtest/gtest.h>

#include "Runtime/Files/WebStreams/VezodWebStreamHeader.h"
#include "Tests/Files/WebStreams/WebStreamTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
int ParseBytes(const Bytes& bytes, VezodWebStreamHeader* parsed = nullptr)
{
    VezodWebStreamHeader header;
    int result = ParseStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
    if (parsed)
        *parsed = header;
    return result;
}

// A header by hand: the fields in stored order.
Bytes HeaderBytes(const char* signature, uint32_t version, uint32_t levelsNeeded, uint32_t levelCount, uint32_t headerSize, bool trailing)
{
    ByteWriter w;
    w.Str(signature).U32(version).Str("5.x.x").Str("5.2.0v3").U32(7).U32(headerSize).U32(levelsNeeded).U32(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
        w.U32(100 * (i + 1)).U32(200 * (i + 1));
    // The optional fields follow the levels in this order: the file size from version 2, then the
    // trailing value, which the caller switches on itself so that a version 3 header can be built
    // without it.
    if (version >= 2)
        w.U32(4321);
    if (trailing)
        w.U32(0);
    return w.bytes;
}
}  // namespace

TEST(VezodWebStreamHeaderTest, StoredFieldsOfEachVersion)
{
    for (uint32_t version : {1u, 2u, 3u})
    {
        Bytes bytes = HeaderBytes("VezodRaw", version, 1, 2, 0, version >= 3);
        ByteWriter patch;
        patch.bytes = bytes;
        // The header size is known only once the header is built, so it is written afterwards at
        // offset 31: 8 + 1 for the signature and its zero byte, 4 for the version, 6 and 8 for the
        // two texts with their zero bytes, 4 for the reserved value.
        patch.PatchU32(8 + 1 + 4 + 6 + 8 + 4, uint32_t(bytes.size()));
        VezodWebStreamHeader header;
        ASSERT_EQ(kStreamHeaderParsed, ParseBytes(patch.bytes, &header)) << version;
        EXPECT_TRUE(header.valid);
        EXPECT_FALSE(header.compressed);
        EXPECT_EQ(version, header.streamVersion);
        EXPECT_EQ("5.x.x", header.engineVersion);
        EXPECT_EQ("5.2.0v3", header.engineRevision);
        EXPECT_EQ(7u, header.reserved);
        EXPECT_EQ(bytes.size(), header.headerSize);
        EXPECT_EQ(1u, header.levelsNeeded);
        ASSERT_EQ(2u, header.levels.size());
        // The level at index 1 was written as 100 * 2 and 200 * 2, so this checks the order of the
        // levels and the order within a pair.
        EXPECT_EQ(std::make_pair(200u, 400u), header.levels[1]);
        // Version 1 records no file size and nothing follows the levels.
        EXPECT_EQ(version >= 2 ? 4321u : 0u, header.completeFileSize);
    }
    Bytes compressed = HeaderBytes("VezodWeb", 2, 0, 0, 0, false);
    VezodWebStreamHeader header;
    EXPECT_EQ(kStreamHeaderParsed, ParseBytes(compressed, &header));
    EXPECT_TRUE(header.compressed);
}

TEST(VezodWebStreamHeaderTest, IncompleteInvalidAndFinalAnswers)
{
    // Captures for the whole test: the check at the end shows that none of these answers, not even
    // the invalid ones, logs an error.
    LogCapture log;
    struct Case
    {
        const char* what;
        Bytes bytes;
        int result;
    };
    // Four bytes short of a version 3 header. More of the download can supply them, so the answer
    // must not be final.
    Bytes noTrailing = HeaderBytes("VezodRaw", 3, 1, 1, 0, false);
    const Case cases[] = {
        {"signature alone", Bytes{'V', 'e', 'z', 'o', 'd', 'R', 'a', 'w', 0}, kStreamHeaderNeedsMoreBytes},
        {"a prefix of a signature", Bytes{'V', 'e', 'z'}, kStreamHeaderNeedsMoreBytes},
        {"nothing", Bytes(), kStreamHeaderNeedsMoreBytes},
        {"another text, ended", Bytes{'U', 'n', 'i', 'F', 'S', 0, 1, 2, 3}, kStreamHeaderInvalid},
        {"another text, not ended", Bytes{'<', 'h', 't', 'm', 'l', '>'}, kStreamHeaderInvalid},
        {"a signature running on", Bytes{'V', 'e', 'z', 'o', 'd', 'R', 'a', 'w', 'X', 0}, kStreamHeaderInvalid},
        {"more levels needed than listed", HeaderBytes("VezodRaw", 2, 3, 2, 0, false), kStreamHeaderInvalid},
        {"version 3 without its trailing value", noTrailing, kStreamHeaderNeedsMoreBytes},
        {"a header larger than the bytes", HeaderBytes("VezodRaw", 2, 0, 0, 5000, false), kStreamHeaderNeedsMoreBytes},
        {"a level count no bytes back", HeaderBytes("VezodRaw", 1, 0, 0, 0, false), kStreamHeaderParsed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, ParseBytes(c.bytes)) << c.what;

    // A count of four billion levels with nothing behind it allocates nothing.
    ByteWriter hostile;
    // The fields take 33 bytes and the zeros 16, together 49, which is more than the stored header
    // size of 40. What is lacking is the level list: 16 bytes hold two levels of eight bytes, not
    // 0xFFFFFFFF of them.
    hostile.Str("VezodWeb").U32(2).Str("a").Str("b").U32(0).U32(40).U32(0).U32(0xFFFFFFFFu);
    hostile.Raw(Bytes(16, 0));
    EXPECT_EQ(kStreamHeaderNeedsMoreBytes, ParseBytes(hostile.bytes));
    EXPECT_TRUE(log.Errors().empty());
}

TEST(VezodWebStreamHeaderTest, EveryTruncationOfAHeaderNeedsMoreBytes)
{
    Bytes stream = RawTestStream({{"CAB-1", Bytes(10, 'x')}});
    VezodWebStreamHeader whole;
    ASSERT_EQ(kStreamHeaderParsed, ParseBytes(stream, &whole));
    // Stops before headerSize, where the header is whole. A shorter cut answered as invalid would
    // condemn a download that has merely just begun.
    for (size_t length = 0; length < whole.headerSize; ++length)
    {
        Bytes cut(stream.begin(), stream.begin() + length);
        EXPECT_EQ(kStreamHeaderNeedsMoreBytes, ParseBytes(cut)) << length;
    }
}

TEST(VezodWebStreamHeaderTest, StreamVersionsFromFourAreRefusedWithAnError)
{
    // 4 is the first refused version, and 0xFFFFFFFF shows that a value with its top bit set is
    // not taken for a negative, and so smaller, version.
    for (uint32_t version : {4u, 5u, 0xFFFFFFFFu})
    {
        LogCapture log;
        EXPECT_EQ(kStreamHeaderInvalid, ParseBytes(HeaderBytes("VezodWeb", version, 0, 0, 0, true))) << version;
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_NE(std::string::npos, log.Errors()[0].find("is not supported for streamed downloads"));
    }
}

TEST(VezodWebStreamHeaderTest, CodecFunctions)
{
    using namespace VezodWebStream_Static;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteString(bytes, "abc");
    WriteBigEndian(bytes, 0x01020304u);
    // Three letters, a zero byte and a four-byte number make 8. The number's highest byte, 1,
    // comes first, at index 4.
    ASSERT_EQ(8u, bytes.size());
    EXPECT_EQ(0, bytes[3]);
    EXPECT_EQ(1, bytes[4]);

    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    std::string text;
    uint32_t value = 0;
    EXPECT_TRUE(ReadString(cursor, end, text));
    EXPECT_EQ("abc", text);
    EXPECT_TRUE(ReadBigEndian(cursor, end, value));
    EXPECT_EQ(0x01020304u, value);
    EXPECT_FALSE(ReadBigEndian(cursor, end, value));
    EXPECT_FALSE(ReadString(cursor, end, text));
    // No zero byte before the end: the cursor stays.
    const uint8_t open[] = {'a', 'b'};
    const uint8_t* at = open;
    EXPECT_FALSE(ReadString(at, open + 2, text));
    EXPECT_EQ(open, at);
    const uint8_t three[] = {1, 2, 3};
    // A number needs four bytes. Three are refused and the cursor stays, so the same read can be
    // repeated once more bytes are there.
    at = three;
    EXPECT_FALSE(ReadBigEndian(at, three + 3, value));
    EXPECT_EQ(three, at);
}
