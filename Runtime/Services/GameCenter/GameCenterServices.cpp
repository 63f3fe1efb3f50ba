/*
 * Passes script requests for users, achievements, scores and leaderboards to a backend that is
 * looked up once and then kept, even when the lookup found none. With a backend, the request is
 * handed over and the answer is left to it. Without one, loads and reports answer the script
 * themselves with 0, an empty array or a bare call, so that a waiting script still hears back,
 * while requests to show UI do nothing. The local user is a single object created on first use,
 * and its creation also captures the domain for callbacks from other threads.
 */
#include "Runtime/Services/GameCenter/GameCenterServices.h"

#include "External/GameKit/GameKit.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Services/GameCenter/GameCenterCallbacks.h"

namespace GameCenter
{
namespace
{
const char kGameKitFrameworkPath[] = "/System/Library/Frameworks/GameKit.framework";
const int kEmptyUserImageSize = 76;

BackendLookup s_BackendLookup = nullptr;
bool gGCClassesInited = false;
Backend* s_Backend = nullptr;
GcLocalUser* s_LocalUser = nullptr;

Backend* QueryBackend()
{
    return gGCClassesInited ? s_Backend : InitGCClasses();
}

// An empty array of one of the record types, for a load that delivers nothing.
MonoArray* EmptyRecordArray(MonoClass* CommonScriptingClasses::*recordClass, int elementSize)
{
    // The pointer to member picks the record class, so one function serves achievements and
    // scores. Without a manager or class the result is null, and the callers pass that on to the
    // script.
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().*recordClass : nullptr;
    return klass != nullptr ? scripting_array_new(klass, elementSize, 0) : nullptr;
}
}  // namespace

void SetBackendLookup(BackendLookup lookup)
{
    // Has to be set before the first InitGCClasses; once the lookup has run, a new function is no
    // longer asked.
    s_BackendLookup = lookup;
}

Backend* InitGCClasses()
{
    if (!gGCClassesInited)
    {
        // Set whatever the outcome: a missing framework is looked for once.
        gGCClassesInited = true;
        s_Backend = s_BackendLookup != nullptr ? s_BackendLookup(kGameKitFrameworkPath) : nullptr;
    }
    return s_Backend;
}

bool GCClassesInited()
{
    return gGCClassesInited;
}

VEZOD_INTERFACE_SLOT(IScriptTextureMaker, s_ScriptTextureMaker, GetIScriptTextureMaker, SetIScriptTextureMaker);

MonoObject* CreateEmptyUserImage()
{
    if (s_ScriptTextureMaker == nullptr)
        return nullptr;
    return s_ScriptTextureMaker->MakeScriptTexture(kEmptyUserImageSize, kEmptyUserImageSize, nullptr, 0);
}

MonoObject* GCImageToTexture2D(const std::string& png)
{
    if (s_ScriptTextureMaker == nullptr)
        return nullptr;
    int width = 0, height = 0;
    // Only the dimensions are read here, and the encoded bytes are passed on whole. Data without a
    // readable size asks for a 0 by 0 texture instead of returning null.
    if (!GameKit::ReadImageSize(png, width, height))
        return s_ScriptTextureMaker->MakeScriptTexture(0, 0, nullptr, 0);
    return s_ScriptTextureMaker->MakeScriptTexture(width, height, reinterpret_cast<const uint8_t*>(png.data()), png.size());
}

MonoObject* CreateUserImage(const std::string* photo, bool error)
{
    // A photo wins even when error is set. An error without a photo gives the empty 76 by 76
    // image, and with neither the image path runs on no bytes.
    if (photo != nullptr)
        return GCImageToTexture2D(*photo);
    if (error)
        return CreateEmptyUserImage();
    return GCImageToTexture2D(std::string());
}

std::vector<std::string> ScriptingArrayToStrings(MonoArray* array)
{
    std::vector<std::string> strings;
    intptr_t count = mono_array_length_safe(array);
    // Each element is copied into a native string, so the list stays valid after the script call,
    // whatever the collector does with the array.
    strings.reserve(count);
    for (intptr_t i = 0; i < count; ++i)
        strings.push_back(scripting_cpp_string_for(Scripting::GetScriptingArrayStringElementNoRefImpl(array, i)));
    return strings;
}

// --- Local user

GcLocalUser::GcLocalUser() : m_GameCenterSupported(false), m_UserImage(0)
{
    CaptureScriptingDomain();
}

GcLocalUser& GcLocalUser::GetInstance()
{
    if (s_LocalUser == nullptr)
    {
        s_LocalUser = new GcLocalUser();
        s_LocalUser->SetGameCenterSupported();
    }
    return *s_LocalUser;
}

void GcLocalUser::SetGameCenterSupported()
{
    // Decided once, when the object is created. The backend never changes after its lookup, so
    // wherever this flag is true s_Backend can be used without a null test.
    m_GameCenterSupported = QueryBackend() != nullptr;
}

void GcLocalUser::Authenticate()
{
    // Without the service the script gets 0 at once; a user already signed in gets 1 at once. Only
    // the remaining case waits for the backend.
    if (!m_GameCenterSupported)
    {
        TriggerCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    // Already signed in: answered at once, the photo is not asked for again.
    if (s_Backend->IsAuthenticated())
    {
        TriggerCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    s_Backend->Authenticate();
}

bool GcLocalUser::GetAuthenticated()
{
    return m_GameCenterSupported && s_Backend->IsAuthenticated();
}

bool GcLocalUser::GetIsUnderage()
{
    return m_GameCenterSupported && s_Backend->IsUnderage();
}

std::string GcLocalUser::GetUserName()
{
    return m_GameCenterSupported ? s_Backend->GetAlias() : std::string();
}

std::string GcLocalUser::GetUserID()
{
    return m_GameCenterSupported ? s_Backend->GetPlayerID() : std::string();
}

MonoObject* GcLocalUser::GetUserImage()
{
    MonoObject* stored = m_UserImage != 0 ? scripting_gchandle_get_target(m_UserImage) : nullptr;
    // The stored image is reused only while signed in. If none is stored by then, the one made
    // below is kept and returned by later calls.
    if (m_GameCenterSupported && s_Backend->IsAuthenticated() && stored != nullptr)
        return stored;
    // Before authentication every call makes a fresh empty image.
    MonoObject* image = CreateEmptyUserImage();
    SetUserImage(image);
    return image;
}

void GcLocalUser::SetUserImage(MonoObject* image)
{
    // The handle keeps the image alive between calls, so the old one is freed before it is
    // replaced; otherwise every replaced image would stay in memory. Zero stands for no image.
    if (m_UserImage != 0)
        scripting_gchandle_free(m_UserImage);
    m_UserImage = image != nullptr ? scripting_gchandle_new(image) : 0;
}

void GcLocalUser::LoadFriends()
{
    if (!GetAuthenticated())
    {
        TriggerCallback("FriendsCallbackWrapper", 0);
        return;
    }
    s_Backend->LoadFriends();
}

void GcLocalUser::LoadUsers(MonoArray* playerIDs)
{
    // Support is not tested first: without the service, or without
    // identifiers, the batch ends at once.
    Backend* backend = QueryBackend();
    if (backend == nullptr || mono_array_length_safe(playerIDs) == 0)
    {
        // Queued, so the script's callback runs from the frame loop and not inside its own call to
        // load.
        TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper");
        return;
    }
    backend->LoadPlayers(ScriptingArrayToStrings(playerIDs));
}

// --- Achievements

bool GcAchievement::s_ShowBanner = false;

void GcAchievementDescription::LoadAchievementDescriptions()
{
    if (Backend* backend = QueryBackend())
    {
        backend->LoadAchievementDescriptions();
        return;
    }
    // The order matters: the queue is first in, first out, so the descriptions are cleared before
    // the callback that reports the load as finished.
    TriggerCallbackOnMainThread("ClearAchievementDescriptions", 0);
    TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
}

void GcAchievementDescription::ShowAchievementsUI()
{
    if (Backend* backend = QueryBackend())
        backend->ShowAchievements();
}

void GcAchievement::LoadAchievements()
{
    if (Backend* backend = QueryBackend())
    {
        backend->LoadAchievements();
        return;
    }
    // Sent at once because a queued call can hold only a name and an int, not an array.
    TriggerCallback("AchievementCallbackWrapper", EmptyRecordArray(&CommonScriptingClasses::gcAchievementData, sizeof(GcAchievementData)));
}

void GcAchievement::ReportProgress(const char* identifier, double percent)
{
    if (Backend* backend = QueryBackend())
    {
        // The banner setting is read at the moment of reporting, so a change affects later reports
        // only.
        backend->ReportProgress(identifier, percent, s_ShowBanner);
        return;
    }
    TriggerCallbackOnMainThread("ProgressCallbackWrapper", 0);
}

void GcAchievement::ResetAllAchievements()
{
    if (Backend* backend = QueryBackend())
    {
        backend->ResetAchievements();
        return;
    }
    TriggerCallbackOnMainThread("TriggerResetAchievementCallback", 0);
}

void GcAchievement::ShowDefaultAchievementBanner(bool show)
{
    s_ShowBanner = show;
}

// --- Scores

void GcScore::ReportScore(int64_t value, const char* category)
{
    if (Backend* backend = QueryBackend())
    {
        backend->ReportScore(value, category);
        return;
    }
    TriggerCallbackOnMainThread("ScoreCallbackWrapper", 0);
}

void GcScore::LoadScores(const char* category)
{
    if (Backend* backend = QueryBackend())
    {
        // Asks for a single entry, a range that starts at 1 with length 1, over all time. The
        // shared pointer lets the backend keep the query after this method returns, and the null
        // stands for no managed leaderboard.
        std::shared_ptr<LeaderboardQuery> query = std::make_shared<LeaderboardQuery>();
        query->category = category;
        query->timeScope = kTimeScopeAllTime;
        query->rangeLocation = 1;
        query->rangeLength = 1;
        backend->LoadScores(query, nullptr);
        return;
    }
    TriggerCallback("ScoreLoaderCallbackWrapper", EmptyRecordArray(&CommonScriptingClasses::gcScoreData, sizeof(GcScoreToManaged)));
}

// --- Leaderboards

GcLeaderboard::GcLeaderboard() : m_ManagedSelf(0) {}

GcLeaderboard::~GcLeaderboard()
{
    if (m_ManagedSelf != 0)
        scripting_gchandle_free(m_ManagedSelf);
}

void GcLeaderboard::Create()
{
    // A backend still holding the previous query keeps it alive; Loading looks only at the new one
    // from here on.
    m_Query = std::make_shared<LeaderboardQuery>();
}

void GcLeaderboard::Create(MonoArray* playerIDs)
{
    Create();
    m_Query->forPlayers = true;
    m_Query->playerIDs = ScriptingArrayToStrings(playerIDs);
}

void GcLeaderboard::RegisterManagedSelf(MonoObject* object)
{
    if (m_ManagedSelf != 0)
        scripting_gchandle_free(m_ManagedSelf);
    // A weak handle, so this native object does not keep its managed counterpart alive. The target
    // can therefore be gone when it is looked up.
    m_ManagedSelf = object != nullptr ? scripting_gchandle_weak_new(object) : 0;
}

void GcLeaderboard::LoadScores(const char* category, int from, int count, int playerScope, int timeScope)
{
    // Later loads reuse the same query and overwrite only the fields below, so a player list given
    // to Create stays in force. A leaderboard never created gets a plain query without players.
    if (!m_Query)
        Create();
    m_Query->category = category;
    m_Query->timeScope = timeScope;
    m_Query->playerScope = playerScope;
    m_Query->rangeLocation = from;
    m_Query->rangeLength = count;
    if (Backend* backend = QueryBackend())
    {
        // Null when nothing was registered or the collector has already taken the object; the
        // backend gets it as it is.
        MonoObject* self = m_ManagedSelf != 0 ? scripting_gchandle_get_target(m_ManagedSelf) : nullptr;
        backend->LoadScores(m_Query, self);
        return;
    }
    TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 0);
}

bool GcLeaderboard::Loading() const
{
    // Without a query nothing has been requested yet, so the answer is false.
    return m_Query && m_Query->loading.load();
}

void GcLeaderboard::ShowLeaderboardUI()
{
    // No category is chosen here, and the time scope is fixed to all time.
    if (Backend* backend = QueryBackend())
        backend->ShowLeaderboard(nullptr, kTimeScopeAllTime);
}

void GcLeaderboard::ShowLeaderboardUI(const char* category, int timeScope)
{
    if (Backend* backend = QueryBackend())
        backend->ShowLeaderboard(category, timeScope);
}
}  // namespace GameCenter
