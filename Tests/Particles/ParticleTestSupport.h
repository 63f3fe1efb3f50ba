// The particle tests' fixture: a scene of the shared builder per test, its
// systems destroyed after the test, seeds fixed (the counter is process-wide).
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Tools/ParticleDump/ParticleScene.h"

// Component by component, within tolerance.
inline void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

class ParticleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureParticleEngine(); }
    void SetUp() override { ResetGlobalRandomSeed(); }

    // A stopped, empty system that loops with the given duration.
    ParticleSystem& MakeIdleSystem(const char* name, float length = 5.0f)
    {
        ParticleSystem& system = scene.MakeSystem(name);
        system.Stop();
        system.Clear(true);
        system.GetReadOnlyState().lengthInSec = length;
        return system;
    }

    ParticleScene scene;
};
