// The Game Center service over our game-service layer (External/GameKit): its
// completion handlers all run on the layer's one worker thread, which is
// attached to the scripting runtime for each handler, and the state they share
// with the main thread (the achievement cache, the batch counters) is guarded by
// one mutex. Its windows are shown through the layer's dialog controller over
// the player's screen, where GameCenterWindows draws them.
#include <pthread.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "External/GameKit/GameKit.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Services/GameCenter/GameCenterCallbacks.h"
#include "Runtime/Services/GameCenter/GameCenterServices.h"
#include "Runtime/Services/GameCenter/GameCenterWindows.h"

namespace GameCenter
{
namespace
{
// A handler's whole body runs attached (its strings and arrays are managed
// objects); the main thread is attached already.
class HandlerScope
{
public:
    HandlerScope()
    {
        // On the main thread m_Thread stays null, so the destructor detaches nothing and the
        // thread keeps its attachment. A handler must declare its scope before it makes the first
        // managed object.
        if (!pthread_equal(Thread::GetCurrentThreadID(), Thread::mainThreadId))
            m_Thread = AttachScriptingThread(GetGameCenterScriptingDomain());
    }
    ~HandlerScope()
    {
        if (m_Thread != nullptr)
            DetachScriptingThread(m_Thread);
    }
    // A copy would detach the same thread twice.
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    MonoThread* m_Thread = nullptr;
};

// Empty native text reaches the record as a null reference, not as an empty script string.
MonoString* StringOrNull(const std::string& text)
{
    return text.empty() ? nullptr : scripting_string_new(text);
}

// The caller names the record class by a member pointer into the common classes, so one function
// serves both record types. It gives null when the scripting manager or the class is missing; the
// callers test for that before filling elements.
MonoArray* RecordArray(MonoClass* CommonScriptingClasses::*recordClass, int elementSize, size_t count)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().*recordClass : nullptr;
    return klass != nullptr ? scripting_array_new(klass, elementSize, count) : nullptr;
}

void GKScoreToManaged(const GameKit::Score& score, GcScoreToManaged& record)
{
    record.category = StringOrNull(score.category);
    // The conversion to unsigned makes the shift and mask independent of the sign. 4294967301,
    // which is 2^32 + 5, gives low 5 and high 1; -1 gives -1 in both halves.
    record.valueLow = int(uint64_t(score.value) & 0xFFFFFFFFu);
    record.valueHigh = int(uint64_t(score.value) >> 32);
    // The date is narrowed to the record's 32-bit field.
    record.date = int(score.date);
    record.formattedValue = StringOrNull(score.formattedValue);
    record.playerID = StringOrNull(score.playerID);
    record.rank = score.rank;
}

// The add function puts the value on the argument list in the form the method needs: struct,
// object or array. It is a plain function pointer, so the lambdas passed here cannot capture and
// receive the value through the void pointer. That pointer must stay valid until the call returns.
void CallInstance(MonoObject* target, const char* method, void (*add)(ScriptingArguments&, void*), void* value)
{
    ScriptingInvocation invocation(target, method);
    add(invocation.arguments, value);
    invocation.InvokeChecked();
}

// The query's own score of the local player, its maximum range (an unsigned
// 32-bit script integer) and its title, for the leaderboard object;
// each call is checked, and an exception in one does not stop the next.
void PopulateManagedFields(const GameKit::ScoresReply& reply, MonoObject* board)
{
    // Without a score of the local player SetLocalScore is not called at all, instead of being
    // called with an empty record.
    if (reply.hasLocalPlayerScore)
    {
        GcScoreToManaged local;
        GKScoreToManaged(reply.localPlayerScore, local);
        CallInstance(board, "SetLocalScore", [](ScriptingArguments& a, void* v) { a.AddStruct(v); }, &local);
    }
    // The method takes the value itself: a boxed integer passed as an object
    // would hand it the box's address.
    uint32_t range = reply.maxRange;
    CallInstance(board, "SetMaxRange", [](ScriptingArguments& a, void* v) { a.AddStruct(v); }, &range);
    // Built without StringOrNull, so an empty title is not replaced by null here.
    MonoString* title = scripting_string_new(reply.title);
    CallInstance(board, "SetTitle", [](ScriptingArguments& a, void* v) { a.AddObject(static_cast<MonoObject*>(v)); },
                 reinterpret_cast<MonoObject*>(title));
}

// Owns the window controller of one kind of window and is its delegate. One
// wrapper of each kind is in use, made on demand; a second show while the window
// is open reuses it and replaces the controller. When the user closes the
// window the wrapper clears its slot, dismisses the window and goes with its
// controller; scripts hear nothing of it.
class WindowWrapper : public GameKit::ViewController::Delegate
{
public:
    // The slot is the address of the static pointer that holds this wrapper, which lets the
    // wrapper empty it when it deletes itself. Wrappers must therefore be made with new.
    WindowWrapper(GameKit::ViewController::Kind kind, WindowWrapper** slot) : m_Kind(kind), m_Slot(slot) {}
    ~WindowWrapper() override { delete m_Controller; }

