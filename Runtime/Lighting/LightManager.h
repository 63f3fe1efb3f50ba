// The light registry: every enabled light on an active game object, in the
// order the lights joined. Lights join in Light::AddToManager and leave in
// Light::RemoveFromManager; each camera's light culling walks the list once,
// and scripts, terrain and realtime GI query it by type and layer. The
// registry owns no light. Main thread only.
//
// It is made by LightManager::InitializeClass, which the render settings'
// class initialisation runs, and deleted by LightManager::CleanupClass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Lighting/Light.h"

struct ActiveLight;
struct ActiveLights;
struct CulledLight;
struct FindForwardLightsParams;
struct ForwardLightsBlock;
struct VisibleNode;

class LightManager
{
public:
    typedef List<Light::LightListNode> LightList;

    static void InitializeClass();
    static void CleanupClass();

    // Unlinks the light when listed, then appends it: adding a listed light
    // moves it to the end.
    void AddLight(Light* light);
    // Unlinks the light when listed; otherwise nothing changes.
    void RemoveLight(Light* light);

    // In order of addition. Culling reserves its per-camera arrays for
    // GetLightCount entries.
    const LightList& GetAllLights() const { return m_Lights; }
    size_t GetLightCount() const { return m_LightCount; }

    // A new array of the lights, in list order, of that type whose culling mask
    // holds the layer's bit.
    dynamic_array<Light*> GetLights(LightType type, int layer) const;

    // --- The light choice of one object (ForwardLights.h): each appends the
    // object's record to the buffer and returns the record's offset. The
    // culled lights come sorted by descending sort value.
    static size_t FindForwardLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, int count,
                                             const ActiveLights& activeLights, const VisibleNode& node, const FindForwardLightsParams& params);
    // At most 8 lights, the first ones of the list.
    static size_t FindVertexLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, int count,
                                            const ActiveLights& activeLights, const VisibleNode& node);

    // --- What the forward and vertex-lit passes set for a record
    // The base pass: the vertex lights with their fades, "VERTEXLIGHT_ON", and
    // the main light's direction, matrix, keyword and colour.
    static void SetupForwardBaseLights(const ForwardLightsBlock& block);
    // One additive pass: the light's position or direction, matrix, keyword and
    // colour times the fade.
    static void SetupForwardAddLight(Light* light, float fade);
    // Up to 8 active lights as vertex lights, their colours faded.
    static void SetupVertexLights(int count, const ActiveLight* const* lights, Rizuzev::ShaderPassContext& context);

private:
    LightList m_Lights;
    size_t m_LightCount = 0;
};

LightManager& GetLightManager();
// Null outside the registry's life (before class initialisation, after cleanup).
LightManager* GetLightManagerPtr();

// What makes a directional light the main one: (0.3 R + 0.59 G + 0.11 B) of
// its colour × its intensity, × 16 when it casts shadows.
float GetMainLightScore(const Light& light);
// The index of the main light among the given directional lights: the greatest
// score, strictly greater than every earlier one and than -1 (so a black light
// can win); render mode "not important" never wins. -1 when none does.
int ChooseMainDirectionalLight(const Light* const* lights, size_t count);
// Whether a camera with the culling mask gets no light from the light at all:
// an area light, a lightmapped light that is not mixed, no common layer,
// intensity below 0.001, or a degenerate range or cone.
bool IsLightSkippedForCulling(const Light& light, uint32_t cullingMask);
// The brightest directional light in the registry as the main light is chosen,
// or null. With onlyRenderable, the lights a camera that sees every layer
// would skip are left out.
Light* FindBrightestDirectionalLight(bool onlyRenderable);
