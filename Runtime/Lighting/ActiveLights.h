// The lights that survived a camera's light culling, grouped for the render
// loops, and one light assigned to one visible object.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"

class Light;
struct ShadowedLight;

struct ActiveLight
{
    const Light* light = nullptr;
    // This view's shadow-map entry of the light, null when it gets none.
    ShadowedLight* shadowedLight = nullptr;
    bool insideShadowRange = false;
    bool visibleOnScreen = false;
    int lightmappedMode = 0;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    AABB boundingBox;
    // In viewport units (0 to 1).
    RectT<float> screenRect;
    bool hasCookie = false;
    int renderMode = 0;
    int lightType = 0;
    int localLightIndex = 0;
    Vector4f lightSphere;
    float luminance = 0.0f;
    bool isOffscreen = false;
    float fade = 1.0f;
};

struct ActiveLights
{
    // Directional lights (the main one first), on-screen spot, on-screen point,
    // off-screen spot, off-screen point lights.
    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    int numDirLights = 0;
    int numOnscreenSpotLights = 0;
    int numOnscreenPointLights = 0;
    int numOffscreenSpotLights = 0;
    int numOffscreenPointLights = 0;
    bool hasShadowedDirectionalLight = false;

    void ClearCounts()
    {
        hasMainLight = false;
        hasShadowedDirectionalLight = false;
        numDirLights = numOnscreenSpotLights = numOnscreenPointLights = 0;
        numOffscreenSpotLights = numOffscreenPointLights = 0;
    }
};

// 8 bytes: the per-object light lists of every visible node sit in one array.
struct CulledLight
{
    uint32_t lightIndex;
    float sortKey;
};
static_assert(sizeof(CulledLight) == 8, "per-object light lists are packed");
