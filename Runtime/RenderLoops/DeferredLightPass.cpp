/*
 * Adds one light to the light buffer by drawing its volume, or a quad, under a stencil test.
 * RenderLightDeferred fills the shared property sheet, the device's builtin values and the
 * material, then lets RenderDeferredLightShadows fetch or draw the shadow map. It binds again what
 * that step changed, may mark the pixels inside the volume, and ends with one or two lighting
 * draws. Temporary shadow targets go back to the pool after the last draw, because the draws
 * sample them. The stencil byte links the steps: the lighting draws test bits 6 and 7 and the
 * layer bits, and the tag bit is set and cleared within one light.
 */
#include "Runtime/RenderLoops/DeferredLightPass.h"

#include <algorithm>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

DeferredNames::DeferredNames()
{
    const char* gbufferNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    lightPos.Init("_LightPos");
    lightDir.Init("_LightDir");
    lightColor.Init("_LightColor");
    lightTexture0.Init("_LightTexture0");
    lightTextureB0.Init("_LightTextureB0");
    lightBuffer.Init("_LightBuffer");
    lightAsQuad.Init("_LightAsQuad");
    stencilNonBackground.Init("_StencilNonBackground");
    shadowMapTexture.Init("_ShadowMapTexture");
    cameraDepthTexture.Init("_CameraDepthTexture");
    cameraNormalsTexture.Init("_CameraNormalsTexture");
    cameraReflectionsTexture.Init("_CameraReflectionsTexture");
    for (int i = 0; i < 4; ++i)
        gbuffer[i].Init(gbufferNames[i]);
    srcBlend.Init("_SrcBlend");
    dstBlend.Init("_DstBlend");
}

const DeferredNames& GetDeferredNames()
{
    // Built on the first call and shared from then on, so the name strings are not looked up again
    // for each light.
    static const DeferredNames s_Names;
    return s_Names;
}

namespace
{
// The value of GetLightmapping that DeferredLightmapMode turns into mode 1; a lightmapped light
// with another value gets mode 2.
const int kLightmappingMixed = 1;

BuiltinShaderVectorParam LightPassVectorParam(const char* name)
{
    int index = 0;
    // The lookup writes the parameter's index through the pointer, and the cast makes it the enum
    // type that SetVectorParam takes.
    IsVectorBuiltinParam(name, &index);
    return static_cast<BuiltinShaderVectorParam>(index);
}

BuiltinShaderMatrixParam LightPassMatrixParam(const char* name)
{
    int index = 0;
    IsMatrixBuiltinParam(name, &index);
    return static_cast<BuiltinShaderMatrixParam>(index);
}

// The member initialisers do the name lookups, so constructing one object resolves the whole set.
// The order of shadowOffsets matches the corner order that RenderDeferredLightShadows writes.
struct LightPassParams
{
    BuiltinShaderMatrixParam lightMatrix = LightPassMatrixParam("_LightMatrix0");
    BuiltinShaderMatrixParam world2Shadow = LightPassMatrixParam("_World2Shadow");
    BuiltinShaderVectorParam lightmapFade = LightPassVectorParam("vezod_LightmapFade");
    BuiltinShaderVectorParam lightShadowData = LightPassVectorParam("_LightShadowData");
    BuiltinShaderVectorParam lightPositionRange = LightPassVectorParam("_LightPositionRange");
    BuiltinShaderVectorParam shadowOffsets[4] = {LightPassVectorParam("_ShadowOffsets0"), LightPassVectorParam("_ShadowOffsets1"),
                                                 LightPassVectorParam("_ShadowOffsets2"), LightPassVectorParam("_ShadowOffsets3")};
};

const LightPassParams& GetLightPassParams()
{
    static const LightPassParams s_Params;
    return s_Params;
}

// Said once per light and cause: a shadowed light drawn without its shadows
// must not pass unnoticed, nor flood the log every frame.
void SayDrawnWithoutShadows(const Light& light, const char* cause)
{
    const std::string message = std::string("Deferred light '") + light.GetName() + "' is drawn without shadows: " + cause;
    LogRepeatingStringWithFlags(message.c_str(), kWarning, light.GetInstanceID());
}
}  // namespace

