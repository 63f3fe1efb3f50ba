// Drawing shadow maps: the casters of a prepared light into a temporary depth
// texture (six cube faces, one tile per cascade, or one spot frustum), sorted
// so parts of one material and mesh draw together; the cascade constants; and
// the screen-space shadow mask a directional light's map is collected into.
// Main thread only.
#include "Runtime/RenderLoops/ShadowMaps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// The index starts at -1, so a name the lookup leaves unfilled stays negative, and SetShadowVector
// then skips it.
int ShadowVectorIndex(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return index;
}

int ShadowMatrixIndex(const char* name)
{
    int index = -1;
    IsMatrixBuiltinParam(name, &index);
    return index;
}

// Indices of the shader constants written in this code, resolved by name once so the drawing
// functions can set them by number. Any of them may be negative.
struct ShadowBuiltins
{
    int lightPos0 = ShadowVectorIndex("_WorldSpaceLightPos0");
    int lightPositionRange = ShadowVectorIndex("_LightPositionRange");
    int shadowBias = ShadowVectorIndex("vezod_LightShadowBias");
    int splitsNear = ShadowVectorIndex("_LightSplitsNear");
    int splitsFar = ShadowVectorIndex("_LightSplitsFar");
    int splitSpheres[4] = {ShadowVectorIndex("vezod_ShadowSplitSpheres0"), ShadowVectorIndex("vezod_ShadowSplitSpheres1"),
                           ShadowVectorIndex("vezod_ShadowSplitSpheres2"), ShadowVectorIndex("vezod_ShadowSplitSpheres3")};
    int splitSqRadii = ShadowVectorIndex("vezod_ShadowSplitSqRadii");
    int cascadeScales = ShadowVectorIndex("vezod_ShadowCascadeScales");
    int world2Shadow[4] = {ShadowMatrixIndex("_World2Shadow"), ShadowMatrixIndex("vezod_World2Shadow1"), ShadowMatrixIndex("vezod_World2Shadow2"),
                           ShadowMatrixIndex("vezod_World2Shadow3")};
};

const ShadowBuiltins& Builtins()
{
    // Built on the first call and then shared, so the name lookups are not repeated per light or
    // per caster.
    static const ShadowBuiltins builtins;
    return builtins;
}

// A negative index means the constant was not found, and the write is dropped instead of indexing
// the parameter table out of range.
void SetShadowVector(GfxDevice& device, int index, const Vector4f& value)
{
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), value);
}

void SetShadowMatrix(GfxDevice& device, int index, const Matrix4x4f& value)
{
    if (index >= 0)
        device.GetBuiltinParamValues().SetMatrixParam(static_cast<BuiltinShaderMatrixParam>(index), value);
}

// The static name is initialised on the first call and returned by value afterwards; kInvalid
// marks the state before that.
Rizuzev::FastPropertyName ShadowMapTextureName()
{
    static Rizuzev::FastPropertyName name;
    if (name.index == Rizuzev::FastPropertyName::kInvalid)
        name.Init("_ShadowMapTexture");
    return name;
}

Rizuzev::FastPropertyName ShadowProjectionParamsName()
{
    static Rizuzev::FastPropertyName name;
    if (name.index == Rizuzev::FastPropertyName::kInvalid)
        name.Init("_ShadowProjectionParams");
    return name;
}

// Colour and depth are both cleared to 1, the far end, so texels no caster covers read as
// unshadowed whether the map stores depth as colour or as depth.
void ClearShadowTarget(GfxDevice& device)
{
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
}

// True when soft shadows can really be used: shadow type, graphics caps, quality level and a
// positive shadow distance must all agree. RenderShadowMaps then widens the normal bias of
// directional lights.
bool SoftNormalBias(const ShadowMapJobHeader& h)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return h.shadowType == 2 && gGraphicsCaps.shaderCaps >= 30 && gGraphicsCaps.supportsShadowCascades && !gGraphicsCaps.buggySoftShadows &&
           quality != nullptr && quality->GetCurrent().shadows >= 2 && GetQualityShadowDistance() > 0.0f;
}

