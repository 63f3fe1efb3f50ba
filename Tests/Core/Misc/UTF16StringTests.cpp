/*
 * Exercises how UTF16String gets, copies, borrows and gives up its units, with the owns flag
 * telling whether the units belong to the string. Conversion from UTF-8 and copying give owned
 * units, BorrowString points at the caller's, and the takeover function adopts a block allocated
 * beforehand. An empty result has a null text and length 0.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Strings/UTF16String.h"

TEST(UTF16String, FromUtf8OwnsOneUnitPerSequence)
{
    // Seven bytes in three sequences of 1, 2 and 4 bytes become three units; the four-byte one
    // turns into the replacement unit 0xFFFD.
    UTF16String text("h\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_TRUE(text.owns);
    ASSERT_EQ(text.length, 3);
    EXPECT_EQ(text.text[0], 'h');
    EXPECT_EQ(text.text[1], 0xE9);
    EXPECT_EQ(text.text[2], 0xFFFD);

    UTF16String empty("");
    EXPECT_EQ(empty.text, nullptr);
    EXPECT_EQ(empty.length, 0);
    EXPECT_FALSE(empty.owns);
    UTF16String null(nullptr);
    EXPECT_EQ(null.text, nullptr);

    // One illegal sequence empties the whole string: the leading "ok" is not kept.
    UTF16String illegal("ok\xC0\x80");
    EXPECT_EQ(illegal.length, 0);

    UTF16String fresh;
    EXPECT_TRUE(fresh.InitFromCharPointer("abc"));
    EXPECT_EQ(fresh.length, 3);
    UTF16String fresh2;
    EXPECT_FALSE(fresh2.InitFromCharPointer(""));
    UTF16String fresh3;
    EXPECT_FALSE(fresh3.InitFromCharPointer("\xED\xA0\x80"));
}

TEST(UTF16String, CopiesOwnAndBorrowsDoNot)
{
    UTF16String original("copy me");
    UTF16String copy(original);
    ASSERT_TRUE(copy.owns);
    EXPECT_NE(copy.text, original.text);
    EXPECT_EQ(copy.length, 7);
    // 14 bytes are the 7 units of two bytes each.
    EXPECT_EQ(memcmp(copy.text, original.text, 14), 0);

    const UTF16 managed[] = {'m', 'o', 'n', 'o'};
    UTF16String borrowed;
    borrowed.BorrowString(managed, 4);
    EXPECT_FALSE(borrowed.owns);
    EXPECT_EQ(borrowed.text, managed);
    EXPECT_EQ(borrowed.length, 4);

    // A copy of a borrowed string owns its units, so it outlives the source.
    UTF16String kept(borrowed);
    EXPECT_TRUE(kept.owns);
    EXPECT_NE(kept.text, managed);

    copy.BorrowString(nullptr, 0);
    EXPECT_EQ(copy.text, nullptr);
    EXPECT_EQ(copy.length, 0);

    kept = kept;  // self-assignment keeps the text
    EXPECT_EQ(kept.length, 4);
    EXPECT_EQ(kept.text[3], 'o');
    kept.CopyString(UTF16String());
    EXPECT_EQ(kept.text, nullptr);
}

TEST(UTF16String, TakesOverPreallocatedUnits)
{
    // The size is in bytes, while the takeover below counts units.
    UTF16* units = AllocateUTF16Memory(3 * sizeof(UTF16));
    ASSERT_NE(units, nullptr);
    units[0] = 'x';
    units[1] = 'y';
    units[2] = 'z';
    UTF16String text("previous");
    UTF16String_TakeOverPreAllocatedUTF16Bytes(&text, units, 3);
    EXPECT_EQ(text.text, units);
    EXPECT_EQ(text.length, 3);
    EXPECT_TRUE(text.owns);

    // Converting into a string that already holds units replaces them, and empty input leaves it
    // null.
    UTF8ToUTF16String("new", text);
    EXPECT_EQ(text.length, 3);
    EXPECT_EQ(text.text[0], 'n');
    EXPECT_TRUE(text.owns);
    UTF8ToUTF16String("", text);
    EXPECT_EQ(text.text, nullptr);
    EXPECT_EQ(text.length, 0);
}
