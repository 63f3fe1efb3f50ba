// Realtime GI's drawing on the GL devices off screen: the meta pass lookup,
// albedo and emission images drawn through meta passes against a CPU
// rasterisation of the same rectangles, the chart mask check, the sky drawn
// into the environment cube face by face, the debug overlay's panel, and the
// demo's GI room solved through the whole runtime against a dense solve fed
// with the albedo read back and the lamp's record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/GI/Enlighten/AlbedoInputs.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"
#include "Runtime/GI/Enlighten/EnvironmentInput.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/LightInputs.h"
#include "Runtime/GI/Enlighten/OverlayManager.h"
#include "Runtime/GI/Enlighten/VezodGPUTexture.h"
#include "Runtime/Files/File.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/GI/DemoGIRoomDescription.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
Rizuzev::FastPropertyName Name(const char* text) { return Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(text)); }

// A pass of the light mode that draws one colour (GLSL for both devices).
std::string ColorPass(const char* lightMode, const char* color)
{
    const std::string tags = lightMode ? std::string("        Tags { \"LightMode\" = \"") + lightMode + "\" }\n" : std::string();
    return "    Pass {\n" + tags +
           "        ZWrite Off ZTest Always Cull Off\n        Program \"vp\" {\n"
           "            SubProgram \"opengl \" {\n                Bind \"vertex\" Vertex\n                \"!!GLSL\n#version 120\n"
           "#ifdef VERTEX\nvoid main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n"
           "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" +
           color +
           "); }\n#endif\n\"\n            }\n"
           "            SubProgram \"glcore \" {\n                Bind \"vertex\" Vertex\n                Matrix 0 [glstate_matrix_mvp]\n"
           "                \"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\n"
           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(" +
           color +
           "); }\n#endif\n\"\n            }\n        }\n"
           "        Program \"fp\" {\n            SubProgram \"opengl \" { \"!!GLSL\" }\n            SubProgram \"glcore \" { \"!!GL4x\" }\n        }\n"
           "    }\n";
}

std::string ShaderOfPasses(const char* name, const std::vector<std::string>& passes)
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader {\n";
    for (const std::string& pass : passes)
        text += pass;
    return text + "}\nFallback Off\n}\n";
}

uint8_t UnormByte(float v) { return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); }

class GIRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        m_Settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        Track(m_Settings->GetInstanceID());
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        m_Room = LoadShaderFile(std::string(VEZOD_DEMO_SHADERS) + "/GIRoom.shader", "Demo/GIRoom");
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        GLRenderFixture::TearDown();
    }

    Vezod::Material& RoomMaterial(const ColorRGBAf& color)
    {
        Vezod::Material* material = Vezod::Material::CreateMaterial(*m_Room, 0);
        material->SetColor(Name("_Color"), color);
        material->SetTexture(Name("_MainTex"), &WhiteTexture());
        Track(material->GetInstanceID());
        return *material;
    }

    // A rectangle's renderer drawing the material, its mesh in its object's space.
    MeshRenderer& QuadRenderer(const DemoGIQuad& quad, const Vector3f& position, Vezod::Material& material)
    {
        Mesh* mesh = MakeDemoGIQuadMesh(quad, 0);
        Track(mesh->GetInstanceID());
        Vezod::GameObject& gameObject = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
        QueryTransform(gameObject)->SetPosition(position);
        static_cast<MeshFilter*>(gameObject.QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(gameObject.QueryComponentImplementation(kMeshRendererClassID));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(MaterialReference(material.GetInstanceID()), 0);
        UpdatePass();
        return renderer;
    }

    LightmapSettings* m_Settings = nullptr;
    Shader* m_Room = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
};

TEST_P(GIRenderGLTest, TheMetaPassIsTheLastOfItsSubshader)
{
    Shader* four = LoadShader(ShaderOfPasses("Test/FourPasses", {ColorPass("ForwardBase", "1.0"), ColorPass("Meta", "1.0"),
                                                                  ColorPass("ShadowCaster", "1.0"), ColorPass("Meta", "1.0")}));
    ASSERT_NE(four, nullptr);
    Vezod::Material* material = Vezod::Material::CreateMaterial(*four, 0);
    Track(material->GetInstanceID());
    Rizuzev::Pass* pass = nullptr;
    int index = -2;
    GetMetaShaderPass(*material, pass, index);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(pass, four->GetRizuzevShader()->GetActiveSubShader().GetPass(3));
    ASSERT_NE(m_Room, nullptr);
    EXPECT_EQ(GetMetaShaderPassIndex(m_Room), 1);
    Vezod::Material* plain = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Track(plain->GetInstanceID());
    GetMetaShaderPass(*plain, pass, index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(pass, nullptr);
    // Only loaded objects of the exact class.
    Vezod::GameObject& skinned = MakeGameObject("SkinnedMeshRenderer", nullptr);
    const int skinnedID = skinned.QueryComponentImplementation(kSkinnedMeshRendererClassID)->GetInstanceID();
    EXPECT_EQ(GetRendererFromInstanceId(skinnedID), nullptr);
    MeshRenderer& mesh = QuadRenderer(DemoGIQuad(), Vector3f(0, 0, 0), RoomMaterial(ColorRGBAf(1, 1, 1, 1)));
    EXPECT_EQ(GetRendererFromInstanceId(mesh.GetInstanceID()), &mesh);
    EXPECT_EQ(GetLightFromInstanceId(mesh.GetInstanceID()), nullptr);
    EXPECT_EQ(GetRendererFromInstanceId(0x7ffffff0), nullptr) << "not loaded";
}

// Three rectangles placed in the system's UV space by their scale and
// offset: the draw read back holds, at every pixel whose neighbourhood lies
// inside one rectangle, the meta pass's albedo (the tint raised to one over
// the albedo boost, limited to 0.97) and nothing outside all of them.
TEST_P(GIRenderGLTest, AlbedoIsTheMetaPassesColourInsideEachRectangle)
{
    ASSERT_NE(m_Room, nullptr);
    m_Settings->GetGISettings().m_AlbedoBoost = 2.0f;
    DemoGIQuad unit;
    unit.edgeU = Vector3f(1, 0, 0);
    unit.edgeV = Vector3f(0, 1, 0);
    struct Rect
    {
        Vector4f st;
        ColorRGBAf color;
    };
    const Rect rects[] = {{Vector4f(0.5f, 0.25f, 0.0f, 0.0f), ColorRGBAf(0.81f, 0.25f, 0.04f, 1)},
                          {Vector4f(0.375f, 0.5f, 0.5f, 0.375f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1)},
                          {Vector4f(0.25f, 0.25f, 0.0f, 0.625f), ColorRGBAf(0.09f, 0.49f, 0.36f, 1)}};
    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    for (const Rect& r : rects)
    {
        AlbedoRendererObject object;
        object.instanceID = QuadRenderer(unit, Vector3f(0, 0, 0), RoomMaterial(r.color)).GetInstanceID();
        object.lightmapST = r.st;
        objects.push_back(object);
    }
    const int w = 32, h = 32;
    Image image;
    ASSERT_TRUE(RenderObjects(kRenderTextureAlbedo, w, h, objects, kGIRenderAlbedo, image));
    ASSERT_EQ(image.GetWidth(), w);
    // The CPU rasterisation: which rectangle holds a pixel's centre.
    auto inside = [&](double u, double v) {
        for (int i = 0; i < 3; ++i)
        {
            const Vector4f& st = rects[i].st;
            if (u > st.z && u < st.z + st.x && v > st.w && v < st.w + st.y)
                return i;
        }
        return -1;
    };
    int checked = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            const int r = inside((x + 0.5) / w, (y + 0.5) / h);
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && inside((x + dx + 0.5) / w, (y + dy + 0.5) / h) == r;
            if (!uniform)
                continue;
            const uint8_t* p = image.GetImageData() + y * image.GetRowBytes() + x * 4;
            uint8_t expected[4] = {0, 0, 0, 0};
            if (r >= 0)
            {
                const ColorRGBAf& c = rects[r].color;
                expected[0] = UnormByte(std::min(std::sqrt(c.r), 0.97f));
                expected[1] = UnormByte(std::min(std::sqrt(c.g), 0.97f));
                expected[2] = UnormByte(std::min(std::sqrt(c.b), 0.97f));
                expected[3] = 255;
            }
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(int(p[k]), int(expected[k]), 1) << x << "," << y << " channel " << k;
            ++checked;
        }
    EXPECT_GT(checked, 600);
}

