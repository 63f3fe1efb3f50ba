/*
 * Forwards the player loop's questions and commands to the settings managers, looking the manager
 * up afresh on each call and answering with a fixed fallback when the lookup gives null. No
 * manager pointer is kept between calls, so a manager can come or go between two of them. The
 * preferences and the GUI event queue are used without such a test. The quit flag for the time
 * without an input manager is the one piece of state held here. Callers that must tell a fallback
 * from a real value ask the matching Has function first, as the pause and frame-rate code does.
 */
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/SceneManager.h"

namespace
{
// A quit asked for while no input manager is loaded (a signal during a data
// folder without one) is kept here, so it still ends the player.
bool s_QuitWithoutInputManager;
}

bool PlayerManagers::HasPlayerSettings() { return GetPlayerSettingsPtr() != nullptr; }
bool PlayerManagers::HasBuildSettings() { return GetBuildSettingsPtr() != nullptr; }
bool PlayerManagers::HasQualitySettings() { return GetQualitySettingsPtr() != nullptr; }
bool PlayerManagers::HasInputManager() { return GetInputManagerPtr() != nullptr; }

void PlayerManagers::ProcessInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void PlayerManagers::InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

bool PlayerManagers::GetTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}

void PlayerManagers::ResetInputAxes()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

// Reads one of two flags, chosen by whether an input manager exists at the moment of the call.
// SetShouldQuit chooses by the same test, so a set followed by a get with no load in between
// always meets the same flag.
bool PlayerManagers::GetShouldQuit()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetShouldQuit() : s_QuitWithoutInputManager;
}

void PlayerManagers::SetShouldQuit(bool quit)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(quit);
    else
        s_QuitWithoutInputManager = quit;
}

// Both outputs are written in either case, so the caller need not initialise them. The return
// value is what separates a mouse really at (0, 0) from a missing input manager.
bool PlayerManagers::GetMousePosition(float& x, float& y)
{
    InputManager* input = GetInputManagerPtr();
    x = input != nullptr ? input->GetMousePosition().x : 0.0f;
    y = input != nullptr ? input->GetMousePosition().y : 0.0f;
    return input != nullptr;
}

void PlayerManagers::ClearGUIEvents()
{
    GetGUIEventManager().ClearEvents();
}

void PlayerManagers::SyncPreferences()
{
    PlayerPrefs::Sync();
}

void PlayerManagers::SetPreferenceInt(const char* key, int value)
{
    PlayerPrefs::SetInt(key, value);
}

// The groups are independent: a missing manager leaves out its own keys and the later ones are
// still registered. Preferences hold the flags as integers, hence the 1 and 0.
void PlayerManagers::RegisterScreenPreferenceDefaults(bool pressAltToDisplay)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        PlayerPrefs::RegisterDefaultInt(kPrefsScreenWidth, settings->defaultScreenWidth);
        PlayerPrefs::RegisterDefaultInt(kPrefsScreenHeight, settings->defaultScreenHeight);
        PlayerPrefs::RegisterDefaultInt(kPrefsScreenFullscreen, settings->defaultIsFullScreen ? 1 : 0);
    }
    if (QualitySettings* quality = GetQualitySettingsPtr())
        PlayerPrefs::RegisterDefaultInt(kPrefsGraphicsQuality, quality->GetCurrentIndex());
    PlayerPrefs::RegisterDefaultInt(kPrefsPressAltToDisplay, pressAltToDisplay ? 1 : 0);
}

bool PlayerManagers::GetPressAltToDisplay()
{
    // The fallback of 1 makes a missing key read as true; a stored 0 is the one value that reads
    // as false.
    return PlayerPrefs::GetInt(kPrefsPressAltToDisplay, 1) != 0;
}

int PlayerManagers::GetVSyncCount()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // The fallback of 0 means no vSync, which sends GetActualTargetFrameRate to the scripts'
    // target rate.
    return quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
}

bool PlayerManagers::GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void PlayerManagers::SetRunInBackground(bool run)
{
    // Without player settings the value is dropped, and GetRunInBackground goes on answering
    // false.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->runInBackground = run;
}

bool PlayerManagers::GetUsesOnMouseEvents()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->m_UsesOnMouseEvents;
}

int PlayerManagers::GetDisplayResolutionDialog()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->displayResolutionDialog : 0;
}

std::string PlayerManagers::GetProductName()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->productName : std::string();
}

std::string PlayerManagers::GetDataVersion()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetVersion() : std::string();
}

std::vector<std::string> PlayerManagers::GetPreloadedPlugins()
{
    BuildSettings* build = GetBuildSettingsPtr();
    // The list is returned by value, so the caller's copy stays valid if the build settings are
    // replaced later.
    return build != nullptr ? build->m_PreloadedPlugins : std::vector<std::string>();
}

int PlayerManagers::GetSceneCount()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetSceneCount() : 0;
}

std::string PlayerManagers::GetSceneName(int buildIndex)
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetSceneName(buildIndex) : std::string();
}

// A build index of 0 is a real scene, so the test is for 0 or more. Index 0 gives the build
// settings' name for scene 0; a negative index gives the scene's own name if it came from an asset
// bundle, and otherwise an empty string.
std::string PlayerGetLoadedSceneName()
{
    SceneManager& scenes = GetSceneManager();
    if (scenes.GetLoadedBuildIndex() >= 0)
        return PlayerManagers::GetSceneName(scenes.GetLoadedBuildIndex());
    return scenes.IsLoadedFromAssetBundle() ? scenes.GetLoadedSceneName() : std::string();
}

int PlayerGetSceneCount()
{
    return PlayerManagers::GetSceneCount();
}
