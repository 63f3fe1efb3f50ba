// Shadow-map preparation: the device and quality tests, the size, format and
// memory fit of a light's map (main thread), and the job that collects the
// casting material slots and computes the light's matrices. Also the
// per-camera shadow-map cache.
#include "Runtime/RenderLoops/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/ShaderReplacement.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Culling/LODDataArray.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

// Turns one culled light into a reference-counted job header that holds its casters, map size,
// format and matrices. PrepareShadowMaps does the part that needs culling results and device
// state, then schedules PrepareShadowMapsJob, which fills in casters and matrices behind
// prepareFence. For a directional light the job first fits the cascades, then masks casters per
// cascade, then moves the matrices into atlas tiles. Results written by the job can be read once
// that fence is complete, and the header is given back through ReleaseShadowMapJobHeader. Finished
// maps can be kept in a cache keyed by light instance ID.
dynamic_array<ShadowMapRecord>* g_ShadowMapLog = nullptr;

namespace
{
const RenderTextureFormat kFormatARGB32 = static_cast<RenderTextureFormat>(0);
const RenderTextureFormat kFormatDepth = static_cast<RenderTextureFormat>(1);
const RenderTextureFormat kFormatShadowMap = static_cast<RenderTextureFormat>(3);
// Candidate formats for point light maps in order of preference: PrepareShadowMaps takes the first
// one the device supports, so reordering the entries changes the choice.
const int kPointFormats[3] = {14, 12, 15};

// Falls back to default settings when no quality settings object exists. The fallback is static,
// so the returned reference stays valid after the call.
const QualitySettings::QualitySetting& CurrentQuality()
{
    static const QualitySettings::QualitySetting kDefaults;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent() : kDefaults;
}

// Rounds up to a power of two and leaves exact powers alone: 1000 gives 1024 and 1024 gives 1024.
// Zero or less gives 0, which CalculateShadowMapSize then raises to its minimum.
int NextPowerOfTwo(int x)
{
    if (x <= 0)
        return 0;
    int p = 1;
    // The second test stops at 2^30, because one more shift would overflow a signed int.
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// Truncates a float to an int within 0 to 1000000000. Converting an out-of-range float to int is
// undefined behaviour, so large values and infinity are capped first.
int SafeInt(float value)
{
    // Written as a negated comparison so that NaN also ends up as 0, along with zero and negative
    // values.
    if (!(value > 0.0f))
        return 0;
    return value >= 1e9f ? 1000000000 : static_cast<int>(value);
}

// Gives a cascade that will not be rendered a harmless identity light matrix and a small valid
// projection, so that neither is left at the zeros the header starts with.
void SetDisabledCascade(ShadowCascadeInfo& cascade)
{
    cascade.enabled = false;
    cascade.lightMatrix.SetIdentity();
    cascade.projMatrix.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
}
}  // namespace

// ---------------------------------------------------------------------------
// Device and quality tests

float GetQualityShadowDistance()
{
    const float distance = CurrentQuality().shadowDistance;
    return distance > 0.0f ? distance : 0.0f;
}

// All four capabilities are required together whatever the light type, so a device without cube
// map rendering gets no directional or spot shadows either.
bool CheckPlatformSupportsShadows()
{
    return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.hasRenderToCubemap && gGraphicsCaps.hasRenderToDepthTexture && gGraphicsCaps.npotRT != 0;
}

// With requirePositiveDistance false, only the device and the quality level are tested, and a
// shadow distance of 0 still passes.
bool ShouldUseShadows(bool requirePositiveDistance)
{
    if (!CheckPlatformSupportsShadows() || CurrentQuality().shadows == 0)
        return false;
    return !requirePositiveDistance || GetQualityShadowDistance() > 0.0f;
}

// Needs a quality shadow level of at least 2; level 1 turns shadows on in ShouldUseShadows but
// does not count as soft here.
bool GetSoftShadowsEnabled()
{
    return !gGraphicsCaps.buggySoftShadows && CurrentQuality().shadows >= 2 && GetQualityShadowDistance() > 0.0f;
}

// Maps clip coordinates from -1..1 to texture coordinates 0..1 by halving and then adding 0.5: -1
// becomes 0, 0 becomes 0.5 and 1 becomes 1. It has to be multiplied on the left of the projection,
// as the last step.
Matrix4x4f GetShadowTextureBiasMatrix()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    bias.Get(0, 0) = bias.Get(1, 1) = bias.Get(2, 2) = 0.5f;
    bias.Get(0, 3) = bias.Get(1, 3) = bias.Get(2, 3) = 0.5f;
    return bias;
}

// ---------------------------------------------------------------------------
// Node queue and header

RenderNodeQueue::RenderNodeQueue() : m_Nodes(kMemRenderer), m_Materials(kMemRenderer) {}

// The material storage is a byte array, so this sets aside 64 bytes per node. It is only a
// reservation: AddRenderer grows the array when renderers have more material entries than that.
void RenderNodeQueue::ReserveSpaceForNodes(int count)
{
    m_Nodes.reserve(static_cast<size_t>(count));
    m_Materials.reserve(static_cast<size_t>(count) * 64);
}

