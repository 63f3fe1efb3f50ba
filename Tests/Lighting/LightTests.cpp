// The light component: its defaults, the attenuation curve (and the built-in
// texture sampled from it), the derived colour and cone terms, the light
// texture, mode and keyword of every type, the consistency clamps, the light
// texture matrix against GLM, the transform cache, the vertex-light record, and
// what lights tell the halo and flare managers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Most tests create a light with MakeLight, change it through its setters and read back what it
// derives. Where a derived value is expected to reflect several changes, the test calls Precalc or
// CheckConsistency first. Calls to the halo and flare managers are recorded as text in
// m_Services.calls, which tests clear just before the step they check.
class LightTest : public LightTestFixture
{
protected:
    // Dereferences the query result at once, so the light's game object must have a transform.
    Transform& TransformOf(Light& light) { return *QueryTransform(light.GetGameObject()); }
};

// The reference sRGB curve in double precision, so that its own rounding stays far below the test
// tolerances. From 1 upwards it switches to a plain power of 2.2, which meets the sRGB branch at 1
// and carries on for overbright values: 1.6 becomes about 2.81.
double SrgbToLinearDouble(double x)
{
    return x <= 0.04045 ? x / 12.92 : x < 1.0 ? std::pow((x + 0.055) / 1.055, 2.4) : std::pow(x, 2.2);
}

// Walks both matrices with swapped indices, because GLM stores [column][row] and Get takes (row,
// column). The message names the failing element as (row, column).
void ExpectMatrixNear(const glm::mat4& expected, const Matrix4x4f& actual, const std::string& what)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(expected[column][row], actual.Get(row, column), 2e-5) << what << " (" << row << ", " << column << ")";
}

// The light's transform as GLM builds it: translation, then rotation.
glm::mat4 WorldToLightOf(const glm::vec3& position, const glm::quat& rotation)
{
    // The product maps light space to world space. Its inverse first shifts a world point by minus
    // the position and then undoes the rotation. There is no scale in it.
    return glm::inverse(glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation));
}
}  // namespace

TEST_F(LightTest, ANewLightHoldsTheResetValuesAndItsConeTermsMatchThem)
{
    Light& light = MakeLight(kLightPoint);
    EXPECT_EQ(kLightPoint, light.GetType());
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), light.GetColor());
    EXPECT_EQ(1.0f, light.GetIntensity());
    EXPECT_EQ(10.0f, light.GetRange());
    EXPECT_EQ(30.0f, light.GetSpotAngle());
    EXPECT_EQ(10.0f, light.GetCookieSize());
    EXPECT_EQ(Light::kLightmappingRealtimeOnly, light.GetLightmapping());
    EXPECT_EQ(kLightRenderModeAuto, light.GetRenderMode());
    EXPECT_EQ(0xFFFFFFFFu, light.GetCullingMask());
    EXPECT_EQ(1.0f, light.GetBounceIntensity());
    EXPECT_FALSE(light.GetDrawHalo());
    EXPECT_EQ(0, light.GetShadowSettings().m_Type);
    EXPECT_EQ(-1, light.GetShadowSettings().m_Resolution);
    EXPECT_EQ(1.0f, light.GetShadowSettings().m_Strength);
    EXPECT_EQ(0.05f, light.GetShadowSettings().m_Bias);
    EXPECT_EQ(0.4f, light.GetShadowSettings().m_NormalBias);
    // Precalc of the 30-degree cone gives the reset values to the last bit.
    EXPECT_EQ(3.7320507f, light.GetCotanHalfSpotAngle());
    // The half angle is 15 degrees: its cotangent is 2 + √3 and the inverse of its cosine is about
    // 1.0353.
    EXPECT_EQ(1.0352762f, light.GetInvCosHalfSpotAngle());
    // The two managers mark "none" differently: -1 for a flare, where 0 is a valid handle, and 0
    // for a halo, whose handles start at 1 in these tests.
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_EQ(0, light.GetHaloHandle());

    // A record no light has filled yet. Its spot direction has w = 1, whereas the records a light
    // fills use w = 0 for directions.
    const GfxVertexLight record;
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), record.position);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 1.0f), record.spotDirection);
    EXPECT_EQ(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), record.color);
    EXPECT_EQ(kLightDirectional, record.type);
}

