// The helpers: speed ranges onto [0, 1], world position and velocity of a
// particle, and the matrices between a module's space and the system's.
#include <gtest/gtest.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

// Calls the helpers directly on hand-made ranges, matrices and a single particle, without a scene.
// The range helper returns a scale in x and an offset in y, applied as value * x + y. The matrix
// helpers return false and write identity when both space flags agree, and otherwise give
// localToWorld or its inverse.
TEST(ParticleHelpers, InverseLerpMapsTheRangeOntoUnit)
{
    const Vector2f scaleOffset = CalculateInverseLerpOffsetScale(Vector2f(2, 6));
    EXPECT_FLOAT_EQ(0.25f, scaleOffset.x);
    EXPECT_FLOAT_EQ(-0.5f, scaleOffset.y);
    EXPECT_FLOAT_EQ(0.0f, 2 * scaleOffset.x + scaleOffset.y);
    EXPECT_FLOAT_EQ(1.0f, 6 * scaleOffset.x + scaleOffset.y);
}

TEST(ParticleHelpers, TransformationMatricesFollowTheSpaces)
{
    Matrix4x4f localToWorld;
    // A quarter turn about y plus a translation, so that a matrix and its inverse differ in both
    // parts.
    localToWorld.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    Matrix4x4f m, inverse;
    EXPECT_FALSE(GetTransformationMatrix(m, false, false, localToWorld));
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(GetTransformationMatrices(m, inverse, true, true, localToWorld));
    EXPECT_TRUE(inverse.IsIdentity());

    ASSERT_TRUE(GetTransformationMatrix(m, true, false, localToWorld));
    EXPECT_EQ(localToWorld.MultiplyPoint3(Vector3f(1, 0, 0)), m.MultiplyPoint3(Vector3f(1, 0, 0)));
    ASSERT_TRUE(GetTransformationMatrices(m, inverse, false, true, localToWorld));
    // With the flags swapped m leads from world to local, so applying localToWorld afterwards must
    // return the starting point.
    const Vector3f back = localToWorld.MultiplyPoint3(m.MultiplyPoint3(Vector3f(4, 5, 6)));
    EXPECT_NEAR(4.0f, back.x, 1e-5);
    EXPECT_NEAR(6.0f, back.z, 1e-5);
    EXPECT_EQ(localToWorld.MultiplyPoint3(Vector3f(1, 1, 1)), inverse.MultiplyPoint3(Vector3f(1, 1, 1)));
}

TEST(ParticleHelpers, PositionAndVelocityAreInWorldSpaceForLocalSystems)
{
    ParticleSystemParticles particles;
    particles.array_resize(1);
    particles.position[0] = Vector3f(1, 0, 0);
    particles.velocity[0] = Vector3f(0, 1, 0);
    particles.animatedVelocity[0] = Vector3f(0, 0, 1);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    state.localToWorld.SetTranslate(Vector3f(10, 0, 0));
    Vector3f position, velocity;
    // The position becomes 1 + 10 = 11 in x, and the velocity is the sum of the particle's own and
    // its animated part.
    CalculatePositionAndVelocity(position, velocity, ro, state, particles, 0);
    EXPECT_EQ(Vector3f(11, 0, 0), position);
    EXPECT_EQ(Vector3f(0, 1, 1), velocity) << "directions ignore the translation";
    // Without moveWithTransform the stored position already is the world position, so the matrix
    // is left out.
    ro.moveWithTransform = false;
    CalculatePositionAndVelocity(position, velocity, ro, state, particles, 0);
    EXPECT_EQ(Vector3f(1, 0, 0), position);
}
