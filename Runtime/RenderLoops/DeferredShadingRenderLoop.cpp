// Deferred shading: the opaque queue sorted on jobs, every object with a
// deferred pass drawn into a four-target G-buffer while the stencil records
// what lights must know of each pixel, then the reflections and the lights
// accumulated into the fourth target (added for HDR cameras, multiplied
// otherwise) and the final pass into the camera's target. The light passes
// are shared with the light pre-pass (DeferredLightPass below).
#include "Runtime/RenderLoops/DeferredRenderLoops.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraShadowCullData.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

// Shades one camera's opaque queue and hands back, in leftovers, the objects that must be drawn
// forward. DoDeferredRenderLoop is the entry and runs the steps of DeferredRenderLoop in a fixed
// order: RenderGBuffer fills the buffers, the leftovers and the shadow receiver bounds, the lights
// are set up from those bounds, then reflections and lighting read the buffers, and without HDR a
// final pass follows. The steps share the stencil bits laid down with the geometry, the gbuffer
// array, global shader properties and two material IDs. Without a light material, a camera target
// or a full set of buffers the whole queue goes to leftovers.
DeferredBuffersDumpFunc g_DeferredBuffersDump = nullptr;

namespace
{
// Passed to GetRenderPathSubShader to find a shader's sub-shader for this path; a negative answer
// sends the object to the leftovers.
const int kDeferredSlot = 4;
// This value and the next are compared with the low 16 bits of an object's lightmap index, see
// DeferredStencilReference.
const uint16_t kNoLightmap = 0xFFFF;
const uint16_t kRealtimeOnlyLightmap = 0xFFFE;

// The path's materials, held by instance ID: a material destroyed with its
// shader must not leave a stale pointer in a process-wide slot.
int s_DeferredLightMaterialID = 0;
// Filled by RenderReflections and read again by AddReflectionsToEmission, which gives up quietly
// when the ID no longer resolves.
int s_ReflectionsMaterialID = 0;

// Takes the sign and the upper seven exponent bits of a float, so one value spans a factor of
// four: 2.0 up to just under 8.0 gives 0x40, and 8.0 starts 0x41. For negative input the result
// grows with the magnitude: -1.0 gives 0xBF, -4.0 gives 0xC0.
uint32_t DeferredTopByte(float value)
{
    uint32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits >> 24;
}

// Null maps to 0, so objects without a material still have a defined place in the sort.
int DeferredInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Shared by both sorters: -1, 0 or 1 over every key but the last tie.
int CompareDeferredKeys(const RenderObjectData& a, const RenderObjectData& b, bool coarseDistance)
{
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey ? -1 : 1;
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex ? -1 : 1;
    // With coarseDistance the distance band outranks lightmap, static batch and material, so a run
    // of equal state is split where the band changes. Without it those keys group the queue first
    // and distance is left to the final tie in the sorters.
    if (coarseDistance)
    {
        const uint32_t da = DeferredTopByte(a.distance), db = DeferredTopByte(b.distance);
        if (da != db)
            return da < db ? -1 : 1;
    }
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex ? -1 : 1;
    // Descending, unlike the other keys: batch 7 comes before batch 0.
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex ? -1 : 1;
    // Ordering by instance ID rather than by address keeps the result independent of where the
    // materials lie in memory.
    if (a.material != b.material)
        return DeferredInstanceID(a.material) < DeferredInstanceID(b.material) ? -1 : 1;
    return 0;
}

// Gives null for an ID whose object is gone or is not a material, so callers must check the result
// each time and not keep the pointer across frames.
Vezod::Material* ResolveMaterial(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(object) : nullptr;
}

// Reuses the material behind instanceID while its shader is still the one named by the setting,
// otherwise lets the setting create one with at least minimumPasses passes. Without graphics
// settings it returns whatever the ID resolves to, which may be null.
Vezod::Material* GetOrMakeMaterial(int& instanceID, BuiltinShaderSettings GraphicsSettings::*setting, int minimumPasses)
{
    Vezod::Material* material = ResolveMaterial(instanceID);
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // A material of another shader than the setting's is not reused: a
    // setting that now names an unusable shader must not keep lighting
    // with the old one.
    if (material != nullptr && settings != nullptr && material->GetShader() != static_cast<Shader*>((settings->*setting).m_Shader))
        material = nullptr;
    if (settings != nullptr)
    {
        (settings->*setting).CreateMaterialIfNeeded(&material, minimumPasses);
        // The new ID is stored for the later steps, which look the material up by ID alone; a
        // failed creation stores 0, so they find nothing instead of an outdated material.
        instanceID = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}


}  // namespace

// Fills both vectors for the camera; distance and range are intermediate results of the first
// calculation that the second one needs, so the two calls can't be swapped.
void CalculateDeferredShadowFade(Camera& camera, Vector4f& centerAndType, Vector4f& fade)
{
    const ShadowCullCamera shadowCamera = MakeShadowCullCamera(camera);
    float distance = 0.0f, range = 0.0f;
    CalculateLightShadowCenterAndType(shadowCamera, centerAndType, distance, range);
    CalculateLightShadowFade(shadowCamera, 1.0f, distance, range, fade);
}

// Writes a built-in shader vector by name. A name that is not a built-in vector is ignored without
// a message, so a misspelt one shows up just as a value that never changes.
void SetDeferredBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int index = 0;
    if (IsVectorBuiltinParam(name, &index))
        values.SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), value);
}

namespace
{
// The render state a draw of the G-buffer or base pass depends on.
struct DeferredDrawState
{
    Vezod::Material* material = nullptr;
    Shader* shader = nullptr;
    // Holds the sub-shader index with the mirrored-scale flag in bit 15, packed by RenderGBuffer.
    uint32_t subShaderWord = 0xFFFFFFFFu;
    int propertyBlockHash = 0;
    uint32_t lightmapIndex = 0xFFFFFFFFu;
    float lodFade = -2.0f;
    // False until the state has been filled from an object; this is what makes the first object of
    // the queue count as a change.
    bool valid = false;

    // Two objects that match may share one pass setup and one batch. Anything a draw starts to
    // depend on has to be compared here, or it would be drawn with the state of the object before
    // it.
    bool Matches(const DeferredDrawState& o) const
    {
        return valid && o.valid && material == o.material && shader == o.shader && subShaderWord == o.subShaderWord &&
               propertyBlockHash == o.propertyBlockHash && lightmapIndex == o.lightmapIndex && LODFadesEqual(lodFade, o.lodFade);
    }
};
}  // namespace

