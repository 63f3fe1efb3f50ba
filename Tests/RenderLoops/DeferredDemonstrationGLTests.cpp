// The deferred paths' demonstration: a scene like the demo's (a floor, cubes
// on several layers, one of them on layer 5, one beyond the shadow distance)
// seen by a deferred shading camera and a light pre-pass camera at 320 x 240,
// lit by a sun, 16 point lights and 4 spot lights, one of the point lights
// leaving out layer 5, with two reflection probes; one frame per device and
// HDR setting. Each camera's image goes to a PNG in the build folder, and the
// dump switch writes its G-buffers (or normals buffer), its stencil and its
// light buffer beside it. Held against:
// - the stencil bit rules at the cubes' and the floor's pixels, and over the
//   whole image (no volume tag left, the lighting-layer bit only on layer 5);
// - the light buffer at those pixels against our light shaders' formula
//   evaluated here from the scene's own numbers, the layer-5 cube without the
//   light that leaves it out (which would light it clearly);
// - HDR as the devices allow it: the light pre-pass has it on both, deferred
//   shading only where render targets of one set may differ in bit depth (the
//   core device), the legacy device drawing that camera without HDR.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/Textures/ImageFiles/ImageFileEncoding.h"
#include "Tests/RenderLoops/Support/DeferredSceneFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int kWidth = 320;
const int kHeight = 240;
const int kLayer5 = 5;

struct DemoBox
{
    const char* name;
    Vector3f position;
    Vector3f scale;
    // Multiples of 1/255, so the G-buffer keeps them exactly.
    ColorRGBAf albedo;
    int layer;
};

const DemoBox kBoxes[] = {
    {"floor", Vector3f(0, -0.1f, 4), Vector3f(16, 0.2f, 16), ColorRGBAf(0.6f, 0.6f, 0.6f, 1), 0},
    {"left", Vector3f(-4, 0.6f, 2), Vector3f(1.2f, 1.2f, 1.2f), ColorRGBAf(0.8f, 0.4f, 0.2f, 1), 0},
    {"middle left", Vector3f(-1.5f, 0.6f, 0), Vector3f(1.2f, 1.2f, 1.2f), ColorRGBAf(0.4f, 0.8f, 0.6f, 1), 1},
    {"layer 5", Vector3f(1.5f, 0.6f, 0), Vector3f(1.2f, 1.2f, 1.2f), ColorRGBAf(0.6f, 0.6f, 0.8f, 1), kLayer5},
    {"right", Vector3f(4, 0.6f, 2), Vector3f(1.2f, 1.2f, 1.2f), ColorRGBAf(0.8f, 0.8f, 0.4f, 1), 8},
    {"far", Vector3f(0, 0.6f, 16), Vector3f(1.2f, 1.2f, 1.2f), ColorRGBAf(0.8f, 0.8f, 0.8f, 1), 2},
};
const float kShadowDistance = 20.0f;

struct DemoLight
{
    LightType type;
    Vector3f position;
    Vector3f forward;
    ColorRGBAf color;
    float intensity;
    float range;
    float spotAngle;
    uint32_t cullingMask;
};

