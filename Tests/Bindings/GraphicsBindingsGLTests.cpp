// Graphics and GL from scripts (probes compiled by mcs, run on the real
// runtime) drawing on the legacy GL device off screen, read back: blits as
// exact copies, an immediate quad and a line with the pass of the last
// SetPass, the GL mode map (1, 4, 5, 7 draw; every other number raises), the
// matrices around InvalidateState, the logged errors of null materials and
// offsets, mixed render targets, empty target arrays, DrawMeshNow without a
// pass, DrawMesh for one camera with a probe anchor.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/SceneNode.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
// Gives each texel of an 8x8 image its own colour, so a copy that is flipped, shifted or has
// swapped channels cannot pass as exact. Texel (3, 5) is (48, 80, 207, 255). The casts lose
// nothing for coordinates from 0 to 15; at 16 the product is 256 and red or green would wrap to 0.
ColorRGBA32 GraphicsPatternAt(int x, int y)
{
    return ColorRGBA32(static_cast<uint8_t>(16 * x), static_cast<uint8_t>(16 * y), static_cast<uint8_t>(255 - 16 * x), 255);
}

// Offers the legacy GL renderer as the only choice, so device creation cannot settle on another
// one.
struct OneLegacyRendererList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        // Static because the caller receives a pointer to it and reads it after this method has
        // returned.
        static const int32_t s_Renderer = kGfxRendererOpenGL;
        *apis = &s_Renderer;
        *count = 1;
        return true;
    }
};
OneLegacyRendererList s_OneLegacyRendererList;

// Builds a whole graphics device for each test and takes it down again, while the script runtime
// is shared by the suite. Tests draw between the BeginFrame in SetUp and the EndFrame in TearDown.
// What they draw is compared with the pattern texture by way of ReadBack.
class GraphicsBindingsGL : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // The order matters: the API list and the threading mode are global settings that device
    // creation reads, so they come before InitializeGfxDevice. The buffer manager, shader,
    // material and texture come after it because they work on the finished device.
    void SetUp() override
    {
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_OneLegacyRendererList);
        // The mode is a global shared with the other tests in the process, so the old value is
        // kept for TearDown to put back.
        m_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        {
            // Scoped to device creation alone, so that tests can open captures of their own later.
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice());
        }
        RenderBufferManager::InitRenderBufferManager();
        m_Device = GetGfxDevice();
        m_Device->BeginFrame();
        std::ifstream in(VEZOD_BLIT_SHADER_FILE);
        std::stringstream text;
        text << in.rdbuf();
        m_Shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->Reset();
        // The shader is built from source text in memory: the script is set first, and
        // AwakeFromLoad then works on it. The material below needs the finished shader.
        m_Shader->SetScript(text.str(), false);
        m_Shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Vezod::Material::CreateMaterial(*m_Shader, 0);
        m_Pattern = MakePattern();
        Rizuzev::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        m_Material->SetTexture(mainTex, m_Pattern);
        // The drawing probes are later handed only a target, so the material they draw with is the
        // one given to the script side here.
        ASSERT_EQ("ok", CallProbe("GraphicsUseMaterial", Wrap(m_Material)));
    }

    // Undoes SetUp roughly in reverse: script reference, frame, objects, caches, device, contexts,
    // then the global settings. Whatever holds device resources has to go while the device still
    // exists.
    void TearDown() override
    {
        // Takes the material away from the script side before its native object is destroyed
        // further down.
        CallProbe("GraphicsUseMaterial", nullptr);
        m_Device->EndFrame();
        // MakeTarget and ReadBack leave a target active, and the loop below destroys those
        // targets, so none may stay bound.
        RenderTexture::SetActive(nullptr);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Pattern);
        if (Object::IDToPointer(m_ShaderID) != nullptr)
            DestroySingleObject(m_Shader);
        CleanupImageFilterGlobals();
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        if (IsMasterGraphicsContextValid())
            DestroyMainContextGL();
        CleanupMasterContext();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = m_SavedThreading;
    }

    // CallProbe takes managed arguments, so each native object passes through its script wrapper
    // first.
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    Texture2D* MakePattern()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(8, 8, kTexFormatRGBA32, 0);
        std::vector<ColorRGBA32> pixels;
        // Rows are the outer loop, so texel (x, y) lands at index y * 8 + x, the same order
        // ReadBack returns and ExpectPattern indexes.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pixels.push_back(GraphicsPatternAt(x, y));
        texture->SetPixels32(0, pixels.data(), 64);
        // Any blending between neighbouring texels would break the exact comparison of colours.
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        return texture;
    }

    // Returns an 8x8 target, cleared to opaque black and left as the active one. The fixture owns
    // it through m_Objects, so a test must not destroy it itself.
    RenderTexture& MakeTarget()
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(8);
        texture->SetHeight(8);
        texture->SetDepthFormat(kDepthFormat24);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture);
        // Clear acts on whatever target is active, so the new texture has to be bound first.
        RenderTexture::SetActive(texture);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        return *texture;
    }

    // Reads a target as 64 pixels in row order, four bytes each: pixel (4, 4) is index 36 and
    // starts at byte 144. The texture stays active afterwards, which a test checking the active
    // target has to allow for.
    std::vector<ColorRGBA32> ReadBack(RenderTexture& texture)
    {
        RenderTexture::SetActive(&texture);
        std::vector<uint8_t> bytes(8 * 8 * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, bytes.data()));
        std::vector<ColorRGBA32> pixels;
        for (size_t i = 0; i < bytes.size(); i += 4)
            pixels.push_back(ColorRGBA32(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]));
        return pixels;
    }

    // Stops at the first pixel that differs and reports its position. The assertion leaves only
    // this helper; the calling test is marked as failed but carries on.
    void ExpectPattern(RenderTexture& texture)
    {
        const std::vector<ColorRGBA32> pixels = ReadBack(texture);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(GraphicsPatternAt(x, y), pixels[size_t(y) * 8 + x]) << x << "," << y;
    }

    GfxDevice* m_Device = nullptr;
    Shader* m_Shader = nullptr;
    int m_ShaderID = 0;
    Vezod::Material* m_Material = nullptr;
    Texture2D* m_Pattern = nullptr;
    // Objects destroyed by TearDown, in the order they were added. Each may appear here once only.
    std::vector<Object*> m_Objects;
    int32_t m_SavedThreading = 0;
};