// The sRGB decoding curve up to 1 and a plain 2.2 power from there on, for ambient colours
// brighter than white. Thus 0.04 takes the linear part and gives about 0.0031, 0.5 gives about
// 0.214 and 2.0 gives about 4.59; both upper branches meet at 1.
float DeferredAmbientToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.2f);
}

// Starts from the scene's ambient probe, or zero without render settings, and replaces it entirely
// when baked light probes yield coefficients for this renderer. The two are not added together.
SphericalHarmonicsL2 DeferredObjectAmbientSH(const RenderSettings* settings, bool probesBaked, BaseRenderer& renderer, const AABB& worldAABB)
{
    SphericalHarmonicsL2 sh;
    if (settings != nullptr)
        sh = settings->GetFinalAmbientProbe();
    else
        sh.SetZero();
    SphericalHarmonicsL2 probe;
    if (probesBaked && GetLightProbeCoefficients(renderer, worldAABB, probe))
        sh = probe;
    return sh;
}

// Publishes the shadow fade centre and the flat ambient colour as built-in vectors and returns the
// fade, which the caller still has to publish itself because it needs different values during the
// G-buffer and the lighting.
Vector4f SetDeferredShadowFadeAndAmbient(Camera& camera, BuiltinShaderParamValues& values)
{
    // These starting values are handed to CalculateDeferredShadowFade to be filled in.
    Vector4f centerAndType(0, 0, 0, 0), fade(0, 0, 1, 1);
    CalculateDeferredShadowFade(camera, centerAndType, fade);
    SetDeferredBuiltinVector(values, "vezod_ShadowFadeCenterAndType", centerAndType);
    ColorRGBAf ambient(0, 0, 0, 0);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        ambient = settings->GetFlatAmbientColor();
    // Shading in linear space needs a linear colour; alpha is not a colour channel and passes
    // through unconverted.
    if (GetActiveColorSpace() == kLinearColorSpace)
        ambient = ColorRGBAf(DeferredAmbientToLinear(ambient.r), DeferredAmbientToLinear(ambient.g), DeferredAmbientToLinear(ambient.b), ambient.a);
    SetDeferredBuiltinVector(values, "vezod_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    return fade;
}

// True when the light passes can get scene depth from a texture, either natively or through a
// resolve. DoDeferredRenderLoop uses it to decide whether drawing the leftovers into depth is
// worthwhile.
bool DeferredLightsReadDepthTexture(GfxDevice& device)
{
    return gGraphicsCaps.hasNativeDepthTexture || DeviceResolvesDepthIntoTexture(device);
}

// Mode 1 turns the distance bands on for any GPU, mode 0 for all but PowerVR ones, and other modes
// leave them off.
bool DeferredCoarseDistance(int opaqueSortMode)
{
    if (opaqueSortMode == 1)
        return true;
    return opaqueSortMode == 0 && !gGraphicsCaps.isPowerVRGPU;
}

// After the shared keys the larger distance value goes first. With negative distances this agrees
// with the coarse bands: -1.0 precedes -4.0 in both. Fully equal objects compare false both ways,
// as a sort predicate must.
bool RenderDeferredObjectSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    const int keys = CompareDeferredKeys(a, b, coarseDistance);
    if (keys != 0)
        return keys < 0;
    return a.distance > b.distance;
}

bool RenderPrePassObjectSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    const int keys = CompareDeferredKeys(a, b, coarseDistance);
    if (keys != 0)
        return keys < 0;
    // Equal distances fall back on the priority, higher first. The cast makes the comparison
    // unsigned, so a priority of -1 ranks as 65535 and comes ahead of 0.
    if (a.distance == b.distance)
        return static_cast<uint16_t>(a.distanceSortPriority) > static_cast<uint16_t>(b.distanceSortPriority);
    return a.distance > b.distance;
}

// Gives the drawing order, not a ranking: probes are blended over one another, so the one drawn
// last covers the others. Lower importance therefore comes first, and at equal importance the
// larger box, which leaves a small probe inside a big one visible.
bool ReflProbeOrder(int importanceA, float extentA, int importanceB, float extentB)
{
    if (importanceA != importanceB)
        return importanceA < importanceB;
    // A NaN size would break the sort's ordering: such probes go last.
    const bool nanA = extentA != extentA, nanB = extentB != extentB;
    // A lone NaN sorts after the other value, and two NaNs count as equal, which keeps the
    // predicate consistent for std::sort.
    if (nanA || nanB)
        return !nanA && nanB;
    return extentA > extentB;
}

// Squared extents are enough, since just the order of sizes matters. A null probe is treated as
// importance 1 with no size, so it can be sorted here and skipped in the drawing loop.
bool ReflProbeSorter::operator()(const ReflectionProbe* a, const ReflectionProbe* b) const
{
    return ReflProbeOrder(a != nullptr ? a->m_Importance : 1, a != nullptr ? SqrMagnitude(a->GetGlobalExtents()) : 0.0f,
                          b != nullptr ? b->m_Importance : 1, b != nullptr ? SqrMagnitude(b->GetGlobalExtents()) : 0.0f);
}

// Builds the stencil value that RenderGBuffer writes under an object, for the later passes to test
// per pixel. An object without baked lightmap or probes that lies beyond the shadow distance gets
// the covered bits, both flags and its layer bit.
int DeferredStencilReference(uint32_t lightmapIndex, bool usesLightProbes, bool withinShadowDistance, int layerBit)
{
    // The upper half of the index is dropped, so 0x0003FFFE is seen as 0xFFFE and counts as having
    // no baked lightmap.
    const uint16_t baked = static_cast<uint16_t>(lightmapIndex & 0xFFFF);
    int reference = kStencilCovered;
    if ((baked == kNoLightmap || baked == kRealtimeOnlyLightmap) && !usesLightProbes)
        reference |= kStencilNoLightmapNoProbes;
    if (!withinShadowDistance)
        reference |= kStencilBeyondShadowDistance;
    return reference | layerBit;
}

// Asks whether any part of the box may lie within the shadow distance, not just its centre. The
// extents are projected on the view's depth axis: with a centre at 55, extents of 10 and the
// camera looking along a box axis, the near side is at 45 and passes for a distance of 50.
bool IsWithinShadowDistance(float distanceAlongView, const AABB& bounds, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    if (distanceAlongView <= shadowDistance)
        return true;
    const Vector3f& e = bounds.GetExtent();
    // Absolute values of the depth row give the half-depth of the box for any camera rotation;
    // signed terms could cancel and make a large box look thin.
    const float projected =
        std::fabs(worldToCamera.Get(2, 0)) * e.x + std::fabs(worldToCamera.Get(2, 1)) * e.y + std::fabs(worldToCamera.Get(2, 2)) * e.z;
    return distanceAlongView - projected <= shadowDistance;
}

