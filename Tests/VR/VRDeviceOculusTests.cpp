// The headset device against the substitute plug-in on the recording graphics
// device: play-mode entry and its call sequence, frames and their fences, the
// eye texture of each eye and buffer, the mirror's crop, render-scale changes,
// pause and resume, and what a plug-in that reports failures leaves behind.
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/VR/Generated/ExportVRBindings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/VR/OVRPlugin.h"
#include "Runtime/VR/VRDeviceOculus.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/VR/VRTestSupport.h"

namespace
{
// Counts the CPU fences the main thread waits on.
class FenceCountingDevice final : public RecordingGfxDevice
{
public:
    // Fences are numbered from 1, as the counter is raised before it is returned.
    uint32_t InsertCPUFence() override { return ++inserted; }
    void WaitOnCPUFence(uint32_t fence) override
    {
        ++waits;
        lastWaited = fence;
    }
    uint32_t inserted = 0;
    int waits = 0;
    uint32_t lastWaited = 0;
};

// Counts by resuming the search one character past each hit. Callers include the opening
// parenthesis, so a call whose name merely starts the same way is not counted.
int Count(const std::string& record, const std::string& call)
{
    int count = 0;
    for (size_t at = record.find(call); at != std::string::npos; at = record.find(call, at + 1))
        ++count;
    return count;
}

// Installs a fence-counting graphics device and permissive caps in the process-wide globals, and
// puts them back afterwards. Tests pick MakeDevice to see the state before the plug-in is
// initialised, or EnterPlayMode to start with it running.
class VRDeviceOculusTest : public VRTest
{
protected:
    void SetUp() override
    {
        VRTest::SetUp();
        m_Substitute = &vrtest::BundledSubstitute();
        // The copy must be taken before the edits below, which go through a reference to the same
        // global.
        m_SavedCaps = gGraphicsCaps;
        GraphicsCaps& caps = gGraphicsCaps;
        caps.hasRenderToTexture = true;
        caps.hasRenderTargetStencil = true;
        caps.hasStencil = true;
        caps.maxRenderTextureSize = 16384;
        caps.npotRT = 2;
        for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
            caps.supportsRenderTextureFormat[i] = true;
        m_GfxDevice.reset(new FenceCountingDevice());
        SetGfxDevice(m_GfxDevice.get());
        m_GfxDevice->CreateBackBufferSurfaces();
        MakePlayerSettings(true);
        SetIsWorldPlaying(true);
        gPlayerPause = kPlayerRunning;
    }
    void TearDown() override
    {
        // The base class is torn down first, while the graphics device is still installed. The
        // global device pointer is then cleared before the object behind it is freed, so it never
        // points at a deleted device.
        VRTest::TearDown();
        SetIsWorldPlaying(false);
        gPlayerPause = kPlayerRunning;
        RenderTexture::SetActive(nullptr);
        SetGfxDevice(nullptr);
        m_GfxDevice.reset();
        gGraphicsCaps = m_SavedCaps;
    }
    // Only creates the module and its device; the plug-in is not initialised until the device
    // enters play mode.
    VRDeviceOculus& MakeDevice()
    {
        CreateVRModule(kVRDeviceOculus);
        VRDeviceOculus* device = dynamic_cast<VRDeviceOculus*>(GetVRDevice());
        EXPECT_NE(device, nullptr);
        return *device;
    }
    VRDeviceOculus& EnterPlayMode()
    {
        VRDeviceOculus& device = MakeDevice();
        device.EnterPlayMode();
        return device;
    }
    // Runs one frame in the order the device expects: the frame is opened, the poses are refreshed
    // and the cameras moved, then the frame is closed.
    void RunFrame(VRDeviceOculus& device)
    {
        device.BeginFrame();
        device.Update();
        device.EndFrame();
    }

    // Borrowed from the test support, unlike the graphics device below, which the fixture owns.
    vrtest::Substitute* m_Substitute = nullptr;
    std::unique_ptr<FenceCountingDevice> m_GfxDevice;
    GraphicsCaps m_SavedCaps;
};
}  // namespace

