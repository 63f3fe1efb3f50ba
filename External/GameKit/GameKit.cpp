#include "External/GameKit/GameKit.h"

#include <curl/curl.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace GameKit
{
namespace
{
std::mutex s_UrlMutex;
std::string s_ServiceUrl;
bool s_Loaded = false;
const char* const kClassNames[] = {"GKLocalPlayer", "GKPlayer", "GKAchievement", "GKAchievementDescription", "GKScore",
                                   "GKLeaderboard", "GKAchievementViewController", "GKLeaderboardViewController",
                                   "GKDialogController"};
// Replies larger than this are refused: a hostile service cannot fill memory.
const size_t kMaxReply = 4u << 20;
// Set when the client shuts down: a transfer in progress ends at its next
// progress report rather than after the service's answer or the timeouts.
std::atomic<bool> s_CancelTransfers{false};

bool IsWebUrl(const std::string& url)
{
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    std::string& reply = *static_cast<std::string*>(user);
    const size_t length = size * count;
    if (reply.size() + length > kMaxReply)
        return 0;
    reply.append(data, length);
    return length;
}

int CancelWhenShuttingDown(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return s_CancelTransfers.load() ? 1 : 0;
}

// One request to the service: true with the body for status 200.
bool Request(const std::string& path, const std::string* body, std::string& reply)
{
    static std::once_flag s_CurlInit;
    std::call_once(s_CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::string base = GetServiceUrl();
    if (base.empty())
        return false;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    const std::string url = base + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CancelWhenShuttingDown);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (body != nullptr)
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
    }
    long status = 0;
    const bool transferred = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return transferred && status == 200;
}

std::string Write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}
}  // namespace

void SetServiceUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(s_UrlMutex);
    s_ServiceUrl = IsWebUrl(url) ? url : std::string();
    while (!s_ServiceUrl.empty() && s_ServiceUrl.back() == '/')
        s_ServiceUrl.pop_back();
}

std::string GetServiceUrl()
{
    std::lock_guard<std::mutex> lock(s_UrlMutex);
    return s_ServiceUrl;
}

bool LoadFramework(const char*)
{
    if (GetServiceUrl().empty())
        if (const char* url = getenv("VEZOD_GAME_SERVICE_URL"))
            SetServiceUrl(url);
    s_Loaded = !GetServiceUrl().empty();
    return s_Loaded;
}

const void* FindClass(const char* name)
{
    if (!s_Loaded || name == nullptr)
        return nullptr;
    for (const char* known : kClassNames)
        if (strcmp(known, name) == 0)
            return known;
    return nullptr;
}

void ViewController::Close()
{
    if (m_Delegate != nullptr)
        m_Delegate->ViewControllerDidFinish(this);
}

DialogController& DialogController::Shared()
{
    static DialogController shared;
    return shared;
}

void DialogController::Dismiss(ViewController* controller)
{
    if (m_Presented == controller)
        m_Presented = nullptr;
}

struct Client::Impl
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    bool busy = false;
    bool ended = false;
    LocalPlayer player;
    // What the windows show; guarded by the mutex.
    std::map<std::pair<std::string, int>, ScoresReply> scores;
    std::map<int, std::string> lastCategory;
    std::vector<Achievement> achievements;
    std::vector<AchievementDescription> descriptions;
    std::map<std::string, std::string> aliases;
    std::thread worker;

    // A request made once the client is stopping is dropped: its handler would
    // run while the engine it calls is being taken apart.
    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        queue.push_back(std::move(job));
        changed.notify_all();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            changed.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
            {
                queue.clear();
                ended = true;
                changed.notify_all();
                return;
            }
            std::function<void()> job = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            job();
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }
};

namespace
{
std::atomic<Client*> s_Client{nullptr};
}

Client& Client::Get()
{
    // Never destroyed: handlers may still be queued when static destruction
    // runs; the player's quit ends the worker through Shutdown.
    static Client* client = [] {
        Client* made = new Client();
        s_Client.store(made);
        return made;
    }();
    return *client;
}

