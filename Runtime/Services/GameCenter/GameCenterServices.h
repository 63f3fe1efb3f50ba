// The Game Center social back-end behind the GameCenterPlatform and
// GcLeaderboard scripts: the local user, achievements, scores and leaderboard
// queries.
//
// The platform service is found at run time, never linked: the first operation
// that needs it runs the lookup once, and a platform layer that provides the
// service answers it with a Backend (our game-service layer does when a
// service URL is set: GameKitBackend.cpp). Without one every operation takes
// the unavailable road: authentication and friends answer
// failure at once, the accessors give false, empty text and the empty image,
// and every load or report hands the script the same failure results a service
// error would (empty arrays, 0 flags, the end-of-batch signals), so no script
// callback is left waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

namespace GameCenter
{
// Records handed to scripts, laid out as their managed declarations in the
// engine assembly (sequential, natural alignment: references are 8 bytes here).
struct GcUserProfileData
{
    MonoString* userName;
    MonoString* userID;
    int isFriend;
    MonoObject* image;
};

struct GcAchievementDescriptionData
{
    MonoString* identifier;
    MonoString* title;
    MonoObject* image;
    MonoString* achievedDescription;
    MonoString* unachievedDescription;
    int hidden;
    int points;
};

struct GcAchievementData
{
    MonoString* identifier;
    double percentComplete;
    int completed;
    int hidden;
    int lastReportedDate;  // seconds since 1970, truncated toward zero
};

// The 64-bit value travels as two 32-bit halves, low first, so the record keeps
// the 4-byte alignment its managed twin declares.
struct GcScoreToManaged
{
    MonoString* category;
    int valueLow;
    int valueHigh;
    int date;
    MonoString* formattedValue;
    MonoString* playerID;
    int rank;
};

// Leaderboard time scopes and the range of the queries made on a script's behalf.
enum { kTimeScopeAllTime = 2 };

class GcLeaderboard;

// What a leaderboard query asks for: set by the leaderboard's load, read by the
// service. Shared so that a pending load keeps it after the script disposes.
struct LeaderboardQuery
{
    bool forPlayers = false;  // restricted to playerIDs
    std::vector<std::string> playerIDs;
    std::string category;
    int timeScope = kTimeScopeAllTime;
    int playerScope = 0;
    int rangeLocation = 1;
    int rangeLength = 0;
    std::atomic<bool> loading{false};
};

// A platform's Game Center service. Every operation starts a request; results
// reach scripts through GameCenterCallbacks.h, on the service's threads or the
// queue, as the script side expects them.
class Backend
{
public:
    virtual ~Backend() {}
    virtual bool IsAuthenticated() = 0;
    virtual bool IsUnderage() = 0;
    virtual std::string GetAlias() = 0;
    virtual std::string GetPlayerID() = 0;
    // Starts authenticating a player who is not authenticated yet; ends with
    // "AuthenticateCallbackWrapper" queued (after the photo is stored on success).
    virtual void Authenticate() = 0;
    virtual void LoadFriends() = 0;
    virtual void LoadPlayers(const std::vector<std::string>& playerIDs) = 0;
    virtual void LoadAchievementDescriptions() = 0;
    virtual void LoadAchievements() = 0;
    virtual void ReportProgress(const std::string& identifier, double percent, bool showsCompletionBanner) = 0;
    virtual void ResetAchievements() = 0;
    virtual void ReportScore(int64_t value, const std::string& category) = 0;
    // Null leaderboard: the top score of a category for "ScoreLoaderCallbackWrapper".
    virtual void LoadScores(std::shared_ptr<LeaderboardQuery> query, MonoObject* leaderboard) = 0;
    virtual void ShowAchievements() = 0;
    // Null category: the default leaderboard.
    virtual void ShowLeaderboard(const char* category, int timeScope) = 0;
};

// Where a platform layer plugs its service in, before the first Game Center
// operation: the lookup gets the framework path and answers null when the
// framework cannot be loaded or lacks the local-player class.
typedef Backend* (*BackendLookup)(const char* frameworkPath);
void SetBackendLookup(BackendLookup lookup);

// Runs the lookup the first time and never again; the service or null.
Backend* InitGCClasses();
bool GCClassesInited();

// The script texture of a photo or of the empty 76 x 76 image: a new Texture2D
// of that size (ARGB32, no mip chain) made from code and its wrapper, with the
// image file's pixels loaded into it when there is one (png null: no pixels).
// The texture bindings set the maker at start-up and clear it at shutdown;
// without one no image is made and the answer is null.
class IScriptTextureMaker
{
public:
    virtual ~IScriptTextureMaker() {}
    virtual MonoObject* MakeScriptTexture(int width, int height, const uint8_t* png, size_t size) = 0;
};
IScriptTextureMaker* GetIScriptTextureMaker();
void SetIScriptTextureMaker(IScriptTextureMaker* maker);
MonoObject* CreateEmptyUserImage();
// A service image (PNG bytes) as a texture of the image's size; an image whose
// size cannot be read gives a texture without pixels.
MonoObject* GCImageToTexture2D(const std::string& png);
// A photo request's outcome: the photo whatever the error, else the empty
// image after an error, else a texture without pixels.
MonoObject* CreateUserImage(const std::string* photo, bool error);

class GcLocalUser
{
public:
    static GcLocalUser& GetInstance();

    void SetGameCenterSupported();
    bool IsGameCenterSupported() const { return m_GameCenterSupported; }

    void Authenticate();
    bool GetAuthenticated();
    std::string GetUserName();
    std::string GetUserID();
    bool GetIsUnderage();
    MonoObject* GetUserImage();
    // Keeps a photo as the local player's image (a strong reference).
    void SetUserImage(MonoObject* image);
    void LoadFriends();
    void LoadUsers(MonoArray* playerIDs);

private:
    GcLocalUser();
    bool m_GameCenterSupported;
    uint32_t m_UserImage;  // GC handle, 0 for none
};

struct GcAchievementDescription
{
    static void LoadAchievementDescriptions();
    static void ShowAchievementsUI();
};

struct GcAchievement
{
    static void LoadAchievements();
    static void ReportProgress(const char* identifier, double percent);
    static void ResetAllAchievements();
    static void ShowDefaultAchievementBanner(bool show);
    static bool s_ShowBanner;
};

struct GcScore
{
    static void ReportScore(int64_t value, const char* category);
    // The category's top score for all time (range from 1, length 1).
    static void LoadScores(const char* category);
};

// The native side of one script leaderboard, held in its pointer field.
class GcLeaderboard
{
public:
    GcLeaderboard();
    ~GcLeaderboard();
    GcLeaderboard(const GcLeaderboard&) = delete;
    GcLeaderboard& operator=(const GcLeaderboard&) = delete;

    void Create();
    void Create(MonoArray* playerIDs);
    void RegisterManagedSelf(MonoObject* object);
    void LoadScores(const char* category, int from, int count, int playerScope, int timeScope);
    bool Loading() const;
    const LeaderboardQuery* GetQuery() const { return m_Query.get(); }

    static void ShowLeaderboardUI();
    static void ShowLeaderboardUI(const char* category, int timeScope);

private:
    std::shared_ptr<LeaderboardQuery> m_Query;
    // Weak: the script object owns this wrapper, so a strong reference would keep
    // both alive; a pending load holds the object itself.
    uint32_t m_ManagedSelf;
};

// The script strings of an array, in order (null elements give empty text).
std::vector<std::string> ScriptingArrayToStrings(MonoArray* array);
}  // namespace GameCenter