TEST_F(LightTest, TheAttenuationCurveAndTheBuiltinTextureSampledFromIt)
{
    struct Case
    {
        float x;
        double expected;
    };
    // The argument is the squared distance over the squared range. The curve is 1 / (1 + 25x),
    // multiplied from x = 0.64 on by a fade that reaches 0 at x = 1. At 0.82 the base is 1 / 21.5
    // and the fade 1 - 0.18 / 0.36 = 0.5. Beyond 1 the result stays 0.
    const Case cases[] = {
        {0.0f, 1.0}, {0.5f, 1.0 / 13.5}, {0.64f, 1.0 / 17.0},  // just below the fade: none yet
        {0.82f, (1.0 / 21.5) * 0.5}, {1.0f, 0.0}, {1.0001f, 0.0}, {4.0f, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, Light::AttenuateNormalized(c.x), 1e-6) << c.x;
    // The factor is 25 / range², so multiplying it by a squared distance gives the same 25x as the
    // normalized curve.
    EXPECT_EQ(25.0f / 16.0f, Light::CalcQuadFac(4.0f));
    Light& light = MakeLight(kLightPoint);
    light.SetRange(5.0f);
    // The argument is a squared distance: 9 means 3 units away. With range 5 the factor is 25 / 25
    // = 1, and the result is 1 / 10.
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 1.0f * 9.0f), light.AttenuateApprox(9.0f)) << "no fade: 25 / 25 × 9";

    // The texture keeps the values it had when its curve faded from 0.64 by
    // 0.36 (the texture code's own curve before it moved here).
    builtintex::GenerateBuiltinTextures();
    Texture2D* texture = builtintex::GetAttenuationTexture();
    ASSERT_NE(nullptr, texture);
    // The texture may hold 16-bit or 8-bit alpha, so the raw data is read with the matching width
    // and scale below.
    const bool sixteenBit = texture->GetDataFormat() == kTexFormatAlpha16;
    const uint8_t* bytes = texture->GetRawImageData(0);
    // The texels sample the curve at i / 1024, so the last one lies just short of the range's end
    // and x = 1 itself is not stored.
    for (int i = 0; i < 1024; ++i)
    {
        const float d = i / 1024.0f;
        float before = d > 1.0f ? 0.0f : 1.0f / (1.0f + 25.0f * d);
        if (d >= 0.64f)
            before *= 1.0f - (d - 0.64f) / 0.36f;
        // Adding 0.5 before truncating rounds to the nearest step. Texel 512 has d = 0.5 and the
        // value 1 / 13.5, which in 8 bits is 18.89 and is stored as 19. The comparison is exact,
        // so even a change of one step fails.
        if (sixteenBit)
            ASSERT_EQ(static_cast<int>(before * 65535.0f + 0.5f), reinterpret_cast<const uint16_t*>(bytes)[i]) << i;
        else
            ASSERT_EQ(static_cast<int>(before * 255.0f + 0.5f), bytes[i]) << i;
    }
}

TEST_F(LightTest, FinalColourFollowsTheColourSpaceAndTheConeTermsTheAngle)
{
    Light& light = MakeLight(kLightSpot);
    // The same light runs through both colour spaces; only the expected conversion differs.
    for (bool linear : {false, true})
    {
        SetLinear(linear);
        light.SetIntensity(2.0f);
        light.SetColor(ColorRGBAf(0.5f, 0.01f, 0.8f, 0.25f));
        const ColorRGBAf final = light.GetFinalColor();
        // Colour and intensity are multiplied first and the product is converted, which is why the
        // conversion is applied to 1.0, 0.02 and 1.6. The value 0.02 falls on the linear part of
        // the curve, and 1.0 and 1.6 on the 2.2 power.
        const double r = linear ? SrgbToLinearDouble(1.0) : 1.0, g = linear ? SrgbToLinearDouble(0.02) : 0.02,
                     b = linear ? SrgbToLinearDouble(1.6) : 1.6;
        EXPECT_NEAR(r, final.r, 1e-6) << linear;
        EXPECT_NEAR(g, final.g, 1e-6) << linear;
        EXPECT_NEAR(b, final.b, 1e-5) << linear;
        // Intensity does scale alpha: 0.25 × 2 = 0.5, in both colour spaces.
        EXPECT_EQ(0.5f, final.a) << "alpha is never converted";
        // The linear form converts whatever the project's colour space.
        EXPECT_NEAR(SrgbToLinearDouble(0.02), light.GetFinalLightColorLinearSpace().g, 1e-6);
        EXPECT_EQ(0.5f, light.GetFinalLightColorLinearSpace().a);
    }
    for (float angle : {1.0f, 45.0f, 90.0f, 179.0f})
    {
        light.SetSpotAngle(angle);
        // Precalc derives the cone terms from the stored angle, so it runs before they are read.
        light.Precalc();
        const double h = angle * 0.5 * M_PI / 180.0;
        // The tolerance is relative because the cotangent runs from about 114.6 at 1 degree down
        // to about 0.0087 at 179. The inverse cosine grows the other way, up to about 114.6.
        EXPECT_NEAR(std::cos(h) / std::sin(h), light.GetCotanHalfSpotAngle(), 1e-5 * std::cos(h) / std::sin(h)) << angle;
        EXPECT_NEAR(1.0 / std::cos(h), light.GetInvCosHalfSpotAngle(), 1e-4 / std::cos(h)) << angle;
    }
}