TEST_F(VRDeviceOculusTest, PlayModeEntryInitialisesOpensTheWindowAndMakesEyeTextures)
{
    VRDeviceOculus& device = MakeDevice();
    EXPECT_FALSE(device.GetDevicePresent());
    device.EnterPlayMode();
    EXPECT_TRUE(device.GetDevicePresent());
    EXPECT_TRUE(device.GetActive());
    EXPECT_TRUE(m_Substitute->isWindowOpen());
    EXPECT_EQ(device.GetDeviceModel(), "Substitute Headset");
    EXPECT_NE(device.GetNativePtr(), nullptr);
    // The recording device reports the OpenGL renderer: API code 1, whose caps start from nothing.
    const std::string record = m_Substitute->CallRecord();
    // Matched as one string, so no other plug-in call may slip in between. 4294967295 is -1 as an
    // unsigned 32-bit number: this update comes before any frame, whereas later ones pass the
    // frame's index, such as ovrp_Update(5).
    EXPECT_NE(record.find("ovrp_Initialize(1)\novrp_SetFloat(12,1)\novrp_GetCaps()\novrp_SetCaps(0x0)\n"
                          "ovrp_Update(4294967295)\novrp_SetupDistortionWindow()\novrp_GetBufferCount()\novrp_GetCaps()\novrp_SetCaps(0x0)\n"),
              std::string::npos)
        << record;
    ASSERT_EQ(device.GetTexturesPerEye(), 3u);
    // Two eyes with three buffers each.
    ASSERT_EQ(device.GetEyeTextures().size(), 6u);
    for (RenderTexture* texture : device.GetEyeTextures())
    {
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_TRUE(texture->GetVR());
        EXPECT_EQ(texture->GetWidth(), 1000);
        EXPECT_EQ(texture->GetHideFlags(), 61);
    }
    // One wait after initialising, one after each texture's creation.
    EXPECT_EQ(m_GfxDevice->waits, 7);
}

TEST_F(VRDeviceOculusTest, FramesUseTheirBufferAndWaitForTheGraphicsThread)
{
    VRDeviceOculus& device = EnterPlayMode();
    // Entering play mode has already waited on fences, so the frames are measured against this
    // baseline.
    const int waitsBefore = m_GfxDevice->waits;
    for (int frame = 1; frame <= 5; ++frame)
        RunFrame(device);
    EXPECT_EQ(m_GfxDevice->waits - waitsBefore, 5);
    EXPECT_EQ(device.GetFrameIndex(), 5u);
    const std::string record = m_Substitute->CallRecord();
    EXPECT_NE(record.find("ovrp_BeginFrame(5)\novrp_GetEyeFrustum(0)\novrp_Update(5)\novrp_GetEyePose(0)\novrp_GetEyePose(1)\n"), std::string::npos)
        << record;
    EXPECT_EQ(Count(record, "ovrp_EndFrame("), 5);
    // Frame 5: eye 1 renders buffer 5 mod 3 of its three, the mirror shows eye 0's.
    EXPECT_EQ(device.GetCurrentEyeTexture(1), device.GetEyeTextures()[5]);
    EXPECT_EQ(device.GetCurrentEyeTexture(0), device.GetEyeTextures()[2]);

    Camera& camera = MakeCamera();
    // The stereo target is set on the camera handed over here, so this call has to come before
    // SetStereoRenderTarget.
    device.SetActiveCameraPreRender(&camera);
    device.SetStereoRenderTarget(kStereoscopicEyeRight);
    EXPECT_EQ(camera.GetTargetTexture(), device.GetEyeTextures()[5]);
    device.SetActiveCameraPreRender(nullptr);
}

