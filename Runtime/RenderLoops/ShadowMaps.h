// Shadow maps of shadowed lights: which lights get one this frame and how
// large, in which format, with which casters and light matrices (prepared on
// the main thread, finished on one job per light); drawing the casters into
// the map; the screen-space shadow mask of a directional light; the shadow
// keywords and cascade constants; and the per-camera cache that lets later
// passes of one render reuse a light's map.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"

class BaseRenderer;
class Camera;
class CullResults;
class Light;
class RenderTexture;
class Shader;
struct ActiveLight;
enum LightType : int32_t;
namespace Vezod
{
class Material;
}
namespace Rizuzev
{
class ShaderPassContext;
class PropertySheet;
}  // namespace Rizuzev

struct ShadowCascadeInfo
{
    bool enabled;
    Matrix4x4f lightMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projMatrix;
    Matrix4x4f worldToClip;
    Matrix4x4f shadowMatrix;
    Vector3f outerSphereCenter;
    float outerSphereRadius;
    float texelSize[2];
    float minViewDistance;
    float maxViewDistance;
    float nearPlane;
    float farPlane;
};

struct ShadowCasterData
{
    const AABB* worldAABB;
    float lodFade;
    int nodeIndex;
    uint32_t visibleCascades;
    int partsBegin;
    int partsEnd;
};

struct ShadowCasterPartData
{
    int subsetIndex;
    int subShaderIndex;
    Shader* shader;
    Vezod::Material* material;
};

// The casting renderers of one shadow map and their resolved materials.
class RenderNodeQueue
{
public:
    struct Node
    {
        BaseRenderer* renderer;
        int listIndex;
        int indexInList;
        int materialCount;
        int materialOffset;
    };
    struct MaterialEntry
    {
        Vezod::Material* material;
        Shader* shader;
    };

    RenderNodeQueue();
    void ReserveSpaceForNodes(int count);
    // Resolves the renderer's materials (main thread); returns the node's index.
    int AddRenderer(BaseRenderer* renderer, int listIndex, int indexInList);
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    const Node& GetNode(int index) const { return m_Nodes[index]; }
    const MaterialEntry& GetMaterial(const Node& node, int slot) const
    {
        return reinterpret_cast<const MaterialEntry*>(m_Materials.data() + node.materialOffset)[slot];
    }

private:
    dynamic_array<Node> m_Nodes;
    dynamic_array<unsigned char> m_Materials;
};

// One light's shadow map for one frame: made on the main thread, filled by
// its preparation job, read when the map is drawn. Shared with the job, so
// its count is atomic.
struct ShadowMapJobHeader
{
    ShadowMapJobHeader();
    virtual ~ShadowMapJobHeader();
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the header with the last reference.
    void Release();

    const CullResults* cullResults = nullptr;
    const ActiveLight* activeLight = nullptr;
    ShadowCullData cullData;
    const MinMaxAABB* receiverBounds = nullptr;
    int shadowMapWidth = 0;
    int shadowMapHeight = 0;
    bool isCubeMap = false;
    int resolutionShift = 0;
    RenderTextureFormat shadowMapFormat;
    MinMaxAABB casterBounds;
    dynamic_array<ShadowCasterData> casters;
    dynamic_array<ShadowCasterPartData> casterParts;
    int lightType = 0;
    float lightRange = 0.0f;
    int shadowType = 0;
    float shadowBias = 0.0f;
    float shadowNormalBias = 0.0f;
    Vector3f lightPos;
    Vector3f lightDir;
    Quaternionf lightRotation;
    RenderNodeQueue nodeQueue;
    Matrix4x4f worldToShadow[4];
    // The map's own pass context, made when the map is drawn: the caller's
    // keywords and a copy of its properties, so that what is set for the
    // casters (the projection parameters, the LOD fade) stays with the map
    // instead of leaking into the caller's globals. properties is its sheet.
    Rizuzev::ShaderPassContext* passContext = nullptr;
    Rizuzev::PropertySheet* properties = nullptr;
    JobFence prepareFence;
    ShadowCascadeInfo cascades[4];
    Vector4f splitSpheres[4];
    float splitDistances[5];
    float splitFractions[5];
    int tilesX = 1;
    int tilesY = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    int cascadeCount = 1;
    Matrix4x4f cubeFaceViews[6];
    Matrix4x4f cubeFaceProjections[6];
    Vector3f cubeFaceDirs[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    // The map drawn by RenderShadowMaps.
    RenderTexture* shadowMap = nullptr;

private:
    std::atomic<int> m_RefCount;
};

// Main thread: waits for the header's job, then drops the caller's reference.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header);

// --- Device and quality tests

bool CheckPlatformSupportsShadows();
bool ShouldUseShadows(bool requirePositiveDistance);
bool GetSoftShadowsEnabled();
// The quality level's shadow distance, with 0, negative and NaN distances as 0.
float GetQualityShadowDistance();

// --- Preparation

// The map's size before the memory fit, from the light type, the view's
// size, the light's size on screen and the resolution shift.
int CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, float screenWidthFraction, float screenHeightFraction,
                           int resolutionShift);
