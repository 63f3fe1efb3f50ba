/*
 * Keeps the list of active reflection probes, renders the realtime ones and answers which probes
 * light a renderer. Update queues the automatic refreshes, rebuilds the lookup arrays and then
 * runs the waiting jobs: the immediate ones together, the time-sliced ones one per call. A job
 * borrows a pooled ProbeRenderer through its probe, draws faces, blurs mip levels and presents the
 * result, which updates the probe's lookup slot. GetSample reads those arrays, while
 * GetClosestProbes asks the probes themselves; both share the same influence, ordering and weight
 * rules. Hooks installed at start-up connect the light services to this code.
 */
#include "Runtime/Environment/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Environment/ProbeRenderer.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

// Declared ahead because ReflectionProbeJob::Run needs it before its definition further down.
int RenderSettingsBounces();

namespace
{
const int kHiddenFlags = 61;
// Created on first use by GetReflectionProbes or by InitializeClass, and deleted by CleanupClass.
ReflectionProbes* s_ReflectionProbes = nullptr;

Texture* Resolve(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(object) : nullptr;
}

TextureID BlackTextureFor(const ReflectionProbe& probe)
{
    return probe.m_Type == ReflectionProbe::kTypeQuad ? builtintex::GetBlackTextureID() : builtintex::GetBlackCubeTextureID();
}

Vector4f NeutralDecodeValues()
{
    return GetTextureDecodeValues(static_cast<TextureUsageMode>(0), static_cast<TextureColorSpace>(0));
}

Vector4f DecodeValues(const Texture& texture, float intensity)
{
    const TextureColorSpace space = GetActiveColorSpace() == kGammaColorSpace ? static_cast<TextureColorSpace>(0) : texture.GetStoredColorSpace();
    return GetTextureDecodeValuesWithIntensity(texture.GetUsageMode(), space, intensity);
}

Transform* TransformOf(const ReflectionProbe& probe)
{
    Vezod::GameObject* owner = probe.GetGameObjectPtr();
    return owner != nullptr ? QueryTransform(*owner) : nullptr;
}

// h1 and h2 are both the seed and the result, so a run of calls chains into one hash. The order
// and the sizes of the pieces are therefore part of the key.
void FeedHash(const void* data, size_t size, uint64_t& h1, uint64_t& h2)
{
    SpookyHash::Hash128(data, size, &h1, &h2);
}

// Extents are half sizes, hence the factor 8: extents (1, 2, 0.5) give a volume of 8. The lower
// bound lets FirstWeight divide by the volume of a flat or empty box.
float Volume(const AABB& box)
{
    const Vector3f e = box.GetExtent();
    return std::max(8.0f * e.x * e.y * e.z, 0.00001f);
}

// Touching faces count as inside, so two equal boxes each lie inside the other.
bool IsInside(const AABB& inner, const AABB& outer)
{
    const Vector3f a0 = inner.GetMin(), a1 = inner.GetMax(), b0 = outer.GetMin(), b1 = outer.GetMax();
    return a0.x >= b0.x && a0.y >= b0.y && a0.z >= b0.z && a1.x <= b1.x && a1.y <= b1.y && a1.z <= b1.z;
}

AABB Union(const AABB& a, const AABB& b)
{
    const Vector3f a0 = a.GetMin(), a1 = a.GetMax(), b0 = b.GetMin(), b1 = b.GetMax();
    const Vector3f lo(std::min(a0.x, b0.x), std::min(a0.y, b0.y), std::min(a0.z, b0.z));
    const Vector3f hi(std::max(a1.x, b1.x), std::max(a1.y, b1.y), std::max(a1.z, b1.z));
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// The weight of the first of two (or one) candidates.
float FirstWeight(const AABB& bounds, ReflectionProbeUsage usage, bool haveSecond, float m, int importanceFirst, const AABB& boxFirst, float t,
                  int importanceSecond, const AABB& boxSecond)
{
    if (usage == kUsageSimple)
        return 1.0f;
    // Here m and t are the overlap volumes of the first and second candidate with the renderer's
    // box, and v is the volume of that box.
    const float v = Volume(bounds);
    // With one probe and skybox blending, the probe gets the share of the renderer it covers and
    // the default reflection gets the rest: an overlap of 2 in a volume of 8 gives 0.25.
    if (!haveSecond)
        return usage == kUsageBlendProbesAndSkybox ? std::min(1.0f, std::max(0.0f, m / v)) : 1.0f;
    // A more important first probe is weighted by its own coverage, whatever the second one
    // overlaps: 6 of 8 gives 0.75, and the less important probe fills the remaining 0.25.
    if (importanceSecond < importanceFirst)
        return m / v;
    // The inner box counts by its coverage and the outer one fills in behind it. For equal boxes
    // this test is reached first and decides.
    if (IsInside(boxFirst, boxSecond))
        return m / v;
    // The same rule seen from the other side: the inner second probe gets t / v, so t = 2 and v =
    // 8 leave 0.75 for the first.
    if (IsInside(boxSecond, boxFirst))
        return 1.0f - t / v;
    // Boxes that overlap partly, or not at all, share in proportion to their influence: 3 and 1
    // give 0.75. Candidates are admitted with an influence above 0, so the sum is not zero.
    return m / (m + t);
}

// Importance first, then influence (beyond a small tolerance), then the
// box centre nearer to the reference.
bool ComesBefore(int importanceA, float influenceA, const Vector3f& centreA, int importanceB, float influenceB, const Vector3f& centreB,
                 const Vector3f& reference)
{
    if (importanceA != importanceB)
        return importanceA > importanceB;
    // Comparing the squared difference makes influences closer than about 0.003 a tie: 5.000 and
    // 5.002 differ by 0.000004 when squared, so the distance to the reference decides between
    // them.
    const float d = influenceA - influenceB;
    if (d * d > 0.00001f)
        return influenceA > influenceB;
    return SqrMagnitude(centreA - reference) < SqrMagnitude(centreB - reference);
}

// Adapts the light services' interface to the free functions at the end of the file. The leading
// :: is needed, because inside the class the plain name would find the member itself. A null
// renderer gives false.
class ProbeLookup : public ILightProbeLookup
{
public:
    bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool probesBaked) override
    {
        return renderer != nullptr && ::IsUsingLightProbesForRendering(*renderer, hasTetrahedra, probesBaked);
    }
    bool GetLightProbeCoefficients(const BaseRenderer* renderer, const AABB& bounds, SphericalHarmonicsL2& coefficients) override
    {
        return renderer != nullptr && ::GetLightProbeCoefficients(*renderer, bounds, coefficients);
    }
};
ProbeLookup s_ProbeLookup;

// Goes through the pointer accessor, so that an update does not create a manager where none
// exists.
class ProbesUpdater : public IReflectionProbesUpdater
{
public:
    void UpdateReflectionProbes() override
    {
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
            probes->Update();
    }
};
ProbesUpdater s_ProbesUpdater;

// An object that is not a texture is passed on as a null reference, which makes the manager fall
// back to its black cube. Setting the default creates the manager if needed.
class DefaultReflection : public IDefaultReflectionReceiver
{
public:
    void SetDefaultReflection(Object* cubemap, float intensity) override
    {
        Texture* texture = cubemap != nullptr && cubemap->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(cubemap) : nullptr;
        GetReflectionProbes().SetDefaultTexture(PPtr<Texture>(texture), intensity);
    }
};
DefaultReflection s_DefaultReflection;

void InstallProbeHooks(void*)
{
    SetLightProbeLookup(&s_ProbeLookup);
    SetReflectionProbesUpdater(&s_ProbesUpdater);
    SetDefaultReflectionReceiver(&s_DefaultReflection);
}

// A hook is cleared just when it is still the one installed here, so a replacement set by other
// code survives. The manager goes last, after the hooks that lead to it.
void RemoveProbeHooks(void*)
{
    if (GetLightProbeLookup() == &s_ProbeLookup)
        SetLightProbeLookup(nullptr);
    if (GetReflectionProbesUpdater() == &s_ProbesUpdater)
        SetReflectionProbesUpdater(nullptr);
    if (GetDefaultReflectionReceiver() == &s_DefaultReflection)
        SetDefaultReflectionReceiver(nullptr);
    ReflectionProbes::CleanupClass();
}

RegisterRuntimeInitializeAndCleanup s_ReflectionProbeHooks(InstallProbeHooks, RemoveProbeHooks);
}  // namespace

