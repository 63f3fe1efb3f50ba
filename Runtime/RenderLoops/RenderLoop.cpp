#include "Runtime/RenderLoops/RenderLoop.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/ShaderReplacement.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
const uint32_t kOddNegativeScaleBit = 4;

// The deferred paths' depth textures, which the forward parts of the frame
// add to.
struct DeferredDepthOutputs
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthResolved = false;
};

// Callers pass built-in types only; anything else is a program error.
bool IsValidTempBufferType(int type)
{
    if (type >= 0 && type < kBuiltinRTTypeCount)
        return true;
    DebugStringToFile("Built-in render texture type out of range", 0, __FILE__, __LINE__, kAssert, 0);
    return false;
}
}  // namespace

RenderLoop::RenderLoop(Camera& camera)
{
    m_Context.m_Camera = &camera;
    m_Context.m_RenderLoop = this;
    for (dynamic_array<RenderObjectData>& queue : m_Objects)
        queue.set_memory_label(kMemDynamicArray);
    std::fill(m_TempBuffers, m_TempBuffers + kBuiltinRTTypeCount, nullptr);
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void RenderLoop::PrepareFrame(bool dontRenderRenderables, bool hasReplacementShader)
{
    Camera& camera = *m_Context.m_Camera;
    m_Context.m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_Context.m_CameraPosition = camera.GetPosition();
    m_Context.m_RenderRect = camera.GetRenderRectangle();
    const int sortMode = camera.GetTransparencySortMode();
    m_Context.m_SortOrthographic = sortMode == 2 ? true : sortMode == 1 ? false : camera.GetOrthographic();
    m_Context.m_DontRenderRenderables = dontRenderRenderables;
    m_HasReplacementShader = hasReplacementShader;
    m_Objects[0].resize_uninitialized(0);
    m_Objects[1].resize_uninitialized(0);
    std::fill(m_TempBuffers, m_TempBuffers + kBuiltinRTTypeCount, nullptr);
}

int CalculateRenderQueue(const Vezod::Material& material, Shader* shader, Shader* replacementShader, int replacementSubShader)
{
    const int custom = material.GetCustomRenderQueue();
    if (custom >= 0)
        return std::min(custom, kMaxRenderQueue);
    if (replacementShader != nullptr)
    {
        Rizuzev::IntShader* runtime = replacementShader->GetRizuzevShader();
        if (runtime == nullptr)
            return 2000;
        int queue = -1;
        if (replacementSubShader >= 0 && replacementSubShader < runtime->GetSubShaderCount())
            queue = runtime->GetSubShader(replacementSubShader).GetRenderQueue();
        if (queue < 0)
            queue = runtime->GetRenderQueue();
        return std::max(0, std::min(queue, kMaxRenderQueue));
    }
    Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    const int queue = runtime != nullptr ? runtime->GetRenderQueue() : 2000;
    return std::max(0, std::min(queue, kMaxRenderQueue));
}

namespace
{
// A material slot's resolution for the queues; material is null for a slot
// that gets no record (no material at all, or none of its sub-shaders matches
// the replacement shader's tag).
struct SlotMaterialMemo
{
    bool valid = false;
    int materialID = 0;
    Vezod::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int queue = 0;
    // What the record stores of them, worked out with them.
    uint16_t subShaderIndex = kNoReplacementSubShader;
    int16_t queueIndex = 0;
    int list = 0;

    void Resolve(int id, const ShaderReplaceData& replace)
    {
        valid = true;
        materialID = id;
        material = static_cast<Vezod::Material*>(MaterialReference(id).Resolve());
        if (material == nullptr)
            material = Vezod::Material::GetDefault();
        if (material == nullptr)
            return;
        Shader* own = material->GetShader();
        shader = own;
        subShader = -1;
        if (replace.replacementShader != nullptr)
        {
            subShader = CalculateSubShaderIndexToUse(own, replace.replacementShader, replace.replacementTagID,
                                                     replace.replacementTagID >= 0 ? material->GetTag(replace.replacementTagID, false) : -1);
            if (subShader < 0)
            {
                material = nullptr;
                return;
            }
            shader = replace.replacementShader;
        }
        queue = CalculateRenderQueue(*material, own, replace.replacementShader, subShader);
        subShaderIndex = subShader >= 0 ? static_cast<uint16_t>(subShader) : kNoReplacementSubShader;
        queueIndex = static_cast<int16_t>(queue);
        list = queue > kOpaqueQueueLast ? 1 : 0;
    }
};

// Appends one uninitialised record to a queue.
inline RenderObjectData* AppendRecord(dynamic_array<RenderObjectData>& queue)
{
    const size_t size = queue.size();
    if (queue.resize_uninitialized(size + 1))
        return &queue[size];
    // Out of memory: the growth path that reports it as before.
    return &queue.emplace_back();
}

// A renderer's values through its virtual accessors: any kind of renderer.
struct AnyRendererValues
{
    const BaseRenderer& renderer;
    float SortingFudge() const { return renderer.GetSortingFudge(); }
    int MaterialCount() const { return renderer.GetMaterialCount(); }
    MaterialReference Material(int slot) const { return renderer.GetMaterial(slot); }
    int SubsetIndex(int slot) const { return renderer.GetSubsetIndex(slot); }
    uint32_t StaticBatchIndex() const { return renderer.GetStaticBatchIndex(); }
    int DistanceSortPriority() const { return renderer.GetDistanceSortPriority(); }
};

// The same values of a renderer known to be exactly a mesh renderer, by
// direct calls: most visible nodes are mesh renderers, and six virtual calls
// a node and slot (and the registers each clobbered) were a large part of
// the queue building's cost.
struct MeshRendererValues
{
    const MeshRenderer& renderer;
    float SortingFudge() const { return renderer.MeshRenderer::GetSortingFudge(); }
    int MaterialCount() const { return renderer.MeshRenderer::GetMaterialCount(); }
    MaterialReference Material(int slot) const { return renderer.MeshRenderer::GetMaterial(slot); }
    int SubsetIndex(int slot) const { return renderer.MeshRenderer::GetSubsetIndex(slot); }
    uint32_t StaticBatchIndex() const { return renderer.MeshRenderer::GetStaticBatchIndex(); }
    int DistanceSortPriority() const { return renderer.MeshRenderer::GetDistanceSortPriority(); }
};

// What every node's distances need of the camera, copied out of the loop's
// context: read through it, each value was loaded again after every record
// written, as the record might have overwritten it.
struct ViewValues
{
    float viewZRow[4];
    Vector3f cameraPosition;
    bool orthographic;
};

template<class Values>
void AddNodeRecords(RenderLoop& loop, VisibleNode& node, const BaseRenderer& renderer, const Values values, SlotMaterialMemo& memo,
                    const ShaderReplaceData& replace, const ViewValues view)
{
    const Vector3f center = node.worldAABB.GetCenter();
    const float viewZ = view.viewZRow[0] * center.x + view.viewZRow[1] * center.y + view.viewZRow[2] * center.z + view.viewZRow[3];
    float distance = view.orthographic ? viewZ : -SqrMagnitude(center - view.cameraPosition);
    distance -= values.SortingFudge();
    // A NaN distance sorts as the farthest, so the comparators stay strict weak orders.
    if (distance != distance)
        distance = -std::numeric_limits<float>::infinity();
    const int materialCount = values.MaterialCount();
    const bool odd = (static_cast<uint32_t>(node.transformType) & kOddNegativeScaleBit) != 0;
    const uint32_t lightmapIndex = static_cast<uint32_t>(renderer.GetLightmapIndexRaw(kStaticLightmap)) |
                                   (static_cast<uint32_t>(renderer.GetLightmapIndexRaw(kDynamicLightmap)) << 16);
    const int32_t staticBatchIndex = static_cast<int32_t>(values.StaticBatchIndex());
    const int16_t distanceSortPriority = static_cast<int16_t>(values.DistanceSortPriority());
    const uint32_t layeringKey = renderer.GetSortingKey();
    for (int slot = 0; slot < materialCount; ++slot)
    {
        // Renderers share materials, mostly in runs: what a material comes to
        // (its shader, sub-shader and queue) is worked out once per run, not
        // by two or three instance ID lookups per slot. Nothing a build
        // calls changes a material or a shader.
        const int materialID = values.Material(slot).GetInstanceID();
        if (!memo.valid || materialID != memo.materialID)
            memo.Resolve(materialID, replace);
        if (memo.material == nullptr)
            continue;
        // Written field by field straight into the queue. A record built
        // aside and copied in cost more than the rest of the slot: copied as
        // a value it went member by member with its bit fields merged again;
        // copied as one block, the wide loads waited for the narrow stores
        // that had just filled it.
        RenderObjectData& data = *AppendRecord(loop.m_Objects[memo.list]);
        data.material = memo.material;
        data.queueIndex = memo.queueIndex;
        data.subsetIndex = static_cast<int16_t>(values.SubsetIndex(slot));
        data.subShaderIndex = memo.subShaderIndex;
        data.oddNegativeScale = odd ? 1 : 0;
        data.sourceMaterialIndex = static_cast<int16_t>(slot);
        data.lightmapIndex = lightmapIndex;
        data.staticBatchIndex = staticBatchIndex;
        data.distance = distance;
        data.distanceAlongView = -viewZ;
        data.visibleNode = &node;
        data.shader = memo.shader;
        data.distanceSortPriority = distanceSortPriority;
        data.layeringKey = layeringKey;
    }
}
}  // namespace

void BuildRenderQueues(RenderLoop& loop, CullResults& results, bool dontRenderRenderables)
{
    SlotMaterialMemo memo;
    const ShaderReplaceData& replace = results.shaderReplaceData;
    loop.PrepareFrame(dontRenderRenderables, replace.replacementShader != nullptr);
    const std::type_info& meshRendererType = typeid(MeshRenderer);
    const RenderLoopContext& context = loop.m_Context;
    const Matrix4x4f& worldToCamera = context.m_WorldToCamera;
    const ViewValues view{{worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2), worldToCamera.Get(2, 3)},
                          context.m_CameraPosition,
                          context.m_SortOrthographic};
    for (VisibleNode& node : results.visibleNodes)
    {
        const BaseRenderer& renderer = *node.renderer;
        if (renderer.GetCastShadows() == kCastShadowsOnly)
            continue;
        // The same type_info object means the same type; another object for
        // it (possible across shared libraries) only takes the general path.
        if (&typeid(renderer) == &meshRendererType)
            AddNodeRecords(loop, node, renderer, MeshRendererValues{static_cast<const MeshRenderer&>(renderer)}, memo, replace, view);
        else
            AddNodeRecords(loop, node, renderer, AnyRendererValues{renderer}, memo, replace, view);
    }
}

