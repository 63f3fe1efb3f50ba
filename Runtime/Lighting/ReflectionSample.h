// The reflection probes that light one renderer: two probe slots and the
// weight of the first. The render loops push a sample only when it differs
// byte for byte from the last one pushed, so the record has no padding and
// every constructor zeroes all of it.
#pragma once

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct ReflectionSampleSlot
{
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    TextureID texture;
    Vector4f hdr = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float boxProjection = 0.0f;
};

struct ReflectionSample
{
    ReflectionSampleSlot slots[2];
    float blendFactor = 0.0f;

    void Invalidate() { *this = ReflectionSample(); }
};

static_assert(sizeof(ReflectionSampleSlot) == sizeof(AABB) + sizeof(TextureID) + sizeof(Vector4f) + sizeof(Vector3f) + sizeof(float),
              "reflection samples compare as bytes: no padding");
static_assert(sizeof(ReflectionSample) == 2 * sizeof(ReflectionSampleSlot) + sizeof(float), "reflection samples compare as bytes: no padding");
