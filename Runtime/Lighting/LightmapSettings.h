// The per-scene manager of baked and realtime lightmaps (class 157, manager
// slot 23): the scene's lightmap list and the device texture IDs that object
// set-up binds, the lightmaps mode, the light probes asset, the GI settings and
// the realtime-GI scene mapping.
//
// Additively loaded scenes bring their own lightmap settings, which are merged
// into the active one (lightmaps and GI systems appended, the indices of the
// scene's renderers offset) and then destroyed; unloading such a scene removes
// them again and shifts the remaining renderers' indices down. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class AwakeFromLoadQueue;
class LightProbes;
struct SphericalHarmonicsL2;

// The lightmap and the indirect lightmap of one slot. The texture classes are
// referenced by instance ID; their stored type is "PPtr<Texture2D>".
struct LightmapData
{
    PPtr<Object> m_Lightmap;
    PPtr<Object> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The device textures of one realtime-GI atlas, as object set-up binds them.
struct RealtimeLightmapIDData
{
    TextureID lightmap;
    TextureID directionality;
    TextureID normal;
};

struct GISettings
{
    float m_BounceScale;
    float m_IndirectOutputScale;
    float m_AlbedoBoost;
    float m_TemporalCoherenceThreshold;
    unsigned int m_EnvironmentLightingMode;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings() { Reset(); }
    void Reset();

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LightmapSettings : public LevelGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum GIWorkflowMode : int32_t
    {
        kGIWorkflowIterative = 0,
        kGIWorkflowOnDemand = 1,
        kGIWorkflowLegacy = 2
    };

    typedef std::pair<TextureID, TextureID> LightmapTextureIDs;

    // Appending stops short of this many lightmaps: 0xFFFE and 0xFFFF are the
    // renderers' reserved index markers.
    static constexpr int kMaxLightmaps = 65533;

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    // Frees the two texture-ID tables.
    void ThreadedCleanup();

    // --- Lightmaps
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    void ClearLightmaps();
    void AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    RemapLightmapIndex RemoveLightmaps(int sceneHandle);
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    // The device texture IDs of every lightmap slot; every slot whose texture does
    // not resolve binds the built-in black texture.
    void Rebuild();
    size_t GetLightmapTextureCount() const { return m_LightmapTextureCount; }
    // The pair of slot i; the zero spare pair past the table.
    const LightmapTextureIDs& GetLightmapTexture(size_t index) const;

    // --- Realtime GI atlases (set by the realtime-GI runtime)
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* textures, unsigned long count);
    size_t GetDynamicGILightmapTextureCount() const { return m_DynamicGILightmapTextureCount; }
    // The entry of atlas i; the zero spare entry past the table.
    const RealtimeLightmapIDData& GetDynamicGILightmapTexture(size_t index) const;

    static TextureID GetTextureIDOrBlackFallback(Object* texture);
    // Retain or release each texture of the slot that resolves.
    static void RetainLightmaps(LightmapData& data);
    static void ReleaseLightmaps(LightmapData& data);

    // --- Decode vectors of the lightmap shaders
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;

    // --- Light probes. The reference is kept (and stored) whatever it names;
    // it resolves only to a light probes asset.
    void SetLightProbes(Object* lightProbes);
    LightProbes* GetLightProbes() const;
    int GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }
    // The asset resolves and holds at least one probe position.
    bool AreLightProbesBaked() const;
    // The asset resolves and holds at least one cell.
    bool HasLightProbeTetrahedra() const;
    // The probe at the position in the active colour space, the walk starting
    // at the caller's cell hint and leaving the cell found there. False, and
    // the output and hint untouched, when the asset does not resolve.
    bool GetInterpolatedLightProbeInActiveSpace(const Vector3f& position, int& tetIndex, SphericalHarmonicsL2& probe) const;
    // The combined probe of one probe index in the active colour space; false,
    // the output untouched, when the asset does not resolve.
    bool GetNonInterpolatedLightProbeInActiveSpace(int probeIndex, SphericalHarmonicsL2& probe) const;

    // --- Settings
    GISettings& GetGISettings() { return m_GISettings; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    GIWorkflowMode GetGIWorkflowMode() const { return m_GIWorkflowMode; }
    void SetGIWorkflowMode(GIWorkflowMode mode);
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int usage) { m_RuntimeCPUUsage = usage; }

    // --- Realtime-GI mapping
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    void SetEnlightenSceneMapping(const EnlightenSceneMapping& mapping) { m_EnlightenSceneMapping = mapping; }

    // The mapping's ranges become one under the handle, and the lightmap ranges
    // one range of every lightmap (unchanged when there are none).
    void SetSceneHandle(int sceneHandle);

private:
    void FreeLightmapTextures();
    void FreeDynamicGILightmapTextures();
    // After every transfer: the legacy workflow mode does not survive.
    void ApplyWorkflowConversion();

    LightmapTextureIDs* m_LightmapTextures;
    size_t m_LightmapTextureCount;
    RealtimeLightmapIDData* m_DynamicGILightmapTextures;
    size_t m_DynamicGILightmapTextureCount;
    LightmapTextureIDs m_SpareLightmapTextures;
    RealtimeLightmapIDData m_SpareDynamicGILightmapTexture;

    PPtr<Object> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
    GIWorkflowMode m_GIWorkflowMode;
    int m_LightmapsMode;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int m_RuntimeCPUUsage;
};

LightmapSettings& GetLightmapSettings();
// Null when slot 23 is empty; never creates the manager.
LightmapSettings* GetLightmapSettingsPtr();
GISettings& GetGISettings();

// The scene callbacks, registered at start-up: after a scene's objects were
// awoken (an additive load merges the scene's own lightmap settings), and after
// a scene was unloaded.
void PostLoadSceneStatic_LightmapSettings(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
void DidUnloadScene(int sceneHandle);

void RegisterClass_LightmapSettings();
