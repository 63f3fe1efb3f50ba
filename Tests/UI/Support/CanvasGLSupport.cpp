/*
 * Runs canvas tests on a real OpenGL core device and hands their pixels back for comparison. The
 * first suite to start creates the device, later suites share it, and a global test environment
 * destroys it after the last test. A test makes a target, draws the overlays into it through the
 * screen manager and canvas manager, and gets the rows back from the top. Targets, fonts and font
 * textures are remembered by instance ID and destroyed in each test's teardown, after the canvases
 * that may use them.
 */
#include "Tests/UI/Support/CanvasGLSupport.h"

#include <png.h>

#include <fstream>
#include <sstream>

#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int32_t s_CoreRenderer = kGfxRendererOpenGLCore;
// Offers a single renderer, so device creation cannot fall back to another API. The caller
// receives a pointer to the entry, which is why the entry has static storage.
struct CoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        *apis = &s_CoreRenderer;
        *count = 1;
        return true;
    }
};
CoreOnlyList s_CoreOnlyList;

// One device for the binary, destroyed after the last test.
class CanvasGLDevice : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Nothing was set up if no suite of this fixture ran, for example under a test filter.
        if (!s_Made)
            return;
        // Render buffers and vertex formats belong to the device, so they are released while it
        // still exists. The API list and threading mode are then put back.
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = s_SavedThreading;
    }
    // Records that creation was attempted, not that it worked, so a failed attempt is not repeated
    // by the next suite and is still cleaned up.
    static bool s_Made;
    static int32_t s_SavedThreading;
};
bool CanvasGLDevice::s_Made = false;
int32_t CanvasGLDevice::s_SavedThreading = 0;
::testing::Environment* const s_CanvasGLDevice = ::testing::AddGlobalTestEnvironment(new CanvasGLDevice);
}  // namespace

// Tells whether device creation succeeded; SetUp fails each test when it did not.
bool CanvasGLTest::s_HasDevice = false;

void CanvasGLTest::SetUpTestSuite()
{
    uitest::EnsureCanvasHandlers();
    CameraTest::SetUpTestSuite();
    if (!CanvasGLDevice::s_Made)
    {
        CanvasGLDevice::s_Made = true;
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_CoreOnlyList);
        // Saved before it is overwritten, so the environment can restore it after the device is
        // gone.
        CanvasGLDevice::s_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        LogCapture quiet;
        s_HasDevice = InitializeGfxDevice();
        RenderBufferManager::InitRenderBufferManager();
        if (s_HasDevice)
            builtintex::GenerateBuiltinTextures();
    }
    // Comes after device creation because CanvasTest installs its recording device only when no
    // device exists yet.
    CanvasTest::SetUpTestSuite();
}

void CanvasGLTest::SetUp()
{
    CanvasTest::SetUp();
    ASSERT_TRUE(s_HasDevice);
}

void CanvasGLTest::TearDown()
{
    // The active target may be one of the owned textures destroyed below, so it is unbound first.
    RenderTexture::SetActive(nullptr);
    CanvasTest::TearDown();
    // Reverse order destroys a font before the texture it draws from.
    for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    m_Owned.clear();
    // DrawOverlaysInto resizes the screen to its target; this gives the next test a fixed size
    // again.
    GetScreenManager().SetResolutionImmediate(640, 480, false, 0);
}

RenderTexture& CanvasGLTest::MakeTarget(int width, int height)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetDepthFormat(kDepthFormat24);
    // Size and depth format are set before the texture awakes and its surfaces are created.
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->Create());
    m_Owned.push_back(texture->GetInstanceID());
    return *texture;
}

std::vector<uint8_t> CanvasGLTest::ReadTarget(RenderTexture& target)
{
    // The target stays active after the read.
    RenderTexture::SetActive(&target);
    const int width = target.GetWidth(), height = target.GetHeight();
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    EXPECT_TRUE(GetGfxDevice()->CaptureScreenshot(0, 0, width, height, bottomUp.data()));
    std::vector<uint8_t> rows(bottomUp.size());
    // The capture has its bottom row first, so rows are copied in reverse. For a 4 x 3 target,
    // output row 0 comes from byte 2 * 4 * 4 = 32.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() + ptrdiff_t(height - 1 - y) * width * 4, width * 4, rows.begin() + ptrdiff_t(y) * width * 4);
    return rows;
}

std::vector<uint8_t> CanvasGLTest::DrawOverlaysInto(RenderTexture& target, const ColorRGBA32& clear)
{
    // The screen takes the target's size before the canvases update, so overlay layout and target
    // agree.
    EXPECT_TRUE(GetScreenManager().SetResolutionImmediate(target.GetWidth(), target.GetHeight(), false, 0));
    UpdateCanvases();
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    RenderTexture::SetActive(&target);
    // Byte channels become fractions: 255 gives 1.0 and 51 gives 0.2.
    device.Clear(kGfxClearAll, ColorRGBAf(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f), 1.0f, 0);
    Manager().RenderOverlays();
    device.EndFrame();
    return ReadTarget(target);
}

TextRenderingPrivate::Font& CanvasGLTest::MakeDynamicFont(const char* path, int size)
{
    // FreeType comes up with the font class, which the player initialises at start.
    static const bool s_FontsReady = [] {
        TextRenderingPrivate::Font::InitializeClass();
        return true;
    }();
    (void)s_FontsReady;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::string bytes = contents.str();
    // A missing or empty file is reported with its path, but the function carries on and still
    // returns a font.
    EXPECT_FALSE(bytes.empty()) << path;
    using TextRenderingPrivate::Font;
    Font* font = static_cast<Font*>(Object::Produce(kFontClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The texture is listed ahead of the font so that teardown's reverse walk reaches the font
    // first.
    m_Owned.push_back(texture->GetInstanceID());
    m_Owned.push_back(font->GetInstanceID());
    font->Reset();
    font->SetName("CanvasFont");
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(size);
    // A name no installed font has keeps the lookups on the font's own data.
    font->SetFontNames({"CanvasFont"});
    font->SetTexture(PPtr<Texture>(texture));
    font->SetFontData(bytes.data(), bytes.size());
    // Waking comes last, once the data, size, names and texture are all in place.
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return *font;
}

void CanvasGLTest::WritePNG(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba)
{
    // libpng requires the structure zeroed, with the version filled in, before use.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = ::testing::TempDir() + name + ".png";
    // The row stride is width * 4 bytes and positive, meaning top row first, which matches
    // ReadTarget. The vector must hold width * height * 4 bytes.
    EXPECT_NE(0, png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), width * 4, nullptr)) << path;
}
