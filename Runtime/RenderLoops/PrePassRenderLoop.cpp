// The light pre-pass: the opaque queue sorted on jobs, every object with a
// pre-pass base pass drawn into one normals-and-specular buffer (with the
// stencil bits of deferred shading), the lights accumulated into a light
// buffer, then every such object drawn again with its final pass, which
// reads the light buffer.
#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// The slot by which a shader is asked for its pre-pass sub-shader when the object brings no index
// of its own.
const int kPrePassPathSlot = 3;
// Held by instance ID; the static cleanup forgets it.
int s_PrePassLightMaterialID = 0;

// Only the ID is dropped here; the next GetLightMaterial call then starts without a material.
void CleanupPrepassRenderLoop(void*)
{
    s_PrePassLightMaterialID = 0;
}
RegisterRuntimeInitializeAndCleanup s_PrePassCleanup(nullptr, CleanupPrepassRenderLoop, 0, nullptr);

// Resolves the ID on each call, so a material destroyed in the meantime comes back as null and not
// as a dangling pointer. A material whose shader is no longer the one in the graphics settings is
// let go too, and CreateMaterialIfNeeded then starts from null. The ID is stored again afterwards,
// since the material may be a new one. The result can be null, which RenderLighting checks.
Vezod::Material* GetLightMaterial()
{
    Object* object = Object::IDToPointer(s_PrePassLightMaterialID);
    Vezod::Material* material = object != nullptr && object->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(object) : nullptr;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (material != nullptr && settings != nullptr && material->GetShader() != static_cast<Shader*>(settings->m_LegacyDeferred.m_Shader))
        material = nullptr;
    if (settings != nullptr)
    {
        settings->m_LegacyDeferred.CreateMaterialIfNeeded(&material, 2);
        s_PrePassLightMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}

// Decides whether an object belongs to this path; a negative answer means it does not. An index
// already on the object wins over the shader's own slot, and one past the end is refused: index 2
// in a shader with two sub-shaders gives -1. The base and the final pass both ask here, so they
// agree on which objects they draw.
int PrePassSubShader(const RenderObjectData& object)
{
    Rizuzev::IntShader* runtime = object.shader != nullptr ? object.shader->GetRizuzevShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    int subShader = object.subShaderIndex != kNoReplacementSubShader ? object.subShaderIndex : runtime->GetRenderPathSubShader(kPrePassPathSlot);
    return subShader < runtime->GetSubShaderCount() ? subShader : -1;
}

// The state two neighbouring objects must share to stay in one batch. A default-made state is not
// valid and so matches nothing, which forces a full set-up for the first object of each pass.
struct PrePassDrawState
{
    Vezod::Material* material = nullptr;
    Shader* shader = nullptr;
    uint32_t subShaderWord = 0xFFFFFFFFu;
    int propertyBlockHash = 0;
    uint32_t lightmapIndex = 0xFFFFFFFFu;
    float lodFade = -2.0f;
    bool valid = false;
    bool Matches(const PrePassDrawState& o) const
    {
        return valid && o.valid && material == o.material && shader == o.shader && subShaderWord == o.subShaderWord &&
               propertyBlockHash == o.propertyBlockHash && lightmapIndex == o.lightmapIndex && LODFadesEqual(lodFade, o.lodFade);
    }
};

PrePassDrawState MakeState(const RenderObjectData& object, int subShader)
{
    PrePassDrawState state;
    state.material = object.material;
    state.shader = object.shader;
    // Packs the mirrored flag into bit 15 above the sub-shader index: sub-shader 1 gives 0x0001,
    // or 0x8001 with odd negative scale. Mirrored and plain objects therefore never share a batch,
    // as the device is set differently for them.
    state.subShaderWord = static_cast<uint32_t>(subShader) | (object.oddNegativeScale ? 0x8000u : 0u);
    state.propertyBlockHash = RendererPropertyBlockHash(*object.visibleNode->renderer);
    state.lightmapIndex = object.lightmapIndex;
    state.lodFade = object.visibleNode->lodFade;
    state.valid = true;
    return state;
}

// Runs the three stages over one object list: base pass, lighting, final pass, in that order. It
// keeps references only, so the context and the array must outlive it, and the array must be fully
// sorted before the first stage reads it.
class PrePassRenderLoop
{
public:
    PrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects) : m_Context(context), m_Objects(objects) {}

    RenderTexture* RenderBasePass(RenderTexture* cameraTarget, const LightingLayers& layers, dynamic_array<RenderObjectData>& leftovers,
                                  bool& leftoverReceiver, MinMaxAABB& receiverBounds);
    void RenderLighting(const ActiveLightingContext& lights, RenderTexture* cameraTarget, TextureID depthID, RenderTexture* normalsSpec,
                        RenderTexture*& lightBuffer, const Vector4f& fade, const LightingLayers& layers, bool leftoverReceiver, bool hdr);
    void RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr);

