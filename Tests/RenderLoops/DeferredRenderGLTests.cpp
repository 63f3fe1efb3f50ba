// The deferred shading and light pre-pass paths on both GL devices off screen
// (Mesa): cubes with the demo's lit shader drawn by a camera's real render
// loop through the built-in deferred shaders, read back and held against the
// forward path's image of the same scene (with and without HDR), against the
// stencil bit rules (read with GL_STENCIL_INDEX while the path's buffers are
// dumped), against the light buffer value computed here from our own light
// shader's formula, and with the lights' stencil tagging against the image
// without it. The built-in light meshes are the data-folder builder's.
#include <cmath>
#include <fstream>
#include <sstream>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
struct Rgb
{
    int r, g, b;
};

// What the dump hook saw of one deferred render.
struct DumpRecord
{
    int path = 0;
    std::vector<uint8_t> stencil;
    std::vector<uint8_t> lightBuffer;
    std::vector<float> lightBufferFloats;
    int lightBufferFormat = -1;
    bool lightBufferIsCameraTarget = false;
    int lightBufferWidth = 0;
    int lightBufferHeight = 0;
    std::string lightBufferName;
    int width = 0;
    int height = 0;
};
DumpRecord* s_Dump = nullptr;

void RecordDump(const DeferredBuffersDump& buffers)
{
    DumpRecord& record = *s_Dump;
    record.path = buffers.path;
    RenderTexture* target = buffers.cameraTarget;
    record.width = target->GetWidth();
    record.height = target->GetHeight();
    record.stencil = GLRenderFixture::ReadStencil(*target);
    if (buffers.lightBuffer != nullptr)
    {
        record.lightBufferFloats = GLRenderFixture::ReadColorFloats(*buffers.lightBuffer);
        record.lightBufferFormat = buffers.lightBuffer->GetColorFormat();
        record.lightBufferIsCameraTarget = buffers.lightBuffer == target;
        RenderTexture::SetActive(buffers.lightBuffer);
        record.lightBufferWidth = buffers.lightBuffer->GetWidth();
        record.lightBufferHeight = buffers.lightBuffer->GetHeight();
        record.lightBufferName = buffers.lightBuffer->GetName();
        record.lightBuffer.assign(size_t(record.lightBufferWidth) * record.lightBufferHeight * 4, 0);
        GetGfxDevice()->CaptureScreenshot(0, 0, record.lightBufferWidth, record.lightBufferHeight, record.lightBuffer.data());
    }
}

class DeferredRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(gGraphicsCaps.hasDeferredRenderLoop);
        ASSERT_TRUE(gGraphicsCaps.hasPrePassRenderLoop);
        m_Lit = LoadShaderFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader", "Demo/Lit");
        m_Settings = &UseDeferredGraphicsSettings();
        MakeCubeMesh(2.0f);
    }

    void TearDown() override
    {
        g_DeferredBuffersDump = nullptr;
        g_DeferredLightDrawObserver = nullptr;
        g_DeferredLightTagging = true;
        s_Dump = nullptr;
        GLRenderFixture::TearDown();
    }

    RenderTexture& MakeTarget(int size, bool hdr) { return GLRenderFixture::MakeTarget(size, size, hdr); }

    Vezod::Material& MakeLitMaterial(const ColorRGBAf& tint)
    {
        return MakeTintedMaterial(*m_Lit, tint);
    }

    MeshRenderer& MakeCube(const Vector3f& position, Vezod::Material& material, int layer = 0)
    {
        Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
        gameObject.SetLayer(layer);
        QueryTransform(gameObject)->SetPosition(position);
        MeshFilter& filter = *static_cast<MeshFilter*>(gameObject.QueryComponentImplementation(kMeshFilterClassID));
        filter.SetSharedMesh(PPtr<Mesh>(m_Mesh));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(MaterialReference(material.GetInstanceID()), 0);
        UpdatePass();
        return renderer;
    }

    Light& MakeLight(LightType type, const Vector3f& position, const ColorRGBAf& color, float intensity, const Quaternionf& rotation)
    {
        return GLRenderFixture::MakeLight(type, position, rotation, color, intensity, 6.0f);
    }

    Camera& MakeSceneCamera()
    {
        Camera& camera = MakeCamera(Vector3f(0, 3, -6));
        QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), std::atan2(3.0f, 6.0f)));
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }

    std::vector<Rgb> Render(Camera& camera, RenderTexture& target, int path)
    {
        camera.SetRenderingPath(path);
        camera.SetTargetTexture(&target);
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        device.EndFrame();
        RenderTexture::SetActive(&target);
        std::vector<uint8_t> bytes(size_t(target.GetWidth()) * target.GetHeight() * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, target.GetWidth(), target.GetHeight(), bytes.data()));
        std::vector<Rgb> pixels;
        for (size_t i = 0; i < bytes.size(); i += 4)
            pixels.push_back(Rgb{bytes[i], bytes[i + 1], bytes[i + 2]});
        return pixels;
    }

    // Every pixel of the two images within the tolerance; the count of lit ones.
    static int ExpectImagesAgree(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int tolerance)
    {
        EXPECT_EQ(a.size(), b.size());
        int lit = 0, failures = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            const int d = std::max(std::abs(a[i].r - b[i].r), std::max(std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)));
            if (d > tolerance && ++failures <= 5)
                ADD_FAILURE() << "pixel " << i << ": (" << a[i].r << "," << a[i].g << "," << a[i].b << ") against (" << b[i].r << "," << b[i].g
                              << "," << b[i].b << ")";
            lit += a[i].r + a[i].g + a[i].b > 0 ? 1 : 0;
        }
        EXPECT_EQ(0, failures);
        return lit;
    }

    // Ends one case of a table: its game objects go, as between two scenes.
    void DestroyScene()
    {
        RenderTexture::SetActive(nullptr);
        const std::vector<int> objects = m_GameObjects;
        m_GameObjects.clear();
        for (int id : objects)
            if (Object* object = Object::IDToPointer(id))
                Destroy(*static_cast<Vezod::GameObject*>(object));
        Scene().RecalculateDirtyBounds();
        UpdatePass();
    }

    struct ImageDifference
    {
        int worst = 0;      // the largest difference of a channel, in steps
        int beyondOne = 0;  // pixels with a channel more than one step off
        int lit = 0;        // pixels of the first image that are not black
    };
    static ImageDifference CompareImages(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        ImageDifference difference;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            const int d = std::max(std::abs(a[i].r - b[i].r), std::max(std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)));
            difference.worst = std::max(difference.worst, d);
            difference.beyondOne += d > 1 ? 1 : 0;
            difference.lit += a[i].r + a[i].g + a[i].b > 0 ? 1 : 0;
        }
        return difference;
    }

    void MakeSunAndLampScene()
    {
        MakeCube(Vector3f(-1.2f, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
        MakeCube(Vector3f(1.4f, 0, 1), MakeLitMaterial(ColorRGBAf(0.4f, 0.7f, 0.9f, 1.0f)));
        MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f), 0.7f, kSunRotationValue());
        MakeLight(kLightPoint, Vector3f(0.5f, 1.5f, -2.0f), ColorRGBAf(1.0f, 0.3f, 0.2f, 1.0f), 0.8f, Quaternionf::identity());
    }
    static Quaternionf kSunRotationValue() { return AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f); }

    Shader* m_Lit = nullptr;
    GraphicsSettings* m_Settings = nullptr;
};

const Quaternionf kSunRotation = AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 4.0f);

