// What lights write into shader state: the light colour and texture, the
// light-type keyword, the eight vertex lights in view space (against GLM), and
// the forward path's light scissor on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Lighting/LightingTestSupport.h"

namespace
{
// Each test sets up lights or light records, runs one call that writes shader state, and reads the
// result back by property name through Builtin, Slot or GlobalTextureID. The keywords live in the
// pass context reached through Rizuzev::g_SharedPassContext, so a keyword switched on by one call
// stays on for the next call in the test unless that call clears it.
class LightShaderStateTest : public LightTestFixture
{
protected:
    ShaderKeywordSet& Keywords() { return Rizuzev::g_SharedPassContext->GetKeywords(); }

    // Scans the indices from kSpot to kPointCookie inclusive, so it relies on the light-type
    // keywords being one contiguous run. Keywords outside that run, such as kFogExp, are not
    // reported. The result is in ascending index order, which lets tests compare it with a literal
    // vector.
    std::vector<int> LightKeywords()
    {
        std::vector<int> set;
        for (int keyword = keywords::kSpot; keyword <= keywords::kPointCookie; ++keyword)
            if (Keywords().IsEnabled(keyword))
                set.push_back(keyword);
        return set;
    }

    // Replaces the view matrix that the vertex-light code reads from the device, so it has to run
    // before the lights are set up.
    void SetView(const glm::mat4& view)
    {
        Matrix4x4f matrix;
        // GLM indexes [column][row] while Get takes (row, column). Copying with the indices in the
        // same order would store the transpose and move the translation into the bottom row.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                matrix.Get(row, column) = view[column][row];
        m_Device->GetBuiltinParamValues().SetMatrixParam(kShaderMatView, matrix);
    }

    // Builds the property name from the base and the slot number: "vezod_LightColor" with 3 reads
    // "vezod_LightColor3".
    Vector4f Slot(const char* base, int i) { return Builtin((std::string(base) + std::to_string(i)).c_str()); }
};

// Compares component by component with a tolerance of 1e-5, since GLM and the engine round the
// same matrix product differently. Values that are copied without arithmetic are compared with
// EXPECT_EQ instead.
void ExpectNear(const glm::vec4& expected, const Vector4f& actual, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5) << what << " [" << i << "]";
}
}  // namespace

TEST_F(LightShaderStateTest, LightColourTextureAndKeyword)
{
    // A point light without a cookie uses the built-in attenuation texture, so that texture has to
    // exist before the light writes its properties.
    builtintex::GenerateBuiltinTextures();
    Light& light = MakeLight(kLightPoint);
    light.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light.SetIntensity(2.0f);
    // The argument scales the colour on top of the intensity: 0.5 × 2 × 0.5 = 0.5 for red, and
    // alpha is scaled the same way, 1 × 2 × 0.5 = 1.
    light.SetPropsToRizuzev(0.5f);
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 1.0f, 1.0f), Builtin("_LightColor0"));
    EXPECT_EQ(builtintex::GetAttenuationTexture()->GetTextureID().m_ID, GlobalTextureID("_LightTexture0"));

    Texture2D* cookie = MakeTexture2D(8, 8);
    // The type changes first because a point light drops a flat cookie.
    light.SetType(kLightDirectional);
    light.SetCookie(cookie);
    light.SetPropsToRizuzev(1.0f);
    EXPECT_EQ(cookie->GetTextureID().m_ID, GlobalTextureID("_LightTexture0"));
    // Without a light texture the property keeps what it had.
    light.SetCookie(nullptr);
    light.SetPropsToRizuzev(1.0f);
    EXPECT_EQ(cookie->GetTextureID().m_ID, GlobalTextureID("_LightTexture0"));

    // kSpot is switched on by hand so that SetLightKeyword has a wrong light keyword to clear.
    Keywords().Enable(keywords::kSpot);
    Keywords().Enable(keywords::kFogExp);
    light.SetLightKeyword();
    EXPECT_EQ(std::vector<int>{keywords::kDirectional}, LightKeywords()) << "one light-type keyword at a time";
    EXPECT_TRUE(Keywords().IsEnabled(keywords::kFogExp)) << "other keywords stay";
}