namespace
{
// Lives for one camera in DoDeferredRenderLoop and keeps references to the context and the queue,
// so both must outlive it. The queue must be sorted before RenderGBuffer walks it.
class DeferredRenderLoop
{
public:
    DeferredRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects) : m_Context(context), m_Objects(objects) {}

    bool RenderGBuffer(RenderTexture* cameraTarget, const LightingLayers& layers, dynamic_array<RenderObjectData>& leftovers, bool& leftoverReceiver,
                       MinMaxAABB& receiverBounds, RenderTexture* gbuffer[4], bool hdr);
    void RenderReflections(RenderTexture* cameraTarget, RenderTexture*& reflections, bool hdr);
    void AddReflectionsToEmission(RenderTexture* reflections, RenderTexture* lightBuffer, bool hdr);
    void RenderLighting(const ActiveLightingContext& lights, RenderTexture* cameraTarget, RenderTexture* gbuffer[4], const Vector4f& fade,
                        const LightingLayers& layers, bool leftoverReceiver, bool hdr);
    void RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer);

private:
    RenderLoopContext& m_Context;
    dynamic_array<RenderObjectData>& m_Objects;
    // Vertex channels from the latest SetPassFast, reused for following objects with unchanged
    // state. Null means that pass could not be set up, and the objects sharing it are skipped too.
    const ChannelAssigns* m_LastChannels = nullptr;
};