// A draw post-processed by RenderAlbedo, in each of its forms, is the draw's
// R, G, B, A read-back post-processed (or copied) by itself: on a device
// whose targets read back in another byte order the reordering is folded
// into the post-processing, and it must come out the same.
TEST_P(GIRenderGLTest, RenderAlbedoPostProcessesWhatTheDrawReadsBack)
{
    ASSERT_NE(m_Room, nullptr);
    DemoGIQuad unit;
    unit.edgeU = Vector3f(1, 0, 0);
    unit.edgeV = Vector3f(0, 1, 0);
    // Two rectangles of distinct red and blue and the empty pixels around
    // them, which the dilations fill.
    const struct
    {
        Vector4f st;
        ColorRGBAf color;
    } rects[] = {{Vector4f(0.375f, 0.5f, 0.125f, 0.25f), ColorRGBAf(0.9f, 0.4f, 0.1f, 1)},
                 {Vector4f(0.25f, 0.25f, 0.625f, 0.5f), ColorRGBAf(0.15f, 0.6f, 0.8f, 1)}};
    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    for (const auto& r : rects)
    {
        AlbedoRendererObject object;
        object.instanceID = QuadRenderer(unit, Vector3f(0, 0, 0), RoomMaterial(r.color)).GetInstanceID();
        object.lightmapST = r.st;
        objects.push_back(object);
    }
    const int w = 32, h = 32;
    Image drawn;
    ASSERT_TRUE(RenderObjects(kRenderTextureAlbedo, w, h, objects, kGIRenderAlbedo, drawn));
    ASSERT_EQ(drawn.GetFormat(), kTexFormatRGBA32);
    ASSERT_EQ(drawn.GetRowBytes(), w * 4);
    const uint8_t* first = drawn.GetImageData() + (size_t(h) / 2 * w + w / 4) * 4;
    ASSERT_EQ(first[3], 255);
    ASSERT_GT(int(first[0]) - int(first[2]), 100) << "the first rectangle's red and blue differ";

    const struct
    {
        int downsamples, dilations;
        bool postProcess;
    } cases[] = {{1, 1, true}, {1, 0, true}, {2, 2, true}, {0, 3, true}, {1, 1, false}};
    for (const auto& c : cases)
    {
        const int scale = c.postProcess ? 1 << c.downsamples : 1;
        const size_t bytes = size_t(w / scale) * size_t(h / scale) * 4;
        std::vector<uint8_t> expected(bytes), output(bytes, 0xCD);
        if (c.postProcess)
            ASSERT_TRUE(DilateAndDownsample(drawn, c.downsamples, c.dilations, expected.data(), nullptr));
        else
            memcpy(expected.data(), drawn.GetImageData(), bytes);
        ASSERT_TRUE(RenderAlbedo(w, h, objects, output.data(), c.downsamples, c.dilations, kGIRenderAlbedo, c.postProcess, nullptr));
        EXPECT_EQ(output, expected) << c.downsamples << " halvings, " << c.dilations << " dilations, post-processing " << c.postProcess;
    }
}

