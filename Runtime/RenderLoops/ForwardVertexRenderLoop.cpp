// The vertex-lit path: every eligible pass of each record (unlit, vertex-lit,
// or lightmapped in the device's lightmap encoding) becomes one RPDataVLit;
// the records are sorted and drawn with the draw state set again only when
// it changes, lit by up to 8 vertex lights per object, with its lightmaps and
// the reflection sample of its probes.
#include <algorithm>
#include <cstring>

#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"

namespace
{
// The flags share one word with the pass index, which takes the low byte. The first of two
// eligible passes, at index 3, gets 3 | 0x10000 | 0x20000 = 0x30003.
const uint32_t kVLitFirstPass = 1u << 16;
const uint32_t kVLitMultiPass = 1u << 17;

uint32_t TopByteOf(float value)
{
    // memcpy reads the bits without breaking the aliasing rules. The top byte holds the sign and
    // the upper seven exponent bits, so one value spans a factor of four: -2 and -7 both give
    // 0xC0, while -100 gives 0xC2.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

int MaterialID(const Vezod::Material* material)
{
    // A null material sorts as 0. Using IDs instead of addresses keeps the order independent of
    // where materials lie in memory.
    return material != nullptr ? material->GetInstanceID() : 0;
}

// The lightmap settings hold a texture at the renderer's baked index (an
// index past the list has none).
bool IsLightmapped(uint32_t lightmapIndex)
{
    // Only the low 16 bits are the baked index, and two values of it mean no lightmap: 0x0001FFFF
    // has baked index 0xFFFF and is not lightmapped.
    const uint32_t baked = lightmapIndex & 0xFFFF;
    if (baked == 0xFFFE || baked == 0xFFFF)
        return false;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || baked >= settings->GetLightmaps().size())
        return false;
    return settings->GetLightmaps()[baked].m_Lightmap.GetInstanceID() != 0;
}

// The draw state of one record, compared with the last one set so that the loop can skip the full
// setup. lights points into the loop's light data, which must not grow while a state is in use.
struct ForwardVertexRenderState
{
    Vezod::Material* material = nullptr;
    Shader* shader = nullptr;
    int32_t propertyBlockHash = -1;
    int32_t subShader = -1;
    uint32_t lightmapIndex = 0xFFFFFFFFu;
    float lodFade = -1.0f;
    Rizuzev::Pass* pass = nullptr;
    const unsigned char* lights = nullptr;

    bool Equals(const ForwardVertexRenderState& o, const dynamic_array<unsigned char>& data) const
    {
        if (material != o.material || shader != o.shader || subShader != o.subShader || propertyBlockHash != o.propertyBlockHash ||
            lightmapIndex != o.lightmapIndex || pass != o.pass || !LODFadesEqual(lodFade, o.lodFade))
            return false;
        // A default state has no lights, so the first record never equals it and sets up
        // everything.
        if (lights == nullptr || o.lights == nullptr)
            return false;
        // The record helpers take offsets, so the pointers are turned back into them; both must
        // lie inside data.
        const size_t a = static_cast<size_t>(lights - data.data()), b = static_cast<size_t>(o.lights - data.data());
        const int count = GetVertexLitRecordCount(data, a);
        if (count != GetVertexLitRecordCount(data, b))
            return false;
        // Two objects with separate records still match if they list the same lights in the same
        // order.
        for (int i = 0; i < count; ++i)
            if (GetVertexLitRecordLight(data, a, i) != GetVertexLitRecordLight(data, b, i))
                return false;
        return true;
    }
};

// The baked lightmap index alone, as the vertex-lit orders use it.
uint32_t BakedIndex(const RenderObjectData& r)
{
    // The upper half is dropped for sorting: 0x00010003 and 0x00020003 both give 3 and rank alike
    // here, though Equals, which compares the whole index, tells them apart.
    return r.lightmapIndex & 0xFFFF;
}
}  // namespace

