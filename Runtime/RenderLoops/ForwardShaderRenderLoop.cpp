// The forward path: each queue record gets its lights chosen (a main
// directional light and per-pixel additive lights, the rest per vertex and in
// spherical harmonics), every usable pass becomes a RenderPassData, the
// records are sorted on jobs, and the sorted records are drawn with state set
// only where it changes. Additive passes draw one light at a time inside the
// light's scissor rectangle. Shadowed lights collect the bounds of their
// receivers, get their shadow maps before drawing starts (from the camera's
// cache or drawn anew), and load their shadow values before each draw.
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/LightmapSetup.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/Camera/CameraShadowCullData.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"

// Runs one opaque or transparent forward call in two stages that share a single loop object. Run
// walks the queue records once, appends a light block for each drawable object and emits its pass
// records, then starts the sort while shadow maps are still being made. PerformRendering waits for
// that sort and walks the records, tying each one back to its object, light block and shadow flag
// through objectIndex. Consecutive records of equal state are gathered in one batch, so pending
// draws are flushed before state they depend on changes. The two sorters at the end decide how
// often that happens.
dynamic_array<ForwardDrawRecord>* g_ForwardDrawLog = nullptr;

namespace
{
const int kVertexSlot = 0;
const int kVertexLightmappedSlot = 1;
const int kForwardSlot = 2;
// The draw state's bit of an object that receives this call's shadows.
const uint32_t kReceivesShadowsBit = 1u << 16;

// Keeps the sign and the upper seven exponent bits, which makes a coarse distance bucket spanning
// a factor of four. Distances from -2 down to just above -8 all give 0xC0, while -1 gives 0xBF and
// -8 gives 0xC1. For negative values the byte grows with the magnitude, so a smaller byte means a
// value nearer to zero.
uint32_t TopByte(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

// Null maps to 0, so a record without a shader or material can still be ordered. Comparing IDs
// keeps the order independent of where the objects lie in memory.
int InstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The shared tail of both orders: lightmap, static batch, shader and
// material, pass.
int CompareStateKeys(const RenderObjectData& a, const RenderObjectData& b, const RenderPassData& pa, const RenderPassData& pb)
{
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex ? -1 : 1;
    // The larger index goes first, so objects in a static batch come before those with index 0,
    // which belong to none.
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex ? -1 : 1;
    if (a.shader != b.shader)
        return InstanceID(a.shader) < InstanceID(b.shader) ? -1 : 1;
    if (a.material != b.material)
        return InstanceID(a.material) < InstanceID(b.material) ? -1 : 1;
    const uint32_t passA = pa.data & 0xFF, passB = pb.data & 0xFF;
    if (passA != passB)
        return passA < passB ? -1 : 1;
    return 0;
}

// What two successive draws must have in common to go into one batch. The spherical harmonics of
// the light block are not compared here, because the draw loop passes them to shCache for each
// record.
struct ForwardShaderRenderState
{
    Vezod::Material* material = nullptr;
    Shader* shader = nullptr;
    uint32_t propertyBlockHash = 0xFFFFFFFFu;
    uint32_t subShaderFlags = 0xFFFFFFFFu;
    uint32_t lightmapIndex = 0xFFFFFFFFu;
    float lodFade = -1.0f;
    Rizuzev::Pass* pass = nullptr;
    const ForwardLightsBlock* lightsBlock = nullptr;

    bool operator==(const ForwardShaderRenderState& o) const
    {
        if (this == &o)
            return true;
        if (material != o.material || shader != o.shader || subShaderFlags != o.subShaderFlags || propertyBlockHash != o.propertyBlockHash ||
            lightmapIndex != o.lightmapIndex || !LODFadesEqual(lodFade, o.lodFade) || pass != o.pass)
            return false;
        // A default-constructed state has no light block and so equals no other state. This makes
        // the first record of a call set up everything.
        if (lightsBlock == nullptr || o.lightsBlock == nullptr)
            return false;
        const ForwardLightsBlock& a = *lightsBlock;
        const ForwardLightsBlock& b = *o.lightsBlock;
        if (a.mainLight != b.mainLight || a.vertexLightCount != b.vertexLightCount || a.addLightCount != b.addLightCount)
            return false;
        // Two objects have separate blocks even when the same lights reach them, so the lights are
        // compared one by one and not by block address. The counts were found equal above, so both
        // blocks have an entry for each i.
        for (int i = 0; i < a.addLightCount + a.vertexLightCount; ++i)
            if (a.GetLight(i) != b.GetLight(i))
                return false;
        return std::fabs(a.lastAddLightBlend - b.lastAddLightBlend) <= 0.000001f &&
               std::fabs(a.lastVertexLightBlend - b.lastVertexLightBlend) <= 0.000001f;
    }
};

// Decides by light mode whether a pass is drawn for this object. A forward sub-shader uses its
// always and base passes, and its additive pass only if the object has additive lights. A
// vertex-lit one uses its always passes and exactly one of three vertex modes: plain without a
// lightmap, otherwise the one that matches the lightmap encoding.
bool IsForwardPassUsable(int lightMode, bool vertexLitSubShader, bool lightmapped, bool rgbm, bool hasAddLights)
{
    if (!vertexLitSubShader)
        return lightMode == Rizuzev::kPassAlways || lightMode == Rizuzev::kPassForwardBase ||
               (lightMode == Rizuzev::kPassForwardAdd && hasAddLights);
    if (!lightmapped)
        return lightMode == Rizuzev::kPassAlways || lightMode == Rizuzev::kPassVertex;
    return lightMode == Rizuzev::kPassAlways || lightMode == (rgbm ? Rizuzev::kPassVertexLMRGBM : Rizuzev::kPassVertexLM);
}

void LogDraw(const RenderObjectData& object, int passIndex, int lightMode, const void* light)
{
    if (g_ForwardDrawLog != nullptr)
        g_ForwardDrawLog->push_back(ForwardDrawRecord{object.visibleNode, passIndex, lightMode, light});
}

// Lives for one call. The arrays use temporary memory, and m_LightBlockOffsets and
// m_WithinShadowRange run parallel to m_Objects, so the object list must not change size or order
// while the loop exists.
class ForwardShaderRenderLoop
{
public:
    ForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects)
        : m_Context(context), m_Objects(objects), m_LightBlockOffsets(kMemTempAlloc), m_LightBlocks(kMemTempAlloc), m_PassData(kMemTempAlloc),
          m_WithinShadowRange(kMemTempAlloc)
    {
    }

    void Run(bool opaque, bool leftovers, const ActiveLights& activeLights, bool clear);

private:
    void PerformRendering(JobFence& sortFence, bool leftovers, bool clear, bool opaque);
    // Shadows of the light of one draw: keywords and values. Returns whether
    // its keywords were set (the caller resets them after the draw).
    bool SetupDrawShadows(const ActiveLight* light, Rizuzev::ShaderPassContext& context);

    ForwardShadows m_Shadows;
    RenderLoopContext& m_Context;
    dynamic_array<RenderObjectData>& m_Objects;
    // Byte offsets into m_LightBlocks, one per object. Offsets stay valid when the byte buffer
    // grows and moves, which pointers to the blocks would not.
    dynamic_array<int> m_LightBlockOffsets;
    dynamic_array<unsigned char> m_LightBlocks;
    dynamic_array<RenderPassData> m_PassData;
    // Per object: it may receive shadows and lies within the shadow range.
    dynamic_array<uint8_t> m_WithinShadowRange;
};

// Fills the per-object arrays and the pass records, then starts the sort and hands over to
// PerformRendering. It also writes the chosen sub-shader index back into the caller's objects.
void ForwardShaderRenderLoop::Run(bool opaque, bool leftovers, const ActiveLights& activeLights, bool clear)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool rgbm = UsesRGBMLightmaps();
    const size_t count = m_Objects.size();
    m_LightBlockOffsets.reserve(count);
    // An estimate with room for three light pointers per object. Objects with more lights just
    // make the buffer grow.
    m_LightBlocks.reserve(count * (sizeof(ForwardLightsBlock) + 3 * sizeof(void*)));
    m_PassData.reserve(count);
    const int options = GetCurrentRenderOptions();
    FindForwardLightsParams params;
    params.pixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
    if (RenderSettings* settings = GetRenderSettingsPtr())
        params.ambientSH = settings->GetFinalAmbientProbe();
    else
        params.ambientSH.SetZero();
    if (LightmapSettings* lightmaps = GetLightmapSettingsPtr())
    {
        if (lightmaps->HasLightProbeTetrahedra())
            params.flags |= kForwardLightsHasProbeTetrahedra;
        if (lightmaps->AreLightProbesBaked())
            params.flags |= kForwardLightsProbesBaked;
    }
    CullResults* results = m_Context.m_CullResults;
    // The per-object light lists are filled by a job, so its fence has to be completed before even
    // their emptiness is tested below.
    if (results != nullptr)
        CompleteFenceInternal(results->perObjectLightsFence);
    const bool hasPerObjectLists = results != nullptr && !results->perObjectLightOffsets.empty();
    // Only the opaque call draws shadows: a transparent object neither
    // receives them nor makes a light's map drawn (or fetched) again.
    const bool shadowsPossible = opaque && m_Context.m_Camera->CalculateCanDoShadows() && results != nullptr && results->shadowCullData != nullptr;
    m_WithinShadowRange.resize_initialized(count, 0);

    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData& object = m_Objects[i];
        // Only the low 16 bits tell whether there is a baked lightmap, and 0xFFFE and 0xFFFF both
        // mean none. An index of 0xFFFF0003 therefore counts as lightmapped, and 0x0003FFFF does
        // not.
        const uint16_t baked = static_cast<uint16_t>(object.lightmapIndex & 0xFFFF);
        const bool lightmapped = baked != 0xFFFE && baked != 0xFFFF;
        // A fresh copy for each object, so that flags set for one object do not carry over to the
        // next.
        FindForwardLightsParams objectParams = params;
        if (lightmapped)
            objectParams.flags |= kForwardLightsLightmapped;
        Rizuzev::IntShader* runtime = object.shader != nullptr ? object.shader->GetRizuzevShader() : nullptr;
        // A sub-shader already set by replacement is taken as it is and judged by the forward pass
        // modes. Otherwise the forward slot is tried first, and only if it is empty does a
        // vertex-lit slot serve, which sets vertexLit.
        int subShader = object.subShaderIndex != kNoReplacementSubShader ? object.subShaderIndex : -1;
        bool vertexLit = false;
        if (subShader < 0 && runtime != nullptr)
        {
            subShader = runtime->GetRenderPathSubShader(kForwardSlot);
            if (subShader < 0)
            {
                subShader = runtime->GetRenderPathSubShader(lightmapped ? kVertexLightmappedSlot : kVertexSlot);
                vertexLit = true;
            }
        }
        // Pushed before the skip below so that index i stays in step with m_Objects. A skipped
        // object adds no pass record, so its offset is never read; for the others the light search
        // supplies the final offset.
        m_LightBlockOffsets.push_back(static_cast<int>(m_LightBlocks.size()));
        if (runtime == nullptr || subShader < 0 || subShader >= runtime->GetSubShaderCount())
        {
            // Nothing to draw; the offset still points at an (empty) record.
            continue;
        }
        object.subShaderIndex = static_cast<uint16_t>(subShader);
        if (vertexLit)
            objectParams.flags |= kForwardLightsVertexLit;
        const Rizuzev::SubShader& sub = runtime->GetSubShader(subShader);
        // Without an additive pass nothing could draw additive lights, so the light search is told
        // not to hand any out.
        if (!vertexLit && !sub.HasForwardAddPass())
            objectParams.flags |= kForwardLightsNoAddLights;