// Decides whether two casters can share one LOD fade setup in RenderCasters. Fades of different
// sign, or zero against non-zero, never match.
bool FadesEqual(float a, float b)
{
    if (a == 0.0f && b == 0.0f)
        return true;
    // Positive fades are compared in sixteenths: 0.50 and 0.55 both give 8 and match, while 0.57
    // gives 9 and starts a new group.
    if (a > 0.0f && b > 0.0f)
        return static_cast<int>(a * 16.0f) == static_cast<int>(b * 16.0f);
    // Negative fades are not quantised; they must agree to within 1e-6.
    if (a < 0.0f && b < 0.0f)
        return std::fabs(a - b) <= 1e-6f;
    return false;
}

// Made on first use and kept for the run (found again by instance ID, so a
// material destroyed with its scene, or left without its shader, is made
// anew). A missing shader is looked for again next time rather than
// remembered: it may arrive later with the data that brings it.
int s_CollectMaterialID = 0;

// Tries the kept material first, then the script mapper, then the built-in resources. Returns null
// when no supported shader turns up, so callers must check.
Vezod::Material* GetCollectMaterial()
{
    if (Object* existing = Object::IDToPointer(s_CollectMaterialID))
    {
        // Its own shader, not the default one a material falls back to: a
        // material whose shader is gone would collect with the error shader.
        Vezod::Material* material = static_cast<Vezod::Material*>(existing);
        Shader* own = material->GetShaderPPtr();
        if (own != nullptr && own->IsSupported())
            return material;
        // Destroyed and forgotten before the search below, so a failed search leaves ID 0 and not
        // the ID of a dead material.
        DestroySingleObject(material);
        s_CollectMaterialID = 0;
    }
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader("Hidden/Internal-PrePassCollectShadows");
    // Asked only when listed: an absent resource logs an error per request.
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    if (shader == nullptr && resources != nullptr && resources->GetResourceInstanceID(Shader::GetClassIDStatic(), "Internal-PrePassCollectShadows.shader") != 0)
        shader = resources->GetResource<Shader>("Internal-PrePassCollectShadows.shader");
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 61);
    s_CollectMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
}  // namespace

bool ScreenSpaceShadowsAvailable()
{
    // Not a plain query: the first call may create the collect material, or replace one whose
    // shader has gone.
    return GetCollectMaterial() != nullptr;
}

// Packs the low 16 bits of the mesh ID above a 14-bit depth, so parts of one mesh are adjacent and
// ordered by depth within it. Mesh 3 at depth 0.5 gives (3 << 16) | 8191 = 204799. Higher mesh ID
// bits are shifted out, so two meshes may share a key; that affects order alone.
uint32_t MakeShadowCasterKey1(uint32_t meshID, const Vector3f& center, const Matrix4x4f& worldToClip)
{
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(center.x, center.y, center.z, 1.0f));
    // A centre with w of zero has no projected depth and takes 0, which avoids the division.
    float depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
    uint32_t quantised;
    // Clamped before the conversion: a larger depth would wrap under the 14-bit mask and sort as
    // near.
    if (depth > 1.0f)
        quantised = 16383;
    else
    {
        // NaN depths sort as the nearest.
        depth = depth > 0.0f ? depth : 0.0f;
        quantised = static_cast<uint32_t>(depth * 16383.0f) & 0x3FFF;
    }
    return (meshID << 16) | quantised;
}