// ---------------------------------------------------------------------------
// Jobs

bool ReflectionProbeJob::Run() const
{
    ReflectionProbes& probes = GetReflectionProbes();
    switch (type)
    {
        // Steps of one probe rely on running in the order queued: faces, level 1, then the
        // remaining levels. What they share is the renderer cached in the probe, which presenting
        // gives back.
        case kJobRenderFaces: probes.RenderProbeFaces(probe, faceMask); break;
        case kJobBlurMipLevel1: probes.BlurMipmapLevel(probe, 1); break;
        case kJobBlurRemainingAndPresent:
            probes.BlurMipmapLevelsFrom(probe, 2);
            probes.PresentProbe(probe);
            break;
        case kJobRenderAll:
        {
            // Clamped where used, so that a bounce count of 0 in the settings
            // still presents and no probe stays scheduled for ever.
            const int bounces = std::min(5, std::max(1, RenderSettingsBounces()));
            // Each pass ends by presenting, so with two or more bounces the next pass sees this
            // probe's previous result in the lookup data. The setting is held between 1 and 5: 0
            // runs one pass, 8 runs five. The job's own face mask is not used here.
            for (int bounce = 0; bounce < bounces; ++bounce)
            {
                probes.RenderProbeFaces(probe, 63);
                probes.BlurMipmapLevel(probe, 1);
                probes.BlurMipmapLevelsFrom(probe, 2);
                probes.PresentProbe(probe);
            }
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lifetime

ReflectionProbes::ReflectionProbes()
    : m_DefaultTextureIntensity(1.0f), m_Probes(kMemDynamicArray), m_CachedRealtimeProbesEnabled(-1), m_Renderers(kMemDynamicArray),
      m_ImmediateJobs(kMemDynamicArray), m_PooledTextureIDs(kMemDynamicArray)
{
}

ReflectionProbes::~ReflectionProbes()
{
    // At the end of a run the objects may be gone before the manager: only
    // those still alive are destroyed.
    for (int id : m_PooledTextureIDs)
        if (Object* texture = Object::IDToPointer(id))
            DestroySingleObject(texture);
    for (ProbeRenderer* renderer : m_Renderers)
        VEZOD_DELETE(renderer, kMemRenderer);
    // Probes can outlive the manager. Clearing their renderer pointer and sample index keeps them
    // from using a deleted renderer or a slot that no longer exists.
    for (ReflectionProbe* probe : m_Probes)
    {
        probe->m_CachedRenderer = nullptr;
        probe->m_SampleIndex = -1;
    }
    // Destroying the owning game object takes the camera component with it.
    if (Object* camera = Object::IDToPointer(m_Camera.GetInstanceID()))
        if (Vezod::GameObject* owner = static_cast<Camera*>(camera)->GetGameObjectPtr())
            DestroyObjectHighLevel(owner);
}

void ReflectionProbes::InitializeClass()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = VEZOD_NEW(ReflectionProbes, kMemRenderer)();
}

// Clearing the pointer lets GetReflectionProbes build a fresh manager later and tells callers of
// GetReflectionProbesPtr that there is none now.
void ReflectionProbes::CleanupClass()
{
    VEZOD_DELETE(s_ReflectionProbes, kMemRenderer);
    s_ReflectionProbes = nullptr;
}

// Creates the manager on demand. Clean-up paths that must not bring it back use
// GetReflectionProbesPtr and test for null.
ReflectionProbes& GetReflectionProbes()
{
    ReflectionProbes::InitializeClass();
    return *s_ReflectionProbes;
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_ReflectionProbes;
}

int RenderSettingsBounces()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetReflectionBounces() : 1;
}

int ReflectionProbes::ReflectionBounces() const
{
    return RenderSettingsBounces();
}

// ---------------------------------------------------------------------------
// Probe list

void ReflectionProbes::AddProbe(PPtr<ReflectionProbe> reference)
{
    // A reference that does not resolve, or a probe already listed, is ignored, so the list holds
    // a probe at most once. The new probe has no lookup slot until the next UpdateSampleData.
    ReflectionProbe* probe = reference;
    if (probe == nullptr || IsActiveProbe(probe))
        return;
    m_Probes.push_back(probe);
}

void ReflectionProbes::RemoveProbe(PPtr<ReflectionProbe> reference)
{
    ReflectionProbe* probe = reference;
    if (probe == nullptr)
        return;
    // From here on UpdateProbe and ForceProbeToUseTexture leave this probe's old slot alone. The
    // slot itself stays in the lookup arrays until they are rebuilt.
    probe->m_SampleIndex = -1;
    for (size_t i = 0; i < m_Probes.size(); ++i)
        if (m_Probes[i] == probe)
        {
            // The last entry fills the gap, which avoids shifting but changes the list's order.
            // The other probes' sample indices stay right, as they refer to the lookup arrays and
            // not to this list.
            m_Probes[i] = m_Probes.back();
            m_Probes.pop_back();
            break;
        }
    // Jobs hold plain pointers to their probe, so those still queued have to go together with it.
    const auto ofProbe = [probe](const ReflectionProbeJob& job) { return job.probe == probe; };
    m_ImmediateJobs.erase(std::remove_if(m_ImmediateJobs.begin(), m_ImmediateJobs.end(), ofProbe), m_ImmediateJobs.end());
    m_TimeSlicedJobs.erase(std::remove_if(m_TimeSlicedJobs.begin(), m_TimeSlicedJobs.end(), ofProbe), m_TimeSlicedJobs.end());
}

bool ReflectionProbes::IsActiveProbe(const ReflectionProbe* probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

int ReflectionProbes::RealtimeReflectionProbeCount() const
{
    return static_cast<int>(std::count_if(m_Probes.begin(), m_Probes.end(), [](const ReflectionProbe* p) { return p->m_Mode == ReflectionProbe::kModeRealtime; }));
}

// ---------------------------------------------------------------------------
// Renderer pool

Hash128 ReflectionProbes::CalculateRendererKey(const ReflectionProbe& probe) const
{
    // The key covers what AllocateRenderTexture takes from the probe and the colour space, plus
    // the current GPU, so a pooled renderer with an equal key has fitting textures. A new setting
    // that influences the textures has to be fed in here as well. The resolution enters as stored,
    // before the device limit is applied.
    uint64_t h1 = 0, h2 = 0;
    GfxDevice* device = GetUncheckedGfxDevice();
    const int32_t gpu = device != nullptr ? device->GetCurrentGPU() : 0;
    const int32_t type = probe.m_Type, resolution = probe.m_Resolution, space = GetActiveColorSpace();
    const uint8_t hdr = probe.m_HDR ? 1 : 0;
    const uint8_t sRGB = (space == kLinearColorSpace && !probe.m_HDR) ? 1 : 0;
    FeedHash(&gpu, 4, h1, h2);
    FeedHash(&type, 4, h1, h2);
    FeedHash(&resolution, 4, h1, h2);
    FeedHash(&hdr, 1, h1, h2);
    FeedHash(&space, 4, h1, h2);
    FeedHash(&sRGB, 1, h1, h2);
    Hash128 key;
    key.hashData.u64[0] = h1;
    key.hashData.u64[1] = h2;
    return key;
}

// Reuses a free renderer with the same key, or else makes one with two textures, a render target
// and a scratch. The pool does not shrink while the manager lives; releasing marks a renderer as
// free again.
ProbeRenderer* ReflectionProbes::AcquireRenderer(const ReflectionProbe& probe)
{
    const Hash128 key = CalculateRendererKey(probe);
    for (ProbeRenderer* renderer : m_Renderers)
        if (renderer->m_Free && renderer->m_Key == key)
        {
            renderer->m_Free = false;
            return renderer;
        }
    const bool mips = IsSmoothnessSupported();
    ProbeRenderer* renderer = VEZOD_NEW(ProbeRenderer, kMemRenderer)(AllocateRenderTexture(probe, mips), AllocateRenderTexture(probe, mips));
    // The IDs let the destructor check which textures still exist before it destroys them.
    m_PooledTextureIDs.push_back(renderer->m_RenderTarget->GetInstanceID());
    m_PooledTextureIDs.push_back(renderer->m_Scratch->GetInstanceID());
    renderer->m_Key = key;
    m_Renderers.push_back(renderer);
    return renderer;
}

void ReflectionProbes::ReleaseRenderer(ProbeRenderer* renderer)
{
    if (renderer != nullptr)
        renderer->m_Free = true;
}

RenderTexture* ReflectionProbes::AllocateRenderTexture(const ReflectionProbe& probe, bool mipMaps)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kHiddenFlags);
    texture->SetName(probe.GetName());
    // A resolution beyond what the device can make (from stored data or a
    // script) is capped there rather than asked of the device.
    const bool cube = probe.m_Type != ReflectionProbe::kTypeQuad;
    // The outer maximum keeps the limit at 2 or more even if the device reports less, so the size
    // stays at least 2: a resolution of 1 becomes 2, and 20000 under a limit of 16384 becomes
    // 16384.
    const int limit = std::max(2, cube ? gGraphicsCaps.maxCubeMapSize : gGraphicsCaps.maxTextureSize);
    const int size = std::min(std::max(probe.m_Resolution, 2), limit);
    texture->SetWidth(size);
    texture->SetHeight(size);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
        texture->SetColorFormat(probe.m_HDR ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat());
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.m_Type == ReflectionProbe::kTypeQuad ? kTexDim2D : kTexDimCUBE);
    // sRGB conversion is switched on just for low-range textures in linear space. The renderer key
    // repeats this condition, so the two must change together.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.m_HDR);
    texture->SetMipMap(mipMaps);
    // Automatic mip generation is off because the lower levels are filled by the blur steps;
    // generating them would replace the filtered images.
    texture->SetGenerateMips(false);
    // The settings come first, because waking and creating the texture put them to use.
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->Create();
    return texture;
}