// The sun, 16 point lights (the first one leaves out layer 5) and 4 spots.
std::vector<DemoLight> DemoLights()
{
    std::vector<DemoLight> lights;
    lights.push_back({kLightDirectional, Vector3f(0, 10, -10), Vector3f(0.4f, -1, 0.5f), ColorRGBAf(1, 0.95f, 0.85f, 1), 0.5f, 10, 30, ~0u});
    lights.push_back({kLightPoint, Vector3f(0, 2.5f, 0), Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1), 1.0f, 10, 30, ~(1u << kLayer5)});
    const ColorRGBAf colors[] = {ColorRGBAf(1, 0.3f, 0.2f, 1), ColorRGBAf(0.2f, 1, 0.3f, 1), ColorRGBAf(0.3f, 0.4f, 1, 1),
                                 ColorRGBAf(1, 0.9f, 0.3f, 1), ColorRGBAf(0.8f, 0.3f, 1, 1)};
    int i = 0;
    for (float z : {-2.0f, 4.0f, 9.0f})
        for (float x : {-6.0f, -3.0f, 0.0f, 3.0f, 6.0f})
        {
            lights.push_back({kLightPoint, Vector3f(x, 1.0f, z), Vector3f(0, 0, 1), colors[i % 5], 0.8f, 3.5f, 30, ~0u});
            ++i;
        }
    lights.push_back({kLightSpot, Vector3f(-4, 4.5f, 2), Vector3f(0, -1, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 7, 40, ~0u});
    lights.push_back({kLightSpot, Vector3f(4, 4.5f, 2), Vector3f(0, -1, 0), ColorRGBAf(1, 0.8f, 0.6f, 1), 1.0f, 7, 40, ~0u});
    lights.push_back({kLightSpot, Vector3f(0, 4, 6), Vector3f(0, -1, 0.2f), ColorRGBAf(0.6f, 0.8f, 1, 1), 1.2f, 8, 50, ~0u});
    lights.push_back({kLightSpot, Vector3f(-2, 3, -3), Vector3f(0.5f, -2.4f, 3), ColorRGBAf(1, 0.6f, 0.6f, 1), 1.0f, 6, 35, ~0u});
    return lights;
}

// A point on a top face (or the floor), lit from above.
struct Probe
{
    const char* name;
    int box;
    Vector3f point;
};
const Probe kProbes[] = {
    {"left top", 1, Vector3f(-4, 1.2f, 2)},       {"middle left top", 2, Vector3f(-1.5f, 1.2f, 0)}, {"layer 5 top", 3, Vector3f(1.5f, 1.2f, 0)},
    {"right top", 4, Vector3f(4, 1.2f, 2)},       {"far top", 5, Vector3f(0, 1.2f, 16)},            {"floor front", 0, Vector3f(2.5f, 0, -1.5f)},
    {"floor middle", 0, Vector3f(-2.2f, 0, 5.5f)},
};

// Our light shaders' light at a surface point with an upward normal: colour x
// intensity x N.L x max(0, 1 - q) / (1 + 25 q), q the squared distance over
// the squared range; spot lights only inside their pyramid (the stencil-
// tagged volume, with a white cookie). Lights whose culling mask
// leaves out the layer add nothing. lit counts the lights that add anything;
// nearEdge is set when a spot's pyramid passes too close to decide.
struct Evaluated
{
    double light[3] = {0, 0, 0};
    int lit = 0;
    bool nearEdge = false;
};

Evaluated EvaluateLights(const std::vector<DemoLight>& lights, const Vector3f& point, int layer)
{
    Evaluated result;
    const Vector3f n(0, 1, 0);
    for (const DemoLight& light : lights)
    {
        if ((light.cullingMask & (1u << layer)) == 0)
            continue;
        double term = 0.0;
        if (light.type == kLightDirectional)
            term = std::max(0.0f, Dot(n, -Normalize(light.forward)));
        else
        {
            const Vector3f toLight = light.position - point;
            const double q = double(SqrMagnitude(toLight)) / (double(light.range) * light.range);
            term = std::max(0.0, 1.0 - q) / (1.0 + 25.0 * q) * std::max(0.0f, Dot(n, Normalize(toLight)));
            if (light.type == kLightSpot && term > 0.0)
            {
                const Quaternionf rotation = DeferredSceneGLTest::LookRotation(light.forward);
                const Vector3f d = point - light.position;
                const double z = Dot(d, RotateVectorByQuat(rotation, Vector3f(0, 0, 1)));
                const double x = Dot(d, RotateVectorByQuat(rotation, Vector3f(1, 0, 0)));
                const double y = Dot(d, RotateVectorByQuat(rotation, Vector3f(0, 1, 0)));
                const double half = z * std::tan(light.spotAngle * 0.5 * M_PI / 180.0);
                const double margin = z > 0.0 ? (half - std::max(std::fabs(x), std::fabs(y))) / half : -1.0;
                result.nearEdge |= std::fabs(margin) < 0.03;
                if (margin <= 0.0)
                    term = 0.0;
            }
        }
        if (term <= 0.0)
            continue;
        ++result.lit;
        const double c[3] = {light.color.r, light.color.g, light.color.b};
        for (int k = 0; k < 3; ++k)
            result.light[k] += c[k] * light.intensity * term;
    }
    return result;
}

