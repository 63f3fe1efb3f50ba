/*
 * Queues consecutive draws that share channels and renderer type, and sends the queue when either
 * changes, when a draw cannot be batched, or when per-draw values change. The probe setters that
 * take a batch flush queued draws first, then write the new values into the device's table and a
 * property block, which the next Add or RenderSingle sends. The two caches stand before those
 * setters and drop data equal to the last push. A path must therefore set values before adding the
 * draw they belong to. SetupLODFade and SetupOddNegativeScale flush nothing, so their callers must
 * flush queued draws themselves.
 */
#include "Runtime/RenderLoops/BatchRenderer.h"

#include <cstring>

#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
// A built-in vector: its index in the device's table and its property name.
struct BuiltinVector
{
    explicit BuiltinVector(const char* name) : property(Rizuzev::GetFastPropertyIndexByName(name))
    {
        IsVectorBuiltinParam(name, &index);
    }
    // Stays -1 for a name outside the device's table; WriteVector then fills only the property
    // block.
    int index = -1;
    Rizuzev::FastPropertyName property;
};

struct BuiltinNames
{
    BuiltinVector worldTransformParams{"vezod_WorldTransformParams"};
    // Order matters: SetSHConstants writes 0 to 2 and 3 to 5 per colour channel, and 6 for all
    // three.
    BuiltinVector sh[7] = {BuiltinVector("vezod_SHAr"), BuiltinVector("vezod_SHAg"), BuiltinVector("vezod_SHAb"), BuiltinVector("vezod_SHBr"),
                           BuiltinVector("vezod_SHBg"), BuiltinVector("vezod_SHBb"), BuiltinVector("vezod_SHC")};
    // Indexed by slot, then 0 HDR decode, 1 box minimum, 2 box maximum, 3 probe position;
    // SetReflections relies on these positions.
    BuiltinVector cube[2][4] = {{BuiltinVector("vezod_SpecCube0_HDR"), BuiltinVector("vezod_SpecCube0_BoxMin"),
                                 BuiltinVector("vezod_SpecCube0_BoxMax"), BuiltinVector("vezod_SpecCube0_ProbePosition")},
                                {BuiltinVector("vezod_SpecCube1_HDR"), BuiltinVector("vezod_SpecCube1_BoxMin"),
                                 BuiltinVector("vezod_SpecCube1_BoxMax"), BuiltinVector("vezod_SpecCube1_ProbePosition")}};
    Rizuzev::FastPropertyName cubeTexture[2] = {Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("vezod_SpecCube0")),
                                                Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("vezod_SpecCube1"))};
    int lodFadePercentage = keywords::Create("LOD_FADE_PERCENTAGE");
    int lodFadeCrossfade = keywords::Create("LOD_FADE_CROSSFADE");
};

// Built at the first call, not at program start, so names and keywords are looked up once, when
// drawing code first asks.
const BuiltinNames& Names()
{
    static const BuiltinNames s_Names;
    return s_Names;
}

// Writes the value twice: into the device's table, when there is a device and the name has an
// index, and into the block.
void WriteVector(ApplyBuiltinInstanceProperty& block, const BuiltinVector& name, const Vector4f& value)
{
    if (block.m_BuiltinValues != nullptr && name.index >= 0)
        block.m_BuiltinValues->SetVectorParam(static_cast<BuiltinShaderVectorParam>(name.index), value);
    block.AddPropertyVector(name.property, value);
}
}  // namespace

void ApplyBuiltinInstanceProperty::Init(GfxDevice& device)
{
    m_Device = &device;
    m_BuiltinValues = &device.GetBuiltinParamValues();
}

void ApplyBuiltinInstanceProperty::PerformFlushMaterialProperties()
{
    if (m_Device != nullptr)
        m_Device->SetMaterialProperties(*this);
    // Emptied even without a device, so that IsPending turns false and old values are not sent
    // again.
    Clear();
    ComputeZeroHash();
}

BatchRenderer::BatchRenderer(RenderPathStats& stats) : m_Instances(kMemTempAlloc), m_Stats(stats)
{
    if (IsGfxDevice())
        m_BuiltinProperties.Init(*GetGfxDevice());
    m_Instances.reserve(128);
}

