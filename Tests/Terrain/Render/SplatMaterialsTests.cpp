// The splat materials: passes per alphamap with their layers, queues and
// keywords, the base-map material and its map, the template's copies, the
// legacy specular settings, and the shaders found by name, through their
// dependencies or through the fallback with its one message.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"

namespace
{
typedef Rizuzev::FastPropertyName Name;

// Shortens the property lookups below; each call goes through TerrainPropertyName, so the tests
// name properties the same way throughout.
Name N(const char* name)
{
    return TerrainPropertyName(name);
}

// Gives each test a flat 60 x 30 terrain and four shaders found by name. A test usually paints
// layers with SetLayers first and then constructs a SplatMaterials, which has its materials ready
// without a separate update. After changing layers or a template on a living object, the tests
// call UpdateMaterials before reading the materials again.
class SplatMaterialsTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        // The unequal extents of 60 and 30 matter: a tile scale that mixed up x and z would not
        // match the expected values.
        SetHeights(33, Vector3f(60, 10, 30), [](double, double) { return 1.0; });
        // Takes the name of the fallback shader, so the missing-shader test can compare against
        // this pointer. It has no "SplatCount" tag but does have the legacy specular properties.
        m_Diffuse = &UseShader(TestShaderText("Diffuse", "_MainTex (\"B\", 2D) = \"white\" {} _SpecColor (\"SC\", Color) = (0, 0, 0, 0) _Shininess (\"SH\", Float) = 0"));
        // The queue is one above the first pass's, so the added passes draw after it even before
        // the pass index is added.
        m_Add = &UseShader(TestShaderText("Test/Terrain/Add", kAllSplatProperties, "\"SplatCount\" = \"4\" \"Queue\" = \"Geometry-99\""));
        // Declares both a metallic and a specular map, so this shader leaves open which of the two
        // gets filled.
        m_Base = &UseShader(TestShaderText("Test/Terrain/Base", "_MainTex (\"B\", 2D) = \"white\" {} _MetallicTex (\"M\", 2D) = \"white\" {} "
                                                                "_SpecularTex (\"S\", 2D) = \"white\" {} _SpecColor (\"SC\", Color) = (0, 0, 0, 0) _Shininess (\"SH\", Float) = 0"));
        // After its dependencies: parsing looks them up by name.
        m_First = &UseShader(TestShaderText("Test/Terrain/First", kAllSplatProperties, "\"SplatCount\" = \"4\" \"Queue\" = \"Geometry-100\"",
                                            "Dependency \"AddPassShader\" = \"Test/Terrain/Add\" Dependency \"BaseMapShader\" = \"Test/Terrain/Base\""));
    }

    Texture2D& Layer(TextureFormat format = kTexFormatRGBA32)
    {
        // The colours stay in byte range, as 3 * 60 = 180 is the largest. The alpha of 200 exists
        // only in formats with an alpha channel; with RGB24 the texture has none, which changes
        // the smoothness the material gets.
        return MakeTexture(4, 4, [](int x, int y) { return ColorRGBA32(uint8_t(x * 60), uint8_t(y * 60), 100, 200); }, format);
    }
    // Layers of the textures, each with its own tile size, offset, specular
    // colour, metallic value and smoothness.
    void SetLayers(const std::vector<Texture2D*>& textures)
    {
        // Values grow with the index so that a layer landing in the wrong slot is noticed. Layer
        // 1, for example, gets a tile of 11 x 5, specular (0.2, 0.2, 0.3), metallic 0.1 and
        // smoothness 0.35.
        std::vector<SplatPrototype> layers;
        for (size_t i = 0; i < textures.size(); ++i)
        {
            SplatPrototype layer;
            layer.texture = textures[i];
            layer.tileSize = Vector2f(10.0f + float(i), 5.0f);
            layer.tileOffset = Vector2f(3.0f, 1.5f);
            // The first three components are the specular colour and the fourth is the metallic
            // value; the material receives them as two separate properties.
            layer.specularMetallic = Vector4f(0.1f * float(i + 1), 0.2f, 0.3f, 0.05f * float(i + 1));
            layer.smoothness = 0.25f + 0.1f * float(i);
            layers.push_back(layer);
        }
        Data().GetSplatDatabase().Init(16, 16);
        Data().GetSplatDatabase().SetSplatPrototypes(layers);
    }

    // In the order first pass, add pass, base map. Only the first name is registered, so the other
    // two shaders can be reached only through the first one's dependencies.
    const char* const m_Names[3] = {"Test/Terrain/First", "Test/Terrain/Missing-Add", "Test/Terrain/Missing-Base"};
    Shader* m_Diffuse = nullptr;
    Shader* m_First = nullptr;
    Shader* m_Add = nullptr;
    Shader* m_Base = nullptr;
};
}  // namespace

