/*
 * Checks how strings and integer arrays are laid out in a stream of 32-bit words. Writers append
 * to the array, while the reader advances a cursor that the caller keeps, so reads must follow the
 * order of the writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/StreamUtility.h"

TEST(StreamUtility, WriteStringAppendsTheTextZeroPaddedToWholeWords)
{
    struct Case
    {
        const char* text;
        size_t words;
    };
    // The word count is length / 4 + 1, which leaves room for at least one zero byte: "abcd" fills
    // one word and needs a second. Null is written like an empty string.
    const Case cases[] = {{"", 1}, {"abc", 1}, {"abcd", 2}, {"abcde", 2}, {"abcdefgh", 3}, {nullptr, 1}};
    for (const Case& c : cases)
    {
        dynamic_array<uint32_t> stream(kMemTempAlloc);
        // Existing content stays, and garbage in reused capacity must not leak into the padding.
        stream.push_back(0xFFFFFFFFu);
        stream.push_back(0xFFFFFFFFu);
        // Shrinking leaves 0xFFFFFFFF in the spare capacity, where WriteString puts its first
        // word.
        stream.resize_uninitialized(1);
        WriteString(stream, c.text);
        std::string text = c.text ? c.text : "";
        ASSERT_EQ(1 + c.words, stream.size()) << text;
        EXPECT_EQ(0xFFFFFFFFu, stream[0]);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(stream.data() + 1);
        EXPECT_EQ(0, memcmp(bytes, text.data(), text.size())) << text;
        for (size_t i = text.size(); i < c.words * 4; ++i)
            EXPECT_EQ(0, bytes[i]) << text << " byte " << i;
    }
}

TEST(StreamUtility, IntArraysRoundTripAndNonPositiveCountsDoNothing)
{
    const uint32_t values[] = {1, 0x80000000u, 42};
    dynamic_array<uint32_t> stream(kMemTempAlloc);
    WriteIntArray(stream, values, 3);
    WriteIntArray(stream, values, 0);
    WriteIntArray(stream, values, -5);
    WriteIntArray(stream, values + 2, 1);
    ASSERT_EQ(4u, stream.size());

    const uint32_t* cursor = stream.data();
    uint32_t read[4] = {7, 7, 7, 7};
    ReadIntArray(cursor, read, 0);
    ReadIntArray(cursor, read, -1);
    // A count of zero or less moves neither the cursor nor the target.
    EXPECT_EQ(stream.data(), cursor);
    EXPECT_EQ(7u, read[0]);
    ReadIntArray(cursor, read, 3);
    EXPECT_EQ(stream.data() + 3, cursor);
    ReadIntArray(cursor, read + 3, 1);
    EXPECT_EQ(stream.data() + 4, cursor);
    // The two writes of 3 and 1 values lie back to back, with no length stored between them.
    const uint32_t expected[] = {1, 0x80000000u, 42, 42};
    EXPECT_EQ(0, memcmp(expected, read, sizeof(read)));
}
