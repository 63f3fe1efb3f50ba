// The reflection probe (class 215): an image of its surroundings for the
// renderers near it. Baked and custom probes use a stored texture; realtime
// probes are rendered while the game runs, by the manager's probe renderers,
// at once or time-sliced over frames. An enabled probe is listed with the
// reflection-probe manager, which keeps the lookup data renderers sample.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/PPtr.h"

class ProbeRenderer;
class RenderTexture;
class Texture;

class ReflectionProbe : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum ProbeType : int32_t
    {
        kTypeCube = 0,
        kTypeQuad = 1
    };
    enum Mode : int32_t
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2
    };
    enum RefreshMode : int32_t
    {
        kRefreshOnLoad = 0,
        kRefreshEveryFrame = 1,
        kRefreshOnRequest = 2
    };
    enum TimeSlicingMode : int32_t
    {
        kSliceAllFaces = 0,
        kSliceEachFace = 1,
        kNoSlicing = 2
    };

    ReflectionProbe(MemLabelId label, ObjectCreationMode mode);
    ~ReflectionProbe() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}
    static void InitializeClass() {}
    static void CleanupClass() {}

    // ---- What it provides ----
    // The instance ID of the texture in use (by mode); 0 with an error for an
    // unknown mode.
    int GetTexture() const;
    Vector4f CalculateHDRDecodeValues() const;
    Vector3f GetGlobalCenter() const;
    Vector3f GetGlobalExtents() const;
    AABB GetGlobalAABB() const;

    // ---- Settings ----
    void SetResolution(int resolution);
    void SetTimeSlicingMode(TimeSlicingMode mode);
    void SetMode(Mode mode);
    void SetRefreshMode(RefreshMode mode);
    void SetBakedTexture(PPtr<Texture> texture);
    void SetCustomBakedTexture(PPtr<Texture> texture);
    void SetProbeDirty();

    // ---- Realtime renders ----
    // Queues a render (into the target when it resolves, else into the
    // probe's own texture) and returns its identifier, the frame count.
    int ScheduleRender(TimeSlicingMode slicing, PPtr<RenderTexture> target, bool force);
    bool IsFinishedRendering(int renderID) const { return m_LastRenderedFrame >= renderID; }
    static int GetTimeSlicedJobCountPerProbe() { return 8; }
    ProbeRenderer* GetCachedRenderer();
    void ReleaseCachedRenderer();
    // Takes a finished render from the renderer.
    void UseRendererResult(ProbeRenderer* renderer);
    void ClearRenderTextures();

    // ---- Fields (the bindings read and write most of them directly) ----
    ProbeType m_Type;
    Mode m_Mode;
    RefreshMode m_RefreshMode;
    TimeSlicingMode m_TimeSlicingMode;
    int32_t m_Resolution;
    int32_t m_UpdateFrequency;
    int32_t m_Importance;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    BitField m_CullingMask;
    float m_IntensityMultiplier;
    float m_BlendDistance;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_RenderDynamicObjects;
    bool m_UseOcclusionCulling;
    PPtr<Object> m_CustomBakedTexture;  // a Texture
    PPtr<Object> m_BakedTexture;        // a Texture

    // Run-time state.
    bool m_RenderScheduled;
    int32_t m_LastRenderedFrame;
    int32_t m_ScheduledRenderID;
    int32_t m_SampleIndex;
    bool m_IsDirty;
    RenderTexture* m_RealtimeTexture;
    int m_RealtimeTextureID;
    ProbeRenderer* m_CachedRenderer;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_RealtimeTextureValid;

private:
    template<class TransferFunction>
    void TransferOldVersionConversions(TransferFunction& transfer);
    void DestroyRealtimeTexture();
};

// The frame count of the time manager (0 without one).
int GetProbeFrameCount();

void RegisterClass_ReflectionProbe();
