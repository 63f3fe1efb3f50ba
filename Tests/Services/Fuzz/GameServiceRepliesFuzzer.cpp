// Replies of a game service that may be hostile: every reader takes any bytes,
// keeps its counts and texts bounded, and never reads past what it was given.
// With VEZOD_FUZZ_SEED_DIR set, one well-formed reply of each kind goes there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/GameKit/GameKit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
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
    for (size_t i = 0; folder != nullptr && i < sizeof(kSeeds) / sizeof(kSeeds[0]); ++i)
    {
        const std::string path = std::string(folder) + "/seed-reply-" + std::to_string(i) + ".json";
        if (FILE* out = fopen(path.c_str(), "wb"))
        {
            fputs(kSeeds[i], out);
            fclose(out);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
    if (ids.size() > 10000 || players.size() > 10000 || achievements.size() > 10000 || scores.scores.size() > 10000)
        abort();
    for (const GameKit::Player& p : players)
        if (p.alias.size() > 4096 || p.playerID.size() > 4096)
            abort();
    for (const GameKit::Score& score : scores.scores)
        if (score.rank < 0)
            abort();
    return 0;
}
