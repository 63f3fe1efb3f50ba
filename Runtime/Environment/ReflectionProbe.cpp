/*
 * Holds a probe's settings and its run-time render state, and passes changes on to the
 * ReflectionProbes manager. Changing the mode, refresh mode or stored textures marks the probe
 * dirty; for a listed realtime probe this also queues a full render with the manager. The
 * manager's jobs draw through the renderer borrowed in GetCachedRenderer and hand the result back
 * to UseRendererResult, which copies it and finishes the render identifier. GetTexture then
 * decides which image the lookup data shows. The stored form is versioned, and version 1
 * intensities are converted on reading.
 */
#include "Runtime/Environment/ReflectionProbe.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CubemapProcessing.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Environment/ProbeRenderer.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ReflectionProbe, kObjectClassSealed)

void RegisterClass_ReflectionProbe()
{
    RegisterInitializeClassCallback(kReflectionProbeClassID, &ReflectionProbe::RegisterClass, &ReflectionProbe::InitializeClass, nullptr,
                                    &ReflectionProbe::CleanupClass);
}

static CoreClassRegistration s_ReflectionProbeRegistration(kReflectionProbeClassID, RegisterClass_ReflectionProbe);

// ScheduleRender hands this count out as the render identifier and UseRendererResult stamps it on
// delivery, so IsFinishedRendering compares two values on the same scale.
int GetProbeFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

namespace
{
// Turns an instance ID back into a texture. The class test comes before the cast because the
// reference is to a plain Object: an ID that resolves to something else gives null, just like one
// that resolves to nothing.
Texture* ResolveTexture(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(object) : nullptr;
}

int BlackCubeInstanceID()
{
    Cubemap* black = builtintex::GetBlackCube();
    return black != nullptr ? black->GetInstanceID() : 0;
}
}  // namespace

// The start values of the run-time state carry meaning. A last rendered frame of -9999 lies below
// the scheduled identifier of -1 and below frame 0, so a probe that has delivered nothing does not
// count as finished. A sample index of -1 means that the probe has no slot in the manager's lookup
// data. The settings repeat those in Reset, so a changed default belongs in both places.
ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Type(kTypeCube), m_Mode(kModeBaked), m_RefreshMode(kRefreshOnLoad), m_TimeSlicingMode(kSliceAllFaces),
      m_Resolution(128), m_UpdateFrequency(0), m_Importance(1), m_BoxSize(10, 10, 10), m_BoxOffset(0, 0, 0), m_NearClip(0.3f), m_FarClip(1000.0f),
      m_ShadowDistance(100.0f), m_ClearFlags(1), m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f),
      m_IntensityMultiplier(1.0f), m_BlendDistance(1.0f), m_HDR(true), m_BoxProjection(false), m_RenderDynamicObjects(false),
      m_UseOcclusionCulling(true), m_RenderScheduled(false), m_LastRenderedFrame(-9999), m_ScheduledRenderID(-1), m_SampleIndex(-1),
      m_IsDirty(true), m_RealtimeTexture(nullptr), m_RealtimeTextureID(0), m_CachedRenderer(nullptr), m_RealtimeTextureValid(false)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

ReflectionProbe::~ReflectionProbe()
{
    DestroyRealtimeTexture();
}

// Restores the stored settings and forgets the last identifier. The sample index, the realtime
// texture and the borrowed renderer are left alone, since they belong to the probe's current
// listing and not to its settings.
void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnLoad;
    m_TimeSlicingMode = kSliceAllFaces;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_CustomBakedTexture = PPtr<Object>();
    m_BakedTexture = PPtr<Object>();
    m_ScheduledRenderID = -1;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    // The near plane is clamped first because the far plane's lower bound is built from it: near 0
    // and far 0 become 0.01 and 0.01001, which keeps the depth range from being empty.
    m_NearClip = std::max(m_NearClip, 0.01f);
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.00001f);
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0f);
    m_IntensityMultiplier = std::max(m_IntensityMultiplier, 0.0f);
    m_BlendDistance = std::max(m_BlendDistance, 0.0f);
}

