// What a light asks of the parts built on top of the lights: the halo
// manager and the flare manager, which draw a light's halo and lens flare, and
// the probe lookup that the per-object light choice asks whether an object is
// probe-lit. Each owner sets its slot when it starts and clears it at shutdown;
// a null slot means the subsystem is absent, and the light then keeps no entry
// there. The halo manager exists only while the render manager does, so its
// halos answer "no halo" outside that life too.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

class AABB;
class BaseRenderer;
class Object;
struct SphericalHarmonicsL2;

class ILightHalos
{
public:
    virtual ~ILightHalos() {}
    // A new halo handle, or 0 when the halo manager gives none.
    virtual int AddHalo() = 0;
    virtual void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers, Object* owner) = 0;
    virtual void DeleteHalo(int handle, Object* owner) = 0;
};
ILightHalos* GetLightHalos();
void SetLightHalos(ILightHalos* halos);

class ILightFlares
{
public:
    virtual ~ILightFlares() {}
    // A new flare handle, or -1 when the flare manager gives none. The vector is
    // the light's forward direction for a directional light, else its position.
    virtual int AddFlare() = 0;
    virtual void UpdateFlare(int handle, Object& flare, const Vector3f& vector, bool directional, float brightness, const ColorRGBAf& color,
                             float fadeSpeed, uint32_t layers, uint32_t ignoredLayers) = 0;
    virtual void DeleteFlare(int handle) = 0;
};
ILightFlares* GetLightFlares();
void SetLightFlares(ILightFlares* flares);

// The probe lookup for renderers: whether the renderer is lit by light probes
// (given whether the probes have tetrahedra and are baked), and the probe
// lighting at its world bounds (false when there is none). Null: no renderer
// uses probes.
class ILightProbeLookup
{
public:
    virtual ~ILightProbeLookup() {}
    virtual bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool probesBaked) = 0;
    virtual bool GetLightProbeCoefficients(const BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& coefficients) = 0;
};
ILightProbeLookup* GetLightProbeLookup();
void SetLightProbeLookup(ILightProbeLookup* lookup);
