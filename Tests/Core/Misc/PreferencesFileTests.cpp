/*
 * Checks a text format for typed preferences: a header line, one line for each entry with a type
 * letter, key and value, and a closing line with the entry count and a checksum. Entries are
 * formatted and parsed back, and then the text is cut, altered or built by hand. Parsing is all or
 * nothing, so damage anywhere makes the whole text corrupt.
 */
#include "Runtime/Core/Misc/PreferencesFile.h"

#include "Runtime/Core/Misc/CRC32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
PreferencesFileEntry Int(const std::string& key, int32_t value)
{
    PreferencesFileEntry entry;
    entry.type = PreferencesFileEntry::kInt;
    entry.key = key;
    entry.intValue = value;
    return entry;
}

PreferencesFileEntry Float(const std::string& key, float value)
{
    PreferencesFileEntry entry;
    entry.type = PreferencesFileEntry::kFloat;
    entry.key = key;
    entry.floatValue = value;
    return entry;
}

PreferencesFileEntry String(const std::string& key, const std::string& value)
{
    // No type is set here, so the default type of a new entry has to be the string one.
    PreferencesFileEntry entry;
    entry.key = key;
    entry.stringValue = value;
    return entry;
}

std::vector<PreferencesFileEntry> AwkwardEntries()
{
    return {Int("Screenmanager Resolution Width", -2147483647 - 1), Int("max", 2147483647),
            Float("volume", 0.1f), Float("tiny", 1.17549435e-38f), Float("big", -3.40282347e38f),
            Float("infinite", std::numeric_limits<float>::infinity()),
            String("odd=key\\with\nbreaks", std::string("value = yes\\n\n\0end", 18)), String("", ""),
            String(std::string("zero\0key", 8), "x")};
}
}  // namespace

TEST(PreferencesFile, EveryTypeAndByteSurvivesTheRoundTrip)
{
    const std::vector<PreferencesFileEntry> written = AwkwardEntries();
    std::string text = FormatPreferencesFile(written);
    EXPECT_EQ(text.compare(0, 19, "VezodPreferences 1\n"), 0);
    std::vector<PreferencesFileEntry> read;
    ASSERT_EQ(ParsePreferencesFile(text, read), kPreferencesFileRead);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].type, written[i].type);
        EXPECT_EQ(read[i].key, written[i].key);
        EXPECT_EQ(read[i].intValue, written[i].intValue);
        // Comparing bytes leaves no tolerance for rounding in the text form.
        EXPECT_EQ(memcmp(&read[i].floatValue, &written[i].floatValue, sizeof(float)), 0) << "bit for bit";
        EXPECT_EQ(read[i].stringValue, written[i].stringValue);
    }
}

TEST(PreferencesFile, EveryShorterPrefixIsRefused)
{
    std::string text = FormatPreferencesFile(AwkwardEntries());
    // The longest prefix lacks just the final line break, so even that one is required.
    for (size_t length = 0; length < text.size(); ++length)
    {
        std::vector<PreferencesFileEntry> read;
        EXPECT_EQ(ParsePreferencesFile(text.substr(0, length), read), kPreferencesFileCorrupt) << length;
        EXPECT_TRUE(read.empty());
    }
}

TEST(PreferencesFile, DamageIsDetected)
{
    const std::string good = FormatPreferencesFile({Int("a", 1), String("b", "text")});
    struct Case
    {
        const char* what;
        std::string text;
    };
    std::string flipped = good;
    // The line stays well formed and the count still fits; the checksum alone gives this change
    // away.
    flipped[good.find("text")] = 'T';
    std::string extraLine = good;
    extraLine.insert(good.find("end "), "i c=3\n");
    const Case cases[] = {
        {"a changed byte", flipped},
        {"a line the closing count does not know", extraLine},
        {"another header", "VezodPreferences 2\n" + good.substr(19)},
        {"no closing line", good.substr(0, good.find("end "))},
        {"garbage after the closing line", good + "x"},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        std::vector<PreferencesFileEntry> read;
        EXPECT_EQ(ParsePreferencesFile(c.text, read), kPreferencesFileCorrupt) << c.what;
    }
}

TEST(PreferencesFile, MalformedEntriesAreRefusedEvenWithAMatchingChecksum)
{
    // Lines that a writer never makes, sealed with a correct closing line.
    auto seal = [](const std::string& body, int count) {
        std::string text = "VezodPreferences 1\n" + body;
        char closing[64];
        // The checksum covers the header and the entries but not the closing line that carries it.
        uint32_t crc = CRCDone(CRCFeed(CRCBegin(), text.data(), text.size()));
        snprintf(closing, sizeof(closing), "end %d %08x\n", count, crc);
        return text + closing;
    };
    std::vector<PreferencesFileEntry> read;
    // A good line passes first, which shows that the seal is right and that the refusals below
    // come from the lines themselves.
    ASSERT_EQ(ParsePreferencesFile(seal("i a=1\n", 1), read), kPreferencesFileRead);
    EXPECT_EQ(read[0].intValue, 1);
    // Among these are trailing characters, a number beyond 32 bits, an unknown type letter, a
    // missing '=', an unknown escape and a backslash with nothing after it.
    for (const char* line : {"i a=12x\n", "i a=99999999999\n", "i a=\n", "f a=1.5.2\n", "x a=1\n", "s a\n", "s a=bad\\q\n",
                             "s ab=trailing\\\n", "ia=1\n"})
        EXPECT_EQ(ParsePreferencesFile(seal(line, 1), read), kPreferencesFileCorrupt) << line;
    // The closing count is 3 because it counts lines, not distinct keys. The second "a" replaces
    // the value in the first one's place, so "a" stays ahead of "b".
    ASSERT_EQ(ParsePreferencesFile(seal("i a=1\ns b=x\ni a=2\n", 3), read), kPreferencesFileRead);
    ASSERT_EQ(read.size(), 2u) << "a key stored twice keeps its last value";
    EXPECT_EQ(read[0].key, "a");
    EXPECT_EQ(read[0].intValue, 2);
}
