/*
 * Runs one frame of the player from the time update to the end-of-frame upkeep, and holds the
 * presenting, quit and mouse helpers that go with it. PlayerLoop calls each subsystem in a fixed
 * order, through hooks that may be null or accessors that may return null, and leaves the drawing
 * to PlayerRender. PlayerRender marks a frame as waiting, and the present functions show it either
 * right after drawing or at the start of the next frame. The file-level flags carry that state
 * from one frame to the next, while scoped timers add up the frame statistics until PresentAndSync
 * clears them.
 */
#include "Runtime/Player/Loop/PlayerLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/MessageLoop.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/CursorRendering.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Player/Services/ScriptingRuntimeHost.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
// True from the re-entry test to the end of the frame. Each way out after it is set must clear it,
// or all later frames would be refused.
bool s_InsidePlayerLoop;
// True while a drawn frame has not been shown: PlayerRender sets it, PresentWithBlit clears it,
// and a resolution change drops the waiting frame by clearing it too.
bool gHasFrameToPresent;
// False until a frame has passed through PresentAfterDraw, and false again after a resolution
// change. PresentAfterDraw reads false as the order to show the frame at once.
bool gIsFirstFrame;
FrameStats gFrameStats;


// A module that is absent leaves its hook null, so the call costs one test.
inline void CallHook(PlayerLoopHook hook)
{
    if (hook != nullptr)
        hook();
}

// The mask picks which group of delayed calls is due at this point of the frame.
inline void UpdateDelayedCalls(int mask)
{
    if (DelayedCallManager* manager = static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager)))
        manager->Update(mask);
}

// Adds the ticks since construction to one total of the frame statistics.
class ScopedFrameTimer
{
public:
    // The total is held by reference and added to, not replaced, so several scopes can share it:
    // spans of 3 and 5 ticks raise it by 8.
    explicit ScopedFrameTimer(uint64_t& total) : m_Total(total), m_Start(GetAbsoluteTime()) {}
    ~ScopedFrameTimer() { m_Total += GetAbsoluteTime() - m_Start; }
    // A copy would add the same span a second time when it is destroyed.
    ScopedFrameTimer(const ScopedFrameTimer&) = delete;
    ScopedFrameTimer& operator=(const ScopedFrameTimer&) = delete;

private:
    uint64_t& m_Total;
    uint64_t m_Start;
};

// A missing device counts as valid, so a false result also tells the caller that the pointer is
// not null.
bool IsDeviceValid(PlayerGfxDevice* device)
{
    return device == nullptr || device->IsValidState();
}

void ClearFrameStats()
{
    memset(&gFrameStats, 0, sizeof(gFrameStats));
}

void RunUpdateManager(BaseBehaviourManager* manager)
{
    if (manager != nullptr)
        manager->Update();
}

void AudioFixedUpdate()
{
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

// Both slots are looked up again on each call, and a manager that does not exist is passed over.
void NetworkManagersUpdate()
{
    static const int kNetworkSlots[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    for (int slot : kNetworkSlots)
    {
        if (GameManager* manager = GetGameManagerIfExists(slot))
            manager->NetworkUpdate();
    }
}

// One fixed step, letters a to h.
void RunFixedStep(bool firstStep)
{
    CallHook(gPlayerLoopCallbacks.DirectorFixedAdvanceTime);
    // Only the first step of a frame resets the interpolated positions: with three steps due,
    // steps two and three skip this.
    if (firstStep)
        CallHook(gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition);
    AudioFixedUpdate();
    {
        // The block ends the timer after the fixed scripts and the director, so physics and
        // animation are counted in their own totals.
        ScopedFrameTimer timer(gFrameStats.fixedBehaviourManagerDt);
        RunUpdateManager(s_instanceFixedBehaviourManager);
        CallHook(gPlayerLoopCallbacks.DirectorFixedUpdate);
    }
    {
        ScopedFrameTimer timer(gFrameStats.animationUpdateDt);
        CallHook(gPlayerLoopCallbacks.LegacyAnimationUpdate);
    }
    {
        ScopedFrameTimer timer(gFrameStats.fixedPhysicsManagerDt);
        CallHook(gPlayerLoopCallbacks.PhysicsFixedUpdate);
        CallHook(gPlayerLoopCallbacks.Physics2DFixedUpdate);
    }
    // This director hook must stay behind both physics hooks, since it is the part of the step
    // that follows the simulation.
    CallHook(gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics);
    {
        ScopedFrameTimer timer(gFrameStats.delayedCallManagerDt);
        UpdateDelayedCalls(DelayedCallManager::kDelayedCallFixedStep);
    }
}

void RunFixedSteps(bool playing)
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    int steps = 0;
    // StepFixedTime decides how many steps are due, and it is called until it returns false even
    // when the world is not playing. The steps are then used up without running anything, so they
    // do not pile up for the moment play starts.
    while (time->StepFixedTime())
    {
        if (playing)
            RunFixedStep(steps == 0);
        ++steps;
    }
    // The count is assigned, not added, and includes steps passed over while not playing. True,
    // true, false from StepFixedTime gives 2.
    gFrameStats.fixedUpdateCount = steps;
}

void PresentWithBlit()
{
    PlayerGfxDevice* device = GetPlayerGfxDevice();
    if (device == nullptr)
        return;
    // Stays null when there is no screen manager or no blit texture, and the device is then given
    // no channels.
    const void* channels = nullptr;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (screen->HasBlitTexture())
            channels = screen->SetBlitMaterial();
    }
    device->PresentFrame(channels);
    // Cleared so that the next frame's start does not present the same frame again.
    gHasFrameToPresent = false;
}