// Puts saving state changes ahead of exact distance, which decides only between records that agree
// in lightmap, static batch, material and pass index. The optional coarse distance step still
// keeps a rough depth order in front of those.
bool VertexLitOpaqueSorter::operator()(const RPDataVLit& pa, const RPDataVLit& pb) const
{
    const RenderObjectData& a = objects[pa.objectIndex];
    const RenderObjectData& b = objects[pb.objectIndex];
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey;
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex;
    // Within a layer and queue, the first passes of the objects go before their later passes.
    const uint32_t fa = pa.flags & kVLitFirstPass, fb = pb.flags & kVLitFirstPass;
    if (fa != fb)
        return fa > fb;
    // Smaller top bytes go first. Among negative distances that puts -1 (0xBF) before -100 (0xC2),
    // the same direction as the exact test further down.
    if (coarseDistance && TopByteOf(a.distance) != TopByteOf(b.distance))
        return TopByteOf(a.distance) < TopByteOf(b.distance);
    if (BakedIndex(a) != BakedIndex(b))
        return BakedIndex(a) < BakedIndex(b);
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex < b.staticBatchIndex;
    if (a.material != b.material)
        return MaterialID(a.material) < MaterialID(b.material);
    if ((pa.flags & 0xFF) != (pb.flags & 0xFF))
        return (pa.flags & 0xFF) < (pb.flags & 0xFF);
    if (a.distance != b.distance)
        return a.distance > b.distance;
    // The cast compares unsigned, so a priority of -1 counts as 65535: it goes first here and last
    // in the transparent order.
    if (a.distanceSortPriority != b.distanceSortPriority)
        return static_cast<uint16_t>(a.distanceSortPriority) > static_cast<uint16_t>(b.distanceSortPriority);
    // std::sort is not stable, so the object index settles the remaining ties and gives a fixed
    // order.
    return pa.objectIndex < pb.objectIndex;
}

// Distance comes right after layer and queue because blended surfaces depend on draw order. The
// lowest value goes first, so -100 is drawn before -1; state only breaks ties.
bool VertexLitTransparentSorter::operator()(const RPDataVLit& pa, const RPDataVLit& pb) const
{
    const RenderObjectData& a = objects[pa.objectIndex];
    const RenderObjectData& b = objects[pb.objectIndex];
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey;
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.distanceSortPriority != b.distanceSortPriority)
        return static_cast<uint16_t>(a.distanceSortPriority) < static_cast<uint16_t>(b.distanceSortPriority);
    if (a.sourceMaterialIndex != b.sourceMaterialIndex)
        return static_cast<uint16_t>(a.sourceMaterialIndex) < static_cast<uint16_t>(b.sourceMaterialIndex);
    // Tested after the distance, unlike in the opaque order, so that an object's later passes stay
    // at its depth instead of moving behind the first passes of the whole queue.
    const uint32_t fa = pa.flags & kVLitFirstPass, fb = pb.flags & kVLitFirstPass;
    if (fa != fb)
        return fa > fb;
    if (BakedIndex(a) != BakedIndex(b))
        return BakedIndex(a) < BakedIndex(b);
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex < b.staticBatchIndex;
    if (a.material != b.material)
        return MaterialID(a.material) < MaterialID(b.material);
    if ((pa.flags & 0xFF) != (pb.flags & 0xFF))
        return (pa.flags & 0xFF) < (pb.flags & 0xFF);
    return pa.objectIndex < pb.objectIndex;
}

