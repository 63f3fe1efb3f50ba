// A material whose textures are generated from one graph of a packed
// substance archive (class 185): the graph's inputs with their values, the
// textures that receive its outputs, a loading behaviour (generated at load,
// baked into the build, or kept in cache files) and state flags. This holds
// the asset itself: its stored form, what it does when loaded, per-renderer
// clones, rebuild requests, reloads, merging results, and the input API
// scripts reach by name.
//
// Generation belongs to the substance system (SubstanceSystem.h), which
// links and generates copies of the material's record on its own thread and
// hands the results back through SetData and the uploads. Presets (the
// input values as text) and the inputs' visibility expressions are here too.
//
// Main thread only, but for the linking of a batch (PackSubstances), which
// the substance thread runs on record copies.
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
enum ProceduralProcessorUsage : int32_t;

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

// The linker's callbacks of a batch (on ProceduralMaterial::m_PackedSubstance).
void ProceduralHandleUIDConflict(SubstanceLinkerHandle* handle, SubstanceLinkerUIDCollisionType type, unsigned previousUID, unsigned newUID);
// One output per texture record, in its channel layout; 0 or the linker's code.
int ProceduralShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralTextureData>& textures, std::vector<SubstanceInput>& inputs);
// The preset reader's two steps: the line from the position to the next line
// feed (the position moves past it), and the comma-separated pieces of the
// attribute `key` of a line (their count returned).
std::string ProceduralPreset_getLine(std::string::const_iterator& position, const std::string& text);
int ProceduralPreset_parseValues(std::vector<std::string>& values, std::string key, std::string line);
// The visibility of a material's input by its "visibleIf" expression: true when
// the expression is empty and after every error (each logged).
bool IsProceduralInputVisible(const ProceduralMaterial* material, const std::string& name);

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
    void AwakeFromLoadThreaded() override {}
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
    static void SetProceduralProcessorUsage(ProceduralProcessorUsage usage);
    static ProceduralProcessorUsage GetProceduralProcessorUsage();
    // Empties the substance system's queue; with wait, then waits for all its work.
    static void StopProcessing(bool wait);

    // ---- Linking (substance thread) ----
    // Links the records in one batch: results are written into them.
    static void PackSubstances(std::vector<ProceduralMaterialData*>& records);
    // The record being pushed into the linker (the UID collision callback's).
    static ProceduralMaterialData* m_PackedSubstance;

    // ---- The pending-generation count ----
    // One generation of the material came to its end (uploaded, produced
    // nothing or dropped): the count falls by one, never below 0.
    void LowerPendingRebuilds();
    // A link of the material came back (with a generation to follow or not):
    // the counted requests that waited on links are settled, and the
    // generation that follows is counted, so that the count returns to 0 once
    // nothing of the material is in flight.
    void OnLinked(bool generates);

    // ---- Presets, generated textures, visibility ----
    std::string GetPreset() const;
    bool SetPreset(const std::string& preset);
    ProceduralTexture* GetGeneratedTexture(const std::string& name) const;
    bool IsProceduralInputVisible(const std::string& name) const;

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
    int GetLoadCounter() const { return m_LoadCounter; }
    void SetLoadTimeGenerated(bool generated) { m_MaterialData.m_LoadingBehavior = generated ? kLoadGenerate : kLoadOnDemand; }

private:
    // Whether a rebuild request would queue anything: not broken, and not a
    // baked-only material while the world plays.
    bool CanQueue() const;
    // Counts one rebuild request and queues a generation of this material with
    // the substance system; nothing while there is none.
    void QueueGeneration();
    void QueueValue(SubstanceInput* input, SubstanceValue value);

    int32_t m_PendingRebuilds = 0;
    // Counted requests made while the material had no engine handle: they
    // wait on a link (one queued, or one already waiting).
    int32_t m_CountedLinkRequests = 0;
    // The substance system's load counter when the material was made.
    int32_t m_LoadCounter = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_MaterialData;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
};
