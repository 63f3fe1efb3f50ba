// Replies of a game service that may be hostile: every reader takes any bytes,
// keeps its counts and texts bounded, and never reads past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/GameKit/GameKit.h"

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
