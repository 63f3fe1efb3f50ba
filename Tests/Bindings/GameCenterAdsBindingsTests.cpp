// Game Center from scripts on a platform without the service: what each request
// answers at once and what it answers through the queue the frame loop drains,
// the native leaderboard a script's loads leave behind, and the records' layouts
// against their managed declarations. Then the inert ads calls and where they
// register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Services/Ads/VezodAdsModule.h"
#include "Runtime/Services/GameCenter/GameCenterCallbacks.h"
#include "Runtime/Services/GameCenter/GameCenterServices.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace GameCenterBindingsTest
{
const char kNamespace[] = "VezodEngine.SocialPlatforms.GameCenter";

MonoObject* Text(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

std::string Request(const char* name)
{
    return CallProbe("GameCenterRequest", Text(name));
}

std::string TakeLog()
{
    return CallProbe("GameCenterTakeLog");
}

// One rendered frame's worth of the loop: the step the player loop runs.
void RunFrame()
{
    GameCenter::ExecuteGameCenterCallbacks();
}

// Frames until the queue is surely empty (each frame takes at most one record).
void DrainQueue()
{
    for (int frame = 0; frame < 16; ++frame)
        RunFrame();
    TakeLog();
}

MonoObject* NewLeaderboard()
{
    MonoObject* board = mono_object_new(mono_domain_get(), EngineClass("GcLeaderboard", kNamespace));
    mono_runtime_object_init(board);
    return board;
}

GameCenter::GcLeaderboard* NativeOf(MonoObject* board)
{
    return static_cast<GameCenter::GcLeaderboard*>(Bindings::IntPtrFieldOf(board));
}

// The test's stand-in for the texture code: a managed Texture2D without an
// engine object, and the sizes asked for.
std::vector<int> s_ImageSizes;
class TestTextureMaker : public GameCenter::IScriptTextureMaker
{
public:
    MonoObject* MakeScriptTexture(int width, int height, const uint8_t*, size_t) override
    {
        s_ImageSizes.push_back(width);
        s_ImageSizes.push_back(height);
        return mono_object_new(mono_domain_get(), EngineClass("Texture2D"));
    }
};

int s_Lookups = 0;
GameCenter::Backend* CountLookup(const char*)
{
    ++s_Lookups;
    return nullptr;
}

bool IsRegistered(const std::string& name)
{
    const std::vector<const char*>& names = GetRegisteredInternalCallNames();
    return std::any_of(names.begin(), names.end(), [&](const char* registered) { return name == registered; });
}
}  // namespace GameCenterBindingsTest

class GameCenterBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
    void SetUp() override { GameCenterBindingsTest::DrainQueue(); }
    void TearDown() override { GameCenterBindingsTest::DrainQueue(); }
};

TEST_F(GameCenterBindings, TheServiceIsLookedForOnceAndNotFound)
{
    using namespace GameCenterBindingsTest;
    GameCenter::GcLocalUser& user = GameCenter::GcLocalUser::GetInstance();
    EXPECT_TRUE(GameCenter::GCClassesInited());
    EXPECT_FALSE(user.IsGameCenterSupported());
    // A lookup plugged in after the first one ran is never asked.
    s_Lookups = 0;
    GameCenter::SetBackendLookup(&CountLookup);
    EXPECT_EQ(nullptr, GameCenter::InitGCClasses());
    user.SetGameCenterSupported();
    EXPECT_EQ("auth:False;", Request("authenticate"));
    GameCenter::SetBackendLookup(nullptr);
    EXPECT_EQ(0, s_Lookups);
    EXPECT_FALSE(user.IsGameCenterSupported());
    EXPECT_EQ("authenticated=False underage=False name='' id=''", CallProbe("GameCenterAccessors"));
}

// A record handed to a script by address arrives field by field: the native
// layout is the managed one.
TEST_F(GameCenterBindings, ARecordReachesTheScriptFieldByField)
{
    using namespace GameCenterBindingsTest;
    ASSERT_EQ("armed", CallProbe("GameCenterArm"));
    GameCenter::TriggerCallback("ClearFriends", 1);
    GameCenter::GcUserProfileData friendRecord = {mono_string_new(mono_domain_get(), "ann"), mono_string_new(mono_domain_get(), "id7"), 1, nullptr};
    GameCenter::TriggerCallbackWithRecord("SetFriends", &friendRecord, 0);
    GameCenter::TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", 1);
    RunFrame();
    EXPECT_EQ("friends:True/1 ann(id7,1,no image);", TakeLog());
    GameCenter::TriggerCallback("ClearFriends", 0);
}