// What one camera's dump held.
struct DemoDump
{
    bool seen = false;
    std::vector<std::vector<uint8_t>> buffers;  // G-buffers 0-3, or the normals buffer
    std::vector<uint8_t> stencil;
    std::vector<float> light;
    int lightWidth = 0, lightHeight = 0;
    RenderTextureFormat lightFormat = kRTFormatARGB32;
};
DemoDump s_Dumps[4];

void RecordDemoDump(const DeferredBuffersDump& buffers)
{
    DemoDump& dump = s_Dumps[buffers.path];
    dump.seen = true;
    dump.buffers.clear();
    if (buffers.path == kRenderPathDeferred)
    {
        for (RenderTexture* gbuffer : buffers.gbuffer)
            if (gbuffer != nullptr)
                dump.buffers.push_back(DeferredSceneGLTest::ReadRGBA8(*gbuffer));
    }
    else if (buffers.normalsSpec != nullptr)
        dump.buffers.push_back(DeferredSceneGLTest::ReadRGBA8(*buffers.normalsSpec));
    dump.stencil = DeferredSceneGLTest::ReadStencil(*buffers.cameraTarget);
    if (buffers.lightBuffer != nullptr)
    {
        dump.light = GLRenderFixture::ReadColorFloats(*buffers.lightBuffer);
        dump.lightWidth = buffers.lightBuffer->GetWidth();
        dump.lightHeight = buffers.lightBuffer->GetHeight();
        dump.lightFormat = buffers.lightBuffer->GetColorFormat();
    }
}

bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    dynamic_array<uint8_t> encoded(kMemTempAlloc);
    if (rgba.size() != size_t(width) * height * 4 ||
        !ConvertBufferToPNGBuffer(rgba.data(), width, height, width * 4, kTexFormatRGBA32, &encoded, WriteToBufferFunc))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size()));
    return bool(out);
}

std::vector<uint8_t> StencilImage(const std::vector<uint8_t>& stencil)
{
    std::vector<uint8_t> rgba;
    for (uint8_t value : stencil)
        rgba.insert(rgba.end(), {value, value, value, 255});
    return rgba;
}

std::vector<uint8_t> ClampedImage(const std::vector<float>& values)
{
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < values.size(); ++i)
        rgba.push_back(i % 4 == 3 ? 255 : uint8_t(std::lround(std::min(1.0f, std::max(0.0f, values[i])) * 255.0f)));
    return rgba;
}

class DeferredDemonstrationGLTest : public DeferredSceneGLTest
{
protected:
    void MakeScene(RenderTexture& deferredTarget, RenderTexture& prePassTarget, bool hdr, Camera*& deferred, Camera*& prePass)
    {
        UseQuality(kShadowDistance);
        for (const DemoBox& box : kBoxes)
            MakeBox(box.position, box.scale, MakeLitMaterial(box.albedo), box.layer);
        for (const DemoLight& light : DemoLights())
        {
            Light& made = MakeLight(light.type, light.position, LookRotation(light.forward), light.color, light.intensity, light.range);
            made.SetSpotAngle(light.spotAngle);
            made.SetCullingMask(light.cullingMask);
            // A white cookie: each spot is bounded by its pyramid alone.
            if (light.type == kLightSpot)
                made.SetCookie(&WhiteTexture());
            made.AwakeFromLoad(kDefaultAwakeFromLoad);
        }
        // Our lit shader writes no specular colour, so the probes add nothing
        // to the light; their boxes still go through the stencil tags.
        for (const Vector3f& position : {Vector3f(-3, 1.5f, 1), Vector3f(3, 1.5f, 4)})
        {
            Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
            QueryTransform(gameObject)->SetPosition(position);
            std::string error;
            Vezod::Component* component = AddComponent(gameObject, kReflectionProbeClassID, nullptr, &error);
            ASSERT_NE(nullptr, component) << error;
            static_cast<ReflectionProbe*>(component)->m_BoxSize = Vector3f(7, 4, 7);
        }
        deferred = &MakeViewCamera(Vector3f(0, 6, -12), Vector3f(0, 0, 2), kRenderPathDeferred, deferredTarget);
        prePass = &MakeViewCamera(Vector3f(0, 6, -12), Vector3f(0, 0, 2), kRenderPathPrePass, prePassTarget);
        for (Camera* camera : {deferred, prePass})
        {
            camera->SetFar(60.0f);
            camera->SetHDR(hdr);
        }
    }

