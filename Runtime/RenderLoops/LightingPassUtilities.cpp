/*
 * Lighting passes get their shared pieces here: stencil bits for layers that some lights skip,
 * per-light records with their shadow work, the geometry that covers a light on screen, and the
 * depth and normals textures that shaders sample. SetupActiveLightsContext must be matched by
 * CleanupActiveLightsContext, which releases the shadow jobs and the record array. InitLightMeshes
 * has to run before RenderLightGeom can draw a volume. Meshes, the default cookie and the combine
 * material are kept between calls as instance IDs and looked up at each use. Most textures made
 * here are registered with the render loop and are not released by the function that made them.
 */
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"

#include <algorithm>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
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
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/RenderLoops/ShaderReplacement.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderNameMap.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// Indexed by the values ChooseLightMesh returns, so the order must stay in step with the
// kLightMesh constants.
const char* const kLightMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
// Zero means not loaded; InitLightMeshes fills these in the same order as the names.
int s_LightMeshIDs[3] = {0, 0, 0};
// Held by instance ID: a later scene's settings or an unloaded texture must
// not leave a stale pointer behind.
int s_DefaultSpotCookieID = 0;
int s_CombineMaterialID = 0;
const int kUtilityPrePassSlot = 3;

Rizuzev::FastPropertyName Name(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name;
}

const Rizuzev::FastPropertyName& LightTexture0Name()
{
    static const Rizuzev::FastPropertyName s_Name = Name("_LightTexture0");
    return s_Name;
}

// Looks the ID up on each call, so an unloaded mesh gives null instead of a dangling pointer.
Mesh* ResolveLightMesh(int which)
{
    Object* object = Object::IDToPointer(s_LightMeshIDs[which]);
    return object != nullptr && object->IsDerivedFrom(kMeshClassID) ? static_cast<Mesh*>(object) : nullptr;
}
}  // namespace

// The marker for a layer without a stencil slot is -1, because 0 is a real slot.
LightingLayers::LightingLayers()
{
    std::fill(layerToLightingLayer, layerToLightingLayer + 32, -1);
}

// Hands out slots from 3 downwards, lowest layer first. A mask of 0x26 has layers 1, 2 and 5 set:
// they get slots 3, 2 and 1, and the count is 3.
LightingLayers::LightingLayers(uint32_t mask) : LightingLayers()
{
    lightingLayerMask = mask;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        if (lightingLayerCount < 4)
            layerToLightingLayer[layer] = 3 - lightingLayerCount;
        // Goes on counting past four, so the count may exceed the slots handed out; the fifth and
        // later layers keep -1.
        ++lightingLayerCount;
    }
}

// Gives 0 for a layer out of range or without a slot, so the result can be combined with other
// bits unchecked. A layer in slot 3 gives 8.
int LightingLayers::StencilBitOfLayer(int layer) const
{
    if (layer < 0 || layer >= 32 || layerToLightingLayer[layer] < 0)
        return 0;
    return 1 << layerToLightingLayer[layer];
}

// Finds the layers that at least one light leaves out: the culling masks are ANDed together and
// the result is inverted. Masks 0xFFFFFFFF and 0xFFFFFFF9 leave 0xFFFFFFF9, so the answer is 6,
// layers 1 and 2.
uint32_t CalculateLightingLayers()
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    const LightManager::LightList& lights = manager->GetAllLights();
    uint32_t all = ~0u;
    bool any = false;
    for (const Light::LightListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
    {
        const uint32_t mask = node->GetData()->GetCullingMask();
        // An empty mask counts as a full one; otherwise a single light that reaches nothing would
        // mark all 32 layers as special.
        all &= mask == 0 ? ~0u : mask;
        any = true;
    }
    return any ? ~all : 0;
}

// Collects the stencil bits of the layers this light must not touch. If layers 1 and 2 hold slots
// 3 and 2 and the mask leaves out both, the result is 8 | 4 = 12. A layer that is left out but has
// no slot adds nothing.
int LightMask(uint32_t cullingMask, const LightingLayers& layers)
{
    if (cullingMask == ~0u)
        return 0;
    int result = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && layers.layerToLightingLayer[layer] >= 0)
            result |= 1 << layers.layerToLightingLayer[layer];
    return result;
}

