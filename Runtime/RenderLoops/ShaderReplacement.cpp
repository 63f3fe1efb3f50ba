/*
 * Draws visible objects with a replacement shader, or with shadow caster passes to lay down depth.
 * Either path starts from visible nodes or from prepared render objects, turns material slots into
 * records, sorts them and hands them to a Perform function. CalculateSubShaderIndexToUse picks the
 * subshader for both, and an object it finds no match for gets no record. Records point at the
 * caller's nodes and at materials, which have to stay alive until the drawing is done. The
 * replacement path draws one record at a time, while the depth path batches neighbours of equal
 * state.
 */
#include "Runtime/RenderLoops/ShaderReplacement.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderTags.h"

namespace
{

// A slot past the material count gives null instead of an out-of-range read. The callers here pass
// false, so an empty slot reaches the Add functions as null and each decides what to do with it.
Vezod::Material* ResolveSlot(const BaseRenderer& renderer, int slot, bool defaultWhenMissing)
{
    Vezod::Material* material =
        slot < renderer.GetMaterialCount() ? static_cast<Vezod::Material*>(renderer.GetMaterial(slot).Resolve()) : nullptr;
    if (material == nullptr && defaultWhenMissing)
        material = Vezod::Material::GetDefault();
    return material;
}

// Applies only the third matrix row to the center of the bounds, as the other view coordinates are
// not needed. A row of (0, 0, -1, -5) and a center of (1, 2, 3) give -3 - 5 = -8.
float ViewDepth(const VisibleNode& node, const Matrix4x4f& worldToCamera)
{
    const Vector3f c = node.worldAABB.GetCenter();
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z + worldToCamera.Get(2, 3);
}

// Falls back to identity without a camera, which turns ViewDepth into the plain world z.
Matrix4x4f CurrentViewMatrix()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
}

void AddReplacementObject(dynamic_array<RODataReplacement>& records, const ShaderReplaceData& replace, Vezod::Material* material,
                          float depth, VisibleNode* node, int slot, uint32_t staticBatchIndex)
{
    // Read before the default material steps in, so an empty slot carries no override and takes
    // its tag value from the default material's shader.
    const int overrideTag = material != nullptr && replace.replacementTagID >= 0 ? material->GetTag(replace.replacementTagID, false) : -1;
    if (material == nullptr)
        material = Vezod::Material::GetDefault();
    if (material == nullptr)
        return;
    // A negative index means the replacement shader has nothing for this object, which is then not
    // drawn at all.
    const int subShader = CalculateSubShaderIndexToUse(material->GetShader(), replace.replacementShader, replace.replacementTagID, overrideTag);
    if (subShader < 0)
        return;
    const BaseRenderer& renderer = *node->renderer;
    // Appended only after the last rejection, so the list holds no half-filled record.
    RODataReplacement& r = records.emplace_back();
    r.sortKey = MakeReplacementSortKey(subShader, staticBatchIndex, depth, material->GetInstanceID());
    r.subShaderIndex = subShader;
    r.material = material;
    r.visibleNode = node;
    r.shader = replace.replacementShader;
    r.materialIndex = slot;
    r.layeringKey = renderer.GetSortingKey();
    r.distanceSortPriority = static_cast<int16_t>(renderer.GetDistanceSortPriority());
}
}  // namespace

// Without a replacement the shader's own active subshader is used, and without a tag the first
// one. Otherwise the tag value decides: the material's override wins, then the shader's own tag,
// and with neither the result is -1.
int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacement, int tagID, int tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (tagID < 0)
        return 0;
    if (tagValue < 0 && shader != nullptr && shader->GetRizuzevShader() != nullptr)
        tagValue = shader->GetRizuzevShader()->GetTag(tagID, true);
    if (tagValue < 0)
        return -1;
    return replacement->GetSubShaderWithTagValue(tagID, tagValue);
}

// Packs the key so that a plain integer compare sorts by subshader (bits 27 to 31), static batch
// (19 to 26), coarse depth (9 to 18) and material (4 to 8). Larger values wrap, subshader 33
// sorting as 1, which affects only the order because the record stores the real index.
uint32_t MakeReplacementSortKey(int subShaderIndex, uint32_t staticBatchIndex, float depth, int materialInstanceID)
{
    uint32_t bits;
    // Copies the float's bits, which a pointer cast could not do within the aliasing rules.
    std::memcpy(&bits, &depth, sizeof(bits));
    // The top ten bits are sign, exponent and one mantissa bit, so depth is sorted in coarse
    // steps: 1.0 gives 254, 1.5 gives 255 and 2.0 gives 256. The sign bit puts negative depths
    // after positive ones, with -1.0 at 766 before -2.0 at 768.
    return (static_cast<uint32_t>(subShaderIndex & 31) << 27) | ((staticBatchIndex & 0xFFu) << 19) | ((bits >> 22) << 9) |
           (((static_cast<uint32_t>(materialInstanceID) >> 1) & 31u) << 4);
}