    // The pixel a ray through whose centre meets the probe's face, and that
    // meeting point.
    static bool ProbePixel(Camera& camera, const Probe& probe, int& x, int& y, Vector3f& point)
    {
        const Vector3f screen = camera.WorldToScreenPoint(probe.point);
        x = int(screen.x);
        y = int(screen.y);
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return false;
        const Ray ray = camera.ScreenPointToRay(Vector2f(x + 0.5f, y + 0.5f));
        const float t = (probe.point.y - ray.GetOrigin().y) / ray.GetDirection().y;
        point = ray.GetPoint(t);
        const DemoBox& box = kBoxes[probe.box];
        return std::fabs(point.x - box.position.x) < box.scale.x * 0.45f && std::fabs(point.z - box.position.z) < box.scale.z * 0.45f;
    }

    static std::string OutputPath(const std::string& name)
    {
        const std::string folder = VEZOD_DEFERRED_DEMO_FOLDER;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        return folder + "/" + name + ".png";
    }

    void WriteOutputs(const std::string& prefix, int path, RenderTexture& target)
    {
        const DemoDump& dump = s_Dumps[path];
        EXPECT_TRUE(WritePNG(OutputPath(prefix + "-image"), ReadRGBA8(target), kWidth, kHeight));
        for (size_t i = 0; i < dump.buffers.size(); ++i)
        {
            const std::string name = path == kRenderPathDeferred ? "gbuffer" + std::to_string(i) : std::string("normalsspec");
            EXPECT_TRUE(WritePNG(OutputPath(prefix + "-" + name), dump.buffers[i], kWidth, kHeight)) << name;
        }
        EXPECT_TRUE(WritePNG(OutputPath(prefix + "-stencil"), StencilImage(dump.stencil), kWidth, kHeight));
        EXPECT_TRUE(WritePNG(OutputPath(prefix + "-lightbuffer"), ClampedImage(dump.light), dump.lightWidth, dump.lightHeight));
    }