BatchRenderer::~BatchRenderer()
{
    Flush();
}

void BatchRenderer::FlushBuiltinProperties()
{
    if (m_BuiltinProperties.IsPending())
        m_BuiltinProperties.PerformFlushMaterialProperties();
}

void BatchRenderer::Add(BaseRenderer* renderer, const TransformInfo& transform, int subMesh, const ChannelAssigns* channels)
{
    // Values set through the batch setters have already flushed the queue, so sending them here
    // cannot change draws added earlier.
    FlushBuiltinProperties();
    const bool batchable = renderer->AllowsBatching() && channels != nullptr && (channels->GetSourceMap() & 1u) != 0;
    const int32_t type = renderer->GetRendererType();
    // A draw that cannot be batched also flushes, which keeps the draws in the order they were
    // added.
    if (channels != m_ActiveChannels || type != m_ActiveRendererType || !batchable)
    {
        Flush();
        m_ActiveChannels = channels;
        m_ActiveRendererType = type;
    }
    if (batchable)
    {
        // Only the renderer's pointer is kept, so the renderer must live until the next Flush.
        BatchInstanceData& instance = m_Instances.emplace_back();
        instance.world = transform.worldMatrix;
        instance.renderer = renderer;
        instance.subMeshIndex = subMesh;
        instance.transformType = static_cast<uint32_t>(transform.transformType);
        return;
    }
    SetupObjectMatrix(transform.worldMatrix, transform.transformType);
    renderer->Render(subMesh, *channels);
    ++m_Stats.draws;
}

void BatchRenderer::Flush()
{
    if (m_Instances.empty())
        return;
    // A lone instance takes the ordinary draw and counts under draws, not batchedDraws.
    if (m_Instances.size() == 1)
    {
        const BatchInstanceData& instance = m_Instances[0];
        SetupObjectMatrix(instance.world, static_cast<TransformType>(instance.transformType));
        static_cast<BaseRenderer*>(instance.renderer)->Render(instance.subMeshIndex, *m_ActiveChannels);
        ++m_Stats.draws;
    }
    else
    {
        RenderMultipleMeshData data;
        data.instances = m_Instances.data();
        data.count = static_cast<uint32_t>(m_Instances.size());
        BuildSettings* build = GetBuildSettingsPtr();
        // Both the path and the build must allow dynamic batching; missing build settings do not
        // forbid it.
        data.allowDynamicBatching = m_AllowDynamicBatching && (build == nullptr || build->m_EnableDynamicBatching);
        static_cast<BaseRenderer*>(m_Instances[0].renderer)->RenderMultiple(data, *m_ActiveChannels);
        ++m_Stats.batchedDraws;
        m_Stats.batchedInstances += static_cast<int>(data.count);
    }
    m_Instances.resize_uninitialized(0);
}

void BatchRenderer::RenderSingle(BaseRenderer* renderer, const TransformInfo& transform, int subMesh, const ChannelAssigns* channels)
{
    FlushBuiltinProperties();
    if (channels == nullptr)
        return;
    SetupObjectMatrix(transform.worldMatrix, transform.transformType);
    renderer->Render(subMesh, *channels);
    ++m_Stats.draws;
}

void SetupLODFade(GfxDevice& device, Rizuzev::ShaderPassContext& context, float fade)
{
    device.SetLODFade(fade < 0.0f ? -fade : fade);
    const BuiltinNames& names = Names();
    ShaderKeywordSet& keywords = context.GetKeywords();
    // Both go off first, so at most one is on: a fade of -0.3 stores 0.3 and enables only the
    // percentage keyword.
    keywords.Disable(names.lodFadePercentage);
    keywords.Disable(names.lodFadeCrossfade);
    if (fade > 0.0f)
        keywords.Enable(names.lodFadeCrossfade);
    else if (fade < 0.0f)
        keywords.Enable(names.lodFadePercentage);
}

void SetupOddNegativeScale(GfxDevice& device, bool odd)
{
    const int index = Names().worldTransformParams.index;
    if (index < 0)
        return;
    // Changes only w and leaves x, y and z of the vector as they were.
    device.GetBuiltinParamValues().GetWritableVectorParam(static_cast<BuiltinShaderVectorParam>(index)).w = odd ? -1.0f : 1.0f;
}

