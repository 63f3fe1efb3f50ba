// The constant force: its three pushes every fixed step in the body's own
// units, only on the object's own rigid body, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
ConstantForce2D& AddConstantForce(Vezod::GameObject& object)
{
    std::string error;
    return *static_cast<ConstantForce2D*>(AddComponent(object, "ConstantForce2D", &error));
}

struct Floating
{
    Floating(Physics2DScene& scene, float angle) : object(scene.MakeObject("pushed", Vector3f(0.0f, 0.0f, 0.0f), nullptr, angle)), body(scene.AddBody(object))
    {
        scene.AddBox(object, Vector2f(1.0f, 1.0f));
        body.SetGravityScale(0.0f);
        body.SetAngularDrag(0.0f);
        body.SetMass(2.0f);
    }
    Vezod::GameObject& object;
    Rigidbody2D& body;
};
}  // namespace

TEST(Physics2DConstantForce, ForcesAndTorqueActInTheStepThatFollows)
{
    Physics2DScene scene;
    Floating f(scene, 90.0f);
    ConstantForce2D& force = AddConstantForce(f.object);
    force.SetForce(Vector2f(4.0f, 0.0f));
    force.SetRelativeForce(Vector2f(1.0f, 0.0f));
    force.SetTorque(180.0f);
    const float inverseInertia = 1.0f / f.body.GetInertia();
    scene.Step();
    const b2Body& b2 = *f.body.GetBody();
    // m 2, dt 0.02: the world force along x; the relative one, turned by 90
    // degrees, along y; 180 reaches the body as a torque of pi.
    EXPECT_NEAR(4.0f / 2.0f * 0.02f, b2.GetLinearVelocity().x, 1e-5f);
    EXPECT_NEAR(1.0f / 2.0f * 0.02f, b2.GetLinearVelocity().y, 1e-5f);
    EXPECT_NEAR(3.1415927f * inverseInertia * 0.02f, b2.GetAngularVelocity(), 1e-4f);

    // Disabled: no more pushes from the next step on.
    force.SetEnabled(false);
    const b2Vec2 before = b2.GetLinearVelocity();
    scene.Step();
    EXPECT_NEAR(before.x, b2.GetLinearVelocity().x, 1e-6f);
    force.SetEnabled(true);
    // Non-finite script values are refused.
    force.SetForce(Vector2f(NAN, 0.0f));
    force.SetTorque(INFINITY);
    EXPECT_EQ(Vector2f(4.0f, 0.0f), force.GetForce());
    EXPECT_EQ(180.0f, force.GetTorque());
}

TEST(Physics2DConstantForce, TwoFixedStepsInOneFrameAddTwice)
{
    Physics2DScene scene(0.02f, 25);  // 0.04 s a frame
    Floating f(scene, 0.0f);
    AddConstantForce(f.object).SetForce(Vector2f(0.0f, 10.0f));
    scene.RunFrame();
    for (int frame = 0; frame < 5; ++frame)
    {
        const float before = f.body.GetBody()->GetLinearVelocity().y;
        ASSERT_EQ(2, scene.RunFrame());
        // Each step adds F/m dt = 0.1.
        EXPECT_NEAR(before + 0.2f, f.body.GetBody()->GetLinearVelocity().y, 1e-5f) << frame;
    }
}

TEST(Physics2DConstantForce, OnlyTheObjectsOwnBodyIsPushedAndLoadedValuesAreRepaired)
{
    Physics2DScene scene;
    Floating parent(scene, 0.0f);
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(0.0f, 0.0f, 0.0f), &parent.object);
    ConstantForce2D& force = AddConstantForce(child);
    force.SetForce(Vector2f(100.0f, 0.0f));
    scene.Step();
    EXPECT_EQ(b2Vec2(0.0f, 0.0f), parent.body.GetBody()->GetLinearVelocity());

    ConstantForce2D& loaded = *static_cast<ConstantForce2D*>(Object::Produce(kConstantForce2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    loaded.Reset();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), loaded.GetForce());
    loaded.SetForce(Vector2f(1.0f, 2.0f));
    loaded.CheckConsistency();
    EXPECT_EQ(Vector2f(1.0f, 2.0f), loaded.GetForce());
    DestroySingleObject(&loaded);
}