// Returns false when a buffer is missing, before any object has been looked at. On success it has
// drawn the deferred objects, appended the rest to leftovers and grown receiverBounds around
// whatever receives shadows within the shadow distance.
bool DeferredRenderLoop::RenderGBuffer(RenderTexture* cameraTarget, const LightingLayers& layers, dynamic_array<RenderObjectData>& leftovers,
                                       bool& leftoverReceiver, MinMaxAABB& receiverBounds, RenderTexture* gbuffer[4], bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    Camera& camera = *m_Context.m_Camera;
    device.SetBackfaceMode(false);
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 255;
    // Geometry may write just these bits; the comparison always passes, so the reference replaces
    // them wherever the depth test lets the pixel through.
    stencil.writeMask = kStencilGeometryWriteMask;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kCmpAlways;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilReplace;
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);

    // The G-buffer targets; any that cannot be made ends the path for this
    // camera rather than drawing into whatever happens to be bound.
    const bool gbufferLinear = gGraphicsCaps.buggyGBufferReadWrite;
    const RenderTextureFormat format8 = gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB2101010] ? kRTFormatARGB2101010 : kRTFormatARGB32;
    const int readWrite01 = gbufferLinear ? kRTReadWriteLinear : kRTReadWriteDefault;
    // An HDR camera needs three buffers of its own, because its own target serves as the fourth
    // and takes emission and light directly.
    const int count = hdr ? 3 : 4;
    for (int i = 0; i < count; ++i)
    {
        const RenderTextureFormat format = i < 2 ? kRTFormatARGB32 : format8;
        gbuffer[i] = GetDeferredTempBuffer("Deferred GBuffer", kDepthFormatNone, format, 0, i < 2 ? readWrite01 : kRTReadWriteLinear);
        if (gbuffer[i] == nullptr)
        {
            DebugStringToFile("Deferred rendering could not create its G-buffer; the camera's opaque objects are drawn forward", 0, __FILE__,
                              __LINE__, kError, 0);
            for (int j = 0; j < i; ++j)
                GetRenderBufferManager().ReleaseTempBuffer(gbuffer[j]);
            for (int j = 0; j < 4; ++j)
                gbuffer[j] = nullptr;
            return false;
        }
        AddRenderLoopTempBuffer(*m_Context.m_RenderLoop, kBuiltinRTGBuffer0 + i, gbuffer[i]);
    }
    if (hdr)
    {
        gbuffer[3] = cameraTarget;
        RenderTexture::SetActive(cameraTarget);
        camera.ClearNoSkybox(true);
    }
    // A camera that clears nothing builds on the depth already in its target, so that depth must
    // be loaded and left out of the clear below.
    const bool keepDepth = camera.GetClearFlags() == kClearNothing;
    uint32_t flags = kRTActiveDontLoadColor;
    if (hdr)
        flags |= kRTActiveKeepViewport;
    if (!keepDepth)
        flags |= kRTActiveDontLoadDepth;
    RenderSurfaceHandle colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = gbuffer[i]->GetColorSurfaceHandle();
    RenderTexture::SetActive(count, colors, cameraTarget->GetDepthSurfaceHandle(), gbuffer, 0, kCubeFaceUnknown, flags);
    // Clears the targets bound by count: in HDR that is three, so the zero colour does not reach
    // the camera's target, which already holds the camera's own clear.
    GraphicsHelper::Clear(keepDepth ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, passContext);
    // The fourth target joins after the clear; bound earlier, its background would have been
    // overwritten with zero.
    if (hdr)
        RenderTexture::SetActive(4, colors, cameraTarget->GetDepthSurfaceHandle(), gbuffer, 0, kCubeFaceUnknown, flags);
    device.SetViewMatrix(m_Context.m_WorldToCamera);
    RunCameraRenderEvent(m_Context, kCameraEventBeforeGBuffer);

    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probesBaked = lightmaps != nullptr && lightmaps->AreLightProbesBaked();
    const bool tetrahedra = lightmaps != nullptr && lightmaps->HasLightProbeTetrahedra();
    RenderSettings* settings = GetRenderSettingsPtr();
    RenderPathStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    // The G-buffer pass samples no probe: reflections are added afterwards.
    SetReflections(batch, ReflectionSample());
    leftovers.reserve(leftovers.size() + m_Objects.size() / 16);
    // Without shadow cull data the distance is 0, and just objects whose box reaches back to the
    // camera plane still count as within it.
    const float shadowDistance = m_Context.m_ShadowCullData != nullptr ? m_Context.m_ShadowCullData->shadowDistance : 0.0f;

    DeferredDrawState previous;
    int previousPass = -1;
    int previousReference = -1;
    // Set whenever the pass has to be set up again before the next draw; starts true because
    // nothing is bound for this loop yet.
    bool changed = true;
    for (const RenderObjectData& object : m_Objects)
    {
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        Rizuzev::IntShader* runtime = object.shader != nullptr ? object.shader->GetRizuzevShader() : nullptr;
        // A sub-shader already chosen for the object, as with shader replacement, wins over the
        // one looked up for this path.
        int subShader = object.subShaderIndex != kNoReplacementSubShader ? object.subShaderIndex : -1;
        if (subShader < 0 && runtime != nullptr)
            subShader = runtime->GetRenderPathSubShader(kDeferredSlot);
        // A missing shader or an index past the end ends up as -1, the single sign tested below
        // for an object this path can't draw.
        if (runtime == nullptr || subShader >= runtime->GetSubShaderCount())
            subShader = -1;
        const bool within = IsWithinShadowDistance(object.distanceAlongView, node.worldAABB, m_Context.m_WorldToCamera, shadowDistance);
        const bool receiver = within && renderer.GetReceiveShadows();
        if (subShader < 0)
        {
            if (receiver)
            {
                // Leftovers are lit elsewhere but still receive shadows, so their boxes have to
                // enlarge the bounds the shadow casters are set up for. The flag tells the
                // lighting step that such receivers exist.
                receiverBounds.Encapsulate(MinMaxAABB(node.worldAABB));
                leftoverReceiver = true;
            }
            leftovers.push_back(object);
            continue;
        }
        DeferredDrawState state;
        state.material = object.material;
        state.shader = object.shader;
        // Mirroring changes the winding and hence the device state, so it has to break a match:
        // sub-shader 2 gives 0x0002 as it is and 0x8002 mirrored.
        state.subShaderWord = static_cast<uint32_t>(subShader) | (object.oddNegativeScale ? 0x8000u : 0u);
        state.propertyBlockHash = RendererPropertyBlockHash(renderer);
        state.lightmapIndex = object.lightmapIndex;
        state.lodFade = node.lodFade;
        state.valid = true;
        if (state.Matches(previous))
        {
            // Equal state would allow merging, but this shader refuses batching at the current
            // fade, so the preceding draw goes out on its own.
            if (ShaderDisablesBatching(object.shader, state.lodFade))
                batch.Flush();
        }
        else
        {
            // Draws still queued belong to the old state and must be issued before the fade or
            // winding below is altered.
            batch.Flush();
            previous = state;
            SetupLODFade(device, passContext, state.lodFade);
            SetupOddNegativeScale(device, object.oddNegativeScale != 0);
            changed = true;
        }
        lightmapCache.Apply(renderer, object.staticBatchIndex);
        shCache.Apply(DeferredObjectAmbientSH(settings, probesBaked, renderer, node.worldAABB));

        // Probes count just when they are baked, their tetrahedra exist and the renderer asks for
        // them; otherwise an object without a baked lightmap is flagged in the stencil as having
        // neither.
        const bool usesProbes = probesBaked && tetrahedra && IsUsingLightProbesForRendering(renderer, true, false);
        const int reference = DeferredStencilReference(object.lightmapIndex, usesProbes, within, layers.StencilBitOfLayer(renderer.GetLayer()));
        Rizuzev::SubShader& sub = runtime->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Rizuzev::Pass* pass = sub.GetPass(p);
            // Passes for other light modes in the same sub-shader are passed over; a shader may
            // have several deferred passes, and each one is drawn.
            if (pass->GetState().m_LightMode != Rizuzev::kPassDeferred)
                continue;
            // The stencil reference is device state, not per-instance data, so objects that differ
            // just in layer or shadow range can't share a batch.
            if (p != previousPass || reference != previousReference)
            {
                batch.Flush();
                changed = true;
                previousPass = p;
                previousReference = reference;
            }
            const ChannelAssigns* channels = nullptr;
            if (changed)
            {
                // Zeroed first so that a reference noted for an earlier pass can't leak into this
                // one; whatever SetPassFast leaves there is merged into the geometry's reference
                // two lines down.
                device.SetStencilRefWhenStencilWasSkipped(0);
                channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
                // Has to follow SetPassFast, since setting up a pass may change the stencil state.
                device.SetStencilState(stencilState, reference | device.GetStencilRefWhenStencilWasSkipped());
                changed = false;
                m_LastChannels = channels;
            }
            else
                channels = m_LastChannels;
            if (receiver)
                receiverBounds.Encapsulate(MinMaxAABB(node.worldAABB));
            if (channels != nullptr)
                batch.Add(&renderer, node, object.subsetIndex, channels);
        }
    }
    // Sends out the last batch so that commands attached to the following event find a finished
    // G-buffer.
    batch.Flush();
    RunCameraRenderEvent(m_Context, kCameraEventAfterGBuffer);
    return true;
}