// What a deferred path left out of its depth and depth-normals textures:
// the transparent queue, and the forward leftovers (whose depth is already
// there, so only the depth-normals texture takes them). The camera is set up
// again afterwards; the leftovers keep the opaque stage's target, the
// transparent queue hands over to the image filters' final target.
static void UpdateCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                      const dynamic_array<RenderObjectData>& objects, const ShaderReplaceData& replace, bool depthResolved,
                                      bool skipDepth, bool leftoverSetup)
{
    if (depthTexture == nullptr || objects.empty())
        return;
    Camera& camera = *context.m_Camera;
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    const int setupFlags = leftoverSetup ? kRenderFlagSetRenderTarget : kRenderFlagSetRenderTarget | kRenderFlagFinalTarget;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const RenderSurfaceHandle targetDepth =
        target != nullptr ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle(GetGfxDevice()->GetBackBufferDepthSurface());
    // The texture's colour over the depth of the camera's target.
    auto activateOverTargetDepth = [&targetDepth](RenderTexture* texture) {
        RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
        RenderTexture* textures[1] = {texture};
        RenderTexture::SetActive(1, &color, targetDepth, textures, 0, kCubeFaceUnknown, 0);
    };
    const int mode = camera.GetDepthTextureMode();
    if (gGraphicsCaps.hasNativeDepthTexture && !skipDepth && (mode & kDepthTexDepthBit) != 0)
    {
        if (depthResolved)
            RenderTexture::SetActive(depthTexture);
        else
            activateOverTargetDepth(depthTexture);
        RenderSceneDepthPass(objects, replace, false, passContext);
        camera.SetupRender(passContext, setupFlags);
    }
    Shader* depthNormalsShader = nullptr;
    if (depthNormalsTexture != nullptr && (mode & kDepthTexDepthNormalsBit) != 0 && (depthNormalsShader = GetCameraDepthNormalsTextureShader()) != nullptr)
    {
        activateOverTargetDepth(depthNormalsTexture);
        RenderSceneShaderReplacement(objects, depthNormalsShader, "RenderType", passContext);
        camera.SetupRender(passContext, setupFlags);
    }
}

