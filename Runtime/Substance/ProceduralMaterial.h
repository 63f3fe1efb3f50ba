// A material whose textures are generated from one graph of a packed
// substance archive (class 185): the graph's inputs with their values, the
// textures that receive its outputs, a loading behaviour (generated at load,
// baked into the build, or kept in cache files) and state flags. This holds
// the asset itself: its stored form, what it does when loaded, per-renderer
// clones, rebuild requests, reloads, merging results, and the input API
// scripts reach by name.
//
// Generation itself belongs to the substance system, which this build does not
// start yet: until it exists nothing is queued, generating materials keep
// their placeholders and baked ones show their baked pixels.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Substance/ProceduralMaterialData.h"
#include "Runtime/Substance/SubstanceInput.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class ProceduralTexture;
class SubstanceArchive;
class Texture2D;

enum ProceduralMaterialFlags : uint32_t
{
    kProceduralFlagLegacyGenerateAtLoad = 0x1,
    kProceduralFlagAnimated = 0x4,
    kProceduralFlagCloneNeedsRebuild = 0x8,
    kProceduralFlagConstSizeAndSeed = 0x20,
    kProceduralFlagGenerateRequested = 0x40,
    kProceduralFlagClone = 0x80,
    kProceduralFlagBroken = 0x800,
    kProceduralFlagReadable = 0x1000,
    kProceduralFlagLoadingCounted = 0x8000,
    kProceduralFlagCacheWritten = 0x10000,
    kProceduralFlagInputsChanged = 0x20000
};

enum ProceduralLoadMode : int32_t
{
    kLoadOnDemand = 0,
    kLoadGenerate = 1,
    kLoadBakedKeepGraph = 2,
    kLoadBakedOnly = 3,
    kLoadGenerateCached = 4,
    kLoadOnDemandCached = 5
};

enum SubstanceOutputFormat : int32_t
{
    kSubstanceOutputCompressedAlpha = 0,
    kSubstanceOutputRawAlpha = 1,
    kSubstanceOutputCompressed = 2,
    kSubstanceOutputRaw = 3
};

class ProceduralMaterial : public Vezod::Material
{
    VEZOD_DECLARE_OBJECT_CLASS(ProceduralMaterial, Vezod::Material)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // More inputs than any graph of ours can have: a stored list past it is hostile.
    static constexpr size_t kMaxInputs = 4096;

    ProceduralMaterial(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    void AwakeDependencies(bool unused);
    void FixAlphaSourcesUIDs();
    ProceduralMaterial* Clone();
    void RebuildClone();
    void RebuildTextures();
    void RebuildTexturesImmediately();
    static void ReloadAll(bool unload, bool load);
    void SetSize(int width, int height);
    SubstanceHandle* GetSubstanceHandle() const;
    void SetData(const ProceduralMaterialData& record);
    void Clean();
    static bool IsSubstanceSupported() { return true; }
    static TextureFormat GetSubstanceTextureFormat(int outputFormat, bool unused);

    // ---- Inputs by name (first exact match) ----
    SubstanceInput* FindSubstanceInput(const std::string& name);
    const SubstanceInput* FindSubstanceInput(const std::string& name) const;
    bool HasSubstanceProperty(const std::string& name) const { return FindSubstanceInput(name) != nullptr; }
    std::vector<std::string> GetSubstanceProperties() const;
    float GetSubstanceFloat(const std::string& name) const;
    bool GetSubstanceBoolean(const std::string& name) const;
    Vector4f GetSubstanceVector(const std::string& name) const;
    ColorRGBAf GetSubstanceColor(const std::string& name) const;
    int GetSubstanceEnum(const std::string& name) const;
    Texture2D* GetSubstanceTexture(const std::string& name) const;
    void SetSubstanceFloat(const std::string& name, float value);
    void SetSubstanceBoolean(const std::string& name, bool value);
    void SetSubstanceVector(const std::string& name, const Vector4f& value);
    void SetSubstanceColor(const std::string& name, const ColorRGBAf& value);
    void SetSubstanceEnum(const std::string& name, int index);
    void SetSubstanceTexture(const std::string& name, Texture2D* texture);
    bool IsSubstancePropertyCached(const std::string& name) const;
    void CacheSubstanceProperty(const std::string& name, bool cached);
    void ClearCache();
    void Callback_SetSubstanceInput(SubstanceInput* input, SubstanceValue& value);
    void UpdateAnimation(float time);

    // ---- State ----
    uint32_t GetProceduralFlags() const { return m_MaterialData.m_Flags; }
    void SetProceduralFlags(uint32_t flags) { m_MaterialData.m_Flags = flags; }
    int GetLoadingBehavior() const { return m_MaterialData.m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_MaterialData.m_LoadingBehavior = behavior; }
    bool IsProcessing() const { return m_PendingRebuilds != 0; }
    int GetPendingRebuilds() const { return m_PendingRebuilds; }
    const ProceduralMaterialData& GetMaterialData() const { return m_MaterialData; }
    ProceduralMaterialData& GetMaterialData() { return m_MaterialData; }
    std::vector<SubstanceInput>& GetInputs() { return m_MaterialData.m_Inputs; }
    const std::string& GetPrototypeName() const { return m_MaterialData.m_PrototypeName; }
    void SetPrototypeName(const std::string& name) { m_MaterialData.m_PrototypeName = name; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(SubstanceArchive* archive);
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    void SetTextures(const std::vector<PPtr<ProceduralTexture>>& textures) { m_Textures = textures; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    // "isLoadTimeGenerated": animated, or a behaviour other than 0 and 5.
    bool IsLoadTimeGenerated() const;
    void SetLoadTimeGenerated(bool generated) { m_MaterialData.m_LoadingBehavior = generated ? kLoadGenerate : kLoadOnDemand; }

private:
    // Whether a rebuild request would queue anything: not broken, and not a
    // baked-only material while the world plays.
    bool CanQueue() const;
    // Queues a generation of this material with the substance system; nothing
    // while there is none.
    void QueueGeneration();
    void QueueValue(SubstanceInput* input, SubstanceValue value);

    int32_t m_PendingRebuilds = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_MaterialData;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
};