        const VisibleNode& node = *object.visibleNode;
        const CulledLight* lights = nullptr;
        int lightCount = 0;
        if (hasPerObjectLists)
        {
            // The node's position in the visible list is its key into the light lists, so
            // visibleNode must point into results->visibleNodes.
            const size_t nodeIndex = static_cast<size_t>(&node - results->visibleNodes.data());
            // Node n owns the entries from offsets[n] up to offsets[n + 1], so both must exist.
            // With offsets 0, 2, 5, node 1 starts at 2 and has 3 lights, while node 2 fails the
            // test and keeps a null list with count 0.
            if (nodeIndex + 1 < results->perObjectLightOffsets.size())
            {
                const uint32_t begin = results->perObjectLightOffsets[nodeIndex];
                lights = results->perObjectLights.data() + begin;
                lightCount = static_cast<int>(results->perObjectLightOffsets[nodeIndex + 1] - begin);
            }
        }
        const size_t offset = LightManager::FindForwardLightsForObject(m_LightBlocks, lights, lightCount, activeLights, node, objectParams);
        m_LightBlockOffsets.back() = static_cast<int>(offset);
        // This reference is good only until the next object's block is appended, since that may
        // move the buffer. PerformRendering looks the block up again by offset.
        const ForwardLightsBlock& lightsBlock = GetForwardLightsBlock(m_LightBlocks, offset);
        const bool hasAddLights = lightsBlock.addLightCount > 0;
        if (shadowsPossible && node.renderer->GetReceiveShadows() && IsObjectWithinShadowRange(*results->shadowCullData, node.worldAABB))
        {
            m_WithinShadowRange[i] = 1;
            m_Shadows.CollectReceiver(node.worldAABB, lightsBlock, m_Context, !vertexLit && sub.SupportsFullForwardShadows());
        }