// The whole path of one system: a floor of two rectangles, one glowing.
class GISystemGLTest : public GIRenderGLTest
{
protected:
    void MakeSystem(bool writeMaskOfAnotherSize = false)
    {
        DemoGISystem system;
        system.name = "Test";
        DemoGIQuad left, right;
        left.object = "Left";
        left.corner = Vector3f(0, 0, 0);
        left.edgeU = Vector3f(0, 0, 1);
        left.edgeV = Vector3f(1, 0, 0);
        left.clustersU = left.clustersV = 2;
        right = left;
        right.object = "Right";
        right.corner = Vector3f(1, 0, 0);
        left.system = right.system = system.name;
        m_Quads = {left, right};
        m_Glow = &RoomMaterial(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        m_Glow->SetColor(Name("_EmissionColor"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
        m_Glow->SetGlobalIlluminationFlags(kMaterialGIRealtimeEmissive);
        Vezod::Material& plain = RoomMaterial(ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
        std::vector<DemoGIRenderer> renderers;
        MeshRenderer& a = QuadRenderer(left, Vector3f(0, 0, 0), *m_Glow);
        MeshRenderer& b = QuadRenderer(right, Vector3f(0, 0, 0), plain);
        renderers.push_back({0, a.GetInstanceID(), &a});
        renderers.push_back({1, b.GetInstanceID(), &b});
        std::string error;
        ASSERT_TRUE(WriteDemoGI({system}, m_Quads, {Vector3f(0, 0, 0), Vector3f(0, 0, 0)}, renderers, *m_Settings, m_Folder.Path(), error))
            << error;
        m_Data = DemoGIRadiositySystemHash(system.name);
        if (writeMaskOfAnotherSize)
            WriteRawFile(m_Folder.Path(GetHashedDataPath<ChartMask>(m_Data, -1)), Int32Bytes({2, 2, 0, 0, 0, 0}));
        m_Guid = Hash128ToGuid(DemoGIInputSystemHash(system.name));
        m_Manager.reset(new EnlightenRuntimeManager(4));
        m_Manager->SyncRuntimeData(m_Folder.Path());
        ASSERT_EQ(m_Manager->GetSystems().size(), 1u);
    }
    SystemCoreData& Data() { return *m_Manager->GetDataStore().GetSystemData(m_Data); }

    TemporaryFolder m_Folder{"gi-render"};
    std::vector<DemoGIQuad> m_Quads;
    Vezod::Material* m_Glow = nullptr;
    Hash128 m_Data;
    Geo::GeoGuid m_Guid;
};

// Each albedo texel of a rectangle holds its tint; the glowing one's
// emission texels hold its linearised emission as RGBM of range 97; the other
// one has none. Without realtime GI allowed no emission is drawn at all.
TEST_P(GISystemGLTest, AlbedoAndEmissionImagesFollowTheMaterials)
{
    MakeSystem();
    LogCapture log;
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), m_Guid, true, false));
    EXPECT_TRUE(log.Errors().empty());
    int w = 0, h = 0;
    ASSERT_TRUE(Data().GetAlbedoSize(w, h));
    const Enlighten::TextureAlbedoWorkspaceMaterialData& workspace = *Data().albedoWorkspace;
    int glowing = 0, plain = 0;
    for (int t = 0; t < w * h; ++t)
    {
        const uint8_t* albedo = Data().albedoTextureData + t * 4;
        const uint8_t* emission = Data().emissiveTextureData + t * 4;
        const int instance = workspace.texelInstance[size_t(t)];
        if (instance < 0)
            continue;
        float rgb[3];
        Enlighten::DecodeRgbm(emission, rgb, 97.0f);
        const float halfStep = emission[3] / 255.0f * 97.0f / 255.0f * 0.5f + 2e-3f;
        if (workspace.instances[size_t(instance)] == Hash128ToGuid(DemoGIInstanceHash("Test", "Left")))
        {
            ++glowing;
            EXPECT_EQ(albedo[0], 128) << t;
            EXPECT_NEAR(rgb[0], 1.0f, halfStep) << t;
            EXPECT_NEAR(rgb[1], GIGammaToLinear(0.5f), halfStep) << t;
            EXPECT_NEAR(rgb[2], 0.0f, halfStep) << t;
        }
        else
        {
            ++plain;
            EXPECT_EQ(albedo[0], UnormByte(0.2f)) << t;
            EXPECT_EQ(albedo[2], UnormByte(0.6f)) << t;
            EXPECT_EQ(emission[3], 0) << t;
        }
    }
    EXPECT_EQ(glowing, 16);
    EXPECT_EQ(plain, 16);
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), m_Guid, false, false));
    for (int t = 0; t < w * h * 4; ++t)
        ASSERT_EQ(Data().emissiveTextureData[t], 0) << t;
    // The next manager update draws what was scheduled and hands it to the
    // kit: the glowing clusters emit.
    m_Manager->UpdateAllMaterials();
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetAlbedoUpdateCount(), 1);
    const Enlighten::CpuSystem* solved = m_Manager->GetUpdateManager()->FindSystem(m_Guid);
    ASSERT_NE(solved, nullptr);
    EXPECT_NEAR(solved->GetClusterEmission()[0], 1.0f, 0.02f);
    EXPECT_NEAR(solved->GetClusterAlbedo()[3 * 4 + 2], 0.6f, 0.01f) << "the second rectangle's first cluster";
}

TEST_P(GISystemGLTest, AChartMaskOfAnotherSizeIsNotUsedAndSaidOnce)
{
    MakeSystem(true);
    LogCapture log;
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), m_Guid, true, false));
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), m_Guid, true, false));
    int warnings = 0;
    for (const CapturedLog& entry : log.Entries())
        warnings += entry.message.find("the chart mask of system " + m_Guid.ToString() + " is 2 x 2") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Data().albedoTextureData[0], 128) << "drawn all the same";
}

