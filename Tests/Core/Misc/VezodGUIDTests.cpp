/*
 * Checks the text form of VezodGUID in both directions, its text ordering and the random GUIDs
 * made by Init. The text has 32 hex digits, eight per word, with each word's lowest nibble first,
 * and unreadable text parses to an invalid GUID.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Core/Misc/VezodGUID.h"

TEST(VezodGUID, TextIsEachWordLowestNibbleFirst)
{
    VezodGUID one(1, 0, 0, 0);
    EXPECT_EQ(GUIDToString(one), "1" + std::string(31, '0'));
    EXPECT_EQ(StringToGUID(GUIDToString(one)), one);

    // 0x12345678 is written as "87654321" and 0x9ABCDEF0 as "0fedcba9"; the words themselves keep
    // their order.
    VezodGUID words(0x12345678, 0x9ABCDEF0, 0, 0xFFFFFFFF);
    EXPECT_EQ(GUIDToString(words), "876543210fedcba900000000ffffffff");
    EXPECT_EQ(StringToGUID("876543210FEDCBA900000000FFFFFFFF"), words) << "upper case digits read";

    // The extra element is a marker that a written terminator would overwrite.
    char raw[33];
    raw[32] = '#';
    GUIDToString(words, raw);
    EXPECT_EQ(raw[32], '#') << "exactly 32 characters, no terminator";
}

TEST(VezodGUID, MalformedTextGivesTheZeroGuid)
{
    // The cases are one character short, one too long, a non-hex digit first and last, and empty
    // text.
    const std::string valid = "876543210fedcba900000000ffffffff";
    const std::string cases[] = {
        valid.substr(0, 31),
        valid + "0",
        "g" + valid.substr(1),
        valid.substr(0, 31) + " ",
        "",
    };
    for (const std::string& text : cases)
    {
        VezodGUID guid = StringToGUID(text);
        EXPECT_FALSE(guid.IsValid()) << "'" << text << "'";
    }
}

TEST(VezodGUID, TextOrderComparesCharacters)
{
    VezodGUID a(0x10, 0, 0, 0);  // "01000000..."
    VezodGUID b(0x01, 0, 0, 0);  // "10000000..."
    EXPECT_TRUE(CompareGUIDStringLess(a, b)) << "a is the larger number but its text orders first";
    EXPECT_FALSE(CompareGUIDStringLess(b, a));
    EXPECT_FALSE(CompareGUIDStringLess(a, a));
}

TEST(VezodGUID, InitMakesRandomVersionFourGuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        VezodGUID guid;
        guid.Init();
        ASSERT_TRUE(guid.IsValid());
        // The UUID's 16 bytes in order: byte 6 holds the version, byte 8 the variant.
        EXPECT_EQ((guid.data[1] >> 20) & 0xF, 4u);
        // The top two bits of byte 8 must be 10, so the masked value is 0x80.
        EXPECT_EQ(guid.data[2] & 0xC0, 0x80u);
        seen.insert(GUIDToString(guid));
    }
    EXPECT_EQ(seen.size(), 100u);
}
