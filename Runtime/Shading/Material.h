// The material asset (class 21): a shader and the values its passes read.
//
// Values are kept twice. The saved properties are what is stored: colours as
// the user gave them (gamma space), floats, textures with scale and offset.
// The runtime property sheet is what passes read: built lazily from the
// shader's defaults and the saved properties, with colours and marked floats
// linearised when the project renders in linear colour space. Setters update a
// saved entry only when one exists; a property the saved properties lack lives
// in the runtime sheet alone and is not stored.
//
// From the sheet the material derives two state hashes (the shadow caster's
// values hash and the render-state key). Pass set-up (SetPassFast) merges the
// material's keywords into the caller's context and, on a device that records,
// keeps up to four display lists per pass keyed by the combined keyword set.
//
// Every accessor works when the material has no sheet (its shader has no
// runtime shader): the runtime part is then left out.
//
// Main thread only; the runtime sheet's reference count is atomic because the
// render thread may still hold it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shading/MaterialPassCache.h"
#include "Runtime/Shading/VezodPropertySheet.h"

class ChannelAssigns;
class GarbageCollectorThreadState;
class Shader;
class Texture;

namespace Rizuzev
{
    class Pass;
    class PropertySheet;
    class ShaderPassContext;
}

// Bit 0 realtime emissive, bit 1 baked emissive, bit 2 emissive is black.
enum MaterialGlobalIlluminationFlags : uint32_t
{
    kMaterialGINone = 0,
    kMaterialGIRealtimeEmissive = 1,
    kMaterialGIBakedEmissive = 2,
    kMaterialGIEmissiveIsBlack = 4,
    kMaterialGIDefault = kMaterialGIRealtimeEmissive | kMaterialGIEmissiveIsBlack
};

namespace Vezod
{
    class Material;

    // A node of the list of materials holding recordings: circular through a
    // head node; both links null while unlinked.
    struct MaterialListNode
    {
        MaterialListNode* previous = nullptr;
        MaterialListNode* next = nullptr;
        Material* owner = nullptr;
    };

    class Material : public NamedObject
    {
        VEZOD_DECLARE_OBJECT_CLASS(Material, NamedObject)
        VEZOD_DECLARE_OBJECT_SERIALIZE()

    public:
        typedef Rizuzev::FastPropertyName Name;
        static constexpr int kVersion = 6;

        Material(MemLabelId label, ObjectCreationMode mode);
        ~Material() override;

        static void InitializeClass();
        static void CleanupClass();

        void Reset() override;
        void AwakeFromLoad(AwakeFromLoadMode mode) override;
        void MainThreadCleanup() override;

        // ---- Shader ----
        PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
        // The shader, or the default shader when the reference is 0 or does not resolve.
        Shader* GetShader() const;
        // Null clears the reference only; a shader rebuilds the sheet, takes the
        // shader's queue as the custom queue and drops every recording.
        void SetShader(Shader* shader);
        void ResetWithShader(Shader* shader);
        bool ShaderHasErrors() const;

        // ---- The runtime sheet ----
        void BuildProperties();
        void ClearProperties();
        // The recordings are stale (values were written into the sheet directly).
        void MarkPropertiesChanged() { m_PassesDirty = true; }
        // Null until built, and when the shader has no runtime shader.
        Rizuzev::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }
        // The sheet, built first when there is none (still null without a runtime shader).
        Rizuzev::PropertySheet* GetBuiltPropertySheet();
        void AddDefaultShaderPropertiesToSavedProperties();
        bool HasProperty(Name name);

        // ---- Values ----
        void SetColor(Name name, const ColorRGBAf& color);
        // One channel (0-3 = r, g, b, a); alpha is stored as given.
        void SetColorIndexed(Name name, int channel, float value);
        ColorRGBAf GetColor(Name name);
        void SetFloat(Name name, float value);
        float GetFloat(Name name);
        void SetMatrix(Name name, const Matrix4x4f& value);
        const Matrix4x4f& GetMatrix(Name name);
        void SetTexture(Name name, Texture* texture);
        // From the saved entries only: null for a texture the sheet alone holds.
        Texture* GetTexture(Name name) const;
        void SetTextureOffset(Name name, const Vector2f& offset);
        void SetTextureScale(Name name, const Vector2f& scale);
        // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
        void SetTextureScaleAndOffsetIndexed(Name name, int index, float value);
        Vector2f GetTextureOffset(Name name);
        Vector2f GetTextureScale(Name name);
        void SetComputeBuffer(Name name, ComputeBufferID buffer);
        void ApplyMaterialPropertyDrawers() {}

        VezodPropertySheet& GetSavedProperties() { return m_SavedProperties; }
        const VezodPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

        // ---- Keywords ----
        void EnableKeyword(const std::string& name);
        void DisableKeyword(const std::string& name);
        bool IsKeywordEnabled(const char* name) const;
        void SetShaderKeywords(const ShaderKeywordSet& keywords);
        void SetShaderKeywords(const std::string& keywords);
        void GetShaderKeywordNames(std::vector<std::string>& names) const;
        void SetShaderKeywordNames(const std::vector<std::string>& names);
        const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
        const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
        void DidModifyShaderKeywordSet();
        void BuildShaderKeywordSet();