void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A probe refreshed on request waits for ScheduleRender, so loading does not queue a render
    // for it.
    if (m_RefreshMode != kRefreshOnRequest)
        SetProbeDirty();
    // The render queued above has not run yet, as scheduling only appends a job. Turning HDR off
    // here therefore still takes effect before the renderer key and the texture format are derived
    // from m_HDR.
    if (m_Mode == kModeRealtime && m_HDR)
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (device != nullptr && !gGraphicsCaps.supportsRenderTextureFormat[device->GetDefaultHDRRTFormat()])
        {
            WarningString("HDR Render Texture not supported, disabling HDR on reflection probe.");
            m_HDR = false;
        }
    }
}

void ReflectionProbe::AddToManager()
{
    GetReflectionProbes().AddProbe(PPtr<ReflectionProbe>(this));
}

// The order matters. RemoveProbe sets the sample index to -1 and drops the queued jobs, so
// ClearRenderTextures afterwards skips the lookup update and frees textures that no queued job
// refers to.
void ReflectionProbe::RemoveFromManager()
{
    GetReflectionProbes().RemoveProbe(PPtr<ReflectionProbe>(this));
    ClearRenderTextures();
}

// Realtime probes report their own texture once a render has been delivered into it. Until then,
// and also while renders go to a script's target, the black cube stands in, so that renderers do
// not sample an unfilled image.
int ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
        case kModeBaked: return m_BakedTexture.GetInstanceID();
        case kModeCustom: return m_CustomBakedTexture.GetInstanceID();
        case kModeRealtime:
            if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
                return m_RealtimeTexture->GetInstanceID();
            return BlackCubeInstanceID();
        default: ErrorString(Format("Unknown probe mode: %d", static_cast<int>(m_Mode)).c_str()); return 0;
    }
}

Vector4f ReflectionProbe::CalculateHDRDecodeValues() const
{
    if (Texture* texture = ResolveTexture(GetTexture()))
    {
        // In gamma space the stored colour space is ignored and value 0 is passed, the same one as
        // in the fallback below. Without a texture that fallback also leaves the intensity
        // multiplier out.
        const TextureColorSpace space = GetActiveColorSpace() == kGammaColorSpace ? static_cast<TextureColorSpace>(0) : texture->GetStoredColorSpace();
        return GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), space, m_IntensityMultiplier);
    }
    return GetTextureDecodeValues(static_cast<TextureUsageMode>(0), static_cast<TextureColorSpace>(0));
}

// The offset is added along the world axes: the game object's rotation and scale do not affect it.
// Without a transform the centre is the offset itself.
Vector3f ReflectionProbe::GetGlobalCenter() const
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? QueryTransform(*owner) : nullptr;
    return (transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0)) + m_BoxOffset;
}

// Half the box size per axis, with the sign dropped so that the box cannot turn inside out: a size
// of (10, -4, 6) gives extents (5, 2, 3). The transform's scale is not applied.
Vector3f ReflectionProbe::GetGlobalExtents() const
{
    return Vector3f(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z)) * 0.5f;
}

AABB ReflectionProbe::GetGlobalAABB() const
{
    return AABB(GetGlobalCenter(), GetGlobalExtents());
}

// Stores the value without queueing a render. The resolution is part of the renderer key, so the
// next renderer acquired follows it; an existing m_RealtimeTexture keeps its size until it is
// destroyed.
void ReflectionProbe::SetResolution(int resolution)
{
    if (m_Resolution != resolution)
        m_Resolution = resolution;
}

void ReflectionProbe::SetTimeSlicingMode(TimeSlicingMode mode)
{
    if (m_TimeSlicingMode != mode)
        m_TimeSlicingMode = mode;
}

void ReflectionProbe::SetMode(Mode mode)
{
    if (m_Mode == mode)
        return;
    m_Mode = mode;
    m_IsDirty = true;
    ReflectionProbes& probes = GetReflectionProbes();
    // The mask 63 has bits 0 to 5 set, one for each cube face. The manager ignores probes that are
    // not in its list, and drops a second full render while one is still queued.
    if (mode == kModeRealtime && probes.IsActiveProbe(this))
        probes.Schedule(ReflectionProbeJob::kJobRenderAll, this, 63);
}

