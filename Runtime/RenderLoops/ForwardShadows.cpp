/*
 * Draws the shadow maps one forward call needs and readies them for its draws. Objects first pass
 * through CollectReceiver, which notes their shadowed lights and grows the receiver bounds.
 * Prepare then looks in the camera's cache or asks for a preparation job with those bounds,
 * RenderMaps draws what was prepared and collects the main light's map into a mask, and Cleanup
 * gives textures and job headers back. The steps need this order, as each reads ForwardShadowMap
 * fields filled in before it. m_Enabled gates Prepare, RenderMaps and Find, and stays false until
 * a receiver is accepted.
 */
#include "Runtime/RenderLoops/ForwardShadows.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraShadowCullData.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
int ForwardShadowVector(const char* name)
{
    // The start value -1 means no such parameter: unless the look-up fills in an index,
    // SetForwardShadowVector drops the write.
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return index;
}

void SetForwardShadowVector(GfxDevice& device, int index, const Vector4f& value)
{
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), value);
}

void WidenReceivers(MinMaxAABB& box, float amount)
{
    // Both corners move, so each side grows by twice the amount: 0.01 turns a flat receiver of
    // height 0 into a box 0.02 high.
    box.m_Min -= Vector3f(amount, amount, amount);
    box.m_Max += Vector3f(amount, amount, amount);
}

void LogCacheHit(const ForwardShadowMap& map)
{
    if (map.cachedData != nullptr)
        LogShadowMapCacheHit(*map.light->light, *map.cachedData);
}
}  // namespace

void PutAdditionalShadowLight(const AABB& bounds, ActiveLight& light, const Matrix4x4f& worldToCamera, float shadowDistance,
                              dynamic_array<ForwardShadowMap>& maps)
{
    // Lights are told apart by address. An entry already in the list grows without a second
    // distance test, and a light has at most one map here.
    for (ForwardShadowMap& map : maps)
        if (map.light == &light)
        {
            map.receiverBounds.Encapsulate(MinMaxAABB(bounds.GetMin(), bounds.GetMax()));
            return;
        }
    if (light.light->GetType() != kLightDirectional)
    {
        const Vector3f position = light.light->GetWorldPosition();
        // Only the z row of the matrix is needed. The camera looks down negative z, so -z is the
        // depth in front of it and -z minus the range is the nearest depth the light reaches:
        // depth 60, range 10 and shadow distance 40 give 50 > 40, and no map is added.
        const float z = worldToCamera.Get(2, 0) * position.x + worldToCamera.Get(2, 1) * position.y + worldToCamera.Get(2, 2) * position.z +
                        worldToCamera.Get(2, 3);
        if (-z - light.light->GetRange() > shadowDistance)
            return;
    }
    ForwardShadowMap& map = maps.emplace_back();
    // The assignment gives the fields their defaults, whatever emplace_back leaves in the slot.
    // Growing the list may move its entries, so a pointer from Find must not be held across a
    // further CollectReceiver.
    map = ForwardShadowMap();
    map.light = &light;
    map.receiverBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
}

