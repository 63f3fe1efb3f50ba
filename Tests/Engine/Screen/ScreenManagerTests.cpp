/*
 * Runs the shared screen logic against a subclass that records what it is told to do, then checks
 * the batch-mode screen and the process-wide instance. A requested mode waits until
 * SetRequestedResolution, which fills the fields left open from the current screen and passes the
 * result to SetResolutionImmediate. The recorder's 800x600 at 75 Hz therefore marks the fields
 * that a request did not name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Engine/Screen/HeadlessScreenManager.h"
#include "Runtime/Engine/Screen/ScreenManager.h"

namespace
{
// Records what the base asks of the platform.
class RecordingScreenManager : public ScreenManager
{
public:
    struct Applied
    {
        int width, height;
        bool fullScreen;
        int refreshRate;
    };

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        applied.push_back({width, height, fullScreen, refreshRate});
        m_IsFullscreen = fullScreen;
        return true;
    }
    // Fixed answers: they do not follow the modes applied, so each request in a test is completed
    // from the same 800x600 at 75 Hz.
    Resolution GetCurrentResolution() const override { return Resolution{800, 600, 75}; }
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
    CursorLockMode GetLockCursor() const override { return lock; }
    void SetLockCursor(CursorLockMode mode) override { lock = mode; }
    void SetShowCursor(bool show) override { shows.push_back(show); }
    // Answers false whatever SetShowCursor was given, which lets CursorPermissions tell a
    // re-applied visibility (false) from the forced true before it.
    bool GetShowCursor() const override { return false; }

    std::vector<Applied> applied;
    std::vector<bool> shows;
    CursorLockMode lock = kCursorNone;
};

int s_SwitchCallbacks;
void CountSwitch() { ++s_SwitchCallbacks; }
}

TEST(ScreenManager, RequestsMergeAndApplyOncePerFrame)
{
    RecordingScreenManager screen;
    EXPECT_FALSE(screen.SetRequestedResolution());
    EXPECT_TRUE(screen.applied.empty());

    // Only a full-screen request: size and refresh rate stay.
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.HasFullscreenRequested());
    EXPECT_TRUE(screen.SetRequestedResolution());
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0].width, 800);
    EXPECT_EQ(screen.applied[0].height, 600);
    EXPECT_TRUE(screen.applied[0].fullScreen);
    EXPECT_EQ(screen.applied[0].refreshRate, 75);
    // Applying a request uses it up, so the next call has nothing to do.
    EXPECT_FALSE(screen.SetRequestedResolution());

    // Later requests overwrite earlier ones field by field.
    screen.RequestResolution(1024, 768, false, 60);
    // Replaces only the false from the line above; 1024 and 60 survive.
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.SetRequestedResolution());
    ASSERT_EQ(screen.applied.size(), 2u);
    EXPECT_EQ(screen.applied[1].width, 1024);
    EXPECT_TRUE(screen.applied[1].fullScreen);
    EXPECT_EQ(screen.applied[1].refreshRate, 60);
}

TEST(ScreenManager, FullScreenImmediateOnlyOnChange)
{
    RecordingScreenManager screen;
    // A new manager is windowed, so asking for windowed is no change and nothing is applied.
    screen.SetIsFullScreenImmediate(false);
    EXPECT_TRUE(screen.applied.empty());
    screen.SetIsFullScreenImmediate(true);
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0].refreshRate, 75);
}

TEST(ScreenManager, ClosestResolution)
{
    const std::vector<Resolution> list = {{800, 600, 0}, {1024, 768, 0}};
    struct Case
    {
        int width, height, index;
    };
    // The results fit the sum of the absolute differences: 900x700 is 100 + 100 = 200 from the
    // first entry and 124 + 68 = 192 from the second, so index 1. Squared distances would tie
    // there at 20000. 912x684 is 196 from both, and the earlier entry wins.
    const Case cases[] = {{900, 700, 1}, {912, 684, 0}, {0, 0, 0}, {4000, 4000, 1}, {1024, 768, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenManager::FindClosestResolution(list, c.width, c.height), c.index) << c.width << "x" << c.height;
    EXPECT_EQ(ScreenManager::FindClosestResolution({}, 800, 600), -1);
    EXPECT_TRUE(list[0] < list[1]);
    EXPECT_FALSE((Resolution{800, 600, 60} < Resolution{800, 600, 30}));
}

TEST(ScreenManager, CursorPermissions)
{
    RecordingScreenManager screen;
    screen.SetLockCursor(kCursorLocked);
    // Withdrawing the permission releases a lock already held, which is why the cursor is locked
    // first.
    screen.SetAllowCursorLock(false);
    EXPECT_EQ(screen.lock, kCursorNone);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    screen.SetAllowCursorHide(false);
    ASSERT_EQ(screen.shows.size(), 1u);
    EXPECT_TRUE(screen.shows[0]);
    // Moving in or out of the window re-applies the current visibility.
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    ASSERT_EQ(screen.shows.size(), 2u);
    EXPECT_FALSE(screen.shows[1]);
}

TEST(ScreenManager, OrientationsFromPlayerSettings)
{
    RecordingScreenManager screen;
    const bool autorotate[4] = {true, false, true, false};
    screen.EnableOrientations(autorotate);
    EXPECT_EQ(screen.GetEnabledOrientations(), kAutorotateToPortrait | kAutorotateToLandscapeRight);
    struct Case
    {
        int settings;
        ScreenOrientation orientation;
    };
    const Case cases[] = {{0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight}, {3, kLandscapeLeft}};
    for (const Case& c : cases)
    {
        screen.SetConcreteOrientationFromPlayerSettings(c.settings);
        EXPECT_EQ(screen.GetScreenOrientation(), c.orientation);
        screen.RequestConcreteOrientationFromPlayerSettings(c.settings);
        EXPECT_EQ(screen.GetRequestedOrientation(), c.orientation);
    }
    // 4 is past the table: the orientation from the last pass of the loop, landscape left, still
    // stands.
    screen.SetConcreteOrientationFromPlayerSettings(4);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeLeft);
}

TEST(ScreenManager, HeadlessBatchModeScreen)
{
    HeadlessScreenManager screen;
    s_SwitchCallbacks = 0;
    screen.RegisterDidSwitchResolutions(&CountSwitch);
    // Starts full screen at another size so that what batch mode sets is a visible change. This
    // call also accounts for the first of the two callbacks counted below.
    screen.SetResolutionImmediate(1920, 1080, true, 60);
    EXPECT_TRUE(screen.SwitchToBatchmode());
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetHeight(), 480);
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(s_SwitchCallbacks, 2);
    ASSERT_EQ(screen.GetResolutions(0, false).size(), 1u);
    EXPECT_FALSE(screen.SetResolutionImmediate(0, 480, false, 0));
    EXPECT_FALSE(screen.HasBlitTexture());
    EXPECT_EQ(screen.SetBlitMaterial(), nullptr);
}

TEST(ScreenManager, ProcessWideInstance)
{
    // Holds only if no earlier test in the process left an instance behind; the release at the end
    // restores that state.
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    InitScreenManager();
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_NE(dynamic_cast<HeadlessScreenManager*>(GetScreenManagerPtr()), nullptr);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}