bool ReflectionProbes::IsSmoothnessSupported()
{
    return gGraphicsCaps.shaderCaps > 20;
}

// ---------------------------------------------------------------------------
// Scheduling and running

void ReflectionProbes::Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int faceMask)
{
    // Work is accepted for listed probes alone, which lets RemoveProbe find each queued pointer
    // later.
    if (!IsActiveProbe(probe))
        return;
    if (type == ReflectionProbeJob::kJobRenderAll)
    {
        // One waiting full render serves several requests, since it reads the probe's settings
        // when it runs.
        for (const ReflectionProbeJob& job : m_ImmediateJobs)
            if (job.probe == probe && job.type == ReflectionProbeJob::kJobRenderAll)
                return;
        // Full renders raise the flag here because SetProbeDirty reaches this point without
        // ScheduleRender. For sliced renders ScheduleRender raises it itself.
        probe->m_RenderScheduled = true;
        m_ImmediateJobs.push_back(ReflectionProbeJob{probe, faceMask, type});
        return;
    }
    m_TimeSlicedJobs.push_back(ReflectionProbeJob{probe, faceMask, type});
}

bool ReflectionProbes::IsRealtimeReflectionEnabled()
{
    // A player without quality settings renders its realtime probes.
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality == nullptr || quality->GetCurrent().realtimeReflectionProbes;
}

