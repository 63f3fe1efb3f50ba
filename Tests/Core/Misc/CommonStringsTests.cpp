/*
 * Checks the shared buffer of common type and field names: zero-terminated strings laid end to
 * end, reached through the gLiteral pointers or looked up by content in the table. The tests
 * compare known offsets, walk the buffer from name to name, and look up copies and misses.
 * Changing the order or length of a name shifts the offsets after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Strings/CommonStrings.h"

using namespace Vezod::CommonString;

namespace
{
struct CommonOffset
{
    const char* literal;
    const char* text;
    // Distance from BufferBegin, or -1 where only the text and the place inside the buffer are
    // checked. "Array" at 49 takes six bytes with its zero, which puts "Base" at 55.
    ptrdiff_t offset;
};

// Stored type trees refer to these offsets.
const CommonOffset kOffsets[] = {
    {gLiteral_AABB, "AABB", 0},
    {gLiteral_Array, "Array", 49},
    {gLiteral_Base, "Base", 55},
    {gLiteral_int, "int", 222},
    {gLiteral_m_Name, "m_Name", 427},
    {gLiteral_string, "string", 840},
    {gLiteral_vector, "vector", 981},
    {gLiteral_m_ScriptingClassIdentifier, "m_ScriptingClassIdentifier", 1015},
    {gLiteralEmpty, "", 1042},
    {gLiteral_PPtr_Component_, "PPtr<Component>", -1},
    {gLiteral_Generic_Mono, "Generic Mono", -1},
    {gLiteral_unsigned_long_long, "unsigned long long", -1},
};
}

TEST(CommonStrings, BufferHoldsTheNamesAtTheirFileFormatOffsets)
{
    EXPECT_EQ(BufferEnd - BufferBegin, 1043);
    for (const CommonOffset& entry : kOffsets)
    {
        SCOPED_TRACE(entry.text);
        EXPECT_STREQ(entry.literal, entry.text);
        EXPECT_TRUE(IsInBuffer(entry.literal));
        if (entry.offset >= 0)
        {
            EXPECT_EQ(entry.literal - BufferBegin, entry.offset);
        }
    }
}

TEST(CommonStrings, BufferIsNinetyNineNamesThenTheEmptyString)
{
    int names = 0;
    const char* text = BufferBegin;
    // Stops at the last byte, which is the empty string's own zero.
    for (; text < BufferEnd - 1; text += strlen(text) + 1)
    {
        ASSERT_GT(strlen(text), 0u) << "empty name before the end, at offset " << (text - BufferBegin);
        ++names;
    }
    EXPECT_EQ(names, 99);
    EXPECT_EQ(text, gLiteralEmpty);
    EXPECT_EQ(*text, 0);
}

TEST(CommonStrings, TableFindsEveryBufferStringFromACopy)
{
    const CommonStringTable& table = GetCommonStringTable();
    for (const char* text = BufferBegin; text < BufferEnd; text += strlen(text) + 1)
    {
        // The copy has an address outside the buffer, so it can only be found by content; the
        // check then compares pointers, not text.
        std::string copy = text;
        EXPECT_EQ(table.FindCommonString(copy.c_str()), text) << "'" << copy << "'";
    }
}

TEST(CommonStrings, LookupMissesAndPointersIntoTheBuffer)
{
    const CommonStringTable& table = GetCommonStringTable();
    EXPECT_EQ(table.FindCommonString(nullptr), nullptr);
    EXPECT_EQ(table.FindCommonString("m_name"), nullptr);   // case matters
    EXPECT_EQ(table.FindCommonString("m_Name2"), nullptr);
    EXPECT_EQ(table.FindCommonString("Player"), nullptr);
    // A pointer into the buffer is answered as is, even one into the middle of a name.
    EXPECT_EQ(table.FindCommonString(BufferBegin + 1), BufferBegin + 1);
}

TEST(CommonStrings, HashTakesBytesAsSigned)
{
    // 0xE9 enters as -23: 0xFFFFFFE9, whose top nibble is folded back.
    EXPECT_EQ(CommonStringHash("\xE9"), 0x0FFFFF19u);
    // Each step shifts the hash left by four bits and adds the byte: 0x6D, then 0x6D0 + 0x5F =
    // 0x72F, then 0x72F0 + 0x4E = 0x733E, and so on.
    EXPECT_EQ(CommonStringHash("m_Name"), 0x07344835u);
    EXPECT_EQ(CommonStringHash(""), 0u);
}