    // The stencil of one camera's frame against the G-buffer and base pass
    // bits: 128 covered, 64 no lightmap and no probes (every object here),
    // 32 beyond the shadow distance (the far cube only), lighting layer k at
    // bit 3 - k (layer 5 is the only lighting layer: bit 3); bit 4, the
    // volumes' tag, cleared again by every light and probe.
    void CheckStencil(Camera& camera, const std::vector<uint8_t>& stencil)
    {
        ASSERT_EQ(size_t(kWidth) * kHeight, stencil.size());
        for (const Probe& probe : kProbes)
        {
            int x = 0, y = 0;
            Vector3f point;
            ASSERT_TRUE(ProbePixel(camera, probe, x, y, point)) << probe.name;
            const DemoBox& box = kBoxes[probe.box];
            const int expected = 128 | 64 | (std::string(box.name) == "far" ? 32 : 0) | (box.layer == kLayer5 ? 8 : 0);
            EXPECT_EQ(expected, stencil[size_t(y) * kWidth + x]) << probe.name;
        }
        // The layer-5 cube's screen rectangle, from its corners.
        const DemoBox& layer5 = kBoxes[3];
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f offset((corner & 1 ? 0.5f : -0.5f) * layer5.scale.x, (corner & 2 ? 0.5f : -0.5f) * layer5.scale.y,
                                  (corner & 4 ? 0.5f : -0.5f) * layer5.scale.z);
            const Vector3f screen = camera.WorldToScreenPoint(layer5.position + offset);
            minX = std::min(minX, screen.x), maxX = std::max(maxX, screen.x);
            minY = std::min(minY, screen.y), maxY = std::max(maxY, screen.y);
        }
        int background = 0, layerBitInside = 0, layerBitOutside = 0, tagged = 0, otherBits = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const int value = stencil[size_t(y) * kWidth + x];
                if (value == 0)
                {
                    ++background;
                    continue;
                }
                otherBits += (value & 128) == 0 || (value & 64) == 0 || (value & 7) != 0 ? 1 : 0;
                tagged += (value & kStencilLightTag) != 0 ? 1 : 0;
                if (value & 8)
                {
                    const bool inside = x >= minX - 1 && x <= maxX + 1 && y >= minY - 1 && y <= maxY + 1;
                    ++(inside ? layerBitInside : layerBitOutside);
                }
            }
        EXPECT_GT(background, 0) << "the sky above the floor";
        EXPECT_EQ(0, otherBits);
        EXPECT_EQ(0, tagged);
        EXPECT_GT(layerBitInside, 200);
        EXPECT_EQ(0, layerBitOutside);
    }

    // The light buffer at the probes against the formula. Without HDR every
    // light multiplies exp2(-light) into the buffer, each rounding to the
    // buffer's steps; with HDR the lights add in half floats. Deferred
    // shading weighs each light by the G-buffer's albedo, the pre-pass keeps
    // the light alone.
    void CheckLightBuffer(Camera& camera, int path, bool hdr, const DemoDump& dump)
    {
        ASSERT_EQ(size_t(kWidth) * kHeight * 4, dump.light.size());
        const std::vector<DemoLight> lights = DemoLights();
        const double steps = dump.lightFormat == kRTFormatARGB2101010 ? 1023.0 : 255.0;
        for (const Probe& probe : kProbes)
        {
            int x = 0, y = 0;
            Vector3f point;
            ASSERT_TRUE(ProbePixel(camera, probe, x, y, point)) << probe.name;
            const DemoBox& box = kBoxes[probe.box];
            const Evaluated lit = EvaluateLights(lights, point, box.layer);
            ASSERT_FALSE(lit.nearEdge) << probe.name << ": a spot's pyramid passes too close to this point";
            const double albedo[3] = {box.albedo.r, box.albedo.g, box.albedo.b};
            const float* value = &dump.light[(size_t(y) * kWidth + x) * 4];
            for (int k = 0; k < 3; ++k)
            {
                const double light = (path == kRenderPathDeferred ? albedo[k] : 1.0) * lit.light[k];
                const double expected = hdr ? light : std::exp2(-light);
                const double tolerance = hdr ? 0.004 + 0.004 * light : (lit.lit + 1) * 0.5 / steps + 0.004;
                EXPECT_NEAR(expected, value[k], tolerance) << probe.name << ", channel " << k << ", " << lit.lit << " lights";
            }
        }
        // The light that leaves out layer 5 would light the layer-5 cube's
        // top clearly: the buffer above matched the light without it.
        int x = 0, y = 0;
        Vector3f point;
        ASSERT_TRUE(ProbePixel(camera, kProbes[2], x, y, point));
        std::vector<DemoLight> all = lights;
        for (DemoLight& light : all)
            light.cullingMask = ~0u;
        const double without = EvaluateLights(lights, point, kLayer5).light[0];
        const double with = EvaluateLights(all, point, kLayer5).light[0];
        EXPECT_GT(with - without, 0.3);
    }
};