    // A null category leaves the controller's own category and time scope.
    void Show(const char* category, int timeScope)
    {
        GameKit::DialogController& dialog = GameKit::DialogController::Shared();
        if (m_Controller != nullptr)
        {
            // Dismissed before it is deleted, so the dialog controller is not left presenting a
            // freed window.
            dialog.Dismiss(m_Controller);
            delete m_Controller;
        }
        m_Controller = new GameKit::ViewController(m_Kind);
        // The delegate, category and time scope are set before Present, so the window is complete
        // when it first shows.
        m_Controller->SetDelegate(this);
        if (category != nullptr)
        {
            m_Controller->SetCategory(category);
            m_Controller->SetTimeScope(timeScope);
        }
        dialog.SetParentWindow(GetScreenManagerPtr());
        dialog.Present(m_Controller);
        // Drawn over the player's screen by the GUI's modal overlay.
        InstallWindowOverlay();
    }

    void ViewControllerDidFinish(GameKit::ViewController* controller) override
    {
        // A finish from a controller that has since been replaced must not take down the current
        // window.
        if (controller != m_Controller)
            return;
        *m_Slot = nullptr;
        // The slot is already empty, so the next show request makes a new wrapper. The dismissal
        // needs the controller alive, and the destructor frees it right after.
        GameKit::DialogController::Shared().Dismiss(controller);
        // No member may be touched after this line.
        delete this;
    }

private:
    GameKit::ViewController::Kind m_Kind;
    WindowWrapper** m_Slot;
    GameKit::ViewController* m_Controller = nullptr;
};

// Null while no window of that kind is open: the show methods fill these and a closing wrapper
// clears its own.
WindowWrapper* s_AchievementWrapper = nullptr;
WindowWrapper* s_LeaderboardWrapper = nullptr;

class GameKitBackend : public Backend
{
public:
    bool IsAuthenticated() override { return GameKit::Client::Get().GetLocalPlayer().authenticated; }
    bool IsUnderage() override { return GameKit::Client::Get().GetLocalPlayer().underage; }
    std::string GetAlias() override { return GameKit::Client::Get().GetLocalPlayer().alias; }
    std::string GetPlayerID() override { return GameKit::Client::Get().GetLocalPlayer().playerID; }