private:
    RenderLoopContext& m_Context;
    dynamic_array<RenderObjectData>& m_Objects;
};

// Draws the base passes into a new normals buffer against the camera's own depth, and sorts out
// the objects this path cannot draw into leftovers. Along the way it grows receiverBounds around
// the shadow receivers, which the shadow set-up needs later. It returns null before drawing or
// adding any leftover when the buffer cannot be had.
RenderTexture* PrePassRenderLoop::RenderBasePass(RenderTexture* cameraTarget, const LightingLayers& layers, dynamic_array<RenderObjectData>& leftovers,
                                                 bool& leftoverReceiver, MinMaxAABB& receiverBounds)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    Camera& camera = *m_Context.m_Camera;
    device.SetBackfaceMode(false);
    GfxStencilState stencil;
    // Each drawn pixel that passes gets the object's reference in all stencil bits but the light
    // tag: the write mask is 255 - 16 = 239. The lights later read these bits to tell which
    // surfaces they apply to.
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    stencil.writeMask = kStencilGeometryWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kCmpAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilReplace;
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);

    RenderTexture* normalsSpec = GetDeferredTempBuffer("Deferred NormalsSpec", kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteLinear);
    if (normalsSpec == nullptr)
        return nullptr;
    // A camera that clears nothing draws over existing depth, so that depth must be loaded as well
    // as left uncleared. The two uses of this flag have to agree; the colour is new and is cleared
    // in both cases.
    const bool keepDepth = camera.GetClearFlags() == kClearNothing;
    RenderSurfaceHandle color = normalsSpec->GetColorSurfaceHandle();
    RenderTexture::SetActive(1, &color, cameraTarget->GetDepthSurfaceHandle(), &normalsSpec, 0, kCubeFaceUnknown,
                             kRTActiveDontLoadColor | (keepDepth ? 0u : static_cast<uint32_t>(kRTActiveDontLoadDepth)));
    AddRenderLoopTempBuffer(*m_Context.m_RenderLoop, kBuiltinRTNormalsSpec, normalsSpec);
    GraphicsHelper::Clear(keepDepth ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, passContext);
    device.SetViewMatrix(m_Context.m_WorldToCamera);
    RunCameraRenderEvent(m_Context, kCameraEventBeforeGBuffer);

    const ReflectionSample defaultSample = GetReflectionProbes().GetDefaultSample();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probesBaked = lightmaps != nullptr && lightmaps->AreLightProbesBaked();
    const bool tetrahedra = lightmaps != nullptr && lightmaps->HasLightProbeTetrahedra();
    // A starting guess of one leftover in sixteen objects: 1600 objects reserve room for 100 more.
    // A larger number only makes the array grow.
    leftovers.reserve(leftovers.size() + m_Objects.size() / 16);
    RenderPathStats stats;
    BatchRenderer batch(stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    const float shadowDistance = m_Context.m_ShadowCullData != nullptr ? m_Context.m_ShadowCullData->shadowDistance : 0.0f;

    PrePassDrawState previous;
    int previousPass = -1, previousReference = -1;
    bool changed = true;
    const ChannelAssigns* channels = nullptr;
    for (const RenderObjectData& object : m_Objects)
    {
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = PrePassSubShader(object);
        const bool within = IsWithinShadowDistance(object.distanceAlongView, node.worldAABB, m_Context.m_WorldToCamera, shadowDistance);
        const bool receiver = within && renderer.GetReceiveShadows();
        // An object without a usable sub-shader is left for others to draw, but as a receiver it
        // still counts towards the bounds, because it can take the main light's shadow too.
        if (subShader < 0)
        {
            if (receiver)
            {
                receiverBounds.Encapsulate(MinMaxAABB(node.worldAABB));
                leftoverReceiver = true;
            }
            leftovers.push_back(object);
            continue;
        }
        const PrePassDrawState state = MakeState(object, subShader);
        if (!state.Matches(previous))
        {
            // Queued draws must go out before the LOD fade or the winding changes, or they would
            // be drawn with the next object's state.
            batch.Flush();
            previous = state;
            SetupLODFade(device, passContext, state.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            changed = true;
        }
        ReflectionSample sample = defaultSample;
        GetReflectionSample(renderer, node.worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);
        const bool usesProbes = probesBaked && tetrahedra && IsUsingLightProbesForRendering(renderer, true, false);
        // The reference gathers what the lights need to know of the surface: lightmapped or probe
        // lit, within shadow distance, and its lighting layer. The first layer in the mask, for
        // example, adds bit 3, the value 8.
        const int reference = DeferredStencilReference(object.lightmapIndex, usesProbes, within, layers.StencilBitOfLayer(renderer.GetLayer()));
        Rizuzev::SubShader& sub = object.shader->GetRizuzevShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Rizuzev::Pass* pass = sub.GetPass(p);
            if (pass->GetState().m_LightMode != Rizuzev::kPassLightPrePassBase)
                continue;
            // Pass and reference are not part of PrePassDrawState, so they are compared apart from
            // it. A sub-shader with two base passes goes back and forth between them for each
            // object, and each switch flushes the batch.
            if (p != previousPass || reference != previousReference)
            {
                batch.Flush();
                changed = true;
                previousPass = p;
                previousReference = reference;
            }
            // The flag stays set until a base pass has really been applied, so an object without
            // one cannot use up the change meant for the next object.
            if (changed)
            {
                // Shader stencil is switched off during this stage, and the device notes the
                // reference of a pass whose stencil it skipped. Zeroing the note before
                // SetPassFast keeps an earlier pass's value out; afterwards the noted bits are
                // combined with the object's own. This order must be kept.
                device.SetStencilRefWhenStencilWasSkipped(0);
                channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
                device.SetStencilState(stencilState, reference | device.GetStencilRefWhenStencilWasSkipped());
                changed = false;
            }
            if (receiver)
                receiverBounds.Encapsulate(MinMaxAABB(node.worldAABB));
            // With null channels nothing is drawn, and later objects of the same state are passed
            // over as well, since channels is kept until the next change.
            if (channels != nullptr)
                batch.Add(&renderer, node, object.subsetIndex, channels);
        }
    }
    // The last batch has to be on the device before the camera's command buffers for this event
    // run.
    batch.Flush();
    RunCameraRenderEvent(m_Context, kCameraEventAfterGBuffer);
    return normalsSpec;
}

