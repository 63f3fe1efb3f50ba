// Camera rendering on the GL core device made off screen on Mesa: cameras
// rendering into textures through the render manager with the test render
// loop, read back and held pixel by pixel against each cube's corners
// projected with GLM; the clear colour in linear space; the camera's shader
// globals against values computed here; a render into a cube map; a camera
// without the camera renderer (a program without the render loops).
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Camera/CameraRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Camera/Support/TestRenderLoop.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int32_t s_Core = kGfxRendererOpenGLCore;
// Offers the core GL device as the single choice, so device creation has no other API to fall back
// to. The caller gets a pointer to s_Core and no copy, which is why both the value and the list
// have static storage.
struct CoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_Core;
        *count = 1;
        return true;
    }
};
CoreOnlyList s_CoreOnlyList;

// ReadTarget has the device write raw bytes straight into a vector of these, so the struct must
// stay exactly four bytes in red, green, blue, alpha order. Another member or a wider type would
// shift each pixel after the first.
struct Pixel
{
    uint8_t r, g, b, a;
};

// One GL device serves the whole suite, while cameras, boxes and textures belong to a single test.
// A test makes targets with MakeTarget, runs RenderFrame, and then checks two things: the frames
// that the render loop logged in DrawnFrames, and the pixels from ReadTarget.
class CameraGLTest : public CameraTest
{
protected:
    static void SetUpTestSuite()
    {
        CameraTest::SetUpTestSuite();
        // Batch mode, the GL player device, the API list and the threading mode are all settled
        // before InitializeGfxDevice, which is the call that makes the device from them.
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_CoreOnlyList);
        s_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        LogCapture quiet;
        // The result is kept rather than asserted here, so that SetUp can fail each test by itself
        // when no device could be made.
        s_HasDevice = InitializeGfxDevice();
        RenderBufferManager::InitRenderBufferManager();
    }

    static void TearDownTestSuite()
    {
        // Render buffers and vertex formats go while the device still exists, then the device
        // itself. The API list and the forced threading mode are put back last, so later suites in
        // the same program don't inherit them.
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = s_SavedThreading;
    }

    void SetUp() override
    {
        CameraTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no body dereferences a
        // missing device.
        ASSERT_TRUE(s_HasDevice);
        // Installed anew for each test because some tests replace it with a loop of their own. The
        // frame log is shared by all tests and would otherwise still hold the previous test's
        // entries.
        Camera::SetCustomRenderLoop(&testloop::RenderVisibleNodes);
        testloop::DrawnFrames().clear();
    }

    void TearDown() override
    {
        Camera::SetCustomRenderLoop(nullptr);
        // ReadTarget leaves the texture it read active, so that is undone before any texture is
        // destroyed.
        RenderTexture::SetActive(nullptr);
        // Cameras first: a texture released under a camera that renders into
        // it is reported.
        CameraTest::TearDown();
        // The textures are looked up by instance ID, so one that is already gone yields null and
        // is skipped instead of being destroyed twice.
        for (int id : m_Textures)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
    }

    // Size and depth format are set between Reset and AwakeFromLoad, and Create comes last, when
    // the description is complete. The ID is recorded for TearDown, so a test must not destroy the
    // texture's owner record itself; a failed Create is reported but the reference is still
    // returned.
    RenderTexture& MakeTarget(int width, int height)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDepthFormat(kDepthFormat24);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        m_Textures.push_back(texture->GetInstanceID());
        return *texture;
    }

    // Pixel (x, y) is at index y * width + x. Row 0 is the bottom row: the tests use GLM's window
    // coordinates, whose y grows upwards, directly as row numbers. The texture stays active after
    // the call.
    static std::vector<Pixel> ReadTarget(RenderTexture& texture)
    {
        RenderTexture::SetActive(&texture);
        std::vector<Pixel> pixels(size_t(texture.GetWidth()) * texture.GetHeight());
        EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, texture.GetWidth(), texture.GetHeight(), reinterpret_cast<uint8_t*>(pixels.data())));
        return pixels;
    }

    // One frame as the tests need it: cameras with a target texture first, then those that draw to
    // the screen, between the device's begin and end of frame.
    static void RenderFrame()
    {
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        GetPlayerGraphicsServices().RenderCameras();
        device.EndFrame();
    }

    std::vector<int> m_Textures;
    static bool s_HasDevice;
    static int32_t s_SavedThreading;
};