// Leaves reflections null when the material or the buffer can't be made, which turns
// AddReflectionsToEmission into a no-op. Otherwise the sky fills the buffer and the probes are
// blended over it, least important first.
void DeferredRenderLoop::RenderReflections(RenderTexture* cameraTarget, RenderTexture*& reflections, bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    Rizuzev::PropertySheet& globals = passContext.GetProperties();
    const DeferredNames& names = GetDeferredNames();
    Camera& camera = *m_Context.m_Camera;
    Vezod::Material* material = GetOrMakeMaterial(s_ReflectionsMaterialID, &GraphicsSettings::m_DeferredReflections, 1);
    if (material == nullptr)
    {
        LogRepeatingStringWithFlags("Failed to create deferred reflections materials", kError, 0);
        return;
    }
    RenderTextureFormat format = kRTFormatARGB32;
    // HDR prefers half floats to keep values above 1. If they are not supported, HDR falls through
    // to the same choices as a non-HDR camera.
    if (hdr && gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf])
        format = kRTFormatARGBHalf;
    else if (gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB2101010])
        format = kRTFormatARGB2101010;
    RenderTexture* buffer = GetDeferredTempBuffer("Deferred Reflections", kDepthFormatNone, format, 0, kRTReadWriteDefault);
    if (buffer == nullptr)
    {
        LogRepeatingStringWithFlags(("Failed to create RenderTexture with format " + std::to_string(format)).c_str(), kError, 0);
        return;
    }
    reflections = buffer;
    AddRenderLoopTempBuffer(*m_Context.m_RenderLoop, kBuiltinRTReflections, buffer);
    RenderSurfaceHandle color = buffer->GetColorSurfaceHandle();
    // The camera's depth surface is bound along with the new colour buffer, because the probe
    // boxes are tested against the scene's depth and stencil.
    RenderTexture::SetActive(1, &color, cameraTarget->GetDepthSurfaceHandle(), &buffer, 0, kCubeFaceUnknown, 0);
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, passContext);

    // Both planes are pulled in by a thousandth, so a quad placed exactly at the near plane is not
    // clipped by rounding. The same tightened planes decide below whether a box is cut.
    const float nearPlane = camera.GetProjectionNear() * 1.001f;
    const float farPlane = camera.GetProjectionFar() * 0.999f;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    Vector3f forward(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(forward);
    // A camera matrix with a collapsed axis gives a zero vector instead of a division by zero.
    forward = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
    const Vector3f viewDir = -forward;
    const Vector3f cameraPosition = camera.GetPosition();

    GfxRasterState frontCull;
    frontCull.cullMode = kCullFront;
    const DeviceRasterState* frontCullState = device.CreateRasterState(frontCull);
    GfxDepthState greater;
    greater.depthFunc = kCmpGreater;
    const DeviceDepthState* greaterState = device.CreateDepthState(greater);
    GfxDepthState always;
    always.depthFunc = kCmpAlways;
    const DeviceDepthState* alwaysState = device.CreateDepthState(always);
    GfxStencilState disabled;
    disabled.readMask = disabled.writeMask = 255;
    disabled.stencilFuncFront = disabled.stencilFuncBack = kCmpAlways;
    const DeviceStencilState* disabledState = device.CreateStencilState(disabled);
    device.SetStencilState(disabledState, 0);

    // The sky over the whole screen first, replacing what is there.
    ReflectionProbes* probes = GetReflectionProbesPtr();
    ApplyBuiltinInstanceProperty block;
    block.Init(device);
    // Loads one probe into the shader's inputs, the cube into the material and the vectors into
    // the global sheet. It must run before the SetPassSlow of the draw that uses it. The blend
    // distance travels in the w of the second probe's position, a slot this single-probe pass does
    // not otherwise fill.
    auto writeProbe = [&](Texture* cube, const Vector4f& hdrDecode, const Vector4f& boxMin, const Vector4f& boxMax, const Vector4f& position,
                          const Vector4f& blend) {
        static const Rizuzev::FastPropertyName cubeName = [] { Rizuzev::FastPropertyName n; n.Init("vezod_SpecCube0"); return n; }();
        static const Rizuzev::FastPropertyName hdrName = [] { Rizuzev::FastPropertyName n; n.Init("vezod_SpecCube0_HDR"); return n; }();
        static const Rizuzev::FastPropertyName minName = [] { Rizuzev::FastPropertyName n; n.Init("vezod_SpecCube0_BoxMin"); return n; }();
        static const Rizuzev::FastPropertyName maxName = [] { Rizuzev::FastPropertyName n; n.Init("vezod_SpecCube0_BoxMax"); return n; }();
        static const Rizuzev::FastPropertyName posName = [] { Rizuzev::FastPropertyName n; n.Init("vezod_SpecCube0_ProbePosition"); return n; }();
        static const Rizuzev::FastPropertyName blendName = [] { Rizuzev::FastPropertyName n; n.Init("vezod_SpecCube1_ProbePosition"); return n; }();
        material->SetTexture(cubeName, cube);
        globals.SetVector(hdrName, hdrDecode);
        globals.SetVector(minName, boxMin);
        globals.SetVector(maxName, boxMax);
        globals.SetVector(posName, position);
        globals.SetVector(blendName, blend);
    };
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite box contains every point, so the sky applies everywhere, and the zero in the
    // position's w switches box projection off.
    writeProbe(probes != nullptr ? probes->GetDefaultTexture() : nullptr,
               probes != nullptr ? probes->CalculateHDRDecodeValuesForDefaultTexture() : Vector4f(1, 1, 0, 0), Vector4f(-inf, -inf, -inf, 1),
               Vector4f(inf, inf, inf, 1), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
    globals.SetFloat(names.lightAsQuad, 1.0f);
    material->SetFloat(names.srcBlend, kBlendOne);
    material->SetFloat(names.dstBlend, kBlendZero);
    const ChannelAssigns* channels = material->SetPassSlow(0, passContext, 0, false);
    // Placed after SetPassSlow, which could otherwise bring in the pass's own depth state; the sky
    // has to cover the screen whatever depth is stored.
    device.SetDepthState(alwaysState);
    RenderFullScreenQuad(m_Context, channels, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane);

    // Sorted in a temporary copy, so the order of the probe manager's own list is left as it was.
    dynamic_array<ReflectionProbe*> sorted(kMemTempAlloc);
    if (probes != nullptr)
        for (ReflectionProbe* probe : probes->GetProbes())
            sorted.push_back(probe);
    std::sort(sorted.begin(), sorted.end(), ReflProbeSorter());
    // From here on each probe is laid over the earlier result by its alpha: at alpha 0.25 a
    // quarter of the new colour joins three quarters of the old.
    material->SetFloat(names.srcBlend, kBlendSrcAlpha);
    material->SetFloat(names.dstBlend, kBlendOneMinusSrcAlpha);
    Object* cubeObject = GetBuiltinResourceManager() != nullptr ? GetBuiltinResourceManager()->GetResource(kMeshClassID, "Cube.fbx") : nullptr;
    Mesh* cube = cubeObject != nullptr ? static_cast<Mesh*>(cubeObject) : nullptr;
    for (ReflectionProbe* probe : sorted)
    {
        if (probe == nullptr)
            continue;
        const float blend = probe->m_BlendDistance;
        const AABB box = probe->GetGlobalAABB();
        const Vector3f center = box.GetCenter();
        const Vector3f extents = box.GetExtent();
        // A box that is not finite bounds nothing; drawn, it would hand the
        // GPU vertices that are not numbers.
        if (!IsFinite(center) || !IsFinite(extents) || !IsFinite(blend))
        {
            LogRepeatingStringWithFlags("A reflection probe whose box or blend distance is not finite is left out of the deferred reflections",
                                        kWarning, probe->GetInstanceID());
            continue;
        }
        Matrix4x4f boxMatrix, scale;
        boxMatrix.SetTranslate(center);
        // Extents are half sizes, hence the doubling. The drawn box includes the blend margin: an
        // extent of 5 with a blend distance of 1 gives a side of 12.
        scale.SetScale((extents + Vector3f(blend, blend, blend)) * 2.0f);
        boxMatrix = boxMatrix * scale;
        Object* texture = Object::IDToPointer(probe->GetTexture());
        Texture* cubeTexture = texture != nullptr && texture->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(texture) : nullptr;
        const Vector3f probePosition = probe->GetGlobalCenter();
        // The shader gets the box without the margin, so it can tell the inner part from the zone
        // where the probe fades out. The blend distance is held at 0.001 or more and so never
        // reaches the shader as zero.
        writeProbe(cubeTexture, probe->CalculateHDRDecodeValues(), Vector4f(center - extents, 1.0f), Vector4f(center + extents, 1.0f),
                   Vector4f(probePosition, probe->m_BoxProjection ? 1.0f : 0.0f), Vector4f(0, 0, 0, std::max(blend, 0.001f)));
        // Depth of the box centre along the view direction, comparable with the near and far
        // planes.
        const float depth = Dot(viewDir, center) - Dot(viewDir, cameraPosition);
        // A sphere around the enlarged box stands in for it, so the cut tests may report a cut
        // that is not there but won't miss one. With extents of 3 on each axis and a blend of 1
        // the radius is about 6.93; at depth 5 and a near plane of 0.3 that counts as a near cut.
        const float radius = Magnitude(extents + Vector3f(blend, blend, blend));
        const bool nearCut = nearPlane >= depth - radius;
        const bool farCut = depth + radius >= farPlane;
        // A box reaching past both planes has no face that can be relied on to cover its pixels,
        // so the whole screen is drawn instead.
        const bool asQuad = nearCut && farCut;
        // Tagging needs the box and the default material's pass; without
        // them the probe is drawn untagged.
        Vezod::Material* tagMaterial = Vezod::Material::GetDefault();
        const ChannelAssigns* tagChannels =
            !nearCut && !farCut && cube != nullptr && tagMaterial != nullptr ? tagMaterial->SetPassSlow(0, passContext, 0, false) : nullptr;
        const bool tagged = tagChannels != nullptr;
        globals.SetFloat(names.lightAsQuad, asQuad ? 1.0f : 0.0f);
        if (tagged)
        {
            GfxBlendState noColor;
            noColor.srcBlend = noColor.srcBlendAlpha = kBlendOne;
            device.SetBlendState(device.CreateBlendState(noColor));
            GfxRasterState noCull;
            device.SetRasterState(device.CreateRasterState(noCull));
            GfxDepthState test;
            test.depthFunc = kCmpLessEqual;
            device.SetDepthState(device.CreateDepthState(test));
            GfxStencilState tag;
            tag.stencilEnable = 1;
            tag.readMask = 255;
            tag.writeMask = kStencilLightTag;
            tag.stencilFuncFront = tag.stencilFuncBack = kCmpAlways;
            // Where both faces of the box are drawn, each one hidden by the scene flips the tag. A
            // surface in front of the box hides both and the flips cancel, one behind it hides
            // neither, and one inside hides just the far face, which leaves the tag flipped. Only
            // pixels within the box are then shaded.
            tag.stencilZFailOpFront = tag.stencilZFailOpBack = kStencilInvert;
            device.SetStencilState(device.CreateStencilState(tag), 128);
            DrawUtil::DrawMesh(*tagChannels, *cube, boxMatrix, -1);
        }
        // Has to come after the tagging draw, which bound another material's pass, and after
        // writeProbe and the quad flag have set this probe's values.
        const ChannelAssigns* probeChannels = material->SetPassSlow(0, passContext, 0, false);
        if (asQuad)
        {
            device.SetStencilState(disabledState, 0);
            RenderFullScreenQuad(m_Context, probeChannels, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane);
            // The quad needs neither the box mesh nor the stencil set up below.
            continue;
        }
        // The near plane may have clipped the front faces away, or the camera may be inside the
        // box. The back faces are drawn instead and pass where they lie behind the stored surface.
        if (nearCut)
        {
            device.SetRasterState(frontCullState);
            device.SetDepthState(greaterState);
        }
        GfxStencilState stencil;
        stencil.stencilEnable = 1;
        // 144 is 128 plus 16: a tagged probe demands one bit more than an untagged one, which
        // accepts any pixel whose 128 bit is set.
        stencil.readMask = tagged ? 144 : 128;
        stencil.writeMask = tagged ? kStencilLightTag : 255;
        stencil.stencilFuncFront = stencil.stencilFuncBack = kCmpEqual;
        if (tagged)
        {
            // The tag is zeroed on every outcome, passed or failed, so the next probe starts from
            // a clear bit. The write mask limits this to the tag and spares what the geometry
            // wrote.
            stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilZero;
            stencil.stencilFailOpFront = stencil.stencilFailOpBack = kStencilZero;
            stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = kStencilZero;
        }
        device.SetStencilState(device.CreateStencilState(stencil), tagged ? 144 : 128);
        if (cube != nullptr && probeChannels != nullptr)
            DrawUtil::DrawMesh(*probeChannels, *cube, boxMatrix, -1);
    }
    // The probes leave their own stencil test bound; later drawing must not be filtered by it.
    device.SetStencilState(disabledState, 0);
}

// Combines the reflection buffer with the light buffer through the material's second pass. If
// anything needed is missing it returns early and the light buffer keeps its contents.
void DeferredRenderLoop::AddReflectionsToEmission(RenderTexture* reflections, RenderTexture* lightBuffer, bool hdr)
{
    Vezod::Material* material = ResolveMaterial(s_ReflectionsMaterialID);
    if (reflections == nullptr || material == nullptr || material->GetShader() == nullptr)
        return;
    Rizuzev::IntShader* runtime = material->GetShader()->GetRizuzevShader();
    // GetOrMakeMaterial was asked for one pass only, enough for drawing the probes, so the second
    // pass has to be checked for here.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetSubShader(0).GetPassCount() < 2)
        return;
    const DeferredNames& names = GetDeferredNames();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    // HDR adds source to target. Otherwise the factors DstColor and Zero multiply them: 0.5 drawn
    // over 0.25 leaves 0.125.
    material->SetFloat(names.srcBlend, hdr ? kBlendOne : kBlendDstColor);
    material->SetFloat(names.dstBlend, hdr ? kBlendOne : kBlendZero);
    reflections->SetGlobalProperty(names.cameraReflectionsTexture);
    passContext.GetProperties().SetFloat(names.lightAsQuad, 1.0f);
    RenderSurfaceHandle color = lightBuffer->GetColorSurfaceHandle();
    RenderTexture* cameraTarget = m_Context.m_Camera->GetCurrentTargetTexture();
    RenderTexture::SetActive(1, &color, cameraTarget != nullptr ? cameraTarget->GetDepthSurfaceHandle() : RenderSurfaceHandle(), &lightBuffer, 0,
                             kCubeFaceUnknown, 0);
    const ChannelAssigns* channels = material->SetPassSlow(1, passContext, 0, false);
    RenderFullScreenQuad(m_Context, channels, 0.0f, 1.0f, 0.0f, 1.0f, m_Context.m_Camera->GetProjectionNear() * 1.001f);
}

// Draws the lights into gbuffer[3] by way of RenderLightDeferred. The two lighting events run even
// when the material is gone, so attached command buffers are executed either way.
void DeferredRenderLoop::RenderLighting(const ActiveLightingContext& lights, RenderTexture* cameraTarget, RenderTexture* gbuffer[4],
                                        const Vector4f& fade, const LightingLayers& layers, bool leftoverReceiver, bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    const DeferredNames& names = GetDeferredNames();
    QualitySettings* quality = GetQualitySettingsPtr();
    InitLightMeshes();
    if (gbuffer[2] != nullptr)
        gbuffer[2]->SetGlobalProperty(names.cameraNormalsTexture);
    // Light volumes and full-screen quads have to be filled even in a wireframe view; the former
    // mode is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    GfxStencilState disabled;
    disabled.readMask = disabled.writeMask = 255;
    disabled.stencilFuncFront = disabled.stencilFuncBack = kCmpAlways;
    const DeviceStencilState* disabledState = device.CreateStencilState(disabled);
    {
    // Saves the matrices for the length of this block. The extra braces end its lifetime, and with
    // it the changed world matrix, before the function goes on.
    DeviceMVPMatricesState saved(device);
    device.SetWorldMatrix(Matrix4x4f::identity);

    DeferredLightPassParams params;
    params.context = &m_Context;
    // May be null if the material was destroyed after DoDeferredRenderLoop made it; the lights are
    // then skipped.
    params.material = ResolveMaterial(s_DeferredLightMaterialID);
    params.cameraTarget = cameraTarget;
    params.lightBuffer = &gbuffer[3];
    params.prePass = false;
    params.hdr = hdr;
    params.fade = fade;
    params.layers = &layers;
    params.leftoverReceiver = leftoverReceiver;
    params.disabledStencil = disabledState;
    // Without quality settings shadows count as 0.
    params.shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
    RunCameraRenderEvent(m_Context, kCameraEventBeforeLighting);
    if (params.material != nullptr)
    {
        for (int i = 0; i < lights.lightCount; ++i)
            RenderLightDeferred(params, lights.lights[i]);
        if (lights.mainLight.activeLight != nullptr)
            RenderLightDeferred(params, lights.mainLight);
    }
    // The last light may have left shadow keywords on, and these would choose the wrong shader
    // variants for whatever is drawn next.
    SetNoShadowsKeywords(passContext);
    device.SetStencilState(disabledState, 0);
    RunCameraRenderEvent(m_Context, kCameraEventAfterLighting);
    }
    device.SetWireframe(wireframe);
}

// Brings the accumulated light into the camera's target. It runs for non-HDR cameras only, since
// HDR lights are already there.
void DeferredRenderLoop::RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    const DeferredNames& names = GetDeferredNames();
    device.SetBackfaceMode(false);
    RenderTexture::SetActive(cameraTarget);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // The same 128 bit that the reflection probes test, handed to the shader as a property so its
    // stencil test can tell drawn pixels from background.
    passContext.GetProperties().SetFloat(names.stencilNonBackground, 128.0f);
    m_Context.m_Camera->ClearNoSkybox(true);
    // Without a light buffer the texture slot is filled with white instead of keeping an earlier
    // binding.
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(names.lightBuffer);
    else
        passContext.GetProperties().SetTextureWithPlacement(names.lightBuffer, builtintex::GetWhiteTexture(), Vector2f(1, 1), Vector2f(0, 0));
    Vezod::Material* material = ResolveMaterial(s_DeferredLightMaterialID);
    RunCameraRenderEvent(m_Context, kCameraEventBeforeFinalPass);
    if (material != nullptr)
    {
        // Pass 1 of the light shader, which is why its material is requested with a minimum of two
        // passes.
        const ChannelAssigns* channels = material->SetPassSlow(1, passContext, 0, false);
        RenderFullScreenQuad(m_Context, channels, 0.0f, 1.0f, 0.0f, 1.0f, m_Context.m_Camera->GetProjectionNear() * 1.001f);
    }
    RunCameraRenderEvent(m_Context, kCameraEventAfterFinalPass);
    device.SetWireframe(wireframe);
}
}  // namespace