// Takes a snapshot of the renderer's materials and shaders on the calling thread, so that the job
// can walk the slots without asking the renderer for them. listIndex and indexInList lead back to
// the bounds and scene node in the culling lists. Returns the index of the new node.
int RenderNodeQueue::AddRenderer(BaseRenderer* renderer, int listIndex, int indexInList)
{
    Node node;
    node.renderer = renderer;
    node.listIndex = listIndex;
    node.indexInList = indexInList;
    node.materialCount = std::max(0, renderer->GetMaterialCount());
    // A byte offset rather than a pointer or an entry index, because the array may move when later
    // renderers are added.
    node.materialOffset = static_cast<int>(m_Materials.size());
    m_Materials.resize_uninitialized(m_Materials.size() + sizeof(MaterialEntry) * node.materialCount);
    // Taken after the resize, since growing the array can move its storage. The new bytes are
    // uninitialized, so the loop must write both fields of each entry.
    MaterialEntry* entries = reinterpret_cast<MaterialEntry*>(m_Materials.data() + node.materialOffset);
    for (int i = 0; i < node.materialCount; ++i)
    {
        Vezod::Material* material = static_cast<Vezod::Material*>(renderer->GetMaterial(i).Resolve());
        entries[i].material = material;
        // Slots without a material keep a null shader and still occupy an entry, so entry numbers
        // match the renderer's slot numbers; the job skips them.
        entries[i].shader = material != nullptr ? material->GetShader() : nullptr;
    }
    m_Nodes.push_back(node);
    return static_cast<int>(m_Nodes.size()) - 1;
}

// Starts with a reference count of 1, which belongs to whoever constructed the header.
// PrepareShadowMaps passes that reference on to its caller.
ShadowMapJobHeader::ShadowMapJobHeader()
    : shadowMapFormat(kFormatShadowMap), casters(kMemShadow), casterParts(kMemShadow), lightPos(0.0f, 0.0f, 0.0f), lightDir(0.0f, 0.0f, 1.0f),
      lightRotation(0.0f, 0.0f, 0.0f, 1.0f), m_RefCount(1)
{
    // Every field zero, as the job header has always started: the math members
    // have constructors that leave them unset.
    std::memset(static_cast<void*>(&cullData), 0, sizeof(cullData));
    for (Matrix4x4f& m : worldToShadow)
        std::memset(&m, 0, sizeof(m));
    std::memset(cascades, 0, sizeof(cascades));
    // The fourth component holds a squared radius elsewhere. At negative infinity no squared
    // distance can be below it, so an unset sphere contains no point.
    for (Vector4f& s : splitSpheres)
        s = Vector4f(0.0f, 0.0f, 0.0f, -INFINITY);
    std::memset(splitDistances, 0, sizeof(splitDistances));
    std::memset(splitFractions, 0, sizeof(splitFractions));
    std::memset(cubeFaceViews, 0, sizeof(cubeFaceViews));
    std::memset(cubeFaceProjections, 0, sizeof(cubeFaceProjections));
    for (Vector3f& d : cubeFaceDirs)
        d = Vector3f(0.0f, 0.0f, 0.0f);
    spotView.SetIdentity();
    spotProjection.SetIdentity();
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    if (passContext != nullptr)
        VEZOD_DELETE(passContext, kMemShadow);
    properties = nullptr;
}

// Gives up the caller's reference; null is accepted. The fence is completed first because the job
// also reads the light, the culling lists and the receiver bounds through pointers the header does
// not own, and the reference count keeps only the header itself alive.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header)
{
    if (header == nullptr)
        return;
    CompleteFenceInternal(header->prepareFence);
    header->Release();
}

void ShadowMapJobHeader::Release()
{
    // fetch_sub returns the value before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the writes of the other thread visible before the destructor
    // runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The header was built with placement new, so the destructor is called by hand and the
        // memory goes back under the same label it was allocated with.
        this->~ShadowMapJobHeader();
        VEZOD_FREE(kMemTempJobAlloc, this);
    }
}

// ---------------------------------------------------------------------------
// Preparation

int CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, float screenWidthFraction, float screenHeightFraction,
                           int resolutionShift)
{
    const float memoryMB = gGraphicsCaps.videoMemoryMB;
    const bool large = memoryMB >= 480.0f;
    const int shift = std::min(std::max(resolutionShift, 0), 3);
    int g, minimum, cap;
    switch (lightType)
    {
        case kLightDirectional:
            // At 1920 by 1080 and shift 0, 3.8 * 1920 = 7296 rounds up to 8192, which the cap cuts
            // to 4096 or 2048. With shift 3 the same view gives 8192 >> 3 = 1024.
            g = NextPowerOfTwo(SafeInt(3.8f * static_cast<float>(SafeInt(std::max(viewWidth, viewHeight))))) >> shift;
            minimum = 32;
            cap = std::min(gGraphicsCaps.maxRenderTextureSize, large ? 4096 : 2048);
            break;
        case kLightSpot:
            // A spot light covering half of a 1920 by 1080 view in both directions gives 2 * 960 =
            // 1920, rounded to 2048; with shift 1 the result is 1024.
            g = NextPowerOfTwo(SafeInt(2.0f * std::max(screenWidthFraction * viewWidth, screenHeightFraction * viewHeight))) >> shift;
            minimum = 16;
            cap = std::min(gGraphicsCaps.maxRenderTextureSize, large ? 2048 : 1024);
            break;
        case kLightPoint:
            // Has no factor of two, unlike the spot case, since the size applies to each of six
            // cube faces: the same half-screen light gives 960, rounded to 1024, then 512 at shift
            // 1. The cap also comes from the cube map limit.
            g = NextPowerOfTwo(SafeInt(std::max(screenWidthFraction * viewWidth, screenHeightFraction * viewHeight))) >> shift;
            minimum = 16;
            cap = std::min(gGraphicsCaps.maxCubeMapSize, large ? 1024 : 512);
            break;
        default:
            return 128;
    }
    // The minimum wins over the cap, and it also covers a size of 0 from an empty view or a light
    // with no screen area.
    return g >= minimum ? std::min(g, cap) : minimum;
}

