// What the frame, start-up and shutdown read from the settings managers (player,
// input, build and quality settings) and the GUI event queue. Every answer has
// the value the player uses while the manager is absent, so the frame runs with
// any subset of them loaded. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace PlayerManagers
{
bool HasPlayerSettings();
bool HasBuildSettings();
bool HasQualitySettings();
bool HasInputManager();

// Input manager. Without one the quit flag lives here, so a quit asked for
// (a signal in batch mode) still ends the player.
void ProcessInput();
void InputEndFrame();
bool GetTextFieldInput();
void ResetInputAxes();
bool GetShouldQuit();
void SetShouldQuit(bool quit);
bool GetMousePosition(float& x, float& y);
void ClearGUIEvents();

// Preferences: writes what changed to the store.
void SyncPreferences();
void SetPreferenceInt(const char* key, int value);
// The defaults of the screen keys the dialog and the screen manager read.
void RegisterScreenPreferenceDefaults(bool pressAltToDisplay);
bool GetPressAltToDisplay();

// Settings.
int GetVSyncCount();
bool GetRunInBackground();
void SetRunInBackground(bool run);
bool GetUsesOnMouseEvents();
// displayResolutionDialog (0 without player settings) and the product name.
int GetDisplayResolutionDialog();
std::string GetProductName();
// The engine version the game's data was built with ("" without build settings).
std::string GetDataVersion();
std::vector<std::string> GetPreloadedPlugins();
int GetSceneCount();
std::string GetSceneName(int buildIndex);
}

// The scenes as scripts see them: the loaded scene's name (its build-settings
// name, or the name it had in an asset bundle; "" before any) and the number of
// scenes of the build.
std::string PlayerGetLoadedSceneName();
int PlayerGetSceneCount();
