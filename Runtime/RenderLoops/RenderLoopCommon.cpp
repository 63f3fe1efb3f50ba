/*
 * Gives the render paths their shared per-draw decisions and state: when renderables are drawn
 * between queues, whether two LOD fades or a shader permit batching, which lightmap scale and
 * offset a batch carries, and which shadow keywords are on. Queue drawing runs through a cursor
 * that only moves forward, so its calls must come in rising queue order. The lightmap cache writes
 * into the batch renderer's built-in properties and flushes gathered instances first. The shadow
 * functions edit the keyword set of the pass context, which keeps its state between calls, so the
 * functions that choose a shadow mode clear earlier choices before enabling their own.
 */
#include "Runtime/RenderLoops/RenderLoopCommon.h"

#include <cmath>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Shader.h"

namespace
{
// Both this index and the reserved one below count as having no lightmap.
const uint16_t kNoLightmap = 0xFFFF;
const uint16_t kReservedLightmap = 0xFFFE;

struct ShadowKeywords
{
    int off = keywords::Create("SHADOWS_OFF");
    int depth = keywords::Create("SHADOWS_DEPTH");
    int screen = keywords::Create("SHADOWS_SCREEN");
    int cube = keywords::Create("SHADOWS_CUBE");
    int soft = keywords::Create("SHADOWS_SOFT");
    int splitSpheres = keywords::Create("SHADOWS_SPLIT_SPHERES");
    int native = keywords::Create("SHADOWS_NATIVE");
    int singleCascade = keywords::Create("SHADOWS_SINGLE_CASCADE");
    // With "SHADOWS_CUBE": the cube map holds distances encoded in eight-bit colour.
    int cubeRGBA = keywords::Create("SHADOWS_CUBE_RGBA");
};

const ShadowKeywords& Shadows()
{
    // A function-local static registers the keywords on first use. At namespace scope this would
    // run during static initialisation, in no fixed order against other files' globals.
    static const ShadowKeywords s_Keywords;
    return s_Keywords;
}

bool HasNoLightmap(uint16_t index)
{
    return index == kNoLightmap || index == kReservedLightmap;
}

int SignClass(float fade)
{
    return fade == 0.0f ? 0 : fade < 0.0f ? -1 : 1;
}
}  // namespace

// The iterators are taken once here, so the renderables container must not change in a way that
// invalidates them while the cursor is in use.
RenderableCursor::RenderableCursor(const RenderLoopContext& context) : m_Context(context), m_Enabled(!context.m_DontRenderRenderables)
{
    const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
    m_Position = renderables.begin();
    m_End = renderables.end();
}

// Draws from the current position through the given queue, inclusive, and stays at the first entry
// beyond it. With entries at 1000, 2000 and 3000, DrawUpTo(2000) draws two and a second such call
// draws nothing.
void RenderableCursor::DrawUpTo(int queue)
{
    if (!m_Enabled || m_Context.m_CullResults == nullptr)
        return;
    for (; m_Position != m_End && m_Position->first <= queue; ++m_Position)
        m_Position->second->RenderRenderable(*m_Context.m_CullResults, *Rizuzev::g_SharedPassContext);
}

// Draws what DrawUpTo left over, limited to the context's queue range. The end is exclusive: an
// entry at 3000 is not drawn when m_RenderQueueEnd is 3000.
void RenderableCursor::DrawRest()
{
    if (!m_Enabled || m_Context.m_CullResults == nullptr)
        return;
    while (m_Position != m_End && m_Position->first < m_Context.m_RenderQueueStart)
        ++m_Position;
    for (; m_Position != m_End && m_Position->first < m_Context.m_RenderQueueEnd; ++m_Position)
        m_Position->second->RenderRenderable(*m_Context.m_CullResults, *Rizuzev::g_SharedPassContext);
}

// Fades of different sign class never match, so 0 and 0.01 differ although both truncate to step
// 0. Positive fades match within a sixteenth: 0.50 and 0.55 both give 8, while 0.57 gives 9.
// Negative fades must be nearly identical.
bool LODFadesEqual(float a, float b)
{
    const int sign = SignClass(a);
    if (sign != SignClass(b))
        return false;
    if (sign < 0)
        return std::fabs(a - b) <= 0.000001f;
    return static_cast<int>(a * 16.0f) == static_cast<int>(b * 16.0f);
}