bool CameraGLTest::s_HasDevice = false;
int32_t CameraGLTest::s_SavedThreading = 0;

// Clamps before scaling so the cast to a byte can't overflow, and rounds to nearest: 0.25 gives
// 63.75 and so 64, 0.2 gives 51.
Pixel ToPixel(const ColorRGBAf& c)
{
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); };
    return Pixel{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// The channels are cast to int because a stream would print a uint8_t as a character.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// Allows one step per channel for rounding on the device. Alpha is not compared, so a test that
// cares about it has to check it separately.
bool Near(const Pixel& a, const Pixel& b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// The GLM oracle of a box's screen rectangle on an unrotated camera.
struct ScreenBox
{
    float x0, y0, x1, y1;
};

// The camera looks along +z while GLM's projection expects -z in front, so z is negated after the
// translation. For a camera at z = -10 and a box centred on z = 0, the translation gives 10 and
// the scale -10. The camera's rotation is not read, so the result holds for unrotated cameras
// only.
ScreenBox ProjectBoxWithGLM(const Camera& camera, const Vector3f& centre, const Vector3f& extent, const glm::vec4& viewport)
{
    const Vector3f p = camera.GetPosition();
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::translate(glm::mat4(1.0f), glm::vec3(-p.x, -p.y, -p.z));
    const glm::mat4 projection = glm::perspective(glm::radians(camera.GetFov()), camera.GetAspect(), camera.GetNear(), camera.GetFar());
    // Starts inside out, so the first corner sets all four sides.
    ScreenBox box{1e30f, 1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of the counter pick the side in x, y and z: corner 5 is +x, -y, +z.
        const glm::vec3 q(centre.x + ((corner & 1) ? extent.x : -extent.x), centre.y + ((corner & 2) ? extent.y : -extent.y),
                          centre.z + ((corner & 4) ? extent.z : -extent.z));
        const glm::vec3 s = glm::project(q, view, projection, viewport);
        box.x0 = std::min(box.x0, s.x);
        box.y0 = std::min(box.y0, s.y);
        box.x1 = std::max(box.x1, s.x);
        box.y1 = std::max(box.y1, s.y);
    }
    return box;
}

// Pixels one inside the box's corners carry the colour, one outside the clear.
void ExpectBoxPixels(const std::vector<Pixel>& pixels, int width, const ScreenBox& box, const Pixel& inside, const Pixel& outside)
{
    // The insets keep the samples off edge pixels, where coverage depends on rasterisation. For a
    // box from x 10.3 to 20.6 the inside columns run from 12 to 18, and the outside columns below
    // are 8 and 22.
    const int ix0 = static_cast<int>(std::ceil(box.x0)) + 1, ix1 = static_cast<int>(std::floor(box.x1)) - 2;
    const int iy0 = static_cast<int>(std::ceil(box.y0)) + 1, iy1 = static_cast<int>(std::floor(box.y1)) - 2;
    // In a box too narrow for the insets the sample columns would cross, and the inside check
    // would mean nothing.
    ASSERT_LT(ix0, ix1);
    for (int y : {iy0, (iy0 + iy1) / 2, iy1})
        for (int x : {ix0, (ix0 + ix1) / 2, ix1})
            EXPECT_TRUE(Near(inside, pixels[size_t(y) * width + x])) << "inside at " << x << "," << y << ": " << pixels[size_t(y) * width + x] << " not " << inside;
    // The outside is sampled left and right of the box on its middle row. The pixels are indexed
    // without a bounds check, so callers must place the box at least a few pixels from the image's
    // sides.
    const int ox0 = static_cast<int>(std::floor(box.x0)) - 2, ox1 = static_cast<int>(std::ceil(box.x1)) + 1;
    const int oy = static_cast<int>((box.y0 + box.y1) * 0.5f);
    for (int x : {ox0, ox1})
        EXPECT_TRUE(Near(outside, pixels[size_t(oy) * width + x])) << "outside at " << x << "," << oy << ": " << pixels[size_t(oy) * width + x] << " not " << outside;
}

TEST_F(CameraGLTest, CubesAreDrawnInsideTheirProjectedCornersOnly)
{
    RenderTexture& full = MakeTarget(128, 96);
    RenderTexture& sub = MakeTarget(128, 96);
    Camera& first = MakeCamera(Vector3f(0, 0, -10));
    first.SetClearFlags(kClearSolidColor);
    first.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));
    first.SetTargetTexture(&full);
    // The second: a sub-viewport, layer 3 culled beyond 12.
    Camera& second = MakeCamera(Vector3f(0, 0, -10));
    // The higher depth makes the second camera render after the first, which the indexes into
    // DrawnFrames below count on.
    second.SetDepth(1.0f);
    second.SetClearFlags(kClearSolidColor);
    second.SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    second.SetTargetTexture(&sub);
    second.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    // One entry per layer. A zero sets no distance for its layer: the left cube on layer 0 is
    // still expected from the second camera.
    float distances[32] = {};
    distances[3] = 12.0f;
    second.SetLayerCullDistances(distances);

    const Vector3f extent(0.5f, 0.5f, 0.5f);
    TestBoxRenderer& left = MakeBox(Vector3f(-2.0f, 0.0f, 0.0f), 0, extent);
    TestBoxRenderer& right = MakeBox(Vector3f(2.0f, 1.0f, 4.0f), 3, extent);
    for (int frame = 0; frame < 2; ++frame)
        RenderFrame();
    // Two frames of two cameras log four entries, so 2 and 3 are the first and second camera in
    // the second frame.
    ASSERT_EQ(4u, testloop::DrawnFrames().size());
    const testloop::DrawnFrame& lastFirst = testloop::DrawnFrames()[2];
    const testloop::DrawnFrame& lastSecond = testloop::DrawnFrames()[3];
    EXPECT_EQ(&first, lastFirst.camera);
    EXPECT_EQ((std::vector<const BaseRenderer*>{&left, &right}), lastFirst.renderers);
    // The right cube is 14 away on layer 3: beyond its distance for the second camera.
    EXPECT_EQ((std::vector<const BaseRenderer*>{&left}), lastSecond.renderers);

    const std::vector<Pixel> fullPixels = ReadTarget(full);
    const Pixel clearFirst = ToPixel(first.GetBackgroundColor());
    // A cube's colour follows its place in the camera's list of drawn nodes: left is 0 and right
    // is 1, as the renderer lists above show.
    ExpectBoxPixels(fullPixels, 128, ProjectBoxWithGLM(first, Vector3f(-2, 0, 0), extent, glm::vec4(0, 0, 128, 96)), ToPixel(testloop::NodeColor(0)),
                    clearFirst);
    ExpectBoxPixels(fullPixels, 128, ProjectBoxWithGLM(first, Vector3f(2, 1, 4), extent, glm::vec4(0, 0, 128, 96)), ToPixel(testloop::NodeColor(1)),
                    clearFirst);

    // The second camera draws into the right half only; the left half keeps
    // whatever the texture held (it was never cleared there).
    const std::vector<Pixel> subPixels = ReadTarget(sub);
    // The aspect comes from the 64 x 96 pixel half that the camera covers, not from the 128 x 96
    // texture. The projection below needs the same half as its viewport, starting at x = 64.
    EXPECT_FLOAT_EQ(64.0f / 96.0f, second.GetAspect());
    const ScreenBox box = ProjectBoxWithGLM(second, Vector3f(-2, 0, 0), extent, glm::vec4(64, 0, 64, 96));
    ExpectBoxPixels(subPixels, 128, box, ToPixel(testloop::NodeColor(0)), ToPixel(second.GetBackgroundColor()));
    // Column 125 of row 5 lies in the right half, near its lower right corner and away from the
    // cube, so it must show the clear colour.
    EXPECT_TRUE(Near(ToPixel(second.GetBackgroundColor()), subPixels[size_t(5) * 128 + 125]));
}

