// The one owner of the realtime-GI solver: it keeps, inside the kit's update
// manager, one solver system per precomputed system of the loaded scenes and
// one probe set per light-probe set, brings them in line with the scenes as
// they load and unload, runs the solver once a frame on the "EnlightenWorker"
// threads, uploads the atlas textures the systems write into and hands the
// probe results to the light probes.
//
// Its inputs go to the solver only when they change: each system's albedo and
// emission when its materials are scheduled for an update (AlbedoInputs.h),
// the lights and the ambient environment when their digests change
// (GIInputHashes.h, LightInputs.h, EnvironmentInput.h).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/LightInputs.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/Enlighten/VezodGPUTexture.h"
#include "Runtime/Lighting/LightProbeData.h"

class Texture2D;
class LightProbes;

struct GuidOrder
{
    bool operator()(const Geo::GeoGuid& a, const Geo::GeoGuid& b) const { return a < b; }
};

// What the solver holds, keyed by data hash.
struct LoadedSystemData
{
    Hash128 dataHash;
    Hash128 systemGuid;
};
struct LoadedProbeSetData
{
    Hash128 dataHash;
    Hash128 probeSetGuid;
};

enum DynamicTextureType
{
    kDynamicIrradiance = 0,
    kDynamicDirectional = 1,
    kDynamicDirectionality = 2,
    kDynamicTextureTypeCount = 3
};
inline int GetDynamicTextureType(int outputType) { return outputType == 0 || outputType == 1 ? outputType : 0; }

// The output textures of one atlas, shared by every system in it.
struct DynamicOutputTextures
{
    PPtr<Texture2D> textures[kDynamicTextureTypeCount];
    uint8_t uploadFlags[kDynamicTextureTypeCount] = {0, 0, 0};
    std::atomic<int32_t> useCount{1};
    std::atomic<int32_t> renderMarkCount{0};
    int atlasSize = 0;

    // Destroys the textures once nothing writes into them.
    void ReleaseTextures();
};

class EnlightenRuntimeManager;

// The player's solver system: its outputs are the pixels of its atlas's textures.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() {}
    ~AtlasedSystem() override;
    bool AllocateSolutionSpace(Enlighten::IGpuTextureAllocator* allocator, int outputType, Enlighten::TextureFormat format) override;
    uint8_t* GetOutputPointer(int outputType) const override;
    int GetOutputPitchInBytes(int outputType) const override;
    void UpdateGpuTexture() override;
    bool IsLightingBufferStatic() const;
    DynamicOutputTextures* GetAtlas() const { return m_Atlas; }

private:
    DynamicOutputTextures* m_Atlas = nullptr;
    uint8_t* m_OutputPointers[Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES] = {};
    int m_OutputPitches[Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES] = {};
};

// The kinds of runtime texture the debug views ask for.
enum GITextureType : int32_t
{
    kGITextureTypeCharting = 0,
    kGITextureTypeAlbedo = 1,
    kGITextureTypeEmissive = 2,
    kGITextureTypeIrradiance = 3,
    kGITextureTypeDirectionality = 4,
    kGITextureTypeBaked = 5,
    kGITextureTypeBakedDirectional = 6,
    kGITextureTypeSystemLitPoints = 7,
};

// One lit input sample point: eleven 32-bit words.
struct EnlightenDebugPoint
{
    uint32_t id;  // the point's cluster (low 24 bits) with the top byte 1
    float lit[4];
    float position[3];
    float normal[3];
};
static_assert(sizeof(EnlightenDebugPoint) == 44, "EnlightenDebugPoint is eleven words");

// The debug image of n lit points: w = max(1, floor(sqrt n)) by floor(n / w + 1).
bool GetLitPointsTextureSize(int count, int& width, int& height);
// A lit colour component as a byte: clamped to [0, 1], scaled, rounded.
uint8_t LitComponentToByte(float value);

class EnlightenRuntimeManager : public IEnlighten
{
public:
    explicit EnlightenRuntimeManager(int processorCount);
    virtual ~EnlightenRuntimeManager();