        // ---- Queue, tags, GI flags ----
        void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
        int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
        int GetActualRenderQueue() const;
        // An override wins; else the runtime shader's tag (the shader itself, no
        // default); -1 when none.
        int GetTag(int tag, bool currentSubShaderOnly) const;
        std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const;
        int GetOverrideTag(int tag) const;
        // An empty value (a negative ID) removes the override.
        void SetOverrideTag(const std::string& tag, const std::string& value);
        void SetOverrideTag(int tag, int value);
        const std::map<int, int>& GetOverrideTags() const { return m_OverrideTags; }
        MaterialGlobalIlluminationFlags GetGlobalIlluminationFlags() const { return m_LightmapFlags; }
        void SetGlobalIlluminationFlags(MaterialGlobalIlluminationFlags flags) { m_LightmapFlags = flags; }

        // ---- Hashes ----
        void UpdateHashes();
        void UpdateHashesOnPropertyChange(Name name);
        void MarkHashesDirty() { m_HashesDirty = true; }
        bool GetHashesDirty() const { return m_HashesDirty; }
        uint32_t GetStateKeyHash() const { return m_StateKeyHash; }
        uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
        // CRC-32 of the shader's instance ID, the keyword set and the saved
        // entries in map order: identifies the look within one run.
        uint32_t ComputeCRC() const;

        // ---- Copies ----
        // Keywords, custom queue, override tags and GI flags.
        void CopySettingsFromOther(const Material& other);
        void CopyPropertiesFromMaterial(Material& other);
        int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

        // ---- Creation ----
        static Material* CreateMaterial(Shader& shader, int hideFlags, bool unused = false);
        static Material* CreateMaterial(const Material& source, int hideFlags, bool unused = false);
        // A new shader from the text, then a material on it; null when no shader can be made.
        static Material* CreateMaterialFromString(const char* source, int hideFlags, bool unused = false);
        static Material* GetDefault();
        static Material* GetDefaultDiffuseMaterial();
        // The owner's own copy of the material (made when the material is not one).
        static Material* GetInstantiatedMaterial(Material* material, const Object& owner, bool allowInEditMode);

        // The unused-asset collection's marking: the shader and every saved
        // texture are reachable through the material.
        void MarkDependencies(GarbageCollectorThreadState& threadState) const;

        // ---- Pass set-up ----
        // Applies the pass for the combined keywords (the context's OR the
        // material's); with caching on a recording device, replays a recording of
        // the same combined set instead. The context's keywords are restored.
        const ChannelAssigns* SetPassFast(Rizuzev::Pass* pass, Rizuzev::ShaderPassContext& context, Shader* shader, int passIndex,
                                          bool enableCaching);
        const ChannelAssigns* SetPassSlow(int passIndex, Rizuzev::ShaderPassContext& context, int subShaderIndex, bool enableCaching);
        int GetPassCount() const;
        // Drops every recording at once.
        void InvalidateDisplayLists();
        bool GetPassesDirty() const { return m_PassesDirty; }
        const dynamic_array<CachedShaderPass>& GetCachedPasses() const { return m_CachedPasses; }
        bool IsInCachedMaterialsList() const { return m_CachedListNode.previous != nullptr; }
        // Every listed material drops its recordings and leaves the list.
        static void ResetAllMaterialsCachedPasses();
        // Every loaded material drops its runtime sheet (rebuilt on next use).
        static void ReleaseAllMaterialsPropertySheets();
        // The state hashes of every loaded material that uses the shader (of
        // every loaded material for null) are invalid.
        static void InvalidateStateHashesOfMaterialsWith(Shader* shader);
        // Every loaded material that uses the shader drops its property sheet
        // and cached passes (rebuilt on next use).
        static void ReleasePropertySheetsOfMaterialsWith(Shader* shader);
        static int CountCachedMaterials();

        size_t GetRuntimeMemorySize() const override;

    protected:
        void ThreadedCleanup();

    private:
        void DropPropertySheet();
        void InstallPropertySheet(Rizuzev::PropertySheet* sheet);
        void ReleaseAllCachedPasses();
        void AddToAllCachedMaterials();
        void RemoveFromAllCachedMaterials();
        void UpdateKeywordString();
        Shader* GetReferencedShader() const;   // null when 0 or unresolvable
        bool HasRuntimeShader() const;
        // The sheet built when needed and the passes marked stale: the start of every setter.
        Rizuzev::PropertySheet* PrepareToSet();
        static Material* NewMaterial(int hideFlags);

        template<class TransferFunction>
        void TransferTags(TransferFunction& transfer);

        PPtr<Shader> m_Shader;
        Rizuzev::PropertySheet* m_PropertySheet;
        bool m_PassesDirty;
        dynamic_array<Rizuzev::Pass*> m_CachedPassKeys;
        dynamic_array<CachedShaderPass> m_CachedPasses;
        MaterialListNode m_CachedListNode;
        int m_CustomRenderQueue;
        int m_OwnerInstanceID;
        VezodPropertySheet m_SavedProperties;
        std::string m_ShaderKeywords;
        ShaderKeywordSet m_ShaderKeywordSet;
        uint32_t m_ShadowCasterHash;
        uint32_t m_StateKeyHash;
        MaterialGlobalIlluminationFlags m_LightmapFlags;
        bool m_HashesDirty;
        std::map<int, int> m_OverrideTags;

        static Material* s_DefaultMaterial;
        static Material* s_DefaultDiffuseMaterial;
        static MaterialListNode* s_AllCachedMaterials;
    };

    // How a renderer's copy of a procedural material is made: its own run-time
    // clone rather than a plain material. Null: a plain material is made.
    class IMaterialSubclassCloner
    {
    public:
        virtual ~IMaterialSubclassCloner() {}
        virtual Material* CloneForRenderer(Material& source) = 0;
    };
    IMaterialSubclassCloner* GetMaterialSubclassCloner();
    void SetMaterialSubclassCloner(IMaterialSubclassCloner* cloner);
}