int LightMask(const Light& light, const LightingLayers& layers)
{
    return LightMask(light.GetCullingMask(), layers);
}

// Builds one record per visible light, with the main light, at index 0 of the list, kept apart
// from the array. The records point into activeLights, so that list must stay alive and unmoved
// until CleanupActiveLightsContext has run.
void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& activeLights, CullResults* results, ShadowMapCache* cache,
                              const MinMaxAABB& receiverBounds)
{
    const size_t count = activeLights.lights.size();
    const bool hasMain = activeLights.hasMainLight && count > 0;
    context.lightCount = 0;
    const size_t room = hasMain ? count - 1 : count;
    // Sized for every light that is not the main one, though only the visible ones are filled.
    // Five lights with a main light and one other off screen make room for 4 records, and
    // lightCount ends at 3.
    context.lights = room > 0 ? static_cast<LightingContext*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, room * sizeof(LightingContext), 16)) : nullptr;
    context.mainLight = LightingContext();
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool shadowsOn = quality != nullptr && quality->GetCurrent().shadows != 0;
    // A light's map comes from the camera's cache when an earlier pass of
    // this render drew it; otherwise its preparation job starts now, so it
    // runs while the G-buffer's other work goes on.
    auto fill = [&](LightingContext& record, const ActiveLight& light) {
        record.activeLight = &light;
        record.cachedShadow = FindShadowMapInCache(cache, light.light);
        // A job starts only if the cache has no map, the light has shadow data, shadows are on in
        // the quality settings and there are cull results to draw casters from.
        if (record.cachedShadow == nullptr && light.shadowedLight != nullptr && shadowsOn && results != nullptr)
            record.shadowJob = PrepareShadowMaps(*results, light, receiverBounds);
    };
    for (size_t i = hasMain ? 1 : 0; i < count; ++i)
    {
        const ActiveLight& light = activeLights.lights[i];
        // The main light does not pass this test; it is filled below whether or not it is marked
        // visible.
        if (!light.visibleOnScreen)
            continue;
        // The array is raw memory, so each record is constructed in place before its fields are
        // written.
        fill(*new (&context.lights[context.lightCount++]) LightingContext(), light);
    }
    if (hasMain)
        fill(context.mainLight, activeLights.lights[0]);
}

// The job headers are released before the array is freed, because the handles to them live inside
// it. The context is left empty, so another call finds no records and no array.
void CleanupActiveLightsContext(ActiveLightingContext& context)
{
    // The headers are ours, not the device's: each waits for its job.
    for (int i = 0; i < context.lightCount; ++i)
        ReleaseShadowMapJobHeader(context.lights[i].shadowJob);
    ReleaseShadowMapJobHeader(context.mainLight.shadowJob);
    if (context.lights != nullptr)
        VEZOD_FREE(kMemTempAlloc, context.lights);
    context.lights = nullptr;
    context.lightCount = 0;
    context.mainLight = LightingContext();
}

