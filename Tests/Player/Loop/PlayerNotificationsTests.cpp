// Pause, focus and quit as the settings managers, the screen, audio and a
// listening component see them, and the frame rate a quality level's vSync
// count asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Screen/HeadlessScreenManager.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Player/Support/PlayerTestListener.h"
#include "Tests/Player/Support/RecordingAudio.h"

namespace
{
std::vector<std::string> g_Heard;

// A windowed shell that records the input resets it is asked for.
class RecordingShell : public IWindowedShell
{
public:
    void ResetInput() override { g_Heard.push_back("ResetInput"); }
    void ResetInputAfterPause() override { g_Heard.push_back("ResetInputAfterPause"); }
};

// A screen whose cursor state the quit path changes.
class CursorScreen : public HeadlessScreenManager
{
public:
    bool GetShowCursor() const override { return shown; }
    void SetShowCursor(bool show) override { shown = show; }
    CursorLockMode GetLockCursor() const override { return lock; }
    void SetLockCursor(CursorLockMode mode) override { lock = mode; }

    bool shown = false;
    CursorLockMode lock = kCursorLocked;
};

ScreenManager* MakeCursorScreen() { return new CursorScreen(); }

class PlayerNotificationsTest : public ::testing::Test
{
protected:
    PlayerNotificationsTest()
        : m_Player(ManagerContext::kPlayerSettings), m_Input(ManagerContext::kInputManager),
          m_Build(ManagerContext::kBuildSettings), m_Time(ManagerContext::kTimeManager)
    {
    }
    void SetUp() override
    {
        g_Heard.clear();
        PlayerTestListener::s_Heard.clear();
        PlayerTestListener::s_RefuseQuit = false;
        m_Listener = CreateGameObject("Listener", "Transform", nullptr);
        m_ListenerComponent = static_cast<PlayerTestListener*>(
            Object::Produce(kPlayerTestListenerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Vezod::GameObject::AddComponentInternal(*m_Listener, *m_ListenerComponent);
        SetIAudio(&m_Audio);
        SetIWindowedShell(&m_Shell);
        gPlayerPause = kPlayerRunning;
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_Listener, false);
        SetIAudio(nullptr);
        SetIWindowedShell(nullptr);
        gPlayerPause = kPlayerRunning;
    }

    ContextManager<PlayerSettings> m_Player;
    ContextManager<InputManager> m_Input;
    ContextManager<BuildSettings> m_Build;
    ContextManager<TimeManager> m_Time;
    RecordingAudio m_Audio{g_Heard};
    RecordingShell m_Shell;
    Vezod::GameObject* m_Listener = nullptr;
    PlayerTestListener* m_ListenerComponent = nullptr;
};
}

TEST_F(PlayerNotificationsTest, PauseStates)
{
    struct Step
    {
        PlayerPause to;
        PlayerPause after;
        std::vector<std::string> heard;    // the listener
        std::vector<std::string> effects;  // audio and input
    };
    const Step steps[] = {
        {kPlayerPaused, kPlayerPaused, {"OnApplicationPause true"}, {"Audio.Pause"}},
        {kPlayerPausing, kPlayerPaused, {}, {}},  // 2 to 1 is refused
        {kPlayerPaused, kPlayerPaused, {}, {}},   // unchanged
        {kPlayerRunning, kPlayerRunning, {"OnApplicationPause false"}, {"Audio.Resume", "ResetInputAfterPause"}},
        {kPlayerPausing, kPlayerPausing, {}, {"Audio.Pause"}},  // entering 1 sends nothing
        {kPlayerPaused, kPlayerPaused, {"OnApplicationPause true"}, {"Audio.Pause"}},
    };
    for (const Step& step : steps)
    {
        g_Heard.clear();
        PlayerTestListener::s_Heard.clear();
        SetPlayerPause(step.to, true);
        EXPECT_EQ(GetPlayerPause(), step.after) << step.to;
        EXPECT_EQ(PlayerTestListener::s_Heard, step.heard) << step.to;
        EXPECT_EQ(g_Heard, step.effects) << step.to;
    }
    // Without notify the state changes silently.
    PlayerTestListener::s_Heard.clear();
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(PlayerTestListener::s_Heard.empty());
}

// Data newer than 2.6.1f3 hears focus changes; losing focus also resets input.
TEST_F(PlayerNotificationsTest, FocusForNewerData)
{
    m_Build->m_Version = "5.2.0f1";
    SetPlayerFocus(false);
    SetPlayerFocus(true);
    EXPECT_EQ(PlayerTestListener::s_Heard, std::vector<std::string>({"OnApplicationFocus false", "OnApplicationFocus true"}));
    EXPECT_EQ(g_Heard, std::vector<std::string>({"ResetInput"}));
}

TEST_F(PlayerNotificationsTest, QuitRefusedByAScript)
{
    SetScreenManagerFactory(&MakeCursorScreen);
    InitScreenManager();
    CursorScreen& screen = static_cast<CursorScreen&>(GetScreenManager());

    PlayerTestListener::s_RefuseQuit = true;
    EXPECT_FALSE(NotifyPlayerQuit(false));
    EXPECT_FALSE(GetPlayerQuitRequested());
    EXPECT_EQ(PlayerTestListener::s_Heard, std::vector<std::string>({"OnApplicationQuit"}));
    // Cursor and video untouched.
    EXPECT_FALSE(screen.shown);
    EXPECT_EQ(screen.lock, kCursorLocked);
    EXPECT_TRUE(g_Heard.empty());

    // The whole shutdown is refused too, and the player keeps running.
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_NE(GetTimeManagerPtr(), nullptr);

    // Forced, the quit goes ahead whatever the script says.
    EXPECT_TRUE(NotifyPlayerQuit(true));
    EXPECT_TRUE(screen.shown);
    EXPECT_EQ(screen.lock, kCursorNone);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_EQ(g_Heard, std::vector<std::string>({"Audio.StopVideoTextures"}));

    PlayerTestListener::s_RefuseQuit = false;
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_TRUE(GetPlayerQuitRequested());
    SetPlayerQuitRequested(false);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}

TEST_F(PlayerNotificationsTest, RunInBackgroundResumes)
{
    SetPlayerPause(kPlayerPaused, true);
    ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
    SetPlayerRunInBackground(true);
    EXPECT_TRUE(GetPlayerRunInBackground());
    EXPECT_TRUE(m_Player->runInBackground);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetPlayerRunInBackground(false);
    EXPECT_FALSE(GetPlayerRunInBackground());
}

namespace
{
class VSyncGraphics : public PlayerGraphicsServices
{
public:
    int GetMaxSupportedVSyncCount() override { return maxVSync; }
    int maxVSync = 0;
};
}

// With a vSync count the display's rate (60 when it reports none) divided by
// the count decides; the pacing runs only when the device cannot hold the count.
TEST(PlayerFrameRateWithQuality, VSyncCountDecides)
{
    ContextManager<QualitySettings> quality(ManagerContext::kQualitySettings);
    ContextManager<TimeManager> time(ManagerContext::kTimeManager);
    InitScreenManager();
    VSyncGraphics graphics;
    SetPlayerGraphicsServices(&graphics);
    ManualClock clock;

    struct Case
    {
        int vSync;
        int maxVSync;
        float rate;
        bool paced;
    };
    const Case cases[] = {
        // The quality settings keep the count within 0 to 2; 2 above a maximum of 1 paces.
        {0, 4, 1000.0f, true}, {2, 0, 30.0f, true}, {1, 1, 60.0f, false}, {2, 1, 30.0f, true}, {2, 4, 30.0f, false},
    };
    for (const Case& c : cases)
    {
        quality->SetVSyncCount(c.vSync);
        graphics.maxVSync = c.maxVSync;
        EXPECT_EQ(GetWantedVSyncCount(), c.vSync);
        EXPECT_EQ(GetActualTargetFrameRate(), c.rate) << c.vSync;
        // A paced frame moves the pacing's grid; the clock is 50 ms on, so the
        // frame is late and the grid restarts at now.
        clock.Advance(0.05);
        double before = time->GetLastSyncEnd();
        PlayerUpdateTime();
        EXPECT_EQ(time->GetLastSyncEnd() != before, c.paced) << c.vSync << " " << c.maxVSync;
    }
    SetPlayerGraphicsServices(nullptr);
    ReleaseScreenManager();
}

// A windowed start: the preferences' size, or the display's own in full screen
// when no size was chosen.
TEST(PlayerStartupScreen, StandaloneDefaultSettings)
{
    ContextManager<PlayerSettings> player(ManagerContext::kPlayerSettings);
    InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    struct Case
    {
        bool fullScreen;
        bool native;
        int storedWidth;  // 0: none stored
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {false, true, 0, 800, 600},    // windowed: the defaults
        {true, true, 0, 1920, 1080},   // full screen, native: the display's
        {true, false, 0, 800, 600},
        {true, true, 1280, 1920, 1080},  // a width alone is no chosen size
        {false, true, 1280, 1280, 600},
    };
    for (const Case& c : cases)
    {
        ScratchPreferences preferences;
        screen.SetResolutionImmediate(1920, 1080, false, 60);
        player->defaultScreenWidth = 800;
        player->defaultScreenHeight = 600;
        player->defaultIsFullScreen = c.fullScreen;
        player->defaultIsNativeResolution = c.native;
        if (c.storedWidth != 0)
            PlayerPrefs::SetInt(kPrefsScreenWidth, c.storedWidth);
        EXPECT_TRUE(SwitchToStandaloneDefaultSettings());
        EXPECT_EQ(screen.GetWidth(), c.expectedWidth);
        EXPECT_EQ(screen.GetHeight(), c.expectedHeight);
        EXPECT_EQ(screen.IsFullScreen(), c.fullScreen);
    }
    ReleaseScreenManager();
}
