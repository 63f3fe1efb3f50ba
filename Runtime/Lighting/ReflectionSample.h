// The reflection a renderer is drawn with: two probe slots and the weight of
// the first. The render loops upload it to the shaders' two spec-cube slots.
// A plain value without padding, zero when constructed or invalidated, so that
// equal samples compare equal byte for byte.
#pragma once

#include <cstring>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct ReflectionProbeSlot
{
    AABB bounds;            // the probe's box, grown around the renderer with box projection
    TextureID texture;      // the probe's texture as the device knows it
    Vector4f hdrDecode;     // its decode values with the probe's intensity
    Vector3f position;      // the capture position (without the box offset)
    float boxProjection;    // 1 with box projection, else 0
};

struct ReflectionSample
{
    ReflectionProbeSlot slots[2];
    float blendFactor;      // weight of slot 0; slot 1 gets 1 minus it

    ReflectionSample() { Invalidate(); }
    void Invalidate() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    bool operator==(const ReflectionSample& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};
static_assert(sizeof(ReflectionProbeSlot) == sizeof(AABB) + sizeof(TextureID) + sizeof(Vector4f) + sizeof(Vector3f) + sizeof(float),
              "probe slots have no padding");
static_assert(sizeof(ReflectionSample) == 2 * sizeof(ReflectionProbeSlot) + sizeof(float), "reflection samples have no padding");