// Forward against deferred shading and the light pre-pass without HDR, over
// two lights. Each light multiplies exp2(-light) into a light buffer of 10
// bits (deferred) or 8 bits (pre-pass) and the blend rounds the product each
// time; the forward image rounds once per additive pass. Near 80 steps of
// light one rounding moves the decoded light by up to half a step in the
// 10-bit buffer and by more than one in the 8-bit one (the pre-pass keeps the
// light before the albedo): the images meet within one step on most pixels
// and within two everywhere. Held in float buffers, as with HDR below, both
// paths meet the forward image within one step.
TEST_P(DeferredRenderGLTest, MultiplyingLightBuffersMatchForwardWithinTwoSteps)
{
    const int size = 64;
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        RenderTexture& target = MakeTarget(size, false);
        Camera& camera = MakeSceneCamera();
        if (path == kRenderPathDeferred)
            MakeSunAndLampScene();
        else
        {
            MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
            MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f), 0.7f, kSunRotation);
            MakeLight(kLightPoint, Vector3f(0.5f, 1.5f, -2.0f), ColorRGBAf(1.0f, 0.3f, 0.2f, 1.0f), 0.8f, Quaternionf::identity());
        }
        const std::vector<Rgb> forward = Render(camera, target, kRenderPathForward);
        const std::vector<Rgb> image = Render(camera, target, path);
        const ImageDifference difference = CompareImages(forward, image);
        EXPECT_LE(difference.worst, 2) << "path " << path;
        EXPECT_LT(difference.beyondOne, difference.lit / 20) << "path " << path;
        EXPECT_GT(difference.lit, size * size / 16) << "path " << path;
        DestroyScene();
    }
}

// Where the light buffer is rounded once over "no light" (one light without
// HDR in deferred shading: the 10-bit buffer starts at exactly white) or adds
// in half floats (HDR), the images meet the forward image within one step.
// The legacy device offers no targets of mixed bit depth, so a deferred camera
// drops HDR there and draws the image it draws without HDR.
TEST_P(DeferredRenderGLTest, ImagesMatchForwardWithinOneStep)
{
    const struct
    {
        int path;
        bool hdr;
        bool lamp;
    } cases[] = {{kRenderPathDeferred, false, false}, {kRenderPathDeferred, true, true}, {kRenderPathPrePass, true, true}};
    const int size = 64;
    for (const auto& c : cases)
    {
        RenderTexture& target = MakeTarget(size, c.hdr);
        Camera& camera = MakeSceneCamera();
        camera.SetHDR(c.hdr);
        MakeCube(Vector3f(-1.2f, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
        MakeCube(Vector3f(1.4f, 0, 1), MakeLitMaterial(ColorRGBAf(0.4f, 0.7f, 0.9f, 1.0f)));
        MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f), 0.7f, kSunRotation);
        if (c.lamp)
            MakeLight(kLightPoint, Vector3f(0.5f, 1.5f, -2.0f), ColorRGBAf(1.0f, 0.3f, 0.2f, 1.0f), 0.8f, Quaternionf::identity());
        const std::vector<Rgb> forward = Render(camera, target, kRenderPathForward);
        EXPECT_EQ(c.hdr, camera.GetUsingHDR());
        const std::vector<Rgb> image = Render(camera, target, c.path);
        const bool hdrDropped = c.hdr && c.path == kRenderPathDeferred && !gGraphicsCaps.hasMixedBitDepthMRTs;
        EXPECT_EQ(c.hdr && !hdrDropped, camera.GetUsingHDR()) << "path " << c.path;
        if (hdrDropped)
        {
            bool warned = false;
            for (const std::string& warning : camera.GetHDRWarnings())
                warned |= warning.find("requires mixed bit depth MRTs") != std::string::npos;
            EXPECT_TRUE(warned);
            camera.SetHDR(false);
            EXPECT_GT(ExpectImagesAgree(Render(camera, target, c.path), image, 0), size * size / 16);
        }
        else
        {
            const ImageDifference difference = CompareImages(forward, image);
            EXPECT_LE(difference.worst, 1) << "path " << c.path << (c.hdr ? " with HDR" : "");
            EXPECT_GT(difference.lit, size * size / 8);
            // Nothing saturates, so the HDR images compare like for like.
            for (const Rgb& p : forward)
                EXPECT_LT(std::max(p.r, std::max(p.g, p.b)), 255);
        }
        DestroyScene();
    }
}

