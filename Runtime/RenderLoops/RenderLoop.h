// One camera's render loop: the visible renderers of its cull become an
// opaque and a transparent queue of (renderer, material slot) records; the
// opaque queue goes to the camera's rendering path, then the transparent one
// to the forward path (the vertex-lit path for vertex-lit cameras). The loop
// also keeps the frame's built-in temporary render textures by type until the
// camera's cleanup returns them to the pool. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/RenderLoops/ImageFilters.h"

class Camera;
class CullResults;
class RenderTexture;
class Shader;
struct ActiveLights;
struct ShadowCullData;
struct ShaderReplaceData;
struct VisibleNode;
namespace Vezod
{
class Material;
}
namespace Rizuzev
{
class ShaderPassContext;
}
class RenderLoop;
// The camera's shadow-map cache.
struct ShadowMapCache;

enum BuiltinRenderTextureType
{
    kBuiltinRTNone = 0,
    kBuiltinRTActiveTarget = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTCameraDepth = 3,
    kBuiltinRTCameraDepthNormals = 4,
    kBuiltinRTResolvedDepth = 5,
    kBuiltinRTBasePassDepth = 6,
    kBuiltinRTNormalsSpec = 7,
    kBuiltinRTLightBuffer = 8,
    kBuiltinRTGBuffer0 = 10,
    kBuiltinRTGBuffer1 = 11,
    kBuiltinRTGBuffer2 = 12,
    kBuiltinRTGBuffer3 = 13,
    kBuiltinRTReflections = 14,
    kBuiltinRTTypeCount = 15
};

// Queues above this are transparent.
const int kOpaqueQueueLast = 2500;
const int kMaxRenderQueue = 5000;
const uint16_t kNoReplacementSubShader = 0x7FFF;
// A renderer that casts shadows only draws nothing in the camera's view.
const uint8_t kCastShadowsOnly = 3;

struct RenderLoopContext
{
    Camera* m_Camera = nullptr;
    CullResults* m_CullResults = nullptr;
    ShadowCullData* m_ShadowCullData = nullptr;
    ShadowMapCache* m_ShadowMapCache = nullptr;
    Matrix4x4f m_WorldToCamera = Matrix4x4f::identity;
    RectT<float> m_RenderRect = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f m_CameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_SortOrthographic = false;
    bool m_DontRenderRenderables = false;
    int32_t m_RenderQueueStart = 0;
    int32_t m_RenderQueueEnd = 0;
    RenderLoop* m_RenderLoop = nullptr;
};

struct RenderObjectData
{
    Vezod::Material* material;
    int16_t queueIndex;
    int16_t subsetIndex;
    // Low 15 bits: the replacement subshader, kNoReplacementSubShader for
    // none; top bit: odd negative scale.
    uint16_t subShaderIndex : 15;
    uint16_t oddNegativeScale : 1;
    int16_t sourceMaterialIndex;
    uint32_t lightmapIndex;
    int32_t staticBatchIndex;
    float distance;
    float distanceAlongView;
    VisibleNode* visibleNode;
    Shader* shader;
    int16_t distanceSortPriority;
    uint32_t layeringKey;
};

class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera);
    // Steps 3 and 4 of a frame, for callers that drive a path without culling.
    void PrepareFrame(bool dontRenderRenderables, bool hasReplacementShader);

    RenderLoopContext m_Context;
    dynamic_array<RenderObjectData> m_Objects[2];
    RenderTexture* m_TempBuffers[kBuiltinRTTypeCount];
    bool m_HasReplacementShader = false;
    // The camera's image-effect chain and its targets.
    ImageFilters m_ImageFilters;
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

// One camera frame: queues, the opaque path, the transparent queue, depth
// textures. The cull results' jobs must be complete.
void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMapCache, bool dontRenderRenderables);
// The queue building of DoRenderLoop (steps 3 to 5), apart for tests.
void BuildRenderQueues(RenderLoop& loop, CullResults& results, bool dontRenderRenderables);

// Slots 0 to 14 only (asserted); type 1 answers with the active render texture.
void AddRenderLoopTempBuffer(RenderLoop& loop, int type, RenderTexture* texture);
RenderTexture* GetRenderLoopTempBuffer(const RenderLoop& loop, int type);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);
// One stage of the camera's image effects, between the camera's command
// buffers of events 12 and 13 (after opaque) or 18 and 19 (final); target is
// the camera's target texture, null for the screen.
void RenderImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque);

// Returns every stored temporary to the pool.
void CleanupAfterRenderLoop(RenderLoop& loop);

// The render queue of one record: the material's own queue when set (clamped
// to 0..5000), else the replacement subshader's or the shader's.
int CalculateRenderQueue(const Vezod::Material& material, Shader* shader, Shader* replacementShader, int replacementSubShader);

// The paths (each sorts the queue it gets).
void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, bool opaque, bool leftovers,
                               const ActiveLights& activeLights, bool clear);
void DoForwardVertexRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, bool opaque,
                               const ActiveLights& activeLights, bool clear);