TEST_F(VRDeviceOculusTest, FramesMoveOnScreenCamerasWithTheHead)
{
    // Each pose is an identity rotation followed by a position. The eyes lie 0.032 either side of
    // the centre, giving a separation of 0.064, and 0.1 up, which lifts the camera from 1.6 to
    // 1.7.
    const ovrpPosef poses[] = {{0, 0, 0, 1, -0.032f, 0.1f, 0}, {0, 0, 0, 1, 0.032f, 0.1f, 0}};
    VRDeviceOculus& device = EnterPlayMode();
    m_Substitute->setPoseScript(poses, 1);
    Camera& camera = MakeCamera(Vector3f(0, 1.6f, 0));
    RunFrame(device);
    const Vector3f moved = QueryTransform(camera.GetGameObject())->GetLocalPosition();
    EXPECT_NEAR(moved.y, 1.7f, 1e-5f);
    EXPECT_NEAR(GetVRDevice()->GetInput()->GetEyeSeparation(), 0.064f, 1e-5f);
    // The next frame places the head on the reference captured in the first,
    // not on where that frame left the camera.
    RunFrame(device);
    // Building on the moved camera instead would give 1.8.
    EXPECT_NEAR(QueryTransform(camera.GetGameObject())->GetLocalPosition().y, 1.7f, 1e-5f);
    EXPECT_EQ(GetVRDevice()->GetInput()->GetReferenceCount(), 1u);
    // A single scene load resets the reference: the camera is back.
    device.InitializePoses();
    EXPECT_NEAR(QueryTransform(camera.GetGameObject())->GetLocalPosition().y, 1.6f, 1e-5f);
    // Paused: no pose refresh, no camera moved.
    gPlayerPause = kPlayerPaused;
    // The scripted pose is still 0.1 up, so an update that ignored the pause would move the camera
    // back to 1.7.
    device.Update();
    gPlayerPause = kPlayerRunning;
    EXPECT_NEAR(QueryTransform(camera.GetGameObject())->GetLocalPosition().y, 1.6f, 1e-5f);
}

TEST_F(VRDeviceOculusTest, MirrorCropsToTheWindowsAspect)
{
    struct Case
    {
        float screenW, screenH, textureW, textureH, v;
        Vector2f scale, offset;
    };
    // A 1600 by 900 window on a square texture keeps the full width and 900 / 1600 = 0.5625 of the
    // height, centred by an offset of (1 - 0.5625) / 2 = 0.21875. With v at 0.5 both scales halve
    // and the image lies in the upper half of the texture: 0.5 + (0.5 - 0.28125) / 2 = 0.609375.
    const Case cases[] = {
        {1600, 900, 1000, 1000, 1.0f, {1.0f, 0.5625f}, {0.0f, 0.21875f}},
        {900, 1600, 1000, 1000, 1.0f, {0.5625f, 1.0f}, {0.21875f, 0.0f}},
        {1600, 900, 1000, 1000, 0.5f, {0.5f, 0.28125f}, {0.0f, 0.609375f}},
        {1000, 1000, 1000, 1000, 1.0f, {1.0f, 1.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Vector2f scale, offset;
        VRDeviceOculus::ComputeMirrorRect(c.screenW, c.screenH, c.textureW, c.textureH, c.v, scale, offset);
        EXPECT_NEAR(scale.x, c.scale.x, 1e-6f);
        EXPECT_NEAR(scale.y, c.scale.y, 1e-6f);
        EXPECT_NEAR(offset.x, c.offset.x, 1e-6f);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-6f);
    }
}

TEST_F(VRDeviceOculusTest, RenderScaleShrinksTheViewportAndReallocatesOnlyToGrow)
{
    VRDeviceOculus& device = EnterPlayMode();
    const RenderTexture* first = device.GetEyeTextures()[0];
    struct Step
    {
        float scale;
        const char* expectedCalls;
        bool reallocates;
        int width;
    };
    // The steps build on each other. Up to the allocated scale only the viewport value changes;
    // 1.5 exceeds it, so the viewport goes back to 1 and the textures are remade 1000 * 1.5 = 1500
    // wide. They keep that width at scale 0, and the negative scale leaves them alone.
    const Step steps[] = {
        {0.5f, "ovrp_GetFloat(12)\novrp_SetFloat(13,0.5)\n", false, 1000},
        {1.0f, "ovrp_GetFloat(12)\novrp_SetFloat(13,1)\n", false, 1000},
        {1.5f, "ovrp_GetFloat(12)\novrp_SetFloat(13,1)\novrp_SetFloat(12,1.5)\novrp_GetBufferCount()\n", true, 1500},
        {0.0f, "ovrp_GetFloat(12)\novrp_SetFloat(13,0)\n", false, 1500},
        {-1.0f, "", false, 1500},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.scale);
        m_Substitute->reset();
        // The reset forgot the plug-in's state: put back what the device set.
        const_cast<OVRPlugin&>(s_OVRPlugin).ovrp_Initialize(0, nullptr);
        // The width recovers the allocated scale, for example 1500 / 1000 = 1.5 after the third
        // step, so the device reads back the value it last set.
        s_OVRPlugin.ovrp_SetFloat(12, device.GetEyeTextures()[0]->GetWidth() / 1000.0f);
        // Taken after the restoring calls, so that only those caused by the new scale are
        // compared.
        const std::string before = m_Substitute->CallRecord();
        VRSettings_Set_Custom_PropRenderScale(step.scale);
        const std::string calls = m_Substitute->CallRecord().substr(before.size());
        // Compares only the start of the calls, up to the length of the step's text; later calls
        // are allowed.
        EXPECT_EQ(calls.substr(0, std::string(step.expectedCalls).size()), step.expectedCalls) << calls;
        if (!step.reallocates)
        {
            EXPECT_EQ(device.GetEyeTextures()[0], first);
        }
        // Refreshed on every step, because the growing step replaces the texture the next one
        // compares with.
        first = device.GetEyeTextures()[0];
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetWidth(), step.width);
    }
    // A hostile scale asks for textures no device makes: the entries stay empty
    // and frames skip them.
    VRSettings_Set_Custom_PropRenderScale(1e9f);
    EXPECT_EQ(device.GetEyeTextures()[0], nullptr);
    RunFrame(device);
    EXPECT_EQ(device.GetCurrentEyeTexture(0), nullptr);
}