TEST_F(LightTest, LightTextureModeAndKeywordOfEveryTypeAndCookie)
{
    builtintex::GenerateBuiltinTextures();
    Texture2D* flat = MakeTexture2D(16, 16);
    Cubemap* cube = MakeCubemap(16);
    Texture2D* defaultCookie = MakeTexture2D(32, 32);
    // The scene settings refer to the default cookie by instance ID, so the texture has to be made
    // before it can be set here.
    m_Settings->SetSpotCookieInstanceID(defaultCookie->GetInstanceID());
    Texture* attenuation = builtintex::GetAttenuationTexture();
    struct Case
    {
        const char* what;
        LightType type;
        Texture* cookie;
        bool active;
        Texture* texture;
        LightTextureMode mode;
        int keyword;
    };
    // A cookie changes the keyword of point and directional lights but not of spot lights, which
    // keep kSpot and the spot mode even when they end up with no texture at all.
    const Case cases[] = {
        {"point with a cube cookie", kLightPoint, cube, true, cube, kLightTextureModePoint, keywords::kPointCookie},
        {"point", kLightPoint, nullptr, true, attenuation, kLightTextureModePoint, keywords::kPoint},
        {"directional with a cookie", kLightDirectional, flat, true, flat, kLightTextureModeDirectionalCookie, keywords::kDirectionalCookie},
        {"directional", kLightDirectional, nullptr, true, nullptr, kLightTextureModeNone, keywords::kDirectional},
        {"spot with a cookie", kLightSpot, flat, true, flat, kLightTextureModeSpot, keywords::kSpot},
        {"spot: the scene's default cookie", kLightSpot, nullptr, true, defaultCookie, kLightTextureModeSpot, keywords::kSpot},
        {"spot, inactive: no default cookie", kLightSpot, nullptr, false, nullptr, kLightTextureModeSpot, keywords::kSpot},
    };
    for (const Case& c : cases)
    {
        // Every row gets a fresh light, so neither a cookie nor a deactivated object carries over
        // from the row before.
        Light& light = MakeLight(c.type);
        light.SetCookie(c.cookie);
        if (!c.active)
            light.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
        // Runs after the deactivation, so the texture is chosen for the state the row describes.
        light.Precalc();
        EXPECT_EQ(c.texture, light.GetLightTexture()) << c.what;
        EXPECT_EQ(c.mode, light.GetLightTextureMode()) << c.what;
        EXPECT_EQ(c.keyword, light.GetKeywordIndex()) << c.what;
    }

    // Area lights are only baked: what they had stays.
    Light& area = MakeLight(kLightPoint);
    // Set while the light is still a point light: this gives it the cube texture and the
    // point-cookie keyword that the change to an area light then leaves in place.
    area.SetCookie(cube);
    area.SetType(kLightArea);
    EXPECT_EQ(static_cast<Texture*>(cube), area.GetLightTexture());
    EXPECT_EQ(keywords::kPointCookie, area.GetKeywordIndex());
}

