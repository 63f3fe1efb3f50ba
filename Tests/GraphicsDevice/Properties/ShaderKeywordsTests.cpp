// The keyword registry and keyword sets: built-in indices, case-sensitive
// names, the 129th keyword, string conversions, the match score and the best
// match with exclusions, and registrations from two threads.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // A fresh registry (built-in keywords only) for each test, and again after
    // it, so that the many names a test registers do not reach other tests.
    class ShaderKeywords : public ::testing::Test
    {
    protected:
        void SetUp() override { Reset(); }
        void TearDown() override { Reset(); }
        static void Reset()
        {
            keywords::Cleanup();
            keywords::Initialize();
        }
    };

    ShaderKeywordSet SetOf(std::initializer_list<int> indices)
    {
        ShaderKeywordSet set;
        for (int i : indices)
            set.Enable(i);
        return set;
    }
}

TEST_F(ShaderKeywords, BuiltinIndicesThenNewOnes)
{
    EXPECT_EQ(keywords::Create("SPOT"), 0);
    EXPECT_EQ(keywords::Create("SHADOWS_SCREEN"), 7);
    EXPECT_EQ(keywords::Create("LIGHTMAP_ON"), 14);
    EXPECT_EQ(keywords::Create("LOD_FADE_CROSSFADE"), 30);
    EXPECT_EQ(keywords::Create("MY_KEYWORD"), 31);
    EXPECT_EQ(keywords::Create("spot"), 32);   // case-sensitive
    EXPECT_EQ(keywords::Create("MY_KEYWORD"), 31);
    EXPECT_STREQ(keywords::GetKeywordName(30), "LOD_FADE_CROSSFADE");
    EXPECT_STREQ(keywords::GetKeywordName(32), "spot");
    EXPECT_STREQ(keywords::GetKeywordName(33), "");
    EXPECT_STREQ(keywords::GetKeywordName(-1), "");
}

TEST_F(ShaderKeywords, The129thKeywordIsIgnoredAndLoggedOnce)
{
    std::vector<std::string> names;
    for (int i = keywords::kBuiltinKeywordCount; i < keywords::kMaxShaderKeywords; ++i)
    {
        names.push_back("KW_" + std::to_string(i));
        EXPECT_EQ(keywords::Create(names.back().c_str()), i);
    }
    LogCapture log;
    EXPECT_EQ(keywords::Create("ONE_TOO_MANY"), keywords::kInvalidKeyword);
    ASSERT_EQ(log.Errors().size(), 1u);
    const std::string message = log.Errors()[0];
    EXPECT_EQ(message.find("Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\nYou will have to delete some "
                           "shaders or make them use less keywords.\nKeywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE "),
              0u)
        << message;
    // All 128 names, each after one space, in strcmp order ("KW_100" before "KW_31").
    size_t spaces = 0;
    for (size_t at = message.find("now:"); (at = message.find(' ', at + 1)) != std::string::npos;)
        ++spaces;
    EXPECT_EQ(spaces, 128u);
    EXPECT_LT(message.find(" KW_100 "), message.find(" KW_31 "));
    EXPECT_NE(message.find(" _EMISSION"), std::string::npos);

    // Again: no index, no second message; existing names keep theirs; another
    // new name logs its own message.
    EXPECT_EQ(keywords::Create("ONE_TOO_MANY"), keywords::kInvalidKeyword);
    EXPECT_EQ(keywords::Create("KW_127"), 127);
    EXPECT_EQ(keywords::Create("SPOT"), 0);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(keywords::Create("ANOTHER"), keywords::kInvalidKeyword);
    EXPECT_EQ(log.Errors().size(), 2u);

    // A string with an ignored keyword sets only the others.
    ShaderKeywordSet set;
    keywords::StringToKeywordSet("SPOT ONE_TOO_MANY KW_127", set);
    EXPECT_EQ(set, SetOf({0, 127}));
}

TEST_F(ShaderKeywords, StringsSplitAtSingleSpacesOnly)
{
    const struct
    {
        const char* text;
        ShaderKeywordSet expected;
    } cases[] = {
        {"  LIGHTMAP_ON   SHADOWS_SCREEN ", SetOf({14, 7})},
        {"", SetOf({})},
        {"   ", SetOf({})},
        {"SPOT", SetOf({0})},
        {"SPOT SPOT POINT", SetOf({0, 3})},
    };
    for (const auto& c : cases)
    {
        ShaderKeywordSet set = SetOf({100});
        keywords::StringToKeywordSet(c.text, set);
        EXPECT_EQ(set, c.expected) << '"' << c.text << '"';
    }
    // A tab or a newline is part of a keyword, not a separator.
    ShaderKeywordSet set;
    keywords::StringToKeywordSet("SPOT\tPOINT", set);
    EXPECT_EQ(set.Count(), 1);
    EXPECT_FALSE(set.IsEnabled(0));
    EXPECT_FALSE(set.IsEnabled(3));
}