// Draws the casters whose visibility bit for this cascade is set, in three steps: collect a
// compact entry per part, sort, then draw, changing state when a group changes. The caller must
// already have bound the target and set projection, view, viewport and light constants. Returns
// the number of parts handed to the batch.
static int RenderCasters(int cascade, const ShadowMapJobHeader& h, Rizuzev::ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    // Saved because drawing may replace them; both are put back at the end, so the next face or
    // cascade does not start from a caster's matrices.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    dynamic_array<CompactCasterSortData> entries(kMemTempAlloc);
    int drawn = 0;
    // Point and spot lights pass cascade 0 and so use bit 0.
    const uint32_t bit = 1u << cascade;
    for (int c = 0; c < static_cast<int>(h.casters.size()); ++c)
    {
        const ShadowCasterData& caster = h.casters[c];
        if ((caster.visibleCascades & bit) == 0)
            continue;
        BaseRenderer* renderer = h.nodeQueue.GetNode(caster.nodeIndex).renderer;
        // The depth uses the camera's matrix, not the light's, so a caster keeps the same key1 in
        // every cascade or face.
        const uint32_t key1 = MakeShadowCasterKey1(renderer->GetMeshIDSmall(), caster.worldAABB->GetCenter(), h.cullData.cameraWorldToClip);
        const bool twoSided = renderer->GetCastShadows() == 2;
        for (int p = caster.partsBegin; p < caster.partsEnd; ++p)
        {
            Vezod::Material* material = h.casterParts[p].material;
            // Stale hashes would sort and group the part by its old state, so they are refreshed
            // before the key is read. Properties are built first, then hashed.
            if (material->GetHashesDirty())
            {
                material->BuildProperties();
                material->UpdateHashes();
            }
            // The low 31 bits hold the material's caster hash and the top bit the two-sided flag:
            // hash 0x12345678 becomes 0x92345678 when two-sided. Both kinds therefore never share
            // a group, and the draw loop reads the cull mode back from this bit.
            const uint32_t key2 = (material->GetShadowCasterHash() & 0x7FFFFFFFu) | (twoSided ? 0x80000000u : 0u);
            entries.push_back(CompactCasterSortData{key1, key2, c, p});
        }
    }
    JobFence sortFence;
    // Entries hold indices into the header's arrays, so sorting moves small records and not the
    // casters. The fence must complete before the entries are read.
    qsort_internal::_QSort(sortFence, entries.begin(), entries.end(), CompactShadowCasterKeySorter());
    CompleteFenceInternal(sortFence);
    if (!entries.empty())
    {
        // Applies to every caster drawn here, on top of the bias in the shader constant, and is
        // reset to zero at the end.
        device.SetGlobalDepthBias(1.0f, 1.0f);
        SetupLODFade(device, context, 0.0f);
        RenderPathStats stats;
        BatchRenderer batch(stats);
        // Outlives one iteration on purpose: parts of the same group reuse the channels of the
        // pass set for its first part. Null means that pass could not be set, and the whole group
        // is skipped.
        const ChannelAssigns* channels = nullptr;
        // Forces the setup for the first entry, whose key and block hash could otherwise equal the
        // zero starting values.
        bool first = true;
        uint32_t lastKey = 0, lastBlock = 0;
        float lastFade = 0.0f;
        int lastTwoSided = -1;
        for (const CompactCasterSortData& e : entries)
        {
            const ShadowCasterData& caster = h.casters[e.casterIndex];
            const ShadowCasterPartData& part = h.casterParts[e.partIndex];
            BaseRenderer* renderer = h.nodeQueue.GetNode(caster.nodeIndex).renderer;
            const TransformInfo& transform = renderer->GetTransformInfo();
            // The property block hash is not part of the sort keys, so renderers with different
            // blocks can alternate within one material and break the batch each time.
            const uint32_t block = static_cast<uint32_t>(RendererPropertyBlockHash(*renderer));
            if (first || e.key2 != lastKey || block != lastBlock || !FadesEqual(caster.lodFade, lastFade))
            {
                // Parts already gathered belong to the previous state and must be drawn before any
                // of it changes.
                batch.Flush();
                first = false;
                lastKey = e.key2;
                lastBlock = block;
                lastFade = caster.lodFade;
                SetupLODFade(device, context, caster.lodFade);
                const int twoSided = (e.key2 & 0x80000000u) != 0 ? 1 : 0;
                // Starting from -1 makes the first group set the cull mode, whichever kind it is.
                if (twoSided != lastTwoSided)
                {
                    device.SetForceCullMode(twoSided ? kCullOff : kCullUnknown);
                    lastTwoSided = twoSided;
                }
                const int type = renderer->GetRendererType();
                // For renderer types 5 to 8 the z component, which carries the normal bias of
                // directional lights, is zeroed while the pass is set. The saved vector goes back
                // straight afterwards, so the next group sees the light's own bias.
                const bool noNormalBias = type >= 5 && type <= 8;
                const int biasIndex = Builtins().shadowBias;
                Vector4f savedBias;
                if (noNormalBias && biasIndex >= 0)
                {
                    savedBias = device.GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(biasIndex));
                    Vector4f bias = savedBias;
                    bias.z = 0.0f;
                    SetShadowVector(device, biasIndex, bias);
                }
                int passIndex = 0;
                // A shader with no usable caster pass yields null here, which leaves channels
                // null.
                Rizuzev::Pass* pass = part.shader->GetShadowCasterPassToUse(part.subShaderIndex, passIndex);
                channels = pass != nullptr ? part.material->SetPassFast(pass, context, part.shader, passIndex, true) : nullptr;
                if (noNormalBias && biasIndex >= 0)
                    SetShadowVector(device, biasIndex, savedBias);
            }
            else if (ShaderDisablesBatching(part.shader, caster.lodFade))
                batch.Flush();
            if (channels != nullptr)
            {
                batch.Add(renderer, transform, part.subsetIndex, channels);
                ++drawn;
            }
        }
        // The last group is still pending after the loop and must be drawn before the matrices,
        // depth bias and cull mode are reset.
        batch.Flush();
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(kCullUnknown);
    return drawn;
}