void Client::Shutdown(const std::function<void()>& whileWaiting)
{
    Client* client = s_Client.load();
    if (client == nullptr)
        return;
    Impl& impl = *client->m_Impl;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        if (impl.stopping)
            return;
        impl.stopping = true;
        s_CancelTransfers.store(true);
        impl.changed.notify_all();
    }
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(impl.mutex);
            if (impl.changed.wait_for(lock, std::chrono::milliseconds(1), [&impl] { return impl.ended; }))
                break;
        }
        if (whileWaiting)
            whileWaiting();
    }
    impl.worker.join();
}

Client::Client() : m_Impl(new Impl())
{
    m_Impl->worker = std::thread([this] { m_Impl->Run(); });
}

Client::~Client()
{
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->stopping = true;
        m_Impl->changed.notify_all();
    }
    if (m_Impl->worker.joinable())
        m_Impl->worker.join();
}

void Client::Flush()
{
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    m_Impl->changed.wait(lock, [this] { return m_Impl->queue.empty() && !m_Impl->busy; });
}

LocalPlayer Client::GetLocalPlayer()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->player;
}

void Client::Authenticate(std::function<void()> done)
{
    m_Impl->Post([this, done] {
        std::string reply;
        LocalPlayer player;
        const std::string body = "{}";
        if (Request("/gamekit/authenticate", &body, reply) && ReadLocalPlayer(reply, player))
        {
            std::lock_guard<std::mutex> lock(m_Impl->mutex);
            m_Impl->player = player;
            if (player.authenticated)
                m_Impl->aliases[player.playerID] = player.alias;
        }
        done();
    });
}

void Client::LoadFriends(std::function<void(const std::vector<std::string>*, bool)> done)
{
    m_Impl->Post([done] {
        std::string reply;
        std::vector<std::string> ids;
        if (Request("/gamekit/friends", nullptr, reply) && ReadIdentifiers(reply, ids))
            done(&ids, false);
        else
            done(nullptr, true);
    });
}

void Client::LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>*, bool)> done)
{
    m_Impl->Post([this, ids, done] {
        Json::Value request;
        request["ids"] = Json::Value(Json::arrayValue);
        for (const std::string& id : ids)
            request["ids"].append(id);
        const std::string body = Write(request);
        std::string reply;
        std::vector<Player> players;
        if (Request("/gamekit/players", &body, reply) && ReadPlayers(reply, players))
        {
            {
                std::lock_guard<std::mutex> lock(m_Impl->mutex);
                for (const Player& player : players)
                    m_Impl->aliases[player.playerID] = player.alias;
            }
            done(&players, false);
        }
        else
            done(nullptr, true);
    });
}

namespace
{
// GET path?key=value with the value escaped, for an image: the PNG bytes or none.
void LoadImage(const char* path, const char* key, const std::string& value, const std::function<void(const std::string*, bool)>& done)
{
    std::string query = path;
    if (CURL* curl = curl_easy_init())
    {
        char* escaped = curl_easy_escape(curl, value.data(), int(value.size()));
        if (escaped != nullptr)
        {
            query += std::string("?") + key + "=" + escaped;
            curl_free(escaped);
        }
        curl_easy_cleanup(curl);
    }
    std::string reply;
    int width = 0, height = 0;
    if (Request(query, nullptr, reply) && ReadImageSize(reply, width, height))
        done(&reply, false);
    else
        done(nullptr, true);
}
}  // namespace

void Client::LoadPhoto(const std::string& playerID, std::function<void(const std::string*, bool)> done)
{
    m_Impl->Post([playerID, done] { LoadImage("/gamekit/photo", "player", playerID, done); });
}

void Client::LoadAchievementImage(const std::string& identifier, std::function<void(const std::string*, bool)> done)
{
    m_Impl->Post([identifier, done] { LoadImage("/gamekit/achievement-image", "id", identifier, done); });
}

