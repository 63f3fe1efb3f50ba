// The player's owners of device resources, as device recreation runs them on
// the recording device: what the world holds on the old device is released
// before it goes, in order, and comes back on the new one, in order; a camera
// without a target texture leaves the released surfaces for the new screen.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/Graphics/GfxDeviceResourceOwners.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kShaderText =
    R"(Shader "Test/Recreated" { SubShader { Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } })";

// The old device's call log, taken by the cleanup callbacks (after the owners
// released everything, before the device is destroyed).
std::vector<std::string> s_OldDeviceCalls;
void TakeOldDeviceCalls()
{
    s_OldDeviceCalls = static_cast<RecordingGfxDevice*>(GetGfxDevice())->calls;
}

// The index of the first call that begins with the text, or -1.
int FirstCall(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

class PlayerDeviceResourceOwners : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_SavedCaps = gGraphicsCaps;
        m_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(&TakeOldDeviceCalls);
    }
    void TearDown() override
    {
        GfxDevice::CleanupGfxDeviceResourcesCallbacks.Unregister(&TakeOldDeviceCalls);
        DestroyObjects();
        CameraTest::TearDown();
        g_ForcedGfxThreadingMode = m_SavedThreading;
        gGraphicsCaps = m_SavedCaps;
    }

    // The recording device reports no capabilities: it draws into render
    // textures of every format, of any size.
    static void AllowRenderTextures()
    {
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.npotRT = 2;
        for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
            gGraphicsCaps.supportsRenderTextureFormat[i] = true;
        RenderTexture::SetEnabled(true);
    }

    // Destroys what the test made, while the device that holds their resources
    // is still there.
    void DestroyObjects()
    {
        if (m_Settings != nullptr)
            SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        m_Settings = nullptr;
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        m_Objects.clear();
    }

    template <class T>
    T& Make(ClassIDType classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    RenderTexture& MakeRenderTexture()
    {
        RenderTexture& texture = Make<RenderTexture>(kRenderTextureClassID);
        texture.SetWidth(16);
        texture.SetHeight(16);
        texture.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture.Create());
        return texture;
    }
    Mesh& MakeQuad()
    {
        Mesh& mesh = Make<Mesh>(kMeshClassID);
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(positions, 4);
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return mesh;
    }

    // Render settings of the current scene set, with a fog colour of their own.
    RenderSettings& UseRenderSettings(const ColorRGBAf& fogColor)
    {
        m_Settings = &Make<RenderSettings>(kRenderSettingsClassID);
        m_Settings->SetFogColor(fogColor);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        return *m_Settings;
    }

    std::vector<int> m_Objects;
    RenderSettings* m_Settings = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    int32_t m_SavedThreading = 0;
};

TEST_F(PlayerDeviceResourceOwners, AreTheOnesDeviceRecreationRuns)
{
    EXPECT_NE(nullptr, dynamic_cast<PlayerGfxDeviceResourceOwners*>(GetGfxDeviceResourceOwners()));
}

