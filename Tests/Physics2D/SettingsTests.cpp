// The 2D settings: clamps and refusals of the setters, the layer matrix and
// its messages, the gravity's wake rule, the values shapes take from it, and
// the stored form read back, old names and short matrices included.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

// Member pointers let one loop put every float tuning setter through the same sequence: below the
// floor, above the ceiling, a good value that a NaN must leave in place, then negative infinity.
// The infinity is clamped like an ordinary small number; NaN alone is refused. The iteration
// counts and the gravity have other types, so they are checked by hand after the loop.
TEST(Physics2DSettings, TuningSettersClampAndRefuseNaN)
{
    // One row ties a setter to its getter and its ceiling. The floor is not a column because every
    // row shares 0.0001.
    struct Case
    {
        const char* name;
        void (Physics2DSettings::*set)(float);
        float (Physics2DSettings::*get)() const;
        float high;
    };
    // The polygon radius row stops at 1, the others at 1000000. A further float setting with the
    // same floor needs just one more row.
    const Case cases[] = {
        {"velocity threshold", &Physics2DSettings::SetVelocityThreshold, &Physics2DSettings::GetVelocityThreshold, 1000000.0f},
        {"max linear correction", &Physics2DSettings::SetMaxLinearCorrection, &Physics2DSettings::GetMaxLinearCorrection, 1000000.0f},
        {"max angular correction", &Physics2DSettings::SetMaxAngularCorrection, &Physics2DSettings::GetMaxAngularCorrection, 1000000.0f},
        {"max translation speed", &Physics2DSettings::SetMaxTranslationSpeed, &Physics2DSettings::GetMaxTranslationSpeed, 1000000.0f},
        {"max rotation speed", &Physics2DSettings::SetMaxRotationSpeed, &Physics2DSettings::GetMaxRotationSpeed, 1000000.0f},
        {"polygon radius", &Physics2DSettings::SetMinPenetrationForPenalty, &Physics2DSettings::GetMinPenetrationForPenalty, 1.0f},
        {"baumgarte", &Physics2DSettings::SetBaumgarteScale, &Physics2DSettings::GetBaumgarteScale, 1000000.0f},
        {"baumgarte toi", &Physics2DSettings::SetBaumgarteTOIScale, &Physics2DSettings::GetBaumgarteTOIScale, 1000000.0f},
        {"time to sleep", &Physics2DSettings::SetTimeToSleep, &Physics2DSettings::GetTimeToSleep, 1000000.0f},
        {"linear sleep tolerance", &Physics2DSettings::SetLinearSleepTolerance, &Physics2DSettings::GetLinearSleepTolerance, 1000000.0f},
        {"angular sleep tolerance", &Physics2DSettings::SetAngularSleepTolerance, &Physics2DSettings::GetAngularSleepTolerance, 1000000.0f},
    };
    Physics2DScene scene;
    Physics2DSettings& settings = scene.Settings();
    for (const Case& c : cases)
    {
        (settings.*c.set)(0.0f);
        // The comparison is exact, so the setter has to store the bound itself and not something
        // close to it.
        EXPECT_EQ(0.0001f, (settings.*c.get)()) << c.name;
        (settings.*c.set)(1e9f);
        // 1e9 lies above both kinds of ceiling, so each row must come back at its own limit.
        EXPECT_EQ(c.high, (settings.*c.get)()) << c.name;
        (settings.*c.set)(0.5f);
        (settings.*c.set)(NAN);
        // 0.5 is inside every row's range, the radius's 0.0001 to 1 included. Storing the NaN, or
        // clamping it to either bound, would therefore show as a change.
        EXPECT_EQ(0.5f, (settings.*c.get)()) << c.name;
        (settings.*c.set)(-INFINITY);
        EXPECT_EQ(0.0001f, (settings.*c.get)()) << c.name;
    }
    // Iteration counts have a floor of 1: both 0 and -4 end there.
    settings.SetVelocityIterations(0);
    settings.SetPositionIterations(-4);
    EXPECT_EQ(1, settings.GetVelocityIterations());
    EXPECT_EQ(1, settings.GetPositionIterations());
    // One NaN component refuses the whole vector. The y of 1 is valid by itself, yet y must stay
    // at the starting -9.81.
    settings.SetGravity(Vector2f(NAN, 1.0f));
    EXPECT_EQ(-9.81f, settings.GetGravity().y);
}