TEST_F(VRDeviceOculusTest, PauseClosesTheWindowAndResumeReopensIt)
{
    VRDeviceOculus& device = EnterPlayMode();
    ASSERT_TRUE(m_Substitute->isWindowOpen());
    // Pausing goes through the module's interface rather than through the device itself.
    GetIVRDevice()->SetPause(true);
    EXPECT_FALSE(m_Substitute->isWindowOpen());
    GetIVRDevice()->SetPause(false);
    EXPECT_TRUE(m_Substitute->isWindowOpen());
    EXPECT_TRUE(device.GetDevicePresent());
}

TEST_F(VRDeviceOculusTest, ExitAndCleanupShutThePluginDown)
{
    VRDeviceOculus& device = EnterPlayMode();
    device.ExitPlayMode();
    // Leaving play mode empties the list itself; a failed allocation, in contrast, keeps its
    // entries as null.
    EXPECT_TRUE(device.GetEyeTextures().empty());
    EXPECT_FALSE(m_Substitute->isWindowOpen());
    EXPECT_FALSE(device.GetDevicePresent());
    // The same device object must be able to start again after an exit.
    device.EnterPlayMode();
    EXPECT_TRUE(device.GetDevicePresent());
    const int waits = m_GfxDevice->waits;
    device.CleanupGfxResources();
    EXPECT_EQ(m_GfxDevice->waits, waits + 1);
    // The window is destroyed before the plug-in is shut down, with no other call in between.
    EXPECT_NE(m_Substitute->CallRecord().rfind("ovrp_DestroyDistortionWindow()\novrp_Shutdown()\n"), std::string::npos);
}

