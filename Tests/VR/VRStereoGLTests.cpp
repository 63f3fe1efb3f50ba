// Stereo cameras on the GL core device made off screen on Mesa, against the
// substitute headset: the eye textures get their storage from the plug-in,
// each eye renders into its buffer of the frame, and eye 0's picture equals
// the same camera rendered without VR, within 1/255.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/VR/VRDeviceOculus.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Camera/Support/TestRenderLoop.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/VR/VRTestSupport.h"

namespace
{
int Count(const std::string& record, const std::string& call)
{
    int count = 0;
    for (size_t at = record.find(call); at != std::string::npos; at = record.find(call, at + 1))
        ++count;
    return count;
}

const int32_t s_Core = kGfxRendererOpenGLCore;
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

struct Pixel
{
    uint8_t r, g, b, a;
};

class VRStereoGLTest : public VRTest
{
protected:
    static void SetUpTestSuite()
    {
        VRTest::SetUpTestSuite();
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_CoreOnlyList);
        s_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        LogCapture quiet;
        s_HasDevice = InitializeGfxDevice();
        RenderBufferManager::InitRenderBufferManager();
    }
    static void TearDownTestSuite()
    {
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = s_SavedThreading;
    }
    void SetUp() override
    {
        VRTest::SetUp();
        ASSERT_TRUE(s_HasDevice);
        Camera::SetCustomRenderLoop(&testloop::RenderVisibleNodes);
        m_Substitute = &vrtest::BundledSubstitute();
        m_Substitute->setEyeTextureSize(64, 48);
        MakePlayerSettings(true);
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        CleanupVRModule();
        Camera::SetCustomRenderLoop(nullptr);
        RenderTexture::SetActive(nullptr);
        VRTest::TearDown();
        SetIsWorldPlaying(false);
        for (int id : m_Textures)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
    }
    static std::vector<Pixel> Read(RenderTexture& texture)
    {
        RenderTexture::SetActive(&texture);
        std::vector<Pixel> pixels(size_t(texture.GetWidth()) * texture.GetHeight());
        EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, texture.GetWidth(), texture.GetHeight(), reinterpret_cast<uint8_t*>(pixels.data())));
        RenderTexture::SetActive(nullptr);
        return pixels;
    }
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

    vrtest::Substitute* m_Substitute = nullptr;
    std::vector<int> m_Textures;
    static bool s_HasDevice;
    static int32_t s_SavedThreading;
};

bool VRStereoGLTest::s_HasDevice = false;
int32_t VRStereoGLTest::s_SavedThreading = 0;
}  // namespace

TEST_F(VRStereoGLTest, EyeZeroMatchesTheCameraRenderedWithoutVR)
{
    CreateVRModule(kVRDeviceOculus);
    VRDeviceOculus* device = dynamic_cast<VRDeviceOculus*>(GetVRDevice());
    ASSERT_NE(device, nullptr);
    device->EnterPlayMode();
    ASSERT_TRUE(device->GetActive());
    ASSERT_EQ(device->GetEyeTextures().size(), 6u);
    // The plug-in backed every eye buffer (GL renderer: API code 1).
    const std::string record = m_Substitute->CallRecord();
    EXPECT_NE(record.find("ovrp_Initialize(1)"), std::string::npos);
    EXPECT_NE(record.find("ovrp_RecreateEyeTexture(1,2,64x48,1,0)"), std::string::npos) << record;

    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.25f, 0.5f, 1.0f));
    MakeBox(Vector3f(0.5f, 0.0f, 0.0f), 0, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(camera.GetStereoEnabled());

    GfxDevice& gfx = *GetGfxDevice();
    gfx.BeginFrame();
    device->BeginFrame();
    device->Update();
    GetPlayerGraphicsServices().RenderCameras();
    device->EndFrame();
    gfx.EndFrame();
    ASSERT_EQ(device->GetFrameIndex(), 1u);
    // The camera is back on the screen after its eyes.
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    const std::vector<Pixel> eye0 = Read(*device->GetCurrentEyeTexture(0));
    const std::vector<Pixel> eye1 = Read(*device->GetCurrentEyeTexture(1));
    EXPECT_NE(Count(m_Substitute->CallRecord(), "ovrp_EndEye(0)"), 0);
    EXPECT_NE(Count(m_Substitute->CallRecord(), "ovrp_EndEye(1)"), 0);
    EXPECT_NE(Count(m_Substitute->CallRecord(), "ovrp_EndFrame(1)"), 0);

    // The reference: VR gone, the same camera into a texture of the eye's size.
    const Vector3f position = QueryTransform(camera.GetGameObject())->GetPosition();
    CleanupVRModule();
    // Destroying the eye textures handed each buffer back.
    EXPECT_EQ(Count(m_Substitute->CallRecord(), "ovrp_ReleaseEyeTexture("), 6);
    RenderTexture& reference = MakeTarget(64, 48);
    camera.SetTargetTexture(&reference);
    ASSERT_EQ(QueryTransform(camera.GetGameObject())->GetPosition(), position);
    gfx.BeginFrame();
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    gfx.EndFrame();
    const std::vector<Pixel> expected = Read(reference);
    ASSERT_EQ(eye0.size(), expected.size());
    int different = 0, boxPixels = 0;
    const Pixel clear{0, 64, 128, 255};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        different += std::abs(eye0[i].r - expected[i].r) > 1 || std::abs(eye0[i].g - expected[i].g) > 1 || std::abs(eye0[i].b - expected[i].b) > 1;
        boxPixels += std::abs(expected[i].g - clear.g) > 1;
    }
    EXPECT_EQ(different, 0);
    // The picture is not only the clear colour, and eye 1 was drawn too.
    EXPECT_GT(boxPixels, 0);
    EXPECT_LE(std::abs(eye1[0].g - expected[0].g), 1);
}