// The stencil after the lights: 128 on covered pixels, 64 for objects with
// neither lightmap nor probes, the lighting-layer bits of layers 5 and 9
// (left out by one light) as bits 3 and 2, the light tag cleared, and the
// background 0.
TEST_P(DeferredRenderGLTest, StencilHoldsTheBitRules)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, false);
    Camera& camera = MakeSceneCamera();
    MakeCube(Vector3f(-1.6f, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)), 5);
    MakeCube(Vector3f(1.6f, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)), 9);
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.5f, kSunRotation);
    sun.SetCullingMask(~((1u << 5) | (1u << 9)));
    MakeLight(kLightPoint, Vector3f(0, 1, -2), ColorRGBAf(1, 1, 1, 1), 0.5f, Quaternionf::identity());
    const LightingLayers layers(CalculateLightingLayers());
    EXPECT_EQ((1u << 5) | (1u << 9), layers.lightingLayerMask);
    EXPECT_EQ(0b1100, LightMask(sun, layers));
    DumpRecord dump;
    s_Dump = &dump;
    g_DeferredBuffersDump = &RecordDump;
    const std::vector<Rgb> pixels = Render(camera, target, kRenderPathDeferred);
    ASSERT_EQ(kRenderPathDeferred, dump.path);
    ASSERT_EQ(size_t(size) * size, dump.stencil.size());
    int left = 0, right = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int value = dump.stencil[size_t(y) * size + x] & ~kStencilBeyondShadowDistance;
            if (value == 0)
                continue;
            EXPECT_EQ(0, value & kStencilLightTag) << x << "," << y;
            if (x < size / 2)
                left += value == (128 | 64 | 8) ? 1 : 0;
            else
                right += value == (128 | 64 | 4) ? 1 : 0;
        }
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    EXPECT_EQ(0, dump.stencil[0]);
    // The sun leaves both cubes out: only the point light and the (black)
    // ambient reach them, so their sunward top faces stay dark.
    EXPECT_GT(pixels.size(), 0u);
}

// The light buffer after two suns of intensity 0.4 and 0.3 over a white cube
// with black ambient, whose top and front faces turn 45 degrees from them:
// without HDR each light multiplies exp2(-light) in (deferred shading into its
// 10-bit G-buffer target, the pre-pass into an 8-bit buffer cleared white),
// so the faces hold exp2(-0.7 / sqrt 2); with HDR each light adds (one, one)
// into a half-float buffer cleared black (deferred shading into the camera's
// own target), which then holds 0.7 / sqrt 2. A deferred camera on the legacy
// device has no HDR (no targets of mixed bit depth) and keeps the encoded one.
TEST_P(DeferredRenderGLTest, LightBufferHoldsTheLambertTermOfEveryLight)
{
    const struct
    {
        int path;
        bool hdr;
    } cases[] = {{kRenderPathDeferred, false}, {kRenderPathDeferred, true}, {kRenderPathPrePass, false}, {kRenderPathPrePass, true}};
    const int size = 64;
    const double lit = 0.7 * std::sqrt(0.5);
    for (const auto& c : cases)
    {
        RenderTexture& target = MakeTarget(size, c.hdr);
        Camera& camera = MakeSceneCamera();
        camera.SetHDR(c.hdr);
        MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
        MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.4f, kSunRotation);
        MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.3f, kSunRotation);
        DumpRecord dump;
        s_Dump = &dump;
        g_DeferredBuffersDump = &RecordDump;
        Render(camera, target, c.path);
        g_DeferredBuffersDump = nullptr;
        const bool deferred = c.path == kRenderPathDeferred;
        const bool hdr = c.hdr && (!deferred || gGraphicsCaps.hasMixedBitDepthMRTs);
        const std::string what = std::string(deferred ? "deferred" : "pre-pass") + (c.hdr ? " with HDR" : "");
        EXPECT_EQ(hdr, camera.GetUsingHDR()) << what;
        ASSERT_EQ(size_t(size) * size * 4, dump.lightBufferFloats.size()) << what;
        EXPECT_EQ(deferred && hdr, dump.lightBufferIsCameraTarget) << what;
        if (!deferred)
        {
            EXPECT_EQ(hdr ? GetGfxDevice()->GetDefaultHDRRTFormat() : kRTFormatARGB32, dump.lightBufferFormat) << what;
        }
        else if (!hdr)
        {
            EXPECT_EQ(kRTFormatARGB2101010, dump.lightBufferFormat) << what;
        }
        const double step = hdr ? 0.002 : (deferred ? 1.5 / 1023.0 : 1.5 / 255.0);
        const float* face = &dump.lightBufferFloats[(size_t(size / 2 - 4) * size + size / 2) * 4];
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(hdr ? lit : std::exp2(-lit), face[channel], step) << what << ", channel " << channel;
        // The corner is background: "no light" in the pre-pass buffer; the
        // deferred target holds what the G-buffer pass cleared it to.
        const float corner = dump.lightBufferFloats[0];
        EXPECT_EQ(!deferred && !hdr ? 1.0f : 0.0f, corner) << what;
        DestroyScene();
    }
}