TEST_F(LightTest, ConsistencyDropsWrongCookiesAndClampsTheStoredValues)
{
    Texture2D* flat = MakeTexture2D(16, 16);
    Texture2D* wide = MakeTexture2D(32, 16);
    Cubemap* cube = MakeCubemap(16);
    struct CookieCase
    {
        const char* what;
        LightType type;
        Texture* cookie;
        bool kept;
        int errors;
    };
    // Point lights keep cubes only, spot lights square flat textures only, and directional lights
    // flat textures of any shape. A texture of the wrong kind is dropped silently; only the spot
    // light's non-square cookie is also reported as an error.
    const CookieCase cookies[] = {
        {"cube on a point light", kLightPoint, cube, true, 0},
        {"flat on a point light", kLightPoint, flat, false, 0},
        {"cube on a spot light", kLightSpot, cube, false, 0},
        {"cube on a directional light", kLightDirectional, cube, false, 0},
        {"square on a spot light", kLightSpot, flat, true, 0},
        {"not square on a spot light", kLightSpot, wide, false, 1},
        {"not square on a directional light", kLightDirectional, wide, true, 0},
    };
    for (const CookieCase& c : cookies)
    {
        Light& light = MakeLight(c.type);
        // Created inside the loop and before SetCookie, so it holds the errors of this row alone.
        LogCapture log;
        light.SetCookie(c.cookie);
        EXPECT_EQ(c.kept ? c.cookie : nullptr, light.GetCookie()) << c.what;
        // Stops the test on a wrong count, which keeps the Errors()[0] below from reading an empty
        // list.
        ASSERT_EQ(static_cast<size_t>(c.errors), log.Errors().size()) << c.what;
        if (c.errors != 0)
        {
            EXPECT_EQ("Spotlight cookies must be square (width and height must be equal)", log.Errors()[0]);
        }
    }

    Light& light = MakeLight(kLightPoint);
    struct ValueCase
    {
        float range, spotAngle, cookieSize, bias, normalBias;
        float expectedRange, expectedSpotAngle, expectedCookieSize, expectedBias, expectedNormalBias;
    };
    // Each row holds five inputs and then the five values expected from them. The range and the
    // cookie size are bounded below by 0, the angle lies in 1 to 179, the bias in 0 to 10 and the
    // normal bias in 0 to 3. The range has no upper bound, so infinity is kept.
    const ValueCase values[] = {
        {-1.0f, 0.0005f, -3.0f, -1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {5.0f, 180.0f, 4.0f, 11.0f, 4.0f, 5.0f, 179.0f, 4.0f, 10.0f, 3.0f},
        // A NaN from a file goes to the lower bound rather than through the clamp.
        {NAN, NAN, NAN, NAN, NAN, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {INFINITY, 90.0f, 1.0f, 0.5f, 1.5f, INFINITY, 90.0f, 1.0f, 0.5f, 1.5f},
    };
    for (const ValueCase& c : values)
    {
        light.SetRange(c.range);
        light.SetSpotAngle(c.spotAngle);
        light.SetCookieSize(c.cookieSize);
        // These two fields are written directly rather than through a setter, so it is
        // CheckConsistency that brings them into range.
        light.GetWritableShadowSettings().m_Bias = c.bias;
        light.GetWritableShadowSettings().m_NormalBias = c.normalBias;
        light.CheckConsistency();
        EXPECT_EQ(c.expectedRange, light.GetRange()) << c.range;
        EXPECT_EQ(c.expectedSpotAngle, light.GetSpotAngle()) << c.spotAngle;
        EXPECT_EQ(c.expectedCookieSize, light.GetCookieSize()) << c.cookieSize;
        EXPECT_EQ(c.expectedBias, light.GetShadowSettings().m_Bias) << c.bias;
        EXPECT_EQ(c.expectedNormalBias, light.GetShadowSettings().m_NormalBias) << c.normalBias;
    }
    for (int lightmapping : {0, 1, 2, 3, 4, 5, 8, -1})
    {
        light.SetLightmapping(lightmapping);
        light.CheckConsistency();
        // A valid value has exactly one of the three lowest bits set. Anything else becomes 4: 0
        // has none, 3 and 5 have two, 8 lies above them, and -1 has every bit set.
        const bool oneLowBit = lightmapping == 1 || lightmapping == 2 || lightmapping == 4;
        EXPECT_EQ(oneLowBit ? lightmapping : 4, light.GetLightmapping()) << lightmapping;
    }
    // SetType stores the number as given, and CheckConsistency clamps it to 0 to 3: -2 becomes 0
    // and 7 becomes 3.
    for (int type : {-2, 0, 3, 7})
    {
        light.SetType(static_cast<LightType>(type));
        light.CheckConsistency();
        EXPECT_EQ(type < 0 ? 0 : type > 3 ? 3 : type, light.GetType()) << type;
    }
}

TEST_F(LightTest, SettersClampAndMarkTheVertexRecordStale)
{
    Light& light = MakeLight(kLightPoint);
    struct Case
    {
        float set, stored;
    };
    // SetIntensity clamps to 0 to 8 on its own, without CheckConsistency, and turns NaN into 0.
    for (const Case& c : {Case{9.0f, 8.0f}, Case{-1.0f, 0.0f}, Case{NAN, 0.0f}, Case{3.5f, 3.5f}})
    {
        light.SetIntensity(c.set);
        EXPECT_EQ(c.stored, light.GetIntensity()) << c.set;
    }
    // Reading the record rebuilds it and clears the stale flag. The test repeats this before later
    // steps, since a flag that is already set would hide whether the next setter sets it.
    light.GetVertexLightData();
    EXPECT_FALSE(light.IsVertexLightDataDirty());
    light.SetActuallyLightmapped(false);
    EXPECT_FALSE(light.IsVertexLightDataDirty()) << "unchanged";
    light.SetActuallyLightmapped(true);
    EXPECT_TRUE(light.IsVertexLightDataDirty());
    light.GetVertexLightData();
    light.SetShadows(2);
    EXPECT_EQ(2, light.GetShadows());
    EXPECT_FALSE(light.IsVertexLightDataDirty()) << "the shadow type feeds no record";
    light.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_TRUE(light.IsVertexLightDataDirty());

    light.SetType(kLightArea);
    // An area light counts as baked-only for the bake whatever mode is stored. Other types report
    // their stored mode.
    EXPECT_EQ(Light::kLightmappingBakedOnly, light.GetLightmappingForBake());
    light.SetType(kLightSpot);
    light.SetLightmapping(Light::kLightmappingMixed);
    EXPECT_EQ(Light::kLightmappingMixed, light.GetLightmappingForBake());

    EXPECT_EQ(0, light.GetFinalShadowResolution()) << "-1: the current quality level's, none loaded here";
    // A resolution set on the light itself is used as it is, in place of the quality level's.
    light.GetWritableShadowSettings().m_Resolution = 3;
    EXPECT_EQ(3, light.GetFinalShadowResolution());
}

TEST_F(LightTest, OnlyLightsWithARangeAndAConeAreValidToRender)
{
    struct Case
    {
        LightType type;
        float range, angle;
        bool valid;
    };
    // A spot light needs both range and angle to be at least 0.001. A point light needs only a
    // range above a far smaller limit, somewhere between 1e-9 and 1e-8, and its angle does not
    // count. Directional and area lights are valid even with zeros.
    const Case cases[] = {
        {kLightSpot, 0.0005f, 30.0f, false}, {kLightSpot, 10.0f, 0.0005f, false}, {kLightSpot, 0.001f, 0.001f, true},
        {kLightPoint, 1e-8f, 30.0f, true},    {kLightPoint, 0.0f, 30.0f, false},    {kLightPoint, 1e-9f, 30.0f, false},
        {kLightDirectional, 0.0f, 0.0f, true}, {kLightArea, 0.0f, 0.0f, true},
    };
    // One light serves all rows, which is sound because each row sets the type, range and angle
    // again.
    Light& light = MakeLight(kLightPoint);
    for (const Case& c : cases)
    {
        light.SetType(c.type);
        light.SetRange(c.range);
        light.SetSpotAngle(c.angle);
        EXPECT_EQ(c.valid, light.IsValidToRender()) << c.type << " " << c.range << " " << c.angle;
    }
}

TEST_F(LightTest, TheLightTextureMatrixOfEachModeAgainstGlm)
{
    const glm::vec3 position(3.0f, -2.0f, 5.0f);
    // A turn about a skewed axis fills the whole rotation part of the matrix, so swapped or
    // transposed elements cannot cancel out.
    const glm::quat rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, -0.5f)));
    Light& light = MakeLight(kLightSpot, Vector3f(position.x, position.y, position.z));
    TransformOf(light).SetRotation(Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w));
    light.SetRange(8.0f);
    light.SetSpotAngle(50.0f);
    light.SetCookieSize(4.0f);
    // The spot matrix depends on the cotangent of the half angle, so the terms must match the
    // 50-degree cone before GetMatrix runs.
    light.Precalc();
    const glm::mat4 worldToLight = WorldToLightOf(position, rotation);
    ExpectMatrixNear(worldToLight, light.GetWorldToLocalMatrix(), "the cached world-to-light matrix");
    EXPECT_EQ(Vector3f(position.x, position.y, position.z), light.GetWorldPosition());

    Matrix4x4f out;
    const Matrix4x4f& cached = light.GetWorldToLocalMatrix();
    // Takes a world-to-light matrix and writes a matrix that maps world points straight to light
    // texture coordinates.
    light.GetMatrix(&cached, &out);
    const float cot = 1.0f / std::tan(glm::radians(25.0f));
    glm::mat4 projection(1.0f);
    // In GLM this is column 2, row 3: w becomes z × 2 / cot, that is, twice the cone's radius at
    // that depth. Clearing [3][3] removes the constant 1 from w.
    projection[2][3] = 2.0f / cot;
    projection[3][3] = 0.0f;
    // Read from right to left: into light space, then divided by the range of 8, then projected.
    // The range cancels in the divide for x and y but stays in z.
    const glm::mat4 spot = projection * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 8.0f)) * worldToLight;
    ExpectMatrixNear(spot, out, "spot");
    // A point on the cone's edge, anywhere along it, lands half a texture away
    // from the centre after the divide.
    for (float depth : {1.0f, 4.0f, 8.0f})
    {
        // At depth 4 the edge lies at x = 4 × 0.4663 = 1.865. After the division by 8, x is 0.2332
        // and w is 0.5 × 2 × 0.4663 = 0.4663, so x / w is 0.5.
        const glm::vec4 local(depth * std::tan(glm::radians(25.0f)), 0.0f, depth, 1.0f);
        // The matrix expects world points, so the point built in light space is taken back to the
        // world first.
        const glm::vec4 world = glm::inverse(worldToLight) * local;
        const Vector4f projected = out.MultiplyVector4(Vector4f(world.x, world.y, world.z, 1.0f));
        EXPECT_NEAR(0.5f, projected.x / projected.w, 1e-5) << depth;
        EXPECT_NEAR(0.0f, projected.y / projected.w, 1e-5) << depth;
    }

    light.SetType(kLightPoint);
    light.GetMatrix(&cached, &out);
    // A point light needs no projection: light-space offsets are divided by the range, so a point
    // at distance 8 gets a vector of length 1.
    ExpectMatrixNear(glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 8.0f)) * worldToLight, out, "point");

    light.SetType(kLightDirectional);
    light.SetCookie(MakeTexture2D(8, 8));
    ASSERT_EQ(kLightTextureModeDirectionalCookie, light.GetLightTextureMode());
    light.GetMatrix(&cached, &out);
    // The cookie size of 4 becomes a scale of 1 / 4, and the shift by 0.5 centres it: light-space
    // x from -2 to 2 maps to 0 to 1. Depth is flattened to 0, so the cookie looks the same at any
    // distance.
    const glm::mat4 cookie = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(0.25f, 0.25f, 0.0f)) * worldToLight;
    ExpectMatrixNear(cookie, out, "directional cookie");

    // Without a cookie a directional light leaves the matrix as it was.
    light.SetCookie(nullptr);
    ASSERT_EQ(kLightTextureModeNone, light.GetLightTextureMode());
    Matrix4x4f untouched;
    // An arbitrary translation that GetMatrix would not produce here. The comparison below uses a
    // tolerance of 0, so any write to the matrix shows.
    untouched.SetTranslate(Vector3f(7.0f, 7.0f, 7.0f));
    Matrix4x4f written = untouched;
    light.GetMatrix(&cached, &written);
    EXPECT_TRUE(CompareApproximately(untouched, written, 0.0f));
}