// A material whose shader has no meta pass falls back on the default
// diffuse material, which has none either here: each slot of each draw says
// so and nothing is drawn.
TEST_P(GISystemGLTest, WithoutAMetaPassTheRendererDoesNotAffectGI)
{
    MakeSystem();
    Shader* flat = LoadShader(ShaderOfPasses("Test/NoMeta", {ColorPass(nullptr, "1.0")}));
    ASSERT_NE(flat, nullptr);
    Vezod::Material* material = Vezod::Material::CreateMaterial(*flat, 0);
    Track(material->GetInstanceID());
    const EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& record : mapping.GetRenderers())
        static_cast<MeshRenderer*>(static_cast<Object*>(record.renderer))->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
    LogCapture log;
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), m_Guid, false, false));
    const std::string console = log.Console();
    size_t lines = 0;
    for (size_t at = console.find(kNoMetaPassMessage); at != std::string::npos; at = console.find(kNoMetaPassMessage, at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << "two renderers, a fill and an outline draw each";
    int w = 0, h = 0;
    ASSERT_TRUE(Data().GetAlbedoSize(w, h));
    for (int t = 0; t < w * h * 4; ++t)
        ASSERT_EQ(Data().albedoTextureData[t], 0) << t;
}

// The debug overlay's panel shows the selected system's albedo texture in
// the bottom left corner, framed.
TEST_P(GISystemGLTest, TheOverlayPanelShowsTheSystemsAlbedo)
{
    MakeSystem();
    for (const char* file : {"GIDebug-TextureUV.shader", "GIDebug-VertexColors.shader", "GIDebug-UV1sAsPositions.shader", "Unlit-Color.shader"})
    {
        Shader* shader = LoadShader(ReadTextFile(std::string(VEZOD_GI_SHADERS) + "/" + file));
        ASSERT_NE(shader, nullptr) << file;
        AddToScriptMapper(*shader);
    }
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), m_Guid, true, false));
    m_Manager->UpdateAllMaterials();
    m_Manager->Update();
    const Hash128 input = GuidToHash128(m_Guid);
    Texture2D* texture = m_Manager->CreateRuntimeTexture(input, kGITextureTypeAlbedo);
    ASSERT_NE(texture, nullptr);
    Track(texture->GetInstanceID());
    RenderTexture& target = MakeTarget(200, 120);
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    RenderTexture::SetActive(&target);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DoRenderUVOverlay(texture, 1, nullptr, kGITextureTypeAlbedo, 1.0f);
    device.EndFrame();
    RenderTexture::SetActive(&target);
    std::vector<uint8_t> rgba(200 * 120 * 4);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, 200, 120, rgba.data()));
    const OverlayPanel layout = ComputeOverlayPanel(200, 120, texture->GetDataWidth(), texture->GetDataHeight(), 1.0f);
    auto pixel = [&](int x, int y) { return rgba.data() + (size_t(y) * 200 + x) * 4; };
    EXPECT_EQ(pixel(4, 4)[0], 255) << "the white frame";
    EXPECT_EQ(pixel(layout.panel.x + layout.panel.width + 3, 4)[0], 0) << "outside it";
    // The panel's texel centres: the top row of the panel shows texel row 0.
    std::vector<ColorRGBA32> texels(size_t(texture->GetDataWidth()) * texture->GetDataHeight());
    ASSERT_TRUE(texture->GetPixels(0, 0, texture->GetDataWidth(), texture->GetDataHeight(), 0, texels.data()));
    int checked = 0;
    for (int ty = 0; ty < texture->GetDataHeight(); ++ty)
        for (int tx = 0; tx < texture->GetDataWidth(); ++tx)
        {
            const int px = layout.panel.x + int((tx + 0.5) * layout.panel.width / texture->GetDataWidth());
            const int py = layout.panel.y + layout.panel.height - 1 - int((ty + 0.5) * layout.panel.height / texture->GetDataHeight());
            const ColorRGBA32& t = texels[size_t(ty) * texture->GetDataWidth() + tx];
            EXPECT_NEAR(pixel(px, py)[0], t.r, 2) << tx << "," << ty;
            EXPECT_NEAR(pixel(px, py)[2], t.b, 2) << tx << "," << ty;
            ++checked;
        }
    EXPECT_GT(checked, 0);
}

// The sky in the environment cube: a sky of six passes draws face f with
// pass 2, 3, 4, 5, 0, 1; any other sky draws all its passes on every face.
TEST_P(GIRenderGLTest, TheSkyIsDrawnIntoTheCubeFaceByFace)
{
    RenderSettings* render = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    render->Reset();
    Track(render->GetInstanceID());
    SetManagerPtrInContext(ManagerContext::kRenderSettings, render);
    render->SetAmbientMode(RenderSettings::kAmbientSkybox);
    render->SetAmbientIntensity(1.0f);
    auto sky = [&](int passes) {
        std::vector<std::string> list;
        for (int p = 0; p < passes; ++p)
            list.push_back(ColorPass(nullptr, ("0.0, " + std::to_string((p + 1) / 8.0) + ", 0.0, 1.0").c_str()));
        Shader* shader = LoadShader(ShaderOfPasses(passes == 6 ? "Test/SixSky" : "Test/FiveSky", list));
        Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
        Track(material->GetInstanceID());
        return material;
    };
    const int n = 8;
    std::vector<float> cube(size_t(n) * n * 6 * 4, -1.0f);
    render->SetSkyboxMaterial(sky(6));
    ASSERT_TRUE(GenerateEnvironmentData(n, cube.data()));
    for (int face = 0; face < 6; ++face)
    {
        const float drawn = GIGammaToLinear((kSkyboxPassForFace[face] + 1) / 8.0f);
        const float* texel = &cube[(size_t(face) * n * n + n * n / 2 + n / 2) * 4];
        EXPECT_NEAR(texel[1], drawn, 0.01f) << "face " << face;
        EXPECT_EQ(texel[3], 1.0f);
    }
    render->SetSkyboxMaterial(sky(5));
    ASSERT_TRUE(GenerateEnvironmentData(n, cube.data()));
    for (int face = 0; face < 6; ++face)
        EXPECT_NEAR(cube[(size_t(face) * n * n + n * n / 2 + n / 2) * 4 + 1], GIGammaToLinear(5 / 8.0f), 0.01f) << "the last pass, face " << face;
}