namespace
{
// The light's command buffers at one of its shadow events.
void ExecuteLightEvent(const Light* light, int event, Rizuzev::ShaderPassContext& context)
{
    // A record without a light simply runs no command buffers.
    if (light != nullptr)
        light->GetRenderEventsContext().ExecuteCommandBuffers(event, context, nullptr, light);
}
}  // namespace

// Returns a temporary texture from the render buffer manager, to be given back with
// ReleaseTempBuffer, or null when none could be made. The header is updated too: it receives the
// map, a pass context and, for point lights, new caster visibility.
RenderTexture* RenderShadowMaps(ShadowMapJobHeader* header, Rizuzev::ShaderPassContext& context)
{
    ShadowMapJobHeader& h = *header;
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return nullptr;
    RenderTexture* map = manager->GetTempBuffer(h.shadowMapWidth, h.shadowMapHeight, kDepthFormat16, h.shadowMapFormat,
                                                h.isCubeMap ? static_cast<uint32_t>(kRBCubemap) : 0u, kRTReadWriteLinear);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    // Bilinear needs format value 3 plus either cascade support or soft shadows. Otherwise nearest
    // filtering keeps neighbouring depths from being blended.
    const bool bilinear = static_cast<int>(h.shadowMapFormat) == 3 && (gGraphicsCaps.supportsShadowCascades || h.shadowType == 2);
    map->SetFilterMode(bilinear ? kTexFilterBilinear : kTexFilterNearest);
    map->ApplySettings();
    if (!map->IsCreated() && !map->Create())
    {
        // The manager still counts the buffer as in use, so it goes back even though creation
        // failed.
        manager->ReleaseTempBuffer(map);
        return nullptr;
    }
    h.shadowMap = map;
    // Casters draw with a context owned by the header and reused if present. It copies the
    // caller's keywords and properties, so what caster passes set does not leak into the caller's
    // context. The light's command buffers run on the caller's context, after this copy.
    if (h.passContext == nullptr)
        h.passContext = VEZOD_NEW(Rizuzev::ShaderPassContext, kMemShadow)();
    h.passContext->GetKeywords() = context.GetKeywords();
    h.passContext->GetProperties().CopyFrom(context.GetProperties());
    h.passContext->m_Word = context.m_Word;
    h.properties = &h.passContext->GetProperties();
    Rizuzev::ShaderPassContext& casterContext = *h.passContext;
    // The casters and their parts are read after this point, so the preparing job must have
    // finished.
    CompleteFenceInternal(h.prepareFence);

    GfxDevice& device = *GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // Wireframe would leave holes in the map. The old setting returns after the last light event,
    // so command buffers also run without it.
    device.SetWireframe(false);
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(h.lightType == kLightPoint);
    const ShadowBuiltins& b = Builtins();
    Rizuzev::PropertySheet& properties = *h.properties;
    const Light* light = h.activeLight->light;
    int drawnParts = 0;

    if (h.lightType == kLightPoint)
    {
        // w is the reciprocal of the range, 0.1 for a range of 10, which lets a shader scale
        // distance to 0..1 by multiplying.
        SetShadowVector(device, b.lightPositionRange, Vector4f(h.lightPos.x, h.lightPos.y, h.lightPos.z, 1.0f / h.lightRange));
        SetShadowVector(device, b.lightPos0, Vector4f(h.lightPos.x, h.lightPos.y, h.lightPos.z, 1.0f));
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(map, 0, static_cast<CubemapFace>(face));
            ClearShadowTarget(device);
            // Runs once per light, not per face, with the first face bound and already cleared.
            if (face == 0)
                ExecuteLightEvent(light, kLightEventBeforeShadowMap, context);
            device.SetProjectionMatrix(h.cubeFaceProjections[face]);
            device.SetViewMatrix(h.cubeFaceViews[face]);
            SetClippingPlaneShaderProps(device);
            Plane planes[6];
            ExtractProjectionPlanes(h.cubeFaceProjections[face] * h.cubeFaceViews[face], planes);
            // Visibility is recomputed for each face into bit 0, the bit RenderCasters(0, ...)
            // tests. Mask 15 selects the first four planes. The flags are overwritten in place, so
            // the header ends up with those of the last face.
            for (ShadowCasterData& caster : const_cast<dynamic_array<ShadowCasterData>&>(h.casters))
                caster.visibleCascades = IntersectAABBFrustum(*caster.worldAABB, planes, 15) ? 1u : 0u;
            // The near value is capped at 0.01 and the far one lies slightly past the range: range
            // 10 gives 0.01 and 10.1, range 0.5 gives 0.005 and 0.505.
            properties.SetVector(ShadowProjectionParamsName(), Vector4f(0.0f, std::min(0.01f, 0.01f * h.lightRange), 1.01f * h.lightRange, 0.0f));
            drawnParts += RenderCasters(0, h, casterContext);
        }
    }
    else if (h.lightType == kLightDirectional)
    {
        // w is 0 because the vector is a direction; point and spot lights store a position with w
        // of 1.
        SetShadowVector(device, b.lightPos0, Vector4f(h.lightDir.x, h.lightDir.y, h.lightDir.z, 0.0f));
        RenderTexture::SetActive(map);
        ClearShadowTarget(device);
        ExecuteLightEvent(light, kLightEventBeforeShadowMap, context);
        const float normalBias = SoftNormalBias(h) ? 2.5f * h.shadowNormalBias : h.shadowNormalBias;
        for (int row = 0; row < h.tilesY; ++row)
            for (int column = 0; column < h.tilesX; ++column)
            {
                // Tiles are numbered row by row: with two columns, row 1 column 0 is cascade 2.
                // With three cascades in a 2x2 layout the fourth tile just stays cleared.
                const int i = row * h.tilesX + column;
                const ShadowCascadeInfo& cascade = h.cascades[i];
                if (i >= h.cascadeCount || !cascade.enabled)
                    continue;
                device.SetProjectionMatrix(cascade.projMatrix);
                device.SetViewMatrix(cascade.viewMatrix);
                SetClippingPlaneShaderProps(device);
                Matrix4x4f deviceProjection = device.GetProjectionMatrix();
                device.CalculateDeviceProjectionMatrix(deviceProjection, false, false);
                // The depth scale of the projection as the device uses it, which turns a bias in
                // world units into clip depth. With p at -0.02 and a bias of 0.05, x becomes
                // 0.001.
                const float p = deviceProjection.Get(2, 2);
                // The normal bias grows with the larger texel side: texels of 0.02 by 0.03 and a
                // bias of 0.4 give 0.012.
                SetShadowVector(device, b.shadowBias,
                          Vector4f(p * -h.shadowBias, 1.0f, std::max(cascade.texelSize[0], cascade.texelSize[1]) * normalBias, 0.0f));
                properties.SetVector(ShadowProjectionParamsName(), Vector4f(0.0f, cascade.nearPlane, cascade.farPlane, 0.0f));
                // A single cascade leaves a one-texel border at the cleared far depth, so lookups
                // at the map's edge find no caster: a 1024 tile draws into 1022 texels from 1.
                // Several cascades fill their tiles completely.
                if (h.cascadeCount == 1)
                    device.SetViewport(RectInt(1, 1, h.tileWidth - 2, h.tileHeight - 2));
                else
                    device.SetViewport(RectInt(column * h.tileWidth, row * h.tileHeight, h.tileWidth, h.tileHeight));
                drawnParts += RenderCasters(i, h, casterContext);
            }
    }
    else
    {
        SetShadowVector(device, b.lightPos0, Vector4f(h.lightPos.x, h.lightPos.y, h.lightPos.z, 1.0f));
        RenderTexture::SetActive(map);
        ClearShadowTarget(device);
        ExecuteLightEvent(light, kLightEventBeforeShadowMap, context);
        device.SetProjectionMatrix(h.spotProjection);
        device.SetViewMatrix(h.spotView);
        SetClippingPlaneShaderProps(device);
        // Both OpenGL devices take the doubled bias.
        SetShadowVector(device, b.shadowBias, Vector4f(2.0f * h.shadowBias, 0.0f, 0.0f, 0.0f));
        properties.SetVector(ShadowProjectionParamsName(), Vector4f(0.0f, 0.04f * h.lightRange, h.lightRange, 0.0f));
        drawnParts += RenderCasters(0, h, casterContext);
    }
    device.SetUserBackfaceMode(backface);
    // The map is still the active target here, so these command buffers can work on the finished
    // result.
    ExecuteLightEvent(light, kLightEventAfterShadowMap, context);
    device.SetWireframe(wireframe);

    // Recorded only while a log is attached. The mask ID is 0 because the mask, if any, is made
    // later by ComputeScreenSpaceShadowMap.
    if (g_ShadowMapLog != nullptr)
    {
        ShadowMapRecord record = {};
        record.lightInstanceID = light != nullptr ? light->GetInstanceID() : 0;
        record.lightType = h.lightType;
        record.width = h.shadowMapWidth;
        record.height = h.shadowMapHeight;
        record.format = static_cast<int>(h.shadowMapFormat);
        record.cascadeCount = h.cascadeCount;
        record.tilesX = h.tilesX;
        record.tilesY = h.tilesY;
        std::copy(h.splitDistances, h.splitDistances + 5, record.splitDistances);
        record.fromCache = false;
        record.drawnParts = drawnParts;
        record.mapInstanceID = map->GetInstanceID();
        record.maskInstanceID = 0;
        record.cameraWorldToCamera = h.cullData.camera != nullptr ? h.cullData.camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
        g_ShadowMapLog->push_back(record);
    }
    return map;
}