TEST_F(VRDeviceOculusTest, FailuresLeaveTheDeviceDisabledWithoutTextures)
{
    struct Case
    {
        const char* name;
        int failures;
        int buffers;
        const char* warning;
    };
    // A null warning means that no message is checked. The last case reports no failure, yet zero
    // buffers must leave the device just as unable to render.
    const Case cases[] = {
        {"initialise fails", 1, -1, "Bad config or LibOVR not found. VR disabled."},
        {"caps fail", 2, -1, "Could not set Oculus caps. VR disabled."},
        {"no device", 4, -1, nullptr},
        {"zero buffers", 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The reset drops what the previous case set up, so it comes before the new failures, and
        // these must be in place before play mode first calls the plug-in.
        m_Substitute->reset();
        m_Substitute->setFailures(c.failures);
        m_Substitute->setBufferCount(c.buffers);
        // A new capture for each case, so a warning from an earlier case cannot satisfy this one.
        LogCapture log;
        VRDeviceOculus& device = EnterPlayMode();
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.warning));
        }
        // Accepts both an empty list and one filled with null entries.
        for (RenderTexture* texture : device.GetEyeTextures())
            EXPECT_EQ(texture, nullptr);
        Camera& camera = MakeCamera();
        device.SetActiveCameraPreRender(&camera);
        device.SetStereoRenderTarget(kStereoscopicEyeLeft);
        EXPECT_EQ(camera.GetTargetTexture(), nullptr);
        // Frames and the post-render step must still be callable without textures; the count below
        // shows that no frame was opened in the plug-in.
        RunFrame(device);
        EXPECT_EQ(device.GetCurrentEyeTexture(0), nullptr);
        EXPECT_EQ(Count(m_Substitute->CallRecord(), "ovrp_BeginFrame("), 0);
        device.PostRender();
        device.SetActiveCameraPreRender(nullptr);
        // Removes the module so that the next case creates its device afresh.
        CleanupVRModule();
    }
}

TEST_F(VRDeviceOculusTest, RenderingParametersFollowTheEyePoseAndFrustum)
{
    const ovrpPosef poses[] = {{0, 0, 0, 1, -0.032f, 0, 0}, {0, 0, 0, 1, 0.032f, 0, 0}};
    VRDeviceOculus& device = EnterPlayMode();
    m_Substitute->setPoseScript(poses, 1);
    Camera& camera = MakeCamera(Vector3f(0, 1, 0));
    RunFrame(device);
    device.SetActiveCameraPreRender(&camera);
    // A 1.2 radian frustum both ways: square eyes.
    EXPECT_NEAR(device.GetFieldOfView(), 1.2f * 0.5f / 3.14159265f * 360.0f, 1e-4f);
    EXPECT_NEAR(device.GetAspect(), 1.0f, 1e-6f);
    const CameraRenderingParams right = device.GetRenderingParameters(kStereoscopicEyeRight);
    // The camera at (0, 1, 0) plus the right eye's offset of 0.032 along x.
    EXPECT_NEAR(right.position.x, 0.032f, 1e-5f);
    EXPECT_NEAR(right.position.y, 1.0f, 1e-5f);
    Matrix4x4f view, projection;
    float separation = 0.0f;
    device.GetCullingParameters(view, projection, separation);
    EXPECT_NEAR(separation, 0.064f, 1e-5f);
    // The culling eye sits behind the centre by half the separation over tan(fov/2).
    const float d = 0.032f / std::tan(0.6f);
    Matrix4x4f inverse;
    // The view matrix maps world to eye space, so the culling eye's world position is the
    // translation of its inverse.
    InvertMatrix4x4_Full(view.m_Data, inverse.m_Data);
    EXPECT_NEAR(inverse.GetPosition().z, -d, 1e-5f);
    device.SetActiveCameraPreRender(nullptr);
}

TEST_F(VRDeviceOculusTest, RecenterReachesThePluginOnlyWhenInitialised)
{
    VRDeviceOculus& device = MakeDevice();
    InputTracking_CUSTOM_Recenter();
    // The module exists but play mode has not begun, so the request must stop before the plug-in.
    EXPECT_EQ(Count(m_Substitute->CallRecord(), "ovrp_RecenterPose()"), 0);
    device.EnterPlayMode();
    InputTracking_CUSTOM_Recenter();
    // Exactly one also shows that entering play mode does not recentre by itself.
    EXPECT_EQ(Count(m_Substitute->CallRecord(), "ovrp_RecenterPose()"), 1);
}