TEST_F(LightShaderStateTest, VertexLightsGoToViewSpace)
{
    // The view both rotates and translates, so a direction wrongly transformed as a point, or a
    // point as a direction, would give a different result.
    const glm::mat4 view = glm::lookAt(glm::vec3(2.0f, 3.0f, -4.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    SetView(view);
    GfxVertexLight lights[3];
    lights[0].type = kLightDirectional;
    lights[0].position = Vector4f(0.0f, -1.0f, 0.0f, 0.0f);
    lights[0].spotAngle = -1.0f;
    lights[0].color = ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f);
    lights[1].type = kLightPoint;
    lights[1].position = Vector4f(5.0f, 1.0f, 2.0f, 1.0f);
    lights[1].spotAngle = -1.0f;
    lights[1].range = 4.0f;
    // This is 25 / range², here 25 / 4². The spot light below follows the same rule: 25 / 10² =
    // 0.25.
    lights[1].quadAtten = 25.0f / 16.0f;
    lights[2].type = kLightSpot;
    lights[2].position = Vector4f(-1.0f, 4.0f, 0.5f, 1.0f);
    lights[2].spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    lights[2].spotAngle = 60.0f;
    lights[2].range = 10.0f;
    lights[2].quadAtten = 0.25f;

    // Stale spot terms in the slots beyond the count stay: nothing reads them.
    int staleSlot = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("vezod_SpotDirection5", &staleSlot));
    m_Device->GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(staleSlot), Vector4f(9, 9, 9, 9));
    SetVertexLightShaderParams(3, lights, *Rizuzev::g_SharedPassContext);

    // A directional light stores the way its light travels. The shader gets the opposite vector,
    // rotated only by the 3×3 part of the view, with w = 0 to mark it as a direction.
    ExpectNear(glm::vec4(-glm::mat3(view) * glm::vec3(0.0f, -1.0f, 0.0f), 0.0f), Slot("vezod_LightPosition", 0), "directional");
    ExpectNear(view * glm::vec4(5.0f, 1.0f, 2.0f, 1.0f), Slot("vezod_LightPosition", 1), "point");
    ExpectNear(view * glm::vec4(-1.0f, 4.0f, 0.5f, 1.0f), Slot("vezod_LightPosition", 2), "spot");
    ExpectNear(glm::vec4(-glm::mat3(view) * glm::vec3(0.0f, 0.0f, 1.0f), 0.0f), Slot("vezod_SpotDirection", 2), "spot direction");
    // A light inside the count that is not a spot still has its spot direction written, with the
    // fixed value (0, 0, 1, 0).
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), Slot("vezod_SpotDirection", 1));
    EXPECT_EQ(Vector4f(1.0f, 0.9f, 0.8f, 1.0f), Slot("vezod_LightColor", 0));
    // The components are the cone cosine, the cone scale, the quadratic factor and the squared
    // range. A light without a cone gets -1 and 1 for the first two; 16 is 4².
    EXPECT_EQ(Vector4f(-1.0f, 1.0f, 25.0f / 16.0f, 16.0f), Slot("vezod_LightAtten", 1));
    // The spot angle is the full cone, so 60 degrees gives a half angle of 30 and a quarter angle
    // of 15. The scale is 1 / (0.9659 - 0.8660), about 10, which makes the falloff run from 0 at
    // the cone's edge to 1 at the quarter angle.
    const float cosHalf = std::cos(glm::radians(30.0f)), cosQuarter = std::cos(glm::radians(15.0f));
    ExpectNear(glm::vec4(cosHalf, 1.0f / (cosQuarter - cosHalf), 0.25f, 100.0f), Slot("vezod_LightAtten", 2), "spot attenuation");
    // Slots past the count are still given a black colour and a default position, so lights from
    // an earlier call cannot add anything.
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Slot("vezod_LightColor", i)) << i;
        EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), Slot("vezod_LightPosition", i)) << i;
    }
    EXPECT_EQ(Vector4f(9, 9, 9, 9), Slot("vezod_SpotDirection", 5));
    EXPECT_EQ(Vector4f(3.0f, 0.0f, 1.0f, 0.0f), Builtin("vezod_VertexLightParams"));
    EXPECT_EQ(std::vector<int>{keywords::kSpot}, LightKeywords());

    // Without a spot light the keyword is POINT; directional lights alone set none.
    SetVertexLightShaderParams(2, lights, *Rizuzev::g_SharedPassContext);
    EXPECT_EQ(std::vector<int>{keywords::kPoint}, LightKeywords());
    SetVertexLightShaderParams(1, lights, *Rizuzev::g_SharedPassContext);
    EXPECT_TRUE(LightKeywords().empty());
    // With no lights even slot 0 goes black, though the calls before had filled it.
    SetVertexLightShaderParams(0, lights, *Rizuzev::g_SharedPassContext);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), Builtin("vezod_VertexLightParams"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Slot("vezod_LightColor", i)) << i;
    EXPECT_TRUE(LightKeywords().empty());
}

