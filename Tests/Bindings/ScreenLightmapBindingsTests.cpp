// VezodEngine.Screen, LightmapSettings, LightProbes and GeometryUtility from a
// script: full-screen requests made only for a change, lightmaps modes outside
// 0..2 refused, lightmap slots as managed records (a null element changing
// nothing), the coefficient count checked against the probes, an interpolation
// without probes leaving its output alone, and six planes or none.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

namespace
{
// Each test gets its own recording device and a freshly reset LightmapSettings behind the global
// accessors, so a probe's script acts on objects the test can then read natively through
// m_Settings. TearDown leaves both globals null.
class ScreenLightmapBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    }

    void TearDown() override
    {
        // The context lets go of the settings before they are destroyed, so no lookup through it
        // can reach a dead object.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroySingleObject(m_Settings);
        // The device is a member and dies with the fixture; the global pointer must not outlive
        // it.
        SetGfxDevice(nullptr);
    }

    RecordingGfxDevice m_Device;
    LightmapSettings* m_Settings = nullptr;
};

TEST_F(ScreenLightmapBindings, FullScreenIsRequestedOnlyForAChange)
{
    // A screen manager may already be there from elsewhere. Only one made here is released at the
    // end; a shared one gets its old size back.
    bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    const int oldWidth = screen.GetWidth();
    const int oldHeight = screen.GetHeight();
    // Settles a request left from earlier, so that the -1 expected below speaks for this test's
    // probe alone.
    screen.SetRequestedResolution();
    ASSERT_TRUE(screen.SetResolutionImmediate(320, 200, false, 0));
    const Resolution current = screen.GetCurrentResolution();
    // Built from live values because the current resolution depends on the machine: 1920x1080 with
    // a screen 320 wide would give "1920x1080 320".
    const std::string size = std::to_string(current.width) + "x" + std::to_string(current.height) + " " + std::to_string(screen.GetWidth());
    const std::string result = CallProbe("ScrScreen");
    // Position 0 means the result starts with the size; a match further along fails too.
    EXPECT_EQ(0u, result.find(size)) << result;
    EXPECT_NE(std::string::npos, result.find(" False True False False")) << result;
    EXPECT_EQ(-1, screen.GetRequestedFullscreen());
    // Masked to two bits: landscape left must be on and portrait off, while other orientations are
    // not looked at.
    EXPECT_EQ(kAutorotateToLandscapeLeft, screen.GetEnabledOrientations() & (kAutorotateToLandscapeLeft | kAutorotateToPortrait));

    // The first assignment asks; the second finds it asked for already.
    EXPECT_EQ("False", CallProbe("ScrRequestFullScreen"));
    EXPECT_EQ(1, screen.GetRequestedFullscreen());
    // The pending full-screen request is used up first, so restoring the old windowed size has the
    // last word.
    screen.SetRequestedResolution();
    screen.SetResolutionImmediate(oldWidth, oldHeight, false, 0);
    if (ownScreen)
        ReleaseScreenManager();
}

TEST_F(ScreenLightmapBindings, LightmapsModesOutsideZeroToTwoAreRefused)
{
    EXPECT_EQ("SeparateDirectional | ArgumentException:Invalid value for lightmaps mode | "
              "ArgumentException:Invalid value for lightmaps mode | NonDirectional | Single",
              CallProbe("ScrLightmapsModes"));
    // Read from the native object, so the result does not rest on the script's getter alone.
    EXPECT_EQ(0, m_Settings->GetLightmapsMode());
}

TEST_F(ScreenLightmapBindings, LightmapSlotsTravelAsRecordsAndANullElementChangesNothing)
{
    Texture2D* far = NewTexture2D("Far");
    Texture2D* near = NewTexture2D("Near");
    // The closing 2 is the slot count after the array with a null element was refused: the earlier
    // two slots are still there.
    EXPECT_EQ("0 2 Far Near True Far True | NullReferenceException:Element 1 is null 2",
              CallProbe("ScrLightmaps", Scripting::ScriptingWrapperFor(far), Scripting::ScriptingWrapperFor(near)));
    ASSERT_EQ(2u, m_Settings->GetLightmaps().size());
    EXPECT_EQ(far->GetInstanceID(), m_Settings->GetLightmaps()[0].m_Lightmap.GetInstanceID());
    EXPECT_EQ(near->GetInstanceID(), m_Settings->GetLightmaps()[0].m_IndirectLightmap.GetInstanceID());
    // Instance ID 0 is an empty reference: a record without a lightmap still takes up its slot.
    EXPECT_EQ(0, m_Settings->GetLightmaps()[1].m_Lightmap.GetInstanceID());
    // Emptied before the textures are destroyed, so the settings keep no reference to them.
    EXPECT_EQ("0", CallProbe("ScrClearLightmaps"));
    EXPECT_TRUE(m_Settings->GetLightmaps().empty());
    DestroySingleObject(far);
    DestroySingleObject(near);
}

TEST_F(ScreenLightmapBindings, BakedCoefficientsMustMatchTheProbeCount)
{
    // The fresh settings have no probes yet, so these two calls cover that case and must come
    // before SetLightProbes.
    EXPECT_EQ("True", CallProbe("ScrInterpolated"));
    EXPECT_EQ("none", CallProbe("ScrLightProbes"));

    auto* probes = static_cast<LightProbes*>(Object::Produce(kLightProbesClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LightProbeData data;
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    data.m_Positions.push_back(Vector3f(1, 0, 0));
    data.m_Positions.push_back(Vector3f(0, 1, 0));
    probes->SetLightProbeData(data);
    m_Settings->SetLightProbes(probes);
    const char* mismatch = "ArgumentException:Coefficients array must have the same amount of elements as the probe count.";
    const std::string expected = std::string("3 0 3 1 3 | ") + mismatch + " | " + mismatch + " | ";
    const std::string result = CallProbe("ScrLightProbes");
    // Only the start is compared; whatever follows the second refusal is left unchecked.
    EXPECT_EQ(0u, result.find(expected)) << result;
    ASSERT_EQ(3u, probes->GetBakedCoefficients().size());
    // Probe 2 took a value while probe 0 stayed zero, so coefficients written to the wrong index
    // would show.
    EXPECT_NE(0.0f, probes->GetBakedCoefficients()[2].sh[0]);
    EXPECT_EQ(0.0f, probes->GetBakedCoefficients()[0].sh[0]);
    // Detached first, because the settings live on until TearDown.
    m_Settings->SetLightProbes(nullptr);
    DestroySingleObject(probes);
}

// A plane (a,b,c,d) has a point inside when ax+by+cz+d is not negative. (1,0,0,1) thus means x >=
// -1 and (-1,0,0,1) means x <= 1; for x = 2 the latter gives -1, outside. The order is part of the
// expectation: x, y, z, lower bound before upper.
TEST_F(ScreenLightmapBindings, FrustumPlanesNeedSixElements)
{
    // Five planes are refused before anything is written; the identity's
    // frustum is the clip cube.
    EXPECT_EQ("ArgumentException:The planes array must hold at least 6 planes; it holds 5 7 | 6 (1,0,0,1) (-1,0,0,1) (0,1,0,1) "
              "(0,-1,0,1) (0,0,1,1) (0,0,-1,1) | True False",
              CallProbe("ScrPlanes"));
}
}  // namespace