// The objects a deferred path hands back, drawn forward over the depth it
// left (cleared first when the path drew nothing), then added to its
// depth-normals texture. Deferred shading draws them without fog: its own
// objects get none in the G-buffer, so fogged leftovers beside them would not
// match. The flag is switched without dirtying the settings and given back as
// it was.
static void RenderRemainingObjectsThatCantHandleDeferred(RenderLoopContext& context, int renderPath, dynamic_array<RenderObjectData>& leftovers,
                                                         const ActiveLights& activeLights, bool clear, const DeferredDepthOutputs& outputs)
{
    if (leftovers.empty() && !clear)
        return;
    RenderSettings* settings = renderPath == kRenderPathDeferred ? GetRenderSettingsPtr() : nullptr;
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (settings != nullptr)
        settings->SetUseFogNoDirty(false);
    DoForwardShaderRenderLoop(context, leftovers, true, true, activeLights, clear);
    UpdateCameraDepthTextures(context, outputs.depthTexture, outputs.depthNormalsTexture, leftovers, context.m_CullResults->shaderReplaceData,
                              outputs.depthResolved, true, true);
    if (settings != nullptr)
        settings->SetUseFogNoDirty(fog);
}

// The deferred paths draw what has a subshader for them; the rest comes
// back as leftovers for the forward path.
static void DoDeferredPathWithLeftovers(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, int renderPath,
                                        const ActiveLights& activeLights, DeferredDepthOutputs& outputs)
{
    dynamic_array<RenderObjectData> leftovers(kMemDynamicArray);
    if (renderPath == kRenderPathDeferred)
        DoDeferredRenderLoop(context, objects, leftovers, outputs.depthTexture, outputs.depthNormalsTexture, activeLights, outputs.depthResolved);
    else
        DoPrePassRenderLoop(context, objects, leftovers, outputs.depthTexture, outputs.depthNormalsTexture, activeLights, outputs.depthResolved);
    RenderTexture::SetActive(context.m_Camera->GetCurrentTargetTexture());
    // A path that drew nothing (no light shader, no G-buffer) left the camera
    // uncleared: the forward path clears it.
    RenderRemainingObjectsThatCantHandleDeferred(context, renderPath, leftovers, activeLights, outputs.depthTexture == nullptr, outputs);
}