// An alphamap holds four layers, so layer i belongs to pass i / 4 and slot i % 4. Layer 4
// therefore lands in pass 1, slot 0, and the remaining three slots of that pass have to be empty.
TEST_F(SplatMaterialsTest, FiveLayersMakeTwoPassesTheSecondHoldingLayerFourAlone)
{
    Texture2D& rgba = Layer();
    Texture2D& rgb = Layer(kTexFormatRGB24);
    SetLayers({&rgba, &rgb, &rgba, &rgba, &rgb});
    SplatMaterials splats(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), m_Names, ColorRGBA32(10, 20, 30, 40), 0.5f);
    dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
    splats.GetMaterials(materials);
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0]->GetShader(), m_First);
    EXPECT_EQ(materials[1]->GetShader(), m_Add) << "through the first pass's dependency";
    EXPECT_EQ(splats.GetBaseMapShader(), m_Base);
    // Pass i draws in the shader's queue plus i.
    EXPECT_EQ(materials[0]->GetActualRenderQueue(), 1900);
    // Geometry is 2000, so the add shader's own queue is 2000 - 99 = 1901, and pass index 1 raises
    // it to 1902.
    EXPECT_EQ(materials[1]->GetActualRenderQueue(), 1901 + 1);
    EXPECT_EQ(materials[0]->GetHideFlags(), 61);
    SplatDatabase& database = Data().GetSplatDatabase();
    // Each pass reads the alphamap of its own index, which holds the weights for its four slots.
    EXPECT_EQ(materials[0]->GetTexture(N("_Control")), database.GetAlphaTexture(0));
    EXPECT_EQ(materials[1]->GetTexture(N("_Control")), database.GetAlphaTexture(1));
    EXPECT_EQ(materials[0]->GetTexture(N("_MainTex")), database.GetBasemap());
    // Layer 1 of pass 0: tile 11 x 5 over 60 x 30, offset (3, 1.5).
    EXPECT_EQ(materials[0]->GetTexture(N("_Splat1")), &rgb);
    // The scale is the number of repeats over the terrain: 60 / 11, about 5.45, along x and 30 / 5
    // = 6 along z.
    EXPECT_EQ(materials[0]->GetTextureScale(N("_Splat1")), Vector2f(60.0f / 11.0f, 30.0f / 5.0f));
    // The offset is counted in tiles, not world units: 3 / 11, about 0.27, along x and 1.5 / 5 =
    // 0.3 along z. The expected value is spelled out as a fraction of the terrain times the scale,
    // because the comparison is made on floats.
    EXPECT_EQ(materials[0]->GetTextureOffset(N("_Splat1")), Vector2f(3.0f / 60.0f * (60.0f / 11.0f), 1.5f / 30.0f * 6.0f));
    const ColorRGBAf specular = materials[0]->GetColor(N("_Specular1"));
    EXPECT_FLOAT_EQ(specular.r, 0.2f);
    // The fourth component of the layer's vector, 0.1 here, must not leak into the colour's alpha;
    // it arrives as _Metallic1 instead.
    EXPECT_EQ(specular.a, 0.0f);
    EXPECT_FLOAT_EQ(materials[0]->GetFloat(N("_Metallic1")), 0.1f);
    // The texture's alpha carries the smoothness: 1 for RGBA, the layer's own for RGB.
    EXPECT_EQ(materials[0]->GetFloat(N("_Smoothness0")), 1.0f);
    EXPECT_FLOAT_EQ(materials[0]->GetFloat(N("_Smoothness1")), 0.35f);
    // Pass 1: layer 4 in slot 0, nothing in slots 1 to 3.
    EXPECT_EQ(materials[1]->GetTexture(N("_Splat0")), &rgb);
    for (const char* name : {"_Splat1", "_Splat2", "_Splat3"})
        EXPECT_EQ(materials[1]->GetTexture(N(name)), nullptr) << name;
    for (const char* name : {"_Specular1", "_Specular2", "_Specular3"})
    {
        const ColorRGBAf none = materials[1]->GetColor(N(name));
        EXPECT_EQ(none.r + none.g + none.b + none.a, 0.0f) << name;
    }
    for (const char* name : {"_Metallic1", "_Metallic2", "_Metallic3"})
        EXPECT_EQ(materials[1]->GetFloat(N(name)), 0.0f) << name;
    // Smoothness of missing layers is left as the shader had it.
    EXPECT_EQ(materials[1]->GetFloat(N("_Smoothness2")), 7.0f);

    // Down to one alphamap: the second pass is destroyed.
    const int second = materials[1]->GetInstanceID();
    SetLayers({&rgba, &rgba});
    splats.UpdateMaterials();
    // The array still holds the pointer to the destroyed pass, so it is emptied before being
    // filled again.
    materials.clear();
    splats.GetMaterials(materials);
    EXPECT_EQ(materials.size(), 1u);
    EXPECT_EQ(Object::IDToPointer(second), nullptr);
}