TEST_F(ShaderKeywords, SetsBecomeSortedNamesAndStrings)
{
    std::string text = "stale";
    keywords::KeywordSetToString(SetOf({14, 1}), text);
    EXPECT_EQ(text, "DIRECTIONAL LIGHTMAP_ON");
    keywords::KeywordSetToString(SetOf({}), text);
    EXPECT_EQ(text, "");

    // Index 90 has no keyword: an empty name, first after sorting, and no extra space.
    std::vector<std::string> names = {"stale"};
    keywords::KeywordSetToKeywordNames(SetOf({90, 3, 0}), names);
    EXPECT_EQ(names, (std::vector<std::string>{"", "POINT", "SPOT"}));
    keywords::KeywordSetToString(SetOf({90, 3, 0}), text);
    EXPECT_EQ(text, "POINT SPOT");

    // Byte order: upper case before "_" before lower case, a prefix before its extensions.
    keywords::KeywordNamesToString({"b", "_A", "B", "BB", "A"}, text);
    EXPECT_EQ(text, "A B BB _A b");
    KeywordSetToStringDontSort({"b", "", "A", ""}, text);
    EXPECT_EQ(text, "b A");
}

TEST_F(ShaderKeywords, MatchScoresAndTheBestCandidate)
{
    const int a = keywords::Create("KW_A"), b = keywords::Create("KW_B"), c = keywords::Create("KW_C");
    const ShaderKeywordSet wanted = SetOf({a, b});
    const struct
    {
        ShaderKeywordSet candidate;
        int score;
    } scores[] = {
        {SetOf({}), 0}, {SetOf({a}), 1}, {SetOf({a, b, c}), -14}, {SetOf({a, b}), 2}, {SetOf({c}), -16},
        // Keywords in the upper words count the same.
        {SetOf({a, 100, 127}), -31},
    };
    for (const auto& s : scores)
        EXPECT_EQ(keywords::ComputeKeywordMatch(wanted, s.candidate), s.score);

    dynamic_array<ShaderKeywordSet> candidates(kMemTempAlloc);
    EXPECT_EQ(Rizuzev::FindBestMatchingShaderKeywordSet(wanted, candidates, nullptr), -1);
    for (ShaderKeywordSet set : {SetOf({}), SetOf({a}), SetOf({a, b, c})})
        candidates.push_back(set);
    EXPECT_EQ(Rizuzev::FindBestMatchingShaderKeywordSet(wanted, candidates, nullptr), 1);

    dynamic_array<ShaderKeywordSet> tie(kMemTempAlloc);
    tie.push_back(SetOf({a}));
    tie.push_back(SetOf({b}));
    dynamic_array<ShaderKeywordSet> excluded(kMemTempAlloc);
    EXPECT_EQ(Rizuzev::FindBestMatchingShaderKeywordSet(wanted, tie, &excluded), 0);
    excluded.push_back(SetOf({a}));
    EXPECT_EQ(Rizuzev::FindBestMatchingShaderKeywordSet(wanted, tie, &excluded), 1);
    excluded.push_back(SetOf({b}));
    EXPECT_EQ(Rizuzev::FindBestMatchingShaderKeywordSet(wanted, tie, &excluded), -1);
    // Only negative scores: the first is still the answer.
    dynamic_array<ShaderKeywordSet> bad(kMemTempAlloc);
    bad.push_back(SetOf({c, 50}));
    bad.push_back(SetOf({c}));
    EXPECT_EQ(Rizuzev::FindBestMatchingShaderKeywordSet(SetOf({}), bad, nullptr), 1);
}

TEST_F(ShaderKeywords, TwoThreadsRegisteringGetOneIndexPerName)
{
    // Both threads register the same 40 names (in opposite orders) and convert
    // strings; each name ends with one index, and the indices are dense.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("THREADED_" + std::to_string(i));
    std::vector<int> seen[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([t, &names, &seen] {
            for (int i = 0; i < 40; ++i)
            {
                const std::string& name = names[t == 0 ? i : 39 - i];
                seen[t].push_back(keywords::Create(name.c_str()));
                ShaderKeywordSet set;
                keywords::StringToKeywordSet(name + " SPOT", set);
                std::string back;
                keywords::KeywordSetToString(set, back);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> used(keywords::kMaxShaderKeywords, false);
    for (int i = 0; i < 40; ++i)
    {
        const int index = keywords::Create(names[i].c_str());
        EXPECT_EQ(seen[0][i], index);
        EXPECT_EQ(seen[1][39 - i], index);
        ASSERT_GE(index, keywords::kBuiltinKeywordCount);
        ASSERT_LT(index, keywords::kBuiltinKeywordCount + 40);
        EXPECT_FALSE(used[index]);
        used[index] = true;
    }
}
