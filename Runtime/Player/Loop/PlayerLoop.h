// One frame of the player, and the player's pause, focus and quit state.
//
// PlayerLoop is the only place that fixes the order in which every subsystem
// works within a frame: time, input, fixed-rate simulation, scripts, animation,
// particles, audio, rendering, presenting and end-of-frame upkeep. Optional
// modules take part through the frame-hook record gPlayerLoopCallbacks, the
// module interface registry and the managers reached by accessors; a missing
// module costs one null test. Main thread only.
#pragma once

#include <cstdint>

class Object;

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,  // intermediate: sends no message
    kPlayerPaused = 2
};

// An optional caller-supplied object whose operation runs twice per frame.
class IHookEvent
{
public:
    virtual void Execute() = 0;

protected:
    ~IHookEvent() {}
};

// Per-frame timing totals in absolute-time ticks, zeroed whenever a frame is presented.
struct FrameStats
{
    uint64_t fixedBehaviourManagerDt;
    uint64_t fixedPhysicsManagerDt;
    uint64_t dynamicBehaviourManagerDt;
    uint64_t delayedCallManagerDt;
    uint64_t skinMeshUpdateDt;
    uint64_t animationUpdateDt;
    uint64_t renderDt;
    int32_t fixedUpdateCount;
};

extern PlayerPause gPlayerPause;

void PlayerLoop(bool batchMode, bool performRendering, IHookEvent* hookEvent);
void PlayerRender(bool presentNow);

// Presenting. The modes are the device's present modes (0: at the start of the
// next frame, 1: right after drawing).
void PresentFrame();
void PresentAndSync();
void PresentBeforeUpdate(int presentMode);
void PresentAfterDraw(int presentMode);

// Frame rate: the quality level's vSync count decides when it is above 0 (the
// display's rate divided by it), else the scripts' target; 0 or less, or above
// 1000, becomes 1000.
int GetWantedVSyncCount();
int GetMaxSupportedVSyncCount();
float GetActualTargetFrameRate();
float GetActualTargetFrameRate(int vSyncCount);
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
int GetTargetFrameRateFromScripting();
// Paces the frame (unless the display does) and advances time.
void PlayerUpdateTime();

void SetPlayerPause(PlayerPause state, bool notify = true);
PlayerPause GetPlayerPause();
void SetPausePlayerAudio(PlayerPause state);
void SetPlayerFocus(bool focused);
// True when the quit goes ahead: forced, or no script cleared the quit flag in
// "OnApplicationQuit".
bool NotifyPlayerQuit(bool force);
bool GetPlayerRunInBackground();
void SetPlayerRunInBackground(bool run);
void ProcessMouseInWindow();
void DontDestroyOnLoad(Object& object);
bool IsInsidePlayerLoop();
void PlayerTakeScreenShots();
void PlayerSendFrameComplete();

const FrameStats& GetFrameStats();
uint64_t GetTimestamp();

// The quit flag the frame's callers test after each frame: the input manager's.
bool GetPlayerQuitRequested();
void SetPlayerQuitRequested(bool quit);
