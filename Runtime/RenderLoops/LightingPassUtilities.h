// What the deferred shading and light pre-pass paths share: the lights to be
// drawn with their shadow work, the lighting layers that map the layers some
// light leaves out onto stencil bits, the drawing of a light's volume or of a
// full-screen quad for it, the built-in light meshes, the light cookie, the
// depth textures the deferred paths make and the combined depth-normals
// texture. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/RenderLoops/RenderLoop.h"

class ChannelAssigns;
class GfxDevice;
class Light;
class MinMaxAABB;
class Texture;
struct ActiveLight;
struct ActiveLights;
// Shadow-map work of one light; filled in by the shadow renderer.
struct ShadowMapJobHeader;
struct ShadowCachingData;

// Stencil bits of the deferred paths.
const int kStencilCovered = 128;
const int kStencilNoLightmapNoProbes = 64;
const int kStencilBeyondShadowDistance = 32;
const int kStencilLightTag = 16;
// The G-buffer and base passes write every bit but the light tag.
const int kStencilGeometryWriteMask = 0xFF & ~kStencilLightTag;

// Device state codes the light passes use.
enum DeferredStateCodes : uint8_t
{
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpAlways = 8,
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
    kStencilInvert = 5,
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcAlpha = 10
};

struct LightingLayers
{
    // The layers that at least one light does not light.
    uint32_t lightingLayerMask = 0;
    // Each layer's stencil bit index, or -1.
    int32_t layerToLightingLayer[32];
    // Every layer of the mask, also those beyond the fourth (which get no bit).
    int32_t lightingLayerCount = 0;

    LightingLayers();
    // The first four layers of the mask, in layer order, get bits 3, 2, 1, 0.
    explicit LightingLayers(uint32_t mask);
    // The stencil bit value of a layer (0 for none).
    int StencilBitOfLayer(int layer) const;
};

struct LightingContext
{
    const ActiveLight* activeLight = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    ShadowCachingData* cachedShadow = nullptr;
};

struct ActiveLightingContext
{
    int32_t lightCount = 0;
    // Under the temporary allocator, room for every active light but the main one.
    LightingContext* lights = nullptr;
    LightingContext mainLight;
};

// The complement of the AND of every light's culling mask (0 counting as all
// layers); 0 without lights.
uint32_t CalculateLightingLayers();
// The stencil bits of the lighting layers the light's culling mask leaves out.
int LightMask(const Light& light, const LightingLayers& layers);
int LightMask(uint32_t cullingMask, const LightingLayers& layers);

void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& activeLights, CullResults* results, ShadowMapCache* cache,
                              const MinMaxAABB& receiverBounds);
void CleanupActiveLightsContext(ActiveLightingContext& context);

// The built-in light meshes, resolved again on each call (0 when missing).
void InitLightMeshes();
int GetLightMeshInstanceID(int which);
enum LightMeshKind
{
    kLightMeshIcosahedron = 0,
    kLightMeshIcosphere = 1,
    kLightMeshPyramid = 2
};
// Which mesh RenderLightGeom draws for the light: -1 for a full-screen quad.
int ChooseLightMesh(const ActiveLight& light, bool asQuad);

void RenderLightGeom(const RenderLoopContext& context, const ActiveLight& light, const Vector3f& position, const Matrix4x4f& lightMatrix,
                     bool asQuad, const ChannelAssigns* channels);
void RenderFullScreenQuad(const RenderLoopContext& context, const ChannelAssigns* channels, float x0, float x1, float y0, float y1, float depth);

// Runs the camera's command buffers of one of its render events.
void RunCameraRenderEvent(const RenderLoopContext& context, int event);
// Sets "_LightTexture0" on the material: the light's cookie, else the render
// settings' default spot cookie. Answers what it set.
Texture* AssignCookieToMaterial(const Light& light, Vezod::Material* material);

// The devices that copy a depth buffer into a texture (the GL ones).
bool DeviceResolvesDepthIntoTexture(GfxDevice& device);
// On those devices: copies the active depth into a "Deferred Depth" texture
// registered as the loop's resolved depth.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat format, RenderTexture*& depthTexture,
                                     TextureID* depthTextureID, bool* depthResolved);
// The objects with a pre-pass base pass drawn into a depth texture of their own.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects);
// Forward-drawn shadow receivers (every object with allQualify) added to the depth buffer.
void RenderForwardObjectsIntoDepth(const RenderLoopContext& context, RenderTexture* texture, const dynamic_array<RenderObjectData>* objects,
                                   RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int width, int height, bool allQualify);
// The "Camera DepthNormals" texture through "Hidden/Internal-CombineDepthNormals", or null.
RenderTexture* CombineDepthNormalsTexture(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects);

// A temporary of the camera's size, named, point filtered and created; null
// when the pool has none.
RenderTexture* GetDeferredTempBuffer(const char* name, DepthBufferFormat depth, RenderTextureFormat format, uint32_t flags, int readWrite,
                                     int width = -1, int height = -1);
