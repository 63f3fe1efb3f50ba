// Replies of a game service that may be hostile: every reader takes any bytes,
// keeps its counts and texts bounded, and never reads past what it was given.
// With VEZOD_FUZZ_SEED_DIR set, one well-formed reply of each kind goes there,
// with the head of a photo for the image-size reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/GameKit/GameKit.h"

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The position in this list becomes the number in the file name, seed-reply-0.json to
    // seed-reply-5.json. Some entries are wrong on purpose, such as the bare 4 among the friends,
    // the 3 among the players and the empty identifier, so that mutation starts close to the paths
    // for bad elements.
    static const char* const kSeeds[] = {
        "{\"authenticated\":true,\"underage\":false,\"alias\":\"Ann\",\"playerID\":\"G:1\"}",
        "{\"friends\":[\"G:2\",\"G:3\",4]}",
        "{\"players\":[{\"playerID\":\"G:2\",\"alias\":\"Bo\",\"isFriend\":true},3]}",
        "{\"achievements\":[{\"identifier\":\"a\",\"percentComplete\":40.5,\"completed\":false,"
        "\"hidden\":true,\"lastReportedDate\":1700000000},{\"identifier\":\"\"}]}",
        "{\"descriptions\":[{\"identifier\":\"a\",\"title\":\"T\",\"achievedDescription\":\"x\","
        "\"unachievedDescription\":\"y\",\"hidden\":false,\"maximumPoints\":10}]}",
        "{\"scores\":[{\"category\":\"c\",\"value\":5,\"date\":1.5e9,\"formattedValue\":\"5\","
        "\"playerID\":\"G:1\",\"rank\":1}],\"localPlayerScore\":{\"value\":3,\"rank\":2},"
        "\"maxRange\":100,\"title\":\"Board\"}",
    };
    const char* folder = getenv("VEZOD_FUZZ_SEED_DIR");
    // Without a folder the loop ends before its first pass. A file that cannot be opened is
    // skipped, and fuzzing goes on without that seed.
    for (size_t i = 0; folder != nullptr && i < sizeof(kSeeds) / sizeof(kSeeds[0]); ++i)
    {
        const std::string path = std::string(folder) + "/seed-reply-" + std::to_string(i) + ".json";
        if (FILE* out = fopen(path.c_str(), "wb"))
        {
            fputs(kSeeds[i], out);
            fclose(out);
        }
    }
    // A photo's first bytes: the signature and a 2 x 3 header.
    static const unsigned char kPhoto[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                           0,    0,   0,   2,   0,    0,    0,    3,    8, 6, 0, 0, 0};
    if (folder != nullptr)
        if (FILE* out = fopen((std::string(folder) + "/seed-photo.png").c_str(), "wb"))
        {
            // Written by size because the bytes contain zeros, at which fputs would stop. The 29
            // bytes are 8 of signature, 4 of length, 4 of chunk type and the 13 header bytes that
            // the length announces.
            fwrite(kPhoto, 1, sizeof(kPhoto), out);
            fclose(out);
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every reader gets the same body whatever kind of reply it resembles, so one corpus serves
    // them all and each reader also meets replies meant for another.
    const std::string body(reinterpret_cast<const char*>(data), size);
    GameKit::LocalPlayer player;
    GameKit::ReadLocalPlayer(body, player);
    std::vector<std::string> ids;
    GameKit::ReadIdentifiers(body, ids);
    std::vector<GameKit::Player> players;
    GameKit::ReadPlayers(body, players);
    std::vector<GameKit::Achievement> achievements;
    GameKit::ReadAchievements(body, achievements);
    std::vector<GameKit::AchievementDescription> descriptions;
    GameKit::ReadDescriptions(body, descriptions);
    GameKit::ScoresReply scores;
    GameKit::ReadScores(body, scores);
    int width = 0, height = 0;
    // The sides count only when the reader reports success; a 2 x 3 result passes, while 0 x 3
    // aborts.
    if (GameKit::ReadImageSize(body, width, height) &&
        (width < 1 || height < 1 || width > GameKit::kMaxImageSide || height > GameKit::kMaxImageSide))
        abort();
    // Exactly 10000 entries still pass.
    if (ids.size() > 10000 || players.size() > 10000 || achievements.size() > 10000 || scores.scores.size() > 10000)
        abort();
    for (const GameKit::Player& p : players)
        if (p.alias.size() > 4096 || p.playerID.size() > 4096)
            abort();
    // Rank 0 is accepted; only a negative one aborts.
    for (const GameKit::Score& score : scores.scores)
        if (score.rank < 0)
            abort();
    return 0;
}