bool ReflectionProbes::UpdateRealtimeReflectionProbesTimesliced()
{
    // With realtime probes switched off in the quality settings the queues are left as they are,
    // and the jobs wait until the setting is on again.
    m_CachedRealtimeProbesEnabled = IsRealtimeReflectionEnabled() ? 1 : 0;
    if (m_CachedRealtimeProbesEnabled == 0)
        return false;
    bool presented = false;
    // Jobs may queue more jobs (a dirty probe); run the ones present now.
    dynamic_array<ReflectionProbeJob> immediate(kMemDynamicArray);
    // The swap leaves the member empty, so a job queued during the loop goes to the next call and
    // does not disturb the list being walked.
    immediate.swap(m_ImmediateJobs);
    for (const ReflectionProbeJob& job : immediate)
    {
        job.Run();
        presented |= job.type == ReflectionProbeJob::kJobBlurRemainingAndPresent;
    }
    if (!m_TimeSlicedJobs.empty())
    {
        // Copied before the pop, which destroys the queue's own element. One job per call spreads
        // the cost: eight queued steps take eight calls, whichever probes they belong to.
        const ReflectionProbeJob job = m_TimeSlicedJobs.front();
        m_TimeSlicedJobs.pop_front();
        job.Run();
        presented |= job.type == ReflectionProbeJob::kJobBlurRemainingAndPresent;
    }
    return presented;
}

void ReflectionProbes::ScheduleAutomaticRefresh()
{
    // A probe's schedule never changes the list.
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe* probe = m_Probes[i];
        // Not forced, so a probe whose render is still under way keeps it and starts again after
        // presenting. The empty target sends the result to the probe's own texture.
        if (probe->m_RefreshMode == ReflectionProbe::kRefreshEveryFrame && probe->m_Mode == ReflectionProbe::kModeRealtime)
            probe->ScheduleRender(probe->m_TimeSlicingMode, PPtr<RenderTexture>(), false);
    }
}