        // Counting stops at two because the records only need to tell one usable pass from
        // several. It has to be done ahead of the loop that writes records, as the first record
        // already carries the multi-pass bit.
        int usable = 0;
        for (int p = 0; p < sub.GetPassCount() && usable < 2; ++p)
        {
            const Rizuzev::Pass* pass = sub.GetPass(p);
            if ((pass->GetRequiredOptions() & ~options) == 0 &&
                IsForwardPassUsable(pass->GetState().m_LightMode, vertexLit, lightmapped, rgbm, hasAddLights))
                ++usable;
        }
        bool first = true;
        // The pass index has eight bits in the record, so passes from 256 on get no record.
        for (int p = 0; p < sub.GetPassCount() && p < 256; ++p)
        {
            Rizuzev::Pass* pass = sub.GetPass(p);
            const int mode = pass->GetState().m_LightMode;
            if ((pass->GetRequiredOptions() & ~options) != 0 || !IsForwardPassUsable(mode, vertexLit, lightmapped, rgbm, hasAddLights))
                continue;
            // Pass 1 with a light mode numbered 4, for example, packs to 0x0401. As the first of
            // several usable passes it becomes 0x03000401.
            uint32_t data = static_cast<uint32_t>(p) | (static_cast<uint32_t>(mode & 0xFF) << 8);
            // Marks the first usable pass, which need not be pass 0. The sorters use the mark to
            // place first passes ahead of later ones.
            if (first)
                data |= kRPFirstRecord;
            if (usable >= 2)
                data |= kRPMultiPass;
            first = false;
            m_PassData.push_back(RenderPassData{pass, static_cast<int32_t>(i), data});
        }
    }

    // Runs only after the loop has collected the bounds of every receiver, and before RenderMaps,
    // which works from what is prepared here.
    m_Shadows.Prepare(m_Context);
    Camera& camera = *m_Context.m_Camera;
    // The sort works in place on m_PassData and reads m_Objects through a raw pointer. Neither
    // array may be touched or resized until PerformRendering completes this fence.
    JobFence sortFence;
    if (opaque)
        // The OpenGL devices never report that front-to-back order is free.
        qsort_internal::_QSort(sortFence, m_PassData.begin(), m_PassData.end(),
                               ForwardOpaqueSorter{m_Objects.data(), camera.GetOpaqueSortMode() == 1 || camera.GetOpaqueSortMode() == 0});
    else
        qsort_internal::_QSort(sortFence, m_PassData.begin(), m_PassData.end(), ForwardTransparentSorter{m_Objects.data()});
    PerformRendering(sortFence, leftovers, clear, opaque);
}

