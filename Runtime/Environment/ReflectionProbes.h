// The manager of the enabled reflection probes: their list, a pool of probe
// renderers shared by probes of equal settings, the queues of render work (one
// run whole in the next update, one run a step per frame), the lookup arrays
// renderers sample and the default (sky) sample. The cameras' frame runs its
// Update once after the off-screen cameras. Main thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionSample.h"

class Camera;
class ProbeRenderer;
class BaseRenderer;
class Transform;
struct SphericalHarmonicsL2;

enum ReflectionProbeUsage : int32_t
{
    kUsageOff = 0,
    kUsageBlendProbes = 1,
    kUsageBlendProbesAndSkybox = 2,
    kUsageSimple = 3
};

struct ReflectionProbeJob
{
    enum JobType : int32_t
    {
        kJobRenderFaces = 0,
        kJobBlurMipLevel1 = 1,
        kJobBlurRemainingAndPresent = 2,
        kJobRenderAll = 3
    };
    ReflectionProbe* probe;
    int32_t faceMask;
    JobType type;

    bool Run() const;
};

struct RuntimeReflectionProbeBlendInfo
{
    int32_t index;
    float influence;
    int32_t importance;
};

struct ReflectionProbeBlendInfo
{
    ReflectionProbe* probe;
    float weight;
};

class ReflectionProbes
{
public:
    struct CubeData
    {
        TextureID texture;
        Vector4f hdrDecode;
        Vector3f position;
        float boxProjection;
        int32_t importance;
    };
    struct QuadOrigin
    {
        Vector3f position;
        Vector3f forward;
    };
    struct QuadData
    {
        Vector3f right;
        Vector3f up;
        TextureID texture;
        Vector4f hdrDecode;
    };
    struct RuntimeLookupData
    {
        dynamic_array<AABB> m_CubeBounds;
        dynamic_array<CubeData> m_CubeData;
        dynamic_array<QuadOrigin> m_QuadOrigins;
        dynamic_array<QuadData> m_QuadData;
    };

    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    static void InitializeClass();
    static void CleanupClass();

    // ---- Probe list ----
    // A probe already listed is not listed again.
    void AddProbe(PPtr<ReflectionProbe> probe);
    void RemoveProbe(PPtr<ReflectionProbe> probe);
    bool IsActiveProbe(const ReflectionProbe* probe) const;
    int RealtimeReflectionProbeCount() const;
    int GetPendingJobCount() const { return static_cast<int>(m_ImmediateJobs.size() + m_TimeSlicedJobs.size()); }
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // ---- Renderer pool ----
    Hash128 CalculateRendererKey(const ReflectionProbe& probe) const;
    ProbeRenderer* AcquireRenderer(const ReflectionProbe& probe);
    void ReleaseRenderer(ProbeRenderer* renderer);
    RenderTexture* AllocateRenderTexture(const ReflectionProbe& probe, bool mipMaps);
    static bool IsSmoothnessSupported();
    int GetPooledRendererCount() const { return static_cast<int>(m_Renderers.size()); }

    // ---- Scheduling and running ----
    void Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int faceMask);
    bool UpdateRealtimeReflectionProbesTimesliced();
    bool Update();
    void ScheduleAutomaticRefresh();
    void RefreshAllRealtimeProbes();

    // ---- Render steps ----
    void RenderProbeFaces(ReflectionProbe* probe, int faceMask);
    void BlurProbeFaces(ReflectionProbe* probe, int faceMask);
    void BlurMipmapLevel(ReflectionProbe* probe, unsigned level);
    void BlurMipmapLevelsFrom(ReflectionProbe* probe, unsigned level);
    void PresentProbe(ReflectionProbe* probe);

    // ---- Lookup data and the default sample ----
    void UpdateSampleData();
    void UpdateProbe(ReflectionProbe* probe, int index);
    void ForceProbeToUseTexture(ReflectionProbe* probe, Texture* texture);
    void ClearAllRuntimeReflectionSampleData();
    void SetDefaultTexture(PPtr<Texture> texture, float intensity);
    Texture* GetDefaultTexture() const;
    Vector4f CalculateHDRDecodeValuesForDefaultTexture() const;
    ReflectionSample GetDefaultSample() const { return m_DefaultSample; }
    static bool IsRealtimeReflectionEnabled();
    const RuntimeLookupData& GetRuntimeData() const { return m_RuntimeData; }

    // ---- Lookups for renderers ----
    void GetSample(const AABB& bounds, Transform* anchor, ReflectionProbeUsage usage, ReflectionSample& out) const;
    void GetClosestProbes(const AABB& bounds, Transform* anchor, ReflectionProbeUsage usage, dynamic_array<ReflectionProbeBlendInfo>& out) const;

    // The hidden camera that renders probes, made on first use.
    Camera* GetCamera();

private:
    void GenerateDefaultSample();
    int ReflectionBounces() const;

    PPtr<Texture> m_DefaultTexture;
    float m_DefaultTextureIntensity;
    PPtr<Camera> m_Camera;
    dynamic_array<ReflectionProbe*> m_Probes;
    int32_t m_CachedRealtimeProbesEnabled;
    dynamic_array<ProbeRenderer*> m_Renderers;
    dynamic_array<ReflectionProbeJob> m_ImmediateJobs;
    std::deque<ReflectionProbeJob> m_TimeSlicedJobs;
    RuntimeLookupData m_RuntimeData;
    ReflectionSample m_DefaultSample;
    // The pooled renderers' textures, destroyed with the manager.
    dynamic_array<int> m_PooledTextureIDs;
};

ReflectionProbes& GetReflectionProbes();
ReflectionProbes* GetReflectionProbesPtr();

// ---- Probe lookup for renderers ----
void GetReflectionSample(const BaseRenderer& renderer, const AABB& bounds, const ReflectionSample& defaultSample, ReflectionSample* out);
// The anchor's cube probe with a sample slot, or null (the bounds may move to
// the anchor, or become a terrain's bounds).
ReflectionProbe* FindProbeFromAnchor(Transform* anchor, AABB& bounds);
// The volume of the boxes' intersection (at least 0.00001), or -1 when they
// do not touch.
float CalculateProbeInfluence(const AABB& renderer, const AABB& probe);
bool IsUsingLightProbesForRendering(const BaseRenderer& renderer, bool interpolated, bool single);
// The renderer's light-probe coefficients by its light-probe usage; false
// (the output untouched) for a renderer that uses none.
bool GetLightProbeCoefficients(const BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& out);