bool ReflectionProbes::Update()
{
    // Refreshes are queued first so that their jobs can start in this same update. The lookup data
    // is rebuilt before the jobs run, which gives newly added probes the slot that presenting
    // writes to.
    ScheduleAutomaticRefresh();
    UpdateSampleData();
    return UpdateRealtimeReflectionProbesTimesliced();
}

void ReflectionProbes::RefreshAllRealtimeProbes()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe* probe = m_Probes[i];
        // Drops the state of a render in progress, including a script's target, and then starts
        // over with a full render. SetProbeDirty queues it for realtime probes and merely marks
        // the others.
        probe->m_RenderScheduled = false;
        probe->ReleaseCachedRenderer();
        probe->m_TargetTexture = PPtr<RenderTexture>();
        probe->SetProbeDirty();
        probe->m_ScheduledRenderID = GetProbeFrameCount();
    }
}

// ---------------------------------------------------------------------------
// Render steps

void ReflectionProbes::RenderProbeFaces(ReflectionProbe* probe, int faceMask)
{
    ProbeRenderer* renderer = probe->GetCachedRenderer();
    // With a single bounce the listed probes are black while the faces are drawn, so the image
    // holds no reflections taken from probes, its own old one included. With more bounces their
    // present images stay visible and carry over. The default sample is not changed by this.
    const bool oneBounce = ReflectionBounces() <= 1;
    if (oneBounce)
        for (ReflectionProbe* listed : m_Probes)
            ForceProbeToUseTexture(listed, nullptr);
    renderer->Render(probe, faceMask, probe->m_UseOcclusionCulling);
    // Rebuilding the lookup data undoes the blackout; without it renderers would go on sampling
    // black.
    if (oneBounce)
        UpdateSampleData();
}

// Works on mip level 1 of the given faces, whereas the two functions below cover all six.
void ReflectionProbes::BlurProbeFaces(ReflectionProbe* probe, int faceMask)
{
    probe->GetCachedRenderer()->Convolve(true, faceMask, 1, 1, false);
}

void ReflectionProbes::BlurMipmapLevel(ReflectionProbe* probe, unsigned level)
{
    probe->GetCachedRenderer()->Convolve(true, 63, level, level, false);
}

void ReflectionProbes::BlurMipmapLevelsFrom(ReflectionProbe* probe, unsigned level)
{
    // The largest unsigned value serves as the last level, so the caller need not know how many
    // levels the texture has.
    probe->GetCachedRenderer()->Convolve(true, 63, level, std::numeric_limits<unsigned>::max(), true);
}

void ReflectionProbes::PresentProbe(ReflectionProbe* probe)
{
    ProbeRenderer* renderer = probe->GetCachedRenderer();
    // The image is copied out first, because a released renderer may be taken by another probe.
    // The lookup slot follows the copy, as GetTexture names the new texture from then on. Clearing
    // the cached pointer makes the next render acquire a renderer anew.
    probe->UseRendererResult(renderer);
    UpdateProbe(probe, probe->m_SampleIndex);
    probe->m_IsDirty = false;
    ReleaseRenderer(renderer);
    probe->m_CachedRenderer = nullptr;
}

// ---------------------------------------------------------------------------
// Lookup data

void ReflectionProbes::GenerateDefaultSample()
{
    m_DefaultSample.Invalidate();
    Texture* texture = m_DefaultTexture;
    ReflectionProbeSlot slot;
    // Zeroing also sets the position and the box projection. GetSample depends on the latter: a
    // projection of 0 keeps the infinite bounds below out of its union with the renderer's box.
    std::memset(static_cast<void*>(&slot), 0, sizeof(slot));
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite extents make the default reflection reach everywhere. Both slots hold the same
    // data, so blending between them gives the same image for any factor.
    slot.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    slot.texture = texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackCubeTextureID();
    slot.hdrDecode = texture != nullptr ? DecodeValues(*texture, m_DefaultTextureIntensity) : NeutralDecodeValues();
    m_DefaultSample.slots[0] = slot;
    m_DefaultSample.slots[1] = slot;
    m_DefaultSample.blendFactor = 0.0f;
}

void ReflectionProbes::UpdateSampleData()
{
    RuntimeLookupData& data = m_RuntimeData;
    data.m_CubeBounds.clear();
    data.m_CubeData.clear();
    data.m_QuadOrigins.clear();
    data.m_QuadData.clear();
    data.m_CubeBounds.reserve(m_Probes.size());
    data.m_CubeData.reserve(m_Probes.size());
    data.m_QuadOrigins.reserve(m_Probes.size());
    data.m_QuadData.reserve(m_Probes.size());
    GenerateDefaultSample();
    int cubes = 0, quads = 0;
    // Cube and quad probes are numbered separately, each from 0, as their data lives in separate
    // arrays: a list of cube, quad, cube gets the indices 0, 0 and 1. UpdateProbe stores the index
    // in the probe and grows the arrays to fit.
    for (ReflectionProbe* probe : m_Probes)
        UpdateProbe(probe, probe->m_Type == ReflectionProbe::kTypeQuad ? quads++ : cubes++);
}