TEST_F(PlayerDeviceResourceOwners, ReleaseBeforeTheDeviceGoesAndComeBackOnTheNewOne)
{
    RecordingDeviceCreators creators;
    ASSERT_TRUE(InitializeGfxDevice());
    AllowRenderTextures();
    static_cast<RecordingGfxDevice*>(GetGfxDevice())->CreateBackBufferSurfaces();
    Texture2D& texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    texture.UpdateImageDataDontTouchMipmap();
    const std::string textureID = std::to_string(texture.GetTextureID().m_ID);

    RenderTexture& target = MakeRenderTexture();
    std::unique_ptr<ComputeBuffer> buffer(new ComputeBuffer(4, 4, 0));
    ASSERT_TRUE(buffer->GetBufferID().IsValid());
    const std::string bufferID = std::to_string(buffer->GetBufferID().m_ID);
    Mesh& mesh = MakeQuad();
    ASSERT_NE(nullptr, mesh.GetUploadedData().indexBuffer);
    VertexBuffer* const sky = SkyboxGenerator::GetSixFaceSkyboxVB();
    ASSERT_NE(nullptr, sky);
    const std::string skyName = static_cast<RecordingGfxDevice*>(GetGfxDevice())->NameOf(sky);
    ASSERT_NE("?", skyName) << "the sky's buffers were made on another device";
    Shader* shader = nullptr;
    {
        LogCapture quiet;
        shader = &Make<Shader>(kShaderClassID);
        shader->SetScript(kShaderText, false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ASSERT_NE(nullptr, shader->GetRizuzevShader());
    Vezod::Material& material = Make<Vezod::Material>(kMaterialClassID);
    material.SetShader(shader);
    ASSERT_NE(nullptr, material.GetBuiltPropertySheet());
    const ColorRGBAf red(1, 0, 0, 1);
    UseRenderSettings(red);
    // A camera draws into the surfaces of a render texture it does not name
    // as its target texture.
    Camera& orphaned = MakeCamera();
    RenderTexture& surfaces = MakeRenderTexture();
    const RenderSurfaceHandle color = surfaces.GetColorSurfaceHandle();
    RenderTexture* const colorTextures[1] = {&surfaces};
    orphaned.SetTargetBuffers(1, &color, surfaces.GetDepthSurfaceHandle(), colorTextures);
    ASSERT_EQ(color, orphaned.GetTargetColorBuffer(0));

    s_OldDeviceCalls.clear();
    {
        LogCapture quiet;
        CleanupAllGfxDeviceResources();
    }
    // Released, in order, while the old device was there.
    const int renderSurfaces = FirstCall(s_OldDeviceCalls, "DestroyRenderSurface");
    const int computeBuffers = FirstCall(s_OldDeviceCalls, "DestroyComputeBuffer " + bufferID);
    const int textures = FirstCall(s_OldDeviceCalls, "DeleteTexture " + textureID);
    const int meshes = FirstCall(s_OldDeviceCalls, "DeleteIndexBuffer");
    const int skyBuffers = FirstCall(s_OldDeviceCalls, "DeleteVertexBuffer " + skyName);
    EXPECT_NE(-1, renderSurfaces) << "render textures released";
    EXPECT_LT(renderSurfaces, computeBuffers) << "compute buffers unloaded after the render textures";
    EXPECT_LT(computeBuffers, textures) << "textures unloaded after the compute buffers";
    EXPECT_LT(textures, meshes) << "meshes unloaded after the textures";
    EXPECT_LT(meshes, skyBuffers) << "the sky's buffers released after the meshes";
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(nullptr, mesh.GetUploadedData().indexBuffer);
    EXPECT_EQ(nullptr, shader->GetRizuzevShader());
    EXPECT_TRUE(shader->GetNeedsParsing());
    EXPECT_EQ(nullptr, Shader::GetDefaultRizuzevShader());
    EXPECT_EQ(nullptr, material.GetPropertySheet());
    EXPECT_TRUE(material.GetPassesDirty());
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
    ASSERT_EQ(color, orphaned.GetTargetColorBuffer(0));

    {
        LogCapture quiet;
        RecreateAllGfxDeviceResources();
    }
    ASSERT_EQ(2u, creators.created.size());
    RecordingGfxDevice& device = *creators.Last();
    ASSERT_EQ(&device, GetGfxDevice());
    const std::vector<std::string>& calls = device.calls;
    // Loaded again, in order, on the new device: meshes, textures, then
    // compute buffers (zero-filled, under a new ID).
    const int meshUploads = FirstCall(calls, "CreateIndexBuffer");
    const int textureUploads = FirstCall(calls, "UploadTexture2D " + textureID + " ");
    const int bufferUploads = FirstCall(calls, "CreateComputeBuffer " + std::to_string(buffer->GetBufferID().m_ID) + " ");
    EXPECT_NE(-1, meshUploads) << "meshes reloaded";
    EXPECT_LT(meshUploads, textureUploads) << "textures uploaded after the meshes";
    EXPECT_LT(textureUploads, bufferUploads) << "compute buffers reloaded after the textures";
    EXPECT_TRUE(buffer->GetBufferID().IsValid());
    EXPECT_NE(nullptr, mesh.GetUploadedData().indexBuffer);
    // The shader was parsed again onto the new device.
    EXPECT_FALSE(shader->GetNeedsParsing());
    EXPECT_NE(nullptr, shader->GetRizuzevShader());
    // The render settings wrote their values into the new device's.
    int fogColor = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("vezod_FogColor", &fogColor));
    EXPECT_EQ(Vector4f(1, 0, 0, 1), device.GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(fogColor)));
    // The camera without a target texture draws to the new device's screen,
    // not into the surfaces released with the old one.
    EXPECT_NE(color, orphaned.GetTargetColorBuffer(0));
    EXPECT_EQ(RenderSurfaceHandle(device.GetBackBufferColorSurface()), orphaned.GetTargetColorBuffer(0));
    // The render texture comes back at its next use.
    AllowRenderTextures();
    EXPECT_TRUE(target.Create());

    buffer.reset();
    DestroyObjects();
    DestroyGfxDevice();
}
}  // namespace