// The demo's GI room through the runtime: the floor's texel beside the red
// wall, once converged, against a dense solve of the same clusters fed with
// the albedo the runtime drew and read back and the lamp's record.
TEST_P(GIRenderGLTest, TheDemoRoomsBounceMatchesADenseSolve)
{
    DemoGIRoomDescription room;
    std::string error;
    ASSERT_TRUE(ReadDemoGIRoom(VEZOD_DEMO_DESCRIPTION, room, error)) << error;
    m_Settings->GetGISettings().m_IndirectOutputScale = room.indirectScale;
    std::vector<DemoGIRenderer> renderers;
    for (size_t q = 0; q < room.quads.size(); ++q)
    {
        ASSERT_TRUE(room.materialColors.count(room.quads[q].material)) << room.quads[q].material;
        MeshRenderer& renderer = QuadRenderer(room.quads[q], room.positions[q], RoomMaterial(room.materialColors[room.quads[q].material]));
        renderers.push_back({q, renderer.GetInstanceID(), &renderer});
    }
    TemporaryFolder folder("gi-room");
    ASSERT_TRUE(WriteDemoGI(room.systems, room.quads, room.positions, renderers, *m_Settings, folder.Path(), error)) << error;
    Light& lamp = MakeLight(kLightPoint, room.lampPosition, Quaternionf::identity(), room.lamp.color, room.lamp.intensity, room.lamp.range);
    m_Manager.reset(new EnlightenRuntimeManager(4));
    m_Manager->SyncRuntimeData(folder.Path());
    ASSERT_EQ(m_Manager->GetSystems().size(), 1u);
    m_Manager->UpdateUntilLightingHasConverged();
    ASSERT_TRUE(m_Manager->IsConverged());

    const Hash128 data = DemoGIRadiositySystemHash(room.systems[0].name);
    const SystemCoreData& system = *m_Manager->GetDataStore().GetSystemData(data);
    const Enlighten::RadSystemCore& core = *system.radiosityCore;
    // The albedo read back, per cluster.
    std::vector<double> albedo(size_t(core.numClusters) * 3, 0.0);
    std::vector<int> count(size_t(core.numClusters), 0);
    for (size_t t = 0; t < system.albedoWorkspace->texelCluster.size(); ++t)
    {
        const int c = system.albedoWorkspace->texelCluster[t];
        if (c < 0)
            continue;
        ++count[size_t(c)];
        for (int k = 0; k < 3; ++k)
            albedo[size_t(c) * 3 + k] += system.albedoTextureData[t * 4 + k] / 255.0;
    }
    for (size_t c = 0; c < count.size(); ++c)
        for (int k = 0; k < 3; ++k)
            albedo[c * 3 + k] /= std::max(1, count[c]);
    Enlighten::InputLight record = MakeEmptyInputLight();
    ASSERT_TRUE(ConvertToDynamicLight(lamp, record, m_Manager->GetFalloffTable()));
    DensePointLight light = {{record.m_Position[0], record.m_Position[1], record.m_Position[2]},
                             {record.m_Colour[0], record.m_Colour[1], record.m_Colour[2]},
                             record.m_Radius};
    static const Enlighten::InputLightFalloffTable* s_Table = nullptr;
    s_Table = m_Manager->GetFalloffTable();
    const std::vector<double> dense =
        DenseIrradiance(core, *system.inputWorkspace, albedo, light, [](double s) { return double(s_Table->Lookup(float(s))); }, room.indirectScale);

    // The floor is the first rectangle: cluster (0, 3) beside the red wall,
    // (5, 3) on the far side; one output texel each, the system at the
    // atlas's origin.
    Texture2D* atlas = m_Manager->GetSystemTexture(data, kDynamicIrradiance);
    ASSERT_NE(atlas, nullptr);
    const uint8_t* texels = atlas->GetRawImageData(0);
    const int atlasSize = room.systems[0].atlasSize;
    float nearRgb[3] = {}, farRgb[3] = {};
    for (int x : {0, 5})
    {
        const uint8_t* texel = texels + (size_t(3) * atlasSize + x) * 4;
        const int cluster = core.texelCluster[size_t(3) * core.outputWidth + x];
        float rgb[3];
        Enlighten::DecodeRgbm(texel, rgb);
        // Two steps of the texel's own encoding: 2/255 of its multiplier.
        const float tolerance = 2.0f * texel[3] / 255.0f * 5.0f / 255.0f;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], dense[size_t(cluster) * 3 + k], tolerance) << "texel " << x << " channel " << k;
        memcpy(x == 0 ? nearRgb : farRgb, rgb, sizeof(rgb));
    }
    EXPECT_GT(nearRgb[0] / nearRgb[1], farRgb[0] / farRgb[1]) << "the floor beside the red wall is redder";
}

// A terrain's base material with a meta pass that places the terrain's
// proxy quad by its first UV set and the realtime lightmap scale and offset,
// and shows the base texture's scale and offset as its colour (the y offset
// as half of one plus it, so that no drawn pixel is empty).
const char kTerrainBaseMetaShader[] = R"(Shader "Test/GITerrainBase" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader {
    Pass {
        Name "META"
        Tags { "LightMode" = "Meta" }
        ZWrite Off ZTest Always Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                SetTexture 0 [_MainTex] 2D 0
                "!!GLSL
#version 120
varying vec4 vST;
#ifdef VERTEX
uniform vec4 vezod_DynamicLightmapST;
uniform vec4 _MainTex_ST;
void main() {
    vST = _MainTex_ST;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_MultiTexCoord0.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(vST.xyz, 0.5 + 0.5 * vST.w); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                SetTexture 0 [_MainTex] 2D 0
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform vec4 vezod_DynamicLightmapST;
uniform vec4 _MainTex_ST;
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
out vec4 vST;
void main() {
    vST = _MainTex_ST;
    gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD0.xy * vezod_DynamicLightmapST.xy + vezod_DynamicLightmapST.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec4 vST;
out vec4 c;
void main() { c = vec4(vST.xyz, 0.5 + 0.5 * vST.w); }
#endif
"
            }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "glcore " { "!!GL4x" }
        }
    }
}
Fallback Off
}
)";

// A terrain of the terrain module's own manager, drawing with a custom
// template whose shader names the base shader above: its splat base material
// is made from that shader.
class GITerrainGLTest : public GIRenderGLTest
{
protected:
    void SetUp() override
    {
        GIRenderGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Previous = GetITerrainManager();
        SetITerrainManager(&m_Terrains);
        Shader* base = LoadShader(kTerrainBaseMetaShader);
        ASSERT_NE(base, nullptr);
        AddToScriptMapper(*base);
        Shader* first = LoadShader("Shader \"Test/GITerrainFirstPass\" {\nSubShader {\n" + ColorPass(nullptr, "1.0") +
                                   "}\nDependency \"BaseMapShader\" = \"Test/GITerrainBase\"\nFallback Off\n}\n");
        ASSERT_NE(first, nullptr);
        AddToScriptMapper(*first);
        Vezod::Material* templateMaterial = Vezod::Material::CreateMaterial(*first, 0);
        Track(templateMaterial->GetInstanceID());
        TerrainData& data = *TerrainBuild::MakeTerrainData("GI");
        Track(data.GetInstanceID());
        TerrainBuild::SetFormulaHeights(data, 17, Vector3f(16, 2, 16), [](double, double) { return 0.0; });
        Vezod::GameObject& object = MakeGameObject("Transform", nullptr);
        std::string error;
        m_Terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
        ASSERT_NE(m_Terrain, nullptr) << error;
        m_Terrain->SetMaterialTemplate(PPtr<Vezod::Material>(templateMaterial));
        m_Terrain->SetMaterialType(Terrain::kCustom);
        m_Terrain->SetTerrainData(PPtr<TerrainData>(&data));
        m_SplatBase = m_Terrains.TryGetSplatBaseMaterial(m_Terrain);
        ASSERT_NE(m_SplatBase, nullptr);
        ASSERT_EQ(GetMetaShaderPassIndex(*m_SplatBase), 0);
    }
    void TearDown() override
    {
        GIRenderGLTest::TearDown();
        SetITerrainManager(m_Previous);
    }