    void Authenticate() override
    {
        GameKit::Client& client = GameKit::Client::Get();
        // Authentication ends with a single signal: 0 from this handler on failure, or 1 from the
        // photo's handler once the player is known.
        client.Authenticate([&client] {
            const GameKit::LocalPlayer player = client.GetLocalPlayer();
            if (!player.authenticated)
            {
                // Only a number is queued and no managed object is made, so this branch needs no
                // HandlerScope.
                TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 0);
                return;
            }
            // A photo error does not turn the sign-in into a failure: CreateUserImage supplies a
            // substitute and the signal is still 1.
            client.LoadPhoto(player.playerID, [](const std::string* photo, bool error) {
                HandlerScope attached;
                // The image is stored before the signal is queued, so a script that reads it in
                // its callback finds the new one.
                GcLocalUser::GetInstance().SetUserImage(CreateUserImage(photo, error));
                TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 1);
            });
        });
    }

    void LoadFriends() override
    {
        // Friends take two requests, first the IDs and then the players behind them. An error, a
        // null list and an empty list end alike, with the closing signal and no friend records.
        GameKit::Client::Get().LoadFriends([this](const std::vector<std::string>* ids, bool error) {
            if (error || ids == nullptr || ids->empty())
            {
                TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", 1);
                return;
            }
            LoadPlayerBatch(*ids, true);
        });
    }

    void LoadPlayers(const std::vector<std::string>& playerIDs) override { LoadPlayerBatch(playerIDs, false); }

    void LoadAchievementDescriptions() override
    {
        GameKit::Client& client = GameKit::Client::Get();
        // The order scripts see is the clear with the count, one record for each index, the images
        // as they arrive, and the closing signal after the last image.
        client.LoadDescriptions([this, &client](const std::vector<GameKit::AchievementDescription>* descriptions, bool error) {
            if (error || descriptions == nullptr)
            {
                printf_console("Failed to load achievement descriptions %s\n", "the game service did not answer");
                TriggerCallbackOnMainThread("ClearAchievementDescriptions", 0);
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                return;
            }
            HandlerScope attached;
            const int count = int(descriptions->size());
            TriggerCallback("ClearAchievementDescriptions", count);
            // With no descriptions no image handler will run, so the closing signal has to be sent
            // here.
            if (count == 0)
            {
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                return;
            }
            for (int i = 0; i < count; ++i)
            {
                const GameKit::AchievementDescription& description = (*descriptions)[i];
                // The image field starts null; the picture follows in its own callback with the
                // same index.
                GcAchievementDescriptionData record = {StringOrNull(description.identifier), StringOrNull(description.title), nullptr,
                                                       StringOrNull(description.achievedDescription),
                                                       StringOrNull(description.unachievedDescription), description.hidden ? 1 : 0,
                                                       description.maximumPoints};
                TriggerCallbackWithRecord("SetAchievementDescription", &record, i);
                // The index and count are captured by value because the handler may run after this
                // loop has ended.
                client.LoadAchievementImage(description.identifier, [this, count, i](const std::string* image, bool error) {
                    HandlerScope imageAttached;
                    bool last = false;
                    {
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        // The handler that brings the counter up to the batch size is the last.
                        // With three descriptions the counter goes 1, 2, 3, and the third handler
                        // resets it to 0 for the next batch. The lock covers only the counter, so
                        // the script calls below run without it.
                        last = ++m_ImageCount == count;
                        if (last)
                            m_ImageCount = 0;
                    }
                    // A failed image leaves the description without one; the batch counts it all the same.
                    if (!error && image != nullptr)
                        TriggerCallback("SetAchievementDescriptionImage", GCImageToTexture2D(*image), i);
                    // Queued after the image above has been handed over, so scripts get the
                    // closing signal with the last picture in place.
                    if (last)
                        TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                });
            }
        });
    }

    void LoadAchievements() override
    {
        GameKit::Client::Get().LoadAchievements([this](const std::vector<GameKit::Achievement>* achievements, bool error) {
            HandlerScope attached;
            if (error || achievements == nullptr)
            {
                printf_console("Failed to load achievements %s\n", "the game service did not answer");
                // Scripts get a zero-length array on failure, which they can walk like any other
                // result.
                TriggerCallback("AchievementCallbackWrapper", RecordArray(&CommonScriptingClasses::gcAchievementData, sizeof(GcAchievementData), 0));
                return;
            }
            MonoArray* array = RecordArray(&CommonScriptingClasses::gcAchievementData, sizeof(GcAchievementData), achievements->size());
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // A full load replaces the cache, so percentages kept from earlier reports give
                // way to the service's own. The flag is set even for an empty list.
                m_Cache.clear();
                m_HasCache = true;
                for (size_t i = 0; i < achievements->size(); ++i)
                {
                    const GameKit::Achievement& achievement = (*achievements)[i];
                    printf_console("Nr %d: %s - %d - %lld\n", int(i), achievement.identifier.c_str(), achievement.completed ? 1 : 0,
                                   static_cast<long long>(achievement.lastReportedDate));
                    m_Cache[achievement.identifier] = achievement;
                }
            }
            // Without an array the filling is skipped, but the cache is already updated and the
            // callback below still runs, with null.
            for (size_t i = 0; array != nullptr && i < achievements->size(); ++i)
            {
                const GameKit::Achievement& achievement = (*achievements)[i];
                // A reference into the array itself: the assignments write the element in place.
                GcAchievementData& record = Scripting::GetScriptingArrayElement<GcAchievementData>(array, intptr_t(i));
                record.identifier = StringOrNull(achievement.identifier);
                record.percentComplete = achievement.percentComplete;
                record.completed = achievement.completed ? 1 : 0;
                record.hidden = achievement.hidden ? 1 : 0;
                record.lastReportedDate = int(achievement.lastReportedDate);
            }
            TriggerCallback("AchievementCallbackWrapper", array);
        });
    }

    void ReportProgress(const std::string& identifier, double percent, bool showsCompletionBanner) override
    {
        {
            // The lock is held across the lookup and the update, so two reports cannot both
            // compare against the same old percentage. The inner block releases it before the load
            // below is requested.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_HasCache)
            {
                ReportThroughCacheLocked(identifier, percent, showsCompletionBanner);
                return;
            }
        }
        // Without a cache there is nothing to compare the percentage with, so the achievements are
        // loaded first and the report goes out from the handler. The identifier is captured by
        // value, since the caller's string may be gone by then.
        GameKit::Client::Get().LoadAchievements(
            [this, identifier, percent, showsCompletionBanner](const std::vector<GameKit::Achievement>* achievements, bool error) {
                if (error || achievements == nullptr)
                    return;  // no callback: the preliminary load failed
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Checked again because another load may have filled the cache while this one was
                // pending. If two early reports both asked for a load, the second handler keeps
                // the percentage the first one stored instead of overwriting it with older data.
                if (!m_HasCache)
                {
                    for (const GameKit::Achievement& achievement : *achievements)
                        m_Cache[achievement.identifier] = achievement;
                    m_HasCache = true;
                }
                ReportThroughCacheLocked(identifier, percent, showsCompletionBanner);
            });
    }

    void ResetAchievements() override
    {
        // Scripts expect a success flag, so the error flag is inverted: 1 for success, 0 for
        // failure.
        GameKit::Client::Get().ResetAchievements(
            [](bool error) { TriggerCallbackOnMainThread("TriggerResetAchievementCallback", error ? 0 : 1); });
    }

    void ReportScore(int64_t value, const std::string& category) override
    {
        GameKit::Client::Get().ReportScore(category, value,
                                           [](bool error) { TriggerCallbackOnMainThread("ScoreCallbackWrapper", error ? 0 : 1); });
    }

    void LoadScores(std::shared_ptr<LeaderboardQuery> query, MonoObject* leaderboard) override
    {
        // The request takes its own copy of the query's fields, so later changes to the query do
        // not reach a load already started.
        GameKit::ScoresQuery request;
        request.category = query->category;
        request.timeScope = query->timeScope;
        request.playerScope = query->playerScope;
        request.from = query->rangeLocation;
        request.count = query->rangeLength;
        // A player list is passed on only when the query was made for players; otherwise the
        // request's list stays as constructed.
        if (query->forPlayers)
            request.playerIDs = query->playerIDs;
        // Set before the request goes out; set afterwards, it could overwrite the handler's false
        // and leave the query loading for good.
        query->loading.store(true);
        // The pending load holds the script object until its handler has run.
        const uint32_t held = leaderboard != nullptr ? scripting_gchandle_new(leaderboard) : 0;
        // The captured shared pointer keeps the query alive until the handler has run, even if the
        // leaderboard that owns it is gone. A handle of 0 marks the category form, which has no
        // leaderboard object.
        GameKit::Client::Get().LoadScores(request, [query, held](const GameKit::ScoresReply* reply, bool error) {
            HandlerScope attached;
            MonoObject* board = held != 0 ? scripting_gchandle_get_target(held) : nullptr;
            const size_t count = error || reply == nullptr ? 0 : reply->scores.size();
            // On failure the count is 0, so the category form still hands over an empty array
            // below.
            MonoArray* array = RecordArray(&CommonScriptingClasses::gcScoreData, sizeof(GcScoreToManaged), count);
            if (error || reply == nullptr)
            {
                printf_console("Failed to load scores %s\n", "the game service did not answer");
                // A failed load reports 0 and leaves the leaderboard's scores, range and title as
                // they were.
                if (held != 0)
                    TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 0);
            }
            else
            {
                for (size_t i = 0; array != nullptr && i < count; ++i)
                {
                    const GameKit::Score& score = reply->scores[i];
                    printf_console("Nr %d: %s - %s - %lld\n", int(i), score.playerID.c_str(), score.formattedValue.c_str(),
                                   static_cast<long long>(score.date));
                    GKScoreToManaged(score, Scripting::GetScriptingArrayElement<GcScoreToManaged>(array, intptr_t(i)));
                }
                if (board != nullptr)
                {
                    // Scores first, then the other fields, and the success signal last, so the
                    // callback finds the object complete.
                    CallInstance(board, "SetScores", [](ScriptingArguments& a, void* v) { a.AddArray(static_cast<MonoArray*>(v)); }, array);
                    PopulateManagedFields(*reply, board);
                    TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 1);
                }
            }
            // The category form delivers its array for success and failure alike. In the other
            // form the handle is released only here, after the last use of board.
            if (held == 0)
                TriggerCallback("ScoreLoaderCallbackWrapper", array);
            else
                scripting_gchandle_free(held);
            // Cleared after the results have been handed over, on the failure path too.
            query->loading.store(false);
        });
    }

    void ShowAchievements() override
    {
        if (s_AchievementWrapper == nullptr)
            s_AchievementWrapper = new WindowWrapper(GameKit::ViewController::kAchievements, &s_AchievementWrapper);
        // With a null category Show ignores the time scope passed here.
        s_AchievementWrapper->Show(nullptr, kTimeScopeAllTime);
    }

    void ShowLeaderboard(const char* category, int timeScope) override
    {
        if (s_LeaderboardWrapper == nullptr)
            s_LeaderboardWrapper = new WindowWrapper(GameKit::ViewController::kLeaderboard, &s_LeaderboardWrapper);
        s_LeaderboardWrapper->Show(category, timeScope);
    }