TEST_F(GraphicsBindingsGL, BlitFromAScriptCopiesTheTextureExactly)
{
    // The copy material comes from the script mapper or the built-in table;
    // neither exists here, so the plain copy logs why it draws nothing...
    RenderTexture& target = MakeTarget();
    {
        LogCapture log;
        EXPECT_EQ("ok", CallProbe("GraphicsBlit", Wrap(m_Pattern), Wrap(&target)));
        EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!"));
    }
    // ...while a material blit draws with the script's material.
    ImageFilters::Blit(m_Pattern, &target, m_Material, -1, true, kCubeFaceUnknown);
    ExpectPattern(target);
    // Opened after the material blit, so the three errors counted below can come only from the
    // calls with nulls.
    LogCapture log;
    EXPECT_EQ("ok ok ok", CallProbe("GraphicsBlitWithNulls", Wrap(m_Pattern), Wrap(&target)));
    const std::vector<std::string> errors = log.Errors();
    ASSERT_EQ(3u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Graphics.Blit: material is null"));
    EXPECT_NE(std::string::npos, errors[1].find("Graphics.BlitMultiTap: material is null"));
    EXPECT_NE(std::string::npos, errors[2].find("Graphics.BlitMultiTap: offsets is null"));
}

TEST_F(GraphicsBindingsGL, ImmediateQuadsAndLinesDrawWithTheLastPass)
{
    RenderTexture& quad = MakeTarget();
    EXPECT_EQ("ok", CallProbe("GLTexturedQuad", Wrap(&quad)));
    ExpectPattern(quad);
    RenderTexture& line = MakeTarget();
    EXPECT_EQ("ok", CallProbe("GLLineAcrossRow", Wrap(&line)));
    const std::vector<ColorRGBA32> pixels = ReadBack(line);
    // The end columns 0 and 7 are left out, so the test does not depend on how the line's end
    // points are rasterized.
    for (int x = 1; x < 7; ++x)
    {
        // Every pixel of the line carries the one colour of texel (0, 0), which is (0, 0, 255,
        // 255).
        EXPECT_EQ(GraphicsPatternAt(0, 0), pixels[2 * 8 + x]) << x;
        // Row 5 is row 2 mirrored in a target eight rows high (7 - 2 = 5). A line drawn upside
        // down would land here, where the clear colour must remain.
        EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), pixels[5 * 8 + x]) << x;
    }
}