void SetLightShadowProps(const Camera& camera, const Light& light, RenderTexture* texture, const Matrix4x4f& worldToShadow,
                         Rizuzev::ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    int world2Shadow = -1;
    if (IsMatrixBuiltinParam("_World2Shadow", &world2Shadow))
        device.GetBuiltinParamValues().SetMatrixParam(static_cast<BuiltinShaderMatrixParam>(world2Shadow), worldToShadow);
    // The name is resolved once and kept in the static; later calls find a valid index and skip
    // Init.
    static Rizuzev::FastPropertyName textureName;
    if (textureName.index == Rizuzev::FastPropertyName::kInvalid)
        textureName.Init("_ShadowMapTexture");
    context.GetProperties().SetTexture(textureName, texture);
    if (light.GetType() == kLightPoint)
    {
        // The w component is the inverse range, so a distance can be scaled to 0..1 with one
        // multiplication: range 10 gives 0.1, and a point 5 away becomes 0.5.
        const Vector3f p = light.GetWorldPosition();
        SetForwardShadowVector(device, ForwardShadowVector("_LightPositionRange"), Vector4f(p.x, p.y, p.z, 1.0f / light.GetRange()));
    }
    const ShadowCullCamera cullCamera = MakeShadowCullCamera(const_cast<Camera&>(camera));
    Vector4f centerAndType;
    float distance = 0.0f, range = 0.0f;
    // Distance and range come out of this call and go, with the light's strength, into the fade
    // below, so the two calls cannot change places.
    CalculateLightShadowCenterAndType(cullCamera, centerAndType, distance, range);
    Vector4f fade;
    CalculateLightShadowFade(cullCamera, light.GetShadowSettings().m_Strength, distance, range, fade);
    SetForwardShadowVector(device, ForwardShadowVector("vezod_LightmapFade"), fade);
    // The same fade vector goes out under both names, so readers of either one agree.
    SetForwardShadowVector(device, ForwardShadowVector("_LightShadowData"), fade);
    SetForwardShadowVector(device, ForwardShadowVector("vezod_ShadowFadeCenterAndType"), centerAndType);
    // Without a texture the size counts as 1 by 1, which avoids reading through the null pointer.
    const float w = texture != nullptr ? static_cast<float>(texture->GetGLWidth()) : 1.0f;
    const float h = texture != nullptr ? static_cast<float>(texture->GetGLHeight()) : 1.0f;
    // Half a texel in texture coordinates; the four offsets below are the corners around a sample.
    // A map 2048 wide gives dx = 0.5 / 2048, about 0.000244.
    const float dx = 0.5f / w, dy = 0.5f / h;
    SetForwardShadowVector(device, ForwardShadowVector("_ShadowOffsets0"), Vector4f(-dx, -dy, 0.0f, 0.0f));
    SetForwardShadowVector(device, ForwardShadowVector("_ShadowOffsets1"), Vector4f(dx, -dy, 0.0f, 0.0f));
    SetForwardShadowVector(device, ForwardShadowVector("_ShadowOffsets2"), Vector4f(-dx, dy, 0.0f, 0.0f));
    SetForwardShadowVector(device, ForwardShadowVector("_ShadowOffsets3"), Vector4f(dx, dy, 0.0f, 0.0f));
}

ForwardShadows::ForwardShadows() : m_Additional(kMemTempAlloc) {}

ForwardShadows::~ForwardShadows()
{
    // Cleanup may have been called before. It clears the ownership flag and the header pointer as
    // it goes, so a second run releases nothing twice.
    Cleanup();
}

// Has to run for the receivers before Prepare, which fixes the bounds the maps are fitted to.
// Without shadow cull data, or with shadows off, it returns before m_Enabled is set, and the later
// steps then do nothing.
void ForwardShadows::CollectReceiver(const AABB& bounds, const ForwardLightsBlock& block, const RenderLoopContext& context, bool additionalShadows)
{
    const CullResults* results = context.m_CullResults;
    if (results == nullptr || results->shadowCullData == nullptr || !ShouldUseShadows(true))
        return;
    // NaN or infinite bounds would make the receivers' bounds, and with them
    // the fit of every map, NaN: such an object is left out of the shadows.
    if (!bounds.IsFinite())
        return;
    m_Enabled = true;
    if (block.mainLight != nullptr && block.mainLight->shadowedLight != nullptr)
    {
        // The first shadowed main light becomes the main light of the call. A receiver whose main
        // light is another one leaves m_Main and its bounds alone.
        if (!m_HasMain)
        {
            m_HasMain = true;
            m_Main = ForwardShadowMap();
            m_Main.light = const_cast<ActiveLight*>(block.mainLight);
        }
        if (m_Main.light == block.mainLight)
            m_Main.receiverBounds.Encapsulate(MinMaxAABB(bounds.GetMin(), bounds.GetMax()));
    }
    if (!additionalShadows)
        return;
    for (int i = 0; i < block.addLightCount; ++i)
    {
        ActiveLight* light = const_cast<ActiveLight*>(block.GetAddLight(i));
        // The main light is passed over here because m_Main already holds its map; a second entry
        // would prepare and draw it twice.
        if (light->shadowedLight != nullptr && light->insideShadowRange && !(m_HasMain && light == m_Main.light))
            PutAdditionalShadowLight(bounds, *light, context.m_WorldToCamera, results->shadowCullData->shadowDistance, m_Additional);
    }
}