// Sets up the frame, waits for the sort, draws the records in order and then restores scissor and
// view. Renderables that are not queue records are drawn between them by queue index.
void ForwardShaderRenderLoop::PerformRendering(JobFence& sortFence, bool leftovers, bool clear, bool opaque)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    SetNoShadowsKeywords(context);
    m_Shadows.RenderMaps(m_Context, context);
    // The caller's scissor is saved because additive lights replace it. It is put back after each
    // local light and once more at the end.
    const RectInt oldScissor = device.GetScissorRect();
    const bool scissorWasOn = device.IsScissorEnabled();
    SetupLightmapsForFrame(context);
    // Set after the shadow maps are made, so that the camera's view is in force whatever the map
    // drawing left on the device.
    device.SetViewMatrix(m_Context.m_WorldToCamera);
    Camera& camera = *m_Context.m_Camera;
    if (clear)
        camera.ClearNoSkybox(false);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha, context,
                                                          nullptr, &camera);
    RenderPathStats stats;
    // Declared before the three caches that refer to it, so it is destroyed after them.
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    const ReflectionSample defaultSample = GetReflectionProbes().GetDefaultSample();
    // The last point at which the sort may still be running. The work above does not read
    // m_PassData, so it can overlap with the jobs.
    CompleteFenceInternal(sortFence);

    RenderableCursor renderables(m_Context);
    int lastQueue = m_Context.m_RenderQueueStart;
    ForwardShaderRenderState previous;
    const ChannelAssigns* channels = nullptr;
    const bool shadowsInCall = m_Shadows.Any();
    for (const RenderPassData& record : m_PassData)
    {
        const RenderObjectData& object = m_Objects[record.objectIndex];
        BaseRenderer& renderer = *object.visibleNode->renderer;
        // Batched draws of the earlier queue must go out before the renderables that belong
        // between the queues, hence the flush. lastQueue only rises, so a lower queue index under
        // a later layering key draws no renderables again.
        if (object.queueIndex > lastQueue)
        {
            batch.Flush();
            renderables.DrawUpTo(object.queueIndex);
            lastQueue = object.queueIndex;
        }
        const ForwardLightsBlock& block = GetForwardLightsBlock(m_LightBlocks, m_LightBlockOffsets[record.objectIndex]);
        ForwardShaderRenderState state;
        state.material = object.material;
        state.shader = object.shader;
        state.propertyBlockHash = static_cast<uint32_t>(RendererPropertyBlockHash(renderer));
        const bool receives = shadowsInCall && m_WithinShadowRange[record.objectIndex] != 0;
        // Packs three facts that must match within a batch: sub-shader in bits 0 to 14, mirrored
        // scale in bit 15, shadow receiving in bit 16. Sub-shader 1, mirrored and receiving, gives
        // 0x18001. Without the last bit a receiver and a non-receiver could share one shader
        // variant.
        state.subShaderFlags = (object.subShaderIndex & 0x7FFFu) | (object.oddNegativeScale ? 0x8000u : 0u) | (receives ? kReceivesShadowsBit : 0u);
        state.lightmapIndex = object.lightmapIndex;
        state.lodFade = object.visibleNode->lodFade;
        state.pass = record.pass;
        state.lightsBlock = &block;
        const int lightMode = static_cast<int>((record.data >> 8) & 0xFF);
        const int passIndex = static_cast<int>(record.data & 0xFF);
        // Outside a static batch, an object with several passes, or any object of a leftovers
        // call, starts a new batch even when the state is unchanged.
        const bool mustFlush = object.staticBatchIndex == 0 && ((record.data & kRPMultiPass) != 0 || leftovers);
        bool changed;
        // An additive record never counts as unchanged, because its light setup replaces what was
        // set before. It is also stored in previous, and since its pass differs from that of any
        // base record, the next base record sets its state in full.
        if (lightMode != Rizuzev::kPassForwardAdd && state == previous)
        {
            if (mustFlush || ShaderDisablesBatching(object.shader, state.lodFade))
                batch.Flush();
            changed = false;
        }
        else
        {
            // Pending draws were added under the old state, so they must be issued before any of
            // it is replaced.
            batch.Flush();
            previous = state;
            SetupLODFade(device, context, state.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            changed = true;
        }
        lightmapCache.Apply(renderer, object.staticBatchIndex);
        if (lightMode == Rizuzev::kPassVertexLM || lightMode == Rizuzev::kPassVertexLMRGBM)
            lightmapCache.ApplyLegacyVertexLitMatrix(renderer, device, object.staticBatchIndex);
        // Only the base pass gets the object's probe. The other modes get a zero probe, so that
        // ambient light is not added again with each additive light.
        shCache.Apply(lightMode == Rizuzev::kPassForwardBase ? block.sh : shCache.GetZeroProbe());
        ReflectionSample sample;
        GetReflectionSample(renderer, object.visibleNode->worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);

        if (lightMode == Rizuzev::kPassForwardAdd)
        {
            for (int i = 0; i < block.addLightCount; ++i)
            {
                const ActiveLight& active = *block.GetAddLight(i);
                // Only the last additive light is faded. With three lights and a blend of 0.25,
                // the fades are 1, 1 and 0.25.
                const float fade = i == block.addLightCount - 1 ? block.lastAddLightBlend : 1.0f;
                LightManager::SetupForwardAddLight(const_cast<Light*>(active.light), fade);
                // Must come before SetPassFast, which picks the shader variant from the keywords
                // in force. The result is kept so that the keywords are reset only if they were
                // set.
                const bool shadowKeywords = receives && SetupDrawShadows(&active, context);
                // A directional light reaches the whole view and has no useful rectangle. The
                // others are clipped to their screen rectangle, which is lifted after the draw so
                // that it does not cut off the next light.
                const bool local = active.light->GetType() != kLightDirectional;
                if (local)
                    SetLightScissorRect(active.screenRect, m_Context.m_RenderRect, false, device);
                const ChannelAssigns* addChannels = object.material->SetPassFast(record.pass, context, object.shader, passIndex, true);
                if (addChannels != nullptr)
                {
                    // Drawn at once and not batched, since the next turn of the loop replaces the
                    // light, the keywords and the scissor.
                    batch.RenderSingle(&renderer, *object.visibleNode, object.subsetIndex, addChannels);
                    LogDraw(object, passIndex, lightMode, active.light);
                }
                if (shadowKeywords)
                    SetNoShadowsKeywords(context);
                if (local)
                    ClearScissorRect(scissorWasOn, oldScissor, device);
            }
            continue;
        }
        // For an unchanged state the lights, lightmaps and variant set by an earlier record still
        // hold, and channels keeps its value from that record.
        if (changed)
        {
            // The range test relies on the vertex light modes being numbered without other modes
            // in between.
            if (lightMode >= Rizuzev::kPassVertex && lightMode <= Rizuzev::kPassVertexLMRGBM)
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                const int vertexCount = block.vertexLightCount;
                const ActiveLight* vertexLights[8];
                // The local array holds eight lights. With eleven in the block the first eight are
                // copied, and the count passed on is limited to match.
                for (int v = 0; v < vertexCount && v < 8; ++v)
                    vertexLights[v] = block.GetVertexLight(v);
                SetupObjectLightmapsForDraw(object.lightmapIndex);
                LightManager::SetupVertexLights(std::min(vertexCount, 8), vertexLights, context);
            }
            else if (lightMode == Rizuzev::kPassForwardBase)
            {
                LightManager::SetupForwardBaseLights(block);
                SetupObjectLightmapsForDraw(object.lightmapIndex);
                // The result can be ignored here, because the shadow keywords are switched off
                // after every base record in any case.
                if (receives)
                    SetupDrawShadows(block.mainLight, context);
            }
            else
            {
                // Passes of the remaining mode are drawn without lights, so vertex light values
                // from an earlier draw are cleared.
                SetVertexLightShaderParams(0, nullptr, context);
                SetupObjectLightmapsForDraw(object.lightmapIndex);
            }
            channels = object.material->SetPassFast(record.pass, context, object.shader, passIndex, true);
        }
        // Null means the pass could not be set. The record is then skipped, and so are following
        // records of the same state, as they reuse this value.
        if (channels != nullptr)
        {
            batch.Add(&renderer, *object.visibleNode, object.subsetIndex, channels);
            LogDraw(object, passIndex, lightMode, nullptr);
        }
        // The pass took its variant; a later pass must not find the keywords on.
        if (lightMode == Rizuzev::kPassForwardBase)
            SetNoShadowsKeywords(context);
    }
    // The last batch may still need the shadow maps and the current state, so it goes out before
    // the cleanup below.
    batch.Flush();
    SetNoShadowsKeywords(context);
    m_Shadows.Cleanup();
    ClearScissorRect(scissorWasOn, oldScissor, device);
    renderables.DrawRest();
    device.SetViewMatrix(m_Context.m_WorldToCamera);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha, context,
                                                          nullptr, &camera);
}
// Looks up the light's map and, if it has a texture, sets the keywords first and then the shadow
// values. Without a map it returns false and has changed nothing.
bool ForwardShaderRenderLoop::SetupDrawShadows(const ActiveLight* light, Rizuzev::ShaderPassContext& context)
{
    const ForwardShadowMap* map = m_Shadows.Find(light);
    if (map == nullptr || map->texture == nullptr)
        return false;
    const Light& l = *light->light;
    // Tested by address, so Find must return a pointer to m_Main itself for the main light. Maps
    // of additive lights never count as screen space.
    const bool screenSpace = map == &m_Shadows.m_Main && m_Shadows.m_MainScreenSpace;
    SetShadowsKeywords(context, l.GetType(), l.GetShadows(), screenSpace, GetSoftShadowsEnabled());
    SetLightShadowProps(*m_Context.m_Camera, l, map->texture, map->shadowMatrix, context);
    return true;
}
}  // namespace