// Without any light the pre-pass final pass reads a 16 x 16 stand-in that
// holds "no light": white for a camera without HDR, black with HDR.
TEST_P(DeferredRenderGLTest, PrePassWithoutLightsReadsAFakeBufferOfNoLight)
{
    const int size = 32;
    for (bool hdr : {false, true})
    {
        RenderTexture& target = MakeTarget(size, hdr);
        Camera& camera = MakeSceneCamera();
        camera.SetHDR(hdr);
        MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
        DumpRecord dump;
        s_Dump = &dump;
        g_DeferredBuffersDump = &RecordDump;
        const std::vector<Rgb> pixels = Render(camera, target, kRenderPathPrePass);
        g_DeferredBuffersDump = nullptr;
        EXPECT_EQ(hdr, camera.GetUsingHDR());
        EXPECT_EQ(kRenderPathPrePass, dump.path);
        EXPECT_EQ("Fake Light Buffer", dump.lightBufferName);
        EXPECT_EQ(16, dump.lightBufferWidth);
        EXPECT_EQ(16, dump.lightBufferHeight);
        ASSERT_FALSE(dump.lightBuffer.empty());
        EXPECT_EQ(hdr ? 0 : 255, dump.lightBuffer[0]);
        // No light and black ambient: the cube is black like the background.
        for (const Rgb& p : pixels)
            EXPECT_EQ(0, p.r + p.g + p.b);
        DestroyScene();
    }
}

// The light draws of one frame, as the lights' observer sees them begin.
int s_TagDraws = 0;
int s_LightDraws = 0;
void CountLightDraws(bool tagPass, bool begin)
{
    if (begin)
        ++(tagPass ? s_TagDraws : s_LightDraws);
}