TEST_F(LightTest, TheTransformCacheFollowsTheTransformOnlyWhileListed)
{
    Light& light = MakeLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(light.IsInLightManager());
    // Clears the stale flag, so that the check after the move shows the move itself set it.
    light.GetVertexLightData();
    TransformOf(light).SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), light.GetWorldPosition());
    EXPECT_TRUE(light.IsVertexLightDataDirty());
    // Reading the record rebuilds it from the cached position. The w of 1 marks it as a point.
    EXPECT_EQ(Vector4f(4.0f, 5.0f, 6.0f, 1.0f), light.GetVertexLightData().position);

    // Disabling takes the light out of the manager, which stops its cached position from following
    // the transform.
    light.SetEnabled(false);
    EXPECT_FALSE(light.IsInLightManager());
    TransformOf(light).SetPosition(Vector3f(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), light.GetWorldPosition()) << "not listed: the cache stays";
    EXPECT_TRUE(light.IsVertexLightDataDirty()) << "but the record still goes stale";
    light.SetEnabled(true);
    EXPECT_EQ(Vector3f(-1.0f, 0.0f, 0.0f), light.GetWorldPosition()) << "joining the manager caches again";
}

TEST_F(LightTest, TheVertexLightRecordOfEachType)
{
    const Quaternionf down = AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f);  // forward becomes -y
    Light& light = MakeLight(kLightSpot, Vector3f(1.0f, 2.0f, 3.0f));
    TransformOf(light).SetRotation(down);
    light.SetRange(5.0f);
    light.SetSpotAngle(40.0f);
    light.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    struct Case
    {
        LightType type;
        Vector4f position, spotDirection;
        float spotAngle, quadAtten;
    };
    // Directions have w = 0 and positions w = 1. The value (1, 0, 0, 0) is what a record holds as
    // spot direction when its type has no cone.
    const Vector4f forward(0.0f, -1.0f, 0.0f, 0.0f), unused(1.0f, 0.0f, 0.0f, 0.0f), at(1.0f, 2.0f, 3.0f, 1.0f);
    // A directional light has its forward direction in the position field and no distance falloff,
    // hence 0. The others have 25 / 5² = 1. Types without a cone store -1 as the angle.
    const Case cases[] = {
        {kLightSpot, at, forward, 40.0f, 1.0f},
        {kLightDirectional, forward, unused, -1.0f, 0.0f},
        {kLightPoint, at, unused, -1.0f, 1.0f},
    };
    // The rows share one light and start with the spot, so the later types must overwrite the spot
    // direction and angle left in the record.
    for (const Case& c : cases)
    {
        light.SetType(c.type);
        const GfxVertexLight& record = light.GetVertexLightData();
        EXPECT_EQ(c.type, record.type);
        // The direction comes from a rotation by a rounded quarter turn, so it is compared with a
        // tolerance. The fields below are compared exactly.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.position[i], record.position[i], 1e-6) << c.type << " position " << i;
            EXPECT_NEAR(c.spotDirection[i], record.spotDirection[i], 1e-6) << c.type << " direction " << i;
        }
        EXPECT_EQ(c.spotAngle, record.spotAngle) << c.type;
        EXPECT_EQ(c.quadAtten, record.quadAtten) << c.type;
        EXPECT_EQ(5.0f, record.range);
        EXPECT_EQ(light.GetFinalColor(), record.color);
    }

    // An area light keeps the rest of its record; a type beyond the known ones
    // says so once per refresh.
    light.SetType(kLightArea);
    // Copied rather than held by reference, since a later refresh rewrites the light's record. The
    // position expected below is the one left by the point light, the last row above.
    const GfxVertexLight area = light.GetVertexLightData();
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), area.position);
    EXPECT_EQ(kLightArea, area.type);
    // Starts after the area light has been read, so the single error expected below belongs to
    // type 7.
    LogCapture log;
    light.SetType(static_cast<LightType>(7));
    EXPECT_EQ(7, light.GetVertexLightData().type);
    EXPECT_EQ(std::vector<std::string>{"Unsupported light type"}, log.Errors());
}