TEST_F(CameraGLTest, LinearClearColourAndShaderGlobals)
{
    RenderTexture& target = MakeTarget(64, 32);
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    camera.SetTargetTexture(&target);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetNear(0.5f);
    camera.SetFar(250.0f);
    // 0.04045 is the last value of the straight part of the curve.
    camera.SetBackgroundColor(ColorRGBAf(0.04045f, 0.5f, 1.0f, 0.25f));
    // A linear project on a device with sRGB support.
    struct LinearSource : ColorSpaceSource
    {
        int GetDesiredColorSpace() const override { return kLinearColorSpace; }
        bool DeviceHasSRGBReadWrite() const override { return true; }
    } linear;
    // The linear source is in place just for the one frame and is taken out again before the local
    // object goes out of scope. The read-back below needs no colour space, since it copies stored
    // bytes.
    SetColorSpaceSource(&linear);
    ASSERT_EQ(kLinearColorSpace, GetActiveColorSpace());
    RenderFrame();
    ClearColorSpaceSource(&linear);
    const std::vector<Pixel> pixels = ReadTarget(target);
    // The sRGB curve worked out by hand. Red takes the straight part: 0.04045 / 12.92 is 0.00313,
    // byte 1. Green takes the power part: 0.5 becomes 0.214, byte 55. Blue stays at 255, and alpha
    // is not converted, so 0.25 stays byte 64.
    const Pixel expected = ToPixel(ColorRGBAf(0.04045f / 12.92f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 1.0f, 0.25f));
    EXPECT_TRUE(Near(expected, pixels[size_t(16) * 64 + 32])) << int(pixels[16 * 64 + 32].r) << " " << int(pixels[16 * 64 + 32].g);
    // Near leaves alpha out, so it is held against the expected byte here.
    EXPECT_NEAR(expected.a, pixels[16 * 64 + 32].a, 1);

    // The globals of the camera's last render.
    const BuiltinShaderParamValues& values = GetGfxDevice()->GetBuiltinParamValues();
    int index = -1;
    // The lookup writes the parameter's index, which the next line uses. Asserting it keeps a
    // failed lookup from reading with the starting -1 or with the index of the previous name.
    ASSERT_TRUE(IsVectorBuiltinParam("_ProjectionParams", &index));
    const Vector4f projection = values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
    EXPECT_FLOAT_EQ(0.5f, projection.y);
    EXPECT_FLOAT_EQ(250.0f, projection.z);
    EXPECT_FLOAT_EQ(1.0f / 250.0f, projection.w);
    ASSERT_TRUE(IsVectorBuiltinParam("_ScreenParams", &index));
    const Vector4f screen = values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
    // The last two components are one plus the size of a texel: 1.015625 for 64 columns and
    // 1.03125 for 32 rows.
    EXPECT_EQ(Vector4f(64, 32, 1.0f + 1.0f / 64, 1.0f + 1.0f / 32), screen);
    ASSERT_TRUE(IsVectorBuiltinParam("_ZBufferParams", &index));
    // Far over near, here 500, so the vector is (-499, 500, -1.996, 2). With it 1 / (x * depth +
    // y) turns depth 0 into 1/500, which is near over far, and depth 1 into 1.
    const float t = 250.0f / 0.5f;
    const Vector4f z = values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
    EXPECT_FLOAT_EQ(1.0f - t, z.x);
    EXPECT_FLOAT_EQ(t, z.y);
    EXPECT_FLOAT_EQ((1.0f - t) / 250.0f, z.z);
    EXPECT_FLOAT_EQ(t / 250.0f, z.w);
    ASSERT_TRUE(IsVectorBuiltinParam("_WorldSpaceCameraPos", &index));
    EXPECT_EQ(Vector4f(1, 2, 3, 0), values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index)));
    ASSERT_TRUE(IsVectorBuiltinParam("vezod_OrthoParams", &index));
    EXPECT_EQ(0.0f, values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index)).w);
    // _WorldToCamera is the transform's world-to-local without scale.
    const Matrix4x4f& worldToCamera = values.GetMatrixParam(kShaderMatWorldToCamera);
    // The translation is the negated position in all three axes. A z of +3 would mean that the
    // view matrix's flipped z had leaked into this global.
    EXPECT_EQ(Vector3f(-1, -2, -3), worldToCamera.GetPosition());
}

