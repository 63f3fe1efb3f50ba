// The materials one terrain draws its surface with: up to eight splat-pass
// materials (pass 0 with the first-pass shader, passes 1-7 with the add-pass
// shader, each blending four layers by one alphamap and drawn in a later
// queue than the one before), and one base-map material for patches beyond
// the splat distance. Every material is made here, hidden and never saved,
// and destroyed here. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Objects/PPtr.h"

class Shader;
class TerrainData;
namespace Vezod
{
class Material;
}

class SplatMaterials
{
public:
    enum
    {
        kMaxSplatPasses = 8,
        kBaseMapSlot = 8,
        kLayersPerPass = 4
    };

    // shaderNames: the first-pass, add-pass and base-map shader names of the
    // terrain's material type (three entries).
    SplatMaterials(const PPtr<TerrainData>& terrainData, const PPtr<Vezod::Material>& templateMaterial, const char* const* shaderNames,
                   const ColorRGBA32& specularColor, float shininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void LoadSplatShaders();
    void UpdateMaterials();
    // Appends the splat-pass materials up to the first empty slot.
    void GetMaterials(dynamic_array<Vezod::Material*>& out) const;
    Vezod::Material* GetSplatBaseMaterial() const { return m_Materials[kBaseMapSlot]; }
    Vezod::Material* GetMaterial(int slot) const { return slot >= 0 && slot <= kBaseMapSlot ? m_Materials[slot] : nullptr; }
    bool HasSpecular() const;
    bool HasMetallic() const;
    bool HasSmoothness() const;

    void SetTerrainData(const PPtr<TerrainData>& terrainData);
    void SetTemplateMaterial(const PPtr<Vezod::Material>& templateMaterial, const char* const* shaderNames);
    void SetSpecular(const ColorRGBA32& color, float shininess);
    void DestroyMaterials();

    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Shader* GetBaseMapShader() const { return m_BaseMapShader; }
    // How often UpdateMaterials copied a template into the materials (its
    // tests count the copies).
    int GetTemplateCopyCount() const { return m_TemplateCopies; }

    // "_MainTex": the base map's property on every material, also the name
    // global illumination reads the base-map material's albedo by.
    static const Rizuzev::FastPropertyName& GetMainTextureName();

private:
    void UpdateSplatMaterials(Vezod::Material* templateToCopy, bool noTemplate);
    void UpdateBaseMapMaterials(Vezod::Material* templateToCopy, bool noTemplate);
    void DestroySlot(int slot);

    PPtr<TerrainData> m_TerrainData;
    PPtr<Vezod::Material> m_TemplateMaterial;
    int m_TemplateMaterialCRC = -1;
    const char* const* m_ShaderNames;
    ColorRGBA32 m_SpecularColor;
    float m_Shininess;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Vezod::Material* m_Materials[kBaseMapSlot + 1] = {};
    int m_TemplateCopies = 0;
};

// The message every terrain part logs when its shaders cannot be found.
extern const char kTerrainShadersMissingMessage[];
// A shader by name through the shader name map (null without one).
Shader* FindTerrainShader(const char* name);
