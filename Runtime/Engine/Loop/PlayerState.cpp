/*
 * Holds the pause state and the scripts' target frame rate, and passes changes of pause and focus
 * on to the rest of the engine. A pause change reaches audio, time, cursor and shell first, then
 * the stored state, then the scripts and the VR device. Focus changes are passed on without being
 * stored, and the quit and run-in-background flags live behind PlayerManagers. Pause and focus
 * calls do nothing until build settings are loaded.
 */
#include "Runtime/Engine/Loop/PlayerState.h"

#include <string>

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/SceneManager.h"

PlayerPause gPlayerPause = kPlayerRunning;

namespace
{
// The initial -1 means no target: GetActualTargetFrameRate turns it into the maximum rate.
int gTargetFrameRate = -1;

constexpr float kMaximumFrameRate = 1000.0f;
constexpr float kDefaultRefreshRate = 60.0f;

bool IsFocusEventSupported()
{
    // Data of version 2.6.1f3 and before has no focus message.
    static const bool supported = [] {
        // Worked out on the first call and kept for the life of the process, so that call must
        // come after the build settings are loaded. SetPlayerFocus ensures this by returning early
        // without them.
        std::string version = PlayerManagers::GetDataVersion();
        return GetNumericVersion("2.6.1f3") < GetNumericVersion(version.c_str());
    }();
    return supported;
}
}  // namespace

// ---------------------------------------------------------------------------
// Frame rate

int GetWantedVSyncCount()
{
    return PlayerManagers::HasQualitySettings() ? PlayerManagers::GetVSyncCount() : 0;
}

// On a 60 Hz display a count of 2 gives 30 frames per second. With a count of 0 and the initial
// target of -1, the result is 1000.
float GetActualTargetFrameRate(int vSyncCount)
{
    float rate;
    if (PlayerManagers::HasQualitySettings() && vSyncCount > 0)
    {
        float refresh = 0.0f;
        if (ScreenManager* screen = GetScreenManagerPtr())
            refresh = static_cast<float>(screen->GetCurrentResolution().refreshRate);
        // A missing screen manager or an unknown refresh rate of 0 would otherwise give a rate of
        // 0, which the limit below turns into 1000.
        if (refresh <= 0.0f)
            refresh = kDefaultRefreshRate;
        rate = refresh / static_cast<float>(vSyncCount);
    }
    else
        rate = static_cast<float>(gTargetFrameRate);
    if (rate <= 0.0f || rate > kMaximumFrameRate)
        rate = kMaximumFrameRate;
    return rate;
}

float GetActualTargetFrameRate()
{
    return GetActualTargetFrameRate(GetWantedVSyncCount());
}

int GetTargetFrameRate() { return gTargetFrameRate; }
void SetTargetFrameRate(int rate) { gTargetFrameRate = rate; }
int GetTargetFrameRateFromScripting() { return gTargetFrameRate; }

// ---------------------------------------------------------------------------
// Pause, focus and quit

PlayerPause GetPlayerPause()
{
    return gPlayerPause;
}

void SetPausePlayerAudio(PlayerPause state)
{
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(state != kPlayerRunning);
}

void SetPlayerPause(PlayerPause state, bool notify)
{
    // Pausing may only be entered from running: a paused player stays paused when asked to start
    // pausing.
    if (state == gPlayerPause || (gPlayerPause == kPlayerPaused && state == kPlayerPausing) ||
        !PlayerManagers::HasBuildSettings())
        return;
    SetPausePlayerAudio(state);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(state != kPlayerRunning);
    ScreenManager* screen = GetScreenManagerPtr();
    if (state == kPlayerPaused && screen != nullptr)
    {
        screen->SetCursorInsideWindow(false);
        screen->SetAllowCursorLock(false);
    }
    IWindowedShell* shell = GetIWindowedShell();
    if (state == kPlayerRunning && shell != nullptr)
        shell->ResetInputAfterPause();
    // Stored before the message goes out, so a script that asks for the pause state in its handler
    // sees the new one.
    gPlayerPause = state;
    if (notify && state != kPlayerPausing)
    {
        MessageData data;
        data.SetBool(state == kPlayerPaused);
        SendMessageToEveryone(kPlayerPause, data);
    }
    if (state != kPlayerPausing)
    {
        if (IVRDevice* vr = GetIVRDevice())
            vr->SetPause(state == kPlayerPaused);
    }
}

void SetPlayerFocus(bool focused)
{
    if (!PlayerManagers::HasBuildSettings())
        return;
    IWindowedShell* shell = GetIWindowedShell();
    // Input is reset before the focus message, so keys held when the window lost focus are dealt
    // with before scripts react.
    if (!focused && shell != nullptr)
        shell->ResetInput();
    if (IsFocusEventSupported())
    {
        MessageData data;
        data.SetBool(focused);
        SendMessageToEveryone(kPlayerFocus, data);
    }
}

bool GetPlayerRunInBackground()
{
    return PlayerManagers::HasPlayerSettings() && PlayerManagers::GetRunInBackground();
}

void SetPlayerRunInBackground(bool run)
{
    if (!PlayerManagers::HasPlayerSettings() || PlayerManagers::GetRunInBackground() == run)
        return;
    PlayerManagers::SetRunInBackground(run);
    // A player paused in the background resumes at once, and the call returns early if it is
    // already running. Turning the setting off does not pause anything here.
    if (run)
        SetPlayerPause(kPlayerRunning, true);
}

void DontDestroyOnLoad(Object& object)
{
    GetSceneManager().DontDestroyOnLoad(object);
}

bool GetPlayerQuitRequested()
{
    return PlayerManagers::GetShouldQuit();
}

void SetPlayerQuitRequested(bool quit)
{
    PlayerManagers::SetShouldQuit(quit);
}