// Entry point for one camera. On return, leftovers holds what still has to be drawn forward, and
// the camera's target is active again on the paths that bound anything else. The texture outputs
// stay null when the path falls back.
void DoDeferredRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, dynamic_array<RenderObjectData>& leftovers,
                          RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, const ActiveLights& activeLights, bool& depthResolved)
{
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthResolved = false;
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    const DeferredNames& names = GetDeferredNames();
    Camera& camera = *context.m_Camera;
    // A missing or one-pass light shader would make every opaque object
    // vanish: the whole queue goes to the forward path instead.
    if (GetOrMakeMaterial(s_DeferredLightMaterialID, &GraphicsSettings::m_Deferred, 2) == nullptr)
    {
        LogRepeatingStringWithFlags("Deferred shading has no light shader with two passes; opaque objects are drawn forward", kWarning, 0);
        for (const RenderObjectData& object : objects)
            leftovers.push_back(object);
        return;
    }
    DeferredRenderLoop loop(context, objects);
    JobFence sortFence;
    // The sort runs on jobs while the code below prepares the camera's values. Until the fence is
    // completed, objects must be neither read nor changed here.
    qsort_internal::_QSort(sortFence, objects.begin(), objects.end(), RenderDeferredObjectSorter{DeferredCoarseDistance(camera.GetOpaqueSortMode())});

    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector4f fade = SetDeferredShadowFadeAndAmbient(camera, values);

    RenderTexture* cameraTarget = EnsureRenderTextureIsCreated(camera.GetCurrentTargetTexture());
    const LightingLayers layers(CalculateLightingLayers());
    // Keeps shaders from applying their own stencil settings while the path depends on its bits.
    // Every way out from here on has to set it back to true, as the failure branch and the end of
    // the lighting do.
    Rizuzev::g_GlobalAllowShaderStencil = false;
    const bool hdr = camera.GetUsingHDR();
    // Just x and y of the fade apply while the G-buffer and reflections are drawn, with z and w
    // held at 1; the full vector is set right before the lighting.
    SetDeferredBuiltinVector(values, "vezod_LightmapFade", Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    // The G-buffer loop reads the queue next and relies on its order to keep batches long, and the
    // fallback below copies it, so the sort must be finished.
    CompleteFenceInternal(sortFence);

    MinMaxAABB receiverBounds;
    bool leftoverReceiver = false;
    RenderTexture* gbuffer[4] = {nullptr, nullptr, nullptr, nullptr};
    // The null test comes first because RenderGBuffer uses the target without checking it.
    if (cameraTarget == nullptr || !loop.RenderGBuffer(cameraTarget, layers, leftovers, leftoverReceiver, receiverBounds, gbuffer, hdr))
    {
        if (cameraTarget == nullptr)
            LogRepeatingStringWithFlags("Deferred shading needs the camera to render into a texture; opaque objects are drawn forward", kError, 0);
        Rizuzev::g_GlobalAllowShaderStencil = true;
        // Emptied before the whole queue is copied in, so no object can be listed twice.
        leftovers.resize_uninitialized(0);
        for (const RenderObjectData& object : objects)
            leftovers.push_back(object);
        RenderTexture::SetActive(cameraTarget);
        return;
    }
    depthTexture = gbuffer[0];
    // Bounds that met no receiver stay invalid. Valid ones grow by a hundredth, which gives a flat
    // floor some thickness.
    if (receiverBounds.IsValid())
        receiverBounds.Expand(0.01f);
    ActiveLightingContext lights;
    // Waits until after the G-buffer because receiverBounds is complete only then.
    // CleanupActiveLightsContext is its counterpart at the end.
    SetupActiveLightsContext(lights, activeLights, context.m_CullResults, context.m_ShadowMapCache, receiverBounds);

    const bool depthBit = (camera.GetDepthTextureMode() & kDepthTexDepthBit) != 0;
    const bool mainCastsShadows = lights.mainLight.activeLight != nullptr && lights.mainLight.activeLight->light->GetType() == kLightDirectional &&
                                  lights.mainLight.activeLight->light->GetShadows() != 0;
    // Leftovers are in the depth the sun's mask is collected from, so they
    // can receive its shadow.
    if (DeferredLightsReadDepthTexture(device) && (mainCastsShadows || depthBit))
    {
        RenderForwardObjectsIntoDepth(context, cameraTarget, &leftovers, gbuffer[0]->GetColorSurfaceHandle(), cameraTarget->GetDepthSurfaceHandle(),
                                      cameraTarget->GetWidth(), cameraTarget->GetHeight(), depthBit);
        if (hdr)
            RenderTexture::SetActive(cameraTarget);
    }
    // A starting value: the resolve below gets its address and may put another texture ID in its
    // place.
    TextureID depthID = cameraTarget->GetSecondaryTextureID();
    // The copy reads the depth of the active target: the camera's own.
    RenderTexture::SetActive(cameraTarget);
    ResolveDepthIntoTextureIfNeeded(device, *context.m_RenderLoop, cameraTarget->GetDepthFormat(), depthTexture, &depthID, &depthResolved);
    // Our light shaders rebuild positions from this texture: a resolved
    // depth is bound even where the caps do not claim native depth textures.
    if (gGraphicsCaps.hasNativeDepthTexture || depthResolved)
        passContext.GetProperties().SetRectTextureID(names.cameraDepthTexture, depthID, cameraTarget->GetWidth(), cameraTarget->GetHeight(),
                                                     cameraTarget->GetTexelSizeX(), cameraTarget->GetTexelSizeY(), 1.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        if (gbuffer[i] != nullptr)
            gbuffer[i]->SetGlobalProperty(names.gbuffer[i]);

    RenderTexture* reflections = nullptr;
    RunCameraRenderEvent(context, kCameraEventBeforeReflections);
    loop.RenderReflections(cameraTarget, reflections, hdr);
    RunCameraRenderEvent(context, kCameraEventAfterReflections);
    // Comes before the lights, once the commands of the after-reflections event have had their
    // chance to change the buffer.
    loop.AddReflectionsToEmission(reflections, gbuffer[3], hdr);
    SetDeferredBuiltinVector(values, "vezod_LightmapFade", fade);
    loop.RenderLighting(lights, cameraTarget, gbuffer, fade, layers, leftoverReceiver, hdr);
    // An optional hook, null unless someone installs it. It is called after the lighting, so it
    // sees the accumulated light, and before the final pass.
    if (g_DeferredBuffersDump != nullptr)
    {
        DeferredBuffersDump dump;
        dump.path = kRenderPathDeferred;
        for (int i = 0; i < 4; ++i)
            dump.gbuffer[i] = gbuffer[i];
        dump.lightBuffer = gbuffer[3];
        dump.cameraTarget = cameraTarget;
        g_DeferredBuffersDump(dump);
    }
    // The stencil-dependent passes are done, and the shaders that follow may use their own stencil
    // settings again.
    Rizuzev::g_GlobalAllowShaderStencil = true;
    if (!hdr)
        loop.RenderFinalPass(cameraTarget, gbuffer[3]);
    else
    {
        // An HDR camera's lights went straight into its target: the final
        // pass's events run without it.
        RunCameraRenderEvent(context, kCameraEventBeforeFinalPass);
        RunCameraRenderEvent(context, kCameraEventAfterFinalPass);
    }
    if ((camera.GetDepthTextureMode() & kDepthTexDepthNormalsBit) != 0)
        depthNormalsTexture = CombineDepthNormalsTexture(context, objects);
    // Combining depth and normals may have bound another target, and both the clear below and the
    // caller expect the camera's.
    RenderTexture::SetActive(cameraTarget);
    // Has to wait until here, since the reflections, the lights and the final pass all rely on the
    // geometry's bits.
    if (camera.GetClearStencilAfterLightingPass())
        GraphicsHelper::Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, passContext);
    device.SetViewMatrix(context.m_WorldToCamera);
    device.SetBackfaceMode(false);
    // The last object drawn may have been mirrored, and its winding must not carry over to later
    // drawing.
    SetupOddNegativeScale(device, false);
    CleanupActiveLightsContext(lights);
}