void PrePassRenderLoop::RenderLighting(const ActiveLightingContext& lights, RenderTexture* cameraTarget, TextureID depthID, RenderTexture* normalsSpec,
                                       RenderTexture*& lightBuffer, const Vector4f& fade, const LightingLayers& layers, bool leftoverReceiver,
                                       bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    const DeferredNames& names = GetDeferredNames();
    QualitySettings* quality = GetQualitySettingsPtr();
    Vezod::Material* material = GetLightMaterial();
    if (material == nullptr)
        return;
    InitLightMeshes();
    if (gGraphicsCaps.hasNativeDepthTexture || depthID.IsValid())
        passContext.GetProperties().SetRectTextureID(names.cameraDepthTexture, depthID, normalsSpec->GetWidth(), normalsSpec->GetHeight(),
                                                     cameraTarget->GetTexelSizeX(), cameraTarget->GetTexelSizeY(), 1.0f, 1.0f);
    normalsSpec->SetGlobalProperty(names.cameraNormalsTexture);
    // Light volumes and quads must be filled even when the scene is shown as wireframe. The old
    // setting is put back at the end; the early return above comes before the change.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    GfxStencilState disabled;
    disabled.readMask = disabled.writeMask = 255;
    disabled.stencilFuncFront = disabled.stencilFuncBack = kCmpAlways;
    const DeviceStencilState* disabledState = device.CreateStencilState(disabled);
    {
        // The block bounds the life of the saved matrices, so the identity world matrix and
        // whatever the lights set end with it.
        DeviceMVPMatricesState saved(device);
        device.SetWorldMatrix(Matrix4x4f::identity);
        DeferredLightPassParams params;
        params.context = &m_Context;
        params.material = material;
        params.cameraTarget = cameraTarget;
        params.lightBuffer = &lightBuffer;
        params.prePass = true;
        params.hdr = hdr;
        params.fade = fade;
        params.layers = &layers;
        params.leftoverReceiver = leftoverReceiver;
        params.disabledStencil = disabledState;
        params.shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
        RunCameraRenderEvent(m_Context, kCameraEventBeforeLighting);
        for (int i = 0; i < lights.lightCount; ++i)
            RenderLightDeferred(params, lights.lights[i]);
        // The main light is kept outside the array and drawn after all the others.
        if (lights.mainLight.activeLight != nullptr)
            RenderLightDeferred(params, lights.mainLight);
        // Keywords left by the last shadowed light would otherwise carry over into the draws that
        // follow.
        SetNoShadowsKeywords(passContext);
        // Replaces the vector set at the start of the frame's pre-pass: x and y stay, while z and
        // w become 1 for the final pass.
        SetDeferredBuiltinVector(device.GetBuiltinParamValues(), "vezod_LightmapFade", Vector4f(fade.x, fade.y, 1.0f, 1.0f));
        device.SetStencilState(disabledState, 0);
        RunCameraRenderEvent(m_Context, kCameraEventAfterLighting);
        if (lightBuffer != nullptr)
            AddRenderLoopTempBuffer(*m_Context.m_RenderLoop, kBuiltinRTLightBuffer, lightBuffer);
        else
        {
            // No light drew: a small buffer holding the value of "no light".
            RenderTexture* fake = GetDeferredTempBuffer("Fake Light Buffer", kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteLinear, 16, 16);
            if (fake != nullptr)
            {
                RenderTexture::SetActive(fake);
                // HDR light adds up from 0, while the other encoding starts from 1.
                // RenderFinalPass picks its black or white fallback texture by the same rule, so
                // the two must change together.
                const float value = hdr ? 0.0f : 1.0f;
                GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(value, value, value, value), 1.0f, 0, passContext);
                device.IgnoreNextUnresolveOnRS(cameraTarget->GetDepthSurfaceHandle());
                AddRenderLoopTempBuffer(*m_Context.m_RenderLoop, kBuiltinRTLightBuffer, fake);
                lightBuffer = fake;
            }
        }
    }
    device.SetWireframe(wireframe);
}