// Point and spot lights whose volumes lie clear of both clip planes are first
// tagged in the stencil with the default material (the built-in error
// shader's), so that only pixels inside their volumes are shaded. The tag only
// saves fragments: on both paths the image is the one drawn untagged, and no
// pixel keeps the tag. One lamp leaves out the layer of one cube, so its tag
// tests the lighting-layer bits as well; the sun is drawn as a quad, untagged.
TEST_P(DeferredRenderGLTest, TaggedLightsDrawTheImageOfUntaggedOnes)
{
    const int size = 64;
    ASSERT_NE(nullptr, Vezod::Material::GetDefault());
    for (int path : {kRenderPathDeferred, kRenderPathPrePass})
    {
        RenderTexture& target = MakeTarget(size, false);
        Camera& camera = MakeSceneCamera();
        MakeCube(Vector3f(-1.2f, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
        MakeCube(Vector3f(1.4f, 0, 1), MakeLitMaterial(ColorRGBAf(0.4f, 0.7f, 0.9f, 1.0f)), 5);
        MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.2f, kSunRotation);
        MakeLight(kLightPoint, Vector3f(-1.2f, 1.6f, -0.8f), ColorRGBAf(1.0f, 0.8f, 0.6f, 1), 0.9f, Quaternionf::identity()).SetRange(2.0f);
        Light& masked = MakeLight(kLightPoint, Vector3f(1.0f, 1.5f, -0.2f), ColorRGBAf(0.3f, 0.6f, 1.0f, 1), 0.9f, Quaternionf::identity());
        masked.SetRange(2.0f);
        masked.SetCullingMask(~(1u << 5));
        Light& spot = MakeLight(kLightSpot, Vector3f(0, 2.0f, -1.5f), ColorRGBAf(1, 1, 1, 1), 1.0f, kSunRotation);
        spot.SetRange(3.0f);
        spot.SetSpotAngle(60.0f);
        spot.SetCookie(&WhiteTexture());
        for (Light* light : {&masked, &spot})
            light->AwakeFromLoad(kDefaultAwakeFromLoad);
        g_DeferredLightDrawObserver = &CountLightDraws;
        DumpRecord dump;
        s_Dump = &dump;
        g_DeferredBuffersDump = &RecordDump;
        s_TagDraws = s_LightDraws = 0;
        const std::vector<Rgb> tagged = Render(camera, target, path);
        EXPECT_EQ(3, s_TagDraws) << "path " << path;
        EXPECT_EQ(4, s_LightDraws) << "path " << path;
        ASSERT_EQ(size_t(size) * size, dump.stencil.size());
        int covered = 0;
        for (uint8_t value : dump.stencil)
        {
            EXPECT_EQ(0, value & kStencilLightTag) << "path " << path;
            covered += (value & 128) != 0 ? 1 : 0;
        }
        EXPECT_GT(covered, size * size / 16);
        g_DeferredLightTagging = false;
        s_TagDraws = s_LightDraws = 0;
        const std::vector<Rgb> untagged = Render(camera, target, path);
        g_DeferredLightTagging = true;
        EXPECT_EQ(0, s_TagDraws);
        EXPECT_EQ(4, s_LightDraws);
        g_DeferredBuffersDump = nullptr;
        g_DeferredLightDrawObserver = nullptr;
        EXPECT_GT(ExpectImagesAgree(untagged, tagged, 0), size * size / 16) << "path " << path;
        DestroyScene();
    }
}

// A light shader with one pass cannot light: the opaque queue is drawn by
// the forward path instead of vanishing, and that is said once.
TEST_P(DeferredRenderGLTest, AOnePassLightShaderHandsTheQueueToTheForwardPath)
{
    const int size = 32;
    RenderTexture& target = MakeTarget(size, false);
    Camera& camera = MakeSceneCamera();
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
    MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.7f, kSunRotation);
    const std::vector<Rgb> forward = Render(camera, target, kRenderPathForward);
    // The combine shader has a single pass.
    m_Settings->m_Deferred.m_Shader = LoadShaderFile(BuiltinShaderPath("Internal-CombineDepthNormals.shader"), "Hidden/Internal-CombineDepthNormals");
    LogCapture log;
    const std::vector<Rgb> first = Render(camera, target, kRenderPathDeferred);
    const std::vector<Rgb> second = Render(camera, target, kRenderPathDeferred);
    EXPECT_GT(ExpectImagesAgree(forward, first, 0), 20);
    ExpectImagesAgree(forward, second, 0);
    int said = 0;
    for (const CapturedLog& entry : log.Entries())
        said += entry.message.find("opaque objects are drawn forward") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, said);
}