TEST_F(SplatMaterialsTest, MetallicShadersAskForMetallicValuesAndTakeTheMapAsMetallic)
{
    Texture2D& texture = Layer();
    SetLayers({&texture});
    SplatMaterials splats(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), m_Names, ColorRGBA32(10, 20, 30, 40), 0.5f);
    EXPECT_TRUE(splats.HasMetallic());
    EXPECT_TRUE(splats.HasSmoothness());
    Vezod::Material* base = splats.GetSplatBaseMaterial();
    ASSERT_NE(base, nullptr);
    // The database has a single map for specular and metallic. It goes into one of the base
    // shader's two slots, and the other stays null.
    EXPECT_EQ(base->GetTexture(N("_MetallicTex")), Data().GetSplatDatabase().GetSpecularMetallicMap());
    EXPECT_EQ(base->GetTexture(N("_SpecularTex")), nullptr);
    // Shaders without metallic values: the map is the specular one.
    const char* const plainNames[3] = {"Test/Plain/First", "Test/Plain/Add", "Test/Terrain/Base"};
    // Neither plain shader declares a metallic property. The base shader is the same as before, so
    // the splat shaders alone decide which slot the map goes into.
    UseShader(TestShaderText("Test/Plain/First", "_Control (\"C\", 2D) = \"red\" {} _Splat0 (\"S\", 2D) = \"white\" {}", "\"SplatCount\" = \"4\""));
    UseShader(TestShaderText("Test/Plain/Add", "_Control (\"C\", 2D) = \"red\" {}", "\"SplatCount\" = \"4\""));
    SplatMaterials plain(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), plainNames, ColorRGBA32(10, 20, 30, 40), 0.5f);
    EXPECT_FALSE(plain.HasMetallic());
    EXPECT_EQ(plain.GetSplatBaseMaterial()->GetTexture(N("_SpecularTex")), Data().GetSplatDatabase().GetSpecularMetallicMap());
}

TEST_F(SplatMaterialsTest, BuiltInTypesTakeTheLegacySpecularAndAnUnchangedTemplateIsCopiedOnce)
{
    Texture2D& texture = Layer();
    SetLayers({&texture});
    SplatMaterials splats(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), m_Names, ColorRGBA32(255, 0, 51, 255), 0.25f);
    Vezod::Material& first = *splats.GetMaterial(0);
    // Byte colours become fractions of 255: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(first.GetColor(N("_SpecColor")).b, 0.2f);
    EXPECT_EQ(first.GetFloat(N("_Shininess")), 0.25f);
    // The same values again change nothing.
    first.SetFloat(N("_Shininess"), 9.0f);
    // The 9 written by hand acts as a marker: had SetSpecular written the values again, it would
    // have been replaced by 0.25.
    splats.SetSpecular(ColorRGBA32(255, 0, 51, 255), 0.25f);
    EXPECT_EQ(first.GetFloat(N("_Shininess")), 9.0f);
    // One step of alpha is enough to count as a change, and then the shininess is written too,
    // though its own value stayed the same.
    splats.SetSpecular(ColorRGBA32(255, 0, 51, 254), 0.25f);
    EXPECT_EQ(first.GetFloat(N("_Shininess")), 0.25f);

    // A custom template: its shader is the first pass, copied into the
    // materials once while it stays the same; the legacy settings do not apply.
    Vezod::Material& custom = MakeMaterial(m_First);
    // Differs from the 0.25 passed to the constructor, so the value read back tells whether the
    // template or the legacy setting won.
    custom.SetFloat(N("_Shininess"), 0.75f);
    SplatMaterials templated(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(&custom), Terrain::GetDefaultShaderNames(Terrain::kCustom),
                             ColorRGBA32(255, 0, 51, 255), 0.25f);
    // The construction itself already makes the first copy.
    EXPECT_EQ(templated.GetTemplateCopyCount(), 1);
    EXPECT_EQ(templated.GetMaterial(0)->GetFloat(N("_Shininess")), 0.75f);
    templated.UpdateMaterials();
    EXPECT_EQ(templated.GetTemplateCopyCount(), 1) << "unchanged: not copied again";
    // Editing the template does not reach the terrain's materials by itself; the next
    // UpdateMaterials notices the change and copies again.
    custom.SetFloat(N("_Shininess"), 0.5f);
    templated.UpdateMaterials();
    EXPECT_EQ(templated.GetTemplateCopyCount(), 2);
    EXPECT_EQ(templated.GetMaterial(0)->GetFloat(N("_Shininess")), 0.5f);
    // The copy keeps the pass's own queue.
    EXPECT_EQ(templated.GetMaterial(0)->GetActualRenderQueue(), 1900);
}

