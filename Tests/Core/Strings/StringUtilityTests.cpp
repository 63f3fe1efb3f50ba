/*
 * Checks the string helpers against literal results: byte order and ASCII case folding in
 * compares, number and hex text, joining, trimming, splitting, newline escapes, packed versions
 * and platform strings. Where a function has many edge cases, a table of inputs and expected
 * results is run through one loop, often with the input streamed into the failure message to
 * identify the row. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/Strings/StringUtility.h"

namespace
{
// Reduces a compare result to -1, 0 or 1, so the size of a difference does not matter: -7 gives 0
// - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StringCompare, CaseFoldingIsAsciiOnly)
{
    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    EXPECT_EQ(StrICmp("Hello World", "hELLO wORLD"), 0);
    // Bytes of 128 and above equal only themselves: 0xC4 ("Ä" in Latin-1) is not
    // folded onto 0xE4 ("ä"), as a locale-aware compare would do.
    EXPECT_NE(StrICmp("\xC4", "\xE4"), 0);
    EXPECT_EQ(StrICmp("\xC4", "\xC4"), 0);
    // '[' (91) lies right after 'Z': it must not be folded.
    EXPECT_NE(StrICmp("[", "{"), 0);
}

TEST(StringCompare, DifferencesAreUnsignedBytes)
{
    EXPECT_LT(StrCmp("a", "b"), 0);
    EXPECT_GT(StrCmp("b", "a"), 0);
    EXPECT_EQ(StrCmp("same", "same"), 0);
    // A high byte compares above ASCII (a signed char compare would say below).
    EXPECT_GT(StrCmp("\xE4", "a"), 0);
    // 0xE4 is 228 as an unsigned byte but -28 as a signed one, and 'A' is 65, or 97 once folded:
    // only the unsigned view gives a positive result.
    EXPECT_GT(StrICmp("\xE4", "A"), 0);
    // A shorter text orders first.
    EXPECT_LT(StrCmp("ab", "abc"), 0);
    EXPECT_GT(StrCmp("abc", "ab"), 0);
}

TEST(StringCompare, StrNICmpStopsAfterN)
{
    EXPECT_EQ(StrNICmp("ABCdef", "abcXYZ", 3), 0);
    // The fourth characters, 'd' and 'X', are the first that differ, so raising n from 3 to 4
    // flips the result.
    EXPECT_NE(StrNICmp("ABCdef", "abcXYZ", 4), 0);
    EXPECT_EQ(StrNICmp("ab", "AB", 10), 0);  // both end early and agree
    // The third character decides: the terminator of "ab" (0) is below 'c', although n would allow
    // ten characters.
    EXPECT_LT(Sign(StrNICmp("ab", "ABc", 10)), 0);
    EXPECT_EQ(StrNICmp("x", "y", 0), 0);
}

TEST(StringCompare, PrefixesAndSuffixes)
{
    EXPECT_TRUE(BeginsWith("Library/Logs", "Library"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_FALSE(BeginsWith("library", "Library"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("library/x", "LIBRARY"));

    // The lengths are arguments, so they have to be kept in step with the literals when a text is
    // changed.
    EXPECT_TRUE(EndsWith("file.so", 7, ".so", 3));
    EXPECT_FALSE(EndsWith("so", 2, ".so", 3));  // suffix longer than the text
    EXPECT_TRUE(EndsWith("abc", 3, "", 0));
    EXPECT_FALSE(EndsWith("FILE.SO", 7, ".so", 3));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.SO", 7, ".so", 3));
    EXPECT_FALSE(EndsWithCaseInsensitive("so", 2, ".so", 3));
}

TEST(StringNumberText, Conversions)
{
    // 2147483648 does not fit an int, so the lowest int is written as a subtraction that keeps the
    // argument's type int.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(UnsignedIntToString(4294967295u), "4294967295");
    EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(UnsignedInt64ToString(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(DoubleToString(1.5), "1.500000");
}

TEST(StringNumberText, FloatSpecialValuesIgnoreTheFormat)
{
    EXPECT_EQ(FloatToString(INFINITY, "%.2f"), "Infinity");
    EXPECT_EQ(FloatToString(-INFINITY, "%.2f"), "-Infinity");
    EXPECT_EQ(FloatToString(NAN, "%.2f"), "NaN");
    EXPECT_EQ(FloatToString(0.25f, "%.2f"), "0.25");
    EXPECT_EQ(FloatToString(0.1f, "%.9f"), "0.100000001");  // promoted to double, not re-rounded
}

TEST(StringNumberText, FloatIsCutAt254Characters)
{
    // 3.0e38 needs only 41 characters with one decimal. The zero-padded width of 300 is what
    // pushes the text past the limit.
    std::string text = FloatToString(3.0e38f, "%0300.1f");
    EXPECT_EQ(text.size(), 254u);
}

TEST(StringNumberText, StringToIntegers)
{
    EXPECT_EQ(StringToInt("  -42xyz"), -42);
    // Text without leading digits gives 0, so the result alone cannot tell it from "0".
    EXPECT_EQ(StringToInt("abc"), 0);
    EXPECT_EQ(StringToInt(std::string("+17")), 17);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(StringToUInt64("12 monkeys"), 12u);
}

struct SimpleFloatCase
{
    const char* text;
    float value;
    // Number of characters the parse has to consume, counting the sign and the '.'.
    int used;
};

TEST(StringNumberText, SimpleStringToFloat)
{
    // A '.' is accepted only after a sign or a digit: ".5" consumes nothing and gives 0, while
    // "+.5" consumes three characters and gives 0.5.
    const SimpleFloatCase cases[] = {
        {"-1.25", -1.25f, 5},
        {"1e5", 1.0f, 1},       // no exponent
        {"+", 0.0f, 1},         // the sign is consumed
        {"", 0.0f, 0},
        {" 5", 0.0f, 0},        // no white-space skipping
        {".5", 0.0f, 0},        // neither sign nor digit first
        {"3.", 3.0f, 2},        // the '.' counts even without digits after it
        {"+.5", 0.5f, 3},
        {"12.375abc", 12.375f, 6},
        {"007", 7.0f, 3},
    };
    for (const SimpleFloatCase& c : cases)
    {
        // No row expects -1, so a call that leaves the count unwritten fails even where 0 is
        // expected.
        int used = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("2.5"), 2.5f);  // used is optional
}

TEST(StringNumberText, IsStringNumber)
{
    // A number has at most one sign, in front, at most one separator ('.' or ',') and at least one
    // digit on either side of it. "1,2.3" fails because the two separators count together.
    const char* numbers[] = {"-12.5", "12,5", "+1", "7", "0.", ".5", "-,5"};
    const char* others[] = {"1.2.3", "1-2", "", "-", "+", ".", "1,2.3", "1 2", "1e5", "--1"};
    for (const char* text : numbers)
    {
        EXPECT_TRUE(IsStringNumber(text)) << text;
        EXPECT_TRUE(IsStringNumber(std::string(text))) << text;
    }
    for (const char* text : others)
    {
        EXPECT_FALSE(IsStringNumber(text)) << text;
        EXPECT_FALSE(IsStringNumber(std::string(text))) << text;
    }
    // The string form sees an embedded NUL as a character that is no digit.
    EXPECT_FALSE(IsStringNumber(std::string("12\0" "3", 4)));
}

TEST(StringHexText, RoundTripAndCase)
{
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
    EXPECT_EQ(BytesToHexString(bytes, sizeof(bytes)), "000fa5ff10");

    unsigned char back[5] = {};
    // The count is in bytes, not characters: 5 bytes take ten digits, here in mixed case.
    ASSERT_TRUE(HexStringToBytes("000FA5fF10", 5, back));
    EXPECT_EQ(memcmp(back, bytes, 5), 0);

    char raw[4] = {'x', 'x', 'x', 'x'};
    BytesToHexString(bytes + 2, 1, raw);  // no terminator written
    EXPECT_EQ(std::string(raw, 4), "a5xx");
}

TEST(StringHexText, NonHexTextIsRefused)
{
    // Each text has the two characters of one byte. "0g", "1 " and "0x" start with a valid digit,
    // so checking only the first would let them through.
    const char* bad[] = {"zz", "0g", "1 ", "-1", "0x"};
    for (const char* text : bad)
    {
        unsigned char out = 0x5a;
        EXPECT_FALSE(HexStringToBytes(text, 1, &out)) << text;
        EXPECT_EQ(out, 0x5a) << "refused text must leave the output alone: " << text;
    }
}

TEST(StringHexText, Digests)
{
    unsigned char sha1[20];
    unsigned char md5[16];
    // The largest value is 19 * 13 = 247 (0xF7), so no byte wraps and all twenty differ, which
    // exposes swapped or repeated bytes.
    for (int i = 0; i < 20; ++i)
        sha1[i] = static_cast<unsigned char>(i * 13);
    memcpy(md5, sha1, 16);
    EXPECT_EQ(SHA1ToString(sha1), "000d1a2734414e5b6875828f9ca9b6c3d0ddeaf7");
    EXPECT_EQ(MD5ToString(md5), "000d1a2734414e5b6875828f9ca9b6c3");
}

TEST(StringJoinTrimSplit, AppendAndConcat)
{
    EXPECT_EQ(Append("ab", std::string("cd")), "abcd");
    EXPECT_EQ(Append("ab", "cd"), "abcd");
    EXPECT_EQ(Append(std::string("ab"), ""), "ab");
    // The separator appears only when both sides have text.
    EXPECT_EQ(ConcatWithSeparator("", '/', "x"), "x");
    EXPECT_EQ(ConcatWithSeparator("a", '/', ""), "a");
    EXPECT_EQ(ConcatWithSeparator("a", '/', "b"), "a/b");
}

TEST(StringJoinTrimSplit, Trim)
{
    EXPECT_EQ(Trim("  ", " "), "");
    EXPECT_EQ(Trim("", " "), "");
    // The second argument is a set of characters, stripped from both ends in any mix; the space
    // between 'a' and 'b' stays.
    EXPECT_EQ(Trim(" \t a b \t", " \t"), "a b");
    EXPECT_EQ(TrimChars("xxaxx", "x"), "a");
    EXPECT_EQ(Trim("abc", ""), "abc");
}

struct SplitCase
{
    const char* text;
    // Each character is a separator by itself; ";," splits at either one.
    const char* separators;
    // 0 sets no limit. With a positive limit the last piece takes the rest of the text unsplit, so
    // 1 returns the whole text.
    int maxParts;
    std::vector<std::string> pieces;
};

TEST(StringJoinTrimSplit, Split)
{
    const SplitCase cases[] = {
        {"a,,b,", ",", 0, {"a", "b"}},
        {"a b c d", " ", 2, {"a", "b c d"}},
        {"a b c d", " ", 1, {"a b c d"}},
        {",,,", ",", 0, {}},
        {"", ",", 0, {}},
        {",a", ",", -3, {"a"}},
        {"a  b c", " ", 2, {"a", " b c"}},        // the remainder keeps its separators
        {"a;b,c;d", ";,", 0, {"a", "b", "c", "d"}},
        {"a;b,c;d", ";,", 3, {"a", "b", "c;d"}},
    };
    for (const SplitCase& c : cases)
    {
        // Split appends, so each row needs a fresh vector or it would also see the pieces of
        // earlier rows.
        std::vector<std::string> pieces;
        // One-character separators go to the char overload and longer ones to the string overload,
        // so one table covers both.
        if (strlen(c.separators) == 1)
            Split(c.text, c.separators[0], pieces, c.maxParts);
        else
            Split(c.text, c.separators, pieces, c.maxParts);
        EXPECT_EQ(pieces, c.pieces) << c.text << " / " << c.maxParts;
    }
    std::vector<std::string> kept = {"before"};
    Split("x", ',', kept);
    EXPECT_EQ(kept, (std::vector<std::string>{"before", "x"}));  // appends, never clears
}

TEST(StringNewlineEscapes, RoundTrip)
{
    // Backslashes have to be doubled too, or a literal backslash followed by 'n' would decode to a
    // newline. Here 10 characters become 17: seven of them take two each.
    const std::string original = "a\\b\r\nc\n\\\\\r";
    std::string text = original;
    EncodeStringWithNewlines(text);
    EXPECT_EQ(text, "a\\\\b\\r\\nc\\n\\\\\\\\\\r");
    DecodeStringWithNewlines(text);
    EXPECT_EQ(text, original);
}

TEST(StringNewlineEscapes, DecodeOddBackslashes)
{
    // The NUL row passes its length of 4, because a string built from the bare literal would end
    // at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\qb", "aqb"},                                   // unknown escape keeps its byte
        {"end\\", "end\\"},                                 // trailing backslash stays
        {std::string("x\\\0y", 4), std::string("x\\\0y", 4)},  // backslash before a NUL stays
        {"plain", "plain"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.first;
        DecodeStringWithNewlines(text);
        EXPECT_EQ(text, c.second);
    }
}

struct VersionCase
{
    const char* text;
    // Decimal digits are stored as hex digits: two for the major, one each for minor and patch,
    // one for the release type, three for the build. "3.1.4b2" gives 03, 1, 4, 6 (for 'b') and
    // 002. Types are a = 4, b = 6, f and R = 8, p = A, D = 2. Without a release letter the type is
    // 8 and the build 0, but empty text gives plain 0.
    uint32_t version;
};

TEST(StringNumericVersion, Table)
{
    const VersionCase cases[] = {
        {"3.1.4b2", 0x03146002u},
        {"3.1", 0x03108000u},
        {"3", 0x03008000u},
        {"4.6.9p2", 0x0469A002u},
        {"10.1", 0x10108000u},
        {"", 0u},
        {"5.0.0f1", 0x05008001u},
        {"5.0.0a12", 0x05004012u},
        {"5.0.0D123", 0x05002123u},
        {"5.0.0R4", 0x05008004u},
        {"5.0.0c1", 0x05000001u},     // unknown release letter
        {"5.", 0x05008000u},          // '.' at the end ends parsing
        {"5.2.", 0x05208000u},
        {"5b", 0x05006000u},          // release letter right after the major
        {"9.1", 0x09108000u},
        {"5.0.0f1234", 0x05008123u},  // at most three build digits
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(GetNumericVersion(c.text), c.version) << c.text;
    EXPECT_EQ(GetNumericVersion(std::string("4.6.9p2")), 0x0469A002u);
    // '9' is never taken as a second major digit: "19.1" has major 1.
    EXPECT_EQ(GetNumericVersion("19.1") >> 24, 0x01u);
}

TEST(StringNumericVersion, ReleaseTypesOrder)
{
    // The type digits rise in release order (4, 6, 8, A), so versions can be compared as plain
    // integers. The major sits highest and outranks the rest: 0x0499A009 is below 0x05008000.
    EXPECT_LT(GetNumericVersion("5.0.0a1"), GetNumericVersion("5.0.0b1"));
    EXPECT_LT(GetNumericVersion("5.0.0b1"), GetNumericVersion("5.0.0f1"));
    EXPECT_LT(GetNumericVersion("5.0.0f1"), GetNumericVersion("5.0.0p1"));
    EXPECT_LT(GetNumericVersion("4.9.9p9"), GetNumericVersion("5.0"));
}

TEST(StringPlatform, Conversions)
{
    EXPECT_EQ(StringToPlatformString(nullptr), "");
    // The bytes are "ü" and "ß" in UTF-8, two bytes each; the way there and back must keep them
    // unchanged.
    PlatformString s = StringToPlatformString("gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(PlatformStringToString(&s), "gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(PlatformStringToString(nullptr), "");
}
}
