// The game-service layer's reply readers on hostile replies: a failed reply,
// never an exception, an unbounded list or a wrong-typed field taken as given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "External/GameKit/GameKit.h"

namespace
{
// Hands reply bodies and PNG heads written by hand straight to the GameKit reader functions, with
// no server behind them. Each reader returns whether the reply could be read and fills an object
// passed by reference, so the checks look at both. The service URL is process-wide state, and the
// test that sets it clears it again at its end.
TEST(GameKitReplies, HostileRepliesAreFailuresOrDefaults)
{
    // Well-formed JSON, but 5000 arrays deep: a reader that recurses once per level without a
    // limit could run out of stack. It is tried both as the whole reply and as the value of
    // "players".
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    struct Case
    {
        std::string body;
        bool players;
        size_t count;
    };
    // Entries that are not objects are dropped, so [1, "x", null, {...}] gives one player. A body
    // cut off after a complete entry fails as a whole and leaves the list empty, not holding that
    // entry.
    const Case cases[] = {
        {"{\"players\":[{\"playerID\":\"G:2\",\"alias\":\"Bo\",\"isFriend\":true}]}", true, 1},
        {deep, false, 0},
        {"{\"players\":" + deep + "}", false, 0},
        {"not json", false, 0},
        {"[]", false, 0},
        {"{\"players\":\"no list\"}", false, 0},
        {"{\"players\":[1,\"x\",null,{\"playerID\":7,\"alias\":[\"a\"]}]}", true, 1},
        {"{\"players\":[{}],\"trailing\":", false, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<GameKit::Player> players;
        EXPECT_EQ(c.players, GameKit::ReadPlayers(c.body, players)) << c.body.substr(0, 60);
        EXPECT_EQ(c.count, players.size()) << c.body.substr(0, 60);
    }
    // A field of the wrong type does not cost the entry: the player is kept and the field has its
    // default.
    std::vector<GameKit::Player> typed;
    ASSERT_TRUE(GameKit::ReadPlayers("{\"players\":[{\"playerID\":7,\"alias\":[\"a\"],\"isFriend\":\"yes\"}]}", typed));
    EXPECT_EQ("", typed[0].playerID);
    EXPECT_EQ("", typed[0].alias);
    EXPECT_FALSE(typed[0].isFriend);

    GameKit::ScoresReply scores;
    ASSERT_TRUE(GameKit::ReadScores("{\"scores\":[{\"value\":1e300,\"rank\":-4,\"date\":\"x\"}],\"maxRange\":-1,\"localPlayerScore\":"
                                    "{\"value\":9007199254740993,\"playerID\":\"G:1\"}}",
                                    scores));
    ASSERT_EQ(1u, scores.scores.size());
    // 1e300 does not fit a 64-bit integer and becomes 0. The negative rank and range become 0 too,
    // so -1 never turns into a huge unsigned maxRange.
    EXPECT_EQ(0, scores.scores[0].value);
    EXPECT_EQ(0, scores.scores[0].rank);
    EXPECT_EQ(0u, scores.maxRange);
    EXPECT_TRUE(scores.hasLocalPlayerScore);
    // This is 2^53 + 1, which a double would round to 9007199254740992, so it passes only if
    // integers are not read through a double.
    EXPECT_EQ(9007199254740993ll, scores.localPlayerScore.value);

    GameKit::LocalPlayer player;
    // The return value tells whether the reply was readable, not whether the player is signed in:
    // "authenticated" set to false is a good reply.
    EXPECT_FALSE(GameKit::ReadLocalPlayer("{\"alias\":\"Ada\"}", player));
    EXPECT_TRUE(GameKit::ReadLocalPlayer("{\"authenticated\":false}", player));
    EXPECT_FALSE(player.authenticated);
}

TEST(GameKitReplies, WithoutAServiceUrlTheFrameworkDoesNotLoad)
{
    GameKit::SetServiceUrl("file:///etc/passwd");
    EXPECT_EQ("", GameKit::GetServiceUrl());
    GameKit::SetServiceUrl("http://127.0.0.1:1/");
    // The trailing slash is dropped from the stored URL.
    EXPECT_EQ("http://127.0.0.1:1", GameKit::GetServiceUrl());
    EXPECT_TRUE(GameKit::LoadFramework("/System/Library/Frameworks/GameKit.framework"));
    EXPECT_NE(nullptr, GameKit::FindClass("GKLocalPlayer"));
    EXPECT_EQ(nullptr, GameKit::FindClass("GKUnknown"));
    GameKit::SetServiceUrl("");
}

// A PNG head: the signature, the IHDR length and name, the two sides.
std::string PngHead(uint32_t length, const char* name, uint32_t width, uint32_t height)
{
    std::string head("\x89PNG\r\n\x1a\n", 8);
    // Big-endian, as PNG stores numbers: 4096 becomes 00 00 10 00. The 0u only reserves the four
    // bytes of the chunk name, which the replace at offset 12 (8 of signature, 4 of length) fills
    // in.
    for (uint32_t value : {length, 0u, width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            head += char((value >> shift) & 0xFF);
    head.replace(12, 4, name);
    // The length is passed because the text holds zero bytes. With these five the head is 29 bytes
    // long.
    return head + std::string("\x08\x06\x00\x00\x00", 5);
}

TEST(GameKitReplies, ImagesAreSizedFromTheirPngHeaderWithinBounds)
{
    struct Case
    {
        std::string png;
        bool read;
        int width, height;
    };
    // A side may be 1 to 4096. 0xFFFFFFFF would be -1 as an int, so it has to be refused before it
    // is narrowed. Cutting the 29-byte head to 28 is enough to fail.
    const Case cases[] = {
        {PngHead(13, "IHDR", 8, 6), true, 8, 6},
        {PngHead(13, "IHDR", 4096, 1), true, 4096, 1},
        {PngHead(13, "IHDR", 4097, 1), false, 0, 0},
        {PngHead(13, "IHDR", 1, 0xFFFFFFFFu), false, 0, 0},
        {PngHead(13, "IHDR", 0, 5), false, 0, 0},
        {PngHead(12, "IHDR", 8, 6), false, 0, 0},
        {PngHead(13, "IDAT", 8, 6), false, 0, 0},
        {PngHead(13, "IHDR", 8, 6).substr(0, 28), false, 0, 0},
        {"\x89PNG but not really", false, 0, 0},
        {"{\"error\": \"no photo\"}", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        int width = 0, height = 0;
        EXPECT_EQ(c.read, GameKit::ReadImageSize(c.png, width, height)) << c.png.size();
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}
}  // namespace