// Works in three stages: gather a record per eligible pass, sort the records, draw them. Records
// refer to objects and lightOffsets by index, so the objects must keep their number and order
// until the end.
void DoForwardVertexRenderLoop(RenderLoopContext& loopContext, dynamic_array<RenderObjectData>& objects, bool opaque,
                               const ActiveLights& activeLights, bool clear)
{
    const size_t count = objects.size();
    dynamic_array<int> lightOffsets(kMemTempAlloc);
    dynamic_array<unsigned char> lightData(kMemTempAlloc);
    dynamic_array<RPDataVLit> passes(kMemTempAlloc);
    lightOffsets.reserve(count);
    passes.reserve(count);
    lightData.reserve(count * 16);
    const int options = GetCurrentRenderOptions();
    const bool rgbm = UsesRGBMLightmaps();
    CullResults* results = loopContext.m_CullResults;
    // The per-object light lists are ready only once this fence completes, so the wait comes
    // before the first read of them.
    if (results != nullptr)
        CompleteFenceInternal(results->perObjectLightsFence);
    const bool hasLists = results != nullptr && !results->perObjectLightOffsets.empty();

    for (size_t i = 0; i < count; ++i)
    {
        RenderObjectData& object = objects[i];
        // Pushed before the continue statements so that lightOffsets keeps one entry per object.
        // For a skipped object it is a placeholder that no record refers to.
        lightOffsets.push_back(static_cast<int>(lightData.size()));
        const bool lightmapped = IsLightmapped(object.lightmapIndex);
        Rizuzev::IntShader* runtime = object.shader != nullptr ? object.shader->GetRizuzevShader() : nullptr;
        if (runtime == nullptr)
            continue;
        int subShader = object.subShaderIndex;
        if (subShader == kNoReplacementSubShader)
        {
            subShader = runtime->GetRenderPathSubShader(lightmapped ? 1 : 0);
            if (subShader < 0)
                continue;
            // Written back because the draw stage reads the subshader from the object when it
            // builds the state to compare.
            object.subShaderIndex = static_cast<uint16_t>(subShader);
        }
        if (subShader >= runtime->GetSubShaderCount())
            continue;
        const VisibleNode& node = *object.visibleNode;
        const CulledLight* lights = nullptr;
        int lightCount = 0;
        if (hasLists)
        {
            // The index is the node's distance from the start of visibleNodes, so the object's
            // node has to point into that array.
            const size_t nodeIndex = static_cast<size_t>(&node - results->visibleNodes.data());
            // A list's length is the next offset minus its own: offsets 0, 3, 5 give node 1 the
            // two lights starting at 3. The test keeps the read of the next offset inside the
            // array.
            if (nodeIndex + 1 < results->perObjectLightOffsets.size())
            {
                lights = results->perObjectLights.data() + results->perObjectLightOffsets[nodeIndex];
                lightCount = static_cast<int>(results->perObjectLightOffsets[nodeIndex + 1] - results->perObjectLightOffsets[nodeIndex]);
            }
        }
        // An offset is kept, not a pointer, because lightData is still growing and may move.
        lightOffsets.back() = static_cast<int>(LightManager::FindVertexLightsForObject(lightData, lights, lightCount, activeLights, node));

        const Rizuzev::SubShader& sub = runtime->GetSubShader(subShader);
        const auto eligible = [&](const Rizuzev::Pass& pass) {
            const int type = pass.GetState().m_LightMode;
            // A pass is out if it requires an option that is not on: required 3 with options 1
            // leaves 3 & ~1 = 2, which is not 0.
            if (type < Rizuzev::kPassAlways || type > Rizuzev::kPassVertexLMRGBM || (pass.GetRequiredOptions() & ~options) != 0)
                return false;
            // The three vertex types exclude each other: an object without a lightmap takes the
            // first, a lightmapped one the type that matches the device's encoding. Other types
            // within the range are drawn either way.
            if (type == Rizuzev::kPassVertex)
                return !lightmapped;
            if (type == Rizuzev::kPassVertexLM)
                return lightmapped && !rgbm;
            if (type == Rizuzev::kPassVertexLMRGBM)
                return lightmapped && rgbm;
            return true;
        };
        // Counted in a pass of its own because the first record already has to carry the
        // multi-pass flag.
        int eligibleCount = 0;
        for (int p = 0; p < sub.GetPassCount(); ++p)
            eligibleCount += eligible(*sub.GetPass(p)) ? 1 : 0;
        bool first = true;
        // The index has to fit the low byte of the flags, so passes from 256 on get no record.
        for (int p = 0; p < sub.GetPassCount() && p < 256; ++p)
        {
            if (!eligible(*sub.GetPass(p)))
                continue;
            uint32_t flags = static_cast<uint32_t>(p);
            if (first)
                flags |= kVLitFirstPass;
            if (eligibleCount >= 2)
                flags |= kVLitMultiPass;
            first = false;
            passes.push_back(RPDataVLit{sub.GetPass(p), static_cast<int32_t>(i), flags});
        }
    }

    Camera& camera = *loopContext.m_Camera;
    const bool coarse = camera.GetOpaqueSortMode() == 1 || camera.GetOpaqueSortMode() == 0;
    if (opaque)
        std::sort(passes.begin(), passes.end(), VertexLitOpaqueSorter{objects.data(), coarse});
    else
        std::sort(passes.begin(), passes.end(), VertexLitTransparentSorter{objects.data()});

    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    device.SetViewMatrix(loopContext.m_WorldToCamera);
    if (clear)
        camera.ClearNoSkybox(false);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha, context,
                                                          nullptr, &camera);
    RenderPathStats stats;
    // The caches below are given this batch, which is declared first and therefore outlives them.
    BatchRenderer batch(stats);
    LightmapSTCache lightmapCache(batch, stats);
    // Reflections as the forward path samples them: each renderer's probe.
    ReflectionProbeCache reflectionCache(batch, stats);
    const ReflectionSample defaultSample = GetReflectionProbes().GetDefaultSample();
    RenderableCursor renderables(loopContext);
    int currentQueue = loopContext.m_RenderQueueStart;
    ForwardVertexRenderState previous;
    const ChannelAssigns* channels = nullptr;
    for (const RPDataVLit& record : passes)
    {
        const RenderObjectData& object = objects[record.objectIndex];
        BaseRenderer& renderer = *object.visibleNode->renderer;
        // The batch goes out before the renderables up to this queue are drawn, which keeps the
        // queue order. Since the layering key sorts before the queue, the queue can fall again
        // between records; only a rise past the highest one so far counts.
        if (object.queueIndex > currentQueue)
        {
            batch.Flush();
            renderables.DrawUpTo(object.queueIndex);
            currentQueue = object.queueIndex;
        }
        ForwardVertexRenderState state;
        state.material = object.material;
        state.shader = object.shader;
        state.propertyBlockHash = RendererPropertyBlockHash(renderer);
        // Mirrored objects get an extra bit in the key: subshader 2 becomes 0x8002, so it does not
        // share state with an unmirrored object.
        state.subShader = static_cast<int32_t>(object.subShaderIndex) | (object.oddNegativeScale ? 0x8000 : 0);
        state.lightmapIndex = object.lightmapIndex;
        state.lodFade = object.visibleNode->lodFade;
        state.pass = record.pass;
        // Taken only now that lightData has stopped growing, so the pointer holds for the rest of
        // the loop.
        state.lights = lightData.data() + lightOffsets[record.objectIndex];
        const bool multiPass = object.staticBatchIndex == 0 && (record.flags & kVLitMultiPass) != 0;
        if (state.Equals(previous, lightData))
        {
            // The state matches, yet the object must not join the draws already waiting, so they
            // go out first. Objects in a static batch are exempt from the multi-pass rule.
            if (ShaderDisablesBatching(object.shader, state.lodFade) || multiPass)
                batch.Flush();
            device.SetWorldMatrix(Matrix4x4f::identity);
            lightmapCache.Apply(renderer, object.staticBatchIndex);
            lightmapCache.ApplyLegacyVertexLitMatrix(renderer, device, object.staticBatchIndex);
        }
        else
        {
            // What waits in the batch was added under the previous state and has to be drawn
            // before that state changes.
            batch.Flush();
            previous = state;
            SetupLODFade(device, context, state.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            device.SetWorldMatrix(Matrix4x4f::identity);
            lightmapCache.Apply(renderer, object.staticBatchIndex);
            lightmapCache.ApplyLegacyVertexLitMatrix(renderer, device, object.staticBatchIndex);
            SetupObjectLightmapsForDraw(object.lightmapIndex);
            const size_t offset = static_cast<size_t>(lightOffsets[record.objectIndex]);
            // The array below has eight slots, so a record of 11 lights passes on its first 8.
            const int n = std::min(8, GetVertexLitRecordCount(lightData, offset));
            const ActiveLight* vertexLights[8];
            for (int v = 0; v < n; ++v)
                vertexLights[v] = GetVertexLitRecordLight(lightData, offset, v);
            LightManager::SetupVertexLights(n, vertexLights, context);
            // The result is kept for the following records with an equal state. While it is null,
            // records are not added to the batch.
            channels = object.material->SetPassFast(record.pass, context, object.shader, static_cast<int>(record.flags & 0xFF), true);
        }
        // Worked out for each record, even when the state matches, because Equals does not compare
        // reflections.
        ReflectionSample sample;
        GetReflectionSample(renderer, object.visibleNode->worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);
        if (channels != nullptr)
        {
            batch.Add(&renderer, *object.visibleNode, object.subsetIndex, channels);
            if (g_ForwardDrawLog != nullptr)
                g_ForwardDrawLog->push_back(ForwardDrawRecord{object.visibleNode, static_cast<int>(record.flags & 0xFF),
                                                              record.pass->GetState().m_LightMode, nullptr});
        }
    }
    // The last draws go out before the view matrix is set again and the remaining renderables
    // follow; the closing command buffers run after both.
    batch.Flush();
    device.SetViewMatrix(loopContext.m_WorldToCamera);
    renderables.DrawRest();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha, context,
                                                          nullptr, &camera);
}