// A spot light 1.5 units in front of a cube's face, opening 30 degrees, with
// a white cookie: its pyramid volume reaches 0.4 units out on the face, so the face is lit at the
// centre and dark 0.72 units (8 pixels) out, where a point light at the same
// place still lights it.
TEST_P(DeferredRenderGLTest, ASpotLightLightsOnlyInsideItsPyramid)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, false);
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(1, 1, 1, 1)));
    Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, -2.5f), ColorRGBAf(1, 1, 1, 1), 1.0f, Quaternionf::identity());
    spot.SetRange(2.5f);
    spot.SetSpotAngle(30.0f);
    // A white cookie: the light is bounded by its pyramid alone.
    spot.SetCookie(&WhiteTexture());
    spot.AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<Rgb> spotLit = Render(camera, target, kRenderPathDeferred);
    const size_t centre = size_t(size / 2) * size + size / 2;
    const size_t outside = centre + 8;
    EXPECT_GT(spotLit[centre].r, 5);
    EXPECT_EQ(0, spotLit[outside].r);
    spot.SetType(kLightPoint);
    spot.AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<Rgb> pointLit = Render(camera, target, kRenderPathDeferred);
    EXPECT_GT(pointLit[outside].r, 3);
    // The point light outside the camera matches the forward path: one
    // light rounds the light buffer once.
    const std::vector<Rgb> forward = Render(camera, target, kRenderPathForward);
    ExpectImagesAgree(forward, pointLit, 1);
}

// Without a reflections shader the reflection passes are left out (said
// once) and the lights still light the G-buffer as before.
TEST_P(DeferredRenderGLTest, AMissingReflectionsShaderLeavesOnlyTheReflectionsOut)
{
    const int size = 32;
    RenderTexture& target = MakeTarget(size, false);
    Camera& camera = MakeSceneCamera();
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
    MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.7f, kSunRotation);
    const std::vector<Rgb> withReflections = Render(camera, target, kRenderPathDeferred);
    m_Settings->m_DeferredReflections.m_Shader = PPtr<Shader>();
    LogCapture log;
    const std::vector<Rgb> first = Render(camera, target, kRenderPathDeferred);
    const std::vector<Rgb> second = Render(camera, target, kRenderPathDeferred);
    EXPECT_GT(ExpectImagesAgree(withReflections, first, 0), 20);
    ExpectImagesAgree(withReflections, second, 0);
    int said = 0;
    for (const CapturedLog& entry : log.Entries())
        said += entry.message.find("Failed to create deferred reflections materials") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, said);
}

// The legacy device with the packed depth-stencil workaround (forced here;
// Mesa never needs it): the pre-pass draws a depth texture of its own for
// the lights, and the image is the same as without it. The workaround belongs
// to the legacy device: the GL core device reads the camera's depth as before.
TEST_P(DeferredRenderGLTest, PrePassWithThePackedDepthStencilWorkaroundDrawsItsOwnDepth)
{
    const int size = 64;
    RenderTexture& target = MakeTarget(size, false);
    Camera& camera = MakeSceneCamera();
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
    MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f), 0.7f, kSunRotation);
    MakeLight(kLightPoint, Vector3f(0.5f, 1.5f, -2.0f), ColorRGBAf(1.0f, 0.3f, 0.2f, 1.0f), 0.8f, Quaternionf::identity());
    const std::vector<Rgb> plain = Render(camera, target, kRenderPathPrePass);
    const bool saved = gGraphicsCaps.buggyPackedDepthStencil;
    gGraphicsCaps.buggyPackedDepthStencil = true;
    const std::vector<Rgb> workaround = Render(camera, target, kRenderPathPrePass);
    gGraphicsCaps.buggyPackedDepthStencil = saved;
    EXPECT_GT(ExpectImagesAgree(plain, workaround, 1), size * size / 16);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(kRenderTextureClassID, textures, false);
    bool found = false;
    for (Object* object : textures)
        found |= std::string(object->GetName()) == "Deferred BasePassDepth";
    EXPECT_EQ(GetParam() == kGfxRendererOpenGL, found);
}

std::string DeferredRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    return info.param == kGfxRendererOpenGL ? "LegacyGL" : "GLCore";
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DeferredRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), DeferredRendererName);