void ReflectionProbes::UpdateProbe(ReflectionProbe* probe, int index)
{
    // An index of -1 marks a probe without a slot. Callers may pass m_SampleIndex unchecked for
    // that reason.
    if (probe == nullptr || index == -1)
        return;
    probe->m_SampleIndex = index;
    Texture* texture = Resolve(probe->GetTexture());
    const TextureID id = texture != nullptr ? texture->GetTextureID() : BlackTextureFor(*probe);
    const Vector4f decode = probe->CalculateHDRDecodeValues();
    RuntimeLookupData& data = m_RuntimeData;
    const size_t slot = static_cast<size_t>(index);
    if (probe->m_Type == ReflectionProbe::kTypeQuad)
    {
        // Both quad arrays are read with the same index and have to grow together; the cube arrays
        // below follow the same rule.
        if (data.m_QuadData.size() <= slot)
        {
            data.m_QuadData.resize_initialized(slot + 1);
            data.m_QuadOrigins.resize_initialized(slot + 1);
        }
        Transform* transform = TransformOf(*probe);
        const Matrix4x4f world = transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
        const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        // Elements 12 to 14 are the position and 8 to 10 the third axis of the matrix.
        data.m_QuadOrigins[slot] = QuadOrigin{Vector3f(world[12], world[13], world[14]), Vector3f(world[8], world[9], world[10])};
        // The first two axes are divided by the scale, so a projection onto them is measured in
        // units of the quad's size: a scale of 4 shortens the axis to a quarter. The lower bound
        // of 0.01 avoids dividing by zero for a flattened transform.
        data.m_QuadData[slot] = QuadData{Vector3f(world[0], world[1], world[2]) / std::max(scale.x, 0.01f),
                                         Vector3f(world[4], world[5], world[6]) / std::max(scale.y, 0.01f), id, decode};
        return;
    }
    if (data.m_CubeData.size() <= slot)
    {
        data.m_CubeData.resize_initialized(slot + 1);
        data.m_CubeBounds.resize_initialized(slot + 1);
    }
    Transform* transform = TransformOf(*probe);
    data.m_CubeBounds[slot] = probe->GetGlobalAABB();
    data.m_CubeData[slot] = CubeData{id, decode, transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0),
                                     probe->m_BoxProjection ? 1.0f : 0.0f, probe->m_Importance};
}

// Overrides the texture and its decode values in the slot and leaves bounds, position and
// importance alone. It is temporary: the next UpdateProbe or UpdateSampleData puts the probe's own
// texture back. A null texture means black.
void ReflectionProbes::ForceProbeToUseTexture(ReflectionProbe* probe, Texture* texture)
{
    if (probe == nullptr || probe->m_SampleIndex < 0)
        return;
    const size_t slot = static_cast<size_t>(probe->m_SampleIndex);
    const TextureID id = texture != nullptr ? texture->GetTextureID() : BlackTextureFor(*probe);
    const Vector4f decode = texture != nullptr ? DecodeValues(*texture, probe->m_IntensityMultiplier) : NeutralDecodeValues();
    if (probe->m_Type == ReflectionProbe::kTypeQuad)
    {
        if (slot < m_RuntimeData.m_QuadData.size())
            m_RuntimeData.m_QuadData[slot].texture = id, m_RuntimeData.m_QuadData[slot].hdrDecode = decode;
    }
    else if (slot < m_RuntimeData.m_CubeData.size())
        m_RuntimeData.m_CubeData[slot].texture = id, m_RuntimeData.m_CubeData[slot].hdrDecode = decode;
}

void ReflectionProbes::ClearAllRuntimeReflectionSampleData()
{
    // Rebuilding first makes sure that each listed probe has a slot to blacken.
    UpdateSampleData();
    for (ReflectionProbe* probe : m_Probes)
        ForceProbeToUseTexture(probe, nullptr);
}

void ReflectionProbes::SetDefaultTexture(PPtr<Texture> texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultTextureIntensity = intensity;
    // The default sample is generated as part of the rebuild, so the new texture shows in lookups
    // at once.
    UpdateSampleData();
}

Texture* ReflectionProbes::GetDefaultTexture() const
{
    if (Texture* texture = m_DefaultTexture)
        return texture;
    return builtintex::GetBlackCube();
}

Vector4f ReflectionProbes::CalculateHDRDecodeValuesForDefaultTexture() const
{
    Texture* texture = m_DefaultTexture;
    return texture != nullptr ? DecodeValues(*texture, m_DefaultTextureIntensity) : NeutralDecodeValues();
}

// Created on first need and again if the stored reference no longer resolves. The camera is
// disabled and its object carries the hidden flags. Gives null when the object or its component
// cannot be made.
Camera* ReflectionProbes::GetCamera()
{
    if (Camera* camera = m_Camera)
        return camera;
    Vezod::GameObject* owner = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kHiddenFlags, "Camera", nullptr);
    Vezod::Component* component = owner != nullptr ? owner->QueryComponentExactTypeImplementation(kCameraClassID) : nullptr;
    Camera* camera = static_cast<Camera*>(component);
    if (camera == nullptr)
        return nullptr;
    camera->SetEnabled(false);
    m_Camera = PPtr<Camera>(camera);
    return camera;
}

// ---------------------------------------------------------------------------
// Lookups for renderers