TEST_F(GraphicsBindingsGL, BeginAcceptsTheFourPrimitiveModesOnly)
{
    const std::string raised = "VezodException:Invalid mode for GL.Begin";
    EXPECT_EQ("0:" + raised + " 1:ok 2:" + raised + " 3:" + raised + " 4:ok 5:ok 6:" + raised + " 7:ok 8:" + raised,
              CallProbe("GLBeginModes"));
    EXPECT_EQ("3,4", CallProbe("GLMatricesSurviveInvalidateState"));
}

TEST_F(GraphicsBindingsGL, RenderTargetsMustNotMixScreenAndTextureBuffers)
{
    RenderTexture& target = MakeTarget();
    LogCapture log;
    // MakeTarget left the target active. Without this reset the GetActive check at the end would
    // hold even if the script had set nothing.
    RenderTexture::SetActive(nullptr);
    const std::string outcome = CallProbe("GraphicsRenderTargetChecks", Wrap(&target));
    EXPECT_EQ(0u, outcome.find("ok ArgumentException:")) << outcome;
    // The first exception's leading space is at index 2, right after "ok". Searching from 4 skips
    // it, so a match proves a second exception.
    EXPECT_NE(std::string::npos, outcome.find(" ArgumentException:", 4)) << outcome;
    // The last " ok" must begin three characters before the end, which means the answer ends with
    // it.
    EXPECT_EQ(outcome.size() - 3, outcome.rfind(" ok")) << "a plain texture target is set";
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_NE(std::string::npos, log.Errors()[0].find("You're trying to set depth buffer from the screen."));
    EXPECT_EQ(&target, RenderTexture::GetActive());
    ScriptingRenderBuffer active;
    Graphics_CUSTOM_GetActiveColorBuffer(active);
    EXPECT_EQ(target.GetInstanceID(), active.m_RenderTextureInstanceID);
    EXPECT_EQ(target.GetColorSurfaceHandle().object, active.m_BufferPtr);
}