// Draws the same objects again in the same order, now into the camera target, with the light
// buffer as a global texture. Objects for which PrePassSubShader is negative are skipped;
// RenderBasePass has already put them among the leftovers.
void PrePassRenderLoop::RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    const DeferredNames& names = GetDeferredNames();
    device.SetBackfaceMode(false);
    RenderTexture::SetActive(cameraTarget);
    m_Context.m_Camera->ClearNoSkybox(true);
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(names.lightBuffer);
    else
        passContext.GetProperties().SetTextureWithPlacement(names.lightBuffer, hdr ? builtintex::GetBlackTexture() : builtintex::GetWhiteTexture(),
                                                            Vector2f(1, 1), Vector2f(0, 0));
    RunCameraRenderEvent(m_Context, kCameraEventBeforeFinalPass);
    device.SetViewMatrix(m_Context.m_WorldToCamera);
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probesBaked = lightmaps != nullptr && lightmaps->AreLightProbesBaked();
    RenderSettings* settings = GetRenderSettingsPtr();
    RenderPathStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    PrePassDrawState previous;
    int previousPass = -1;
    bool changed = true;
    const ChannelAssigns* channels = nullptr;
    for (const RenderObjectData& object : m_Objects)
    {
        const int subShader = PrePassSubShader(object);
        if (subShader < 0)
            continue;
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const PrePassDrawState state = MakeState(object, subShader);
        if (!state.Matches(previous))
        {
            batch.Flush();
            previous = state;
            SetupLODFade(device, passContext, state.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            changed = true;
        }
        // Lightmap placement and ambient light can differ between objects whose draw state
        // matches, so both are applied for each object and not only on a state change.
        lightmapCache.Apply(renderer, object.staticBatchIndex);
        shCache.Apply(DeferredObjectAmbientSH(settings, probesBaked, renderer, node.worldAABB));
        Rizuzev::SubShader& sub = object.shader->GetRizuzevShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Rizuzev::Pass* pass = sub.GetPass(p);
            if (pass->GetState().m_LightMode != Rizuzev::kPassLightPrePassFinal)
                continue;
            // No stencil reference is compared here, so objects that differ only in that can share
            // a batch, unlike in the base pass.
            if (p != previousPass)
            {
                batch.Flush();
                previousPass = p;
                changed = true;
            }
            if (changed)
            {
                channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
                changed = false;
            }
            if (channels != nullptr)
                batch.Add(&renderer, node, object.subsetIndex, channels);
        }
    }
    batch.Flush();
    RunCameraRenderEvent(m_Context, kCameraEventAfterFinalPass);
}
}  // namespace