private:
    // Loads players and then their photos, for friends or for a script's own list; the flag only
    // chooses which callbacks receive the results. Each road out of it ends in Finish, directly or
    // through the last photo's handler.
    void LoadPlayerBatch(const std::vector<std::string>& ids, bool friends)
    {
        GameKit::Client& client = GameKit::Client::Get();
        // An empty list ends at once without a request to the service.
        if (ids.empty())
        {
            Finish(friends);
            return;
        }
        client.LoadPlayers(ids, [this, &client, friends](const std::vector<GameKit::Player>* players, bool error) {
            if (error || players == nullptr)
            {
                Finish(friends);
                return;
            }
            HandlerScope attached;
            const int count = int(players->size());
            // The count goes out before the records, so the script side knows the size before an
            // index is used.
            TriggerCallback(friends ? "ClearFriends" : "ClearUsers", count);
            if (count == 0)
            {
                Finish(friends);
                return;
            }
            for (int i = 0; i < count; ++i)
            {
                const GameKit::Player& player = (*players)[i];
                // The image stays null until the photo's handler delivers one for the same index.
                GcUserProfileData record = {StringOrNull(player.alias), StringOrNull(player.playerID), player.isFriend ? 1 : 0, nullptr};
                TriggerCallbackWithRecord(friends ? "SetFriends" : "SetUser", &record, i);
                client.LoadPhoto(player.playerID, [this, friends, count, i](const std::string* photo, bool error) {
                    HandlerScope photoAttached;
                    // Sent even after an error, with the substitute image, and before the count
                    // below, so the closing signal follows the last picture.
                    TriggerCallback(friends ? "SetFriendImage" : "SetUserImage", CreateUserImage(photo, error), i);
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    // For a batch of two, the first photo brings the counter to 1 and the second
                    // to 2, which resets it and finishes. Failed photos count too; otherwise the
                    // batch would never end.
                    if (++m_FriendCount == count)
                    {
                        m_FriendCount = 0;
                        Finish(friends);
                    }
                });
            }
        });
    }

    static void Finish(bool friends)
    {
        // The friends signal carries 1 however the batch ended, and the users signal carries no
        // value.
        if (friends)
            TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", 1);
        else
            TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper");
    }

    // The caller must hold m_Mutex. The cached percentage decides whether the service is asked at
    // all, and each road queues or requests one progress answer.
    void ReportThroughCacheLocked(const std::string& identifier, double percent, bool showsCompletionBanner)
    {
        std::map<std::string, GameKit::Achievement>::iterator it = m_Cache.find(identifier);
        if (it != m_Cache.end())
        {
            // Progress can only rise. With 40 cached, a report of 40 or 30 is answered with 0 and
            // not sent, while 60 is stored and sent. Once 100 is cached, further reports are
            // refused.
            if (it->second.percentComplete >= 100.0 || percent <= it->second.percentComplete)
            {
                TriggerCallbackOnMainThread("ProgressCallbackWrapper", 0);
                return;
            }
            it->second.percentComplete = percent;
        }
        else
        {
            printf_console("Looking for %s, cache count is %zu\n", identifier.c_str(), m_Cache.size());
            // An achievement the cache does not know is entered with the reported percentage and
            // sent without a comparison, so even 0 percent goes out.
            GameKit::Achievement made;
            made.identifier = identifier;
            made.percentComplete = percent;
            it = m_Cache.emplace(identifier, made).first;
        }
        // Sent with the banner flag of the report that made it; the cache keeps
        // the new percent whether or not the report succeeds.
        GameKit::Client::Get().ReportAchievement(it->second, showsCompletionBanner,
                                                 [](bool error) { TriggerCallbackOnMainThread("ProgressCallbackWrapper", error ? 0 : 1); });
    }

    // Guards the cache, its flag and both counters, which the main thread and the service's
    // handlers share.
    std::mutex m_Mutex;
    std::map<std::string, GameKit::Achievement> m_Cache;
    // Tells a cache loaded empty from one never loaded: a player without achievements has an empty
    // map and a true flag, and reports then skip the extra load.
    bool m_HasCache = false;
    // These two counters last from one handler to the next within a batch and return to 0 with its
    // last image.
    int m_FriendCount = 0;
    int m_ImageCount = 0;
};