TEST_F(CameraGLTest, StandaloneRenderDrawsADisabledCameraAndRestoresTheState)
{
    RenderTexture& target = MakeTarget(32, 16);
    Camera& camera = MakeCamera();
    AddRecorder(camera.GetGameObject());
    camera.SetTargetTexture(&target);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    camera.SetEnabled(false);
    GfxDevice& device = *GetGfxDevice();
    // An odd viewport that a render into a 32 x 16 target would not leave behind, so finding it
    // afterwards shows that it was restored.
    device.SetViewport(RectInt(1, 2, 3, 4));
    // As the script's Camera.Render asks for it: into the camera's target.
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    EXPECT_EQ(RectInt(1, 2, 3, 4), device.GetViewport());
    EXPECT_EQ((std::vector<std::string>{"OnPreCull", "OnPreRender", "OnPostRender"}), CallbackRecorder::Log());
    const std::vector<Pixel> pixels = ReadTarget(target);
    EXPECT_TRUE(Near(ToPixel(camera.GetBackgroundColor()), pixels[8 * 32 + 16])) << pixels[8 * 32 + 16];
    // With a replacement shader the render sends no pre- and post-render messages.
    CallbackRecorder::Log().clear();
    // A freshly produced shader is enough here, because this part looks at the messages sent and
    // not at the pixels.
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    camera.StandaloneRender(kRenderFlagSetRenderTarget, shader, "RenderType");
    EXPECT_EQ(std::vector<std::string>{"OnPreCull"}, CallbackRecorder::Log());
    DestroySingleObject(shader);
}

