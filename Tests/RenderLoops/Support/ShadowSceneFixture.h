// What the shadow GL tests share on top of the GL render fixture: the demo's
// lit shader, lit materials on a white texture, lights on their own game
// objects, a quality level of the test's choosing, the built-in collect
// shader behind a script mapper (the sun's shadows reach the forward passes
// only through its screen-space mask), the shadow-map log, and read-backs of
// render textures.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

class Texture2D;

struct ShadowQuality
{
    int shadows = 1;
    float shadowDistance = 30.0f;
    int shadowCascades = 1;
    // 0 low (maps an eighth of the full size) to 3 very high.
    int shadowResolution = 0;
    int shadowProjection = 1;
    float shadowCascade2Split = 0.25f;
    Vector3f shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
    int pixelLightCount = 4;
};

class ShadowSceneFixture : public GLRenderFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the current quality level (one level, the current one).
    void UseQuality(const ShadowQuality& quality);
    // The collect shader of screen-space shadows, found through the script mapper.
    void InstallCollectShader();
    Vezod::Material& MakeLitMaterial(const ColorRGBAf& tint);
    Light& MakeLight(LightType type, const Vector3f& position, const Quaternionf& rotation, float range = 6.0f);
    // A camera at position looking down at 45 degrees towards +z, forward path.
    Camera& MakeViewCamera(const Vector3f& position, float farClip = 40.0f);
    // The floor (8 x 0.1 x 8 at y -0.1) and a cube of side 2 over it at height 1.5.
    void MakeFloorAndCube(Vezod::Material& material);

public:
    // The pixel of a world point in a picture of the camera.
    static GLRenderPixel At(const std::vector<GLRenderPixel>& pixels, const Camera& camera, int width, int height, const Vector3f& world);
    // Rows bottom first; the red, green and blue bytes.
    static std::vector<GLRenderPixel> ReadBack(RenderTexture& texture);
    static int Byte(double v);
    // Writes the pixels (rows bottom first) as an RGB PNG file; false when it could not.
    static bool WritePNG(const std::string& path, const std::vector<GLRenderPixel>& pixels, int width, int height);
    // The pool's temporaries taken and not released.
    static int PoolTexturesInUse();

protected:
    Shader* m_Lit = nullptr;
};

// Collects the shadow maps drawn (and the forward path's cache hits) while it lives.
class ScopedShadowMapLog
{
public:
    ScopedShadowMapLog() { g_ShadowMapLog = &records; }
    ~ScopedShadowMapLog() { g_ShadowMapLog = nullptr; }
    dynamic_array<ShadowMapRecord> records;
};
