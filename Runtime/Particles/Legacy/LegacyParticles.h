// The records the legacy particle components share: the particle itself, the
// 60-byte form scripts exchange, the per-emitter record the partner components
// read and grow every frame, and the four global generators.
//
// The generators are process-wide and drawn in a fixed order by every emitter
// and animator of a frame, so that order is part of what a scene replays after
// a load; every draw below is listed where it happens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

// Not 16,384: four vertices a particle must fit one 65,000-vertex chunk.
constexpr uint32_t kMaxLegacyParticles = 16250;
constexpr float kLegacyTwoPi = 6.2831855f;
// The flag the legacy components' stored fields carry for the inspector.
constexpr TransferMetaFlags kLegacyHiddenFlag = static_cast<TransferMetaFlags>(2048);

struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;         // radians
    float angularVelocity;  // radians per second
    float energy;           // remaining life, seconds
    float startEnergy;
    ColorRGBA32 color;
};

// The managed Particle structure, byte for byte.
struct SimpleParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;         // degrees
    float angularVelocity;  // degrees per second
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(SimpleParticle) == 60, "the managed Particle is 60 bytes");
static_assert(offsetof(SimpleParticle, color) == 44, "the colour follows the start energy");

typedef dynamic_array<Particle, 16> ParticleArray;

struct PrivateParticleInfo
{
    MinMaxAABB aabb;
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    bool hadEverEmitted = false;
    bool isEmitting = false;
};

// u × a + (1 − u) × b: u = 0 gives b.
inline float RangedRandom(Rand& rand, float a, float b)
{
    const float u = rand.GetFloat();
    return u * a + (1.0f - u) * b;
}

inline uint32_t RangedRandomInt(Rand& rand, uint32_t n)
{
    return rand.Get() % n;
}

// trunc(v × 255 + 0.5) of v clamped to [0, 1]; NaN counts as 0.
inline uint8_t LegacyColorChannelToByte(float v)
{
    const float clamped = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

inline ColorRGBA32 LegacyColorToBytes(const ColorRGBAf& c)
{
    return ColorRGBA32(LegacyColorChannelToByte(c.r), LegacyColorChannelToByte(c.g), LegacyColorChannelToByte(c.b),
                       LegacyColorChannelToByte(c.a));
}

inline float LegacyDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.14159265358979323846f;
}

inline float LegacyRadiansToDegrees(float radians)
{
    return radians * 0.5f / 3.14159265358979323846f * 360.0f;
}

// Emission counts (seed 5), ellipsoid placement (3), mesh placement (4) and the
// animator's random force (2). Each returns to its seed after a scene load.
Rand& GetEmitterRand();
Rand& GetEllipsoidEmitterRand();
Rand& GetMeshEmitterRand();
Rand& GetParticleAnimRand();