// Orders by layer, queue, first pass, coarse distance if wanted, state, then exact distance. No
// two different records compare equal: records of one object differ in pass index and others in
// objectIndex, so the result does not depend on how the jobs split the work.
bool ForwardOpaqueSorter::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    const RenderObjectData& a = objects[pa.objectIndex];
    const RenderObjectData& b = objects[pb.objectIndex];
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey;
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex;
    // All first passes of a queue come before any later pass, whichever object they belong to.
    const uint32_t firstA = pa.data & kRPFirstRecord, firstB = pb.data & kRPFirstRecord;
    if (firstA != firstB)
        return firstA > firstB;
    if (frontToBack)
    {
        // Only the coarse bucket ranks above state. Objects at similar distances can then still be
        // grouped by shader and material, which exact distances would rarely allow.
        const uint32_t da = TopByte(a.distance), db = TopByte(b.distance);
        if (da != db)
            return da < db;
    }
    const int state = CompareStateKeys(a, b, pa, pb);
    if (state != 0)
        return state < 0;
    // Greater values are nearer, so this agrees with the bucket order above for negative
    // distances: -3 goes before -5 although both have the byte 0xC0.
    if (a.distance != b.distance)
        return a.distance > b.distance;
    // Compared as unsigned 16-bit values, so a priority of -1 would count as 65535. The higher one
    // goes first here, the reverse of the transparent order.
    if (a.distanceSortPriority != b.distanceSortPriority)
        return static_cast<uint16_t>(a.distanceSortPriority) > static_cast<uint16_t>(b.distanceSortPriority);
    return pa.objectIndex < pb.objectIndex;
}