bool ShaderDisablesBatching(const Shader* shader, float lodFade)
{
    const Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    if (runtime == nullptr)
        return false;
    // Mode 1 rules out batching outright; mode 2 does so only while a LOD fade is in effect, that
    // is, neither 0 nor kLODFadeDisabled.
    const int mode = runtime->GetDisableBatching();
    return mode == 1 || (mode == 2 && lodFade != 0.0f && lodFade != kLODFadeDisabled);
}

int GetCurrentRenderOptions()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
}

bool UsesRGBMLightmaps()
{
    return gGraphicsCaps.shaderCaps >= 30 && gGraphicsCaps.hasGPURGBMDecode;
}

// Renderers without a property block all yield 0 and so compare alike.
int RendererPropertyBlockHash(const BaseRenderer& renderer)
{
    const MaterialPropertyBlock* block = renderer.GetCustomProperties();
    return block != nullptr ? static_cast<int>(block->GetHash()) : 0;
}

// ---------------------------------------------------------------------------
// Lightmap scale and offset

LightmapSTCache::LightmapSTCache(BatchRenderer& batch, RenderPathStats& stats) : m_Identity(true), m_Batch(batch), m_Stats(stats)
{
    // Writes the identity at once, so that m_Identity is true of the batch's properties from the
    // start and Apply can rely on it.
    ApplyIdentity();
}

void LightmapSTCache::Write(const Vector4f& baked, const Vector4f& realtime)
{
    // Instances already gathered belong to the old values; changing the properties before they are
    // flushed would draw them with the new scale and offset.
    if (m_Batch.HasInstances())
        m_Batch.Flush();
    static const Rizuzev::FastPropertyName kBaked(Rizuzev::GetFastPropertyIndexByName("vezod_LightmapST"));
    static const Rizuzev::FastPropertyName kRealtime(Rizuzev::GetFastPropertyIndexByName("vezod_DynamicLightmapST"));
    ApplyBuiltinInstanceProperty& block = m_Batch.m_BuiltinProperties;
    // Built-in vectors go into the value table when there is one; the property block receives both
    // vectors in either case.
    if (block.m_BuiltinValues != nullptr)
    {
        if (kBaked.IsBuiltinVector())
            block.m_BuiltinValues->SetVectorParam(static_cast<BuiltinShaderVectorParam>(kBaked.BuiltinIndex()), baked);
        if (kRealtime.IsBuiltinVector())
            block.m_BuiltinValues->SetVectorParam(static_cast<BuiltinShaderVectorParam>(kRealtime.BuiltinIndex()), realtime);
    }
    block.AddPropertyVector(kBaked, baked);
    block.AddPropertyVector(kRealtime, realtime);
}

void LightmapSTCache::ApplyIdentity()
{
    const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
    Write(identity, identity);
    m_Identity = true;
}

// Sets the scale and offset for the next renderer. Renderers with neither lightmap, and statically
// batched ones, share the identity, so a run of them causes no write and no flush after the first.
// Others write every time, even if their values repeat.
void LightmapSTCache::Apply(const BaseRenderer& renderer, int staticBatched)
{
    if ((HasNoLightmap(renderer.GetLightmapIndexRaw(kStaticLightmap)) && HasNoLightmap(renderer.GetLightmapIndexRaw(kDynamicLightmap))) ||
        staticBatched != 0)
    {
        if (!m_Identity)
            ApplyIdentity();
        return;
    }
    Write(renderer.GetLightmapST(kStaticLightmap), renderer.GetLightmapST(kDynamicLightmap));
    m_Identity = false;
}

// Puts the scale and offset into a matrix on the device instead of the batch's properties, and
// leaves m_Identity alone. Scale goes to elements 0 and 5, offset to 12 and 13: (0.5, 0.5, 0.25,
// 0) takes coordinate (1, 1) to (0.75, 0.5).
void LightmapSTCache::ApplyLegacyVertexLitMatrix(const BaseRenderer& renderer, GfxDevice& device, int staticBatched)
{
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    if (!((HasNoLightmap(renderer.GetLightmapIndexRaw(kStaticLightmap)) && HasNoLightmap(renderer.GetLightmapIndexRaw(kDynamicLightmap))) ||
          staticBatched != 0))
        st = renderer.GetLightmapST(kStaticLightmap);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.m_Data[0] = st.x;
    matrix.m_Data[5] = st.y;
    matrix.m_Data[12] = st.z;
    matrix.m_Data[13] = st.w;
    device.GetBuiltinParamValues().SetMatrixParam(kShaderMatLightmapMatrix, matrix);
}

