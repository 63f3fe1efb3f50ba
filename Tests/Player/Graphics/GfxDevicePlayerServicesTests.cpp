// The player's graphics services on the device layer: start-up creates the
// device the build settings ask for, the player's frames reach it, shutdown
// destroys it, and a machine without any device keeps the stand-in; the frame
// points of the loop reach the renderers.
#include <gtest/gtest.h>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/Graphics/GfxDevicePlayerServices.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace PlayerServicesTest
{
    class PlayerGraphics : public ::testing::Test
    {
    protected:
        void SetUp() override { m_SavedCaps = gGraphicsCaps; }
        void TearDown() override
        {
            gGraphicsCaps = m_SavedCaps;
            SetGraphicsAPIList(nullptr);
            if (m_Settings)
            {
                SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
                DestroySingleObject(m_Settings);
            }
        }
        // Build settings whose graphics API list is the given one.
        void UseBuildSettings(std::initializer_list<int32_t> apis)
        {
            static bool s_ClassesRegistered = false;
            if (!s_ClassesRegistered)
            {
                s_ClassesRegistered = true;
                RegisterAllClasses();
                Object::InitializeAllClasses();
                Object::CallInitializeClass();
                ManagerContextInitializeClasses();
            }
            m_Settings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(nullptr, m_Settings);
            BuildSettings::StoredFields fields = m_Settings->GetStoredFields();
            fields.m_GraphicsAPIs.assign(apis.begin(), apis.end());
            m_Settings->SetStoredFields(std::move(fields));
            SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Settings);
        }

    private:
        GraphicsCaps m_SavedCaps;
        BuildSettings* m_Settings = nullptr;
    };
}

using PlayerServicesTest::PlayerGraphics;

TEST_F(PlayerGraphics, TheInstalledServicesAreThoseOfTheDeviceLayer)
{
    EXPECT_NE(nullptr, dynamic_cast<GfxDevicePlayerServices*>(&GetPlayerGraphicsServices()));
}

TEST_F(PlayerGraphics, StartUpCreatesTheDeviceAndThePlayersFramesReachIt)
{
    RecordingDeviceCreators creators;
    GfxDevicePlayerServices services;
    ASSERT_TRUE(services.InitializeGfxDevice());
    EXPECT_TRUE(services.HasLayerDevice());
    PlayerGfxDevice* device = services.GetGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGL, device->GetRenderer());
    EXPECT_NE(nullptr, dynamic_cast<GfxDeviceClient*>(GetUncheckedGfxDevice()));
    device->BeginFrame();
    device->EndFrame();
    device->PresentFrame(nullptr);
    device->FinishRendering();
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "EndFrame", "PresentFrame", "FinishRendering"}), creators.Last()->calls);
    EXPECT_EQ(0, creators.Last()->foreignThreadCalls.load());
    services.DestroyGfxDevice();
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
    EXPECT_EQ(nullptr, services.GetGfxDevice());
}

TEST_F(PlayerGraphics, TheBuildSettingsListChoosesTheRenderer)
{
    UseBuildSettings({2, 17});
    RecordingDeviceCreators creators;
    GfxDevicePlayerServices services;
    ASSERT_TRUE(services.InitializeGfxDevice());
    // Direct 11 cannot be made; the GL core device is made directly.
    EXPECT_EQ(std::vector<int>{17}, creators.created);
    EXPECT_EQ(kGfxRendererOpenGLCore, services.GetGfxDevice()->GetRenderer());
    EXPECT_EQ(nullptr, dynamic_cast<GfxDeviceClient*>(GetUncheckedGfxDevice()));
    services.DestroyGfxDevice();
}

// The player settings learn from the installed services whether a device runs
// and whether it reads and writes sRGB: a linear project renders linear on such
// a device and gamma on one without.
TEST_F(PlayerGraphics, ThePlayerSettingsAskTheDeviceForSRGBAndWhetherItRuns)
{
    UseBuildSettings({});
    IPlayerSettingsDevice* answer = GetPlayerSettingsDevice();
    ASSERT_NE(nullptr, answer);
    PlayerSettings* settings =
        static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, settings);
    settings->SetDesiredColorSpace(kLinearColorSpace);
    for (bool srgb : {true, false})
    {
        gGraphicsCaps.hasSRGBReadWrite = srgb;
        EXPECT_EQ(srgb, answer->HasSRGBReadWrite());
        EXPECT_EQ(srgb ? kLinearColorSpace : kGammaColorSpace, settings->GetValidatedColorSpace()) << srgb;
    }
    DestroySingleObject(settings);

    RecordingDeviceCreators creators;
    GfxDevicePlayerServices services;
    EXPECT_FALSE(answer->IsGfxDevice());
    ASSERT_TRUE(services.InitializeGfxDevice());
    EXPECT_TRUE(answer->IsGfxDevice());
    services.DestroyGfxDevice();
    EXPECT_FALSE(answer->IsGfxDevice());
}

namespace PlayerServicesTest
{
    int s_BeforeGraphicsCalls = 0;
    void CountBeforeGraphics()
    {
        ++s_BeforeGraphicsCalls;
    }
}

// The stand-in comes after the device choice has run the before-graphics
// callbacks: they run once all the same.
TEST_F(PlayerGraphics, WithoutAnyDeviceThePlayerKeepsTheStandIn)
{
    RecordingDeviceCreators creators;
    creators.failGL = true;
    GfxDevicePlayerServices services;
    LogCapture log;
    PlayerServicesTest::s_BeforeGraphicsCalls = 0;
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Register(PlayerServicesTest::CountBeforeGraphics);
    const bool initialised = services.InitializeGfxDevice();
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Unregister(PlayerServicesTest::CountBeforeGraphics);
    ASSERT_TRUE(initialised);
    EXPECT_EQ(1, PlayerServicesTest::s_BeforeGraphicsCalls);
    EXPECT_FALSE(services.HasLayerDevice());
    EXPECT_NE(std::string::npos, log.Console().find("GfxDevice: no graphics device could be created; running without one"));
    ASSERT_NE(nullptr, services.GetGfxDevice());
    EXPECT_EQ(PlayerGfxDevice::kRendererNull, services.GetGfxDevice()->GetRenderer());
    services.DestroyGfxDevice();
    EXPECT_EQ(nullptr, services.GetGfxDevice());
}

// The batch-mode services of the layer below run no renderer code: the loop's
// renderer steps reach the renderers only through these services.
using PlayerRendererFrame = RendererTest;

TEST_F(PlayerRendererFrame, TheInstalledServicesRunTheRendererCode)
{
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    ASSERT_NE(nullptr, dynamic_cast<GfxDevicePlayerServices*>(&graphics));
    TestBoxRenderer& renderer = MakeBoxRenderer();
    graphics.UpdateAllRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    IndexList lists[2];
    uint32_t index = static_cast<uint32_t>(renderer.GetSceneHandle());
    lists[1].indices = &index;
    lists[1].size = 1;
    Scene().SceneAfterCullingOutputReady(lists);
    EXPECT_EQ(renderer.becameVisible, 1);
    graphics.NotifyInvisible();
    graphics.NotifyInvisible();
    EXPECT_EQ(renderer.becameInvisible, 1);
}