// Exact distance ranks above everything but layer and queue, because blending depends on draw
// order. State only decides between records that tie on distance, priority, material index and
// first pass.
bool ForwardTransparentSorter::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    const RenderObjectData& a = objects[pa.objectIndex];
    const RenderObjectData& b = objects[pb.objectIndex];
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey;
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex;
    // The smaller value is farther away and goes first, so -10 is drawn before -2.
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.distanceSortPriority != b.distanceSortPriority)
        return static_cast<uint16_t>(a.distanceSortPriority) < static_cast<uint16_t>(b.distanceSortPriority);
    // Parts of one object usually share distance and priority, so the material index keeps them in
    // their material order.
    if (a.sourceMaterialIndex != b.sourceMaterialIndex)
        return static_cast<uint16_t>(a.sourceMaterialIndex) < static_cast<uint16_t>(b.sourceMaterialIndex);
    // Ranks below distance, unlike in the opaque order, so an object's later passes are drawn
    // before nearer objects and not after the whole queue.
    const uint32_t firstA = pa.data & kRPFirstRecord, firstB = pb.data & kRPFirstRecord;
    if (firstA != firstB)
        return firstA > firstB;
    const int state = CompareStateKeys(a, b, pa, pb);
    if (state != 0)
        return state < 0;
    return pa.objectIndex < pb.objectIndex;
}

// The loop object is local, so its light blocks, pass records and shadow state end with the call.
// The objects array stays with the caller, with its sub-shader indices filled in.
void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, bool opaque, bool leftovers,
                               const ActiveLights& activeLights, bool clear)
{
    ForwardShaderRenderLoop loop(context, objects);
    loop.Run(opaque, leftovers, activeLights, clear);
}
