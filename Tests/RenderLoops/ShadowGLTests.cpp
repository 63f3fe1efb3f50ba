// Shadows on the legacy GL device off screen (the player's device), read back:
// sunlit sloped faces under the sun's soft shadows keep their unshadowed value
// while the cube still shadows the floor.
#include <cmath>
#include <string>

#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

namespace
{
class ShadowGLTest : public ShadowSceneFixture
{
};

const float kShadowTestPi = 3.14159265f;
}  // namespace

// A cube tilted about x under a sun from above and behind it (towards the
// light (0, 1, 1) / sqrt 2), soft shadows of strength 0.6: the tilted top face
// is lit at a slant with nothing between it and the sun, so every pixel of it
// reads tint x N.L; the floor where the ray towards the sun passes through the
// cube reads 1 - 0.6 of the floor's lit value, the open floor its lit value.
// Low resolution maps (the demo's) with one cascade; with two and four
// cascades at low resolution the cube spans so few texels of the far cascade
// that the soft filter leaves no umbra under it, so those take the next one.
TEST_P(ShadowGLTest, SunlitSlopedFacesKeepTheirValueUnderSoftShadows)
{
    InstallCollectShader();
    const int size = 160;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    const ColorRGBAf tint(0.9f, 0.8f, 0.7f, 1.0f);
    Vezod::Material& material = MakeLitMaterial(tint);
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    // A cube of side 3 whose tilted corners stay clear of the floor.
    const Vector3f centre(0, 2.2f, 0);
    const float half = 1.5f;
    MeshRenderer& cube = MakeCube(centre, material);
    QueryTransform(cube.GetGameObject())->SetLocalScale(Vector3f(half, half, half));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kShadowTestPi * 0.75f));
    ShadowSettings shadows;
    shadows.m_Type = 2;
    shadows.m_Strength = 0.6f;
    sun.SetShadowSettings(shadows);
    const Vector3f toLight = Normalize(Vector3f(0, 1, 1));
    const double floorLight = std::sqrt(0.5);

    struct Case
    {
        float tiltDegrees;
        int cascades;
        int resolution;
    };
    for (const Case& c : {Case{-15.0f, 1, 0}, Case{-30.0f, 1, 0}, Case{-30.0f, 2, 1}, Case{-30.0f, 4, 1}})
    {
        ShadowQuality quality;
        quality.shadows = 2;
        quality.shadowCascades = c.cascades;
        quality.shadowResolution = c.resolution;
        UseQuality(quality);
        const float tilt = c.tiltDegrees * kShadowTestPi / 180.0f;
        QueryTransform(cube.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), tilt));
        UpdatePass();
        ScopedShadowMapLog log;
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        ASSERT_EQ(1u, log.records.size());
        const std::string what = "tilt " + std::to_string(c.tiltDegrees) + ", " + std::to_string(c.cascades) + " cascades";

        const Vector3f normal(0, std::cos(tilt), std::sin(tilt));
        const Vector3f along(0, -std::sin(tilt), std::cos(tilt));
        const double ndotl = Dot(normal, toLight);
        ASSERT_GT(ndotl, 0.2) << what;
        for (float u : {-0.5f, 0.0f, 0.5f})
            for (float v : {-0.5f, 0.0f, 0.5f})
            {
                const GLRenderPixel p = At(pixels, camera, size, size, centre + normal * half + Vector3f(u, 0, 0) + along * v);
                EXPECT_NEAR(Byte(tint.r * ndotl), p.r, 2) << what << ", face at " << u << ", " << v;
                EXPECT_NEAR(Byte(tint.g * ndotl), p.g, 2) << what << ", face at " << u << ", " << v;
                EXPECT_NEAR(Byte(tint.b * ndotl), p.b, 2) << what << ", face at " << u << ", " << v;
            }
        const Vector3f under = centre - toLight * (centre.y / toLight.y);
        for (const Vector3f& offset : {Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 0.5f), Vector3f(0, 0, -0.5f)})
        {
            const GLRenderPixel p = At(pixels, camera, size, size, under + offset);
            EXPECT_NEAR(Byte(tint.r * floorLight * 0.4), p.r, 2) << what << ", floor under the cube " << offset.x << ", " << offset.z;
            EXPECT_NEAR(Byte(tint.b * floorLight * 0.4), p.b, 2) << what << ", floor under the cube " << offset.x << ", " << offset.z;
        }
        const GLRenderPixel open = At(pixels, camera, size, size, Vector3f(3.0f, 0.0f, -2.5f));
        EXPECT_NEAR(Byte(tint.r * floorLight), open.r, 2) << what << ", open floor";
    }
}

INSTANTIATE_TEST_SUITE_P(LegacyDevice, ShadowGLTest, ::testing::Values(kGfxRendererOpenGL), GLRendererName);