// The window shows eye 0 at the end of the frame, cropped to the window's aspect
// and centred. The reference is what eye 0's texture holds, read back from it:
// with eye sides twice the window's in one direction the crop maps texel
// centres onto pixel centres, so each window pixel is one eye texel (drawn
// over the window's earlier colour by the texel's alpha), within 1/255. The box
// stands above the middle, so a picture drawn upside down shows too.
TEST_F(VRStereoGLTest, TheWindowMirrorsTheMiddleOfEyeZero)
{
    // A window inside the off-screen context's 64 x 64 back buffer.
    const int screenWidth = 64, screenHeight = 32;
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(screenWidth, screenHeight, false, 0));
    struct Case
    {
        const char* name;
        int eyeWidth, eyeHeight;
        int cropX, cropY;  // the texel under the window's first pixel
    };
    const Case cases[] = {
        {"taller eyes: rows cropped", screenWidth, screenHeight * 2, 0, screenHeight / 2},
        {"wider eyes: columns cropped", screenWidth * 2, screenHeight, screenWidth / 2, 0},
    };
    // The mirror's shader as the player's built-in resources hold it, in a
    // mapper of this test's own (a shader's cached states belong to the device
    // it was made on).
    Object* savedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mapper->Reset();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    std::ifstream in(std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/Internal-GUITextureBlit.shader");
    std::stringstream text;
    text << in.rdbuf();
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(text.str(), false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_Textures.push_back(shader->GetInstanceID());
    ASSERT_TRUE(shader->IsSupported());
    mapper->AddShader(*shader);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Substitute->setEyeTextureSize(c.eyeWidth, c.eyeHeight);
        CreateVRModule(kVRDeviceOculus);
        VRDeviceOculus* device = dynamic_cast<VRDeviceOculus*>(GetVRDevice());
        ASSERT_NE(device, nullptr);
        device->EnterPlayMode();
        ASSERT_TRUE(device->GetActive());
        ASSERT_TRUE(device->GetShowDeviceView());

        Camera& camera = MakeCamera(Vector3f(0, 0, -10));
        camera.SetClearFlags(kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.25f, 0.5f, 1.0f));
        TestBoxRenderer& box = MakeBox(Vector3f(0.5f, 1.0f, 0.0f), 0, Vector3f(1.0f, 1.0f, 1.0f));

        GfxDevice& gfx = *GetGfxDevice();
        gfx.BeginFrame();
        RenderTexture::SetActive(nullptr);
        const ColorRGBAf windowColor(1.0f, 0.0f, 0.0f, 1.0f);
        gfx.Clear(kGfxClearColor | kGfxClearDepth, windowColor, 1.0f, 0);
        device->BeginFrame();
        device->Update();
        GetPlayerGraphicsServices().RenderCameras();
        device->EndFrame();
        RenderTexture::SetActive(nullptr);
        std::vector<Pixel> window(size_t(screenWidth) * screenHeight);
        ASSERT_TRUE(gfx.CaptureScreenshot(0, 0, screenWidth, screenHeight, reinterpret_cast<uint8_t*>(window.data())));
        gfx.EndFrame();
        RenderTexture* eyeTexture = device->GetCurrentEyeTexture(0);
        ASSERT_NE(eyeTexture, nullptr);
        ASSERT_EQ(eyeTexture->GetWidth(), c.eyeWidth);
        const std::vector<Pixel> eye = Read(*eyeTexture);

        int different = 0, boxPixels = 0;
        std::string first;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
            {
                const Pixel& texel = eye[size_t(c.cropY + y) * c.eyeWidth + c.cropX + x];
                const Pixel& got = window[size_t(y) * screenWidth + x];
                const float a = texel.a / 255.0f;
                const int expected[3] = {int(std::lround(texel.r * a + 255.0f * windowColor.r * (1 - a))),
                                         int(std::lround(texel.g * a + 255.0f * windowColor.g * (1 - a))),
                                         int(std::lround(texel.b * a + 255.0f * windowColor.b * (1 - a)))};
                const bool off = std::abs(got.r - expected[0]) > 1 || std::abs(got.g - expected[1]) > 1 || std::abs(got.b - expected[2]) > 1;
                if (off && first.empty())
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): window " + std::to_string(got.r) + " " + std::to_string(got.g) +
                            " " + std::to_string(got.b) + ", eye texel " + std::to_string(expected[0]) + " " + std::to_string(expected[1]) + " " +
                            std::to_string(expected[2]);
                different += off;
                boxPixels += std::abs(texel.g - 64) > 1;
            }
        EXPECT_EQ(different, 0) << "first at " << first;
        // The cropped band holds the box, not only the clear colour.
        EXPECT_GT(boxPixels, 0);
        CleanupVRModule();
        Destroy(box.GetGameObject());
        Destroy(camera.GetGameObject());
    }
    SetManagerPtrInContext(ManagerContext::kScriptMapper, savedMapper);
    DestroySingleObject(mapper);
    GetScreenManager().SwitchToBatchmode();
}