void RenderOverlays(PlayerGfxDevice& device)
{
    // The overlays are drawn with sRGB writing off. The earlier setting is saved and put back, so
    // the caller's state survives.
    bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    CallHook(gPlayerLoopCallbacks.IMGUIRenderOverlays);
    Cursors::RenderSoftwareCursor();
    device.SetSRGBWrite(srgb);
}
}  // namespace

// ---------------------------------------------------------------------------
// Frame rate and time

int GetMaxSupportedVSyncCount()
{
    return GetPlayerGraphicsServices().GetMaxSupportedVSyncCount();
}

void PlayerUpdateTime()
{
    TimeManager* time = GetTimeManagerPtr();
    int vSyncCount = GetWantedVSyncCount();
    float rate = GetActualTargetFrameRate(vSyncCount);
    IVRDevice* vr = GetIVRDevice();
    bool vrDisablesVSync = vr != nullptr && vr->GetDisableVSync();
    // The display paces the frame when it honours the vSync count.
    bool displayPaces = vSyncCount > 0 && vSyncCount <= GetMaxSupportedVSyncCount();
    if (time == nullptr)
        return;
    // With a largest supported count of 1, a vSync count of 1 leaves the pacing to the display,
    // while 0 or 2 goes to Sync. A VR device that disables vSync turns Sync off in either case.
    if (!vrDisablesVSync && !displayPaces)
        time->Sync(rate);
    time->Update();
}

// ---------------------------------------------------------------------------
// The frame