// Entry point of the path. On return, leftovers holds what still has to be drawn forward, and the
// two texture outputs are null or hold what was made. It needs a current device and the shared
// pass context, and leaves the camera's view matrix and normal winding set for the passes after
// it.
void DoPrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, dynamic_array<RenderObjectData>& leftovers,
                         RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, const ActiveLights& activeLights, bool& depthResolved)
{
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthResolved = false;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.m_Camera;
    PrePassRenderLoop loop(context, objects);
    JobFence sortFence;
    // The sort may still be running on jobs while the fade values, the target and the lighting
    // layers are prepared. Nothing may touch the objects until the fence is completed below.
    qsort_internal::_QSort(sortFence, objects.begin(), objects.end(), RenderPrePassObjectSorter{DeferredCoarseDistance(camera.GetOpaqueSortMode())});
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector4f fade = SetDeferredShadowFadeAndAmbient(camera, values);
    SetDeferredBuiltinVector(values, "vezod_LightmapFade", fade);
    RenderTexture* cameraTarget = EnsureRenderTextureIsCreated(camera.GetCurrentTargetTexture());
    const LightingLayers layers(CalculateLightingLayers());
    // Keeps shader stencil states from overwriting the bits the base pass and the lights rely on.
    // Every way out of the function after this line has to set it back to true.
    Rizuzev::g_GlobalAllowShaderStencil = false;
    CompleteFenceInternal(sortFence);

    MinMaxAABB receiverBounds;
    bool leftoverReceiver = false;
    RenderTexture* normalsSpec = cameraTarget != nullptr ? loop.RenderBasePass(cameraTarget, layers, leftovers, leftoverReceiver, receiverBounds) : nullptr;
    // Reached when there is no camera target or no normals buffer. The lights are not set up yet,
    // so there is nothing to clean up here, but shader stencil must be allowed again.
    if (normalsSpec == nullptr)
    {
        DebugStringToFile("The light pre-pass could not create its normals buffer; the camera's opaque objects are drawn forward", 0, __FILE__,
                          __LINE__, kError, 0);
        Rizuzev::g_GlobalAllowShaderStencil = true;
        // Emptied first so that no object is listed twice, then filled with the whole queue.
        leftovers.resize_uninitialized(0);
        for (const RenderObjectData& object : objects)
            leftovers.push_back(object);
        return;
    }
    // The normals buffer stands as the depth output until one of the steps below puts a real depth
    // texture in its place.
    depthTexture = normalsSpec;
    // A small margin gives flat bounds, such as those of a level floor, some thickness. The bounds
    // are not valid when no object receives shadows, and are then left alone.
    if (receiverBounds.IsValid())
        receiverBounds.Expand(0.01f);
    ActiveLightingContext lights;
    // Has to follow the base pass, which fills receiverBounds. The context it fills is released by
    // CleanupActiveLightsContext at the very end, so a return added in between must release it
    // too.
    SetupActiveLightsContext(lights, activeLights, context.m_CullResults, context.m_ShadowMapCache, receiverBounds);

    RenderSurfaceHandle lightColor = normalsSpec->GetColorSurfaceHandle();
    RenderSurfaceHandle lightDepth = cameraTarget->GetDepthSurfaceHandle();
    TextureID depthID = cameraTarget->GetSecondaryTextureID();
    bool basePassDepth = false;
    const GfxDeviceRenderer renderer = device.GetRenderer();
    // These devices get their depth from drawing the objects a second time into a texture of its
    // own. If that texture cannot be made, the normals buffer and the camera's depth stay
    // selected. The target is set again in both cases, because drawing the depth may have changed
    // it.
    if (renderer == kGfxRendererOpenGLES20 || (renderer == kGfxRendererOpenGL && gGraphicsCaps.buggyPackedDepthStencil))
    {
        if (RenderTexture* depth = RenderBasePassDepth(context, objects))
        {
            depthTexture = depth;
            depthID = depth->GetTextureID();
            lightColor = depth->GetColorSurfaceHandle();
            lightDepth = depth->GetDepthSurfaceHandle();
            depthResolved = true;
            basePassDepth = true;
        }
        RenderTexture* textures[1] = {normalsSpec};
        RenderTexture::SetActive(1, &lightColor, lightDepth, textures, 0, kCubeFaceUnknown, 0);
    }
    const bool depthBit = (camera.GetDepthTextureMode() & kDepthTexDepthBit) != 0;
    const bool mainCastsShadows = lights.mainLight.activeLight != nullptr && lights.mainLight.activeLight->light->GetType() == kLightDirectional &&
                                  lights.mainLight.activeLight->light->GetShadows() != 0;
    // Leftovers are in the depth the sun's mask is collected from, so they
    // can receive its shadow.
    if (DeferredLightsReadDepthTexture(device) && (mainCastsShadows || depthBit))
        RenderForwardObjectsIntoDepth(context, cameraTarget, &leftovers, lightColor, lightDepth, cameraTarget->GetWidth(), cameraTarget->GetHeight(),
                                      depthBit);
    // Not needed after the second depth drawing, whose result is a texture already.
    if (!basePassDepth)
    {
        // The copy reads the depth of the active target: the camera's own.
        RenderTexture::SetActive(cameraTarget);
        ResolveDepthIntoTextureIfNeeded(device, *context.m_RenderLoop, cameraTarget->GetDepthFormat(), depthTexture, &depthID, &depthResolved);
    }
    const bool hdr = camera.GetUsingHDR();
    RenderTexture* lightBuffer = nullptr;
    loop.RenderLighting(lights, cameraTarget, depthID, normalsSpec, lightBuffer, fade, layers, leftoverReceiver, hdr);
    // The optional hook sees the buffers after the lights and before the final pass; lightBuffer
    // may be null here.
    if (g_DeferredBuffersDump != nullptr)
    {
        DeferredBuffersDump dump;
        dump.path = kRenderPathPrePass;
        dump.normalsSpec = normalsSpec;
        dump.lightBuffer = lightBuffer;
        dump.cameraTarget = cameraTarget;
        g_DeferredBuffersDump(dump);
    }
    // Final-pass shaders may use stencil states of their own again, now that the lights no longer
    // need the bits.
    Rizuzev::g_GlobalAllowShaderStencil = true;
    // Comes before the final pass, so shaders that test stencil there start from 0 and not from
    // bits left by the base pass and the lights.
    if (camera.GetClearStencilAfterLightingPass())
    {
        // The lights leave their light buffer bound, which without a light is
        // the fake one without a stencil: the camera's own is cleared.
        RenderTexture::SetActive(cameraTarget);
        GraphicsHelper::Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, *Rizuzev::g_SharedPassContext);
    }
    loop.RenderFinalPass(cameraTarget, lightBuffer, hdr);
    if ((camera.GetDepthTextureMode() & kDepthTexDepthNormalsBit) != 0)
    {
        depthNormalsTexture = CombineDepthNormalsTexture(context, objects);
        // Making the combined texture can leave another target active, so the camera's own is
        // selected again for whatever draws next.
        RenderTexture::SetActive(cameraTarget);
    }
    device.SetViewMatrix(context.m_WorldToCamera);
    device.SetBackfaceMode(false);
    CleanupActiveLightsContext(lights);
}
