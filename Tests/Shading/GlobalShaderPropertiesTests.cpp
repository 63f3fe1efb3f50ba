// The per-frame global shader values on the device: time from the argument or
// the clock, clamped delta times, and the colour-space constants of gamma,
// linear and not-yet-known colour spaces. Then the shader runtime's set-up and
// clean-up.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <cmath>
#include <limits>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shading/GlobalShaderProperties.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Shading/FixedColorSpace.h"
#include "Tests/Shading/Language/ParserTestSupport.h"

namespace
{
    class GlobalShaderPropertiesTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            MakeDevice();
            SetColorSpaceSource(&m_Space);
        }
        void TearDown() override
        {
            ClearColorSpaceSource(&m_Space);
            GfxDeviceTest::TearDown();
        }
        Vector4f Builtin(const char* name)
        {
            int index = -1;
            EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
            return Device().GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
        }

        FixedColorSpace m_Space;
    };

    void ExpectNear(const Vector4f& expected, const Vector4f& actual, float tolerance)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
    }
}

TEST_F(GlobalShaderPropertiesTest, TimeComesFromTheArgumentOrTheClock)
{
    int index = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("_Time", &index));
    EXPECT_EQ(70, index);
    Rizuzev::ShaderFrameTimes clock;
    clock.timeSinceLevelLoad = 2.0;
    clock.deltaTime = clock.smoothDeltaTime = 0.02f;
    const float times[] = {-1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float time : times)
    {
        Rizuzev::UpdateGlobalShaderProperties(time, clock);
        ExpectNear(Vector4f(0.1f, 2, 4, 6), Builtin("_Time"), 1e-6f);
    }
    ExpectNear(Vector4f(sinf(0.25f), sinf(0.5f), sinf(1.0f), sinf(2.0f)), Builtin("_SinTime"), 1e-6f);
    ExpectNear(Vector4f(cosf(0.25f), cosf(0.5f), cosf(1.0f), cosf(2.0f)), Builtin("_CosTime"), 1e-6f);
    ExpectNear(Vector4f(2.0f, 4.0f - 3.1415927f, 6.0f - 3.1415927f, 8.0f - 2 * 3.1415927f), Builtin("_PiTime"), 1e-5f);
    // A time of 0 is taken as given.
    Rizuzev::UpdateGlobalShaderProperties(0.0f, clock);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin("_Time"));
}

TEST_F(GlobalShaderPropertiesTest, DeltaTimesAreClampedToAFifthOfASecondAndFiveMilliseconds)
{
    struct Case
    {
        float delta, smooth;
        Vector4f expected;
    };
    const Case cases[] = {{0.0f, 0.05f, Vector4f(0.005f, 200, 0.05f, 20)}, {1.0f, 0.1f, Vector4f(0.2f, 5, 0.1f, 10)}, {-3.0f, 9.0f, Vector4f(0.005f, 200, 0.2f, 5)}};
    for (const Case& c : cases)
    {
        Rizuzev::ShaderFrameTimes clock;
        clock.deltaTime = c.delta;
        clock.smoothDeltaTime = c.smooth;
        Rizuzev::UpdateGlobalShaderProperties(1.0f, clock);
        ExpectNear(c.expected, Builtin("vezod_DeltaTime"), 1e-4f);
    }
}