// Needs either record.cachedShadow or record.shadowJob: without a cached entry the job is
// dereferenced unchecked, and the caller's wantsShadows test guarantees one of them. Both failure
// returns set the no-shadows keywords first, so the caller can draw the light without looking at
// the answer. out.drewMap may be true even on failure, since the render target may have changed by
// then.
bool RenderDeferredLightShadows(const DeferredLightPassParams& params, const LightingContext& record, DeferredLightShadow& out)
{
    const RenderLoopContext& context = *params.context;
    Light& light = const_cast<Light&>(*record.activeLight->light);
    Camera& camera = *context.m_Camera;
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const LightPassParams& builtins = GetLightPassParams();
    const LightType type = light.GetType();
    const bool stereo = camera.GetStereoEnabled();

    // Quality level 1 allows hard shadows only.
    int shadowType = light.GetShadows();
    // Type 0 is left alone, so a light without shadows does not gain hard ones. At quality 1 a
    // type of 2 becomes 1; at quality 2 it stays 2.
    if (params.shadowQuality == 1 && shadowType != 0)
        shadowType = 1;
    SetShadowsKeywords(passContext, type, shadowType, false, true);
    device.SetViewMatrix(context.m_WorldToCamera);
    // The previous light's last draw left its stencil test on the device; left in place, it could
    // reject pixels of the shadow map or the mask.
    device.SetStencilState(params.disabledStencil, 0);

    ShadowCachingData data;
    const bool cached = record.cachedShadow != nullptr;
    if (cached)
    {
        data = *record.cachedShadow;
        LogShadowMapCacheHit(light, data);
    }
    else
    {
        // The light buffer is bound again after the map: its contents stay.
        device.IgnoreNextUnresolveOnRS(device.GetActiveRenderColorSurface(0));
        data = ShadowCachingDataFromHeader(*record.shadowJob, RenderShadowMaps(record.shadowJob, passContext));
        // Set before the null check below, so the caller binds the light buffer again even when no
        // map came back.
        out.drewMap = true;
    }
    if (data.shadowMap == nullptr)
    {
        SayDrawnWithoutShadows(light, "its shadow map could not be created");
        SetNoShadowsKeywords(passContext);
        return false;
    }

    // The first component is the light left in full shadow: strength 0.8 gives 0.2.
    // RenderLightDeferred writes this parameter again before each lighting draw, then with the
    // fade terms.
    values.SetVectorParam(builtins.lightShadowData, Vector4f(1.0f - light.GetShadowSettings().m_Strength, 0.0f, 0.0f, 0.0f));
    RenderTexture* sampled = data.shadowMap;
    if (type == kLightSpot)
        values.SetMatrixParam(builtins.world2Shadow, data.worldToShadow[0]);
    else if (type == kLightDirectional)
    {
        values.SetMatrixParam(builtins.world2Shadow, data.worldToShadow[0]);
        SetCascadedShadowShaderParams(data.worldToShadow, data.cascadeCount, data.splitDistances, data.splitSpheres,
                                      Vector2f(static_cast<float>(data.shadowMap->GetWidth()), static_cast<float>(data.shadowMap->GetHeight())),
                                      passContext);
        // Without stereo, the first draw puts the finished mask in the cache and a later hit
        // samples it directly. With stereo the cache holds the cascaded map instead, so the mask
        // is made anew from it even on a hit.
        if (stereo || !cached)
        {
            // The mask is collected with the values the forward path hands
            // the collect shader (fade included), so the sun's shadow is the
            // same on both paths and the leftovers can read it from the cache.
            SetLightShadowProps(camera, light, data.shadowMap, data.worldToShadow[0], passContext);
            RenderTexture* mask = ComputeScreenSpaceShadowMap(camera, light, data.shadowMap, shadowType, passContext);
            out.drewMap = true;
            if (mask == nullptr)
            {
                // This early return skips the store and release step below, so a map drawn just
                // now must be given back here. A cached map belongs to the cache and is left
                // alone.
                if (!cached)
                    GetRenderBufferManager().ReleaseTempBuffer(data.shadowMap);
                SayDrawnWithoutShadows(light, "its screen-space shadow mask could not be made");
                SetNoShadowsKeywords(passContext);
                return false;
            }
            // From here sampled is what the light reads, while data.shadowMap is what may go into
            // the cache; the two differ only for a stereo camera.
            sampled = mask;
            // A stereo camera keeps the cascaded map for the second eye.
            if (stereo)
                out.release[1] = mask;
            else
                data.shadowMap = mask;
        }
        else
            // The cache holds the mask already.
            SetShadowsKeywords(passContext, type, shadowType, true, true);
    }
    else if (type == kLightPoint)
    {
        const Vector3f position = light.GetWorldPosition();
        const float range = light.GetRange();
        // The last component is the reciprocal of the range: a range of 10 gives 0.1, and a range
        // of zero gives 0 instead of a division by zero.
        values.SetVectorParam(builtins.lightPositionRange, Vector4f(position, range > 0.0f ? 1.0f / range : 0.0f));
    }

    if (!cached)
    {
        // The map is kept for the forward leftovers only when one of them
        // receives shadows (and the sun's mask only where cascades exist).
        const bool release =
            !stereo && ((type == kLightDirectional && !gGraphicsCaps.supportsShadowCascades) || !params.leftoverReceiver);
        // A new map ends with exactly one owner: the cache if it accepts the map, else the release
        // list. When release is already true the store is not tried. The map is only noted here,
        // not freed, because the lighting draws still have to sample it.
        if (release || !StoreShadowMapInCache(context.m_ShadowMapCache, data, &light))
            out.release[0] = data.shadowMap;
    }

    // Half a texel of the texture actually sampled, which for the sun is the mask: a width of 1024
    // gives about 0.000488. The four offsets are the corners of a one-texel square around the
    // sample point, and the lower bound of 1 keeps an empty size from dividing by zero.
    const float h = 0.5f / static_cast<float>(std::max(sampled->GetWidth(), 1));
    const float v = 0.5f / static_cast<float>(std::max(sampled->GetHeight(), 1));
    values.SetVectorParam(builtins.shadowOffsets[0], Vector4f(-h, -v, 0.0f, 0.0f));
    values.SetVectorParam(builtins.shadowOffsets[1], Vector4f(h, -v, 0.0f, 0.0f));
    values.SetVectorParam(builtins.shadowOffsets[2], Vector4f(-h, v, 0.0f, 0.0f));
    values.SetVectorParam(builtins.shadowOffsets[3], Vector4f(h, v, 0.0f, 0.0f));
    params.material->SetTexture(GetDeferredNames().shadowMapTexture, sampled);
    return true;
}

