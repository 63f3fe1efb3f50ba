// The GL environment of the image-filter and command-buffer tests: the legacy
// GL device off screen (Mesa), the temporary pool, "Hidden/BlitCopy" from the
// built-in shader folder in the script mapper, and helpers that make and read
// back textures.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

// Brings up a real off-screen GL device for each test and takes it down again, so tests can draw
// into render textures and check exact bytes. SetUp forces direct threading and a single renderer,
// swaps in a script mapper of its own, and leaves a frame open that the test body runs inside;
// TearDown closes it. The usual path is MakePattern for a source, MakeTarget for a destination, a
// draw, then ReadBack and Pixel to compare with PatternAt. Objects made by the helpers that record
// their instance IDs in m_Objects are destroyed in TearDown, so tests must not keep references
// past their end.
class BlitGLTest : public CameraTest
{
protected:
    struct OneRendererList final : IGraphicsAPIList
    {
        bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
        {
            // Static because its address is handed out through apis and has to outlive this call.
            static const int32_t s_Renderer = kGfxRendererOpenGL;
            *apis = &s_Renderer;
            *count = 1;
            return true;
        }
    };
    static inline OneRendererList s_OneRendererList;

    void SetUp() override
    {
        CameraTest::SetUp();
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_OneRendererList);
        // The threading mode is a global, so the old value is kept for TearDown to put back.
        m_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        {
            // The capture covers device creation only; its scope ends before the rest of the
            // set-up logs anything.
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice());
        }
        RenderBufferManager::InitRenderBufferManager();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        Shader::LoadDefaultShaders();
        // A mapper and shader of this test's own: device states cached in a
        // shader's passes belong to the device they were made on.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->Reset();
        // BlitMaterial looks its shader up through the context's mapper, so this swap comes before
        // a test can ask for a material.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        Shader* shader = MakeShader(ReadText(std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/Internal-BlitCopy.shader"));
        m_Objects.push_back(shader->GetInstanceID());
        ASSERT_TRUE(shader->IsSupported());
        m_Mapper->AddShader(*shader);
        m_Device = GetGfxDevice();
        m_Device->BeginFrame();
    }

    void TearDown() override
    {
        if (Vezod::Material* blit = ImageFilters::GetBlitCopyMaterial())
            DestroySingleObject(blit);
        CleanupImageFilterGlobals();
        m_Device->EndFrame();
        // Fill and ReadBack leave their texture active, so the active target is reset before the
        // loop below destroys the textures.
        RenderTexture::SetActive(nullptr);
        CameraTest::TearDown();
        // Going through IDs skips an object that is already gone: the lookup gives null and
        // nothing is destroyed twice.
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        // The saved mapper goes back first, so the context never points at a destroyed one.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        if (IsMasterGraphicsContextValid())
            DestroyMainContextGL();
        CleanupMasterContext();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = m_SavedThreading;
    }

    // A file that can't be opened gives an empty string, not an error.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The result is not recorded in m_Objects; the caller does that, as SetUp does.
    static Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text, false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        return shader;
    }

    // Size and depth format are set before Create makes the surface. A failed Create is reported
    // but the texture is still returned and recorded.
    RenderTexture& MakeTarget(int width, int height, DepthBufferFormat depth = kDepthFormat24)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDepthFormat(depth);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture->GetInstanceID());
        return *texture;
    }

    // A texture whose every texel differs: (16x, 16y, 255 - 16x, 255).
    Texture2D& MakePattern(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0);
        std::vector<ColorRGBA32> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(PatternAt(x, y));
        texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        // Nearest filtering keeps a sample equal to one texel instead of a blend of neighbours.
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        m_Objects.push_back(texture->GetInstanceID());
        return *texture;
    }

    // (3, 2) gives (48, 32, 207, 255). The casts wrap at 16, so x = 16 gives the same colour as x
    // = 0; keep patterns within 16 x 16 for distinct texels.
    static ColorRGBA32 PatternAt(int x, int y)
    {
        return ColorRGBA32(static_cast<uint8_t>(16 * x), static_cast<uint8_t>(16 * y), static_cast<uint8_t>(255 - 16 * x), 255);
    }

    // RGBA bytes, bottom row first.
    std::vector<uint8_t> ReadBack(RenderTexture& texture)
    {
        RenderTexture::SetActive(&texture);
        std::vector<uint8_t> bytes(size_t(texture.GetWidth()) * texture.GetHeight() * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, texture.GetWidth(), texture.GetHeight(), bytes.data()));
        return bytes;
    }

    static ColorRGBA32 Pixel(const std::vector<uint8_t>& bytes, int width, int x, int y)
    {
        // Four bytes a pixel, rows tightly packed: width 8, x 3, y 2 gives (16 + 3) * 4 = 76.
        // Nothing checks the range, so x must stay below width.
        const size_t i = (size_t(y) * width + x) * 4;
        return ColorRGBA32(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]);
    }

    // Leaves the texture as the active target, so a test that draws elsewhere must set its own
    // target afterwards.
    void Fill(RenderTexture& texture, const ColorRGBAf& color)
    {
        RenderTexture::SetActive(&texture);
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    // Makes a new material on each call, so changes to one don't carry over to the next.
    Vezod::Material& BlitMaterial()
    {
        Shader* shader = GetScriptMapperPtr()->FindShader("Hidden/BlitCopy");
        Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return *material;
    }

    std::vector<int> m_Objects;
    GfxDevice* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    int32_t m_SavedThreading = 0;
};