void PlayerLoop(bool batchMode, bool performRendering, IHookEvent* hookEvent)
{
    // 1. Time, then the two early hooks (before the re-entry test, on purpose).
    PlayerUpdateTime();
    // A nested call gets this far, so it still advances time and runs both hooks before it is
    // refused.
    CallHook(gPlayerLoopCallbacks.EarlyFrameHook1);
    CallHook(gPlayerLoopCallbacks.EarlyFrameHook2);

    // 2. A frame inside a frame (a modal loop in a callback) is refused.
    if (s_InsidePlayerLoop)
    {
        DebugStringToFile("PlayerLoop called recursively!", 0, __FILE__, __LINE__, kError);
        // The flag stays set here because it belongs to the outer frame, which is still running
        // and will clear it.
        return;
    }
    s_InsidePlayerLoop = true;

    // 3-4. VR, and a lost device that cannot be restored skips the frame.
    CallHook(gPlayerLoopCallbacks.VREarlyUpdate);
    PlayerGfxDevice* device = GetPlayerGfxDevice();
    // A null device passes the first test, so the second call is reached only with a real device.
    // If the state can be restored, the frame goes on as usual.
    if (!IsDeviceValid(device) && !device->HandleInvalidState())
    {
        DebugStringToFile("Skipped frame because GfxDevice is in invalid state (device lost)", 0, __FILE__, __LINE__, kLog);
        s_InsidePlayerLoop = false;
        return;
    }
    // Read once, so the whole frame keeps to one answer even if a script changes the play state
    // halfway.
    const bool playing = IsWorldPlaying();
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();

    // 5-7. Services of the web and the remote screen; a frame left from the last one.
    int presentMode = device != nullptr ? device->GetPresentMode() : 1;
    CallHook(gPlayerLoopCallbacks.CloudWebServicesUpdate);
    CallHook(gPlayerLoopCallbacks.NScreenUpdate);
    CallHook(gPlayerLoopCallbacks.VezodWebRequestUpdate);
    if (!batchMode)
    {
        ProcessMouseInWindow();
        // In mode 0 the frame drawn last time is shown here, before this frame's simulation.
        // Without a device the mode is taken as 1, so this is passed over.
        if (presentMode == 0 && gHasFrameToPresent)
            PresentAndSync();
    }
    // In mode 0 the device's statistics restart after the waiting frame has been presented; in
    // mode 1 that happens at the very end of the loop.
    if (presentMode == 0 && device != nullptr)
        device->ResetFrameStats();

    // 8-10. Streams and loads, invisible renderers and render textures, text and canvases.
    VezodWebStream::UpdateAllVezodWebStreams();
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
    if (performRendering)
        graphics.NotifyInvisible();
    graphics.GarbageCollectRenderBuffers(15);
    CallHook(gPlayerLoopCallbacks.TextRenderingGarbageCollect);
    CallHook(gPlayerLoopCallbacks.UpdateCanvasRectTransform);

    // 11-15. Input, frame-start delayed calls, physics while time stands still,
    // main-thread jobs, director time.
    if (playing)
        PlayerManagers::ProcessInput();
    {
        ScopedFrameTimer timer(gFrameStats.delayedCallManagerDt);
        UpdateDelayedCalls(DelayedCallManager::kDelayedCallFrameStart);
    }
    TimeManager* time = GetTimeManagerPtr();
    // A small tolerance replaces an exact test for zero: a scale of 0.0000005 counts as standing
    // still, 0.01 does not.
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= 1e-6f)
        CallHook(gPlayerLoopCallbacks.PhysicsRefreshWhenPaused);
    MessageLoop::ExecuteQueuedJobs();
    CallHook(gPlayerLoopCallbacks.DirectorAdvanceTime);

    // 16-17. Fixed steps, then per-frame physics.
    RunFixedSteps(playing);
    if (playing)
    {
        CallHook(gPlayerLoopCallbacks.PhysicsUpdate);
        CallHook(gPlayerLoopCallbacks.Physics2DUpdate);
    }

    // 18-20. GUI events and mouse events to scripts.
    bool hadTextFieldInput = PlayerManagers::GetTextFieldInput();
    // The text field state was read just before this, because the queued events can give a text
    // field the focus. The end of the frame compares the two states.
    CallHook(gPlayerLoopCallbacks.IMGUISendQueuedEvents);
    IScriptingRuntimeHost* scripting = GetScriptingRuntimeHost();
    if (playing && PlayerManagers::GetUsesOnMouseEvents() && scripting != nullptr)
        scripting->SendMouseEvents(1);

    // 21-24. Navigation, wind, Update scripts, delayed calls.
    CallHook(gPlayerLoopCallbacks.AIUpdate);
    CallHook(gPlayerLoopCallbacks.WindUpdate);
    {
        ScopedFrameTimer timer(gFrameStats.dynamicBehaviourManagerDt);
        RunUpdateManager(s_instanceBehaviourManager);
        CallHook(gPlayerLoopCallbacks.DirectorUpdate);
    }
    {
        ScopedFrameTimer timer(gFrameStats.delayedCallManagerDt);
        // The same mask is used again after the late scripts, so per-frame delayed calls get two
        // passes in each frame.
        UpdateDelayedCalls(DelayedCallManager::kDelayedCallFrame);
    }
    CallHook(gPlayerLoopCallbacks.AIUpdatePostScript);

    // 25. Animation and legacy networking.
    if (playing)
    {
        {
            ScopedFrameTimer timer(gFrameStats.animationUpdateDt);
            CallHook(gPlayerLoopCallbacks.DirectorUpdateAnimationBegin);
            CallHook(gPlayerLoopCallbacks.LegacyAnimationUpdate);
            CallHook(gPlayerLoopCallbacks.DirectorUpdateAnimationEnd);
        }
        NetworkManagersUpdate();
        if (scripting != nullptr)
            scripting->NetworkStaticUpdate();
    }

    // 26-28. Particles begin, LateUpdate scripts and canvases, VR, delayed calls.
    CallHook(gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll);
    {
        ScopedFrameTimer timer(gFrameStats.dynamicBehaviourManagerDt);
        // Late scripts run after Update scripts and animation, so they see the results of both.
        // Their time goes into the same total as the Update scripts.
        RunUpdateManager(s_instanceLateBehaviourManager);
        // This hook already ran before the scripts; the second run comes after them and before the
        // canvases are told that they will render.
        CallHook(gPlayerLoopCallbacks.UpdateCanvasRectTransform);
        CallHook(gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera);
        CallHook(gPlayerLoopCallbacks.WillRenderCanvases);
        CallHook(gPlayerLoopCallbacks.VRBeginFrame);
        CallHook(gPlayerLoopCallbacks.VRUpdate);
        CallHook(gPlayerLoopCallbacks.DirectorLateUpdate);
    }
    {
        ScopedFrameTimer timer(gFrameStats.delayedCallManagerDt);
        UpdateDelayedCalls(DelayedCallManager::kDelayedCallFrame);
    }

    // 29-34. Audio, legacy particles, cloth, particles end, procedural
    // materials, renderers, global illumination.
    if (IAudio* audio = GetIAudio())
        audio->Update();
    CallHook(gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems);
    // The device is tested again because it can be lost while the frame runs. Cloth, skinned
    // meshes, video textures and the director's images all follow this one answer.
    bool renderable = performRendering && IsDeviceValid(device);
    if (renderable)
        CallHook(gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate);
    CallHook(gPlayerLoopCallbacks.ParticleSystemEndUpdateAll);
    if (ISubstanceSystem* substances = GetSubstanceSystemPtr())
        substances->Update(false);
    graphics.UpdateAllRenderers();
    CallHook(gPlayerLoopCallbacks.UpdateEnlightenRuntimeManager);

    // 35-38. Skinned meshes and update managers around the hook event, video,
    // canvas geometry and one main-thread job.
    if (hookEvent != nullptr)
        hookEvent->Execute();
    if (renderable)
    {
        ScopedFrameTimer timer(gFrameStats.skinMeshUpdateDt);
        graphics.UpdateAllSkinnedMeshes();
    }
    // The update managers run between the two calls of the hook event, so the caller's object sees
    // the frame both before and after them.
    RunUpdateManager(s_instanceUpdateManager);
    if (hookEvent != nullptr)
        hookEvent->Execute();
    if (renderable)
    {
        if (IAudio* audio = GetIAudio())
            audio->UpdateVideoTextures();
        CallHook(gPlayerLoopCallbacks.DirectorRenderImage);
    }
    CallHook(gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry);
    ExecuteOneJobInMainThread();
    CallHook(gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry);

    // 39. Rendering (or its batch-mode stand-in), end of frame, present.
    if (performRendering)
    {
        ScopedFrameTimer timer(gFrameStats.renderDt);
        if (batchMode)
            graphics.BatchModeUpdate();
        else
            PlayerRender(false);
        // End-of-frame calls run after the drawing but before the screenshot and the present.
        UpdateDelayedCalls(DelayedCallManager::kDelayedCallEndOfFrame);
        CallHook(gPlayerLoopCallbacks.VREndFrame);
        // The capture comes before EndFrame and the present, while the frame just drawn is still
        // the current one.
        graphics.UpdateCaptureScreenshot();
        if (!batchMode && device != nullptr)
        {
            device->EndFrame();
            PresentAfterDraw(presentMode);
        }
    }

    // 40-43. One-frame renderers, resolution requests, input and GUI upkeep.
    graphics.ClearIntermediateRenderers();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        if (screen->SetRequestedResolution())
        {
            // The waiting frame was drawn for the old resolution, so it is dropped, and the next
            // drawn frame is shown at once instead of a frame later.
            gHasFrameToPresent = false;
            gIsFirstFrame = false;
        }
    }
    PlayerManagers::InputEndFrame();
    PlayerManagers::ClearGUIEvents();
    graphics.HandleShadersWithErrors();
    // The axes are reset only in the frame where text input begins, that is, when the state goes
    // from false to true. A field that was already active changes nothing.
    if (!hadTextFieldInput && PlayerManagers::GetTextFieldInput())
        PlayerManagers::ResetInputAxes();

    // 44-45. Memory upkeep, Game Center, dynamic geometry.
    GetMemoryManager().FrameMaintenance(false);
    if (IGameCenter* gameCenter = GetIGameCenter())
        gameCenter->ExecuteQueuedCallbacks();
    if (device != nullptr)
    {
        device->SwapDynamicVBOBuffers();
        if (presentMode == 1)
            device->ResetFrameStats();
    }
    s_InsidePlayerLoop = false;
}

