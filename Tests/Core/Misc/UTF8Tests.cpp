/*
 * Checks the converters between UTF-8, UTF-16 and UTF-32 and the UTF-8 validity test. Random
 * well-formed text is compared with iconv, while tables of short cases fix the places where these
 * converters deviate from it or meet malformed input. The pointer-cursor forms are run with
 * targets that are too small, and the array and string forms are checked for what they leave
 * behind on success and failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/UTF8.h"

namespace
{
typedef std::vector<UTF16> Units;

// Converts through a buffer of one unit per byte, which is enough because a sequence has at least
// one byte and yields one unit. The extra unit keeps the buffer non-empty for empty input. A count
// still at -1 is treated as no units.
Units ToUTF16(const std::string& bytes, bool& ok)
{
    Units units(bytes.size() + 1);
    int count = -1;
    ok = ConvertUTF8toUTF16(bytes.data(), (int)bytes.size(), units.data(), count);
    units.resize(count < 0 ? 0 : count);
    return units;
}

std::string ToUTF8(const Units& units, bool& ok)
{
    std::string out;
    ok = ConvertUTF16toUTF8(units.data(), (int)units.size(), out);
    return out;
}

// iconv as the oracle for well-formed text.
std::string Iconv(const char* from, const char* to, const void* data, size_t size)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, (iconv_t)-1);
    // Four output bytes per input byte cover the widest growth used here, one ASCII byte becoming
    // one UTF-32 value.
    std::string out(size * 4 + 16, '\0');
    char* in = const_cast<char*>(static_cast<const char*>(data));
    char* target = &out[0];
    size_t inLeft = size, outLeft = out.size();
    size_t result = iconv(cd, &in, &inLeft, &target, &outLeft);
    EXPECT_NE(result, (size_t)-1);
    iconv_close(cd);
    // iconv lowers outLeft by what it writes, so the difference is the length of the result.
    out.resize(out.size() - outLeft);
    return out;
}

// Encodes one code point by its size class. For 0xE9 the two-byte branch gives 0xC0 | 3 = 0xC3 and
// 0x80 | 0x29 = 0xA9. Surrogates and values above 0x10FFFF are not checked, so the caller must not
// pass them.
void AppendUTF8(std::string& text, uint32_t cp)
{
    if (cp < 0x80)
        text += (char)cp;
    else if (cp < 0x800)
    {
        text += (char)(0xC0 | (cp >> 6));
        text += (char)(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        text += (char)(0xE0 | (cp >> 12));
        text += (char)(0x80 | ((cp >> 6) & 0x3F));
        text += (char)(0x80 | (cp & 0x3F));
    }
    else
    {
        text += (char)(0xF0 | (cp >> 18));
        text += (char)(0x80 | ((cp >> 12) & 0x3F));
        text += (char)(0x80 | ((cp >> 6) & 0x3F));
        text += (char)(0x80 | (cp & 0x3F));
    }
}

// Picks one of the four UTF-8 lengths first and then a value inside it, so short sequences turn up
// as often as long ones. With bmpOnly the four-byte range falls back to the three-byte one.
uint32_t RandomCodePoint(std::mt19937& random, bool bmpOnly)
{
    for (;;)
    {
        uint32_t range = random() % 4;
        uint32_t cp = range == 0 ? random() % 0x80 : range == 1 ? 0x80 + random() % 0x780
                    : range == 2 || bmpOnly ? 0x800 + random() % 0xF800 : 0x10000 + random() % 0x100000;
        // Surrogate values are drawn again, since they are not characters and iconv would reject
        // their encoding.
        if (cp < 0xD800 || cp > 0xDFFF)
            return cp;
    }
}
}

TEST(UTF8, WellFormedBmpTextMatchesIconv)
{
    // A fixed seed repeats the same texts on each run, so a reported trial number can be
    // reproduced.
    std::mt19937 random(21);
    for (int trial = 0; trial < 200; ++trial)
    {
        std::string text;
        for (int i = random() % 60; i > 0; --i)
            AppendUTF8(text, RandomCodePoint(random, true));
        bool ok;
        Units units = ToUTF16(text, ok);
        ASSERT_TRUE(ok);
        // The units are compared as raw bytes with little-endian output, so this relies on a
        // little-endian host. Naming the byte order also keeps iconv from writing a byte order
        // mark.
        std::string expected = Iconv("UTF-8", "UTF-16LE", text.data(), text.size());
        ASSERT_EQ(units.size() * 2, expected.size());
        if (!expected.empty())
        {
            ASSERT_EQ(memcmp(units.data(), expected.data(), expected.size()), 0) << "trial " << trial;
        }

        std::string back = ToUTF8(units, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(back, text);
        EXPECT_TRUE(IsStringValidUTF8(text.data(), (int)text.size()));
    }
}

TEST(UTF8, SurrogatePairsInUtf16MatchIconv)
{
    std::mt19937 random(22);
    for (int trial = 0; trial < 200; ++trial)
    {
        std::string text;
        for (int i = random() % 40; i > 0; --i)
            AppendUTF8(text, RandomCodePoint(random, false));
        // The UTF-16 input comes from iconv, as the converter under test would lose the pairs.
        std::string utf16 = Iconv("UTF-8", "UTF-16LE", text.data(), text.size());
        Units units(utf16.size() / 2);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!units.empty())
            memcpy(units.data(), utf16.data(), utf16.size());
        bool ok;
        EXPECT_EQ(ToUTF8(units, ok), text);
        EXPECT_TRUE(ok);

        // UTF-8 to UTF-32 keeps every code point.
        dynamic_array<UTF32> utf32(kMemTempAlloc);
        ASSERT_TRUE(ConvertUTF8toUTF32(text, utf32));
        std::string expected = Iconv("UTF-8", "UTF-32LE", text.data(), text.size());
        ASSERT_EQ(utf32.size() * 4, expected.size());
        if (!expected.empty())
        {
            EXPECT_EQ(memcmp(utf32.data(), expected.data(), expected.size()), 0);
        }
        std::string again;
        EXPECT_TRUE(ConvertUTF32toUTF8(utf32, again));
        EXPECT_EQ(again, text);
    }
}

// Every UTF-8 sequence yields exactly one unit: callers size buffers by the byte count.
TEST(UTF8, DeviationsAndMalformedInput)
{
    // A failed conversion is expected to yield no units at all: "a\x80" gives an empty result, not
    // 'a'. A sequence cut off by the end of the input is no failure; "ab\xE2\x82" succeeds with
    // two units.
    struct Case
    {
        const char* name;
        std::string utf8;
        bool ok;
        Units utf16;
    } cases[] = {
        {"emoji becomes one replacement unit", "\xF0\x9F\x98\x80", true, {0xFFFD}},
        {"text around an emoji", "a\xF0\x9F\x98\x80z", true, {'a', 0xFFFD, 'z'}},
        {"surrogate by the second-byte rule", "\xED\xA0\x80", false, {}},
        {"overlong NUL", std::string("\xC0\x80", 2), false, {}},
        {"cut sequence at the end is dropped", "ab\xE2\x82", true, {'a', 'b'}},
        {"lone continuation byte", "a\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"bad trailing byte", "\xE2\x28\xA1", false, {}},
        {"empty", "", true, {}},
    };
    for (const Case& c : cases)
    {
        bool ok;
        Units units = ToUTF16(c.utf8, ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(units, c.utf16) << c.name;

        dynamic_array<UTF32> utf32(kMemTempAlloc);
        // UTF-32 conversion must accept and refuse the same inputs as UTF-16, although its output
        // differs for the emoji.
        EXPECT_EQ(ConvertUTF8toUTF32(c.utf8, utf32), c.ok) << c.name;
        if (!c.ok)
        {
            EXPECT_EQ(utf32.size(), 0u) << c.name;
        }
    }
    dynamic_array<UTF32> emoji(kMemTempAlloc);
    ASSERT_TRUE(ConvertUTF8toUTF32(std::string("\xF0\x9F\x98\x80"), emoji));
    ASSERT_EQ(emoji.size(), 1u);
    // UTF-32 keeps the code point: 0x1F << 12 plus 0x18 << 6 is 0x1F600.
    EXPECT_EQ(emoji[0], 0x1F600u);
}

TEST(UTF8, Utf16AndUtf32ToUtf8Rules)
{
    // A valid pair is joined: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600. An unpaired surrogate is
    // encoded by itself in three bytes, so 0xDC00 becomes ED B0 80. One literal is split before
    // "a" because that letter would otherwise extend the hex escape.
    struct Case
    {
        const char* name;
        Units utf16;
        std::string utf8;
    } cases[] = {
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone low surrogate", {0xDC00}, "\xED\xB0\x80"},
        {"high surrogate then a letter", {0xD83D, 'a'}, "\xED\xA0\xBD" "a"},
        {"high surrogate at the end", {'a', 0xD83D}, "a\xED\xA0\xBD"},
        {"two-byte and three-byte", {0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
    {
        bool ok;
        EXPECT_EQ(ToUTF8(c.utf16, ok), c.utf8) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }

    // The same lone surrogate that passes in the table above is refused under strict conversion.
    const UTF16 lone[] = {0xDC00};
    const UTF16* source = lone;
    UTF8 target[8];
    UTF8* cursor = target;
    EXPECT_EQ(ConvertUTF16toUTF8(&source, lone + 1, &cursor, target + 8, kStrictConversion), kSourceIllegal);
    EXPECT_EQ(source, lone) << "the cursor stays at the offending unit";

    // 0x1FFFFF is the last value that fits four bytes and is encoded although it lies above
    // U+10FFFF. From 0x200000 on the replacement character EF BF BD is written. The output takes 1
    // + 4 + 4 + 3 + 3 = 15 of the 20 bytes.
    const UTF32 values[] = {0x41, 0x10FFFF, 0x1FFFFF, 0x200000, 0xFFFFFFFF};
    char bytes[20];
    int count = 0;
    EXPECT_TRUE(ConvertUTF32toUTF8(values, 5, bytes, count));
    EXPECT_EQ(std::string(bytes, count), "A\xF4\x8F\xBF\xBF\xF7\xBF\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The cores stop at the target's end instead of writing past it.
TEST(UTF8, ConvertersNeverWritePastTheTarget)
{
    const std::string text = "h\xC3\xA9llo \xE2\x82\xAC!";
    // Rooms 0 to 7 are too small for the 8 characters, 8 fits exactly and must not report
    // exhaustion, and 9 leaves one unit unused.
    for (size_t room = 0; room <= 9; ++room)
    {
        UTF16 units[12];
        // The fill value does not occur in the converted text, so a changed unit beyond the room
        // reveals a write.
        for (UTF16& unit : units)
            unit = 0xEEEE;
        const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
        UTF16* target = units;
        ConversionResult result = ConvertUTF8toUTF16(&source, source + text.size(), &target, units + room, kLenientConversion);
        const size_t kCharacters = 8;
        EXPECT_EQ(result, room < kCharacters ? kTargetExhausted : kConversionOK) << room;
        EXPECT_EQ((size_t)(target - units), std::min(room, kCharacters));
        for (size_t i = room; i < 12; ++i)
            ASSERT_EQ(units[i], 0xEEEE) << "written past a target of " << room;

        UTF32 wide[12] = {};
        wide[room] = 0xEEEEEEEE;
        // The previous call moved the source cursor, so it has to start over.
        source = reinterpret_cast<const UTF8*>(text.data());
        UTF32* wideTarget = wide;
        ConvertUTF8toUTF32(&source, source + text.size(), &wideTarget, wide + room, kLenientConversion);
        EXPECT_EQ(wide[room], 0xEEEEEEEEu);
    }

    const UTF16 euro[] = {'a', 0x20AC};
    // The text needs 1 + 3 = 4 bytes, so each room from 0 to 3 runs out. With 1 to 3 bytes 'a' is
    // consumed and the euro sign stays unread.
    for (size_t room = 0; room < 4; ++room)
    {
        UTF8 bytes[6];
        memset(bytes, 0xEE, sizeof(bytes));
        const UTF16* source = euro;
        UTF8* target = bytes;
        ConversionResult result = ConvertUTF16toUTF8(&source, euro + 2, &target, bytes + room, kLenientConversion);
        EXPECT_EQ(result, kTargetExhausted);
        EXPECT_EQ(source, euro + (room >= 1 ? 1 : 0)) << "both cursors before the character that did not fit";
        for (size_t i = room; i < 6; ++i)
            ASSERT_EQ(bytes[i], 0xEE);
    }
}

TEST(UTF8, ValidityTest)
{
    // The validity test and the converters disagree on purpose in this table: surrogates and
    // values above U+10FFFF pass here but fail to convert, while a cut sequence fails here but
    // converts.
    struct Case
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"\xED\xA0\x80", true},           // surrogate values are not checked
        {"\xF4\x90\x80\x80", true},       // nor values above U+10FFFF
        {"\xE0\x80\x80", false},          // overlong
        {std::string("\xC0\x80", 2), false},
        {"\xF0\x80\x80\x80", false},
        {"\xE2\x82", false},              // cut
        {"\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\xC3\x28", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStringValidUTF8(c.bytes.data(), (int)c.bytes.size()), c.valid) << testing::PrintToString(c.bytes);
    // The byte 0x80 is invalid by itself, so a true result shows that a zero or negative length
    // reads nothing.
    EXPECT_TRUE(IsStringValidUTF8("\x80", 0));
    EXPECT_TRUE(IsStringValidUTF8("\x80", -3));
}

TEST(UTF8, ArrayWrappersTakeOwnedStorage)
{
    // Four units do not fit the three borrowed ones, and the conversion must move the array to
    // storage of its own.
    UTF16 external[3] = {1, 2, 3};
    dynamic_array<UTF16> units(kMemTempAlloc);
    units.assign_external(external, external + 3);
    ASSERT_TRUE(ConvertUTF8toUTF16(std::string("xyz!"), units));
    EXPECT_TRUE(units.owns_data());
    EXPECT_EQ(units.size(), 4u);
    EXPECT_EQ(external[0], 1) << "borrowed storage is not written";

    // Failure clears the array, so the units of the earlier conversion do not remain.
    EXPECT_FALSE(ConvertUTF8toUTF16(std::string("\xC0\x80", 2), units));
    EXPECT_EQ(units.size(), 0u);

    std::string out = "previous";
    const UTF16 bad[] = {0xD800, 'x'};
    EXPECT_TRUE(ConvertUTF16toUTF8(bad, 2, out)) << "lenient: lone surrogates are encoded";
    EXPECT_EQ(out, "\xED\xA0\x80x");
    // An empty source still succeeds and clears what the output string held.
    dynamic_array<UTF16> empty(kMemTempAlloc);
    EXPECT_TRUE(ConvertUTF16toUTF8(empty, out));
    EXPECT_EQ(out, "");
}