TEST_F(GlobalShaderPropertiesTest, ColourSpaceConstantsFollowTheActiveColourSpace)
{
    struct Case
    {
        int space;
        Vector4f grey, twice, luminance, lightGamma, dielectric;
    };
    const Vector4f linearLightGamma(0.7853982f, 0.1591549f, 8, 0.7978845f);
    const Case cases[] = {
        {kGammaColorSpace, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(2, 2, 2, 2), Vector4f(0.22f, 0.707f, 0.071f, 0),
         Vector4f(0.5793732f, 0.02177416f, 97.00587f, 0.6002479f), Vector4f(0.2209223f, 0.2209223f, 0.2209223f, 1 - 0.2209223f)},
        {kLinearColorSpace, Vector4f(0.2140411f, 0.2140411f, 0.2140411f, 0.5f), Vector4f(4.594794f, 4.594794f, 4.594794f, 2),
         Vector4f(0.03968192f, 0.4580218f, 0.00609654f, 1), linearLightGamma, Vector4f(0.04000205f, 0.04000205f, 0.04000205f, 0.9599979f)},
        // Not known yet: gamma values, but the light constants of "not gamma".
        {-1, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(2, 2, 2, 2), Vector4f(0.22f, 0.707f, 0.071f, 0), linearLightGamma,
         Vector4f(0.2209223f, 0.2209223f, 0.2209223f, 1 - 0.2209223f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.space);
        if (c.space < 0)
            ClearColorSpaceSource(&m_Space);
        else
        {
            m_Space.space = c.space;
            SetColorSpaceSource(&m_Space);
        }
        ASSERT_EQ(c.space, GetActiveColorSpace());
        Rizuzev::UpdateGlobalShaderProperties(1.0f, Rizuzev::ShaderFrameTimes());
        ExpectNear(c.grey, Builtin("vezod_ColorSpaceGrey"), 1e-6f);
        ExpectNear(c.twice, Builtin("vezod_ColorSpaceDouble"), 1e-5f);
        ExpectNear(c.luminance, Builtin("vezod_ColorSpaceLuminance"), 1e-6f);
        ExpectNear(c.lightGamma, Builtin("vezod_LightGammaCorrectionConsts"), 1e-4f);
        ExpectNear(c.dielectric, Builtin("vezod_ColorSpaceDielectricSpec"), 1e-6f);
    }
}

// The shader runtime's set-up and clean-up around a parse: the defaults it sets
// up again after a clean-up. (That the shader clean-up forgets the last parsed
// shader is in ShaderAssetTests.)
TEST(ShaderRuntimeSetUp, CleanUpAndSetUpResetTheDefaults)
{
    Rizuzev::InitRizuzev();
    EXPECT_EQ(INT_MAX, Rizuzev::g_GlobalMaximumShaderLOD);
    for (int dimension = 0; dimension < 6; ++dimension)
    {
        EXPECT_EQ(dimension, Rizuzev::g_DefaultTexEnvs[dimension].m_Dimension);
        EXPECT_EQ(dimension, Rizuzev::g_DefaultTexEnvs[dimension].m_RequiredDimension);
    }
    Rizuzev::g_DefaultTexEnvs[kTexDimCUBE].m_RequiredDimension = kTexDim2D;
    Rizuzev::CleanupRizuzev();
    EXPECT_EQ(kTexDimCUBE, Rizuzev::g_DefaultTexEnvs[kTexDimCUBE].m_RequiredDimension);
    // Set up again for the next test, as the next graphics start would.
    Rizuzev::InitRizuzev();
    EXPECT_EQ(kTexDimCUBE, Rizuzev::g_DefaultTexEnvs[kTexDimCUBE].m_RequiredDimension);
}

// The shader system's runtime cleanup frees the parser's state stack and
// empties the keyword and tag registries; its initialiser registers the
// built-in keywords and tags again in table order and leaves an empty stack.
// Run in a child process: the registries of this one stay as the other tests
// left them.
TEST(ShaderRuntimeSetUp, StaticCleanupEmptiesTheRegistriesAndInitialiseRefillsThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int first = keywords::Create("SETUP_CHILD_ONLY");
            const int builtinTags = shadertag::GetShaderTagID("Queue");
            Rizuzev::PushParserState(new Rizuzev::ParserShaderState);
            Rizuzev::StaticDestroyRizuzev(nullptr);
            bool ok = Rizuzev::ParserStateStackSize() == 0;
            Rizuzev::StaticInitializeRizuzev(nullptr);
            ok = ok && Rizuzev::ParserStateStackSize() == 0;
            ok = ok && std::string(keywords::GetKeywordName(0)) == "SPOT" && std::string(keywords::GetKeywordName(6)) == "SHADOWS_DEPTH";
            // The registry was emptied: the name comes back at the first free index.
            ok = ok && keywords::Create("SETUP_OTHER") == 31 && keywords::Create("SETUP_CHILD_ONLY") == 32 && first >= 31;
            ok = ok && shadertag::GetShaderTagID("Queue") == builtinTags;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