TEST_F(CameraGLTest, DepthTextureLivesForOneRender)
{
    RenderTexture& target = MakeTarget(32, 32);
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(&target);
    camera.SetDepthTextureMode(kDepthTexDepthBit);
    // This loop draws nothing. It logs a frame with an empty renderer list and adds a null entry
    // as a marker if the camera has a depth texture at that moment, so a size of 1 means it was
    // there and 0 that it was not.
    Camera::SetCustomRenderLoop([](Camera& c, CullResults& results) {
        SyncFenceCullResults(results);
        testloop::DrawnFrames().push_back(testloop::DrawnFrame{&c, {}});
        if (c.GetDepthTexture() != nullptr)
            testloop::DrawnFrames().back().renderers.push_back(nullptr);
    });
    RenderFrame();
    ASSERT_EQ(1u, testloop::DrawnFrames().size());
    // The depth texture existed while the camera rendered and is gone after.
    EXPECT_EQ(1u, testloop::DrawnFrames()[0].renderers.size());
    EXPECT_EQ(nullptr, camera.GetDepthTexture());
}

// A deferred camera on a device whose deferred paths make the depth texture
// themselves draws no depth pass of its own, even when asked for one; on a
// device whose paths cannot, it draws one without being asked.
TEST_F(CameraGLTest, DeferredCameraDrawsADepthPassOnlyWhereItsPathCannotMakeTheDepth)
{
    RenderTexture& target = MakeTarget(32, 32);
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(&target);
    Camera::SetCustomRenderLoop([](Camera& c, CullResults& results) {
        SyncFenceCullResults(results);
        testloop::DrawnFrames().push_back(testloop::DrawnFrame{&c, {}});
        if (c.GetDepthTexture() != nullptr)
            testloop::DrawnFrames().back().renderers.push_back(nullptr);
    });
    // The caps are global and shared with the other tests, so the two values changed here are
    // saved and written back after the last case.
    const bool savedDeferred = gGraphicsCaps.hasDeferredRenderLoop, savedMakes = gGraphicsCaps.hasDepthTextureRendering;
    gGraphicsCaps.hasDeferredRenderLoop = true;
    struct Case
    {
        int path;
        bool pathMakesDepth;
        int depthTextureMode;
        bool depthPass;
    };
    // In the deferred rows the pass is expected exactly when the path can't make the depth,
    // whatever the mode says. In the forward rows the mode alone decides. The third row has mode 0
    // and still expects a pass.
    const Case cases[] = {
        {kRenderPathDeferred, true, 0, false}, {kRenderPathDeferred, true, kDepthTexDepthBit, false},
        {kRenderPathDeferred, false, 0, true}, {kRenderPathForward, true, kDepthTexDepthBit, true},
        {kRenderPathForward, true, 0, false},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasDepthTextureRendering = c.pathMakesDepth;
        camera.SetRenderingPath(c.path);
        camera.SetDepthTextureMode(c.depthTextureMode);
        // Cleared per case, so that entry 0 is the frame of this case.
        testloop::DrawnFrames().clear();
        RenderFrame();
        ASSERT_EQ(1u, testloop::DrawnFrames().size());
        EXPECT_EQ(c.depthPass ? 1u : 0u, testloop::DrawnFrames()[0].renderers.size())
            << "path " << c.path << " path makes depth " << c.pathMakesDepth << " mode " << c.depthTextureMode;
    }
    gGraphicsCaps.hasDeferredRenderLoop = savedDeferred;
    gGraphicsCaps.hasDepthTextureRendering = savedMakes;
}

