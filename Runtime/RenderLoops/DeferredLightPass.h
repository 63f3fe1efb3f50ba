// One light drawn into the light buffer of a deferred path: its shader
// properties and light matrix, its cookie, its shadow map, the stencil tag
// of its volume and its one or two passes. Shared by deferred shading and
// the light pre-pass, which differ in how the pass blends.
#pragma once

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"

struct DeviceStencilState;

struct DeferredNames
{
    Rizuzev::FastPropertyName lightPos, lightDir, lightColor, lightTexture0, lightTextureB0, lightBuffer, lightAsQuad, stencilNonBackground,
        shadowMapTexture, cameraDepthTexture, cameraNormalsTexture, cameraReflectionsTexture, gbuffer[4], srcBlend, dstBlend;
    DeferredNames();
};
const DeferredNames& GetDeferredNames();

struct DeferredLightPassParams
{
    const RenderLoopContext* context = nullptr;
    Vezod::Material* material = nullptr;
    RenderTexture* cameraTarget = nullptr;
    // Deferred shading: target 3. Light pre-pass: made by the first light.
    RenderTexture** lightBuffer = nullptr;
    bool prePass = false;
    bool hdr = false;
    Vector4f fade;
    const LightingLayers* layers = nullptr;
    bool leftoverReceiver = false;
    const DeviceStencilState* disabledStencil = nullptr;
    int shadowQuality = 0;
};

// Lightmap mode of a light: 0 realtime, 1 mixed and baked, 2 baked only (and area lights).
int DeferredLightmapMode(const Light& light);
// Whether the volume gets the stencil tag (neither clip plane crossed, realtime, local).
bool DeferredLightIsTagged(const ActiveLight& active, int lightmapMode);
// Benchmark-only: false draws every light untagged, so the fragments the tag
// saves can be counted.
extern bool g_DeferredLightTagging;
// Benchmark-only: called just before (begin) and after each draw of a light's
// volume, the stencil tag's draw (tagPass) or a lighting pass's.
typedef void (*DeferredLightDrawObserver)(bool tagPass, bool begin);
extern DeferredLightDrawObserver g_DeferredLightDrawObserver;
void RenderLightDeferred(const DeferredLightPassParams& params, const LightingContext& record);

// What a light's shadow step leaves for the end of the light.
struct DeferredLightShadow
{
    // Temporaries given back to the pool once the light is drawn (the map
    // when no forward leftover needs it, a stereo camera's mask).
    RenderTexture* release[2] = {nullptr, nullptr};
    // A target of its own was drawn into (a map or a mask): the light
    // buffer must be bound again.
    bool drewMap = false;
};
// The light's shadow map, from the camera's cache or drawn now, with the
// keywords, matrices, cascade values and sampling offsets of its type; the
// sun's map collected into a screen-space mask. New maps go into the cache
// when a forward leftover receives shadows. Answers whether the light is
// drawn shadowed; without a map it sets the no-shadows keywords.
bool RenderDeferredLightShadows(const DeferredLightPassParams& params, const LightingContext& record, DeferredLightShadow& out);