void ReflectionProbes::GetSample(const AABB& bounds, Transform* anchor, ReflectionProbeUsage usage, ReflectionSample& out) const
{
    // A copy, because FindProbeFromAnchor may move its centre to the anchor, and the caller's
    // bounds must stay.
    AABB box = bounds;
    ReflectionProbe* anchored = FindProbeFromAnchor(anchor, box);
    dynamic_array<RuntimeReflectionProbeBlendInfo> candidates(kMemTempAlloc);
    if (anchored != nullptr)
    {
        // A probe on the anchor itself wins outright: it is the single candidate, and simple usage
        // gives it the full weight.
        candidates.push_back(RuntimeReflectionProbeBlendInfo{anchored->m_SampleIndex, 1.0f, anchored->m_Importance});
        usage = kUsageSimple;
    }
    else
    {
        candidates.reserve(m_RuntimeData.m_CubeBounds.size());
        // Only the cube arrays are searched, so quad probes do not take part in this lookup. The
        // position in the arrays is the probe's sample index.
        for (size_t i = 0; i < m_RuntimeData.m_CubeBounds.size(); ++i)
        {
            const float w = CalculateProbeInfluence(box, m_RuntimeData.m_CubeBounds[i]);
            if (w > 0.0f)
                candidates.push_back(RuntimeReflectionProbeBlendInfo{static_cast<int32_t>(i), w, m_RuntimeData.m_CubeData[i].importance});
        }
        const Vector3f reference = box.GetCenter();
        const dynamic_array<AABB>& cubeBounds = m_RuntimeData.m_CubeBounds;
        // Stable: candidates equal under every key keep the list's order.
        std::stable_sort(candidates.begin(), candidates.end(), [&](const RuntimeReflectionProbeBlendInfo& a, const RuntimeReflectionProbeBlendInfo& b) {
            return ComesBefore(a.importance, a.influence, cubeBounds[a.index].GetCenter(), b.importance, b.influence, cubeBounds[b.index].GetCenter(),
                               reference);
        });
        if (candidates.empty())
        {
            out = m_DefaultSample;
            // The default sample is stored with a factor of 0; here it is handed out with full
            // weight on its first slot.
            out.blendFactor = 1.0f;
            return;
        }
    }
    const auto fill = [this](ReflectionProbeSlot& slot, int index) {
        const CubeData& data = m_RuntimeData.m_CubeData[static_cast<size_t>(index)];
        slot.bounds = m_RuntimeData.m_CubeBounds[static_cast<size_t>(index)];
        slot.texture = data.texture;
        slot.hdrDecode = data.hdrDecode;
        slot.position = data.position;
        slot.boxProjection = data.boxProjection;
    };
    out.Invalidate();
    const RuntimeReflectionProbeBlendInfo& first = candidates[0];
    // An anchored probe brings its own sample index, which is checked against the arrays before
    // use. Candidates found by the search above come from these arrays.
    if (first.index < 0 || static_cast<size_t>(first.index) >= m_RuntimeData.m_CubeData.size())
    {
        out = m_DefaultSample;
        out.blendFactor = 1.0f;
        return;
    }
    fill(out.slots[0], first.index);
    const bool haveSecond = candidates.size() > 1;
    if (haveSecond)
        fill(out.slots[1], candidates[1].index);
    else
        out.slots[1] = m_DefaultSample.slots[1];
    const AABB& boxFirst = m_RuntimeData.m_CubeBounds[static_cast<size_t>(first.index)];
    const AABB& boxSecond = haveSecond ? m_RuntimeData.m_CubeBounds[static_cast<size_t>(candidates[1].index)] : boxFirst;
    out.blendFactor = FirstWeight(box, usage, haveSecond, first.influence, first.importance, boxFirst, haveSecond ? candidates[1].influence : 0.0f,
                                  haveSecond ? candidates[1].importance : 0, boxSecond);
    // Box projection finds where the reflected ray meets the box, which needs the shaded point
    // inside it. Growing the box over the renderer covers the parts that stick out of the probe's
    // volume.
    for (ReflectionProbeSlot& slot : out.slots)
        if (slot.boxProjection > 0.0f)
            slot.bounds = Union(slot.bounds, box);
}

void ReflectionProbes::GetClosestProbes(const AABB& bounds, Transform* anchor, ReflectionProbeUsage usage,
                                        dynamic_array<ReflectionProbeBlendInfo>& out) const
{
    if (usage == kUsageOff)
        return;
    out.clear_dealloc();
    AABB box = bounds;
    if (ReflectionProbe* anchored = FindProbeFromAnchor(anchor, box))
    {
        out.push_back(ReflectionProbeBlendInfo{anchored, 1.0f});
        return;
    }
    // Looks at the listed probes directly and not at the lookup arrays, so quad probes are
    // included and moved probes count with their present boxes.
    for (ReflectionProbe* probe : m_Probes)
    {
        const float w = CalculateProbeInfluence(box, probe->GetGlobalAABB());
        if (w > 0.0f)
            out.push_back(ReflectionProbeBlendInfo{probe, w});
    }
    if (out.empty())
        return;
    const Vector3f reference = box.GetCenter();
    std::stable_sort(out.begin(), out.end(), [&](const ReflectionProbeBlendInfo& a, const ReflectionProbeBlendInfo& b) {
        return ComesBefore(a.probe->m_Importance, a.weight, a.probe->GetGlobalCenter(), b.probe->m_Importance, b.weight, b.probe->GetGlobalCenter(),
                           reference);
    });
    const bool haveSecond = out.size() > 1;
    // Up to here the weights are overlap volumes. They are needed for sorting and for FirstWeight,
    // so they are read before the final weights overwrite them.
    const float m = out[0].weight, t = haveSecond ? out[1].weight : 0.0f;
    float f = 1.0f;
    if (usage != kUsageSimple)
        f = FirstWeight(box, usage, haveSecond, m, out[0].probe->m_Importance, out[0].probe->GetGlobalAABB(), t,
                        haveSecond ? out[1].probe->m_Importance : 0, haveSecond ? out[1].probe->GetGlobalAABB() : AABB());
    out[0].weight = f;
    // The first two entries share a weight of 1 and the rest get 0: a first weight of 0.75 gives
    // 0.75, 0.25, 0. With simple usage the result is 1, 0, 0.
    for (size_t i = 1; i < out.size(); ++i)
        out[i].weight = (i == 1 && usage != kUsageSimple) ? 1.0f - f : 0.0f;
}