// Halves both sides until the estimated size is below the budget, keeping the aspect ratio. When
// even a tiny map is too large it gives up with one side at 4 or less, and PrepareShadowMaps
// recognises that as failure.
void FitShadowMapToMemory(int& width, int& height, RenderTextureFormat format, bool cube, float videoMemoryMB, long long usedBytes)
{
    // A forced 0 stands for unknown memory: no budget.
    if (!(videoMemoryMB > 0.0f))
        return;
    const long long usedKB = usedBytes / 1024;
    // In kilobytes, 30 percent of the memory still unused. With 1024 MB and 256 MB in use that is
    // 0.3 * 786432, or 235929 KB. When more is used than the device has, the budget is negative,
    // no estimate fits and the loop runs down to its size limit.
    const int budget = static_cast<int>(0.3f * static_cast<float>(static_cast<long long>(videoMemoryMB * 1024.0f) - usedKB));
    for (;;)
    {
        const int64_t estimate = EstimateRenderTextureSize(width, height, 1, format, kDepthFormat16, cube ? kTexDimCUBE : kTexDim2D, false);
        if (estimate / 1024 < budget)
            return;
        const int oldWidth = width, oldHeight = height;
        width /= 2;
        height /= 2;
        // Tests the sizes before halving, so a map of 16 is still tried at 8, while a failed 8
        // becomes 4 and ends the loop.
        if (oldWidth < 10 || oldHeight <= 9)
            return;
    }
}

// Returns a header with one reference for the caller, or null when the light gets no shadows. The
// header keeps pointers to results, active and receiverBounds, so all three have to outlive the
// job; the shadow cull data is copied. Failures after the allocation release the header before the
// job is scheduled, so that single release frees it.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& active, const MinMaxAABB& receiverBounds)
{
    const Vector3f& rmin = receiverBounds.m_Min;
    const Vector3f& rmax = receiverBounds.m_Max;
    // An inverted infinite box is one that nothing was added to: there are no receivers, so a
    // shadow map would have no use.
    if ((rmin.x == INFINITY && rmin.y == INFINITY && rmin.z == INFINITY) || (rmax.x == -INFINITY && rmax.y == -INFINITY && rmax.z == -INFINITY))
        return nullptr;
    if (results.shadowCullData == nullptr || active.light == nullptr || active.shadowedLight == nullptr)
        return nullptr;
    if (!(results.shadowCullData->shadowDistance > 0.0f))
        return nullptr;
    const Light& light = *active.light;
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16);
    ShadowMapJobHeader* header = new (memory) ShadowMapJobHeader();
    header->cullResults = &results;
    header->activeLight = &active;
    header->cullData = *results.shadowCullData;
    header->receiverBounds = &receiverBounds;
    header->lightType = light.GetType();

    // Cascade split.
    const QualitySettings::QualitySetting& quality = CurrentQuality();
    // Resolution level 3 gives shift 0, the full size, and level 0 gives shift 3, an eighth of it.
    // Values outside 0 to 3 are clamped.
    header->resolutionShift = 3 - std::min(std::max(light.GetFinalShadowResolution(), 0), 3);
    const ShadowCullData& cull = header->cullData;
    const bool orthographic = cull.sceneCullParameters != nullptr && cull.sceneCullParameters->isOrthographic;
    int count = 1;
    const float nearClip = cull.projectionNear;
    header->splitFractions[0] = 0.0f;
    // Orthographic cameras and lights other than directional keep a single split covering the
    // whole shadow distance.
    if (header->lightType == kLightDirectional && !orthographic)
    {
        count = gGraphicsCaps.supportsShadowCascades ? quality.shadowCascades : 1;
        // Any other count (a corrupt setting) gets one cascade.
        if (count != 2 && count != 4)
            count = 1;
        if (count == 4)
        {
            header->splitFractions[1] = quality.shadowCascade4Split.x;
            header->splitFractions[2] = quality.shadowCascade4Split.y;
            header->splitFractions[3] = quality.shadowCascade4Split.z;
        }
        else if (count == 2)
            header->splitFractions[1] = quality.shadowCascade2Split;
    }
    header->cascadeCount = count;
    header->splitFractions[count] = 1.0f;
    header->splitDistances[0] = nearClip;
    header->splitDistances[count] = cull.shadowDistance;
    // Fractions run between the near plane and the shadow distance: with near 1, distance 101 and
    // fraction 0.25, the split lies at 1 + 0.25 * 100 = 26.
    for (int i = 1; i < count; ++i)
        header->splitDistances[i] = nearClip + header->splitFractions[i] * (cull.shadowDistance - nearClip);
    // Fills the entries past the last cascade with values that keep growing by 1 percent, so the
    // five-element arrays stay in ascending order. One cascade ending at 100 is followed by 101,
    // 102.01 and so on.
    for (int i = count; i < 4; ++i)
    {
        header->splitDistances[i + 1] = header->splitDistances[i] * 1.01f;
        header->splitFractions[i + 1] = header->splitFractions[i] * 1.01f;
    }

    // Casters, once their culling jobs are done.
    ShadowedLight& shadowed = *active.shadowedLight;
    // The visible lists are written by the culling jobs, so neither their sizes nor their indices
    // may be read before this.
    CompleteFenceInternal(shadowed.cullFence);
    const SceneCullingParameters& camera = shadowed.cullParameters;
    int total = 0;
    for (int j = 0; j < kVisibleListCount; ++j)
        total += shadowed.visibleCasters.visible[j].size;
    header->nodeQueue.ReserveSpaceForNodes(total);
    for (int j = 0; j < kVisibleListCount; ++j)
    {
        const IndexList& list = shadowed.visibleCasters.visible[j];
        const RendererCullData& renderers = camera.renderers[j];
        for (int i = 0; i < list.size; ++i)
        {
            const uint32_t index = list.indices[i];
            // An index outside the list or a node without a renderer is dropped, so the node count
            // can end up below the reserved total.
            if (index >= static_cast<uint32_t>(renderers.rendererCount) || renderers.nodes[index].renderer == nullptr)
                continue;
            header->nodeQueue.AddRenderer(renderers.nodes[index].renderer, j, static_cast<int>(index));
        }
    }
    if (header->nodeQueue.GetNodeCount() == 0)
    {
        header->Release();
        return nullptr;
    }

    // Size and format.
    const int size = CalculateShadowMapSize(header->lightType, cull.viewWidth, cull.viewHeight, active.screenRect.width, active.screenRect.height,
                                            header->resolutionShift);
    header->shadowMapWidth = header->shadowMapHeight = size;
    if (header->lightType == kLightPoint)
    {
        bool found = false;
        if (gGraphicsCaps.hasRenderToCubemap && gGraphicsCaps.needsColorEncodedPointShadows)
        {
            // Distances go into eight-bit colour, which the casters encode
            // and the receivers decode ("SHADOWS_CUBE_RGBA").
            if (gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32])
            {
                header->shadowMapFormat = kRTFormatARGB32;
                found = true;
            }
        }
        else if (gGraphicsCaps.hasRenderToCubemap)
        {
            // The first supported format in the array wins. If none is supported, the light is
            // given up below.
            for (int format : kPointFormats)
                if (gGraphicsCaps.supportsRenderTextureFormat[format])
                {
                    header->shadowMapFormat = static_cast<RenderTextureFormat>(format);
                    found = true;
                    break;
                }
        }
        if (!found)
        {
            static int s_LoggedLight = 0;
            if (s_LoggedLight != light.GetInstanceID())
            {
                s_LoggedLight = light.GetInstanceID();
                DebugStringToFile("This device has no cube render texture for point light shadow maps; the light casts no shadows.", 0, __FILE__,
                                  __LINE__, kWarning, light.GetInstanceID());
            }
            header->Release();
            return nullptr;
        }
        header->isCubeMap = true;
    }
    else
    {
        // Two cascades lie side by side, so half the height keeps each tile square: a 4096 by 4096
        // map becomes 4096 by 2048 with two tiles of 2048 by 2048. Four cascades fill a 2 by 2
        // grid and one fills the whole map, so both keep the square.
        if (count == 2)
            header->shadowMapHeight /= 2;
        header->shadowMapFormat = gGraphicsCaps.hasNativeShadowMap ? kFormatShadowMap : kFormatDepth;
        header->isCubeMap = false;
    }

    // Memory fit.
    long long usedBytes = RenderTexture::GetTotalMemory();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        usedBytes += static_cast<long long>(device->GetFrameStats().GetScreenBytes());
    FitShadowMapToMemory(header->shadowMapWidth, header->shadowMapHeight, header->shadowMapFormat, header->isCubeMap, gGraphicsCaps.videoMemoryMB,
                         usedBytes);
    if (header->shadowMapWidth < 5 || header->shadowMapHeight <= 4)
    {
        // Shadows never vanish silently: a light whose map cannot fit says so once.
        static int s_LoggedLight = 0;
        if (s_LoggedLight != light.GetInstanceID())
        {
            s_LoggedLight = light.GetInstanceID();
            DebugStringToFile("Shadow map of this light does not fit into the video memory left; the light casts no shadows.", 0, __FILE__, __LINE__,
                              kWarning, light.GetInstanceID());
        }
        header->Release();
        return nullptr;
    }
    // The second reference belongs to the job. It has to be taken before scheduling, because the
    // job may finish and release it before this function returns.
    header->AddRef();
    ScheduleJobInternal(header->prepareFence, [](void* data) {
        ShadowMapJobHeader* h = static_cast<ShadowMapJobHeader*>(data);
        PrepareShadowMapsJob(h);
        h->Release();
    }, header, 0);
    return header;
}