// Authentication and the friends list test support first and answer failure at
// once; the two loads that hand over arrays answer at once with empty ones.
TEST_F(GameCenterBindings, ImmediateAnswersArriveBeforeTheRequestReturns)
{
    using namespace GameCenterBindingsTest;
    const struct
    {
        const char* request;
        const char* answer;
    } cases[] = {
        {"authenticate", "auth:False;"},
        {"friends", "friends:False/0;"},
        {"achievements", "achievements:0;"},
        {"scores", "scores:0;"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.answer, Request(c.request)) << c.request;
        TakeLog();
        // Nothing else was queued behind the answer.
        RunFrame();
        EXPECT_EQ("", TakeLog()) << c.request;
    }
}

// Every other load or report answers its failure through the queue, one record
// per frame, so a script's callback never waits forever.
TEST_F(GameCenterBindings, QueuedFailuresArriveFromTheFrameLoop)
{
    using namespace GameCenterBindingsTest;
    const struct
    {
        const char* request;
        int frames;  // records queued
        const char* answer;
    } cases[] = {
        {"users", 1, "users:0;"},
        {"no users", 1, "users:0;"},
        {"null users", 1, "users:0;"},
        // The descriptions are cleared first, then the batch ends.
        {"descriptions", 2, "descriptions:0;"},
        {"progress", 1, "progress:False;"},
        {"reset", 1, "reset:False;"},
        {"report score", 1, "score:False;"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ("", Request(c.request)) << c.request;
        for (int frame = 1; frame < c.frames; ++frame)
        {
            RunFrame();
            EXPECT_EQ("", TakeLog()) << c.request << " frame " << frame;
        }
        RunFrame();
        EXPECT_EQ(c.answer, TakeLog()) << c.request;
        RunFrame();
        EXPECT_EQ("", TakeLog()) << c.request << " answered twice";
    }
}

TEST_F(GameCenterBindings, WindowsAndTheBannerFlagAnswerNothing)
{
    using namespace GameCenterBindingsTest;
    EXPECT_EQ("", Request("windows"));
    EXPECT_TRUE(GameCenter::GcAchievement::s_ShowBanner);
    RunFrame();
    EXPECT_EQ("", TakeLog());
    GameCenter::GcAchievement::ShowDefaultAchievementBanner(false);
}

TEST_F(GameCenterBindings, QueuedAnswersKeepTheirOrderOneFrameEach)
{
    using namespace GameCenterBindingsTest;
    Request("report score");
    Request("progress");
    Request("users");
    for (const char* expected : {"score:False;", "progress:False;", "users:0;"})
    {
        RunFrame();
        EXPECT_EQ(expected, TakeLog());
    }
}

// The answer runs while the queue is locked; a request made from it appends
// behind the record being run and is answered in the next frame.
TEST_F(GameCenterBindings, AnAnswerMayQueueTheNextRequest)
{
    using namespace GameCenterBindingsTest;
    Request("chained");
    RunFrame();
    EXPECT_EQ("score:False;", TakeLog());
    RunFrame();
    EXPECT_EQ("again:False;", TakeLog());
}

// The service's threads queue from anywhere and call scripts directly once
// attached; the main thread drains in order.
TEST_F(GameCenterBindings, AnotherThreadQueuesAndCallsScriptsDirectly)
{
    using namespace GameCenterBindingsTest;
    ASSERT_EQ("armed", CallProbe("GameCenterArm"));
    std::thread service([] {
        GameCenter::TriggerCallbackOnMainThread("ScoreCallbackWrapper", 1);
        GameCenter::TriggerCallbackOnMainThread(nullptr, 1);
        GameCenter::TriggerCallbackOnMainThread("ProgressCallbackWrapper", 1);
        GameCenter::TriggerCallbackOnMainThread("TriggerResetAchievementCallback", 0);
        GameCenter::TriggerCallback("AuthenticateCallbackWrapper", 1);
    });
    service.join();
    EXPECT_EQ("auth:True;", TakeLog());
    // A record without a name is dropped in its frame, without a call.
    for (const char* expected : {"score:True;", "", "progress:True;", "reset:False;"})
    {
        RunFrame();
        EXPECT_EQ(expected, TakeLog());
    }
}

TEST_F(GameCenterBindings, LeaderboardLoadsRecordTheirQueryAndFail)
{
    using namespace GameCenterBindingsTest;
    MonoObject* board = NewLeaderboard();
    EXPECT_EQ("loading=False scores=0", CallProbe("GameCenterLeaderboard", board, Text("load")));
    const GameCenter::GcLeaderboard* native = NativeOf(board);
    ASSERT_NE(nullptr, native);
    const GameCenter::LeaderboardQuery* query = native->GetQuery();
    ASSERT_NE(nullptr, query);
    EXPECT_FALSE(query->forPlayers);
    EXPECT_EQ("board", query->category);
    EXPECT_EQ(5, query->rangeLocation);
    EXPECT_EQ(3, query->rangeLength);
    EXPECT_EQ(1, query->playerScope);
    EXPECT_EQ(0, query->timeScope);
    RunFrame();
    EXPECT_EQ("leaderboard:False;", TakeLog());
    CallProbe("GameCenterLeaderboard", board, Text("dispose"));
}

// Whatever range the script asked for before, a load for players asks for the
// first ten scores of everyone, on a new native leaderboard.
TEST_F(GameCenterBindings, LoadingForPlayersAlwaysAsksForTheFirstTen)
{
    using namespace GameCenterBindingsTest;
    MonoObject* board = NewLeaderboard();
    EXPECT_EQ("loading=False scores=0", CallProbe("GameCenterLeaderboard", board, Text("load users")));
    const GameCenter::LeaderboardQuery* query = NativeOf(board)->GetQuery();
    EXPECT_TRUE(query->forPlayers);
    EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), query->playerIDs);
    EXPECT_EQ("friends", query->category);
    EXPECT_EQ(1, query->rangeLocation);
    EXPECT_EQ(10, query->rangeLength);
    EXPECT_EQ(0, query->playerScope);
    EXPECT_EQ(1, query->timeScope);
    CallProbe("GameCenterLeaderboard", board, Text("dispose"));
}