// May be called repeatedly: a mesh that still resolves is kept, and one that was unloaded since is
// fetched again. A mesh that cannot be found leaves 0, and RenderLightGeom then draws nothing for
// it.
void InitLightMeshes()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    for (int i = 0; i < 3; ++i)
    {
        if (s_LightMeshIDs[i] != 0 && ResolveLightMesh(i) != nullptr)
            continue;
        Object* mesh = resources != nullptr ? resources->GetResource(kMeshClassID, kLightMeshNames[i]) : nullptr;
        s_LightMeshIDs[i] = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

// An index out of range gives 0, which covers the -1 that ChooseLightMesh returns for a quad.
int GetLightMeshInstanceID(int which)
{
    return which >= 0 && which < 3 ? s_LightMeshIDs[which] : 0;
}

// Returns -1 when the light should be drawn as a screen rectangle, as happens for types other than
// point and spot. A point light covering more than a quarter of the view's height gets the
// icosphere: 0.3 chooses it, while exactly 0.25 still takes the icosahedron.
int ChooseLightMesh(const ActiveLight& active, bool asQuad)
{
    if (asQuad || active.light == nullptr)
        return -1;
    const LightType type = active.light->GetType();
    if (type == kLightPoint)
        return active.screenRect.height > 0.25f ? kLightMeshIcosphere : kLightMeshIcosahedron;
    if (type == kLightSpot)
        return kLightMeshPyramid;
    return -1;
}

// Covers the pixels a light can reach, with a volume mesh or with a quad over its screen
// rectangle. The caller has already applied the shader pass and hands in its channels.
void RenderLightGeom(const RenderLoopContext& context, const ActiveLight& active, const Vector3f& position, const Matrix4x4f& lightMatrix,
                     bool asQuad, const ChannelAssigns* channels)
{
    const Light& light = *active.light;
    const float range = light.GetRange();
    const int which = ChooseLightMesh(active, asQuad);
    if (which < 0)
    {
        const RectT<float>& rect = active.screenRect;
        const float nearClip = context.m_Camera->GetNear();
        // The rays are taken slightly beyond the near plane, so that rounding does not put them in
        // front of it.
        RenderFullScreenQuad(context, channels, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, nearClip * 1.001f);
        return;
    }
    Mesh* mesh = ResolveLightMesh(which);
    if (mesh == nullptr || channels == nullptr)
        return;
    Matrix4x4f matrix;
    if (which == kLightMeshPyramid)
    {
        // Dividing by the cotangent equals multiplying by the tangent, which gives the half width
        // of the cone at its far end. A range of 10 gives 10 for a half angle of 45 degrees and
        // about 5.77 for 30 degrees.
        const float side = range / light.GetCotanHalfSpotAngle();
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, range));
        // The scale applies first, in the light's own space; the light's matrix then turns and
        // places the pyramid.
        matrix = lightMatrix * scale;
    }
    else
    {
        // A sphere looks the same from all sides, so a position and an equal scale on the diagonal
        // are enough and lightMatrix is not used.
        matrix.SetTranslate(position);
        matrix.Get(0, 0) = range;
        matrix.Get(1, 1) = range;
        matrix.Get(2, 2) = range;
    }
    DrawUtil::DrawMesh(*channels, *mesh, matrix, -1);
}

// The corners are viewport fractions, so 0 to 1 covers the whole view. The depth argument affects
// only the rays passed as normals; the vertices themselves lie at 0.
void RenderFullScreenQuad(const RenderLoopContext& context, const ChannelAssigns* channels, float x0, float x1, float y0, float y1, float depth)
{
    GfxDevice& device = *GetGfxDevice();
    // All three matrices are copied here and put back at the end, because light volumes drawn
    // after the quad still need the camera's view and projection.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
        rays[i] = context.m_Camera->ViewportToCameraPoint(Vector3f(corners[i][0], corners[i][1], depth));
    LoadFullScreenOrthoMatrix(0.0f, context.m_Camera->GetFar(), false, device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        // The light shader reconstructs positions along this ray.
        device.ImmediateNormal(rays[i].x, rays[i].y, rays[i].z);
        // The vertex call completes the corner with the normal set just before it, so the two
        // calls must stay in this order.
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
}

// Binds the light's own cookie, or the default one from the render settings, or white. The return
// value is null in the white case, so the caller can tell that no real cookie was found. A null
// material skips the binding and only looks the cookie up.
Texture* AssignCookieToMaterial(const Light& light, Vezod::Material* material)
{
    Texture* cookie = light.GetCookie();
    if (cookie == nullptr)
    {
        Object* fallback = Object::IDToPointer(s_DefaultSpotCookieID);
        if (fallback == nullptr)
        {
            RenderSettings* settings = GetRenderSettingsPtr();
            fallback = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
            s_DefaultSpotCookieID = fallback != nullptr ? fallback->GetInstanceID() : 0;
        }
        cookie = fallback != nullptr && fallback->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(fallback) : nullptr;
    }
    // Without any cookie the light shader samples white: the light is then
    // bounded by its volume alone, not darkened by an unbound texture.
    if (material != nullptr)
        material->SetTexture(LightTexture0Name(), cookie != nullptr ? cookie : static_cast<Texture*>(builtintex::GetWhiteTexture()));
    return cookie;
}

// The texture is single-sampled, uses nearest filtering and is already created on return, so
// callers can take its surfaces at once. If creation fails it goes back to the pool and the caller
// gets null.
RenderTexture* GetDeferredTempBuffer(const char* name, DepthBufferFormat depth, RenderTextureFormat format, uint32_t flags, int readWrite,
                                     int width, int height)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(width, height, depth, format, flags, static_cast<RenderTextureReadWrite>(readWrite), 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterNearest);
    if (!texture->Create())
    {
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

bool DeviceResolvesDepthIntoTexture(GfxDevice& device)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    return renderer == kGfxRendererOpenGL || renderer == 11 || renderer == kGfxRendererOpenGLCore;
}

// The outputs are written only when a resolve takes place, so the caller must give them sensible
// values beforehand. On a renderer that needs no resolve, or when no buffer is available, they
// stay as they were. The two pointer outputs may be null.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat format, RenderTexture*& depthTexture,
                                     TextureID* depthTextureID, bool* depthResolved)
{
    if (!DeviceResolvesDepthIntoTexture(device))
        return;
    RenderTexture* resolved = GetDeferredTempBuffer("Deferred Depth", format, kRTFormatDepth, kRBCreateFlag, kRTReadWriteLinear);
    if (resolved == nullptr)
        return;
    AddRenderLoopTempBuffer(loop, kBuiltinRTResolvedDepth, resolved);
    // From the active target into the new texture's surfaces.
    device.ResolveDepthIntoTexture(device.GetActiveRenderColorSurface(0), resolved->GetDepthSurfaceHandle());
    depthTexture = resolved;
    // Where depth render textures are not native (the GL core device) the
    // texture's own ID names colour storage; its depth is sampled through the
    // secondary ID.
    if (depthTextureID != nullptr)
        *depthTextureID = resolved->DepthUsesSecondaryTextureID() ? resolved->GetSecondaryTextureID() : resolved->GetTextureID();
    if (depthResolved != nullptr)
        *depthResolved = true;
}