// ---------------------------------------------------------------------------
// Shadow keywords

void SetNoShadowsKeywords(Rizuzev::ShaderPassContext& context)
{
    const ShadowKeywords& k = Shadows();
    ShaderKeywordSet& set = context.GetKeywords();
    for (int index : {k.off, k.depth, k.screen, k.cube, k.cubeRGBA, k.soft, k.splitSpheres, k.native, k.singleCascade})
        set.Disable(index);
    // Must follow the loop, which has just disabled this keyword with the rest.
    set.Enable(k.off);
}

// Selects one map kind: screen space wins over the light type, then point lights use the cube, and
// others the depth map. SHADOWS_SINGLE_CASCADE is left as it was.
void SetShadowsKeywords(Rizuzev::ShaderPassContext& context, int lightType, int shadowType, bool screenSpace, bool soft)
{
    const ShadowKeywords& k = Shadows();
    ShaderKeywordSet& set = context.GetKeywords();
    set.Disable(k.off);
    set.Disable(k.soft);
    set.Disable(k.native);
    if (shadowType == 2 && soft)
        set.Enable(k.soft);
    QualitySettings* quality = GetQualitySettingsPtr();
    // Split spheres need a directional light that casts shadows and the quality setting's
    // projection mode 1; without quality settings they stay off.
    const bool spheres = lightType == kLightDirectional && shadowType != 0 && quality != nullptr && quality->GetCurrent().shadowProjection == 1;
    if (spheres)
        set.Enable(k.splitSpheres);
    else
        set.Disable(k.splitSpheres);
    // Clears the kind left by the previous light. Without this, a point light after a spot light
    // would have both the depth and the cube keyword on.
    set.Disable(k.depth);
    set.Disable(k.screen);
    set.Disable(k.cube);
    set.Disable(k.cubeRGBA);
    set.Disable(k.native);
    // This player's devices have no cascaded shadow maps.
    if (screenSpace)
    {
        set.Enable(k.screen);
        if (gGraphicsCaps.hasNativeShadowMap)
            set.Enable(k.native);
    }
    else if (lightType == kLightPoint)
    {
        set.Enable(k.cube);
        // The casters' and the receivers' variants of an eight-bit map.
        if (gGraphicsCaps.needsColorEncodedPointShadows)
            set.Enable(k.cubeRGBA);
    }
    else
    {
        set.Enable(k.depth);
        if (gGraphicsCaps.hasNativeShadowMap)
            set.Enable(k.native);
    }
}

// ---------------------------------------------------------------------------
// Keywords of cascaded and screen-space shadows

void SetShadowCascadeKeyword(Rizuzev::ShaderPassContext& context, bool singleCascade)
{
    ShaderKeywordSet& set = context.GetKeywords();
    if (singleCascade)
        set.Enable(Shadows().singleCascade);
    else
        set.Disable(Shadows().singleCascade);
}

// Always ends with the depth keyword on. The single-cascade keyword is not in the list, so a
// choice made through SetShadowCascadeKeyword survives this call.
void SetCollectShadowsKeywords(Rizuzev::ShaderPassContext& context, bool splitSpheres, bool native)
{
    const ShadowKeywords& k = Shadows();
    ShaderKeywordSet& set = context.GetKeywords();
    for (int index : {k.off, k.depth, k.screen, k.cube, k.cubeRGBA, k.soft, k.splitSpheres, k.native})
        set.Disable(index);
    if (splitSpheres)
        set.Enable(k.splitSpheres);
    set.Enable(k.depth);
    if (native)
        set.Enable(k.native);
}

void SetScreenShadowsKeywords(Rizuzev::ShaderPassContext& context, bool soft, bool splitSpheres)
{
    const ShadowKeywords& k = Shadows();
    ShaderKeywordSet& set = context.GetKeywords();
    for (int index : {k.off, k.depth, k.screen, k.cube, k.cubeRGBA, k.soft, k.splitSpheres, k.native})
        set.Disable(index);
    if (soft)
        set.Enable(k.soft);
    if (splitSpheres)
        set.Enable(k.splitSpheres);
    set.Enable(k.screen);
    // The native keyword is added only on devices that have native shadow maps but no cascade
    // support.
    if (gGraphicsCaps.hasNativeShadowMap && !gGraphicsCaps.supportsShadowCascades)
        set.Enable(k.native);
}