TEST_F(GameCenterBindings, ADisposedLeaderboardIsNotLoadingAndMayBeDisposedAgain)
{
    using namespace GameCenterBindingsTest;
    MonoObject* board = NewLeaderboard();
    // Never loaded: no native side, not loading, disposing is harmless.
    EXPECT_EQ("loading=False scores=0", CallProbe("GameCenterLeaderboard", board, Text("dispose")));
    EXPECT_EQ("loading=False scores=0", CallProbe("GameCenterLeaderboard", board, Text("load dispose dispose")));
    EXPECT_EQ(nullptr, NativeOf(board));
}

TEST_F(GameCenterBindings, EachUserImageBeforeAuthenticationIsAFreshEmptyImage)
{
    using namespace GameCenterBindingsTest;
    s_ImageSizes.clear();
    TestTextureMaker maker;
    GameCenter::IScriptTextureMaker* engineMaker = GameCenter::GetIScriptTextureMaker();
    GameCenter::SetIScriptTextureMaker(&maker);
    std::string images = CallProbe("GameCenterUserImages");
    GameCenter::SetIScriptTextureMaker(engineMaker);
    EXPECT_EQ("two images", images);
    EXPECT_EQ((std::vector<int>{76, 76, 76, 76}), s_ImageSizes);
}

// The engine fills arrays of these records in place: each native field must sit
// where the managed declaration puts it.
TEST_F(GameCenterBindings, RecordLayoutsMatchTheirManagedDeclarations)
{
    using namespace GameCenterBindingsTest;
    struct Field
    {
        const char* name;
        size_t offset;
    };
    const struct
    {
        const char* record;
        size_t size;
        std::vector<Field> fields;
    } cases[] = {
        {"GcUserProfileData", sizeof(GameCenter::GcUserProfileData),
         {{"userName", offsetof(GameCenter::GcUserProfileData, userName)},
          {"userID", offsetof(GameCenter::GcUserProfileData, userID)},
          {"isFriend", offsetof(GameCenter::GcUserProfileData, isFriend)},
          {"image", offsetof(GameCenter::GcUserProfileData, image)}}},
        {"GcAchievementDescriptionData", sizeof(GameCenter::GcAchievementDescriptionData),
         {{"m_Identifier", offsetof(GameCenter::GcAchievementDescriptionData, identifier)},
          {"m_Title", offsetof(GameCenter::GcAchievementDescriptionData, title)},
          {"m_Image", offsetof(GameCenter::GcAchievementDescriptionData, image)},
          {"m_AchievedDescription", offsetof(GameCenter::GcAchievementDescriptionData, achievedDescription)},
          {"m_UnachievedDescription", offsetof(GameCenter::GcAchievementDescriptionData, unachievedDescription)},
          {"m_Hidden", offsetof(GameCenter::GcAchievementDescriptionData, hidden)},
          {"m_Points", offsetof(GameCenter::GcAchievementDescriptionData, points)}}},
        {"GcAchievementData", sizeof(GameCenter::GcAchievementData),
         {{"m_Identifier", offsetof(GameCenter::GcAchievementData, identifier)},
          {"m_PercentCompleted", offsetof(GameCenter::GcAchievementData, percentComplete)},
          {"m_Completed", offsetof(GameCenter::GcAchievementData, completed)},
          {"m_Hidden", offsetof(GameCenter::GcAchievementData, hidden)},
          {"m_LastReportedDate", offsetof(GameCenter::GcAchievementData, lastReportedDate)}}},
        {"GcScoreData", sizeof(GameCenter::GcScoreToManaged),
         {{"m_Category", offsetof(GameCenter::GcScoreToManaged, category)},
          {"m_ValueLow", offsetof(GameCenter::GcScoreToManaged, valueLow)},
          {"m_ValueHigh", offsetof(GameCenter::GcScoreToManaged, valueHigh)},
          {"m_Date", offsetof(GameCenter::GcScoreToManaged, date)},
          {"m_FormattedValue", offsetof(GameCenter::GcScoreToManaged, formattedValue)},
          {"m_PlayerID", offsetof(GameCenter::GcScoreToManaged, playerID)},
          {"m_Rank", offsetof(GameCenter::GcScoreToManaged, rank)}}},
    };
    for (const auto& c : cases)
    {
        MonoClass* klass = EngineClass(c.record, kNamespace);
        ASSERT_NE(nullptr, klass) << c.record;
        uint32_t alignment = 0;
        EXPECT_EQ(static_cast<int>(c.size), mono_class_value_size(klass, &alignment)) << c.record;
        for (const Field& field : c.fields)
        {
            MonoClassField* managed = mono_class_get_field_from_name(klass, field.name);
            ASSERT_NE(nullptr, managed) << c.record << "." << field.name;
            // Field offsets of a value type count the object header.
            EXPECT_EQ(field.offset, mono_field_get_offset(managed) - sizeof(MonoObject)) << c.record << "." << field.name;
        }
    }
}

class AdsBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(AdsBindings, EveryCallIsInertAndNothingCanBeShown)
{
    EXPECT_EQ("show=False canShow=False", CallProbe("AdsCalls"));
    // Terrain materials need the realtime GI runtime, which this player lacks.
    EXPECT_EQ("updated", CallProbe("TerrainMaterials"));
}

// The ads calls come from the ads module's callback, after every exporter of
// the core table has run.
TEST_F(AdsBindings, TheAdsCallsRegisterOnlyThroughTheAdsModule)
{
    const CallbackArray<>& callbacks = ModuleManager::Get().GetICallRegistrationList();
    EXPECT_NE(callbacks.callbacks + callbacks.count,
              std::find(callbacks.callbacks, callbacks.callbacks + callbacks.count, &RegisterModuleICalls_VezodAds));
    const std::vector<const char*>& names = GetRegisteredInternalCallNames();
    size_t lastCore = 0;
    size_t firstAds = names.size();
    std::vector<std::string> coreNames;
    for (const ManifestRow& row : BindingsManifest())
    {
        // The audio, text, GUI, analytics, VR and cloud modules register their own
        // calls too, after the ads module; the ads settings' calls follow the ads runtime's.
        static const char* const kAudioModuleExporters[] = {"ExportAudioBindings", "ExportAudioMixerBindings", "ExportAudioMixerSnapshotBindings",
                                                            "ExportAudioMixerGroupBindings", "ExportVezodEngineWebCamTextureBindings",
                                                            "ExportMovieTextureBindings", "ExportTextRenderingBindings",
                                                            "ExportEventBindings", "ExportGUIBindings", "ExportGUILayoutUtilityBindings",
                                                            "ExportGUISkinBindings", "ExportGUIStyleBindings", "ExportGUIUtilityBindings",
                                                            "ExportVezodAdsBindings", "ExportVezodAnalyticsManagerBindings", "ExportVRBindings",
                                                            "ExportCloudServiceHandlerBindings"};
        bool audio = std::find(std::begin(kAudioModuleExporters), std::end(kAudioModuleExporters), row.exporter) != std::end(kAudioModuleExporters);
        if (row.exporter != "ExportVezodAdsInternalBindings" && !audio)
            coreNames.push_back(row.name);
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string name = names[i];
        if (name.rfind("VezodEngine.Advertisements.VezodAdsInternal::", 0) == 0)
            firstAds = std::min(firstAds, i);
        else if (std::find(coreNames.begin(), coreNames.end(), name) != coreNames.end())
            lastCore = i;
    }
    ASSERT_LT(firstAds, names.size());
    EXPECT_GT(firstAds, lastCore);
    EXPECT_TRUE(GameCenterBindingsTest::IsRegistered("VezodEngine.Advertisements.VezodAdsInternal::SetCampaignDataURL"));
}

// The other platforms' units and the unlisted exporters are left out of this
// player together with their calls: none of their names is registered.
TEST_F(AdsBindings, NoInertPlatformCallIsRegistered)
{
    for (const char* name : GetRegisteredInternalCallNames())
    {
        std::string klass = std::string(name).substr(0, std::string(name).find("::"));
        EXPECT_TRUE(klass != "VezodEngine.AndroidJNI" && klass != "VezodEngine.AndroidJNIHelper" && klass != "VezodEngine.Motion") << name;
    }
}