    // Inside the rectangle (u0, v0)-(u1, v1) of the image, away from its
    // edges, every pixel is the colour; well outside it every pixel is empty.
    void ExpectRectangle(const uint8_t* pixels, int w, int h, size_t rowBytes, double u0, double v0, double u1, double v1,
                         const uint8_t (&color)[4], int margin)
    {
        int inside = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const double u = (x + 0.5) / w, v = (y + 0.5) / h, du = double(margin) / w, dv = double(margin) / h;
                const bool in = u > u0 + du && u < u1 - du && v > v0 + dv && v < v1 - dv;
                const bool out = u < u0 - du || u > u1 + du || v < v0 - dv || v > v1 + dv;
                if (!in && !out)
                    continue;
                const uint8_t* p = pixels + y * rowBytes + x * 4;
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(int(p[k]), in ? int(color[k]) : 0, 1) << x << "," << y << " channel " << k;
                (in ? inside : outside)++;
            }
        EXPECT_GT(inside, 4);
        EXPECT_GT(outside, 4);
    }

    TerrainManager m_Terrains;
    ITerrainManager* m_Previous = nullptr;
    Terrain* m_Terrain = nullptr;
    Vezod::Material* m_SplatBase = nullptr;
};

// A terrain in realtime GI: the splat base material draws over the terrain's
// proxy quad at the chunk's place, with the chunk's part of the base texture
// set for the draw and taken off after it.
TEST_P(GITerrainGLTest, ATerrainDrawsItsBaseMaterialOverItsProxyQuad)
{
    Terrain* terrain = m_Terrain;
    Vezod::Material* splatBase = m_SplatBase;
    AlbedoRendererObject chunk;
    chunk.instanceID = terrain->GetInstanceID();
    chunk.lightmapST = Vector4f(0.5f, 0.25f, 0.25f, 0.5f);
    chunk.textureScale = Vector2f(0.5f, 0.25f);
    chunk.textureOffset = Vector2f(0.25f, 0.75f);
    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    objects.push_back(chunk);
    const int w = 32, h = 32;
    Image image;
    ASSERT_TRUE(RenderObjects(kRenderTextureAlbedo, w, h, objects, kGIRenderAlbedo, image));
    // The base shader's colour: the base texture's scale, its x offset, and
    // half of one plus its y offset.
    const uint8_t color[4] = {128, 64, 64, 223};
    ExpectRectangle(image.GetImageData(), w, h, image.GetRowBytes(), 0.25, 0.5, 0.75, 0.75, color, 1);
    const Rizuzev::FastPropertyName& texture = m_Terrains.GetSplatBaseMaterialTextureName();
    EXPECT_EQ(splatBase->GetTextureScale(texture), Vector2f(1.0f, 1.0f));
    EXPECT_EQ(splatBase->GetTextureOffset(texture), Vector2f(0.0f, 0.0f));
}

// What an object draws into GI with: a renderer's set materials in slot
// order, a terrain's splat base material.
TEST_P(GITerrainGLTest, TheMaterialsOfARendererAndOfATerrain)
{
    DemoGIQuad unit;
    unit.edgeU = Vector3f(1, 0, 0);
    unit.edgeV = Vector3f(0, 1, 0);
    Vezod::Material& first = RoomMaterial(ColorRGBAf(1, 0, 0, 1));
    Vezod::Material& second = RoomMaterial(ColorRGBAf(0, 1, 0, 1));
    MeshRenderer& renderer = QuadRenderer(unit, Vector3f(0, 0, 0), first);
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(MaterialReference(0), 1);
    renderer.SetMaterial(MaterialReference(second.GetInstanceID()), 2);
    dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
    materials.push_back(nullptr);
    EXPECT_EQ(gi::GetMaterials(&renderer, materials), 2);
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[1], &first);
    EXPECT_EQ(materials[2], &second);
    EXPECT_EQ(gi::GetMaterials(m_Terrain, materials), 1);
    ASSERT_EQ(materials.size(), 4u);
    EXPECT_EQ(materials[3], m_SplatBase);
    EXPECT_EQ(gi::GetMaterials(static_cast<Renderer*>(nullptr), materials), 0);
    // Without a terrain module a terrain draws nothing into GI.
    SetITerrainManager(nullptr);
    EXPECT_EQ(gi::GetMaterials(m_Terrain, materials), 0);
    SetITerrainManager(&m_Terrains);
    EXPECT_EQ(materials.size(), 4u);
}