namespace
{
// Directional cascades: light matrices, projections and split spheres.
void PrepareDirectionalCascades(ShadowMapJobHeader& h)
{
    const ShadowCullData& cull = h.cullData;
    const int projection = CurrentQuality().shadowProjection;
    const int count = h.cascadeCount;
    h.tilesX = count == 1 ? 1 : 2;
    h.tilesY = count == 4 ? 2 : 1;
    h.tileWidth = h.shadowMapWidth / h.tilesX;
    h.tileHeight = h.shadowMapHeight / h.tilesY;
    Matrix3x3f rotation;
    QuaternionToMatrix(h.lightRotation, rotation);
    // The columns of the rotation are the light's axes in world space; the map plane is spanned by
    // right and up, and depth runs along forward.
    const Vector3f right(rotation.Get(0, 0), rotation.Get(1, 0), rotation.Get(2, 0));
    const Vector3f up(rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1));
    const Vector3f forward(rotation.Get(0, 2), rotation.Get(1, 2), rotation.Get(2, 2));
    const float nearDist = cull.projectionNear, farDist = cull.projectionFar;
    Vector3f frustum[8];
    GetFrustumPoints(cull.cameraClipToWorld, frustum);
    float s = 1.0f;
    if (projection == 1)
    {
        // Sphere fitting must keep the far corners inside the rounded shadow range, so the view
        // depth is scaled by s. k2 is the squared ratio of a corner ray's length to its depth. s
        // solves for the depth where that ray leaves a sphere on the view axis that reaches to the
        // shadow distance. Without a cull sphere, radius is 1 and s is 1 / sqrt(k2): for k2 =
        // 1.5625 and distance 100, the slice ends at depth 80, where the corner is 80 * 1.25 = 100
        // from the eye.
        const Vector3f toCorner = frustum[6] - cull.eyePos;
        const float along = Dot(toCorner, cull.viewDir);
        const float k2 = along > 0.0f ? SqrMagnitude(toCorner) / (along * along) : 1.0f;
        const float radius = cull.shadowCullRadius < kNoShadowSphereRadius && cull.shadowDistance > 0.0f ? cull.shadowCullRadius / cull.shadowDistance : 1.0f;
        const float offset = 1.0f - radius;
        const float disc = offset * offset + k2 * (1.0f - offset) * (1.0f - offset) - k2 * offset * offset;
        s = (offset + std::sqrt(std::max(disc, 0.0f))) / k2;
    }
    // The end of the shadow range as a fraction of the camera's near-to-far depth. With s 1, near
    // 1, far 1001 and shadow distance 101 it is 100 / 1000 = 0.1.
    const float f = (s * cull.shadowDistance - nearDist) / (farDist - nearDist);
    const Matrix4x4f bias = GetShadowTextureBiasMatrix();
    for (int i = 0; i < count; ++i)
    {
        ShadowCascadeInfo& c = h.cascades[i];
        c.shadowMatrix.SetIdentity();
        c.outerSphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
        c.outerSphereRadius = -1e9f;
        bool enabled = false;
        // Without a valid casterBounds no caster touches the camera view and there is nothing to
        // fit. The negated test also disables the cascade when f is NaN.
        if (!h.casterBounds.IsValid() || !(f > 1e-5f))
            SetDisabledCascade(c);
        else
        {
            // Combines both fractions: near 1, far 1001, f 0.1 and split 0.25 give 1 + 1000 *
            // 0.025 = 26.
            c.minViewDistance = nearDist + (farDist - nearDist) * f * h.splitFractions[i];
            c.maxViewDistance = nearDist + (farDist - nearDist) * f * h.splitFractions[i + 1];
            Vector3f slice[8];
            GetFrustumPortion(frustum, f * h.splitFractions[i], f * h.splitFractions[i + 1], slice);
            dynamic_array<Vector3f> hull(kMemTempJobAlloc);
            if (projection == 0)
                CalculateFocusedLightHull(slice, forward, *h.receiverBounds, hull);
            if (projection == 0 && hull.empty())
                SetDisabledCascade(c);
            else
            {
                const Vector3f casterCenter = h.casterBounds.GetCenter();
                const float halfDiagonal = 0.5f * Magnitude(h.casterBounds.m_Max - h.casterBounds.m_Min);
                Vector3f position = casterCenter - forward * (1.2f * halfDiagonal);
                // Depth covers casters and receivers together, so that a receiver behind the last
                // caster still falls within the light's depth range.
                MinMaxAABB all = h.casterBounds;
                all.Encapsulate(*h.receiverBounds);
                float dmin = INFINITY, dmax = -INFINITY;
                for (int k = 0; k < 8; ++k)
                {
                    const Vector3f corner((k & 1) ? all.m_Max.x : all.m_Min.x, (k & 2) ? all.m_Max.y : all.m_Min.y, (k & 4) ? all.m_Max.z : all.m_Min.z);
                    const float d = Dot(corner - position, forward);
                    dmin = std::min(dmin, d);
                    dmax = std::max(dmax, d);
                }
                const float depthHalf = (dmax - dmin) * 0.5f, depthCentre = (dmax + dmin) * 0.5f;
                float cx, cy, width, height;
                if (projection == 1)
                {
                    Vector3f centre;
                    float radius;
                    CalculateBoundingSphereFromFrustumPoints(slice, centre, radius);
                    // The sphere reaches past its slice, so the far distance is moved out to the
                    // sphere's end, but not beyond the shadow distance. CullDirectionalCascades
                    // uses this value and would otherwise drop casters for that extra part.
                    c.maxViewDistance = std::min(cull.shadowDistance, std::fabs(Dot(centre - cull.eyePos, cull.viewDir)) + radius);
                    c.outerSphereCenter = centre;
                    c.outerSphereRadius = radius;
                    cx = Dot(centre - position, right);
                    cy = Dot(centre - position, up);
                    width = height = 2.0f * radius;
                }
                else
                {
                    const Vector3f* points = projection == 0 ? hull.data() : slice;
                    const int pointCount = projection == 0 ? static_cast<int>(hull.size()) : 8;
                    float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
                    for (int k = 0; k < pointCount; ++k)
                    {
                        const float x = Dot(points[k] - position, right), y = Dot(points[k] - position, up);
                        xmin = std::min(xmin, x);
                        xmax = std::max(xmax, x);
                        ymin = std::min(ymin, y);
                        ymax = std::max(ymax, y);
                    }
                    cx = 0.5f * (xmin + xmax);
                    cy = 0.5f * (ymin + ymax);
                    width = xmax - xmin;
                    height = ymax - ymin;
                }
                // Tiles share one texture, so the fitted area grows by ten texels, about five on
                // each side, as a border towards the neighbouring tile. A width of 102.4 on a 1024
                // texel tile becomes 103.4. It must happen before texelSize is computed, which
                // describes the widened area.
                if (count > 1)
                {
                    width += width / static_cast<float>(h.tileWidth) * 10.0f;
                    height += height / static_cast<float>(h.tileHeight) * 10.0f;
                }
                c.texelSize[0] = width / static_cast<float>(h.tileWidth);
                c.texelSize[1] = height / static_cast<float>(h.tileHeight);
                const Vector3f p = position + right * cx + up * cy + forward * depthCentre;
                // Moves the view back to a whole multiple of the texel size along both map axes,
                // so that a moving camera shifts the map in full texels and shadow edges do not
                // crawl. With texel 0.5, a coordinate of 10.3 has remainder 0.3 and snaps to 10.0.
                // Doubles limit the rounding error far from the origin.
                const double dx = std::fmod(static_cast<double>(Dot(right, p)), static_cast<double>(c.texelSize[0]));
                const double dy = std::fmod(static_cast<double>(Dot(up, p)), static_cast<double>(c.texelSize[1]));
                // Steps back 1.1 half depths from the centre of the box. For depthHalf 50 the
                // contents lie 5 to 105 in front of the light, inside the planes at 5 and 110 that
                // follow.
                position = p - right * static_cast<float>(dx) - up * static_cast<float>(dy) - forward * (depthHalf * 1.1f);
                c.lightMatrix.SetPositionAndOrthoNormalBasis(position, right, up, forward);
                // A positive offset setting pulls the near plane back towards the light, and the
                // result may be negative, which an orthographic projection allows: 5 minus an
                // offset of 20 gives -15.
                c.nearPlane = 0.1f * depthHalf - std::max(CurrentQuality().shadowNearPlaneOffset, 0.0f);
                c.farPlane = 2.2f * depthHalf;
                c.projMatrix.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, c.nearPlane, c.farPlane);
                Matrix4x4f inverse;
                InvertMatrix4x4_Full(c.lightMatrix.GetPtr(), inverse.GetPtr());
                // Negating the third row flips the depth axis: the light looks along its positive
                // z, while points in front of it need negative z in the view matrix. The spot
                // light view does the same with a scale of -1.
                inverse.Get(2, 0) = -inverse.Get(2, 0);
                inverse.Get(2, 1) = -inverse.Get(2, 1);
                inverse.Get(2, 2) = -inverse.Get(2, 2);
                inverse.Get(2, 3) = -inverse.Get(2, 3);
                c.viewMatrix = inverse;
                c.worldToClip = c.projMatrix * c.viewMatrix;
                c.shadowMatrix = bias * c.worldToClip;
                enabled = true;
            }
        }
        c.enabled = enabled;
        h.worldToShadow[i] = c.shadowMatrix;
        h.splitSpheres[i] = Vector4f(c.outerSphereCenter.x, c.outerSphereCenter.y, c.outerSphereCenter.z, c.outerSphereRadius * c.outerSphereRadius);
    }
}