TEST_P(DeferredDemonstrationGLTest, TheDemoSceneThroughBothDeferredPaths)
{
    const bool core = GetParam() == kGfxRendererOpenGLCore;
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "HDR" : "LDR");
        RenderTexture& deferredTarget = MakeTarget(kWidth, kHeight);
        RenderTexture& prePassTarget = MakeTarget(kWidth, kHeight);
        Camera* deferred = nullptr;
        Camera* prePass = nullptr;
        MakeScene(deferredTarget, prePassTarget, hdr, deferred, prePass);
        if (HasFatalFailure())
            return;
        for (DemoDump& dump : s_Dumps)
            dump = DemoDump();
        g_DeferredBuffersDump = &RecordDemoDump;
        static int s_TagDraws = 0;
        s_TagDraws = 0;
        g_DeferredLightDrawObserver = [](bool tagPass, bool begin) { s_TagDraws += tagPass && begin ? 1 : 0; };
        {
            LogCapture log;
            RenderFrame();
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        }
        g_DeferredLightDrawObserver = nullptr;
        g_DeferredBuffersDump = nullptr;
        ASSERT_TRUE(s_Dumps[kRenderPathDeferred].seen);
        ASSERT_TRUE(s_Dumps[kRenderPathPrePass].seen);
        EXPECT_GT(s_TagDraws, 0) << "local lights inside the view are tagged";

        // Deferred shading needs render targets of mixed bit depths for HDR.
        EXPECT_EQ(hdr && gGraphicsCaps.hasMixedBitDepthMRTs, deferred->GetUsingHDR());
        EXPECT_EQ(core, gGraphicsCaps.hasMixedBitDepthMRTs);
        EXPECT_EQ(hdr, prePass->GetUsingHDR());
        const std::vector<std::string> warnings = deferred->GetHDRWarnings();
        EXPECT_EQ(!core, !warnings.empty() && warnings.back().find("requires mixed bit depth MRTs") != std::string::npos);

        EXPECT_EQ(4u, s_Dumps[kRenderPathDeferred].buffers.size());
        EXPECT_EQ(1u, s_Dumps[kRenderPathPrePass].buffers.size());
        const std::string device = core ? "GLCore" : "LegacyGL";
        const std::string suffix = hdr ? "-hdr-on" : "-hdr-off";
        WriteOutputs(device + "-deferred" + suffix, kRenderPathDeferred, deferredTarget);
        WriteOutputs(device + "-prepass" + suffix, kRenderPathPrePass, prePassTarget);
        {
            SCOPED_TRACE("deferred shading");
            CheckStencil(*deferred, s_Dumps[kRenderPathDeferred].stencil);
            CheckLightBuffer(*deferred, kRenderPathDeferred, deferred->GetUsingHDR(), s_Dumps[kRenderPathDeferred]);
        }
        {
            SCOPED_TRACE("light pre-pass");
            CheckStencil(*prePass, s_Dumps[kRenderPathPrePass].stencil);
            CheckLightBuffer(*prePass, kRenderPathPrePass, prePass->GetUsingHDR(), s_Dumps[kRenderPathPrePass]);
        }
        // The scene reached each camera's own target: what the stencil marks
        // as drawn is lit there, and nothing else is.
        for (int path : {kRenderPathDeferred, kRenderPathPrePass})
        {
            const std::vector<uint8_t>& stencil = s_Dumps[path].stencil;
            const std::vector<DeferredRgb> image = ToDeferredRgb(ReadRGBA8(path == kRenderPathDeferred ? deferredTarget : prePassTarget));
            ASSERT_EQ(stencil.size(), image.size());
            int covered = 0, coveredLit = 0, uncoveredLit = 0;
            for (size_t i = 0; i < image.size(); ++i)
            {
                const bool lit = image[i].r + image[i].g + image[i].b > 30;
                covered += (stencil[i] & 128) != 0 ? 1 : 0;
                coveredLit += (stencil[i] & 128) != 0 && lit ? 1 : 0;
                uncoveredLit += (stencil[i] & 128) == 0 && lit ? 1 : 0;
            }
            EXPECT_GT(covered, kWidth * kHeight / 4) << path;
            EXPECT_GT(coveredLit, covered * 9 / 10) << path;
            EXPECT_EQ(0, uncoveredLit) << path;
        }
        ClearScene();
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DeferredDemonstrationGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