TEST_F(CameraGLTest, HDRIsRefusedWithTheReasonsInOrder)
{
    Camera& camera = MakeCamera();
    camera.SetHDR(true);
    camera.SetRenderingPath(kRenderPathForward);
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    // The produced settings stand in as the quality manager, so that the test controls the
    // anti-aliasing. They have to leave the context before they are destroyed at the end.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    quality->SetAntiAliasing(4);
    const RenderTextureFormat hdr = GetGfxDevice()->GetDefaultHDRRTFormat();
    const bool savedFormat = gGraphicsCaps.supportsRenderTextureFormat[hdr];
    // Forced on so that a device without the format can't add a reason of its own and hide the one
    // under test.
    gGraphicsCaps.supportsRenderTextureFormat[hdr] = true;
    // Forward with 4x anti-aliasing renders without HDR, for the first reason.
    EXPECT_FALSE(camera.CalculateUsingHDR());
    std::vector<std::string> warnings = camera.GetHDRWarnings();
    ASSERT_EQ(1u, warnings.size());
    // A find result of 0 means that the warning begins with this text; whatever follows it is not
    // checked.
    EXPECT_EQ(0u, warnings[0].find("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported."));
    quality->SetAntiAliasing(0);
    EXPECT_TRUE(camera.CalculateUsingHDR());
    EXPECT_TRUE(camera.GetHDRWarnings().empty());
    // Deferred shading without mixed-bit-depth targets: the third reason.
    const bool savedDeferred = gGraphicsCaps.hasDeferredRenderLoop, savedMixed = gGraphicsCaps.hasMixedBitDepthMRTs;
    // Anti-aliasing is already 0 at this point, so the missing mixed-bit-depth support is the one
    // reason left. Turning just that flag on below brings HDR back.
    gGraphicsCaps.hasDeferredRenderLoop = true;
    gGraphicsCaps.hasMixedBitDepthMRTs = false;
    camera.SetRenderingPath(kRenderPathDeferred);
    EXPECT_FALSE(camera.CalculateUsingHDR());
    warnings = camera.GetHDRWarnings();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs"));
    gGraphicsCaps.hasMixedBitDepthMRTs = true;
    EXPECT_TRUE(camera.CalculateUsingHDR());
    gGraphicsCaps.hasDeferredRenderLoop = savedDeferred;
    gGraphicsCaps.hasMixedBitDepthMRTs = savedMixed;
    gGraphicsCaps.supportsRenderTextureFormat[hdr] = savedFormat;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    DestroySingleObject(quality);
}