// Packs nine coefficients per channel. The term c6 * (3z² - 1) is split: its -c6 joins the
// constant and 3 * c6 multiplies z². With c0 = 1 and c6 = 0.2, w is 0.8 and the z² factor 0.6, so
// z = 1 gives 1.4, the same as 1 + 0.2 * 2.
void SetSHConstants(ApplyBuiltinInstanceProperty& block, const SphericalHarmonicsL2& probe)
{
    const BuiltinNames& names = Names();
    const float* c[3] = {probe.GetPtr(0), probe.GetPtr(1), probe.GetPtr(2)};
    for (int k = 0; k < 3; ++k)
        WriteVector(block, names.sh[k], Vector4f(c[k][3], c[k][1], c[k][2], c[k][0] - c[k][6]));
    for (int k = 0; k < 3; ++k)
        WriteVector(block, names.sh[3 + k], Vector4f(c[k][4], c[k][5], 3.0f * c[k][6], c[k][7]));
    WriteVector(block, names.sh[6], Vector4f(c[0][8], c[1][8], c[2][8], 1.0f));
}

void SetSHConstants(BatchRenderer& batch, const SphericalHarmonicsL2& probe)
{
    // Queued instances were added under the old probe and must be drawn before it is replaced.
    if (batch.HasInstances())
        batch.Flush();
    SetSHConstants(batch.m_BuiltinProperties, probe);
}

void SetReflections(BatchRenderer& batch, const ReflectionSample& sample)
{
    if (batch.HasInstances())
        batch.Flush();
    const BuiltinNames& names = Names();
    ApplyBuiltinInstanceProperty& block = batch.m_BuiltinProperties;
    for (int slot = 0; slot < 2; ++slot)
    {
        const ReflectionProbeSlot& s = sample.slots[slot];
        block.AddPropertyTexture(names.cubeTexture[slot], kTexDimCUBE, s.texture);
        const Vector3f min = s.bounds.GetCenter() - s.bounds.GetExtent();
        const Vector3f max = s.bounds.GetCenter() + s.bounds.GetExtent();
        WriteVector(block, names.cube[slot][0], s.hdrDecode);
        // The blend factor between the two probes travels in w of slot 0's box minimum; slot 1
        // carries 1 there.
        WriteVector(block, names.cube[slot][1], Vector4f(min, slot == 0 ? sample.blendFactor : 1.0f));
        WriteVector(block, names.cube[slot][2], Vector4f(max, 1.0f));
        WriteVector(block, names.cube[slot][3], Vector4f(s.position, s.boxProjection));
    }
}

SHConstantCache::SHConstantCache(BatchRenderer& batch, RenderPathStats& stats) : m_Batch(batch), m_Stats(stats)
{
    m_Zero.SetZero();
    m_Last.SetZero();
    // Pushed at once so that the device agrees with m_Last; otherwise a first zero probe would be
    // skipped while older values stayed in place.
    SetSHConstants(m_Batch, m_Zero);
}

void SHConstantCache::Apply(const SphericalHarmonicsL2& probe)
{
    // A byte comparison: 0.0 and -0.0 count as different, which costs only a repeated push.
    if (std::memcmp(&probe, &m_Last, sizeof(m_Last)) == 0)
        return;
    m_Last = probe;
    SetSHConstants(m_Batch, m_Last);
    ++m_Stats.shConstantChanges;
}

ReflectionProbeCache::ReflectionProbeCache(BatchRenderer& batch, RenderPathStats& stats) : m_Stats(stats), m_Batch(batch)
{
    // Sends the default sample so that m_Last describes what the device holds before the first
    // Apply.
    SetReflections(m_Batch, m_Last);
}

void ReflectionProbeCache::Apply(const ReflectionSample& sample)
{
    if (std::memcmp(&sample, &m_Last, sizeof(m_Last)) == 0)
        return;
    m_Last = sample;
    SetReflections(m_Batch, m_Last);
    ++m_Stats.reflectionChanges;
}