// Layering goes first, so the sort key never moves an object across layers.
bool ROSorterReplacement(const RODataReplacement& a, const RODataReplacement& b)
{
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    // Higher priority first, compared unsigned: -1 counts as 65535 and comes before 0.
    return static_cast<uint16_t>(a.distanceSortPriority) > static_cast<uint16_t>(b.distanceSortPriority);
}

// Looks at the key alone, leaving layering out, so records of one subshader and static batch end
// up side by side for batching. Equal keys come in no fixed order, since std::sort is not stable.
bool ROSorterDepthPass(const RODataReplacement& a, const RODataReplacement& b)
{
    return a.sortKey < b.sortKey;
}

void AddDepthPassObject(dynamic_array<RODataReplacement>& records, Vezod::Material* material, const ShaderReplaceData& replace, float depth,
                        VisibleNode* node, int materialIndex, uint32_t staticBatchIndex, uint32_t layeringKey)
{
    // Only queues up to the last opaque one write depth here. An empty slot is dropped, where the
    // replacement path would use the default material.
    if (material == nullptr || material->GetActualRenderQueue() > kOpaqueQueueLast)
        return;
    const int overrideTag = replace.replacementTagID >= 0 ? material->GetTag(replace.replacementTagID, false) : -1;
    const int subShader = CalculateSubShaderIndexToUse(material->GetShader(), replace.replacementShader, replace.replacementTagID, overrideTag);
    if (subShader < 0)
        return;
    // Matches the index found above, which refers to the material's own shader when there is no
    // replacement.
    Shader* shader = replace.replacementShader != nullptr ? replace.replacementShader : material->GetShader();
    int passIndex = 0;
    // Only asks whether a caster pass exists. PerformRenderingDepthPass looks it up again from the
    // stored shader and subshader.
    if (shader == nullptr || shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
        return;
    RODataReplacement& r = records.emplace_back();
    r.sortKey = MakeReplacementSortKey(subShader, staticBatchIndex, depth, material->GetInstanceID());
    r.subShaderIndex = subShader;
    r.material = material;
    r.visibleNode = node;
    r.shader = shader;
    r.materialIndex = materialIndex;
    r.layeringKey = layeringKey;
    // ROSorterDepthPass does not read it.
    r.distanceSortPriority = 0;
}

void RenderSceneShaderReplacement(dynamic_array<VisibleNode>& nodes, Shader* replacement, const std::string& tag,
                                  Rizuzev::ShaderPassContext& context)
{
    ShaderReplaceData replace;
    replace.replacementShader = replacement;
    // An empty tag becomes -1, which selects subshader 0 for every object.
    replace.replacementTagID = tag.empty() ? -1 : shadertag::GetShaderTagID(tag);
    RenderSceneShaderReplacement(nodes, replace, context);
}

void RenderSceneShaderReplacement(dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace, Rizuzev::ShaderPassContext& context)
{
    // Without a replacement nothing is drawn; there is no fallback to the normal shaders.
    if (replace.replacementShader == nullptr)
        return;
    const Matrix4x4f view = CurrentViewMatrix();
    dynamic_array<RODataReplacement> records(kMemTempAlloc);
    records.reserve(nodes.size() / 4);
    for (VisibleNode& node : nodes)
    {
        const BaseRenderer& renderer = *node.renderer;
        const int count = renderer.GetMaterialCount();
        if (count == 0)
            continue;
        // One depth per node, shared by all its material slots.
        const float depth = ViewDepth(node, view);
        for (int slot = 0; slot < count; ++slot)
            AddReplacementObject(records, replace, ResolveSlot(renderer, slot, false), depth, &node, slot, renderer.GetStaticBatchIndex());
    }
    PerformRenderingReplacement(records, context);
}

// The prepared objects bring their own distance and batch index, and each adds at most one record,
// for its source slot.
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, Shader* replacement, const std::string& tag,
                                  Rizuzev::ShaderPassContext& context)
{
    if (replacement == nullptr)
        return;
    ShaderReplaceData replace;
    replace.replacementShader = replacement;
    replace.replacementTagID = tag.empty() ? -1 : shadertag::GetShaderTagID(tag);
    dynamic_array<RODataReplacement> records(kMemTempAlloc);
    records.reserve(objects.size() / 4);
    for (const RenderObjectData& object : objects)
        AddReplacementObject(records, replace, ResolveSlot(*object.visibleNode->renderer, object.sourceMaterialIndex, false), object.distance,
                             object.visibleNode, object.sourceMaterialIndex, static_cast<uint32_t>(object.staticBatchIndex));
    PerformRenderingReplacement(records, context);
}

void RenderSceneDepthPass(dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace, bool staticOnlyBatching,
                          Rizuzev::ShaderPassContext& context)
{
    const Matrix4x4f view = CurrentViewMatrix();
    dynamic_array<RODataReplacement> records(kMemTempAlloc);
    records.reserve(nodes.size() / 2);
    for (VisibleNode& node : nodes)
    {
        const BaseRenderer& renderer = *node.renderer;
        // Such renderers show up only as shadows, so they must not leave depth where the camera
        // sees no surface.
        if (renderer.GetCastShadows() == kCastShadowsOnly)
            continue;
        const float depth = ViewDepth(node, view);
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
            AddDepthPassObject(records, ResolveSlot(renderer, slot, false), replace, depth, &node, slot, renderer.GetStaticBatchIndex(),
                               renderer.GetSortingKey());
    }
    PerformRenderingDepthPass(records, staticOnlyBatching, context);
}

