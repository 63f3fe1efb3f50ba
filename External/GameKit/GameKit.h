// Our game-service layer in the place of the platform's game kit: loaded "by
// path" like the framework and found by class name, it talks to a game service
// over HTTP with JSON bodies (libcurl, jsoncpp) and runs every completion
// handler on one worker thread of its own, in the order the requests were made.
// There is no default host: without a service URL the framework does not load
// and the local player is unavailable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameKit
{
// The service's base URL ("http://host:port"); the player passes the value of
// VEZOD_GAME_SERVICE_URL. Only http and https are accepted.
void SetServiceUrl(const std::string& url);
std::string GetServiceUrl();
// True when a service URL is set; the path is where the framework would be.
bool LoadFramework(const char* path);
// Non-null for the layer's classes once loaded ("GKLocalPlayer", "GKPlayer",
// "GKAchievement", "GKAchievementDescription", "GKScore", "GKLeaderboard",
// "GKAchievementViewController", "GKLeaderboardViewController", "GKDialogController").
const void* FindClass(const char* name);

struct Player
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    int64_t lastReportedDate = 0;
};

struct AchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
};

struct Score
{
    std::string category;
    int64_t value = 0;
    int64_t date = 0;
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

struct ScoresQuery
{
    std::string category;
    int timeScope = 2;
    int playerScope = 0;
    int from = 1;
    int count = 10;
    std::vector<std::string> playerIDs;
};

struct ScoresReply
{
    std::vector<Score> scores;
    bool hasLocalPlayerScore = false;
    Score localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;
};

struct LocalPlayer
{
    bool authenticated = false;
    bool underage = false;
    std::string alias;
    std::string playerID;
};

// The readers of the service's replies: false for a reply that is not JSON or
// lacks the expected member; members of the wrong type are skipped or read as
// their defaults, and counts are bounded.
bool ReadLocalPlayer(const std::string& body, LocalPlayer& player);
bool ReadIdentifiers(const std::string& body, std::vector<std::string>& ids);
bool ReadPlayers(const std::string& body, std::vector<Player>& players);
bool ReadAchievements(const std::string& body, std::vector<Achievement>& achievements);
bool ReadDescriptions(const std::string& body, std::vector<AchievementDescription>& descriptions);
bool ReadScores(const std::string& body, ScoresReply& reply);
// An image the service sends is a PNG file; its size comes from the header.
// False for anything else, and for sides of 0 or above kMaxImageSide (a hostile
// header must not make the player allocate gigabytes for one photo).
constexpr int kMaxImageSide = 4096;
bool ReadImageSize(const std::string& png, int& width, int& height);

// The layer's windows. A window controller stands for the player's achievements
// or a leaderboard window; the shared dialog controller presents one at a time
// over its parent window, and a controller's delegate hears when the user closes
// the window. Main thread only. The layer keeps what a window shows (its kind,
// category and time scope) and its close; the engine draws the presented one
// from what the client has loaded (Client::GetLoaded...).
class ViewController
{
public:
    enum Kind
    {
        kAchievements,
        kLeaderboard
    };
    class Delegate
    {
    public:
        virtual ~Delegate() {}
        virtual void ViewControllerDidFinish(ViewController* controller) = 0;
    };

    explicit ViewController(Kind kind) : m_Kind(kind) {}
    Kind GetKind() const { return m_Kind; }
    void SetDelegate(Delegate* delegate) { m_Delegate = delegate; }
    void SetCategory(const std::string& category) { m_Category = category; }
    void SetTimeScope(int timeScope) { m_TimeScope = timeScope; }
    const std::string& GetCategory() const { return m_Category; }
    int GetTimeScope() const { return m_TimeScope; }
    // The user closed the window: its delegate is told (it may destroy this).
    void Close();

private:
    Kind m_Kind;
    Delegate* m_Delegate = nullptr;
    std::string m_Category;
    int m_TimeScope = 2;  // all time
};

class DialogController
{
public:
    static DialogController& Shared();
    void SetParentWindow(const void* window) { m_ParentWindow = window; }
    const void* GetParentWindow() const { return m_ParentWindow; }
    // Shows the controller's window in place of any other.
    void Present(ViewController* controller) { m_Presented = controller; }
    // Removes the controller's window; another controller's stays.
    void Dismiss(ViewController* controller);
    ViewController* GetPresented() const { return m_Presented; }

private:
    const void* m_ParentWindow = nullptr;
    ViewController* m_Presented = nullptr;
};

// The service client. Completion handlers run on the worker thread; "error" is
// true for a transport failure, a status other than 200 or an unreadable reply.
class Client
{
public:
    static Client& Get();
    ~Client();

    LocalPlayer GetLocalPlayer();
    void Authenticate(std::function<void()> done);
    void LoadFriends(std::function<void(const std::vector<std::string>* ids, bool error)> done);
    void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>* players, bool error)> done);
    // The player's photo (small size) and an achievement's image, as PNG bytes:
    // null with error true when the service has none (404) or sends something
    // that is not a PNG of a sane size.
    void LoadPhoto(const std::string& playerID, std::function<void(const std::string* png, bool error)> done);
    void LoadAchievementImage(const std::string& identifier, std::function<void(const std::string* png, bool error)> done);
    void LoadAchievements(std::function<void(const std::vector<Achievement>* achievements, bool error)> done);
    void LoadDescriptions(std::function<void(const std::vector<AchievementDescription>* descriptions, bool error)> done);
    void ReportAchievement(const Achievement& achievement, bool showsCompletionBanner, std::function<void(bool error)> done);
    void ResetAchievements(std::function<void(bool error)> done);
    void ReportScore(const std::string& category, int64_t value, std::function<void(bool error)> done);
    void LoadScores(const ScoresQuery& query, std::function<void(const ScoresReply* reply, bool error)> done);

    // What the service last answered, for the windows (any thread). The
    // scores of a category and time scope; with an empty category, the last
    // leaderboard loaded at that time scope. False when none was loaded.
    bool GetLoadedScores(const std::string& category, int timeScope, ScoresReply& reply);
    std::vector<Achievement> GetLoadedAchievements();
    std::vector<AchievementDescription> GetLoadedDescriptions();
    // The alias of a player the service described (the local player, friends,
    // loaded users); empty when none is known.
    std::string GetLoadedAlias(const std::string& playerID);
    // Waits until every request made so far has completed (tests, shutdown).
    // Not from the main thread while a photo or image is pending: the engine
    // finishes their textures on the main thread's frame, for which the
    // handler waits.
    void Flush();
    // Ends the worker for good, before the engine its handlers call into goes
    // away: requests not started yet are dropped (their handlers never run), a
    // transfer in progress is cut short (its handler hears an error) and later
    // requests are refused. The handler that is still running may wait for the
    // caller's thread (a photo's texture is finished in the main thread's
    // frame), so whileWaiting is called, about every millisecond, until the
    // worker has ended. Does nothing when no client was made, or a second time.
    static void Shutdown(const std::function<void()>& whileWaiting);

private:
    Client();
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
}  // namespace GameKit
