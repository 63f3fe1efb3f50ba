// The collision module's settings.
#include <algorithm>

#include "Runtime/Particles/Modules/ParticleSystemModules.h"

namespace
{
// The negated test also sends NaN to the lower end.
float ClampSetting(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}
}  // namespace

CollisionModule::CollisionModule()
    : type(kPlaneCollision),
      dampen(0.0f),
      bounce(1.0f),
      energyLossOnCollision(0.0f),
      minKillSpeed(0.0f),
      particleRadius(0.01f),
      quality(0),
      voxelSize(0.5f),
      collisionMessages(false)
{
    collidesWith.m_Bits = 0xFFFFFFFFu;
}

void CollisionModule::CheckConsistency()
{
    dampen = ClampSetting(dampen, 0.0f, 1.0f);
    bounce = ClampSetting(bounce, 0.0f, 2.0f);
    energyLossOnCollision = ClampSetting(energyLossOnCollision, 0.0f, 1.0f);
    if (!(particleRadius >= 0.01f))
        particleRadius = 0.01f;
}