int DeferredLightmapMode(const Light& light)
{
    // Tested before the lightmapped flag, so an area light is mode 2 even when it has no baked
    // data.
    if (light.GetType() == kLightArea)
        return 2;
    if (!light.GetActuallyLightmapped())
        return 0;
    return light.GetLightmapping() == kLightmappingMixed ? 1 : 2;
}

bool g_DeferredLightTagging = true;
DeferredLightDrawObserver g_DeferredLightDrawObserver = nullptr;

// The tag is found by comparing the depth of the volume's front and back faces with the scene, so
// both must be whole; a clip plane cutting one away would give wrong marks. Mode 0 also means a
// single lighting draw, which matters because that draw clears the tag.
bool DeferredLightIsTagged(const ActiveLight& active, int lightmapMode)
{
    const LightType type = active.light->GetType();
    return !active.intersectsNear && !active.intersectsFar && lightmapMode == 0 && (type == kLightSpot || type == kLightPoint);
}

// The pointers in params and record.activeLight must be set. Deferred shading must also pass a
// light buffer that exists already, while the pre-pass may pass a null one to be made here. Blend,
// raster, depth and stencil state are left as the last draw set them, so the caller must not count
// on its own.
void RenderLightDeferred(const DeferredLightPassParams& params, const LightingContext& record)
{
    const ActiveLight& active = *record.activeLight;
    const Light& light = *active.light;
    GfxDevice& device = *GetGfxDevice();
    Rizuzev::ShaderPassContext& passContext = *Rizuzev::g_SharedPassContext;
    Rizuzev::PropertySheet& globals = passContext.GetProperties();
    const DeferredNames& names = GetDeferredNames();
    const LightPassParams& builtins = GetLightPassParams();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const RenderLoopContext& context = *params.context;
    const LightType type = light.GetType();

    // The first pre-pass light makes the light buffer, cleared to "no light".
    if (params.prePass && *params.lightBuffer == nullptr)
    {
        RenderTexture* buffer = GetDeferredTempBuffer("Light Buffer", kDepthFormatNone, params.hdr ? device.GetDefaultHDRRTFormat() : kRTFormatARGB32, 0,
                                                      kRTReadWriteLinear);
        // The light is skipped and the caller's pointer stays null, so the next pre-pass light
        // tries again. Nothing that needs undoing has been changed yet.
        if (buffer == nullptr)
            return;
        *params.lightBuffer = buffer;
        RenderSurfaceHandle color = buffer->GetColorSurfaceHandle();
        // The camera target's depth surface is bound along with the new colour, because the
        // lighting draws test against the scene's depth and stencil. The old colour need not be
        // loaded, as the clear replaces it.
        RenderTexture::SetActive(1, &color, params.cameraTarget->GetDepthSurfaceHandle(), &buffer, 0, kCubeFaceUnknown, kRTActiveDontLoadColor);
        // Zero is neutral when lights are added and one is neutral when they are multiplied.
        const float clear = params.hdr ? 0.0f : 1.0f;
        // Clears colour alone: the depth and stencil left by the scene are needed by the light
        // draws.
        GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0, passContext);
    }
    RenderTexture* lightBuffer = *params.lightBuffer;

    const Matrix4x4f& worldToLocal = light.GetWorldToLocalMatrix();
    Matrix4x4f localToWorld;
    InvertMatrix4x4_General3D(worldToLocal.GetPtr(), localToWorld.GetPtr());
    const Vector3f position = localToWorld.GetPosition();
    // The third column of the local-to-world matrix is the light's local z axis in world space,
    // the way it points.
    const Vector3f direction(localToWorld.Get(0, 2), localToWorld.Get(1, 2), localToWorld.Get(2, 2));
    light.SetLightKeyword();

    if (type == kLightPoint)
        values.SetMatrixParam(builtins.lightMatrix, worldToLocal);
    else if (type == kLightDirectional)
    {
        // Read from right to left: into light space, divided by the cookie size, then moved by a
        // half. With a cookie size of 10, a local x of -5 lands at 0, 0 at 0.5 and 5 at 1, so one
        // cookie tile is centred on the light.
        Matrix4x4f translate, scale;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        const float inv = 1.0f / light.GetCookieSize();
        scale.SetScale(Vector3f(inv, inv, 0.0f));
        values.SetMatrixParam(builtins.lightMatrix, translate * scale * worldToLocal);
    }
    else if (type == kLightSpot)
    {
        // After the divide by w, the projected range of -1 to 1 becomes 1 to 0 in x and y, and the
        // cone's axis lands at 0.5. The translation may come before the divide because the matrix
        // product scales it by w.
        Matrix4x4f translate, scale, perspective;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        perspective.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0f, light.GetRange());
        values.SetMatrixParam(builtins.lightMatrix, translate * scale * perspective * worldToLocal);
    }

    Texture* cookie = AssignCookieToMaterial(light, params.material);
    float savedBias = 0.0f;
    if (cookie != nullptr)
    {
        // The coordinates projected onto the scene jump at depth edges, where the hardware would
        // pick blurred mip levels; the strong negative bias pulls sampling back to the detailed
        // ones. The setting belongs to the texture, not to this light, so it is restored at the
        // end, and no return may be added in between without restoring it.
        savedBias = cookie->GetSettings().m_MipBias;
        cookie->SetMipMapBiasNoDirty(-8.0f);
    }
    // A volume cut by both clip planes has neither its front nor its back faces whole, and a
    // directional light has no volume, so these are drawn as a quad.
    const bool asQuad = (active.intersectsNear && active.intersectsFar) || type == kLightDirectional;
    const int layerMask = LightMask(light, *params.layers);
    globals.SetFloat(names.lightAsQuad, asQuad ? 1.0f : 0.0f);
    const float range = light.GetRange();
    // The last component is one over the squared range: a range of 10 gives 0.01, and zero stays
    // 0.
    globals.SetVector(names.lightPos, Vector4f(position, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    globals.SetVector(names.lightDir, Vector4f(direction, 0.0f));
    const ColorRGBAf& color = light.GetFinalColor();
    globals.SetVector(names.lightColor, Vector4f(color.r, color.g, color.b, color.a));
    params.material->SetTexture(names.lightTextureB0, builtintex::GetAttenuationTexture());

    // Shadows: the map and its values, drawn into targets of their own; the
    // light buffer, the matrices and the clip planes come back afterwards.
    DeferredLightShadow shadow;
    // Quality 0 turns shadows off even when a job or a cached map exists.
    const bool wantsShadows = (record.shadowJob != nullptr || record.cachedShadow != nullptr) && params.shadowQuality != 0;
    // Saved now because the shadow step replaces the view matrix at its very start, even if it
    // then fails.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    if (wantsShadows)
        RenderDeferredLightShadows(params, record, shadow);
    else
        SetNoShadowsKeywords(passContext);

    // The pre-pass keeps its light buffer bound from light to light.
    if (!params.prePass || shadow.drewMap)
    {
        RenderSurfaceHandle buffer = lightBuffer->GetColorSurfaceHandle();
        const RenderSurfaceHandle depth = params.cameraTarget->GetDepthSurfaceHandle();
        // Skips the switch when the right targets are bound already. The count is compared too,
        // since a larger set of targets could share the same first colour and depth. The zero
        // flags, unlike those used when the buffer was made, do not ask to drop the light gathered
        // so far.
        if (device.GetActiveRenderColorSurface(0) != buffer || device.GetActiveRenderDepthSurface() != depth || device.GetActiveRenderTargetCount() != 1)
            RenderTexture::SetActive(1, &buffer, depth, &lightBuffer, 0, kCubeFaceUnknown, 0);
    }
    if (wantsShadows)
    {
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        SetClippingPlaneShaderProps(device);
        device.SetBackfaceMode(false);
    }

    const int lightmapMode = DeferredLightmapMode(light);
    // Without a usable default material there is nothing to tag with: the
    // light is then drawn untagged (the tag only saves fragments).
    const ChannelAssigns* tagChannels = nullptr;
    if (g_DeferredLightTagging && DeferredLightIsTagged(active, lightmapMode))
        if (Vezod::Material* tagMaterial = Vezod::Material::GetDefault())
            tagChannels = tagMaterial->SetPassSlow(0, passContext, 0, false);
    // True only if the tag draw has a mesh to draw. The lighting draw of a tagged light demands
    // the tag bit, so claiming a tag that was never drawn would leave the light out altogether.
    const bool tagged = tagChannels != nullptr && ChooseLightMesh(active, asQuad) >= 0 &&
                        GetLightMeshInstanceID(ChooseLightMesh(active, asQuad)) != 0;
    if (tagged)
    {
        const ChannelAssigns* channels = tagChannels;
        GfxBlendState noColor;
        noColor.renderTargetWriteMask = 0;
        noColor.srcBlend = noColor.srcBlendAlpha = kBlendOne;
        noColor.dstBlend = noColor.dstBlendAlpha = kBlendZero;
        device.SetBlendState(device.CreateBlendState(noColor));
        GfxRasterState noCull;
        // Both faces must be drawn, because the mark depends on how many of them fail the depth
        // test.
        noCull.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(noCull));
        GfxDepthState depthTest;
        depthTest.depthWrite = 0;
        depthTest.depthFunc = kCmpLessEqual;
        device.SetDepthState(device.CreateDepthState(depthTest));
        // Each face hidden behind the scene flips the tag bit. A surface inside the volume hides
        // only the back face: one flip, tag set. A surface in front of the volume hides both: two
        // flips, tag clear. A surface behind it hides none, and the tag stays clear.
        GfxStencilState tag;
        tag.stencilEnable = 1;
        tag.readMask = 255;
        tag.writeMask = kStencilLightTag;
        // With layer bits in use, a pixel whose whole stencil byte equals the reference is passed
        // over; a layerMask of 4, for example, gives 196. Other pixels of excluded layers may
        // still be tagged, but the lighting draw rejects them.
        tag.stencilFuncFront = tag.stencilFuncBack = layerMask != 0 ? kCmpNotEqual : kCmpAlways;
        tag.stencilZFailOpFront = tag.stencilZFailOpBack = kStencilInvert;
        device.SetStencilState(device.CreateStencilState(tag), layerMask | 192);
        if (g_DeferredLightDrawObserver)
            g_DeferredLightDrawObserver(true, true);
        RenderLightGeom(context, active, position, localToWorld, asQuad, channels);
        if (g_DeferredLightDrawObserver)
            g_DeferredLightDrawObserver(true, false);
    }

    const int passCount = lightmapMode == 2 ? 2 : 1;
    for (int i = 1; i <= passCount; ++i)
    {
        // Mode 0 leaves bit 6 untested and mode 1 asks for it set. Mode 2 asks for it set in the
        // first pass and clear in the second, so its references are 192 and then 128.
        const int bits = lightmapMode == 0 ? 0 : (lightmapMode == 1 ? 64 : (i == 1 ? 64 : 0));
        const Vector4f& fade = params.fade;
        const bool firstOrRealtime = lightmapMode == 0 || i == 1;
        // The last two fade terms go to one parameter or the other: to the lightmap fade in the
        // second pass of mode 2, and to the shadow data in the other cases.
        values.SetVectorParam(builtins.lightmapFade, Vector4f(fade.x, fade.y, firstOrRealtime ? 0.0f : fade.z, firstOrRealtime ? 0.0f : fade.w));
        const float strength = light.GetShadowSettings().m_Strength;
        const bool secondLightmapped = lightmapMode != 0 && i == 2;
        values.SetVectorParam(builtins.lightShadowData,
                              Vector4f(1.0f - strength, fade.y, secondLightmapped ? 0.0f : fade.z, secondLightmapped ? 0.0f : fade.w));
        int passIndex = 0;
        if (params.prePass)
            passIndex = params.hdr ? 1 : 0;
        else
        {
            // The blend factors must be on the material before SetPassSlow applies the pass. HDR
            // adds, so 0.3 in the buffer and 0.2 from the light give 0.5; otherwise the two are
            // multiplied, so 0.5 and 0.5 give 0.25.
            params.material->SetFloat(names.srcBlend, params.hdr ? kBlendOne : kBlendDstColor);
            params.material->SetFloat(names.dstBlend, params.hdr ? kBlendOne : kBlendZero);
        }
        const ChannelAssigns* channels = params.material->SetPassSlow(passIndex, passContext, 0, false);
        GfxStencilState stencil;
        stencil.stencilEnable = 1;
        // Bit 6 tells the pixels without a baked lightmap from those with one:
        // a mixed light's one pass reads it, and a baked light's two passes
        // read it too, so each lights its own pixels and none twice.
        int readMask = (lightmapMode == 0 ? 128 : 192) | layerMask;
        // Bit 7 must be set for a pixel to be lit. The layer bits are in the read mask but not in
        // the reference, so a pixel with one of them set fails the equal test: layerMask holds the
        // layers this light leaves out.
        int reference = 128 + bits;
        stencil.writeMask = 255;
        if (tagged)
        {
            // The pixel must carry the tag, and all three outcomes zero it, so the next light
            // starts with the bit clear. The narrow write mask keeps the lightmap and layer bits
            // intact. Clearing in the first pass is possible because a tagged light has just one.
            readMask |= kStencilLightTag;
            reference |= kStencilLightTag;
            stencil.writeMask = kStencilLightTag;
            stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilZero;
            stencil.stencilFailOpFront = stencil.stencilFailOpBack = kStencilZero;
            stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = kStencilZero;
        }
        stencil.readMask = static_cast<uint8_t>(readMask);
        stencil.stencilFuncFront = stencil.stencilFuncBack = kCmpEqual;
        device.SetStencilState(device.CreateStencilState(stencil), reference);
        GfxRasterState raster;
        raster.cullMode = kCullBack;
        GfxDepthState depthTest;
        depthTest.depthWrite = 0;
        depthTest.depthFunc = kCmpLessEqual;
        if (active.intersectsNear && !active.intersectsFar && (type == kLightSpot || type == kLightPoint))
        {
            // The near plane cuts the front faces away and would leave a hole in the light. The
            // back faces are drawn instead, with the depth test turned round, so they light the
            // surfaces lying in front of them.
            raster.cullMode = kCullFront;
            depthTest.depthFunc = kCmpGreater;
        }
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetDepthState(device.CreateDepthState(depthTest));
        if (g_DeferredLightDrawObserver)
            g_DeferredLightDrawObserver(false, true);
        RenderLightGeom(context, active, position, localToWorld, asQuad, channels);
        if (g_DeferredLightDrawObserver)
            g_DeferredLightDrawObserver(false, false);
    }
    for (RenderTexture* texture : shadow.release)
        if (texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (cookie != nullptr)
        cookie->SetMipMapBiasNoDirty(savedBias);
}