// Distance and batch index come from the prepared object, the layering key from its renderer.
void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, const ShaderReplaceData& replace, bool staticOnlyBatching,
                          Rizuzev::ShaderPassContext& context)
{
    dynamic_array<RODataReplacement> records(kMemTempAlloc);
    records.reserve(objects.size() / 2);
    for (const RenderObjectData& object : objects)
    {
        const BaseRenderer& renderer = *object.visibleNode->renderer;
        AddDepthPassObject(records, ResolveSlot(renderer, object.sourceMaterialIndex, false), replace, object.distance, object.visibleNode,
                           object.sourceMaterialIndex, static_cast<uint32_t>(object.staticBatchIndex), renderer.GetSortingKey());
    }
    PerformRenderingDepthPass(records, staticOnlyBatching, context);
}

void PerformRenderingReplacement(dynamic_array<RODataReplacement>& records, Rizuzev::ShaderPassContext& context)
{
    std::sort(records.begin(), records.end(), ROSorterReplacement);
    GfxDevice& device = *GetGfxDevice();
    device.SetViewMatrix(CurrentViewMatrix());
    for (const RODataReplacement& r : records)
    {
        VisibleNode& node = *r.visibleNode;
        SetupLODFade(device, context, node.lodFade);
        // Bit 4 of the transform type is the mirrored flag. A mirrored matrix reverses triangle
        // winding, so this is set for each node.
        SetupOddNegativeScale(device, (static_cast<uint32_t>(node.transformType) & 4u) != 0);
        Rizuzev::IntShader* runtime = r.shader->GetRizuzevShader();
        // A shader without a runtime part, or an index beyond its subshaders, skips the record
        // before GetSubShader is called.
        if (runtime == nullptr || r.subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        Rizuzev::SubShader& sub = runtime->GetSubShader(r.subShaderIndex);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            const ChannelAssigns* channels = r.material->SetPassFast(sub.GetPass(p), context, r.shader, p, true);
            if (channels == nullptr)
                continue;
            // Set for every pass that is drawn, between the pass setup and the draw.
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            node.renderer->Render(node.renderer->GetSubsetIndex(r.materialIndex), *channels);
        }
    }
}

// Sets state only where a run of equal records begins and lets the batch renderer collect the rest
// of the run.
void PerformRenderingDepthPass(dynamic_array<RODataReplacement>& records, bool staticOnlyBatching, Rizuzev::ShaderPassContext& context)
{
    std::sort(records.begin(), records.end(), ROSorterDepthPass);
    GfxDevice& device = *GetGfxDevice();
    device.SetViewMatrix(CurrentViewMatrix());
    int biasIndex = -1;
    // Caster passes serve for scene depth here, so the shadow bias is zeroed to keep it from
    // shifting the result. Done only when the name is a known built-in parameter.
    if (IsVectorBuiltinParam("vezod_LightShadowBias", &biasIndex))
        device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(biasIndex), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetShadowsKeywords(context, kLightDirectional, 1, false, true);
    RenderPathStats stats;
    BatchRenderer batch(stats);
    // Points at the record that started the current run, not at the one just before, so small LOD
    // fade differences cannot add up along a run. It points into records, which must not grow
    // during the loop.
    const RODataReplacement* previous = nullptr;
    int previousHash = 0;
    const ChannelAssigns* channels = nullptr;
    for (const RODataReplacement& r : records)
    {
        VisibleNode& node = *r.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Renderers with different property blocks must not share a batch, even with the same
        // material.
        const int hash = RendererPropertyBlockHash(renderer);
        const bool same = previous != nullptr && previous->material == r.material && previous->shader == r.shader &&
                          previous->subShaderIndex == r.subShaderIndex && LODFadesEqual(previous->visibleNode->lodFade, node.lodFade) &&
                          previousHash == hash;
        if (same)
        {
            // With static-only batching, a renderer outside any static batch first gets the
            // pending batch drawn, so it does not join it. The state stays set.
            if (staticOnlyBatching && renderer.GetStaticBatchIndex() == 0)
                batch.Flush();
        }
        else
        {
            // Pending draws belong to the old state and must go out before any of it changes.
            batch.Flush();
            SetupLODFade(device, context, node.lodFade);
            SetupOddNegativeScale(device, (static_cast<uint32_t>(node.transformType) & 4u) != 0);
            int passIndex = 0;
            Rizuzev::Pass* pass = r.shader->GetShadowCasterPassToUse(r.subShaderIndex, passIndex);
            // Null is kept for the whole run, so the records that share this state are skipped
            // too.
            channels = pass != nullptr ? r.material->SetPassFast(pass, context, r.shader, passIndex, true) : nullptr;
            previous = &r;
            previousHash = hash;
        }
        if (channels != nullptr)
            batch.Add(&renderer, node, renderer.GetSubsetIndex(r.materialIndex), channels);
    }
    // The last run has no successor to trigger its flush.
    batch.Flush();
}
