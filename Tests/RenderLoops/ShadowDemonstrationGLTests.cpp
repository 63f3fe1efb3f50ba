// The shadow maps shown on both GL devices off screen: a demo-like scene
// (a floor, two cubes, a pane of tinted glass) under a soft-shadowed sun at
// one, two and four cascades, with a hard-shadowed spot lamp and point lamp.
// Every light's map is printed (size, format, splits, tiles, cache hits) and
// checked against the sizing rules worked out here from the view, the light's
// screen rectangle and the device's caps; the pictures, every "Shadowmap" as
// grey depth and the sun's "Screenspace ShadowMap" are written as PNG files to
// the build folder's ShadowDemonstration folder for a person to look at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Shading/Material.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"

namespace
{
const float kDemoPi = 3.14159265f;
const int kDemoWidth = 320;
const int kDemoHeight = 240;

int DemoPowerOfTwoAtLeast(int x)
{
    int p = 1;
    while (p < x)
        p <<= 1;
    return p;
}

bool DemoLargeVideoMemory()
{
    return gGraphicsCaps.videoMemoryMB >= 480.0f;
}

// The map side the rules give a light: the view's longer side (the sun) or the
// light's screen rectangle in pixels (lamps), to a power of two, shifted down
// by the resolution, bounded below and by the caps.
int DemoExpectedSide(LightType type, float rectWidth, float rectHeight, int resolution)
{
    const int shift = 3 - resolution;
    const bool large = DemoLargeVideoMemory();
    int side, minimum, cap;
    if (type == kLightDirectional)
    {
        side = DemoPowerOfTwoAtLeast(static_cast<int>(3.8f * std::max(kDemoWidth, kDemoHeight))) >> shift;
        minimum = 32;
        cap = std::min(gGraphicsCaps.maxRenderTextureSize, large ? 4096 : 2048);
    }
    else if (type == kLightSpot)
    {
        side = DemoPowerOfTwoAtLeast(static_cast<int>(2.0f * std::max(rectWidth * kDemoWidth, rectHeight * kDemoHeight))) >> shift;
        minimum = 16;
        cap = std::min(gGraphicsCaps.maxRenderTextureSize, large ? 2048 : 1024);
    }
    else
    {
        side = DemoPowerOfTwoAtLeast(static_cast<int>(std::max(rectWidth * kDemoWidth, rectHeight * kDemoHeight))) >> shift;
        minimum = 16;
        cap = std::min(gGraphicsCaps.maxCubeMapSize, large ? 1024 : 512);
    }
    return side < minimum ? minimum : std::min(side, cap);
}

// The screen rectangle of a lamp's bounding hull (the cube of its range for a
// point lamp, the pyramid of its cone for a spot) as fractions of the view,
// the part on the screen, when the whole hull lies in front of the camera;
// false otherwise.
bool DemoLampScreenRect(const Camera& camera, const Light& light, float& width, float& height)
{
    const Transform& transform = *QueryTransform(light.GetGameObject());
    const Vector3f position = transform.GetPosition();
    const float range = light.GetRange();
    std::vector<Vector3f> corners;
    if (light.GetType() == kLightPoint)
    {
        for (int i = 0; i < 8; ++i)
            corners.push_back(position + Vector3f(i & 1 ? range : -range, i & 2 ? range : -range, i & 4 ? range : -range));
    }
    else
    {
        const Quaternionf rotation = transform.GetRotation();
        const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
        const Vector3f right = RotateVectorByQuat(rotation, Vector3f(1, 0, 0));
        const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
        const float s = range * std::tan(light.GetSpotAngle() * 0.5f * kDemoPi / 180.0f);
        corners.push_back(position);
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
                corners.push_back(position + forward * range + right * (a * s) + up * (b * s));
    }
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const Vector3f& c : corners)
    {
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = worldToClip.Get(row, 0) * c.x + worldToClip.Get(row, 1) * c.y + worldToClip.Get(row, 2) * c.z + worldToClip.Get(row, 3);
        if (!(clip[3] > camera.GetNear()))
            return false;
        for (int axis = 0; axis < 2; ++axis)
        {
            lo[axis] = std::min(lo[axis], clip[axis] / clip[3]);
            hi[axis] = std::max(hi[axis], clip[axis] / clip[3]);
        }
    }
    // Only the part on the screen counts.
    for (int axis = 0; axis < 2; ++axis)
    {
        lo[axis] = std::max(lo[axis], -1.0f);
        hi[axis] = std::min(hi[axis], 1.0f);
    }
    width = (hi[0] - lo[0]) * 0.5f;
    height = (hi[1] - lo[1]) * 0.5f;
    return true;
}