TEST_F(SplatMaterialsTest, MissingShadersFallBackToDiffuseWithOneMessage)
{
    const char* const missing[3] = {"Test/Nowhere/First", "Test/Nowhere/Add", "Test/Nowhere/Base"};
    LogCapture log;
    SplatMaterials splats(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), missing, ColorRGBA32(1, 2, 3, 4), 0.5f);
    int messages = 0;
    // Counts only the one message, so other errors logged during construction do not disturb the
    // result.
    for (const std::string& error : log.Errors())
        messages += error == kTerrainShadersMissingMessage ? 1 : 0;
    EXPECT_EQ(messages, 1) << "once for the three";
    EXPECT_EQ(splats.GetFirstPassShader(), m_Diffuse);
    EXPECT_EQ(splats.GetAddPassShader(), m_Diffuse);
    EXPECT_EQ(splats.GetBaseMapShader(), m_Diffuse);
    ASSERT_NE(splats.GetMaterial(0), nullptr);
    // No "SplatCount" tag: no layer properties, only the base map.
    EXPECT_EQ(splats.GetMaterial(0)->GetTexture(N("_MainTex")), Data().GetSplatDatabase().GetBasemap());

    // Without the fallback too: nothing can be made, and nothing breaks.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    LogCapture quiet;
    SplatMaterials none(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), missing, ColorRGBA32(1, 2, 3, 4), 0.5f);
    dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
    none.GetMaterials(materials);
    EXPECT_TRUE(materials.empty());
    EXPECT_EQ(none.GetSplatBaseMaterial(), nullptr);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
}

TEST_F(SplatMaterialsTest, WithoutDataOnePassIsClearedAndNoBaseMapMaterialIsMade)
{
    // A null terrain still yields one pass, with its layer slots empty, while the base-map
    // material needs data and stays null.
    SplatMaterials splats(PPtr<TerrainData>(), PPtr<Vezod::Material>(), m_Names, ColorRGBA32(1, 2, 3, 4), 0.5f);
    dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
    splats.GetMaterials(materials);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->GetTexture(N("_Splat0")), nullptr);
    EXPECT_EQ(splats.GetSplatBaseMaterial(), nullptr);
    // Given data, it updates; the same data again changes nothing.
    Texture2D& texture = Layer();
    SetLayers({&texture});
    // The layers are set beforehand, so the update made by this call already finds them; no
    // UpdateMaterials is needed.
    splats.SetTerrainData(PPtr<TerrainData>(&Data()));
    EXPECT_EQ(splats.GetMaterial(0)->GetTexture(N("_Splat0")), &texture);
    EXPECT_NE(splats.GetSplatBaseMaterial(), nullptr);
}

TEST_F(SplatMaterialsTest, ATileSizeOfZeroRepeatsTheLayerOnceInsteadOfInfinitely)
{
    Texture2D& texture = Layer();
    SplatPrototype layer;
    layer.texture = &texture;
    // One zero and one negative size: plain division would give an infinite scale along x and 30 /
    // -2 = -15 along z.
    layer.tileSize = Vector2f(0.0f, -2.0f);
    Data().GetSplatDatabase().Init(16, 16);
    Data().GetSplatDatabase().SetSplatPrototypes({layer});
    SplatMaterials splats(PPtr<TerrainData>(&Data()), PPtr<Vezod::Material>(), m_Names, ColorRGBA32(1, 2, 3, 4), 0.5f);
    const Vector2f scale = splats.GetMaterial(0)->GetTextureScale(N("_Splat0"));
    EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y));
    // Both axes end at a scale of 1, one tile stretched over the whole terrain.
    EXPECT_EQ(scale, Vector2f(1.0f, 1.0f));
}