void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMapCache, bool dontRenderRenderables)
{
    RenderLoopContext& context = loop.m_Context;
    GfxDevice& device = *GetGfxDevice();
    context.m_CullResults = &results;
    context.m_ShadowCullData = results.shadowCullData;
    context.m_ShadowMapCache = shadowMapCache;
    const bool wireframe = device.GetWireframe();

    BuildRenderQueues(loop, results, dontRenderRenderables);
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);

    DeferredDepthOutputs depthOutputs;
    context.m_RenderQueueStart = 0;
    context.m_RenderQueueEnd = kOpaqueQueueLast + 1;
    if (renderPath == kRenderPathVertex)
        DoForwardVertexRenderLoop(context, loop.m_Objects[0], true, results.activeLights, true);
    else if (renderPath == kRenderPathDeferred || renderPath == kRenderPathPrePass)
        DoDeferredPathWithLeftovers(context, loop.m_Objects[0], renderPath, results.activeLights, depthOutputs);
    else
        DoForwardShaderRenderLoop(context, loop.m_Objects[0], true, false, results.activeLights, true);

    // The sky after opaque geometry, where depth leaves it uncovered, then the
    // image filters that run before transparent objects.
    context.m_Camera->RenderSkybox();
    RenderImageFilters(loop, context.m_Camera->GetTargetTexture(), true);
    context.m_RenderQueueStart = kOpaqueQueueLast + 1;
    context.m_RenderQueueEnd = kMaxRenderQueue;
    if (renderPath == kRenderPathVertex)
        DoForwardVertexRenderLoop(context, loop.m_Objects[1], false, results.activeLights, false);
    else
        DoForwardShaderRenderLoop(context, loop.m_Objects[1], false, false, results.activeLights, false);
    UpdateCameraDepthTextures(context, depthOutputs.depthTexture, depthOutputs.depthNormalsTexture, loop.m_Objects[1], results.shaderReplaceData,
                              depthOutputs.depthResolved, false, false);

    context.m_CullResults = nullptr;
    context.m_ShadowCullData = nullptr;
    context.m_ShadowMapCache = nullptr;
    device.SetWireframe(wireframe);
}

void AddRenderLoopTempBuffer(RenderLoop& loop, int type, RenderTexture* texture)
{
    if (!IsValidTempBufferType(type))
        return;
    loop.m_TempBuffers[type] = texture;
}

RenderTexture* GetRenderLoopTempBuffer(const RenderLoop& loop, int type)
{
    if (type == kBuiltinRTActiveTarget)
        return RenderTexture::GetActive();
    if (!IsValidTempBufferType(type))
        return nullptr;
    return loop.m_TempBuffers[type];
}

void CleanupAfterRenderLoop(RenderLoop& loop)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (RenderTexture*& texture : loop.m_TempBuffers)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    Rizuzev::ClearGrabPassFrameState();
}