void PlayerRender(bool presentNow)
{
    PlayerGfxDevice* device = GetPlayerGfxDevice();
    if (device == nullptr)
        return;
    // A successful HandleInvalidState is not taken as proof: the state is tested again, and the
    // loop ends only with a valid device or a refusal.
    while (!device->IsValidState())
    {
        if (!device->HandleInvalidState())
        {
            DebugStringToFile("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__,
                              __LINE__, kLog);
            return;
        }
    }
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    // Offscreen cameras go first, so what they draw is ready when the other cameras render.
    graphics.RenderOffscreenCameras();
    graphics.RenderCameras();
    // A frame that is already open is used as it stands, so BeginFrame is not called twice.
    if (!device->IsInsideFrame())
        device->BeginFrame();
    CallHook(gPlayerLoopCallbacks.CanvasManagerRenderOverlays);

    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->IsStereoscopic())
    {
        // In stereo the overlays are drawn twice, first into the current target and then into
        // target 1. Target 0 is selected again afterwards for whatever draws next.
        RenderOverlays(*device);
        device->SetStereoTarget(1);
        RenderOverlays(*device);
        device->SetStereoTarget(0);
    }
    else
        RenderOverlays(*device);

    device->EndGeometryJobFrame();
    gHasFrameToPresent = true;
    // PlayerLoop passes false, because it still has end-of-frame calls and the screenshot to run
    // before it ends the frame itself.
    if (presentNow)
    {
        device->EndFrame();
        PresentWithBlit();
    }
}

