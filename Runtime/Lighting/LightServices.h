// What a light asks of the parts built on top of the lights: the halo
// manager and the flare manager, which draw a light's halo and lens flare, and the probe lookup that the
// per-object light choice asks whether an object is probe-lit. Each owner installs its
// hooks when it starts; a hook left null means the subsystem is absent, and the
// light then keeps no entry there. The halo manager exists only while the
// render manager does, so its hooks answer "no halo" outside that life too.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

class AABB;
class BaseRenderer;
class Light;
class Object;
struct SphericalHarmonicsL2;

struct LightServices
{
    // A new halo handle, or 0 when the halo manager gives none.
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers, Object* owner) = nullptr;
    void (*deleteHalo)(int handle, Object* owner) = nullptr;

    // A new flare handle, or -1 when the flare manager gives none. The vector is
    // the light's forward direction for a directional light, else its position.
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, Object& flare, const Vector3f& vector, bool directional, float brightness, const ColorRGBAf& color,
                        float fadeSpeed, uint32_t layers, uint32_t ignoredLayers) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;

    // The probe lookup for renderers: whether the renderer is lit by light
    // probes (given whether the probes have tetrahedra and are baked), and the
    // probe lighting at its world bounds (false when there is none). Null: no
    // renderer uses probes.
    bool (*isUsingLightProbesForRendering)(const BaseRenderer* renderer, bool hasTetrahedra, bool probesBaked) = nullptr;
    bool (*getLightProbeCoefficients)(const BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& coefficients) = nullptr;
};

LightServices& GetLightServices();