// Reads four matrices, five split distances and four spheres whatever cascadeCount is, so unused
// entries must still be filled. The first matrix is used for the scales but not uploaded here.
void SetCascadedShadowShaderParams(const Matrix4x4f* worldToShadow, int cascadeCount, const float* splitDistances, const Vector4f* splitSpheres,
                                   const Vector2f&, Rizuzev::ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    const ShadowBuiltins& b = Builtins();
    for (int i = 1; i < 4; ++i)
        SetShadowMatrix(device, b.world2Shadow[i], worldToShadow[i]);
    // Neighbouring cascades share a boundary: distances 0, 10, 20, 40, 80 give near (0, 10, 20,
    // 40) and far (10, 20, 40, 80).
    SetShadowVector(device, b.splitsNear, Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetShadowVector(device, b.splitsFar, Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    for (int i = 0; i < 4; ++i)
        SetShadowVector(device, b.splitSpheres[i], splitSpheres[i]);
    // The w values are passed on unchanged, so they must already be squared radii.
    SetShadowVector(device, b.splitSqRadii, Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    // The length of the first column is how much a world unit along x is scaled in shadow space.
    // Lengths of 0.1 and 0.05 give the second cascade a scale of about 2. The small constant keeps
    // an all-zero matrix from dividing by zero.
    auto columnLength = [&](int i) { return Magnitude(Vector3f(worldToShadow[i].Get(0, 0), worldToShadow[i].Get(1, 0), worldToShadow[i].Get(2, 0))); };
    const float first = columnLength(0) + 1e-6f;
    SetShadowVector(device, b.cascadeScales,
              Vector4f(1.0f, first / (columnLength(1) + 1e-6f), first / (columnLength(2) + 1e-6f), first / (columnLength(3) + 1e-6f)));
    SetShadowCascadeKeyword(context, cascadeCount < 2);
}

// Releases the shadow map after collecting, except for a stereo camera, where it stays with the
// caller.
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, Light& light, RenderTexture* shadowMap, int shadowType,
                                           Rizuzev::ShaderPassContext& context)
{
    return ComputeScreenSpaceShadowMap(camera, light, shadowMap, shadowType, context, !camera.GetStereoEnabled());
}

// Draws one full-screen quad that resolves the shadow map into a camera-sized mask, returned as a
// temporary buffer. When it returns null the shadow map has not been released, whatever
// releaseShadowMap says.
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, Light& light, RenderTexture* shadowMap, int shadowType,
                                           Rizuzev::ShaderPassContext& context, bool releaseShadowMap)
{
    Vezod::Material* material = GetCollectMaterial();
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (material == nullptr || manager == nullptr)
        return nullptr;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    // Must precede SetPassSlow, since the context's keywords decide which shader variant the pass
    // uses.
    SetCollectShadowsKeywords(context, shadowType != 0 && projection == 1, gGraphicsCaps.hasNativeShadowMap);

    const Rectf rect = camera.GetCameraRect(true);
    RenderTexture* mask = manager->GetTempBuffer(static_cast<int>(rect.width), static_cast<int>(rect.height), kDepthFormatNone,
                                                 static_cast<RenderTextureFormat>(0), 0, kRTReadWriteLinear);
    if (mask == nullptr)
        return nullptr;
    mask->SetName("Screenspace ShadowMap");
    GfxDevice& device = *GetGfxDevice();
    RenderTexture::SetActive(mask);
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    material->SetTexture(ShadowMapTextureName(), shadowMap);
    // Runs with the cleared mask bound and before the pass is set, so state changed by the command
    // buffers cannot disturb the quad.
    ExecuteLightEvent(&light, kLightEventBeforeScreenspaceMask, context);

    Shader* shader = material->GetShader();
    int subShader = 0;
    if (shadowType == 2 && GetSoftShadowsEnabled() && gGraphicsCaps.shaderCaps >= 30)
    {
        const int tag = shadertag::GetShaderTagID("ShadowmapFilter");
        const int value = shadertag::GetShaderTagID("PCF_5x5");
        // Without a subshader carrying the filter tag the search gives -1, and subshader 0 is used
        // instead.
        const int found = shader != nullptr ? shader->GetSubShaderWithTagValue(tag, value) : -1;
        subShader = found >= 0 ? found : 0;
    }
    // On null the quad is skipped, but the mask, holding just its clear colour and whatever the
    // command buffers drew, is still returned.
    const ChannelAssigns* channels = material->SetPassSlow(0, context, subShader, false);
    if (channels != nullptr)
    {
        const float farPlane = camera.GetProjectionFar();
        Matrix4x4f flip;
        // Camera space looks down negative z; the flip makes the rays point along positive z, so
        // with a far plane of 100 each corner ray has z of 100.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Matrix4x4f toView = flip * camera.GetWorldToCameraMatrix();
        static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (const float* corner : kCorners)
        {
            const Vector3f ray = toView.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], farPlane)));
            device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            // The normal slot carries the view ray to the far plane, not a surface normal.
            // Interpolated over the quad, it lets the shader rebuild a position by scaling it with
            // linear depth.
            device.ImmediateNormal(ray.x, ray.y, ray.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // Waits until the quad is drawn, because the pass samples this texture. The caller must not
    // use the map after a release.
    if (releaseShadowMap)
        manager->ReleaseTempBuffer(shadowMap);
    // These keywords are for later drawing that reads the mask; set after the quad, they do not
    // influence the collect pass.
    SetScreenShadowsKeywords(context, shadowType == 2, shadowType != 0 && projection == 1);
    ExecuteLightEvent(&light, kLightEventAfterScreenspaceMask, context);
    return mask;
}