// A terrain in two chunk systems side by side: the second chunk's albedo is
// the terrain drawn at the chunk's place in its system (its record's scale
// and offset combined with the terrain's chunk scale and offset) with the
// right half of the base texture.
TEST_P(GITerrainGLTest, ATerrainChunksAlbedoIsItsPartOfTheTerrain)
{
    TemporaryFolder folder("gi-terrain");
    EnlightenSceneMapping mapping;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 32;
    mapping.GetSystemAtlases().push_back(atlas);
    Enlighten::PrecomputeQuad quad;
    const float corner[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 0, 1};
    std::copy(corner, corner + 3, quad.corner);
    std::copy(u, u + 3, quad.edgeU);
    std::copy(v, v + 3, quad.edgeV);
    quad.clustersU = quad.clustersV = 8;
    Geo::GeoGuid guids[2];
    for (int j = 0; j < 2; ++j)
    {
        guids[j] = TestGuid(0x70 + j, 0x71);
        ASSERT_TRUE(WriteSystemFiles(folder.Path(), TestHash(0x80 + j), Enlighten::PrecomputeSystem(guids[j], {quad}, {})));
        EnlightenSystemInformation info;
        info.inputSystemHash = GuidToHash128(guids[j]);
        info.radiositySystemHash = TestHash(0x80 + j);
        info.rendererIndex = j;
        info.rendererSize = 1;
        info.atlasOffsetX = 8 * j;
        mapping.GetSystems().push_back(info);
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(m_Terrain->GetInstanceID());
        record.systemId = j;
        // The chunk fills its system.
        record.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
        mapping.GetRenderers().push_back(record);
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(chunks);
    mapping.BuildRemapTables();
    m_Settings->SetEnlightenSceneMapping(mapping);
    // The terrain's chunk scale and offset: its proxy quad covers the middle
    // half across and the upper half of the chunk's system.
    m_Terrain->SetDynamicUVST(Vector4f(1, 1, 0, 0), Vector4f(0.5f, 0.5f, 0.25f, 0.5f));
    m_Manager.reset(new EnlightenRuntimeManager(4));
    m_Manager->SyncRuntimeData(folder.Path());
    ASSERT_TRUE(UpdateAlbedo(m_Manager.get(), guids[1], false, false));
    SystemCoreData* data = m_Manager->GetDataStore().GetSystemData(TestHash(0x81));
    ASSERT_NE(data, nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(data->GetAlbedoSize(w, h));
    ASSERT_EQ(w, 16);
    // Chunk 1 of 2 x 1 draws the base texture's right half: scale (0.5, 1),
    // offset (0.5, 0).
    const uint8_t color[4] = {128, 255, 128, 128};
    ExpectRectangle(data->GetAlbedoTextureData(), w, h, size_t(w) * 4, 0.25, 0.5, 0.75, 1.0, color, 2);
}

// The overlay over a terrain: the proxy quad's UVs in wireframe at the
// terrain's realtime lightmap scale and offset.
TEST_P(GITerrainGLTest, ATerrainsUVLayoutIsDrawnOverTheTexture)
{
    for (const char* file : {"GIDebug-TextureUV.shader", "GIDebug-VertexColors.shader", "GIDebug-UV1sAsPositions.shader", "Unlit-Color.shader"})
    {
        Shader* shader = LoadShader(ReadTextFile(std::string(VEZOD_GI_SHADERS) + "/" + file));
        ASSERT_NE(shader, nullptr) << file;
        AddToScriptMapper(*shader);
    }
    Texture2D* texture = BuildSystemTexture(2, 2, kTexFormatRGBA32, kTexUsageDefault, "Test grey");
    ASSERT_NE(texture, nullptr);
    Track(texture->GetInstanceID());
    const ColorRGBA32 texels[4] = {ColorRGBA32(40, 40, 40, 255), ColorRGBA32(40, 40, 40, 255), ColorRGBA32(40, 40, 40, 255), ColorRGBA32(40, 40, 40, 255)};
    texture->SetPixels32(0, texels, 4);
    texture->UpdateImageDataDontTouchMipmap();
    m_Terrain->SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.25f), kDynamicLightmap);
    const int size = 64;
    RenderTexture& target = MakeTarget(size, size);
    GfxDevice& device = *GetGfxDevice();
    device.BeginFrame();
    RenderTexture::SetActive(&target);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    DrawTextureWithUVOverlay(texture, &m_Terrain->GetGameObject(), Rectf(0, 0, size, size), Rectf(0, 0, size, size), kGITextureTypeAlbedo, false);
    device.EndFrame();
    RenderTexture::SetActive(&target);
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, size, size, rgba.data()));
    int wire = 0, stray = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            const bool differs = std::abs(int(p[0]) - 40) + std::abs(int(p[1]) - 40) + std::abs(int(p[2]) - 40) > 6;
            const double s = (x + 0.5) / size, t = 1.0 - (y + 0.5) / size;
            const bool inLayout = s > 0.2 && s < 0.8 && t > 0.2 && t < 0.8;
            wire += differs && inLayout;
            stray += differs && !inLayout;
        }
    EXPECT_GT(wire, 40);
    EXPECT_EQ(stray, 0);
}

