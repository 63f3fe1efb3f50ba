#include "Tests/RenderLoops/Support/GLRenderFixture.h"

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Player/Services/PlayerGraphicsServices.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
int32_t s_FixtureRenderer = kGfxRendererOpenGL;
bool OneRendererForFixture(const int32_t** apis, size_t* count)
{
    *apis = &s_FixtureRenderer;
    *count = 1;
    return true;
}
}  // namespace

void GLRenderFixture::SetUp()
{
    CameraTest::SetUp();
    SetGraphicsBatchMode(true);
    InstallGLPlayerDevice();
    s_FixtureRenderer = GetParam();
    GetGfxDeviceCreators().getGraphicsAPIs = &OneRendererForFixture;
    m_SavedThreading = g_ForcedGfxThreadingMode;
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    {
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice());
    }
    RenderBufferManager::InitRenderBufferManager();
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
    Shader::LoadDefaultShaders();
}

void GLRenderFixture::TearDown()
{
    g_ForwardDrawLog = nullptr;
    RenderTexture::SetActive(nullptr);
    CameraTest::TearDown();
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    // The next device may want the other profile: its context is made anew.
    if (IsMasterGraphicsContextValid())
        DestroyMainContextGL();
    CleanupMasterContext();
    GetGfxDeviceCreators().getGraphicsAPIs = nullptr;
    g_ForcedGfxThreadingMode = m_SavedThreading;
}

Shader* GLRenderFixture::LoadShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(text, false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    Track(shader->GetInstanceID());
    EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
    return shader->IsSupported() ? shader : nullptr;
}

void GLRenderFixture::MakeCubeMesh(float size)
{
    std::string error;
    MeshSpec spec;
    spec.shape = "cube";
    spec.size = size;
    Object* mesh = MakeShapeMesh(spec, error);
    ASSERT_NE(nullptr, mesh) << error;
    m_Mesh = mesh->GetInstanceID();
    Track(m_Mesh);
}

MeshRenderer& GLRenderFixture::MakeCube(const Vector3f& position, Vezod::Material& material)
{
    Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    QueryTransform(gameObject)->SetPosition(position);
    static_cast<MeshFilter*>(gameObject.QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(m_Mesh));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialReference(material.GetInstanceID()), 0);
    UpdatePass();
    return renderer;
}

RenderTexture& GLRenderFixture::MakeTarget(int width, int height)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetDepthFormat(kDepthFormat24);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->Create());
    Track(texture->GetInstanceID());
    return *texture;
}

std::vector<GLRenderPixel> GLRenderFixture::Render(Camera& camera, RenderTexture& target)
{
    camera.SetTargetTexture(&target);
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    device.EndFrame();
    RenderTexture::SetActive(&target);
    std::vector<uint8_t> bytes(size_t(target.GetWidth()) * target.GetHeight() * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, target.GetWidth(), target.GetHeight(), bytes.data()));
    std::vector<GLRenderPixel> pixels;
    for (size_t i = 0; i < bytes.size(); i += 4)
        pixels.push_back(GLRenderPixel{bytes[i], bytes[i + 1], bytes[i + 2]});
    return pixels;
}

std::string GLRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    return info.param == kGfxRendererOpenGL ? "LegacyGL" : "GLCore";
}
