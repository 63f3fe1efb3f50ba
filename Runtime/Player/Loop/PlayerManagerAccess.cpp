/*
 * Answers questions about settings, input and preferences with fixed values, and ignores requests
 * to change them. Only the presence tests look into the manager context, and only the quit flag is
 * stored, so a quit can be raised and cancelled.
 */
#include "Runtime/Player/Loop/PlayerManagerAccess.h"

#include "Runtime/Objects/GameManager.h"

namespace
{
bool s_QuitWithoutInputManager;

// A slot counts as present as soon as the context holds a pointer for it.
bool HasSlot(int slot)
{
    return GetManagerPtrFromContext(slot) != nullptr;
}
}

bool PlayerManagers::HasPlayerSettings() { return HasSlot(ManagerContext::kPlayerSettings); }
bool PlayerManagers::HasBuildSettings() { return HasSlot(ManagerContext::kBuildSettings); }
bool PlayerManagers::HasQualitySettings() { return HasSlot(ManagerContext::kQualitySettings); }
bool PlayerManagers::HasInputManager() { return HasSlot(ManagerContext::kInputManager); }

void PlayerManagers::ProcessInput() {}
void PlayerManagers::InputEndFrame() {}
bool PlayerManagers::GetTextFieldInput() { return false; }
void PlayerManagers::ResetInputAxes() {}

bool PlayerManagers::GetShouldQuit()
{
    return s_QuitWithoutInputManager;
}

// NotifyPlayerQuit raises the flag, sends its message and reads the flag back, so the last value
// written decides.
void PlayerManagers::SetShouldQuit(bool quit)
{
    s_QuitWithoutInputManager = quit;
}

bool PlayerManagers::GetMousePosition(float& x, float& y)
{
    // Both outputs are set although the result is false, because ProcessMouseInWindow ignores the
    // result and reads them.
    x = y = 0.0f;
    return false;
}

void PlayerManagers::ClearGUIEvents() {}

void PlayerManagers::SyncPreferences() {}
void PlayerManagers::SetPreferenceInt(const char*, int) {}
void PlayerManagers::RegisterScreenPreferenceDefaults(bool) {}
bool PlayerManagers::GetPressAltToDisplay() { return true; }

int PlayerManagers::GetVSyncCount() { return 0; }
bool PlayerManagers::GetRunInBackground() { return false; }
void PlayerManagers::SetRunInBackground(bool) {}
bool PlayerManagers::GetUsesOnMouseEvents() { return false; }
int PlayerManagers::GetDisplayResolutionDialog() { return 0; }
std::string PlayerManagers::GetProductName() { return std::string(); }
std::string PlayerManagers::GetDataVersion() { return std::string(); }
std::vector<std::string> PlayerManagers::GetPreloadedPlugins() { return std::vector<std::string>(); }
int PlayerManagers::GetSceneCount() { return 0; }
std::string PlayerManagers::GetSceneName(int) { return std::string(); }