// The lighting writer over a renderer whose mesh is an L of two rectangles:
// the files under the system's hash, the scene mapping's atlas, system and
// record, the renderer's realtime slot and the mesh's realtime lightmap UVs
// (set 2); and the systems it refuses.
TEST_P(GIRenderGLTest, TheLightingWriterPrecomputesARenderersMesh)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    Track(mesh->GetInstanceID());
    // A floor 2 x 1 and a wall 2 x 1.5 meeting along z = 0, on vertices of
    // their own; at 0.5 units a cluster, 4 x 2 and 4 x 3 clusters.
    const Vector3f positions[8] = {Vector3f(0, 0, 1), Vector3f(2, 0, 1), Vector3f(2, 0, 0),    Vector3f(0, 0, 0),
                                   Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 1.5f, 0), Vector3f(0, 1.5f, 0)};
    const uint32_t triangles[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    mesh->SetVertices(positions, 8);
    mesh->SetIndices(triangles, 12, 0, kPrimitiveTriangles);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(kMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->Reset();
    Track(renderer->GetInstanceID());

    RealtimeGISystemSpec system;
    system.name = "L";
    system.inputSystemHash = TestHash(0x91);
    system.radiositySystemHash = TestHash(0x92);
    system.atlasHash = TestHash(0x93);
    system.atlasSize = 8;
    RealtimeGIRendererSpec spec;
    spec.geometry.name = "L";
    spec.geometry.instanceHash = TestHash(0x94);
    spec.geometry.positions.assign(positions, positions + 8);
    spec.geometry.triangles.assign(triangles, triangles + 12);
    spec.geometry.clusterSize = 0.5f;
    spec.renderer = renderer;
    spec.rendererInstanceID = renderer->GetInstanceID();
    spec.mesh = mesh;
    system.renderers.push_back(spec);
    TemporaryFolder folder("gi-writer");
    std::string error;
    ASSERT_TRUE(WriteRealtimeGI({system}, *m_Settings, folder.Path(), error)) << error;

    // The renderer's block is the whole 4 x 6 output (floor rows 0-1, a
    // gutter row, wall rows 3-5) at the origin of the 8-texel atlas.
    EXPECT_EQ(renderer->GetLightmapIndexRaw(kDynamicLightmap), 0);
    EXPECT_EQ(renderer->GetLightmapST(kDynamicLightmap), Vector4f(0.5f, 0.75f, 0.0f, 0.0f));
    const EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.GetSystems().size(), 1u);
    EXPECT_EQ(mapping.GetSystems()[0].radiositySystemHash, TestHash(0x92));
    ASSERT_EQ(mapping.GetSystemAtlases().size(), 1u);
    EXPECT_EQ(mapping.GetSystemAtlases()[0].atlasSize, 8);
    const EnlightenRendererInformation* record = mapping.GetRendererInformation(renderer->GetInstanceID());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->dynamicLightmapSTInSystem, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(record->instanceHash, TestHash(0x94));
    // Each vertex at its place in the block: along the floor's U and V, then
    // the wall's rows from 3 of 6.
    float uvs[16];
    mesh->ExtractUvArray(2, uvs, 2);
    const float expected[16] = {0, 0, 1, 0, 1, 2.0f / 6, 0, 2.0f / 6, 0, 3.0f / 6, 1, 3.0f / 6, 1, 1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(uvs[i], expected[i], 1e-6f) << i;
    for (const char* kind : {"iws.sse", "vis", "rsc.sse", "taw", "rnt", "ecm"})
        EXPECT_TRUE(IsFileCreated(folder.Path(GetRelativeHashFilePath(TestHash(0x92), kind)))) << kind;

    const struct
    {
        int atlas;
        const char* message;
    } refused[] = {{4, "output texels do not fit its atlas"}, {12, "is not a power of two"}};
    for (const auto& r : refused)
    {
        RealtimeGISystemSpec small = system;
        small.atlasSize = r.atlas;
        small.renderers[0].mesh = nullptr;
        EXPECT_FALSE(WriteRealtimeGI({small}, *m_Settings, folder.Path(), error));
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
    }
}

// A texture drawn into a screen rectangle with a renderer's UV layout over
// it: the texture fills the rectangle, the layout's wireframe lies inside the
// renderer's lightmap rectangle, and a rectangle outside the visible one
// draws nothing.
TEST_P(GIRenderGLTest, ATextureIsDrawnWithTheUVLayoutOverIt)
{
    for (const char* file : {"GIDebug-TextureUV.shader", "GIDebug-VertexColors.shader", "GIDebug-UV1sAsPositions.shader", "Unlit-Color.shader"})
    {
        Shader* shader = LoadShader(ReadTextFile(std::string(VEZOD_GI_SHADERS) + "/" + file));
        ASSERT_NE(shader, nullptr) << file;
        AddToScriptMapper(*shader);
    }
    // Four texels, one colour each.
    Texture2D* texture = BuildSystemTexture(2, 2, kTexFormatRGBA32, kTexUsageDefault, "Test quadrants");
    ASSERT_NE(texture, nullptr);
    Track(texture->GetInstanceID());
    const ColorRGBA32 texels[4] = {ColorRGBA32(200, 0, 0, 255), ColorRGBA32(0, 200, 0, 255), ColorRGBA32(0, 0, 200, 255), ColorRGBA32(200, 200, 0, 255)};
    texture->SetPixels32(0, texels, 4);
    texture->UpdateImageDataDontTouchMipmap();
    texture->SetFilterMode(kTexFilterNearest);

    DemoGIQuad unit;
    unit.edgeU = Vector3f(1, 0, 0);
    unit.edgeV = Vector3f(0, 1, 0);
    MeshRenderer& renderer = QuadRenderer(unit, Vector3f(0, 0, 0), RoomMaterial(ColorRGBAf(1, 1, 1, 1)));
    // The baked layout (texture types 5 and 6) places the quad's second UV set by the
    // baked scale and offset: the middle half of the texture each way.
    renderer.SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0.25f), kStaticLightmap);

    const int size = 64;
    const RectInt visible(8, 8, 48, 48);
    RenderTexture& target = MakeTarget(size, size);
    GfxDevice& device = *GetGfxDevice();
    auto draw = [&](const Rectf& rect, Vezod::GameObject* object) {
        device.BeginFrame();
        RenderTexture::SetActive(&target);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        DrawTextureWithUVOverlay(texture, object, rect, Rectf(visible.x, visible.y, visible.width, visible.height), kGITextureTypeBakedDirectional, false);
        device.EndFrame();
        RenderTexture::SetActive(&target);
        std::vector<uint8_t> rgba(size_t(size) * size * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, size, size, rgba.data()));
        return rgba;
    };
    const Rectf whole(visible.x, visible.y, visible.width, visible.height);
    const std::vector<uint8_t> plain = draw(whole, nullptr);
    const std::vector<uint8_t> layout = draw(whole, &renderer.GetGameObject());
    int textureChecked = 0, wire = 0, strayWire = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint8_t* p = &plain[(size_t(y) * size + x) * 4];
            const uint8_t* l = &layout[(size_t(y) * size + x) * 4];
            const bool covered = x >= visible.x && x < visible.x + visible.width && y >= visible.y && y < visible.y + visible.height;
            if (!covered)
            {
                EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
                continue;
            }
            // As in the overlay's panel, the top row shows texel row 0.
            const double s = (x - visible.x + 0.5) / visible.width, t = 1.0 - (y - visible.y + 0.5) / visible.height;
            if (std::fabs(s - 0.5) > 0.05 && std::fabs(t - 0.5) > 0.05)
            {
                const ColorRGBA32& texel = texels[(t < 0.5 ? 0 : 2) + (s < 0.5 ? 0 : 1)];
                EXPECT_NEAR(p[0], texel.r, 2) << x << "," << y;
                EXPECT_NEAR(p[1], texel.g, 2) << x << "," << y;
                EXPECT_NEAR(p[2], texel.b, 2) << x << "," << y;
                ++textureChecked;
            }
            const bool differs = std::abs(int(p[0]) - int(l[0])) + std::abs(int(p[1]) - int(l[1])) + std::abs(int(p[2]) - int(l[2])) > 6;
            const bool inLayout = s > 0.25 - 0.05 && s < 0.75 + 0.05 && t > 0.25 - 0.05 && t < 0.75 + 0.05;
            wire += differs && inLayout;
            strayWire += differs && !inLayout;
        }
    EXPECT_GT(textureChecked, 1500);
    EXPECT_GT(wire, 40) << "the quad's outline and diagonal";
    EXPECT_EQ(strayWire, 0);

    // Entirely outside the visible rectangle: nothing at all.
    const std::vector<uint8_t> none = draw(Rectf(100, 100, 20, 20), &renderer.GetGameObject());
    int lit = 0;
    for (size_t i = 0; i < none.size(); i += 4)
        lit += none[i] + none[i + 1] + none[i + 2] > 0;
    EXPECT_EQ(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, GIRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
INSTANTIATE_TEST_SUITE_P(BothDevices, GITerrainGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
INSTANTIATE_TEST_SUITE_P(BothDevices, GISystemGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
