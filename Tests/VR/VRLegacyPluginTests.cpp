// A bundle whose headset plug-in is a legacy one (version "0.1.0"): it has one
// buffer per eye and no swap chain of its own, so the device hands it the two
// eye textures itself, once made, at the end of every frame and as null when
// they go. Its own binary: the player looks the plug-in up once per process.
// GL core device off screen on Mesa, so that the textures have native names.
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/VR/OVRPlugin.h"
#include "Runtime/VR/VRDeviceOculus.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Engine/Plugins/PluginTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/VR/VRTestSupport.h"

namespace
{
int Count(const std::string& record, const std::string& call)
{
    int count = 0;
    for (size_t at = record.find(call); at != std::string::npos; at = record.find(call, at + 1))
        ++count;
    return count;
}

const int32_t s_Core = kGfxRendererOpenGLCore;
struct CoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_Core;
        *count = 1;
        return true;
    }
};
CoreOnlyList s_CoreOnlyList;

// On the GL core device made off screen on Mesa: the eye textures' native
// pointers are their GL texture names.
class VRLegacyPluginTest : public VRTest
{
protected:
    static void SetUpTestSuite()
    {
        VRTest::SetUpTestSuite();
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_CoreOnlyList);
        s_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        LogCapture quiet;
        s_HasDevice = InitializeGfxDevice();
        RenderBufferManager::InitRenderBufferManager();
    }
    static void TearDownTestSuite()
    {
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = s_SavedThreading;
    }
    void SetUp() override
    {
        VRTest::SetUp();
        ASSERT_TRUE(s_HasDevice);
        // Kept for the process: the library stays mapped from its folder.
        static PluginTestBundle* s_Bundle = nullptr;
        if (s_Bundle == nullptr)
        {
            s_Bundle = new PluginTestBundle("legacy-headset");
            ASSERT_TRUE(s_Bundle->Add(VEZOD_OVRPLUGIN_LEGACY, "libOVRPlugin.so"));
        }
        MakePlayerSettings(true);
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        CleanupVRModule();
        RenderTexture::SetActive(nullptr);
        VRTest::TearDown();
        SetIsWorldPlaying(false);
    }

    static bool s_HasDevice;
    static int32_t s_SavedThreading;
};

bool VRLegacyPluginTest::s_HasDevice = false;
int32_t VRLegacyPluginTest::s_SavedThreading = 0;
}  // namespace

TEST_F(VRLegacyPluginTest, TheDeviceHandsTheLegacyPluginItsEyeTextures)
{
    CreateVRModule(kVRDeviceOculus);
    VRDeviceOculus* device = dynamic_cast<VRDeviceOculus*>(GetVRDevice());
    ASSERT_NE(device, nullptr);
    vrtest::Substitute substitute;
    ASSERT_TRUE(substitute.Bind(GetOVRPluginHandle()));
    substitute.reset();
    ASSERT_TRUE(s_OVRPlugin.m_LegacyEyeTextures);

    device->EnterPlayMode();
    ASSERT_TRUE(device->GetActive());
    ASSERT_EQ(device->GetTexturesPerEye(), 1u);
    ASSERT_EQ(device->GetEyeTextures().size(), 2u);
    for (RenderTexture* texture : device->GetEyeTextures())
    {
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->IsCreated());
        EXPECT_NE(texture->GetNativeTexturePtr(), nullptr);
    }
    std::string record = substitute.CallRecord();
    // The plug-in backs no buffers of its own; each texture is handed over once made.
    EXPECT_EQ(Count(record, "ovrp_RecreateEyeTexture("), 0) << record;
    EXPECT_NE(record.find("ovrp_SetEyeTexture(0,texture,0)\n"), std::string::npos) << record;
    EXPECT_NE(record.find("ovrp_SetEyeTexture(1,texture,0)\n"), std::string::npos) << record;

    // Every frame renders both eyes into their one texture and hands both over
    // again before the frame ends.
    for (int frame = 1; frame <= 3; ++frame)
    {
        const size_t before = substitute.CallRecord().size();
        GetGfxDevice()->BeginFrame();
        device->BeginFrame();
        device->Update();
        EXPECT_EQ(device->GetCurrentEyeTexture(0), device->GetEyeTextures()[0]);
        EXPECT_EQ(device->GetCurrentEyeTexture(1), device->GetEyeTextures()[1]);
        device->EndFrame();
        GetGfxDevice()->EndFrame();
        const std::string frameCalls = substitute.CallRecord().substr(before);
        const size_t handed = frameCalls.find("ovrp_SetEyeTexture(0,texture,0)\novrp_SetEyeTexture(1,texture,0)\n");
        EXPECT_NE(handed, std::string::npos) << frameCalls;
        const size_t ended = frameCalls.find("ovrp_EndFrame(" + std::to_string(frame) + ")");
        ASSERT_NE(ended, std::string::npos) << frameCalls;
        EXPECT_LT(handed, ended) << frameCalls;
    }

    // Leaving takes each back from the plug-in as it goes.
    const size_t before = substitute.CallRecord().size();
    CleanupVRModule();
    record = substitute.CallRecord().substr(before);
    EXPECT_NE(record.find("ovrp_SetEyeTexture(0,null,0)\n"), std::string::npos) << record;
    EXPECT_NE(record.find("ovrp_SetEyeTexture(1,null,0)\n"), std::string::npos) << record;
}