TEST_F(GraphicsBindingsGL, DrawMeshNeedsAPassAndDrawMeshForACameraTakesTheAnchor)
{
    std::string error;
    MeshSpec spec;
    spec.shape = "cube";
    spec.size = 1.0f;
    Object* mesh = MakeShapeMesh(spec, error);
    ASSERT_NE(nullptr, mesh) << error;
    m_Objects.push_back(mesh);
    // The shader of the last SetPass is gone: the mesh is not even looked at.
    CallProbe("GLTexturedQuad", Wrap(&MakeTarget()));
    m_ShaderID = m_Shader->GetInstanceID();
    {
        LogCapture log;
        DestroySingleObject(m_Shader);
        EXPECT_EQ("ok", CallProbe("GraphicsDrawMeshNow", nullptr));
        EXPECT_TRUE(log.Contains("DrawMesh requires material.SetPass before!"));
    }
    Vezod::GameObject& gameObject = NewGameObject("Viewer");
    std::string addError;
    Camera* camera = static_cast<Camera*>(AddComponent(gameObject, kCameraClassID, nullptr, &addError));
    ASSERT_NE(nullptr, camera);
    // The count taken before the call is also the index of the node the call appends: with 0
    // before, the new renderer is node 0.
    const int before = camera->GetIntermediateRenderers().GetCount();
    EXPECT_EQ("ok", CallProbe("GraphicsDrawMeshForCamera", Wrap(mesh), Wrap(camera)));
    ASSERT_EQ(before + 1, camera->GetIntermediateRenderers().GetCount());
    const BaseRenderer* renderer = camera->GetIntermediateRenderers().GetSceneNodes()[before].renderer;
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(3, renderer->GetReflectionProbeUsage());
    // The anchor is compared by instance ID with the Transform on the camera's own game object.
    EXPECT_EQ(camera->GetGameObject().QueryComponentImplementation(kTransformClassID)->GetInstanceID(), renderer->GetProbeAnchor().GetInstanceID());
    // Drops the queued mesh draw before the camera goes; the mesh itself lives on in m_Objects
    // until TearDown.
    camera->ClearIntermediateRenderers(0);
    DestroyObjectHighLevel(&gameObject);
    const std::string nulls = CallProbe("GraphicsNullCommandBufferAndMesh");
    EXPECT_EQ(0u, nulls.find("NullReferenceException:GetRef NullReferenceException")) << nulls;
}
// Script behaviours with OnRenderImage join the camera on their game object in
// component order, the attributes choosing the stage and the LDR switch; a
// real render runs all three, the camera's target shows the copied image and
// every temporary is back in the pool.
TEST_F(GraphicsBindingsGL, ScriptFiltersJoinTheCameraAndRunInItsRender)
{
    RenderTexture& target = MakeTarget();
    Vezod::GameObject& gameObject = NewGameObject("Filtered");
    std::string addError;
    Camera* camera = static_cast<Camera*>(AddComponent(gameObject, kCameraClassID, nullptr, &addError));
    ASSERT_NE(nullptr, camera) << addError;
    camera->SetTargetTexture(&target);
    camera->SetClearFlags(2);
    // Green differs from the black that MakeTarget clears to, so a green pixel at the end proves
    // that the render reached the target.
    camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    // The opaque probe is added between the other two but goes to a list of its own. That leaves
    // ToLDRFilterProbe at index 0 and CopyFilterProbe at index 1 of the ordinary filters.
    for (const char* probe : {"ToLDRFilterProbe", "OpaqueFilterProbe", "CopyFilterProbe"})
        ASSERT_NE(nullptr, MonoAddComponentWithType(gameObject, TypeObjectOf(ProbeClass(probe)))) << probe;
    const ImageFilters& filters = GetRenderLoopImageFilters(camera->GetRenderLoop());
    ASSERT_EQ(1u, filters.GetAfterOpaqueFilters().size());
    ASSERT_EQ(2u, filters.GetFilters().size());
    EXPECT_FALSE(filters.GetAfterOpaqueFilters()[0].transformsToLDR);
    EXPECT_TRUE(filters.GetFilters()[0].transformsToLDR) << "the first script on the object runs first";
    EXPECT_FALSE(filters.GetFilters()[1].transformsToLDR);
    EXPECT_LT(gameObject.GetComponentIndex(filters.GetFilters()[0].component), gameObject.GetComponentIndex(filters.GetFilters()[1].component));

    // The counts are read before the render and compared as differences, so runs from earlier in
    // the same script runtime do not matter: "2,0,1" has to become "3,1,2".
    int copies = 0, opaque = 0, toLDR = 0;
    ASSERT_EQ(3, std::sscanf(CallProbe("FilterRuns").c_str(), "%d,%d,%d", &copies, &opaque, &toLDR));
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(std::to_string(copies + 1) + "," + std::to_string(opaque + 1) + "," + std::to_string(toLDR + 1), CallProbe("FilterRuns"));
    const std::vector<ColorRGBA32> pixels = ReadBack(target);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), pixels[4 * 8 + 4]) << "the clear colour went through three copies";
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    // The camera still refers to the target, so it is destroyed here, before TearDown destroys the
    // target.
    DestroyObjectHighLevel(&gameObject);
}
}  // namespace