// Values as grey from black at lowest to white at highest (and above): a
// perspective map's depths crowd near 1, so its range is stretched to be seen.
std::vector<GLRenderPixel> DemoStretchedGrey(const std::vector<float>& values, float lowest, float highest)
{
    std::vector<GLRenderPixel> grey;
    grey.reserve(values.size());
    const float span = highest > lowest ? highest - lowest : 1.0f;
    for (float v : values)
    {
        const int g = ShadowSceneFixture::Byte((v - lowest) / span);
        grey.push_back(GLRenderPixel{g, g, g});
    }
    return grey;
}

// A 2D depth map's depths (rows bottom first) as grey.
std::vector<GLRenderPixel> DemoReadDepthAsGrey(RenderTexture& map, float& lowest, float& highest)
{
    const std::vector<float> depth = GLRenderFixture::ReadDepth(map);
    lowest = INFINITY;
    highest = -INFINITY;
    for (float d : depth)
    {
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    return DemoStretchedGrey(depth, lowest, highest);
}

// A point lamp's six faces (distance over range in red) side by side as grey.
std::vector<GLRenderPixel> DemoReadCubeAsGrey(RenderTexture& map, float& lowest, float& highest)
{
    const int side = map.GetWidth();
    std::vector<float> strip(size_t(side) * 6 * side, -1.0f);
    lowest = INFINITY;
    highest = -INFINITY;
    for (int f = 0; f < 6; ++f)
    {
        const std::vector<float> face = GLRenderFixture::ReadRedFloats(map, f);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const float d = face[size_t(y) * side + x];
                strip[size_t(y) * 6 * side + size_t(f) * side + x] = d;
                lowest = std::min(lowest, d);
                highest = std::max(highest, d);
            }
    }
    // Distances past the range all read as far.
    return DemoStretchedGrey(strip, lowest, std::min(highest, 1.0f));
}

const char* DemoLightName(int type)
{
    return type == kLightDirectional ? "sun" : type == kLightSpot ? "spot" : "point";
}

class ShadowDemonstrationGLTest : public ShadowSceneFixture
{
};
}  // namespace