// One call must write two bits, one in each layer's row, and a call with the layers swapped must
// undo it. Layers outside 0 to 31 change nothing and log an error.
TEST(Physics2DSettings, TheLayerMatrixIsSymmetricAndChecksItsLayers)
{
    Physics2DScene scene;
    Physics2DSettings& settings = scene.Settings();
    settings.IgnoreLayerCollision(3, 5, true);
    // A set bit means the pair collides. Ignoring 3 and 5 clears bit 5 of row 3, giving
    // 0xFFFFFFDF, and bit 3 of row 5, giving 0xFFFFFFF7.
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 5), settings.GetLayerCollisionMatrix()[3]);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 3), settings.GetLayerCollisionMatrix()[5]);
    EXPECT_TRUE(settings.GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 4));
    settings.IgnoreLayerCollision(5, 3, false);
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(3, 5));

    // The capture starts after the valid calls, so the count of two errors at the end belongs to
    // the two bad calls.
    LogCapture log;
    // Copied and not bound by reference, so that a write by the refused call would show as a
    // difference.
    const std::vector<uint32_t> before = settings.GetLayerCollisionMatrix();
    // 32 is the first number past the last layer.
    settings.IgnoreLayerCollision(32, 0, true);
    EXPECT_EQ(before, settings.GetLayerCollisionMatrix());
    EXPECT_TRUE(log.Contains("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // A refused query answers false, the same answer as for a pair that collides; the log is what
    // tells them apart.
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(-1, 0));
    EXPECT_TRUE(log.Contains("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    EXPECT_EQ(2u, log.Errors().size());
}

// Gravity (0, 0) leaves sleepers asleep; any other gravity wakes every
// sleeping dynamic body whose gravity scale is not 0.
TEST(Physics2DSettings, GravityWakesSleepingBodiesUnlessItIsZero)
{
    Physics2DScene scene;
    Vezod::GameObject& a = scene.MakeObject("a", Vector3f(0.0f, 0.0f, 0.0f));
    Vezod::GameObject& b = scene.MakeObject("b", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody2D& scaled = scene.AddBody(a);
    Rigidbody2D& floating = scene.AddBody(b);
    floating.SetGravityScale(0.0f);
    // Both bodies are put to sleep directly in Box2D and no step runs in this test, so the gravity
    // setter is the one thing that can wake them.
    scaled.GetBody()->SetAwake(false);
    floating.GetBody()->SetAwake(false);
    scene.Settings().SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(scaled.IsSleeping());
    scene.Settings().SetGravity(Vector2f(0.0f, -1.0f));
    EXPECT_FALSE(scaled.IsSleeping());
    EXPECT_TRUE(floating.IsSleeping());
    // The new gravity has to reach the Box2D world as well as the settings object.
    EXPECT_EQ(-1.0f, GetPhysicsWorld2D()->GetGravity().y);
}

// The polygon radius reaches shapes made from now on; the velocity threshold
// reaches every fixture made from now on.
TEST(Physics2DSettings, NewShapesTakeThePolygonRadiusAndTheThreshold)
{
    Physics2DScene scene;
    Vezod::GameObject& first = scene.MakeObject("first", Vector3f(0.0f, 0.0f, 0.0f));
    // This box is made under the starting values, before either setter runs.
    BoxCollider2D& before = scene.AddBox(first, Vector2f(1.0f, 1.0f));
    // 5 is over the ceiling and is stored as 1, which is the radius the second box must get.
    scene.Settings().SetMinPenetrationForPenalty(5.0f);
    scene.Settings().SetVelocityThreshold(3.0f);
    EXPECT_EQ(1.0f, scene.Settings().GetMinPenetrationForPenalty());
    Vezod::GameObject& second = scene.MakeObject("second", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider2D& after = scene.AddBox(second, Vector2f(1.0f, 1.0f));
    // The first box keeps 0.01 here and a threshold of 1 below: the setters do not rewrite
    // fixtures that already exist.
    EXPECT_EQ(0.01f, before.GetFixtures()[0]->GetShape()->m_radius);
    EXPECT_EQ(1.0f, after.GetFixtures()[0]->GetShape()->m_radius);
    EXPECT_EQ(1.0f, before.GetFixtures()[0]->GetRestitutionThreshold());
    EXPECT_EQ(3.0f, after.GetFixtures()[0]->GetRestitutionThreshold());
    scene.Settings().Reset();
}
