// The player's pause, focus and quit state and the frame rate it aims at: what
// the frame loop reads every frame, and what scripts and the modules below the
// loop (audio, VR, the engine bindings) read and set between frames. Main
// thread only.
#pragma once

class Object;

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,  // intermediate: sends no message
    kPlayerPaused = 2
};

extern PlayerPause gPlayerPause;

// Frame rate: the quality level's vSync count decides when it is above 0 (the
// display's rate divided by it), else the scripts' target; 0 or less, or above
// 1000, becomes 1000.
int GetWantedVSyncCount();
float GetActualTargetFrameRate();
float GetActualTargetFrameRate(int vSyncCount);
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
int GetTargetFrameRateFromScripting();

void SetPlayerPause(PlayerPause state, bool notify = true);
PlayerPause GetPlayerPause();
void SetPausePlayerAudio(PlayerPause state);
void SetPlayerFocus(bool focused);
bool GetPlayerRunInBackground();
void SetPlayerRunInBackground(bool run);
void DontDestroyOnLoad(Object& object);

// The quit flag the frame's callers test after each frame: the input manager's.
bool GetPlayerQuitRequested();
void SetPlayerQuitRequested(bool quit);