    static void InitializeClass(void* userData);
    static void CleanupClass();
    static EnlightenRuntimeManager* Get();
    static bool IsAvailable();

    // --- IEnlighten
    bool FastUpdateEmissive(Renderer* renderer, ColorRGBAf& color) override;
    bool ScheduleMaterialUpdate(int rendererInstanceID) override;
    void SyncRuntimeData(int sceneHandle) override;
    void SyncRuntimeData(const std::string& folder) override;
    void UpdateAllMaterials() override;

    // --- The frame
    void Update();
    void Prepare();
    HLRTManager* GetUpdateManager();
    bool IsConverged() const;
    // Runs updates until converged, at most kMaxConvergenceUpdates of them.
    void UpdateUntilLightingHasConverged();
    static constexpr int kMaxConvergenceUpdates = 1000;
    void SetIsBakingLightmaps(bool baking);
    void SetWorkerProperties(bool force);
    void ScheduleEnvironmentUpdate();
    Hash128 GetSystemHash(const Geo::GeoGuid& guid) const;
    int ComputeThreadCount() const;
    void Clear();
    void ClearInputs();
    void ClearHashes();
    void RemoveRuntimeSystemAndProbeState(bool removeData);
    void ClearAlbedoAndEmissiveInputs() { m_DataStore.ReleaseTextureData(); }

    // --- Albedo and emission
    bool ScheduleTerrainMaterialUpdate(int terrainInstanceID, const Rectf& uvBounds);
    void UpdateMaterialsScheduled();
    bool UpdateMaterialsForSystem(const Geo::GeoGuid& guid);
    bool ApplyAlbedoData(const Geo::GeoGuid& guid);
    bool IsRealtimeGIAllowed() const;
    bool ShouldForceRealtimeGI() const;
    // One warning per system for a chart mask that is not the size of the
    // image it would mask.
    void WarnAboutChartMask(const Geo::GeoGuid& guid, int maskWidth, int maskHeight, int imageWidth, int imageHeight);

    // --- Lights and environment
    int GetLightsTypeFilter() const;
    void UpdateLights();
    void UpdateLights(const JobArray<LightData, LightData>& difference);
    Hash128 ComputeHashForEnvironmentLighting() const;
    void UpdateEnvironmentLighting();

    // --- Synchronisation
    void LoadSystemsData(const std::string& folder, const SortedHashArray<Hash128>& wanted);
    void LoadProbeSetsData(const std::string& folder, const SortedHashArray<Hash128>& wanted);
    void RepairSystemState(const SortedHashArray<Hash128>& wanted, bool removeData);
    void RepairProbeSetState(const SortedHashArray<Hash128>& wanted, bool removeData, const PendingProbeSetMap& map);
    void ReallocatePendingCoefficients(int count);
    void PatchLightmapsOnLightmapSettings();

    // --- Outputs
    uint8_t* GetSystemTexturePointer(const Geo::GeoGuid& guid, DynamicOutputTextures*& atlas, int outputType);
    int GetSystemTexturePitch(const Geo::GeoGuid& guid, int outputType) const;
    Texture2D* GetSystemTexture(const Hash128& radiosityHash, int type) const;
    void FreeAllocatedAtlases();

    // --- Debug views (inputSystemHash keyed)
    bool GetRuntimeTextureSize(const Hash128& inputSystemHash, int type, int& width, int& height) const;
    bool GetRuntimeTextureData(const Hash128& inputSystemHash, int type, ColorRGBA32* pixels, int count) const;
    Hash128 GetRuntimeTextureHash(const Hash128& inputSystemHash, int type) const;
    // A new texture the caller owns, or null. Chunked terrain is not built.
    Texture2D* CreateRuntimeTexture(const Hash128& inputSystemHash, int type) const;
    int GetNumLitDusterPoints(const Hash128& inputSystemHash) const;
    bool GetLitDusterPoints(const Hash128& inputSystemHash, dynamic_array<EnlightenDebugPoint>& points) const;
    const Enlighten::InputLightFalloffTable* GetFalloffTable();