// Draws the depth of objects whose shader has a pre-pass base pass into a new texture and leaves
// that texture active. The texture is registered with the render loop, so the caller must not
// release it as its own.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects)
{
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    RenderTexture* texture = GetDeferredTempBuffer("Deferred BasePassDepth", kDepthFormat24, kRTFormatDepth, 0, kRTReadWriteLinear);
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture);
    AddRenderLoopTempBuffer(*context.m_RenderLoop, kBuiltinRTBasePassDepth, texture);
    // Depth starts at 1.0, so pixels that no object covers read as the far end.
    GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, passContext);
    device.SetViewMatrix(context.m_WorldToCamera);
    for (const RenderObjectData& object : objects)
    {
        Rizuzev::IntShader* runtime = object.shader != nullptr ? object.shader->GetRizuzevShader() : nullptr;
        const int subShader = runtime != nullptr ? runtime->GetRenderPathSubShader(kUtilityPrePassSlot) : -1;
        // A negative index means the shader has no sub-shader for this slot, or there is no shader
        // at all; the object then leaves no depth.
        if (subShader < 0)
            continue;
        SetupLODFade(device, passContext, object.visibleNode->lodFade);
        SetupOddNegativeScale(device, object.oddNegativeScale != 0);
        Rizuzev::SubShader& sub = runtime->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Rizuzev::Pass* pass = sub.GetPass(p);
            if (pass->GetState().m_LightMode != Rizuzev::kPassLightPrePassBase)
                continue;
            // A null result means the pass cannot be drawn, and the object's next pass is tried.
            const ChannelAssigns* channels = object.material->SetPassFast(pass, passContext, object.shader, p, true);
            if (channels == nullptr)
                continue;
            const VisibleNode& node = *object.visibleNode;
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            node.renderer->Render(object.subsetIndex, *channels);
        }
    }
    // The last object may have been mirrored; without this reset the flipped winding would carry
    // over to whatever is drawn next.
    SetupOddNegativeScale(device, false);
    return texture;
}

