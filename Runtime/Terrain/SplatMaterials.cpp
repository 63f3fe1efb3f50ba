/*
 * Keeps the set of materials a terrain is drawn with: one per splat pass, each blending four
 * layers through one alphamap, plus one for the base map. Shaders are resolved first, from the
 * template material, its dependencies or a list of names, and materials are then made from them.
 * UpdateMaterials is the centre: it fills the splat passes, then the base map material, then tells
 * the terrain's SplatDatabase which smoothness and metallic data those passes use. The setters
 * store a changed input and run it again. Template properties are copied only when the template's
 * CRC differs from the last one seen, so destroying the materials also resets that CRC.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Textures/Image/TextureFormat.h"

const char kTerrainShadersMissingMessage[] =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";

// Gives null both when there is no script mapper and when the mapper finds nothing, so callers
// need a single null test.
Shader* FindTerrainShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

namespace
{
typedef Rizuzev::FastPropertyName Name;

// In each array the index is the layer's position within its pass, 0 to 3, not its index in the
// terrain. Layer 6 therefore uses entry 2 in pass 1.
struct SplatNames
{
    Name mainTex = TerrainPropertyName("_MainTex");
    Name control = TerrainPropertyName("_Control");
    Name splat[4] = {TerrainPropertyName("_Splat0"), TerrainPropertyName("_Splat1"), TerrainPropertyName("_Splat2"), TerrainPropertyName("_Splat3")};
    Name normal[4] = {TerrainPropertyName("_Normal0"), TerrainPropertyName("_Normal1"), TerrainPropertyName("_Normal2"),
                      TerrainPropertyName("_Normal3")};
    Name specular[4] = {TerrainPropertyName("_Specular0"), TerrainPropertyName("_Specular1"), TerrainPropertyName("_Specular2"),
                        TerrainPropertyName("_Specular3")};
    Name metallic[4] = {TerrainPropertyName("_Metallic0"), TerrainPropertyName("_Metallic1"), TerrainPropertyName("_Metallic2"),
                        TerrainPropertyName("_Metallic3")};
    Name smoothness[4] = {TerrainPropertyName("_Smoothness0"), TerrainPropertyName("_Smoothness1"), TerrainPropertyName("_Smoothness2"),
                          TerrainPropertyName("_Smoothness3")};
    Name specColor = TerrainPropertyName("_SpecColor");
    Name shininess = TerrainPropertyName("_Shininess");
    Name specularTex = TerrainPropertyName("_SpecularTex");
    Name metallicTex = TerrainPropertyName("_MetallicTex");
    // Interned with the others; nothing here sets it.
    Name plainSmoothness = TerrainPropertyName("_Smoothness");
};

// The table is built on the first call and lives until exit, so references to its names can be
// kept.
const SplatNames& SplatPropertyNames()
{
    static const SplatNames s_Names;
    return s_Names;
}

int NormalMapKeyword()
{
    static const int s_Keyword = keywords::Create("_TERRAIN_NORMAL_MAP");
    return s_Keyword;
}

// Looks at the splat passes alone and skips empty slots. The array must hold at least
// kMaxSplatPasses entries. The base map material is left out, because its own texture choice
// depends on this answer.
bool ContainsProperty(Vezod::Material* const* materials, const Name& name)
{
    for (int i = 0; i < SplatMaterials::kMaxSplatPasses; ++i)
        if (materials[i] != nullptr && materials[i]->HasProperty(name))
            return true;
    return false;
}

// Shaders differ in the properties they declare, so one that lacks the name is passed over. A null
// texture clears the property.
void SetTextureIfPresent(Vezod::Material& material, const Name& name, Texture* texture)
{
    if (material.HasProperty(name))
        material.SetTexture(name, texture);
}

// Byte channels become floats from 0 to 1: 255 gives 1.0 and 51 gives 0.2. Called only when there
// is no template, whose own specular values would otherwise be overwritten.
void SetupSpecular(Vezod::Material& material, const ColorRGBA32& color, float shininess)
{
    const SplatNames& names = SplatPropertyNames();
    if (material.HasProperty(names.specColor))
        material.SetColor(names.specColor, ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f));
    if (material.HasProperty(names.shininess))
        material.SetFloat(names.shininess, shininess);
}

// A null shader gives a null material, which the update methods then skip. The result belongs to
// the slot it is stored in and is destroyed through DestroySlot.
Vezod::Material* MakeMaterial(Shader* shader)
{
    return shader != nullptr ? Vezod::Material::CreateMaterial(*shader, kTerrainHideAndDontSave, false) : nullptr;
}

// A texture size of 0 along an axis repeats the texture once over the
// terrain there, rather than an infinite number of times.
float TileScale(float terrainSize, float tileSize)
{
    return tileSize > 0.0f ? terrainSize / tileSize : 1.0f;
}
}  // namespace

const Rizuzev::FastPropertyName& SplatMaterials::GetMainTextureName()
{
    return SplatPropertyNames().mainTex;
}

// The shaders must be loaded before the update, which makes materials from them. The pointer to
// the names is kept, not the strings, so the array must outlive its use here. It may be null;
// otherwise it needs three entries: first pass, add pass, base map.
SplatMaterials::SplatMaterials(const PPtr<TerrainData>& terrainData, const PPtr<Vezod::Material>& templateMaterial, const char* const* shaderNames,
                               const ColorRGBA32& specularColor, float shininess)
    : m_TerrainData(terrainData), m_TemplateMaterial(templateMaterial), m_ShaderNames(shaderNames), m_SpecularColor(specularColor), m_Shininess(shininess)
{
    LoadSplatShaders();
    UpdateMaterials();
}

// The shaders are only referenced, so their pointers are dropped; the materials are owned and must
// be destroyed.
SplatMaterials::~SplatMaterials()
{
    m_FirstPassShader = m_AddPassShader = m_BaseMapShader = nullptr;
    DestroyMaterials();
}

// For the first pass the template's shader wins over the name list. The other two come from the
// first-pass shader's dependencies, then from the list, so the first pass has to be settled before
// them.
void SplatMaterials::LoadSplatShaders()
{
    m_FirstPassShader = m_AddPassShader = m_BaseMapShader = nullptr;
    if (Vezod::Material* templateMaterial = m_TemplateMaterial)
        m_FirstPassShader = templateMaterial->GetShader();
    if (m_FirstPassShader == nullptr && m_ShaderNames != nullptr)
        m_FirstPassShader = FindTerrainShader(m_ShaderNames[0]);
    if (m_FirstPassShader != nullptr)
    {
        m_AddPassShader = m_FirstPassShader->GetDependency("AddPassShader");
        m_BaseMapShader = m_FirstPassShader->GetDependency("BaseMapShader");
    }
    if (m_AddPassShader == nullptr && m_ShaderNames != nullptr)
        m_AddPassShader = FindTerrainShader(m_ShaderNames[1]);
    if (m_BaseMapShader == nullptr && m_ShaderNames != nullptr)
        m_BaseMapShader = FindTerrainShader(m_ShaderNames[2]);
    // Each shader still missing is replaced by Diffuse, and the message is logged once however
    // many were replaced. If Diffuse is not found either, the pointer stays null and no material
    // is made from it.
    bool fellBack = false;
    for (Shader** shader : {&m_BaseMapShader, &m_FirstPassShader, &m_AddPassShader})
    {
        if (*shader != nullptr)
            continue;
        *shader = FindTerrainShader("Diffuse");
        fellBack = true;
    }
    if (fellBack)
        TerrainLog(kTerrainShadersMissingMessage, kError, 0);
}

// The CRC stands for the template's state: 0 without a template, -1 after DestroyMaterials. An
// unchanged template is passed on as null, which means "copy nothing", while noTemplate separately
// says that none exists.
void SplatMaterials::UpdateMaterials()
{
    Vezod::Material* templateMaterial = m_TemplateMaterial;
    const bool noTemplate = templateMaterial == nullptr;
    const int crc = templateMaterial != nullptr ? int(templateMaterial->ComputeCRC()) : 0;
    Vezod::Material* templateToCopy = crc != m_TemplateMaterialCRC ? templateMaterial : nullptr;
    if (templateToCopy != nullptr)
        ++m_TemplateCopies;
    // The splat passes go first, because the base map step and the two calls to the database
    // inspect the materials made here.
    UpdateSplatMaterials(templateToCopy, noTemplate);
    UpdateBaseMapMaterials(templateToCopy, noTemplate);
    if (TerrainData* data = m_TerrainData)
    {
        data->GetSplatDatabase().SetMaterialRequiresSmoothness(ContainsProperty(m_Materials, SplatPropertyNames().smoothness[0]));
        data->GetSplatDatabase().SetMaterialRequiresMetallic(ContainsProperty(m_Materials, SplatPropertyNames().metallic[0]));
    }
    if (crc != m_TemplateMaterialCRC)
        m_TemplateMaterialCRC = crc;
}

void SplatMaterials::UpdateSplatMaterials(Vezod::Material* templateToCopy, bool noTemplate)
{
    const SplatNames& names = SplatPropertyNames();
    TerrainData* data = m_TerrainData;
    SplatDatabase* splats = data != nullptr ? &data->GetSplatDatabase() : nullptr;
    const int alphamaps = splats != nullptr ? splats->GetAlphaTextureCount() : 0;
    // At least one pass is kept, so a terrain without alphamaps or without data still has a
    // first-pass material.
    const int passes = std::max(1, alphamaps);
    const std::vector<SplatPrototype>* layers = splats != nullptr ? &splats->GetSplatPrototypes() : nullptr;
    const Vector3f size = data != nullptr ? data->GetHeightmap().GetSize() : Vector3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kMaxSplatPasses; ++i)
    {
        // Passes left over after alphamaps were removed are destroyed. With 2 alphamaps, slots 0
        // and 1 stay and the later ones are emptied.
        if (i >= passes)
        {
            DestroySlot(i);
            continue;
        }
        // The queue offset is applied only on creation, so that repeated updates do not add it
        // again. With a shader queue of 2000, pass 2 gets 2002.
        if (m_Materials[i] == nullptr)
        {
            m_Materials[i] = MakeMaterial(i == 0 ? m_FirstPassShader : m_AddPassShader);
            // A later queue draws later: pass i over passes 0 .. i - 1.
            if (m_Materials[i] != nullptr)
                m_Materials[i]->SetCustomRenderQueue(m_Materials[i]->GetActualRenderQueue() + i);
        }
        Vezod::Material* material = m_Materials[i];
        if (material == nullptr)
            continue;
        if (templateToCopy != nullptr)
        {
            // The queue is saved and put back so that the pass order survives the copy from the
            // template, which is shared by every pass.
            const int queue = material->GetCustomRenderQueue();
            material->CopyPropertiesFromMaterial(*templateToCopy);
            material->SetCustomRenderQueue(queue);
        }
        // Without terrain data the textures are cleared, so the material stops referring to those
        // of the previous terrain.
        if (splats == nullptr)
        {
            SetTextureIfPresent(*material, names.mainTex, nullptr);
            SetTextureIfPresent(*material, names.control, nullptr);
            for (int j = 0; j < kLayersPerPass; ++j)
            {
                SetTextureIfPresent(*material, names.splat[j], nullptr);
                SetTextureIfPresent(*material, names.normal[j], nullptr);
            }
        }
        else
        {
            SetTextureIfPresent(*material, names.mainTex, splats->GetBasemap());
            // The control map and layers are set only for shaders tagged as taking four splats;
            // others, such as a plain fallback, get just the main texture.
            if (material->GetTag("SplatCount", false, "") == "4")
            {
                // The index can be past the alphamaps only for pass 0 of a terrain that has none.
                SetTextureIfPresent(*material, names.control, i < alphamaps ? splats->GetAlphaTexture(i) : nullptr);
                ShaderKeywordSet keywordSet = material->GetShaderKeywordSet();
                // Switched off first and on again by any layer of this pass with a normal map, so
                // removing the last one also drops the keyword. The set takes effect when it is
                // written back after the loop.
                keywordSet.Disable(NormalMapKeyword());
                for (int j = 0; j < kLayersPerPass; ++j)
                {
                    // Pass 1, position 2 is layer 4 * 1 + 2 = 6. With 6 layers, positions 2 and 3
                    // of pass 1 have no layer and take the clearing branch.
                    const int layer = kLayersPerPass * i + j;
                    if (layer < int(layers->size()))
                    {
                        const SplatPrototype& prototype = (*layers)[size_t(layer)];
                        Texture2D* texture = prototype.texture;
                        if (material->HasProperty(names.splat[j]))
                        {
                            material->SetTexture(names.splat[j], texture);
                            // Converts world units to texture repeats; the tile's y goes with the
                            // terrain's z. On a terrain 600 wide, a tile size of 15 gives a scale
                            // of 40, and an offset of 7.5 gives 7.5 / 600 * 40 = 0.5, half a
                            // repeat. A terrain size of 0 gives offset 0 instead of a division by
                            // zero.
                            const Vector2f scale(TileScale(size.x, prototype.tileSize.x), TileScale(size.z, prototype.tileSize.y));
                            const Vector2f offset(size.x > 0.0f ? prototype.tileOffset.x / size.x * scale.x : 0.0f,
                                                  size.z > 0.0f ? prototype.tileOffset.y / size.z * scale.y : 0.0f);
                            material->SetTextureScale(names.splat[j], scale);
                            material->SetTextureOffset(names.splat[j], offset);
                        }
                        Texture2D* normalMap = prototype.normalMap;
                        SetTextureIfPresent(*material, names.normal[j], normalMap);
                        if (normalMap != nullptr)
                            keywordSet.Enable(NormalMapKeyword());
                        const Vector4f& sm = prototype.specularMetallic;
                        // Only x, y and z are colour; w is the metallic value and is set
                        // separately below.
                        if (material->HasProperty(names.specular[j]))
                            material->SetColor(names.specular[j], ColorRGBAf(sm.x, sm.y, sm.z, 0.0f));
                        if (material->HasProperty(names.metallic[j]))
                            material->SetFloat(names.metallic[j], sm.w);
                        // An alpha channel carries the smoothness itself.
                        const bool alphaSmoothness = texture != nullptr && HasAlphaTextureFormat(texture->GetDataFormat());
                        if (material->HasProperty(names.smoothness[j]))
                            material->SetFloat(names.smoothness[j], alphaSmoothness ? 1.0f : prototype.smoothness);
                    }
                    else
                    {
                        // The material outlives changes to the layer list, so a position that held
                        // a removed layer would otherwise keep its textures.
                        SetTextureIfPresent(*material, names.splat[j], nullptr);
                        SetTextureIfPresent(*material, names.normal[j], nullptr);
                        if (material->HasProperty(names.specular[j]))
                            material->SetColor(names.specular[j], ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
                        if (material->HasProperty(names.metallic[j]))
                            material->SetFloat(names.metallic[j], 0.0f);
                    }
                }
                material->SetShaderKeywords(keywordSet);
            }
        }
        if (noTemplate)
            SetupSpecular(*material, m_SpecularColor, m_Shininess);
    }
}

void SplatMaterials::UpdateBaseMapMaterials(Vezod::Material* templateToCopy, bool noTemplate)
{
    const SplatNames& names = SplatPropertyNames();
    TerrainData* data = m_TerrainData;
    if (m_BaseMapShader == nullptr || data == nullptr)
    {
        DestroySlot(kBaseMapSlot);
        return;
    }
    if (m_Materials[kBaseMapSlot] == nullptr)
        m_Materials[kBaseMapSlot] = MakeMaterial(m_BaseMapShader);
    Vezod::Material* material = m_Materials[kBaseMapSlot];
    if (material == nullptr)
        return;
    // One derived map serves both workflows: it is bound as the metallic texture if any splat pass
    // has a metallic property, otherwise as the specular one.
    const Name& texName = ContainsProperty(m_Materials, names.metallic[0]) ? names.metallicTex : names.specularTex;
    if (templateToCopy != nullptr)
    {
        material->CopyPropertiesFromMaterial(*templateToCopy);
        // The copy may lack the two maps' entries; they get default ones.
        VezodPropertySheet::TexEnvMap& textures = material->GetSavedProperties().m_TexEnvs;
        textures.insert(std::make_pair(names.mainTex, VezodPropertySheet::VezodTexEnv()));
        textures.insert(std::make_pair(texName, VezodPropertySheet::VezodTexEnv()));
    }
    SplatDatabase& splats = data->GetSplatDatabase();
    // Either map can be null while it does not exist or has no instance ID; a later update then
    // binds the real one.
    material->SetTexture(names.mainTex, splats.GetBasemap());
    material->SetTexture(texName, splats.GetSpecularMetallicMap());
    if (noTemplate)
        SetupSpecular(*material, m_SpecularColor, m_Shininess);
}

// Appends to the list without clearing it, in draw order and without the base map material. The
// first empty slot ends the list. The materials stay owned here, and later updates or setters may
// destroy them.
void SplatMaterials::GetMaterials(dynamic_array<Vezod::Material*>& out) const
{
    for (int i = 0; i < kMaxSplatPasses && m_Materials[i] != nullptr; ++i)
        out.push_back(m_Materials[i]);
}

// The property for position 0 stands for all four positions, here and in the two queries below.
bool SplatMaterials::HasSpecular() const
{
    return ContainsProperty(m_Materials, SplatPropertyNames().specular[0]);
}

bool SplatMaterials::HasMetallic() const
{
    return ContainsProperty(m_Materials, SplatPropertyNames().metallic[0]);
}

bool SplatMaterials::HasSmoothness() const
{
    return ContainsProperty(m_Materials, SplatPropertyNames().smoothness[0]);
}

// Compares the reference only, so edits inside the same terrain data need a direct
// UpdateMaterials. The shaders do not depend on the data and are kept.
void SplatMaterials::SetTerrainData(const PPtr<TerrainData>& terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    UpdateMaterials();
}

// An update fills only empty slots, so the old materials must go first or they would keep the old
// shaders. The names are compared by pointer, not by content.
void SplatMaterials::SetTemplateMaterial(const PPtr<Vezod::Material>& templateMaterial, const char* const* shaderNames)
{
    if (templateMaterial == m_TemplateMaterial && shaderNames == m_ShaderNames)
        return;
    m_TemplateMaterial = templateMaterial;
    m_ShaderNames = shaderNames;
    DestroyMaterials();
    LoadSplatShaders();
    UpdateMaterials();
}

void SplatMaterials::SetSpecular(const ColorRGBA32& color, float shininess)
{
    if (color.r == m_SpecularColor.r && color.g == m_SpecularColor.g && color.b == m_SpecularColor.b && color.a == m_SpecularColor.a &&
        shininess == m_Shininess)
        return;
    // Both values are stored even while a template is in use, though they are applied only when
    // there is none.
    m_SpecularColor = color;
    m_Shininess = shininess;
    UpdateMaterials();
}

// The slot is set to null so that the next update sees it as empty and makes a new material. An
// empty slot is accepted.
void SplatMaterials::DestroySlot(int slot)
{
    if (m_Materials[slot] != nullptr)
        DestroySingleObject(m_Materials[slot]);
    m_Materials[slot] = nullptr;
}

void SplatMaterials::DestroyMaterials()
{
    // The bound is inclusive because the base map slot is the last one.
    for (int slot = 0; slot <= kBaseMapSlot; ++slot)
        DestroySlot(slot);
    // New materials hold nothing from the template, so the stored CRC is made to differ and the
    // next update copies it again.
    m_TemplateMaterialCRC = -1;
}