void ReflectionProbe::SetRefreshMode(RefreshMode mode)
{
    if (m_RefreshMode == mode)
        return;
    m_RefreshMode = mode;
    SetProbeDirty();
}

// Works on the instance ID, so the texture need not be resolved here. UpdateProbe rewrites the
// probe's lookup slot at once instead of at the next rebuild, and does nothing while the sample
// index is -1.
void ReflectionProbe::SetBakedTexture(PPtr<Texture> texture)
{
    if (m_BakedTexture.GetInstanceID() == texture.GetInstanceID())
        return;
    m_BakedTexture.SetInstanceID(texture.GetInstanceID());
    SetProbeDirty();
    GetReflectionProbes().UpdateProbe(this, m_SampleIndex);
}

void ReflectionProbe::SetCustomBakedTexture(PPtr<Texture> texture)
{
    if (m_CustomBakedTexture.GetInstanceID() == texture.GetInstanceID())
        return;
    m_CustomBakedTexture.SetInstanceID(texture.GetInstanceID());
    SetProbeDirty();
    GetReflectionProbes().UpdateProbe(this, m_SampleIndex);
}

// The flag is set in each mode, but a render is queued just for a realtime probe that is listed.
// Such a render goes to whatever m_TargetTexture currently refers to.
void ReflectionProbe::SetProbeDirty()
{
    m_IsDirty = true;
    ReflectionProbes& probes = GetReflectionProbes();
    if (m_Mode == kModeRealtime && probes.IsActiveProbe(this))
        probes.Schedule(ReflectionProbeJob::kJobRenderAll, this, 63);
}

// A render in progress is shared: without force the caller gets the identifier already given out.
// kNoSlicing queues one immediate full render. The sliced modes queue steps of which the manager
// runs one per update, from a queue shared by the probes: six single faces and two blur steps make
// 8 updates, while all faces at once make 3.
int ReflectionProbe::ScheduleRender(TimeSlicingMode slicing, PPtr<RenderTexture> target, bool force)
{
    if (m_RenderScheduled && !force)
        return m_ScheduledRenderID;
    m_RenderScheduled = false;
    // Letting go of the borrowed renderer makes the new render acquire one that matches the
    // current settings.
    ReleaseCachedRenderer();
    m_TargetTexture = target;
    ReflectionProbes& probes = GetReflectionProbes();
    if (slicing == kNoSlicing)
        SetProbeDirty();
    else if (slicing == kSliceEachFace || slicing == kSliceAllFaces)
    {
        if (slicing == kSliceEachFace)
            for (int face = 0; face < 6; ++face)
                probes.Schedule(ReflectionProbeJob::kJobRenderFaces, this, 1 << face);
        else
            probes.Schedule(ReflectionProbeJob::kJobRenderFaces, this, 63);
        // The blur steps must follow the faces, because they filter what the faces have drawn. The
        // queue is first in, first out, so the order of these calls is the order of the work.
        probes.Schedule(ReflectionProbeJob::kJobBlurMipLevel1, this, 63);
        probes.Schedule(ReflectionProbeJob::kJobBlurRemainingAndPresent, this, 63);
        m_RenderScheduled = true;
    }
    // A render scheduled at frame 120 and presented at frame 127 is finished, as 127 >= 120; until
    // then the last rendered frame is the older one.
    m_ScheduledRenderID = GetProbeFrameCount();
    return m_ScheduledRenderID;
}

// The renderer stays with the probe between jobs, so that faces and blur levels spread over
// several updates land in the same target. PresentProbe gives it back.
ProbeRenderer* ReflectionProbe::GetCachedRenderer()
{
    if (m_CachedRenderer == nullptr)
        m_CachedRenderer = GetReflectionProbes().AcquireRenderer(*this);
    return m_CachedRenderer;
}

void ReflectionProbe::ReleaseCachedRenderer()
{
    if (m_CachedRenderer == nullptr)
        return;
    // The pointer form does not create the manager. The other accessor would bring a new one into
    // being if a probe were cleaned up after the manager had gone.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->ReleaseRenderer(m_CachedRenderer);
    m_CachedRenderer = nullptr;
}