// Squeezes each enabled cascade's 0..1 coordinates into its tile of the shared map, and gives the
// remaining entries a usable matrix. It has to run after PrepareDirectionalCascades, whose untiled
// matrices it starts from.
void TileCascades(ShadowMapJobHeader& h)
{
    int firstEnabled = 3;
    // Counting down leaves the lowest enabled index. If no cascade is enabled the value stays 3,
    // so all four entries become a copy of the last one.
    for (int i = h.cascadeCount - 1; i >= 0; --i)
        if (h.cascades[i].enabled)
            firstEnabled = i;
    for (int i = 0; i < h.cascadeCount; ++i)
    {
        if (!h.cascades[i].enabled)
            continue;
        // Cascades fill the map row by row. Cascade 3 of four lands in column 1, row 1 with scale
        // 0.5 and offset 0.5, so a coordinate of 0.2 becomes 0.6; cascade 1 of two only moves in
        // x.
        const int column = i % h.tilesX, row = i / h.tilesX;
        Matrix4x4f tile;
        tile.SetIdentity();
        tile.Get(0, 0) = 1.0f / static_cast<float>(h.tilesX);
        tile.Get(1, 1) = 1.0f / static_cast<float>(h.tilesY);
        tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(h.tilesX);
        tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(h.tilesY);
        h.worldToShadow[i] = tile * h.cascades[i].shadowMatrix;
    }
    // Entries beyond the cascade count and disabled cascades take the matrix of the first enabled
    // one, so all four hold a defined transform.
    for (int i = 0; i < 4; ++i)
        if (i >= h.cascadeCount || !h.cascades[i].enabled)
            h.worldToShadow[i] = h.worldToShadow[firstEnabled];
}