ReflectionProbe* FindProbeFromAnchor(Transform* anchor, AABB& bounds)
{
    if (anchor == nullptr)
        return nullptr;
    Vezod::GameObject* owner = anchor->GetGameObjectPtr();
    if (owner != nullptr)
    {
        Vezod::Component* component = owner->QueryComponentExactTypeImplementation(kReflectionProbeClassID);
        ReflectionProbe* probe = static_cast<ReflectionProbe*>(component);
        // The probe must be a cube probe with a lookup slot, as GetSample uses its index in the
        // cube arrays. Otherwise the anchor just serves as a position.
        if (probe != nullptr && probe->m_Type == ReflectionProbe::kTypeCube && probe->m_SampleIndex != -1)
            return probe;
        // Terrain anchors take the terrain's bounds once terrains exist; the
        // player has no terrain module, so they move the bounds as any anchor.
    }
    // GetCenter gives a reference here, so this moves the caller's box to the anchor while its
    // extents stay. Without an anchor the box is left untouched.
    bounds.GetCenter() = anchor->GetPosition();
    return nullptr;
}

// The influence is the volume shared by the two boxes: a renderer from 0 to 2 on each axis and a
// probe starting at (1, 0, 0) and reaching beyond it share 1 * 2 * 2 = 4. Separate boxes give -1.
float CalculateProbeInfluence(const AABB& renderer, const AABB& probe)
{
    const Vector3f a0 = renderer.GetMin(), a1 = renderer.GetMax(), b0 = probe.GetMin(), b1 = probe.GetMax();
    const float dx = std::min(a1.x, b1.x) - std::max(a0.x, b0.x);
    const float dy = std::min(a1.y, b1.y) - std::max(a0.y, b0.y);
    const float dz = std::min(a1.z, b1.z) - std::max(a0.z, b0.z);
    // NaN extents compare false and give no influence.
    if (!(dx >= 0.0f && dy >= 0.0f && dz >= 0.0f))
        return -1.0f;
    // Boxes that merely touch, and flat renderers inside a probe, have no shared volume. The lower
    // bound keeps them above 0, so that they still count as candidates.
    return std::max(dx * dy * dz, Vector3f::epsilon);
}

void GetReflectionSample(const BaseRenderer& renderer, const AABB& bounds, const ReflectionSample& defaultSample, ReflectionSample* out)
{
    // Renderers with probes turned off get the caller's default sample and do not touch the
    // manager.
    if (renderer.GetReflectionProbeUsage() <= 0)
    {
        *out = defaultSample;
        return;
    }
    Transform* anchor = renderer.GetProbeAnchor();
    GetReflectionProbes().GetSample(bounds, anchor, static_cast<ReflectionProbeUsage>(renderer.GetReflectionProbeUsage()), *out);
}

// Usage 1 needs interpolated probe data and usage 2 a single baked probe. A renderer with a static
// or a dynamic lightmap takes its light from there, so both indices must hold one of the two
// unmapped values.
bool IsUsingLightProbesForRendering(const BaseRenderer& renderer, bool interpolated, bool single)
{
    const int usage = renderer.GetLightProbeUsage();
    if (!((usage == 1 && interpolated) || (usage == 2 && single)))
        return false;
    const auto unmapped = [](uint16_t index) { return index == 0xFFFE || index == 0xFFFF; };
    return unmapped(renderer.GetLightmapIndexRaw(kStaticLightmap)) && unmapped(renderer.GetLightmapIndexRaw(kDynamicLightmap));
}

bool GetLightProbeCoefficients(const BaseRenderer& renderer, const AABB& bounds, SphericalHarmonicsL2& out)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const int usage = renderer.GetLightProbeUsage();
    if (settings == nullptr || (usage != 1 && usage != 2))
        return false;
    // For usage 2 the index names the probe itself, while for usage 1 the same field remembers the
    // cell where the last search ended.
    if (usage == 2)
        return settings->GetNonInterpolatedLightProbeInActiveSpace(renderer.GetLightProbeIndex(), out);
    // The walk starts in the cell the renderer's last one ended in and leaves
    // the cell it ends in for the next. False (output untouched) when the
    // scene has no probes, so no caller reads a probe that was never written.
    Transform* anchor = renderer.GetProbeAnchor();
    int cell = renderer.GetLightProbeIndex();
    // An anchor replaces the centre of the bounds as the point to light, so several renderers
    // sharing one anchor are lit for the same position.
    const bool found = settings->GetInterpolatedLightProbeInActiveSpace(anchor != nullptr ? anchor->GetPosition() : bounds.GetCenter(), cell, out);
    renderer.SetLightProbeIndex(cell);
    return found;
}