// Halves width and height until the map's estimate is below 30 % of the
// video memory the screen and render textures leave free.
void FitShadowMapToMemory(int& width, int& height, RenderTextureFormat format, bool cube, float videoMemoryMB, long long usedBytes);
// Null when the light gets no shadow map this frame.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& light, const MinMaxAABB& receiverBounds);
void PrepareShadowMapsJob(ShadowMapJobHeader* header);
// Sets each caster's visibleCascades mask.
void CullDirectionalCascades(ShadowCasterData* casters, int casterCount, const ShadowCascadeInfo* cascades, int cascadeCount,
                             const Quaternionf& lightRotation, const Vector3f& lightDirection, const ShadowCullData& cullData);
// The bias matrix mapping x, y and z from [-1, 1] to [0, 1].
Matrix4x4f GetShadowTextureBiasMatrix();

// --- Drawing

RenderTexture* RenderShadowMaps(ShadowMapJobHeader* header, Rizuzev::ShaderPassContext& context);
void SetCascadedShadowShaderParams(const Matrix4x4f* worldToShadow, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, const Vector2f& unused, Rizuzev::ShaderPassContext& context);
// The collect shader of screen-space shadows is there (looked up once).
bool ScreenSpaceShadowsAvailable();
// Gives the cascaded map back to the pool once collected unless the camera
// renders in stereo (the second eye collects it again).
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, Light& light, RenderTexture* shadowMap, int shadowType,
                                           Rizuzev::ShaderPassContext& context);
// The same, releasing the map only when asked: a map that a cache entry holds
// stays with the entry.
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, Light& light, RenderTexture* shadowMap, int shadowType,
                                           Rizuzev::ShaderPassContext& context, bool releaseShadowMap);

// The draw order of caster parts: material key (two-sided last), then mesh
// and depth.
struct CompactCasterSortData
{
    uint32_t key1;
    uint32_t key2;
    int casterIndex;
    int partIndex;
};
struct CompactShadowCasterKeySorter
{
    bool operator()(const CompactCasterSortData& a, const CompactCasterSortData& b) const
    {
        if (a.key2 != b.key2)
            return a.key2 < b.key2;
        return a.key1 < b.key1;
    }
};
// key1 of one caster: mesh ID high, the box centre's depth in the camera's
// clip space quantised to 14 bits low.
uint32_t MakeShadowCasterKey1(uint32_t meshID, const Vector3f& center, const Matrix4x4f& worldToClip);

// What each shadow map drawn reports, for tests and the demo's log.
struct ShadowMapRecord
{
    int lightInstanceID;
    int lightType;
    int width;
    int height;
    int format;
    int cascadeCount;
    int tilesX;
    int tilesY;
    float splitDistances[5];
    bool fromCache;
    // Caster parts drawn over all cascades or faces.
    int drawnParts;
    // The map's render texture, and the screen-space mask collected from it
    // (0 when none was), by instance ID: pooled textures live on after the
    // frame until the pool collects them.
    int mapInstanceID;
    int maskInstanceID;
    // The camera's view while the map was drawn (a stereo camera's is the
    // view it was culled with).
    Matrix4x4f cameraWorldToCamera;
};
// When set, RenderShadowMaps and the cache hits of the light passes append.
extern dynamic_array<ShadowMapRecord>* g_ShadowMapLog;

// --- Cache

struct ShadowCachingData
{
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {};
    Vector4f splitSpheres[4];
    int cascadeCount = 0;
};

struct ShadowMapCache
{
    std::map<int, ShadowCachingData> entries;
};

ShadowMapCache* CreateShadowMapCache();
void DestroyShadowMapCache(ShadowMapCache* cache);
void ClearShadowMapCache(ShadowMapCache* cache);
ShadowCachingData* FindShadowMapInCache(ShadowMapCache* cache, const Light* light);
// False when the light already had an entry: the offered texture was not
// taken, and the caller releases it.
bool StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& data, const Light* light);
// The map a header drew, with its matrices, splits and spheres, as the cache
// keeps them.
ShadowCachingData ShadowCachingDataFromHeader(const ShadowMapJobHeader& header, RenderTexture* shadowMap);
// A light's map taken from the cache, for the shadow-map log (when set).
void LogShadowMapCacheHit(const Light& light, const ShadowCachingData& data);