// View axes for the six cube faces in the order +X, -X, +Y, -Y, +Z, -Z. The third vector points
// backwards, away from what the face sees, so the first face with (-1, 0, 0) looks along +X.
const float kCubeBases[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
}  // namespace

// Runs as a job and writes only through the header, yet reads the light, its culling lists and the
// receiver bounds, which must not change until prepareFence is complete. If no caster remains, it
// returns before computing any matrices, so casters has to be checked before the results are used.
void PrepareShadowMapsJob(ShadowMapJobHeader* header)
{
    ShadowMapJobHeader& h = *header;
    const Light& light = *h.activeLight->light;
    const Matrix4x4f& worldToLocal = light.GetWorldToLocalMatrix();
    h.lightPos = light.GetWorldPosition();
    Matrix3x3f rotation;
    // Swapping row and column transposes the matrix, which for a pure rotation is its inverse: the
    // result turns light space into world space.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.Get(r, c) = worldToLocal.Get(c, r);
    MatrixToQuaternion(rotation, h.lightRotation);
    h.lightDir = GetLightForward(light);
    h.lightRange = light.GetRange();
    h.shadowType = light.GetShadows();
    h.shadowBias = light.GetShadowSettings().m_Bias;
    h.shadowNormalBias = light.GetShadowSettings().m_NormalBias;
    h.lightType = light.GetType();

    const ShadowedLight& shadowed = *h.activeLight->shadowedLight;
    const Shader* replacement = h.cullData.shaderReplaceData.replacementShader;
    const int tagID = h.cullData.shaderReplaceData.replacementTagID;
    const bool directional = h.lightType == kLightDirectional;
    for (int n = 0; n < h.nodeQueue.GetNodeCount(); ++n)
    {
        const RenderNodeQueue::Node& node = h.nodeQueue.GetNode(n);
        const RendererCullData& list = shadowed.cullParameters.renderers[node.listIndex];
        const AABB& box = list.bounds[node.indexInList];
        // A box with NaN or infinite bounds passes every plane test; its
        // bounds would turn the sun's fit (the casters' bounds) into NaN and
        // take the shadows of every other caster with them.
        if (!box.IsFinite())
            continue;
        // Only casters touching the camera view enlarge casterBounds. Others are still added to
        // casters, since their shadows may fall into view, but letting them grow the fit would
        // spread the map over more space.
        const bool inView = directional && IntersectAABBFrustumFull(box, h.cullData.cameraCullPlanes);
        // Each caster owns the half-open range from partsBegin to partsEnd in casterParts. Indices
        // are used because the array may move while it grows.
        const int partsBegin = static_cast<int>(h.casterParts.size());
        for (int slot = 0; slot < node.materialCount; ++slot)
        {
            const RenderNodeQueue::MaterialEntry& entry = h.nodeQueue.GetMaterial(node, slot);
            if (entry.material == nullptr || entry.shader == nullptr)
                continue;
            // The override tag matters only for choosing a subshader of the replacement shader; -1
            // stands for none.
            const int tagValue = replacement != nullptr && tagID >= 0 ? entry.material->GetOverrideTag(tagID) : -1;
            const int subShader = CalculateSubShaderIndexToUse(entry.shader, const_cast<Shader*>(replacement), tagID, tagValue);
            if (subShader < 0)
                continue;
            Shader* casterShader = replacement != nullptr ? const_cast<Shader*>(replacement) : entry.shader;
            int passIndex = -1;
            // Only the existence of a shadow caster pass matters here; a slot whose shader has
            // none casts no shadow and adds no part.
            if (casterShader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                continue;
            h.casterParts.push_back(ShadowCasterPartData{node.renderer->GetSubsetIndex(slot), subShader, casterShader, entry.material});
        }
        const int partsEnd = static_cast<int>(h.casterParts.size());
        if (partsEnd == partsBegin)
            continue;
        const SceneNode& sceneNode = list.nodes[node.indexInList];
        float fade = kLODFadeDisabled;
        const SceneCullingParameters& p = shadowed.cullParameters;
        if (sceneNode.lodMask != 0 && sceneNode.lodDataIndex < p.lodDataArrayCount)
        {
            const LODDataArray& data = p.lodDataArray[sceneNode.lodDataIndex];
            if (sceneNode.lodGroupIndex < data.count)
                fade = LODGroupManager::CalculateLODFade(sceneNode.lodGroupIndex, sceneNode.lodMask, data.lodMasks, data.lodFades);
        }
        // The caster keeps a pointer into the culling list's bounds, so that list must live as
        // long as the casters are used. The mask starts with only cascade 0 set, which is what
        // spot and point lights keep; CullDirectionalCascades replaces it for directional lights.
        h.casters.push_back(ShadowCasterData{&box, fade, n, 1u, partsBegin, partsEnd});
        if (inView)
            h.casterBounds.Encapsulate(MinMaxAABB(box.GetMin(), box.GetMax()));
    }
    if (h.casters.empty())
        return;

    if (directional)
    {
        // The order matters: culling reads the spheres, view distances and enabled flags that the
        // fit has just written, and tiling needs the fitted matrices.
        PrepareDirectionalCascades(h);
        CullDirectionalCascades(h.casters.data(), static_cast<int>(h.casters.size()), h.cascades, h.cascadeCount, h.lightRotation, h.lightDir,
                                h.cullData);
        TileCascades(h);
    }
    else if (h.lightType == kLightPoint)
    {
        const float range = h.lightRange;
        for (int f = 0; f < 6; ++f)
        {
            const Vector3f b0(kCubeBases[f][0]), b1(kCubeBases[f][1]), b2(kCubeBases[f][2]);
            Matrix4x4f basis;
            basis.SetBasisTransposed(b0, b1, b2);
            Matrix4x4f translate;
            translate.SetTranslate(-h.lightPos);
            // The translation applies first, moving the light to the origin, and then the basis
            // turns the world into the face's axes.
            h.cubeFaceViews[f] = basis * translate;
            h.cubeFaceDirs[f] = -b2;
            // The near plane shrinks with small lights and the far plane lies 1 percent past the
            // range: range 10 gives 0.01 to 10.1, and range 0.5 gives 0.005 to 0.505.
            h.cubeFaceProjections[f].SetPerspective(90.0f, 1.0f, std::min(0.01f, 0.01f * range), 1.01f * range);
        }
    }
    else
    {
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        h.spotView = flip * worldToLocal;
        h.spotProjection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.04f * h.lightRange, h.lightRange);
        // A spot light has one map, so only the first entry is set and no tile transform follows.
        // The product runs from right to left: view, projection, then the bias to texture
        // coordinates.
        h.worldToShadow[0] = GetShadowTextureBiasMatrix() * h.spotProjection * h.spotView;
    }
}