// The framework is loaded before the class is looked up, and a failure of either gives null, which
// puts every operation on the unavailable road.
Backend* LookupGameKit(const char* frameworkPath)
{
    if (!GameKit::LoadFramework(frameworkPath) || GameKit::FindClass("GKLocalPlayer") == nullptr)
        return nullptr;
    // Made only after both checks have passed, and once: later calls would return the same object.
    // It is never deleted, so the handlers' captured this stays valid.
    static GameKitBackend* backend = new GameKitBackend();
    return backend;
}

// The service's handlers make objects and textures, call scripts and wait for
// the main thread's jobs: the worker must be done while all of that still
// exists, so it ends when the player quits, before the objects, the job queue
// and the scripting runtime are taken apart. A photo's handler waits for its
// texture to be finished by a main-thread job, which this thread runs meanwhile.
void StopServiceAtQuit()
{
    GameKit::Client::Shutdown([] { ExecuteOneJobInMainThread(); });
}

void RegisterGameKitBackend(void*)
{
    // Only the function pointer is stored here; the framework is not touched until the first
    // operation runs the lookup.
    SetBackendLookup(&LookupGameKit);
    GlobalCallbacks::Get().playerQuit.Register(&StopServiceAtQuit);
}

void UnregisterGameKitBackend(void*)
{
    // Takes back the quit callback; the lookup stays set.
    GlobalCallbacks::Get().playerQuit.Unregister(&StopServiceAtQuit);
}

// Nothing calls the two functions by name; constructing this static object hands them to the
// start-up and cleanup registration.
RegisterRuntimeInitializeAndCleanup s_GameKitBackendRegistration(&RegisterGameKitBackend, &UnregisterGameKitBackend);
}  // namespace
}  // namespace GameCenter