void ForwardShadows::Prepare(const RenderLoopContext& context)
{
    if (!m_Enabled)
        return;
    // No null test is needed as long as the context is the one CollectReceiver got: m_Enabled is
    // set only after that method has found cull results.
    const CullResults& results = *context.m_CullResults;
    // The main light's shadows reach the forward passes only through the
    // screen-space mask: without the collect shader its map is not drawn.
    if (m_HasMain && !ScreenSpaceShadowsAvailable())
        m_HasMain = false;
    if (m_HasMain)
    {
        // A cached map needs no job. Only on a miss are the bounds widened and a header requested;
        // the drawing itself waits for RenderMaps.
        m_Main.cachedData = FindShadowMapInCache(context.m_ShadowMapCache, m_Main.light->light);
        if (m_Main.cachedData == nullptr)
        {
            WidenReceivers(m_Main.receiverBounds, 0.01f);
            m_Main.jobHeader = PrepareShadowMaps(results, *m_Main.light, m_Main.receiverBounds);
        }
        else
            m_Main.texture = m_Main.cachedData->shadowMap;
        // With neither a cached map nor a header there is nothing to draw. The main light is
        // dropped, so Any and Find stop reporting it.
        if (m_Main.cachedData == nullptr && m_Main.jobHeader == nullptr)
            m_HasMain = false;
    }
    for (ForwardShadowMap& map : m_Additional)
    {
        // Same choice as for the main light, except that an entry with a null header stays in the
        // list. RenderMaps passes over it and its texture stays null, so a caller of Find has to
        // check the texture.
        map.cachedData = FindShadowMapInCache(context.m_ShadowMapCache, map.light->light);
        if (map.cachedData == nullptr)
        {
            WidenReceivers(map.receiverBounds, 0.01f);
            map.jobHeader = PrepareShadowMaps(results, *map.light, map.receiverBounds);
        }
        else
        {
            map.texture = map.cachedData->shadowMap;
            map.shadowMatrix = map.cachedData->worldToShadow[0];
        }
    }
}