// ---------------------------------------------------------------------------
// Cache

ShadowMapCache* CreateShadowMapCache()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemShadow, sizeof(ShadowMapCache), 16);
    return new (memory) ShadowMapCache();
}

// Mirrors CreateShadowMapCache: explicit destructor call, then a free under the same memory label.
// Null is accepted.
void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    cache->~ShadowMapCache();
    VEZOD_FREE(kMemShadow, cache);
}

// Hands each cached map back to the render buffer manager and then empties the cache. If the
// manager no longer exists, the entries are dropped without a release. Pointers returned by
// FindShadowMapInCache are invalid afterwards.
void ClearShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    for (auto& entry : cache->entries)
        if (entry.second.shadowMap != nullptr)
            if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
                manager->ReleaseTempBuffer(entry.second.shadowMap);
    cache->entries.clear();
}

// Returns a pointer into the cache itself, not a copy, or null when there is no entry. A null
// light is looked up under key 0.
ShadowCachingData* FindShadowMapInCache(ShadowMapCache* cache, const Light* light)
{
    if (cache == nullptr)
        return nullptr;
    auto it = cache->entries.find(light != nullptr ? light->GetInstanceID() : 0);
    return it != cache->entries.end() ? &it->second : nullptr;
}

// Returns true only when the entry was inserted. emplace does not overwrite, so a second store for
// the same light leaves the first entry in place and returns false; the map passed in is then not
// held by the cache and the caller still has to deal with it.
bool StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& data, const Light* light)
{
    if (cache == nullptr)
        return false;
    return cache->entries.emplace(light != nullptr ? light->GetInstanceID() : 0, data).second;
}