TEST_F(LightShaderStateTest, SetupVertexLightsTakesAtMostEightLightsSkippingNulls)
{
    // With an identity view the positions reach the shader unchanged, so each slot can be matched
    // to its light by x alone.
    SetView(glm::mat4(1.0f));
    m_Settings->SetAmbientSkyColor(ColorRGBAf(0.4f, 0.2f, 0.6f, 1.0f));
    // The leading null shifts the list by one: the light made with index i sits at lights[i + 1].
    std::vector<Light*> lights = {nullptr};
    for (int i = 0; i < 9; ++i)
    {
        Light& light = MakeLight(kLightPoint, Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        light.SetColor(ColorRGBAf(0.1f * i, 0.0f, 0.0f, 1.0f));
        lights.push_back(&light);
    }
    SetupVertexLights(lights);
    // The ambient colour arrives halved in every component, alpha included: 0.4 becomes 0.2 and 1
    // becomes 0.5.
    EXPECT_EQ(Vector4f(0.2f, 0.1f, 0.3f, 0.5f), Builtin("glstate_lightmodel_ambient"));
    EXPECT_EQ(Vector4f(8.0f, 0.0f, 1.0f, 0.0f), Builtin("vezod_VertexLightParams"));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(0.1f * i, Slot("vezod_LightColor", i).x) << i;
        EXPECT_EQ(Vector4f(static_cast<float>(i), 0.0f, 0.0f, 1.0f), Slot("vezod_LightPosition", i)) << "identity view: " << i;
        // Taking a light reads its vertex record, which refreshes it and clears the stale flag.
        // The flag therefore shows which lights were used.
        EXPECT_FALSE(lights[i + 1]->IsVertexLightDataDirty()) << i;
    }
    EXPECT_TRUE(lights[9]->IsVertexLightDataDirty()) << "the ninth light is not taken";
}

TEST_F(LightShaderStateTest, TheLightScissorInPixels)
{
    struct Case
    {
        const char* what;
        Rectf light, viewport;
        bool skipOrigin;
        const char* expected;
    };
    // Both corners get + 0.5 before they become integers, and the size is their difference. In the
    // half-pixel row the near corner is 0.5 + 0.5 = 1 and the far one 10.5 + 0.5 = 11, which
    // leaves a size of 10.
    const Case cases[] = {
        {"the whole viewport", Rectf(0, 0, 1, 1), Rectf(10, 20, 640, 480), false, "SetScissorRect 10 20 640 480"},
        {"without the viewport's origin", Rectf(0, 0, 1, 1), Rectf(10, 20, 640, 480), true, "SetScissorRect 0 0 640 480"},
        {"half-pixel corners round up", Rectf(0.5f / 100, 0.5f / 100, 0.1f, 0.1f), Rectf(0, 0, 100, 100), false, "SetScissorRect 1 1 10 10"},
        // x -0.6 floors to -1 after + 0.5; the far edge 0.9 truncates to 0.
        {"left of the viewport", Rectf(-0.006f, 0.005f, 0.01f, 0.01f), Rectf(0, 0, 100, 100), false, "SetScissorRect -1 1 1 1"},
    };
    for (const Case& c : cases)
    {
        // The log is emptied for each row so that the count below covers this row's call alone.
        m_Device->calls.clear();
        SetLightScissorRect(c.light, c.viewport, c.skipOrigin, *m_Device);
        ASSERT_EQ(1u, m_Device->calls.size()) << c.what;
        EXPECT_EQ(c.expected, m_Device->calls[0]) << c.what;
    }
    m_Device->calls.clear();
    // With true the given rectangle is set again; with false the scissor is switched off and the
    // rectangle plays no part.
    ClearScissorRect(true, RectInt(1, 2, 3, 4), *m_Device);
    ClearScissorRect(false, RectInt(1, 2, 3, 4), *m_Device);
    EXPECT_EQ((std::vector<std::string>{"SetScissorRect 1 2 3 4", "DisableScissor"}), m_Device->calls);
}