TEST_F(CameraGLTest, PixelCorrectCoordinatesCoverTheScreen)
{
    SetupPixelCorrectCoordinates();
    GfxDevice& device = *GetGfxDevice();
    EXPECT_EQ(RectInt(0, 0, 640, 480), device.GetViewport());
    // One unit per pixel with the origin at the bottom left. The projection gets a small tolerance
    // for float rounding, while the view must be the identity exactly.
    cameratest::ExpectMatrixNear(device.GetProjectionMatrix(), glm::ortho(0.0f, 640.0f, 0.0f, 480.0f, -1.0f, 100.0f), 1e-6f);
    cameratest::ExpectMatrixNear(device.GetViewMatrix(), glm::mat4(1.0f), 0.0f);
}

TEST_F(CameraGLTest, ReleasingACamerasTargetTextureDropsTheTarget)
{
    RenderTexture& target = MakeTarget(32, 32);
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(&target);
    // Setting a target moves the camera to the offscreen list. The release below has to clear the
    // target and also move the camera back to the onscreen list, or it would no longer be rendered
    // in either pass.
    ASSERT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    LogCapture log;
    target.Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set as Camera.targetTexture!"));
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());
    EXPECT_EQ(1u, GetRenderManager().GetOnscreenCameras().size());

    // A camera destroyed with its target releases the texture without the report.
    RenderTexture& other = MakeTarget(16, 16);
    Camera& owner = MakeCamera();
    owner.SetTargetTexture(&other);
    // Drops the report from the first half, which the check below would otherwise find.
    log.Clear();
    Destroy(owner.GetGameObject());
    EXPECT_FALSE(log.Contains("Releasing render texture that is set as Camera.targetTexture!"));
    // Only the texture's surface is released with the camera. The object itself lives until
    // TearDown, so asking it here is valid.
    EXPECT_FALSE(other.IsCreated());
}