// Copies what receivers need to sample the map, so that it outlives the header. The matrices and
// spheres are written by the job, so prepareFence has to be complete before this is called.
ShadowCachingData ShadowCachingDataFromHeader(const ShadowMapJobHeader& header, RenderTexture* shadowMap)
{
    ShadowCachingData data;
    data.shadowMap = shadowMap;
    data.cascadeCount = header.cascadeCount;
    std::copy(header.worldToShadow, header.worldToShadow + 4, data.worldToShadow);
    std::copy(header.splitDistances, header.splitDistances + 5, data.splitDistances);
    std::copy(header.splitSpheres, header.splitSpheres + 4, data.splitSpheres);
    return data;
}

// Adds a record for a map that was reused instead of rendered, and does nothing while no log is
// installed. A missing map leaves size, format and map ID at zero.
void LogShadowMapCacheHit(const Light& light, const ShadowCachingData& data)
{
    if (g_ShadowMapLog == nullptr)
        return;
    ShadowMapRecord record = {};
    record.lightInstanceID = light.GetInstanceID();
    record.lightType = light.GetType();
    if (data.shadowMap != nullptr)
    {
        record.width = data.shadowMap->GetWidth();
        record.height = data.shadowMap->GetHeight();
        record.format = static_cast<int>(data.shadowMap->GetColorFormat());
        record.mapInstanceID = data.shadowMap->GetInstanceID();
    }
    record.cascadeCount = data.cascadeCount;
    std::copy(data.splitDistances, data.splitDistances + 5, record.splitDistances);
    record.fromCache = true;
    record.cameraWorldToCamera = Matrix4x4f::identity;
    g_ShadowMapLog->push_back(record);
}

// Sets in each caster's visibleCascades one bit per cascade it may touch. With sphere fitting a
// caster is tested against each cascade's sphere as seen along the light; with several cascades a
// test against the extruded slice volume follows. Both tests can only clear bits.
void CullDirectionalCascades(ShadowCasterData* casters, int casterCount, const ShadowCascadeInfo* cascades, int cascadeCount,
                             const Quaternionf& lightRotation, const Vector3f& lightDirection, const ShadowCullData& cullData)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    // A single cascade fitted to the hull has nothing to separate, so the casters keep the mask
    // the job gave them, with only bit 0 set.
    if (projection == 0 && cascadeCount == 1)
        return;
    Matrix3x3f r;
    QuaternionToMatrix(lightRotation, r);
    const Vector3f axisX(r.Get(0, 0), r.Get(1, 0), r.Get(2, 0));
    const Vector3f axisY(r.Get(0, 1), r.Get(1, 1), r.Get(2, 1));
    Vector3f spheres[4];
    ShadowCasterCull volumes[4];
    const float cameraNear = cullData.projectionNear;
    for (int i = 0; i < cascadeCount; ++i)
    {
        const ShadowCascadeInfo& cascade = cascades[i];
        volumes[i].count = 0;
        if (!cascade.enabled)
            continue;
        // Holds the centre in the light's x and y axes, with the radius in z. Depth along the
        // light is left out on purpose, as a caster shadows the sphere from any distance in front
        // of it.
        if (projection == 1)
            spheres[i] = Vector3f(Dot(axisX, cascade.outerSphereCenter), Dot(axisY, cascade.outerSphereCenter), cascade.outerSphereRadius);
        if (cascadeCount == 1)
            continue;
        // A fresh copy for each cascade, because the distances are changed below and the shared
        // planes must stay intact for the next one.
        Plane planes[6];
        for (int p = 0; p < 6; ++p)
            planes[p] = cullData.shadowCullPlanes[p];
        planes[4].distance += cascade.minViewDistance - cameraNear;
        planes[5].distance += cascade.maxViewDistance - cullData.shadowDistance;
        const bool tested[6] = {true, true, true, true, i == 0, i == cascadeCount - 1};
        const bool orthographic = cullData.sceneCullParameters != nullptr && cullData.sceneCullParameters->isOrthographic;
        CalculateShadowCasterCull(orthographic, planes, cullData.cameraClipToWorld, cullData.eyePos,
                                  cascade.minViewDistance / cullData.projectionNear, cascade.maxViewDistance / cullData.projectionFar,
                                  kLightDirectional, lightDirection, volumes[i], tested);
    }
    // One bit per cascade: four cascades give 16 - 1 = 15. Disabled cascades are skipped by the
    // tests and keep their bit, so the mask has to be read together with the enabled flag.
    const uint32_t all = (1u << cascadeCount) - 1u;
    for (int c = 0; c < casterCount; ++c)
    {
        ShadowCasterData& caster = casters[c];
        uint32_t mask = all;
        const AABB& box = *caster.worldAABB;
        if (projection == 1)
        {
            const float x = Dot(axisX, box.GetCenter()), y = Dot(axisY, box.GetCenter());
            const float e = Magnitude(box.GetExtent());
            for (int i = 0; i < cascadeCount; ++i)
            {
                if (!cascades[i].enabled)
                    continue;
                // The box counts as a sphere around its centre with its half diagonal as radius.
                // With cascade radius 10 and extent (1, 2, 2), reach is 10 + 3 = 13: an offset of
                // (12, 0) gives 144 against 169 and stays, while (12, 6) gives 180 and clears the
                // bit.
                const float dx = x - spheres[i].x, dy = y - spheres[i].y, reach = spheres[i].z + e;
                if (dx * dx + dy * dy > reach * reach)
                    mask &= ~(1u << i);
            }
        }
        if (cascadeCount > 1)
            for (int i = 0; i < cascadeCount; ++i)
                if (cascades[i].enabled && (mask & (1u << i)) != 0 && !IntersectAABBPlaneBounds(box, volumes[i].planes, volumes[i].count))
                    mask &= ~(1u << i);
        caster.visibleCascades = mask;
    }
}
