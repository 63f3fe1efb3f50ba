#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Player/PlayerMain.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"

namespace
{
// A windowed shell that records the dialogs it shows and the key-binding loads.
class RecordingShell : public IWindowedShell
{
public:
    void ShowScreenSelector(const char* title) override { dialogs.push_back(title); }
    void LoadUserConfiguredInput() override { ++bindingLoads; }

    std::vector<std::string> dialogs;
    int bindingLoads = 0;
};
}

// The dialog's mode decides whether defaults are registered, key bindings
// loaded and the dialog shown (a dialog this test records).
TEST(ScreenSelector, ModeRegistersDefaultsAndShowsTheDialog)
{
    ContextManager<PlayerSettings> player(ManagerContext::kPlayerSettings);
    ContextManager<QualitySettings> quality(ManagerContext::kQualitySettings);
    player->productName = "Orbits";
    player->defaultScreenWidth = 1111;
    player->defaultScreenHeight = 777;
    RecordingShell shell;
    SetIWindowedShell(&shell);

    struct Case
    {
        int mode;
        bool registered;
        bool shown;
    };
    // Mode 1 shows the dialog every time (the registered "press Alt" is off);
    // mode 2 only on request; mode 0 never and registers nothing.
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    for (const Case& c : cases)
    {
        ScratchPreferences preferences;
        shell.dialogs.clear();
        shell.bindingLoads = 0;
        player->displayResolutionDialog = c.mode;
        EXPECT_TRUE(DisplayScreenSelectorIfNecessary());
        EXPECT_EQ(PlayerPrefs::HasKey(kPrefsScreenWidth), c.registered) << c.mode;
        if (c.registered)
        {
            EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenWidth), 1111);
            EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenHeight), 777);
            EXPECT_EQ(PlayerPrefs::GetInt(kPrefsGraphicsQuality, -1), quality->GetCurrentIndex());
            EXPECT_EQ(PlayerPrefs::GetInt(kPrefsPressAltToDisplay, -1), c.mode == 1 ? 0 : 1);
        }
        EXPECT_EQ(shell.bindingLoads, c.registered ? 1 : 0) << c.mode;
        EXPECT_EQ(shell.dialogs, c.shown ? std::vector<std::string>({"Orbits Configuration"}) : std::vector<std::string>())
            << c.mode;
    }
    SetIWindowedShell(nullptr);
}