// ---------------------------------------------------------------------------
// Presenting

void PresentFrame()
{
    // Unlike PresentAndSync, this leaves the frame statistics as they are.
    PresentWithBlit();
}

void PresentAndSync()
{
    PresentWithBlit();
    ClearFrameStats();
}

// Makes the same test as PlayerLoop does at its start, for callers that drive the steps of a frame
// themselves.
void PresentBeforeUpdate(int presentMode)
{
    if (presentMode == 0 && gHasFrameToPresent)
        PresentAndSync();
}

void PresentAfterDraw(int presentMode)
{
    // The first frame after start or a resolution change is shown at once; later
    // frames in mode 0 wait for the next frame's start, so the simulation of the
    // next frame overlaps the device's work.
    if (presentMode == 1 || (presentMode == 0 && !gIsFirstFrame))
        PresentAndSync();
    // In mode 0 the first frame finds the flag false and is presented here; the second finds it
    // true and waits until the third frame starts.
    gIsFirstFrame = true;
}

// The reference is to the live totals, which go on changing and are zeroed by PresentAndSync, so
// copy them to keep a frame's values.
const FrameStats& GetFrameStats()
{
    return gFrameStats;
}

uint64_t GetTimestamp()
{
    return GetAbsoluteTime();
}

// ---------------------------------------------------------------------------
// Quit and the mouse

bool NotifyPlayerQuit(bool force)
{
    // Without player settings the quit goes ahead at once, with no message to scripts and none of
    // the shutdown steps below.
    if (!PlayerManagers::HasPlayerSettings())
        return true;
    // The flag is raised before the message goes out, so that a handler can cancel the quit by
    // clearing it. Raising it afterwards would overwrite that answer.
    PlayerManagers::SetShouldQuit(true);
    MessageData data;
    SendMessageToEveryone(kPlayerQuit, data);
    // A forced quit still sends the message but ignores the answer. A cancelled quit returns
    // before anything has been shut down.
    if (!force && !PlayerManagers::GetShouldQuit())
        return false;

    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    static const int kNetworkSlots[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    for (int slot : kNetworkSlots)
    {
        if (GameManager* manager = GetGameManagerIfExists(slot))
            manager->NetworkOnApplicationQuit();
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // The cursor is given back to the desktop: visible, unlocked, and barred from being locked
        // again during the shutdown.
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(kCursorNone);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

void ProcessMouseInWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    float x = 0.0f, y = 0.0f;
    PlayerManagers::GetMousePosition(x, y);
    // Both edges belong to the window: at a width of 1920, x values of 0 and 1920 are inside,
    // while -1 and 1921 are outside.
    bool inside = x >= 0.0f && x <= static_cast<float>(screen->GetWidth()) && y >= 0.0f &&
                  y <= static_cast<float>(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

bool IsInsidePlayerLoop()
{
    return s_InsidePlayerLoop;
}

void PlayerTakeScreenShots()
{
    GetPlayerGraphicsServices().UpdateCaptureScreenshot();
}

// Runs the end-of-frame calls and the VR hook on their own, in the order PlayerLoop uses, without
// drawing or presenting.
void PlayerSendFrameComplete()
{
    UpdateDelayedCalls(DelayedCallManager::kDelayedCallEndOfFrame);
    CallHook(gPlayerLoopCallbacks.VREndFrame);
}