TEST_P(ShadowDemonstrationGLTest, EveryLightsMapFollowsTheSizingRulesAndIsWrittenOut)
{
    InstallCollectShader();
    Shader* glassShader = LoadShader(ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/LitTransparent.shader"));
    ASSERT_NE(nullptr, glassShader);
    const std::string folder = VezodBuildPath("ShadowDemonstration");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ASSERT_FALSE(error) << folder << ": " << error.message();

    RenderTexture& target = MakeTarget(kDemoWidth, kDemoHeight);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    Vezod::Material& stone = MakeLitMaterial(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), stone);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    const Vector3f cubeA(-3.0f, 1.0f, 2.0f), cubeB(3.0f, 1.0f, 1.5f);
    MakeCube(cubeA, stone);
    MakeCube(cubeB, MakeLitMaterial(ColorRGBAf(0.6f, 0.9f, 1.0f, 1.0f)));
    // The glass draws in the transparent queue after the opaque one, which
    // receives no shadows: its passes take no map from the camera's cache.
    Vezod::Material* glass = Vezod::Material::CreateMaterial(*glassShader, 0);
    Rizuzev::FastPropertyName color;
    color.Init("_Color");
    glass->SetColor(color, ColorRGBAf(0.5f, 0.8f, 1.0f, 0.45f));
    Track(glass->GetInstanceID());
    MeshRenderer& pane = MakeCube(Vector3f(0.5f, 1.2f, 3.5f), *glass);
    QueryTransform(pane.GetGameObject())->SetLocalScale(Vector3f(1.2f, 0.8f, 0.05f));

    const float sunStrength = 0.7f;
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 20, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kDemoPi * 0.75f));
    ShadowSettings soft;
    soft.m_Type = 2;
    soft.m_Strength = sunStrength;
    sun.SetShadowSettings(soft);
    sun.SetIntensity(0.8f);
    sun.Precalc();
    Light& spot = MakeLight(kLightSpot, Vector3f(1.5f, 6.0f, 1.0f), AxisAngleToQuaternion(Vector3f(1, 0, 0), kDemoPi * 0.5f), 9.0f);
    spot.SetSpotAngle(70.0f);
    ShadowSettings hard;
    hard.m_Type = 1;
    hard.m_Strength = 0.8f;
    spot.SetShadowSettings(hard);
    spot.SetIntensity(1.5f);
    spot.Precalc();
    Light& point = MakeLight(kLightPoint, Vector3f(-1.5f, 3.0f, 0.0f), Quaternionf::identity(), 6.0f);
    point.SetShadowSettings(hard);
    point.SetIntensity(1.5f);
    point.Precalc();
    const Light* lights[3] = {&sun, &spot, &point};
    UpdatePass();

    // The floor point whose ray towards the sun meets cube A's centre.
    const Vector3f toSun = -RotateVectorByQuat(QueryTransform(sun.GetGameObject())->GetRotation(), Vector3f(0, 0, 1));
    const Vector3f underA = cubeA - toSun * (cubeA.y / toSun.y);
    // Floor with nothing between it and the sun, and no glass in front of it.
    const Vector3f openFloor(-1.0f, 0.0f, 6.0f);
    const int resolution = 1;
    std::printf("Shadow demonstration, %d x %d, video memory %.0f MB, cascades %s; PNG files in %s\n", kDemoWidth, kDemoHeight,
                gGraphicsCaps.videoMemoryMB, gGraphicsCaps.supportsShadowCascades ? "on" : "off", folder.c_str());
    for (int cascades : {1, 2, 4})
    {
        ShadowQuality quality;
        quality.shadows = 2;
        quality.shadowDistance = 30.0f;
        quality.shadowCascades = cascades;
        quality.shadowResolution = resolution;
        quality.shadowCascade2Split = 0.25f;
        quality.shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
        UseQuality(quality);
        const int count = gGraphicsCaps.supportsShadowCascades ? cascades : 1;
        const std::vector<float> fractions = count == 4 ? std::vector<float>{0.0f, 0.1f, 0.3f, 0.6f, 1.0f}
                                                        : count == 2 ? std::vector<float>{0.0f, 0.25f, 1.0f} : std::vector<float>{0.0f, 1.0f};
        const int frames = 2;
        for (int frame = 0; frame < frames; ++frame)
        {
            ScopedShadowMapLog log;
            const std::vector<GLRenderPixel> picture = Render(camera, target);
            const std::string what = std::to_string(cascades) + " cascades, frame " + std::to_string(frame);
            const bool last = frame == frames - 1;
            const std::string prefix = folder + "/cascades" + std::to_string(cascades) + " ";
            if (last)
            {
                EXPECT_TRUE(WritePNG(prefix + "picture.png", picture, kDemoWidth, kDemoHeight)) << what;
            }
            // Every light drew into a texture of its own, so the dumps read
            // what it drew, not what the pool handed on to the next light.
            std::map<int, int> owners;
            for (const ShadowMapRecord& r : log.records)
            {
                if (!r.fromCache)
                {
                    EXPECT_TRUE(owners.emplace(r.mapInstanceID, r.lightInstanceID).second) << what << ": two lights drew into one texture";
                }
            }

            for (const Light* light : lights)
            {
                const ShadowMapRecord* drawn = nullptr;
                std::vector<const ShadowMapRecord*> hits;
                for (const ShadowMapRecord& r : log.records)
                    if (r.lightInstanceID == light->GetInstanceID())
                    {
                        if (r.fromCache)
                            hits.push_back(&r);
                        else
                        {
                            EXPECT_EQ(nullptr, drawn) << what << ": " << DemoLightName(light->GetType()) << " drawn twice";
                            drawn = &r;
                        }
                    }
                const LightType type = light->GetType();
                const std::string name = DemoLightName(type);
                ASSERT_NE(nullptr, drawn) << what << ": no map for the " << name;
                const ShadowMapRecord& r = *drawn;
                std::string splits;
                for (int i = 0; i <= r.cascadeCount; ++i)
                    splits += (i ? " " : "") + std::to_string(r.splitDistances[i]);
                std::printf("  %d cascades, frame %d, %-5s map %4d x %4d, format %2d, %d cascade(s), splits %s, tiles %d x %d, parts %d, cache hits %zu\n",
                            cascades, frame, name.c_str(), r.width, r.height, r.format, r.cascadeCount, splits.c_str(), r.tilesX, r.tilesY,
                            r.drawnParts, hits.size());

                // Size and format from the rules.
                int side;
                if (type == kLightDirectional)
                    side = DemoExpectedSide(type, 1.0f, 1.0f, resolution);
                else
                {
                    float rectWidth = 0.0f, rectHeight = 0.0f;
                    ASSERT_TRUE(DemoLampScreenRect(camera, *light, rectWidth, rectHeight)) << what << ": the " << name << "'s hull reaches behind the camera";
                    side = DemoExpectedSide(type, rectWidth, rectHeight, resolution);
                }
                EXPECT_EQ(side, r.width) << what << ", " << name;
                EXPECT_EQ(type == kLightDirectional && count == 2 ? side / 2 : side, r.height) << what << ", " << name;
                if (type == kLightPoint)
                {
                    int expectedFormat = -1;
                    for (int f : {kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf})
                        if (expectedFormat < 0 && gGraphicsCaps.supportsRenderTextureFormat[f])
                            expectedFormat = f;
                    EXPECT_EQ(expectedFormat, r.format) << what << ", " << name;
                }
                else
                {
                    EXPECT_EQ(gGraphicsCaps.hasNativeShadowMap ? kRTFormatShadowMap : kRTFormatDepth, r.format) << what << ", " << name;
                }
                EXPECT_GT(r.drawnParts, 0) << what << ", " << name;

                // Splits and tiles: cascades share the sun's distance; a lamp has one.
                const int lightCascades = type == kLightDirectional ? count : 1;
                ASSERT_EQ(lightCascades, r.cascadeCount) << what << ", " << name;
                const float nearClip = camera.GetNear();
                const std::vector<float> lampFractions{0.0f, 1.0f};
                const std::vector<float>& f = type == kLightDirectional ? fractions : lampFractions;
                for (int i = 0; i <= lightCascades; ++i)
                    EXPECT_NEAR(nearClip + f[i] * (quality.shadowDistance - nearClip), r.splitDistances[i], 1e-4f)
                        << what << ", " << name << " split " << i;
                for (int i = lightCascades + 1; i <= 4; ++i)
                    EXPECT_NEAR(r.splitDistances[i - 1] * 1.01f, r.splitDistances[i], 1e-3f) << what << ", " << name << " split " << i;
                EXPECT_EQ(lightCascades == 1 ? 1 : 2, r.tilesX) << what << ", " << name;
                EXPECT_EQ(lightCascades == 4 ? 2 : 1, r.tilesY) << what << ", " << name;

                // Only the opaque queue receives shadows: the glass's passes
                // take no map from the cache.
                EXPECT_TRUE(hits.empty()) << what << ", " << name << " cache hits";

                if (!last)
                    continue;
                // The maps as the frame left them: pooled textures stay until the pool collects them.
                RenderTexture* map = static_cast<RenderTexture*>(Object::IDToPointer(r.mapInstanceID));
                ASSERT_NE(nullptr, map) << what << ", " << name;
                EXPECT_STREQ("Shadowmap", map->GetName());
                float lowest = 0.0f, highest = 0.0f;
                const std::string file = prefix + name + " Shadowmap.png";
                const std::vector<GLRenderPixel> grey =
                    type == kLightPoint ? DemoReadCubeAsGrey(*map, lowest, highest) : DemoReadDepthAsGrey(*map, lowest, highest);
                EXPECT_TRUE(WritePNG(file, grey, map->GetWidth() * (type == kLightPoint ? 6 : 1), map->GetHeight())) << file;
                std::printf("    %s written, values %.4f to %.4f\n", file.c_str(), lowest, highest);
                // Values read back and not one value all over: the casters
                // were drawn into the map (a lamp's nearest within its range).
                EXPECT_GE(lowest, 0.0f) << what << ", " << name;
                EXPECT_LT(lowest, 1.0f) << what << ", " << name;
                EXPECT_GT(highest - lowest, 0.01f) << what << ", " << name;
                if (type != kLightDirectional)
                    continue;
                RenderTexture* mask = static_cast<RenderTexture*>(Object::IDToPointer(r.maskInstanceID));
                ASSERT_NE(nullptr, mask) << what;
                EXPECT_STREQ("Screenspace ShadowMap", mask->GetName());
                ASSERT_EQ(kDemoWidth, mask->GetWidth());
                ASSERT_EQ(kDemoHeight, mask->GetHeight());
                const std::vector<GLRenderPixel> maskPixels = ReadBack(*mask);
                EXPECT_TRUE(WritePNG(prefix + "sun Screenspace ShadowMap.png", maskPixels, kDemoWidth, kDemoHeight));
                // The mask holds the light's share: all of it on the open
                // floor, 1 - strength in the umbra under the cube.
                EXPECT_NEAR(255, At(maskPixels, camera, kDemoWidth, kDemoHeight, openFloor).r, 2) << what;
                EXPECT_NEAR(Byte(1.0 - sunStrength), At(maskPixels, camera, kDemoWidth, kDemoHeight, underA).r, 3) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ShadowDemonstrationGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