    // --- Read by tests, tools and bindings
    bool GetSynchronousMode() const { return m_SynchronousMode; }
    void SetSynchronousMode(bool mode) { m_SynchronousMode = mode; }
    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    int GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    RadiosityDataManager& GetDataStore() { return m_DataStore; }
    const SortedHashArray<LoadedSystemData>& GetLoadedSystems() const { return m_LoadedSystems; }
    const SortedHashArray<LoadedProbeSetData>& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    const std::map<Hash128, DynamicOutputTextures*, Hash128Order>& GetAtlases() const { return m_Atlases; }
    const std::map<Geo::GeoGuid, AtlasedSystem*, GuidOrder>& GetSystems() const { return m_Systems; }
    const dynamic_array<SphericalHarmonicsL1>& GetPendingCoefficients() const { return m_PendingCoefficients; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const std::set<Geo::GeoGuid, GuidOrder>& GetMaterialUpdateSet() const { return m_MaterialUpdates; }
    const std::set<Geo::GeoGuid, GuidOrder>& GetAlbedoUploadSet() const { return m_AlbedoUploads; }
    int GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    const SortedHashArray<LightData>& GetLightInputs() const { return m_LightInputs; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    int GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    const float* GetEnvironmentData() const { return m_EnvironmentData; }
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    bool GetIsBakingLightmaps() const { return m_Baking; }

private:
    void IssueSystemUpdates(JobArray<Hash128, LoadedSystemData>& jobs);
    void IssueProbeSetUpdates(JobArray<Hash128, LoadedProbeSetData>& jobs, const PendingProbeSetMap& map);
    bool AllocateAndEnqueProbeSet(const Hash128& key, const ProbeSetCoreData& data, const PendingProbeSetMap& map);
    void FillWorkerProperties();
    bool WorkerPropertiesChanged() const;
    void FlushCommands();

    bool m_SynchronousMode = false;
    std::set<Geo::GeoGuid, GuidOrder> m_MaterialUpdates;
    std::set<Geo::GeoGuid, GuidOrder> m_AlbedoUploads;
    int m_AlbedoUpdateCount = 0;
    int m_OutputUpdateCount = 0;
    RadiosityDataManager m_DataStore;
    int m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    VezodGPUTextureAllocator m_TextureAllocator;
    std::map<Geo::GeoGuid, Hash128, GuidOrder> m_GuidToHash;
    std::unique_ptr<Enlighten::InputLightFalloffTable> m_FalloffTable;
    std::map<Geo::GeoGuid, AtlasedSystem*, GuidOrder> m_Systems;
    std::map<Hash128, DynamicOutputTextures*, Hash128Order> m_Atlases;
    std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*, GuidOrder> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL1> m_PendingCoefficients{kMemDynamicArray};
    SortedHashArray<LoadedSystemData> m_LoadedSystems{kMemDefault};
    SortedHashArray<LoadedProbeSetData> m_LoadedProbeSets{kMemDefault};
    SortedHashArray<LightData> m_LightInputs{kMemDefault};
    // The lights of the last check that left the inputs matching them, in
    // extraction order with the fields their digests cover, and the inputs'
    // version then: a light whose fields are unchanged keeps its digest, and
    // a check finding them all the same sends nothing without sorting.
    struct SeenLight
    {
        LightDigestFields fields;
        LightData light;
    };
    dynamic_array<SeenLight> m_LightsSeen{kMemDynamicArray};
    dynamic_array<SeenLight> m_LightsChecked{kMemDynamicArray};
    uint32_t m_LightInputsVersion = 0;
    uint32_t m_LightsSeenVersion = ~0u;
    std::set<Geo::GeoGuid, GuidOrder> m_WarnedChartMasks;
    Hash128 m_EnvironmentHash;
    int m_EnvironmentResolution = 8;
    float* m_EnvironmentData = nullptr;
    size_t m_EnvironmentDataSize = 0;
    Geo::GeoGuid m_EnvironmentGuid = {0, 8};
    bool m_Baking = false;
    uint64_t m_UpdateCount = 0;
    int m_ProcessorCount;
};

// The frame hook.
void UpdateEnlightenRuntimeManager();
