// The readers of the game service's JSON replies.
#include <json/json.h>

#include <exception>
#include <memory>
#include <sstream>

#include "External/GameKit/GameKit.h"

namespace GameKit
{
namespace
{
// A hostile service cannot make the player hold more records than this.
const Json::ArrayIndex kMaxRecords = 10000;
const size_t kMaxText = 4096;

bool Parse(const std::string& body, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // jsoncpp throws for nesting past the stack limit: a hostile reply of
    // thousands of brackets is a failed reply, not an exception out of the layer.
    try
    {
        return reader->parse(body.data(), body.data() + body.size(), &root, &errors) && root.isObject();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::string Text(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    if (!value.isString())
        return std::string();
    std::string text = value.asString();
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    return text;
}

bool Flag(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    return value.isBool() && value.asBool();
}

double Number(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    return value.isNumeric() ? value.asDouble() : 0.0;
}

int64_t Integer(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    if (value.isInt64())
        return value.asInt64();
    if (value.isDouble() && value.asDouble() >= -9.2e18 && value.asDouble() <= 9.2e18)
        return int64_t(value.asDouble());
    return 0;
}

// Reads the array member `name` of the reply, at most kMaxRecords of it, keeping
// the records readOne accepts; false when the member is missing or not an array.
template <typename Record, typename ReadOne>
bool ReadRecords(const Json::Value& root, const char* name, std::vector<Record>& records, ReadOne readOne)
{
    const Json::Value& array = root[name];
    if (!array.isArray())
        return false;
    for (Json::ArrayIndex i = 0; i < array.size() && i < kMaxRecords; ++i)
    {
        Record record;
        if (readOne(array[i], record))
            records.push_back(record);
    }
    return true;
}

Score ReadScore(const Json::Value& object)
{
    Score score;
    score.category = Text(object, "category");
    score.value = Integer(object, "value");
    score.date = Integer(object, "date");
    score.formattedValue = Text(object, "formattedValue");
    score.playerID = Text(object, "playerID");
    const int64_t rank = Integer(object, "rank");
    score.rank = rank > 0 && rank < 0x7FFFFFFF ? int(rank) : 0;
    return score;
}
}  // namespace

bool ReadLocalPlayer(const std::string& body, LocalPlayer& player)
{
    Json::Value root;
    if (!Parse(body, root) || !root["authenticated"].isBool())
        return false;
    player.authenticated = root["authenticated"].asBool();
    player.underage = Flag(root, "underage");
    player.alias = Text(root, "alias");
    player.playerID = Text(root, "playerID");
    return true;
}

bool ReadIdentifiers(const std::string& body, std::vector<std::string>& ids)
{
    Json::Value root;
    return Parse(body, root) && ReadRecords(root, "friends", ids, [](const Json::Value& value, std::string& id) {
        if (!value.isString())
            return false;
        id = value.asString().substr(0, kMaxText);
        return true;
    });
}

bool ReadPlayers(const std::string& body, std::vector<Player>& players)
{
    Json::Value root;
    return Parse(body, root) && ReadRecords(root, "players", players, [](const Json::Value& object, Player& player) {
        if (!object.isObject())
            return false;
        player.playerID = Text(object, "playerID");
        player.alias = Text(object, "alias");
        player.isFriend = Flag(object, "isFriend");
        return true;
    });
}

bool ReadAchievements(const std::string& body, std::vector<Achievement>& achievements)
{
    Json::Value root;
    return Parse(body, root) &&
           ReadRecords(root, "achievements", achievements, [](const Json::Value& object, Achievement& achievement) {
               if (!object.isObject() || Text(object, "identifier").empty())
                   return false;
               achievement.identifier = Text(object, "identifier");
               achievement.percentComplete = Number(object, "percentComplete");
               achievement.completed = Flag(object, "completed");
               achievement.hidden = Flag(object, "hidden");
               achievement.lastReportedDate = Integer(object, "lastReportedDate");
               return true;
           });
}

bool ReadDescriptions(const std::string& body, std::vector<AchievementDescription>& descriptions)
{
    Json::Value root;
    return Parse(body, root) &&
           ReadRecords(root, "descriptions", descriptions,
                       [](const Json::Value& object, AchievementDescription& description) {
                           if (!object.isObject())
                               return false;
                           description.identifier = Text(object, "identifier");
                           description.title = Text(object, "title");
                           description.achievedDescription = Text(object, "achievedDescription");
                           description.unachievedDescription = Text(object, "unachievedDescription");
                           description.hidden = Flag(object, "hidden");
                           const int64_t points = Integer(object, "maximumPoints");
                           description.maximumPoints = points > 0 && points < 0x7FFFFFFF ? int(points) : 0;
                           return true;
                       });
}

bool ReadScores(const std::string& body, ScoresReply& reply)
{
    Json::Value root;
    const bool read = Parse(body, root) && ReadRecords(root, "scores", reply.scores, [](const Json::Value& object, Score& score) {
        if (!object.isObject())
            return false;
        score = ReadScore(object);
        return true;
    });
    if (!read)
        return false;
    if (root["localPlayerScore"].isObject())
    {
        reply.hasLocalPlayerScore = true;
        reply.localPlayerScore = ReadScore(root["localPlayerScore"]);
    }
    const int64_t range = Integer(root, "maxRange");
    reply.maxRange = range > 0 && range <= 0xFFFFFFFFll ? uint32_t(range) : 0;
    reply.title = Text(root, "title");
    return true;
}

bool ReadImageSize(const std::string& png, int& width, int& height)
{
    // The signature, then the first chunk, which must be a 13-byte IHDR holding
    // the big-endian width and height.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 + 8 + 13 || png.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0)
        return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(png.data());
    const auto big32 = [bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]);
    };
    if (big32(8) != 13 || png.compare(12, 4, "IHDR") != 0)
        return false;
    const uint32_t w = big32(16), h = big32(20);
    if (w == 0 || h == 0 || w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide))
        return false;
    width = int(w);
    height = int(h);
    return true;
}
}  // namespace GameKit