void Client::LoadAchievements(std::function<void(const std::vector<Achievement>*, bool)> done)
{
    m_Impl->Post([this, done] {
        std::string reply;
        std::vector<Achievement> achievements;
        if (Request("/gamekit/achievements", nullptr, reply) && ReadAchievements(reply, achievements))
        {
            {
                std::lock_guard<std::mutex> lock(m_Impl->mutex);
                m_Impl->achievements = achievements;
            }
            done(&achievements, false);
        }
        else
            done(nullptr, true);
    });
}

void Client::LoadDescriptions(std::function<void(const std::vector<AchievementDescription>*, bool)> done)
{
    m_Impl->Post([this, done] {
        std::string reply;
        std::vector<AchievementDescription> descriptions;
        if (Request("/gamekit/achievement-descriptions", nullptr, reply) && ReadDescriptions(reply, descriptions))
        {
            {
                std::lock_guard<std::mutex> lock(m_Impl->mutex);
                m_Impl->descriptions = descriptions;
            }
            done(&descriptions, false);
        }
        else
            done(nullptr, true);
    });
}

void Client::ReportAchievement(const Achievement& achievement, bool showsCompletionBanner, std::function<void(bool)> done)
{
    m_Impl->Post([achievement, showsCompletionBanner, done] {
        Json::Value request;
        request["identifier"] = achievement.identifier;
        request["percentComplete"] = achievement.percentComplete;
        request["showsCompletionBanner"] = showsCompletionBanner;
        const std::string body = Write(request);
        std::string reply;
        done(!Request("/gamekit/achievements/report", &body, reply));
    });
}

void Client::ResetAchievements(std::function<void(bool)> done)
{
    m_Impl->Post([done] {
        const std::string body = "{}";
        std::string reply;
        done(!Request("/gamekit/achievements/reset", &body, reply));
    });
}

void Client::ReportScore(const std::string& category, int64_t value, std::function<void(bool)> done)
{
    m_Impl->Post([category, value, done] {
        Json::Value request;
        request["category"] = category;
        request["value"] = Json::Int64(value);
        const std::string body = Write(request);
        std::string reply;
        done(!Request("/gamekit/scores/report", &body, reply));
    });
}

void Client::LoadScores(const ScoresQuery& query, std::function<void(const ScoresReply*, bool)> done)
{
    m_Impl->Post([this, query, done] {
        Json::Value request;
        request["category"] = query.category;
        request["timeScope"] = query.timeScope;
        request["playerScope"] = query.playerScope;
        request["from"] = query.from;
        request["count"] = query.count;
        request["playerIDs"] = Json::Value(Json::arrayValue);
        for (const std::string& id : query.playerIDs)
            request["playerIDs"].append(id);
        const std::string body = Write(request);
        std::string reply;
        ScoresReply scores;
        if (Request("/gamekit/scores/load", &body, reply) && ReadScores(reply, scores))
        {
            // Scores of some players only are not the leaderboard a window shows.
            if (query.playerIDs.empty())
            {
                std::lock_guard<std::mutex> lock(m_Impl->mutex);
                m_Impl->scores[std::make_pair(query.category, query.timeScope)] = scores;
                m_Impl->lastCategory[query.timeScope] = query.category;
            }
            done(&scores, false);
        }
        else
            done(nullptr, true);
    });
}

bool Client::GetLoadedScores(const std::string& category, int timeScope, ScoresReply& reply)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::string key = category;
    if (key.empty())
    {
        auto last = m_Impl->lastCategory.find(timeScope);
        if (last == m_Impl->lastCategory.end())
            return false;
        key = last->second;
    }
    auto found = m_Impl->scores.find(std::make_pair(key, timeScope));
    if (found == m_Impl->scores.end())
        return false;
    reply = found->second;
    return true;
}

std::vector<Achievement> Client::GetLoadedAchievements()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->achievements;
}

std::vector<AchievementDescription> Client::GetLoadedDescriptions()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->descriptions;
}

std::string Client::GetLoadedAlias(const std::string& playerID)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto found = m_Impl->aliases.find(playerID);
    return found != m_Impl->aliases.end() ? found->second : std::string();
}
}  // namespace GameKit