TEST_F(CameraGLTest, CubemapRenderCoversTheMaskedFacesAndRestoresTheCamera)
{
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(kCubemapClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Recorded with the render textures so that TearDown destroys the cube map too.
    m_Textures.push_back(cube->GetInstanceID());
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGB24, 0, 6));
    cube->SetIsReadable(true);
    Camera& camera = MakeCamera();
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    camera.SetFov(45.0f);
    const float aspect = camera.GetAspect();
    std::vector<ColorRGBAf> before;
    // The faces' starting contents are not assumed; they are read first so that the untouched
    // faces can be compared with what they held.
    for (int face = 0; face < 6; ++face)
        before.push_back(cube->GetPixel(face, 8, 8));
    // The mask has one bit per face: 0x21 is binary 100001, so bits 0 and 5. A cube face needs a
    // square 90 degree view, so the field of view and aspect checked next are values the call has
    // to put back.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cube, 0x21));
    EXPECT_FLOAT_EQ(45.0f, camera.GetFov());
    EXPECT_FLOAT_EQ(aspect, camera.GetAspect());
    EXPECT_TRUE(camera.IsImplicitWorldToCamera());
    // Faces 0 and 5 hold the clear colour; the others were left alone.
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf texel = cube->GetPixel(face, 8, 8);
        const bool rendered = face == 0 || face == 5;
        EXPECT_FLOAT_EQ(rendered ? 1.0f : before[face].g, texel.g) << "face " << face;
        EXPECT_FLOAT_EQ(rendered ? 0.0f : before[face].r, texel.r) << "face " << face;
    }
    // No face asked for: nothing changes.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cube, 0));
    EXPECT_FLOAT_EQ(before[1].g, cube->GetPixel(1, 8, 8).g);
    LogCapture log;
    // All six faces are asked for, so the refusal comes from the null texture and not from an
    // empty mask.
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(nullptr, 0x3F));
    EXPECT_TRUE(log.Contains("A valid Cubemap texture or render texture must be provided"));
    cube->SetIsReadable(false);
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(cube, 0x3F));
    EXPECT_TRUE(log.Contains("Unable to render to cubemap, make sure it's marked as'Readable'"));
}
TEST_F(CameraGLTest, WithoutTheCameraRendererACameraCullsButDrawsNothing)
{
    RenderTexture& target = MakeTarget(32, 16);
    Camera& drawn = MakeCamera();
    drawn.SetTargetTexture(&target);
    drawn.SetClearFlags(kClearSolidColor);
    drawn.SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    MakeBox(Vector3f(0.0f, 0.0f, 5.0f), 0, Vector3f(0.5f, 0.5f, 0.5f));
    RenderFrame();
    // Column 2 of row 8 is at the left edge, away from the cube. Asserting magenta here gives the
    // last pixel check a known starting colour.
    ASSERT_TRUE(Near(ToPixel(drawn.GetBackgroundColor()), ReadTarget(target)[8 * 32 + 2]));

    struct RendererAbsent
    {
        // The member initialiser runs before the constructor's body, so the renderer is saved
        // before it is set to null. The destructor puts it back on any way out of the test, a
        // failed assertion included.
        ICameraRenderer* saved = GetICameraRenderer();
        RendererAbsent() { SetICameraRenderer(nullptr); }
        ~RendererAbsent() { SetICameraRenderer(saved); }
    } absent;
    ASSERT_NE(nullptr, absent.saved);
    // Each camera now has a clear colour other than the magenta in the target: green for this one
    // and blue for the next. If either of them drew, the pixel would tell which.
    drawn.SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Camera& camera = MakeCamera();
    AddRecorder(camera.GetGameObject());
    camera.SetTargetTexture(&target);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    testloop::DrawnFrames().clear();
    RenderFrame();
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    camera.RenderStereo(0);
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(kCubemapClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Textures.push_back(cube->GetInstanceID());
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGB24, 0, 6));
    cube->SetIsReadable(true);
    // The cube map is readable and all faces are asked for, so the absent renderer is what makes
    // this fail.
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(cube, 0x3F));
    EXPECT_TRUE(testloop::DrawnFrames().empty());
    // The render manager's frame culls the camera; no render follows.
    EXPECT_EQ(std::vector<std::string>{"OnPreCull"}, CallbackRecorder::Log());
    EXPECT_TRUE(Near(Pixel{255, 0, 255, 255}, ReadTarget(target)[8 * 32 + 2])) << ReadTarget(target)[8 * 32 + 2];
    // The cull itself still runs and sees the cube.
    CullResults results;
    // A cull called directly, outside any render: the box at z = 5 must still come out as the
    // single visible node.
    camera.Cull(results);
    EXPECT_EQ(1u, results.visibleNodes.size());
}
}  // namespace