TEST_F(LightTest, HaloColourSizeAndLifetime)
{
    Light& light = MakeLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    light.GetGameObject().SetLayer(4);
    light.SetRange(6.0f);
    light.SetDrawHalo(true);
    m_Services.calls.clear();
    struct Case
    {
        const char* what;
        float strength;
        ColorRGBAf color;
        float intensity;
        std::string expected;
    };
    // The product 0.25 × 2 = 0.5 is multiplied by the gamma-encoded strength, about 0.735, and
    // then scaled and rounded to a byte: 255 × 0.5 × 0.735 + 0.5 gives 94. Alpha goes through the
    // same steps, so all four channels match.
    const int half = static_cast<int>(255.0f * 0.5f * LinearToGammaSpace(0.5f) + 0.5f);
    const std::string h = std::to_string(half);
    // The recorded text holds the handle, position, colour bytes, size and layer mask. The size is
    // range × strength without gamma encoding, 6 × 0.5 = 3, and layer 4 gives the mask 1 << 4 =
    // 16. The handle stays 1 in all rows because SetupHalo updates the existing halo.
    const Case cases[] = {
        {"strength 0: a black halo of size 0", 0.0f, ColorRGBAf(1, 1, 1, 1), 1.0f, "halo 1 1,2,3 0,0,0,0 0 16"},
        {"a channel above 1 saturates", 1.0f, ColorRGBAf(0.5f, 2.0f, 0.0f, 1.0f), 1.0f, "halo 1 1,2,3 128,255,0,255 6 16"},
        {"the colour takes the gamma-encoded strength", 0.5f, ColorRGBAf(0.25f, 0.25f, 0.25f, 0.25f), 2.0f,
         "halo 1 1,2,3 " + h + "," + h + "," + h + "," + h + " 3 16"},
        {"negative channels are black", 1.0f, ColorRGBAf(-1, 0, 0, 1), 1.0f, "halo 1 1,2,3 0,0,0,255 6 16"},
    };
    for (const Case& c : cases)
    {
        m_Settings->SetHaloStrength(c.strength);
        light.SetColor(c.color);
        light.SetIntensity(c.intensity);
        // Cleared again after the setters, so the comparison sees only what SetupHalo sends.
        m_Services.calls.clear();
        light.SetupHalo();
        EXPECT_EQ(std::vector<std::string>{c.expected}, m_Services.calls) << c.what;
    }
    light.SetEnabled(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ("halo- 1", m_Services.calls.back()) << "leaving the manager drops the halo";
    light.SetEnabled(true);
    // Joining the manager again creates a new halo, and it gets the next handle rather than the
    // old one.
    EXPECT_EQ(2, light.GetHaloHandle());
    light.SetDrawHalo(false);
    // Switching the halo off takes effect here: SetupHalo removes the existing halo when the light
    // no longer draws one.
    light.SetupHalo();
    EXPECT_EQ("halo- 2", m_Services.calls.back());

    // Without a halo manager a light has no halo.
    SetLightHalos(nullptr);
    light.SetDrawHalo(true);
    light.SetupHalo();
    EXPECT_EQ(0, light.GetHaloHandle());
}

TEST_F(LightTest, FlareVectorLayersAndLifetime)
{
    Object* flare = MakeObject(kLightingTestFlareClassID);
    Light& light = MakeLight(kLightDirectional, Vector3f(1.0f, 2.0f, 3.0f));
    QueryTransform(light.GetGameObject())->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));  // forward +x
    // Layer 3 reaches the flare manager as the mask 1 << 3 = 8.
    light.GetGameObject().SetLayer(3);
    // With intensity 2 the flare gets 1, 0.5 and 2. Unlike the halo's colour bytes, these values
    // are not capped at 1.
    light.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light.SetIntensity(2.0f);
    m_Settings->SetFlareStrength(0.75f);
    m_Settings->SetFlareFadeSpeed(5.0f);
    m_Services.calls.clear();
    light.SetFlare(flare);
    // Setting a flare makes two calls in order: one adds it and returns the handle, the next sends
    // its data. The count is asserted first because both entries are then read by index.
    ASSERT_EQ(2u, m_Services.calls.size());
    EXPECT_EQ("flare+ 0", m_Services.calls[0]);
    // Directional: the forward direction; the colour is not converted; layers 1 and 2 never occlude.
    EXPECT_EQ("flare 0 1,0,0 1 0.75 1,0.5,2 5 8 6", m_Services.calls[1]);

    // A type change sends the flare's data again under the same handle. The vector is now the
    // position, and the directional flag after it goes from 1 to 0.
    light.SetType(kLightPoint);
    EXPECT_EQ("flare 0 1,2,3 0 0.75 1,0.5,2 5 8 6", m_Services.calls.back()) << "other lights: the position";
    light.SetFlare(MakeObject(kTexture2DClassID));
    EXPECT_EQ("flare- 0", m_Services.calls.back()) << "not a flare asset: no flare";
    EXPECT_EQ(-1, light.GetFlareHandle());
    // Handle 0 went with the removed flare, so this one gets handle 1, which the destruction below
    // must drop.
    light.SetFlare(flare);
    DestroyGameObjectHierarchy(light.GetGameObject());
    EXPECT_EQ("flare- 1", m_Services.calls.back()) << "destruction removes the light from the manager";
}

TEST_F(LightTest, DestructionDropsTheLightsCommandBuffers)
{
    // The new buffer starts with one reference, held by the test. It keeps the buffer alive past
    // the light's destruction so that the count can still be read.
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    Light& light = MakeLight(kLightPoint);
    // Each listing takes its own reference, even for the same buffer under a second event: 1 + 2 =
    // 3.
    ASSERT_TRUE(light.GetRenderEventsContext().AddCommandBuffer(1, buffer));
    ASSERT_TRUE(light.GetRenderEventsContext().AddCommandBuffer(3, buffer));
    EXPECT_EQ(3, buffer->GetRefCount());
    DestroyGameObjectHierarchy(light.GetGameObject());
    EXPECT_EQ(1, buffer->GetRefCount()) << "both listings dropped their references";
    // Gives up the test's own reference. Release returns true because it was the last one, and the
    // buffer is not used afterwards.
    EXPECT_TRUE(buffer->Release());
}