// Adds forward objects to depth that is already there: nothing is cleared here. With allQualify
// the list is drawn as it stands; otherwise only shadow receivers whose shader has the needed
// sub-shader are copied out and drawn.
void RenderForwardObjectsIntoDepth(const RenderLoopContext&, RenderTexture* texture, const dynamic_array<RenderObjectData>* objects,
                                   RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int, int, bool allQualify)
{
    if (objects == nullptr || objects->empty())
        return;
    dynamic_array<RenderObjectData> qualifying(kMemDynamicArray);
    const dynamic_array<RenderObjectData>* drawn = objects;
    if (!allQualify)
    {
        // A quarter is a starting guess and the array grows if more qualify: 40 objects reserve
        // room for 10. Below four the division would give 0.
        if (objects->size() >= 4)
            qualifying.reserve(objects->size() / 4);
        for (const RenderObjectData& object : *objects)
        {
            Rizuzev::IntShader* runtime = object.shader != nullptr ? object.shader->GetRizuzevShader() : nullptr;
            if (object.visibleNode->renderer->GetReceiveShadows() && runtime != nullptr && runtime->GetRenderPathSubShader(2) >= 0)
                qualifying.push_back(object);
        }
        // Leaves before the target is changed, so an empty selection has no effect on the device.
        if (qualifying.empty())
            return;
        drawn = &qualifying;
    }
    RenderTexture* textures[1] = {texture};
    RenderTexture::SetActive(1, &colorSurface, depthSurface, textures, 0, kCubeFaceUnknown, 0);
    ShaderReplaceData replace;
    replace.replacementShader = nullptr;
    replace.replacementTagID = -1;
    RenderSceneDepthPass(*drawn, replace, true, *Rizuzev::g_SharedPassContext);
    // Keeps a depth bias left over from the depth pass from shifting later draws.
    GetGfxDevice()->SetGlobalDepthBias(0.0f, 0.0f);
}

// Runs a full-screen pass that writes the combined texture and publishes it to shaders by name.
// The object list is not used. Null means that the shader, the material or the buffer was not
// available, and in those cases the active target has not been changed.
RenderTexture* CombineDepthNormalsTexture(RenderLoopContext& context, const dynamic_array<RenderObjectData>&)
{
    Object* existing = Object::IDToPointer(s_CombineMaterialID);
    Vezod::Material* material = existing != nullptr && existing->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(existing) : nullptr;
    // The material is kept while its shader is; one whose shader was
    // unloaded is made again from the shader found now.
    if (material != nullptr && material->GetShaderPPtr().GetIfLoaded() == nullptr)
    {
        // The old material is destroyed before its ID is forgotten; dropping the ID first would
        // leave nothing here that refers to it.
        DestroySingleObject(material);
        material = nullptr;
        s_CombineMaterialID = 0;
    }
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        if (shader == nullptr)
        {
            BuiltinResourceManager* resources = GetBuiltinResourceManager();
            Object* found = resources != nullptr ? resources->GetResource(kShaderClassID, "Internal-CombineDepthNormals.shader") : nullptr;
            shader = found != nullptr ? static_cast<Shader*>(found) : nullptr;
        }
        if (shader == nullptr)
            return nullptr;
        material = Vezod::Material::CreateMaterial(*shader, 61);
        if (material == nullptr)
            return nullptr;
        s_CombineMaterialID = material->GetInstanceID();
    }
    RenderTexture* texture = GetDeferredTempBuffer("Camera DepthNormals", kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteLinear);
    if (texture == nullptr)
        return nullptr;
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    RenderTexture::SetActive(texture);
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, passContext);
    const ChannelAssigns* channels = material->SetPassSlow(0, passContext, 0, false);
    RenderFullScreenQuad(context, channels, 0.0f, 1.0f, 0.0f, 1.0f, context.m_Camera->GetNear() * 1.001f);
    AddRenderLoopTempBuffer(*context.m_RenderLoop, kBuiltinRTCameraDepthNormals, texture);
    static const Rizuzev::FastPropertyName s_Global = Name("_CameraDepthNormalsTexture");
    // A global property lets later shaders read the texture without having it set on each
    // material.
    texture->SetGlobalProperty(s_Global);
    return texture;
}

// Without a camera nothing runs. The command buffers use the same shared pass context as the
// drawing above.
void RunCameraRenderEvent(const RenderLoopContext& context, int event)
{
    if (context.m_Camera != nullptr)
        context.m_Camera->GetRenderEventsContext().ExecuteCommandBuffers(event, *Rizuzev::g_SharedPassContext, nullptr, context.m_Camera);
}
