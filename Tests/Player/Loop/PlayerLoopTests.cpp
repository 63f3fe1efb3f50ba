/*
 * Drives PlayerLoop one frame at a time and checks which steps ran and in what order. Frame hooks,
 * graphics, device, audio, behaviour managers and delayed calls append their names to one shared
 * list, which the tests compare whole or search by count and position. The fixture swaps its
 * recording objects into the player's globals, steps a manual clock by hand and puts the globals
 * back afterwards. The last three tests use no fixture: they check the target frame rate, pacing
 * on the real clock, and pause and quit when no settings managers exist.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Player/Support/RecordingAudio.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The one log the recording objects share. Its order is the order of the calls, so a test that
// looks at a single frame has to clear it just before that frame.
std::vector<std::string> g_Calls;
void Record(const char* name) { g_Calls.push_back(name); }

// Every one of the 44 frame hooks, each recording its name.
#define VEZOD_FRAME_HOOKS(X)                                                                                      \
    X(AIUpdate) X(AIUpdatePostScript) X(PhysicsFixedUpdate) X(PhysicsUpdate) X(PhysicsRefreshWhenPaused)       \
    X(PhysicsSkinnedClothUpdate) X(PhysicsResetInterpolatedTransformPosition) X(Physics2DUpdate)                   \
    X(Physics2DFixedUpdate) X(LegacyFixedAnimationUpdate) X(LegacyAnimationUpdate) X(CanvasManagerEmitWorldGeometry) \
    X(CanvasmanagerEmitScreenSpaceCameraGeometry) X(CanvasManagerRenderOverlays) X(UpdateCanvasRectTransform)     \
    X(AlignCanvasRectTransformWithCamera) X(WillRenderCanvases) X(EarlyFrameHook2) X(EarlyFrameHook1)              \
    X(TextRenderingGarbageCollect) X(ParticleSystemBeginUpdateAll) X(ParticleSystemEndUpdateAll)                  \
    X(ParticlesLegacyUpdateAllParticleSystems) X(DirectorUpdate) X(DirectorLateUpdate) X(DirectorFixedUpdate)      \
    X(DirectorUpdateAnimationBegin) X(DirectorUpdateAnimationEnd) X(DirectorFixedUpdatePostPhysics)              \
    X(DirectorRenderImage) X(DirectorAdvanceTime) X(DirectorFixedAdvanceTime) X(WindUpdate)                       \
    X(UpdateEnlightenRuntimeManager) X(CloudWebServicesUpdate) X(NScreenUpdate) X(VezodWebRequestUpdate)          \
    X(SpareFrameHook) X(VRBeginFrame) X(VREarlyUpdate) X(VRUpdate) X(VREndFrame) X(IMGUIRenderOverlays)          \
    X(IMGUISendQueuedEvents)

// Stringizing the hook's name keeps the recorded text identical to the callback field's name, so
// the expected lists below must use the exact field spelling, as in
// "CanvasmanagerEmitScreenSpaceCameraGeometry".
#define VEZOD_DEFINE_HOOK(name) void Hook_##name() { Record(#name); }
VEZOD_FRAME_HOOKS(VEZOD_DEFINE_HOOK)
#undef VEZOD_DEFINE_HOOK

void InstallAllHooks()
{
// The same name picks both the field and the function, so a hook added to the list above is
// defined and installed without further edits. It then also shows up in the tests that compare the
// whole log.
#define VEZOD_INSTALL_HOOK(name) gPlayerLoopCallbacks.name = &Hook_##name;
    VEZOD_FRAME_HOOKS(VEZOD_INSTALL_HOOK)
#undef VEZOD_INSTALL_HOOK
}

// Logs the device calls of a frame. BeginFrame and EndFrame still run the base class first, so the
// state kept there follows the frame, while the other recorded calls replace the base behaviour.
class RecordingDevice : public PlayerGfxDevice
{
public:
    int GetPresentMode() override { return presentMode; }
    void BeginFrame() override { PlayerGfxDevice::BeginFrame(); Record("Device.BeginFrame"); }
    void EndFrame() override { PlayerGfxDevice::EndFrame(); Record("Device.EndFrame"); }
    void PresentFrame(const void*) override { Record("Device.PresentFrame"); }
    void ResetFrameStats() override { Record("Device.ResetFrameStats"); }
    void SwapDynamicVBOBuffers() override { Record("Device.SwapDynamicVBOBuffers"); }
    void EndGeometryJobFrame() override { Record("Device.EndGeometryJobFrame"); }
    bool IsValidState() override { return valid; }
    // Together with valid set to false this makes the frame give up: the device is invalid and
    // handling that state does not bring it back.
    bool HandleInvalidState() override { return false; }

    int presentMode = 1;
    bool valid = true;
};

class RecordingGraphics : public PlayerGraphicsServices
{
public:
    // Returning null lets a test run frames with graphics services present but no device behind
    // them.
    PlayerGfxDevice* GetGfxDevice() override { return hasDevice ? &device : nullptr; }
    void NotifyInvisible() override { Record("NotifyInvisible"); }
    void UpdateAllRenderers() override { Record("UpdateAllRenderers"); }
    void UpdateAllSkinnedMeshes() override { Record("UpdateAllSkinnedMeshes"); }
    void BatchModeUpdate() override { Record("BatchModeUpdate"); }
    void RenderOffscreenCameras() override { Record("RenderOffscreenCameras"); }
    void RenderCameras() override { Record("RenderCameras"); }
    void UpdateCaptureScreenshot() override { Record("UpdateCaptureScreenshot"); }
    void ClearIntermediateRenderers() override { Record("ClearIntermediateRenderers"); }
    void HandleShadersWithErrors() override { Record("HandleShadersWithErrors"); }

    RecordingDevice device;
    bool hasDevice = true;
};

class RecordingHookEvent : public IHookEvent
{
public:
    void Execute() override { Record("HookEvent"); }
};

// A behaviour manager whose pass records its name instead of updating.
template<class Manager>
class RecordingBehaviourManager : public Manager
{
public:
    explicit RecordingBehaviourManager(const char* name) : m_Name(name) {}
    void Update() override { Record(m_Name); }

private:
    const char* m_Name;
};

// A delayed call of one pass mask that records the pass ("DelayedCalls 0x2")
// and schedules itself again for the next pass of that mask.
void RecordDelayedCallPass(Object* object, void* userData)
{
    // The mask travels inside the user data pointer itself and nothing is allocated, so there is
    // nothing to free. A mask of 2 comes back as 2 and is logged as "DelayedCalls 0x2".
    int mask = static_cast<int>(reinterpret_cast<intptr_t>(userData));
    Record(Format("DelayedCalls 0x%x", mask).c_str());
    // A call is used up when it runs, so without this renewal a pass would be logged once and then
    // go silent. Passing the same user data and mask on keeps one call waiting per pass.
    CallDelayed(&RecordDelayedCallPass, PPtr<Object>(object), 0.0f, userData, 0.0f, nullptr, mask);
}

// Holds the recording objects and the globals they displace. Members are built in declaration
// order, so the manual clock exists before the time manager and outlives it on destruction.
class PlayerLoopTest : public ::testing::Test
{
protected:
    PlayerLoopTest() : m_Time(ManagerContext::kTimeManager), m_DelayedCalls(ManagerContext::kDelayedCallManager) {}

    void SetUp() override
    {
        // Starts from an empty hook table, so a test sees just the hooks it installs itself.
        gPlayerLoopCallbacks = PlayerLookCallbacks();
        SetIAudio(&m_Audio);
        SetPlayerGraphicsServices(&m_Graphics);
        m_Time->ResetTime(true);
        // The initializers are matched by position to the fields of m_SavedManagers, so the two
        // orders have to stay the same.
        m_SavedManagers = {s_instanceBehaviourManager, s_instanceFixedBehaviourManager, s_instanceLateBehaviourManager,
                           s_instanceUpdateManager};
        s_instanceBehaviourManager = &m_Behaviours;
        s_instanceFixedBehaviourManager = &m_FixedBehaviours;
        s_instanceLateBehaviourManager = &m_LateBehaviours;
        s_instanceUpdateManager = &m_Updatables;
        // Seeds one self-renewing call for each of the four passes. The time manager serves as the
        // target object because the fixture keeps it alive for the whole test.
        for (int mask : {DelayedCallManager::kDelayedCallFrameStart, DelayedCallManager::kDelayedCallFixedStep,
                         DelayedCallManager::kDelayedCallFrame, DelayedCallManager::kDelayedCallEndOfFrame})
            CallDelayed(&RecordDelayedCallPass, PPtr<Object>(m_Time.Get()), 0.0f, reinterpret_cast<void*>(static_cast<intptr_t>(mask)), 0.0f,
                        nullptr, mask);
        // Comes last so that nothing recorded during the setup above counts as part of the first
        // frame.
        g_Calls.clear();
    }
    void TearDown() override
    {
        gPlayerLoopCallbacks = PlayerLookCallbacks();
        SetIAudio(nullptr);
        SetPlayerGraphicsServices(nullptr);
        // Undoes the test that stops the world. The setting is global and would otherwise carry
        // over into later tests.
        SetIsWorldPlaying(true);
        // The global pointers still refer to members of this fixture, so they have to be put back
        // before the fixture is destroyed.
        s_instanceBehaviourManager = m_SavedManagers.behaviours;
        s_instanceFixedBehaviourManager = m_SavedManagers.fixedBehaviours;
        s_instanceLateBehaviourManager = m_SavedManagers.lateBehaviours;
        s_instanceUpdateManager = m_SavedManagers.updatables;
    }
    // One frame 50 ms after the last, which the pacing finds late: no waiting.
    void Frame(bool batchMode, IHookEvent* hookEvent = nullptr)
    {
        m_Clock.Advance(0.05);
        PlayerLoop(batchMode, true, hookEvent);
    }
    static int Count(const char* name)
    {
        int count = 0;
        for (const std::string& call : g_Calls)
            count += call == name ? 1 : 0;
        return count;
    }
    // Finds a call by name, with occurrence counted from zero. Only a matching name lowers the
    // counter: for occurrence 1 the first match turns it from 1 to 0 and the second match is
    // returned. When there are too few matches the result is -1, which compares as earlier than
    // any real position, so an order check means something only if the call is known to be there.
    static int Position(const char* name, int occurrence = 0)
    {
        for (size_t i = 0; i < g_Calls.size(); ++i)
        {
            if (g_Calls[i] == name && occurrence-- == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    ManualClock m_Clock;
    ContextManager<TimeManager> m_Time;
    ContextManager<DelayedCallManager> m_DelayedCalls;
    RecordingAudio m_Audio{g_Calls};
    RecordingGraphics m_Graphics;
    RecordingBehaviourManager<BehaviourManager> m_Behaviours{"Behaviours.Update"};
    RecordingBehaviourManager<FixedBehaviourManager> m_FixedBehaviours{"Behaviours.FixedUpdate"};
    RecordingBehaviourManager<LateBehaviourManager> m_LateBehaviours{"Behaviours.LateUpdate"};
    RecordingBehaviourManager<UpdateManager> m_Updatables{"UpdateManager"};
    struct
    {
        BehaviourManager* behaviours;
        FixedBehaviourManager* fixedBehaviours;
        LateBehaviourManager* lateBehaviours;
        UpdateManager* updatables;
    } m_SavedManagers = {};
};

// The part of the frame after drawing, shared by both orders below.
const std::vector<std::string> kFrameStart = {
    "EarlyFrameHook1", "EarlyFrameHook2", "VREarlyUpdate", "CloudWebServicesUpdate", "NScreenUpdate",
    "VezodWebRequestUpdate",
};
// Some names appear twice on purpose. LegacyAnimationUpdate runs in the fixed step and again
// between the two director animation hooks, the 0x2 delayed calls run after DirectorUpdate and
// after DirectorLateUpdate, the canvas rectangles are updated early and again after LateUpdate,
// and the hook event fires on both sides of the skinned mesh and UpdateManager steps.
const std::vector<std::string> kFrameMiddle = {
    "NotifyInvisible", "TextRenderingGarbageCollect", "UpdateCanvasRectTransform", "DelayedCalls 0x4", "DirectorAdvanceTime",
    // The one fixed step of the first frame after a reset.
    "DirectorFixedAdvanceTime", "PhysicsResetInterpolatedTransformPosition", "Audio.FixedUpdate", "Behaviours.FixedUpdate",
    "DirectorFixedUpdate", "LegacyAnimationUpdate", "PhysicsFixedUpdate", "Physics2DFixedUpdate", "DirectorFixedUpdatePostPhysics",
    "DelayedCalls 0x1", "PhysicsUpdate", "Physics2DUpdate", "IMGUISendQueuedEvents", "AIUpdate", "WindUpdate",
    "Behaviours.Update", "DirectorUpdate", "DelayedCalls 0x2", "AIUpdatePostScript", "DirectorUpdateAnimationBegin",
    "LegacyAnimationUpdate", "DirectorUpdateAnimationEnd", "ParticleSystemBeginUpdateAll", "Behaviours.LateUpdate",
    "UpdateCanvasRectTransform", "AlignCanvasRectTransformWithCamera", "WillRenderCanvases", "VRBeginFrame", "VRUpdate",
    "DirectorLateUpdate", "DelayedCalls 0x2", "Audio.Update", "ParticlesLegacyUpdateAllParticleSystems",
    "PhysicsSkinnedClothUpdate", "ParticleSystemEndUpdateAll", "UpdateAllRenderers", "UpdateEnlightenRuntimeManager",
    "HookEvent", "UpdateAllSkinnedMeshes", "UpdateManager", "HookEvent", "Audio.UpdateVideoTextures", "DirectorRenderImage",
    "CanvasManagerEmitWorldGeometry", "CanvasmanagerEmitScreenSpaceCameraGeometry",
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string> > parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
}  // namespace

// In batch mode BatchModeUpdate takes the place of camera rendering and overlays, and the device
// neither begins, ends nor presents a frame. Buffer swapping and the statistics reset still take
// place.
TEST_F(PlayerLoopTest, BatchModeFrameRunsEveryStepInOrder)
{
    InstallAllHooks();
    RecordingHookEvent hookEvent;
    Frame(true, &hookEvent);
    std::vector<std::string> expected = Join({kFrameStart, kFrameMiddle,
        {"BatchModeUpdate", "DelayedCalls 0x20", "VREndFrame", "UpdateCaptureScreenshot", "ClearIntermediateRenderers", "HandleShadersWithErrors",
         "Device.SwapDynamicVBOBuffers", "Device.ResetFrameStats"}});
    // Comparing the whole list makes an extra, missing or moved step fail, so a new step in the
    // frame has to be added to the expected lists as well.
    EXPECT_EQ(g_Calls, expected);
    // Filled by their modules, never called by the frame.
    EXPECT_EQ(Count("LegacyFixedAnimationUpdate"), 0);
    EXPECT_EQ(Count("SpareFrameHook"), 0);
    EXPECT_EQ(GetFrameStats().fixedUpdateCount, 1);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

// With the default present mode of 1 the overlays are drawn between the device's BeginFrame and
// EndFrame, and the frame is presented before it returns. The end of frame delayed calls and the
// screenshot come before EndFrame.
TEST_F(PlayerLoopTest, WindowedFrameRendersAndPresents)
{
    InstallAllHooks();
    RecordingHookEvent hookEvent;
    Frame(false, &hookEvent);
    std::vector<std::string> expected = Join({kFrameStart, kFrameMiddle,
        {"RenderOffscreenCameras", "RenderCameras", "Device.BeginFrame", "CanvasManagerRenderOverlays",
         "IMGUIRenderOverlays", "Device.EndGeometryJobFrame", "DelayedCalls 0x20", "VREndFrame", "UpdateCaptureScreenshot", "Device.EndFrame",
         "Device.PresentFrame", "ClearIntermediateRenderers", "HandleShadersWithErrors", "Device.SwapDynamicVBOBuffers",
         "Device.ResetFrameStats"}});
    EXPECT_EQ(g_Calls, expected);
}

// Present mode 0: the first frame after a resolution change is presented right
// after drawing, later frames at the start of the frame after.
TEST_F(PlayerLoopTest, PresentModeZeroDefersAllButTheFirstFrame)
{
    m_Graphics.device.presentMode = 0;
    // Two hooks are enough as markers: this one sits at the end of the frame's start, the next one
    // at the last step before rendering. Where PresentFrame falls relative to them tells a
    // deferred present from an immediate one.
    gPlayerLoopCallbacks.VezodWebRequestUpdate = &Hook_VezodWebRequestUpdate;
    gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry = &Hook_CanvasmanagerEmitScreenSpaceCameraGeometry;
    InitScreenManager();
    GetScreenManager().RequestResolution(800, 600, false, 0);
    Frame(false);  // applies the request at its end
    g_Calls.clear();

    Frame(false);
    // Presenting after the drawing marker means this frame showed its own image instead of leaving
    // it for the next.
    EXPECT_GT(Position("Device.PresentFrame"), Position("CanvasmanagerEmitScreenSpaceCameraGeometry"));
    EXPECT_EQ(Count("Device.PresentFrame"), 1);
    // The next frame is drawn and kept; the one after shows it first thing.
    g_Calls.clear();
    Frame(false);
    EXPECT_EQ(Count("Device.PresentFrame"), 0);
    g_Calls.clear();
    Frame(false);
    ASSERT_EQ(Count("Device.PresentFrame"), 1);
    // The present falls between the two markers, so what is shown is the image kept from the
    // previous frame, before this frame has drawn anything.
    EXPECT_LT(Position("VezodWebRequestUpdate"), Position("Device.PresentFrame"));
    EXPECT_LT(Position("Device.PresentFrame"), Position("CanvasmanagerEmitScreenSpaceCameraGeometry"));
    ReleaseScreenManager();
}

// A frame with several fixed steps resets the interpolated positions once,
// in the first step, before its physics; the later steps run without it.
TEST_F(PlayerLoopTest, SeveralFixedStepsResetInterpolationOnceBeforeTheFirst)
{
    InstallAllHooks();
    Frame(true);
    Frame(true);
    g_Calls.clear();
    // Adds to the 50 ms that Frame itself advances, so the next frame sees 150 ms pass and has to
    // catch up with several fixed steps.
    m_Clock.Advance(0.1);
    Frame(true);
    int steps = GetFrameStats().fixedUpdateCount;
    // The exact number is read from the frame statistics. At least three are required, so that
    // there are later steps in which a repeated reset would show.
    ASSERT_GE(steps, 3);
    EXPECT_EQ(Count("PhysicsFixedUpdate"), steps);
    EXPECT_EQ(Count("DelayedCalls 0x1"), steps);
    EXPECT_EQ(Count("PhysicsResetInterpolatedTransformPosition"), 1);
    // DirectorFixedAdvanceTime opens each fixed step, so its occurrences 0 and 1 mark where the
    // first and second steps begin. The reset has to lie between them.
    EXPECT_GT(Position("PhysicsResetInterpolatedTransformPosition"), Position("DirectorFixedAdvanceTime", 0));
    EXPECT_LT(Position("PhysicsResetInterpolatedTransformPosition"), Position("DirectorFixedAdvanceTime", 1));
    EXPECT_LT(Position("PhysicsResetInterpolatedTransformPosition"), Position("PhysicsFixedUpdate", 0));
}

namespace
{
// Starts out false, so the test also fails if the hook never runs.
bool s_InsideDuringNestedHook;
// Takes the place of the AIUpdate hook and logs that same name, so the test can still find where
// the nested call began. The flag is read after the inner call returns, which shows that the
// refusal did not clear the outer frame's mark.
void NestedFrameHook()
{
    Record("AIUpdate");
    PlayerLoop(true, true, nullptr);
    s_InsideDuringNestedHook = IsInsidePlayerLoop();
}
}

// A frame started from inside a frame is refused after time and the two early
// hooks ran, and leaves the outer frame untouched.
TEST_F(PlayerLoopTest, NestedFrameIsRefused)
{
    InstallAllHooks();
    gPlayerLoopCallbacks.AIUpdate = &NestedFrameHook;
    LogCapture log;
    Frame(true);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "PlayerLoop called recursively!");
    EXPECT_TRUE(s_InsideDuringNestedHook);
    EXPECT_FALSE(IsInsidePlayerLoop());
    EXPECT_EQ(Count("EarlyFrameHook1"), 2);
    EXPECT_EQ(Count("VREarlyUpdate"), 1);
    // The refused frame logs straight after its caller: AIUpdate at position n, EarlyFrameHook1 at
    // n + 1 and EarlyFrameHook2 at n + 2. Nothing else may slip in between.
    EXPECT_EQ(Position("EarlyFrameHook2", 1), Position("AIUpdate") + 2);
    // The outer frame still runs through to its end, and the refused one never gets that far.
    EXPECT_EQ(Count("VREndFrame"), 1);
}

// The device check comes after the three earliest hooks, so those still run and the rest of the
// frame does not. The early exit must also clear the inside-the-loop mark, or the next frame would
// be refused as recursive.
TEST_F(PlayerLoopTest, LostDeviceSkipsTheFrame)
{
    InstallAllHooks();
    m_Graphics.device.valid = false;
    LogCapture log;
    Frame(true);
    EXPECT_EQ(g_Calls, std::vector<std::string>({"EarlyFrameHook1", "EarlyFrameHook2", "VREarlyUpdate"}));
    EXPECT_TRUE(log.Contains("Skipped frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, TimeScaleZeroRefreshesPhysicsWithoutFixedSteps)
{
    InstallAllHooks();
    // Two frames go by unchecked after this, since the first frame after a time reset can bring a
    // fixed step of its own. From then on each frame is cleared and checked separately.
    m_Time->SetTimeScale(0.0f);
    Frame(true);
    Frame(true);
    for (int frame = 0; frame < 3; ++frame)
    {
        g_Calls.clear();
        Frame(true);
        EXPECT_EQ(Count("PhysicsRefreshWhenPaused"), 1);
        EXPECT_EQ(Count("PhysicsFixedUpdate"), 0);
        EXPECT_EQ(GetFrameStats().fixedUpdateCount, 0);
    }
}

// While the world is not playing fixed steps are counted but not run, and
// input and physics wait.
TEST_F(PlayerLoopTest, NotPlayingCountsFixedStepsOnly)
{
    InstallAllHooks();
    SetIsWorldPlaying(false);
    Frame(true);
    EXPECT_EQ(GetFrameStats().fixedUpdateCount, 1);
    EXPECT_EQ(Count("PhysicsFixedUpdate"), 0);
    EXPECT_EQ(Count("PhysicsUpdate"), 0);
    // This hook is called both in the fixed step and in the normal update, so zero covers both
    // places. DirectorUpdate below shows that the rest of the frame still goes on.
    EXPECT_EQ(Count("LegacyAnimationUpdate"), 0);
    EXPECT_EQ(Count("DirectorUpdate"), 1);
}

// No hooks are installed here either, so the frame also has to cope with the empty table left by
// SetUp. The graphics services stay set, which is why the batch frame still logs BatchModeUpdate
// once and the windowed frame adds none.
TEST_F(PlayerLoopTest, FrameWithoutADeviceOrModules)
{
    m_Graphics.hasDevice = false;
    SetIAudio(nullptr);
    Frame(true);
    Frame(false);
    EXPECT_EQ(Count("Audio.Update"), 0);
    EXPECT_EQ(Count("Device.PresentFrame"), 0);
    EXPECT_EQ(Count("BatchModeUpdate"), 1);
}

TEST(PlayerFrameRate, TargetWithoutVSync)
{
    struct Case
    {
        int target;
        float rate;
    };
    // Zero and negative targets mean no limit and give 1000, which is also the ceiling: 1200 is
    // cut to 1000, while 30 is used as it is.
    const Case cases[] = {{-1, 1000.0f}, {0, 1000.0f}, {1200, 1000.0f}, {1000, 1000.0f}, {30, 30.0f}, {1, 1.0f}};
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        EXPECT_EQ(GetActualTargetFrameRate(), c.rate) << c.target;
        // The limit applies to the effective rate alone. The stored target reads back unchanged,
        // so 1200 stays 1200 and -1 stays -1.
        EXPECT_EQ(GetTargetFrameRate(), c.target);
    }
    // The target is global, so it goes back to unlimited for the tests that follow.
    SetTargetFrameRate(-1);
    // Without quality settings the vSync count decides nothing.
    EXPECT_EQ(GetWantedVSyncCount(), 0);
    EXPECT_EQ(GetActualTargetFrameRate(2), 1000.0f);
}

// Frames paced on the real clock cannot come faster than the target rate; the
// generous upper bound only catches pacing that waits far too long. In batch
// mode, as the player runs here: with a human at the controls a frame that
// starts within a microsecond of its due time is not held (an empty frame here
// is that short).
TEST(PlayerFramePacing, FrameCountsAgainstWallTime)
{
    SetIsBatchmode(true);
    ContextManager<TimeManager> time(ManagerContext::kTimeManager);
    struct Case
    {
        int rate;
        int frames;
    };
    // Each case should last about 0.2 s at its rate, for example 10 frames at 50 per second or 50
    // frames at 250.
    const Case cases[] = {{50, 10}, {100, 20}, {250, 50}};
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.rate);
        // One uncounted frame runs under the new rate first, so the measurement does not begin
        // with a frame paced by the previous case.
        PlayerLoop(true, true, nullptr);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < c.frames; ++i)
            PlayerLoop(true, true, nullptr);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The period is taken 0.1 ms short of nominal, so 50 frames per second gives 0.0199 s. Ten
        // frames must then take at least 9 * 0.0199 = 0.179 s and less than 10 * 0.0199 * 4 + 1 =
        // 1.796 s.
        double frameTime = 1.0 / c.rate - 0.0001;
        EXPECT_GE(elapsed, (c.frames - 1) * frameTime) << c.rate;
        EXPECT_LT(elapsed, c.frames * frameTime * 4 + 1.0) << c.rate;
    }
    SetTargetFrameRate(-1);
    SetIsBatchmode(false);
}

// Depends on no settings managers being alive, so it uses no fixture and creates none.
TEST(PlayerPauseAndQuit, WithoutSettingsManagers)
{
    // Pause needs the build settings; without them nothing changes.
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // Without player settings a quit always goes ahead.
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_FALSE(GetPlayerRunInBackground());
    SetPlayerQuitRequested(true);
    EXPECT_TRUE(GetPlayerQuitRequested());
    // The request is a global flag that stays set until cleared, so it must not be left on for
    // later tests.
    SetPlayerQuitRequested(false);
    EXPECT_FALSE(GetPlayerQuitRequested());
}
