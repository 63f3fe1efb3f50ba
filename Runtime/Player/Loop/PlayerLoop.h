// One frame of the player (its pause, focus and quit state and the target
// frame rate are in Runtime/Engine/Loop/PlayerState.h).
//
// PlayerLoop is the only place that fixes the order in which every subsystem
// works within a frame: time, input, fixed-rate simulation, scripts, animation,
// particles, audio, rendering, presenting and end-of-frame upkeep. Optional
// modules take part through the frame-hook record gPlayerLoopCallbacks, the
// module interface registry and the managers reached by accessors; a missing
// module costs one null test. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Engine/Loop/PlayerState.h"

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

void PlayerLoop(bool batchMode, bool performRendering, IHookEvent* hookEvent);
void PlayerRender(bool presentNow);

// Presenting. The modes are the device's present modes (0: at the start of the
// next frame, 1: right after drawing).
void PresentFrame();
void PresentAndSync();
void PresentBeforeUpdate(int presentMode);
void PresentAfterDraw(int presentMode);

// The display's largest supported vSync count (the player's graphics answer it).
int GetMaxSupportedVSyncCount();
// Paces the frame to GetActualTargetFrameRate (unless the display does) and
// advances time.
void PlayerUpdateTime();

// True when the quit goes ahead: forced, or no script cleared the quit flag in
// "OnApplicationQuit".
bool NotifyPlayerQuit(bool force);
void ProcessMouseInWindow();
bool IsInsidePlayerLoop();
void PlayerTakeScreenShots();
void PlayerSendFrameComplete();

const FrameStats& GetFrameStats();
uint64_t GetTimestamp();