namespace
{
// A cached texture is a mask already unless it has a depth format: a stereo
// camera's cache (and a path that keeps the map itself) holds the cascaded map.
bool IsCascadedDepthMap(const RenderTexture& texture)
{
    const int format = static_cast<int>(texture.GetColorFormat());
    return format == 1 || format == 3;
}

// A stereo camera draws its shadow maps with the view it was culled with; its
// own matrices come back afterwards, implicit ones as implicit.
class CullViewForStereo
{
public:
    CullViewForStereo(Camera& camera, const ShadowCullData* cullData) : m_Camera(camera)
    {
        // For a mono camera, or without cull data, neither the constructor nor the destructor
        // touches the camera.
        m_Active = cullData != nullptr && camera.GetStereoEnabled();
        if (!m_Active)
            return;
        // Flags and matrices are read before the setters below replace them. Read afterwards, they
        // would describe the cull view, and the destructor could not bring the camera's own back.
        m_ImplicitView = camera.IsImplicitWorldToCamera();
        m_ImplicitProjection = camera.IsImplicitProjection();
        m_View = camera.GetWorldToCameraMatrix();
        m_Projection = camera.GetProjectionMatrix();
        camera.SetWorldToCameraMatrix(cullData->cameraWorldToCamera);
        camera.SetProjectionMatrix(cullData->cameraProjection);
    }
    ~CullViewForStereo()
    {
        if (!m_Active)
            return;
        if (m_ImplicitView)
            m_Camera.ResetWorldToCameraMatrix();
        else
            m_Camera.SetWorldToCameraMatrix(m_View);
        if (m_ImplicitProjection)
            m_Camera.ResetProjectionMatrix();
        else
            m_Camera.SetProjectionMatrix(m_Projection);
    }
    // A copy would restore the camera a second time from its own destructor.
    CullViewForStereo(const CullViewForStereo&) = delete;
    CullViewForStereo& operator=(const CullViewForStereo&) = delete;

private:
    Camera& m_Camera;
    bool m_Active = false;
    bool m_ImplicitView = true;
    bool m_ImplicitProjection = true;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Drawing maps and masks moves the target, viewport and matrices; the
// camera's come back once they are done.
class CameraTargetScope
{
public:
    // The state is captured at construction, so a scope has to exist before the first map is
    // drawn. It keeps only a reference to the context, which must outlive it.
    explicit CameraTargetScope(const RenderLoopContext& context)
        : m_Context(context), m_Target(RenderTexture::GetActive()), m_Viewport(GetGfxDevice()->GetViewport()),
          m_Projection(GetGfxDevice()->GetProjectionMatrix())
    {
    }
    void Restore(Rizuzev::ShaderPassContext& passContext)
    {
        GfxDevice& device = *GetGfxDevice();
        // SetupRender goes first and the saved values after it, so that they are what is left
        // standing. The view matrix comes from the context, not from a saved copy. No destructor
        // does this: whoever makes the scope has to call Restore.
        m_Context.m_Camera->SetupRender(passContext, 0);
        RenderTexture::SetActive(m_Target);
        device.SetViewport(m_Viewport);
        device.SetProjectionMatrix(m_Projection);
        device.SetViewMatrix(m_Context.m_WorldToCamera);
    }

private:
    const RenderLoopContext& m_Context;
    RenderTexture* m_Target;
    RectInt m_Viewport;
    Matrix4x4f m_Projection;
};

void LogMask(const Light& light, const RenderTexture& mask)
{
    // The mask's ID goes to the newest log entry, and only if that entry is this light's;
    // otherwise it would be tied to another light's map.
    if (g_ShadowMapLog != nullptr && !g_ShadowMapLog->empty() && g_ShadowMapLog->back().lightInstanceID == light.GetInstanceID())
        g_ShadowMapLog->back().maskInstanceID = mask.GetInstanceID();
}
}  // namespace

// Settles which texture the light's draws use. A cached mono mask is taken as it is, a light
// without a screen-space mask keeps its map with the shadow keywords cleared, and otherwise the
// cascaded map is collected into a new mask. data changes only for a freshly drawn mono map.
bool ForwardShadows::UseShadowData(ForwardShadowMap& map, const Light& light, ShadowCachingData& data, bool fromCache, bool collect, bool soft,
                                   const RenderLoopContext& context, Rizuzev::ShaderPassContext& passContext)
{
    Camera& camera = *context.m_Camera;
    map.texture = data.shadowMap;
    map.shadowMatrix = data.worldToShadow[0];
    map.ownsTexture = false;
    const bool stereo = camera.GetStereoEnabled();
    // collect is true for the main light and for CollectShadows, so an additional directional
    // light keeps its own map and gets no mask.
    const bool screenSpace = collect && gGraphicsCaps.hasRenderToTexture && data.shadowMap != nullptr && light.GetType() == kLightDirectional;
    if (screenSpace && !stereo && fromCache && !IsCascadedDepthMap(*data.shadowMap))
        return true;
    if (!screenSpace)
    {
        SetNoShadowsKeywords(passContext);
        return false;
    }
    // Keywords, light properties and cascade parameters have to be in place before
    // ComputeScreenSpaceShadowMap draws with them.
    SetShadowsKeywords(passContext, kLightDirectional, light.GetShadows(), false, soft);
    camera.SetupRender(passContext, 0);
    SetLightShadowProps(camera, light, data.shadowMap, data.worldToShadow[0], passContext);
    SetCascadedShadowShaderParams(data.worldToShadow, data.cascadeCount, data.splitDistances, data.splitSpheres,
                                  Vector2f(static_cast<float>(data.shadowMap->GetWidth()), static_cast<float>(data.shadowMap->GetHeight())),
                                  passContext);
    light.SetPropsToRizuzev(1.0f);
    // The map goes back to the pool once collected unless a cache entry or
    // the other eye still needs it.
    RenderTexture* mask = ComputeScreenSpaceShadowMap(camera, const_cast<Light&>(light), data.shadowMap, light.GetShadows(), passContext,
                                                      !stereo && !fromCache);
    if (mask == nullptr)
    {
        // The depth map stays the data's; the light draws unshadowed.
        SetNoShadowsKeywords(passContext);
        return false;
    }
    LogMask(light, *mask);
    map.texture = mask;
    // A fresh mono map went back to the pool with the collect, so data takes the mask in its place
    // and that is what the caller stores. In the other cases data keeps its cascaded map and this
    // entry owns the mask.
    if (stereo || fromCache)
        // Each eye (and each call on a kept map) makes its own mask.
        map.ownsTexture = true;
    else
        data.shadowMap = mask;
    return true;
}

void ForwardShadows::RenderLightShadowMaps(ForwardShadowMap& map, bool soft, const RenderLoopContext& context,
                                           Rizuzev::ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    const Light& light = *map.light->light;
    SetShadowsKeywords(passContext, light.GetType(), light.GetShadows(), false, soft);
    device.SetViewMatrix(context.m_WorldToCamera);
    ShadowCachingData data;
    if (map.cachedData != nullptr)
    {
        // Working on a copy keeps the cache entry's own fields unchanged.
        data = *map.cachedData;
        LogCacheHit(map);
    }
    else
    {
        // The header's matrices and splits are read once its map is drawn.
        const CullViewForStereo view(*context.m_Camera, context.m_CullResults != nullptr ? context.m_CullResults->shadowCullData : nullptr);
        // The stereo view ends with this block, so the camera has its own matrices again before
        // UseShadowData collects the mask.
        data = ShadowCachingDataFromHeader(*map.jobHeader, RenderShadowMaps(map.jobHeader, passContext));
    }
    const bool screenSpace = UseShadowData(map, light, data, map.cachedData != nullptr, &map == &m_Main, soft, context, passContext);
    if (&map == &m_Main)
        m_MainScreenSpace = screenSpace;
    // A map from the cache is stored already, and without a map there is nothing to store. Below,
    // a map the cache refuses is kept until Cleanup if the draws use it; a stereo camera's
    // cascaded map, whose mask is already made, goes back at once.
    if (map.cachedData != nullptr || data.shadowMap == nullptr)
        return;
    // The mask for a mono camera, the cascaded map itself for a stereo one
    // (its second eye collects it again).
    if (!StoreShadowMapInCache(context.m_ShadowMapCache, data, &light))
    {
        // Not taken: the call releases it, at once when nothing draws with it.
        if (data.shadowMap == map.texture)
            map.ownsTexture = true;
        else if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->ReleaseTempBuffer(data.shadowMap);
    }
}

RenderTexture* ForwardShadows::CollectShadows(const ShadowCachingData& cached, const Light& light, bool soft, const RenderLoopContext& context,
                                              Rizuzev::ShaderPassContext& passContext, bool& ownsTexture)
{
    ownsTexture = false;
    if (context.m_Camera == nullptr)
        return nullptr;
    CameraTargetScope scope(context);
    ForwardShadowMap map;
    // UseShadowData gets this copy and fromCache as true, so the caller's data stays as it was and
    // its map is not released by the collect.
    ShadowCachingData data = cached;
    UseShadowData(map, light, data, true, true, soft, context, passContext);
    scope.Restore(passContext);
    // ForwardShadowMap has no destructor that releases its texture, so ownership leaves through
    // this flag.
    ownsTexture = map.ownsTexture;
    return map.texture;
}

void ForwardShadows::RenderMaps(const RenderLoopContext& context, Rizuzev::ShaderPassContext& passContext)
{
    if (!m_Enabled)
        return;
    const bool soft = GetSoftShadowsEnabled();
    bool drew = false;
    CameraTargetScope scope(context);
    if (m_HasMain && (m_Main.cachedData != nullptr || m_Main.jobHeader != nullptr))
    {
        RenderLightShadowMaps(m_Main, soft, context, passContext);
        drew = true;
    }
    for (ForwardShadowMap& map : m_Additional)
        if (map.cachedData != nullptr || map.jobHeader != nullptr)
        {
            RenderLightShadowMaps(map, soft, context, passContext);
            drew = true;
        }
    // When no map was drawn the device state has not moved, and the restore is skipped.
    if (drew)
        scope.Restore(passContext);
    // Runs after the last light whether or not maps were drawn, so that its keywords do not carry
    // over into the draws that follow.
    SetNoShadowsKeywords(passContext);
}

void ForwardShadows::Cleanup()
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    auto release = [&](ForwardShadowMap& map) {
        if (map.ownsTexture && map.texture != nullptr && manager != nullptr)
            manager->ReleaseTempBuffer(map.texture);
        map.ownsTexture = false;
        if (map.jobHeader != nullptr)
            ReleaseShadowMapJobHeader(map.jobHeader);
        map.jobHeader = nullptr;
    };
    // A main light dropped in Prepare has no header and no texture of its own, so there is nothing
    // to release for it.
    if (m_HasMain)
        release(m_Main);
    for (ForwardShadowMap& map : m_Additional)
        release(map);
}

// Returns a pointer into this object, valid until the list grows or the object dies. Before
// RenderMaps, an entry without a cached map has no texture yet.
const ForwardShadowMap* ForwardShadows::Find(const ActiveLight* light) const
{
    if (light == nullptr || !m_Enabled)
        return nullptr;
    if (m_HasMain && m_Main.light == light)
        return &m_Main;
    for (const ForwardShadowMap& map : m_Additional)
        if (map.light == light)
            return &map;
    return nullptr;
}