// The ID is kept beside the pointer because the pointer cannot tell whether its object still
// exists. m_RealtimeTextureValid is left to the callers.
void ReflectionProbe::DestroyRealtimeTexture()
{
    if (m_RealtimeTexture == nullptr)
        return;
    // At the end of a run the texture may have gone before the probe.
    if (Object* texture = Object::IDToPointer(m_RealtimeTextureID))
        DestroySingleObject(texture);
    m_RealtimeTexture = nullptr;
    m_RealtimeTextureID = 0;
}

// Takes over the finished image before the renderer returns to the pool, where another probe may
// draw over it. Both blend sources are the same image, so the blend amounts to a copy.
void ReflectionProbe::UseRendererResult(ProbeRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    if (RenderTexture* target = m_TargetTexture)
    {
        CubemapGPUBlend(renderer->m_RenderTarget, renderer->m_RenderTarget, 1.0f, target);
        // With a script's target the probe needs no image of its own; GetTexture then reports the
        // black cube for it.
        DestroyRealtimeTexture();
        m_RealtimeTextureValid = false;
    }
    else
    {
        if (m_RealtimeTexture == nullptr)
        {
            m_RealtimeTexture = GetReflectionProbes().AllocateRenderTexture(*this, ReflectionProbes::IsSmoothnessSupported());
            m_RealtimeTextureID = m_RealtimeTexture->GetInstanceID();
        }
        CubemapGPUBlend(renderer->m_RenderTarget, renderer->m_RenderTarget, 1.0f, m_RealtimeTexture);
        m_RealtimeTextureValid = true;
    }
    // A render delivered into a script's target counts as presented too, so
    // that its identifier finishes and later calls schedule anew.
    m_RenderScheduled = false;
    m_LastRenderedFrame = GetProbeFrameCount();
}

void ReflectionProbe::ClearRenderTextures()
{
    DestroyRealtimeTexture();
    ReleaseCachedRenderer();
    m_RealtimeTextureValid = false;
    // A listed probe's lookup slot may still name the texture just destroyed. It is pointed at
    // what GetTexture reports now, which for a realtime probe is the black cube.
    if (m_SampleIndex != -1)
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
            probes->ForceProbeToUseTexture(this, ResolveTexture(GetTexture()));
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The enums are declared with int32_t as their underlying type, which is what makes reading
    // and writing them as integers through this cast fit their size.
    transfer.Transfer(reinterpret_cast<int32_t&>(m_Type), "m_Type");
    transfer.Transfer(reinterpret_cast<int32_t&>(m_Mode), "m_Mode");
    transfer.Transfer(reinterpret_cast<int32_t&>(m_RefreshMode), "m_RefreshMode");
    transfer.Transfer(reinterpret_cast<int32_t&>(m_TimeSlicingMode), "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
    transfer.TransferWithTypeString(m_CustomBakedTexture, "m_CustomBakedTexture", "PPtr<Texture>");
    transfer.TransferWithTypeString(m_BakedTexture, "m_BakedTexture", "PPtr<Texture>");
    // Comes last because the conversion works on the intensity that has just been read.
    TransferOldVersionConversions(transfer);
}

// Only the tolerant reader meets older layouts; for the other kinds the
// version test is false.
template<class TransferFunction>
void ReflectionProbe::TransferOldVersionConversions(TransferFunction& transfer)
{
    // The intensity used to be stored in linear space.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Applies the sRGB curve. Zero and below give 0; 0.002 lies on the linear part and gives
        // 0.0258; 0.5 gives about 0.735; 2.0 takes the plain power branch and gives about 1.37.
        const float v = m_IntensityMultiplier;
        if (v <= 0.0f)
            m_IntensityMultiplier = 0.0f;
        else if (v <= 0.0031308f)
            m_IntensityMultiplier = 12.92f * v;
        else if (v < 1.0f)
            m_IntensityMultiplier = 1.055f * std::pow(v, 0.41666f) - 0.055f;
        else
            m_IntensityMultiplier = std::pow(v, 0.45454547f);
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)