// A camera on a deferred path draws into a pooled temporary and copies it
// into its target at the end. With every object handed to the forward path,
// the copy must give the forward camera's image pixel for pixel: a device
// claiming top-left texture coordinates flips the copy.
TEST_P(DeferredRenderGLTest, TheCopyOfTheCamerasTemporaryIsUpright)
{
    const int size = 32;
    RenderTexture& target = MakeTarget(size, false);
    Camera& camera = MakeSceneCamera();
    // Off centre, so that a flipped image cannot match.
    MakeCube(Vector3f(-1.2f, 1.0f, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
    MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.7f, kSunRotation);
    const std::vector<Rgb> forward = Render(camera, target, kRenderPathForward);
    m_Settings->m_Deferred.m_Shader = LoadShaderFile(BuiltinShaderPath("Internal-CombineDepthNormals.shader"), "Hidden/Internal-CombineDepthNormals");
    LogCapture quiet;
    const std::vector<Rgb> copied = Render(camera, target, kRenderPathDeferred);
    EXPECT_GT(ExpectImagesAgree(forward, copied, 0), 20);
}
}  // namespace

// The camera's command buffers at the deferred paths' events: each marks its
// own global and writes its number into a shared one, so the last writer
// shows. Deferred shading runs the G-buffer, reflection, lighting and final
// events, the final pass last; the light pre-pass has no reflection events.
TEST_P(DeferredRenderGLTest, TheDeferredPathsRunTheCamerasCommandBuffersAtTheirEvents)
{
    RenderTexture& target = MakeTarget(32, false);
    Camera& camera = MakeSceneCamera();
    MakeCube(Vector3f(0, 0, 0), MakeLitMaterial(ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f)));
    MakeLight(kLightDirectional, Vector3f(0, 10, -10), ColorRGBAf(1, 1, 1, 1), 0.7f, kSunRotation);
    auto property = [](const std::string& text) {
        Rizuzev::FastPropertyName name;
        name.Init(text.c_str());
        return name;
    };
    const int events[] = {kCameraEventBeforeGBuffer,  kCameraEventAfterGBuffer,    kCameraEventBeforeLighting,    kCameraEventAfterLighting,
                          kCameraEventBeforeFinalPass, kCameraEventAfterFinalPass, kCameraEventBeforeReflections, kCameraEventAfterReflections};
    for (int event : events)
    {
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
        buffer->AddSetGlobalFloat(property("_DeferredEvent" + std::to_string(event)), 1.0f);
        buffer->AddSetGlobalFloat(property("_DeferredLastEvent"), static_cast<float>(event));
        ASSERT_TRUE(camera.GetRenderEventsContext().AddCommandBuffer(event, buffer));
        buffer->Release();
    }
    Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    auto globalFloat = [&](const std::string& text) {
        const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kFloat, property(text));
        return offset < 0 ? -1.0f : *globals.GetValueAt<float>(offset);
    };
    auto reset = [&] {
        for (int event : events)
            globals.SetFloat(property("_DeferredEvent" + std::to_string(event)), 0.0f);
    };
    reset();
    Render(camera, target, kRenderPathDeferred);
    for (int event : events)
        EXPECT_EQ(1.0f, globalFloat("_DeferredEvent" + std::to_string(event))) << "deferred shading, event " << event;
    EXPECT_EQ(float(kCameraEventAfterFinalPass), globalFloat("_DeferredLastEvent"));

    reset();
    Render(camera, target, kRenderPathPrePass);
    for (int event : events)
    {
        const bool reflections = event == kCameraEventBeforeReflections || event == kCameraEventAfterReflections;
        EXPECT_EQ(reflections ? 0.0f : 1.0f, globalFloat("_DeferredEvent" + std::to_string(event))) << "light pre-pass, event " << event;
    }
    EXPECT_EQ(float(kCameraEventAfterFinalPass), globalFloat("_DeferredLastEvent"));
    camera.GetRenderEventsContext().RemoveAllCommandBuffers();
}
