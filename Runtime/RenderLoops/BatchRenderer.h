// The drawing front of every render path: consecutive draws with the same
// pass set-up and renderer type go to the renderer as one multi-instance draw;
// everything else is drawn at once. Between draws the paths set per-draw
// built-in values (LOD fade, odd-negative-scale sign, spherical harmonics,
// reflection probes), written into the device's built-in values and queued in
// a property block sent before the next draw. Lives on the stack of one path
// call; main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Lighting/ReflectionSample.h"

class BaseRenderer;
class BuiltinShaderParamValues;
class ChannelAssigns;
class GfxDevice;
struct TransformInfo;
namespace Rizuzev
{
class ShaderPassContext;
}

// What a path call counts of its drawing.
struct RenderPathStats
{
    int draws = 0;
    int batchedDraws = 0;
    int batchedInstances = 0;
    int shConstantChanges = 0;
    int reflectionChanges = 0;
};

class ApplyBuiltinInstanceProperty : public MaterialPropertyBlock
{
public:
    void Init(GfxDevice& device);
    bool IsPending() const { return GetPropertyCount() != 0; }
    void PerformFlushMaterialProperties();

    BuiltinShaderParamValues* m_BuiltinValues = nullptr;
    GfxDevice* m_Device = nullptr;
};

class BatchRenderer
{
public:
    explicit BatchRenderer(RenderPathStats& stats);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    void Add(BaseRenderer* renderer, const TransformInfo& transform, int subMesh, const ChannelAssigns* channels);
    void Flush();
    void RenderSingle(BaseRenderer* renderer, const TransformInfo& transform, int subMesh, const ChannelAssigns* channels);
    bool HasInstances() const { return !m_Instances.empty(); }

    ApplyBuiltinInstanceProperty m_BuiltinProperties;
    dynamic_array<BatchInstanceData> m_Instances;
    const ChannelAssigns* m_ActiveChannels = nullptr;
    int32_t m_ActiveRendererType = 0;
    bool m_AllowDynamicBatching = true;
    RenderPathStats& m_Stats;

private:
    void FlushBuiltinProperties();
};

// |fade| into the device; "LOD_FADE_CROSSFADE" for a positive fade,
// "LOD_FADE_PERCENTAGE" for a negative one, neither for 0.
void SetupLODFade(GfxDevice& device, Rizuzev::ShaderPassContext& context, float fade);
void SetupOddNegativeScale(GfxDevice& device, bool odd);
// The seven probe vectors ("vezod_SHAr" to "vezod_SHC").
void SetSHConstants(ApplyBuiltinInstanceProperty& block, const SphericalHarmonicsL2& probe);
void SetSHConstants(BatchRenderer& batch, const SphericalHarmonicsL2& probe);
void SetReflections(BatchRenderer& batch, const ReflectionSample& sample);

// The last probe pushed; a probe equal bit for bit is not pushed again.
class SHConstantCache
{
public:
    SHConstantCache(BatchRenderer& batch, RenderPathStats& stats);
    // Pushes the probe when it differs from the last one.
    void Apply(const SphericalHarmonicsL2& probe);
    const SphericalHarmonicsL2& GetZeroProbe() const { return m_Zero; }

private:
    SphericalHarmonicsL2 m_Zero;
    SphericalHarmonicsL2 m_Last;
    BatchRenderer& m_Batch;
    RenderPathStats& m_Stats;
};

class ReflectionProbeCache
{
public:
    ReflectionProbeCache(BatchRenderer& batch, RenderPathStats& stats);
    // Pushes the sample when its bytes differ from the last one.
    void Apply(const ReflectionSample& sample);

private:
    ReflectionSample m_Last;
    RenderPathStats& m_Stats;
    BatchRenderer& m_Batch;
};
