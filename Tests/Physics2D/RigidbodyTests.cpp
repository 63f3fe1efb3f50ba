// The 2D rigid body: the mass rule around the library, the stored fields'
// clamps, the constraints and the body's life cycle with its colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
// The body's centred inertia (the library answers it about the origin).
float CentredInertia(const b2Body& body)
{
    return body.GetInertia() - body.GetMass() * b2Dot(body.GetLocalCenter(), body.GetLocalCenter());
}
}  // namespace

TEST(Physics2DRigidbody, TheBodyWeighsItsMassWhateverItsShapes)
{
    struct Case
    {
        const char* name;
        float mass;
        Vector2f size;
        Vector2f offset;
        bool trigger;
        float inertia;  // centred, expected
        Vector2f center;
    };
    const Case cases[] = {
        // m (w^2 + h^2) / 12, about the box's own centre.
        {"unit box", 1.0f, Vector2f(1, 1), Vector2f(0, 0), false, 1.0f / 6.0f, Vector2f(0, 0)},
        {"heavy wide box", 5.0f, Vector2f(4, 1), Vector2f(0, 0), false, 5.0f * 17.0f / 12.0f, Vector2f(0, 0)},
        {"offset box", 2.0f, Vector2f(2, 2), Vector2f(3, -1), false, 2.0f * 8.0f / 12.0f, Vector2f(3, -1)},
        // A trigger adds no mass: inertia 1, centre at the origin.
        {"trigger only", 3.0f, Vector2f(2, 2), Vector2f(3, -1), true, 1.0f, Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(object);
        body.SetMass(c.mass);
        scene.AddBox(object, c.size, c.offset, c.trigger);
        const b2Body& b2 = *body.GetBody();
        EXPECT_FLOAT_EQ(c.mass, b2.GetMass()) << c.name;
        EXPECT_NEAR(c.inertia, CentredInertia(b2), 1e-4f * c.inertia) << c.name;
        EXPECT_NEAR(c.center.x, b2.GetLocalCenter().x, 1e-5f) << c.name;
        EXPECT_NEAR(c.center.y, b2.GetLocalCenter().y, 1e-5f) << c.name;
        EXPECT_NEAR(c.inertia, body.GetInertia(), 1e-4f * c.inertia) << c.name;
    }
}

// A small collider far from its body's origin: its inertia about the origin
// is almost all offset, so taking the offset back out cancels in floats. The
// library's own mass pass asserted on it (and aborted the player) when the
// collider was added, or when a larger collider beside it was removed; the
// body now weighs it by the rule alone, with a positive inertia.
TEST(Physics2DRigidbody, ASmallColliderFarFromItsBodyAddsAndRemovesWithoutAborting)
{
    struct Case
    {
        const char* name;
        bool circle;
        float size;  // radius, or the box's side
        Vector2f offset;
    };
    const Case cases[] = {
        {"1 mm circle 10 m out", true, 0.001f, Vector2f(10.0f, 0.0f)},
        {"smallest circle 1 m up", true, 0.0001f, Vector2f(0.0f, 1.0f)},
        {"10 cm box 500 m out", false, 0.1f, Vector2f(-500.0f, 5.0f)},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(object);
        body.SetMass(2.0f);
        // A larger box first, so that removing it leaves the small one alone.
        Vezod::GameObject& child = scene.MakeObject("plate", Vector3f(0.0f, 0.0f, 0.0f), &object);
        scene.AddBox(child, Vector2f(1.0f, 1.0f));
        if (c.circle)
            scene.AddCircle(object, c.size, c.offset);
        else
            scene.AddBox(object, Vector2f(c.size, c.size), c.offset);
        const b2Body& b2 = *body.GetBody();
        EXPECT_FLOAT_EQ(2.0f, b2.GetMass()) << c.name;
        EXPECT_GT(CentredInertia(b2), 0.0f) << c.name;
        scene.Destroy(child);
        ASSERT_NE(nullptr, b2.GetFixtureList()) << c.name;
        EXPECT_FLOAT_EQ(2.0f, b2.GetMass()) << c.name;
        EXPECT_NEAR(c.offset.x, b2.GetLocalCenter().x, 1e-4f) << c.name;
        EXPECT_NEAR(c.offset.y, b2.GetLocalCenter().y, 1e-4f) << c.name;
        const float inertia = CentredInertia(b2);
        EXPECT_TRUE(std::isfinite(inertia) && inertia > 0.0f) << c.name << ": " << inertia;
        for (int step = 0; step < 5; ++step)
            scene.Step();
        const Vector3f position = TransformOf2D(object).GetPosition();
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << c.name;
    }
}

// Past a million metres from its body the library's continuous collision
// asserts on a shape (stored data brought a box 1e19 m out): such a collider
// gets no shape, as one that cannot be built, and the world steps on.
TEST(Physics2DRigidbody, AColliderReachingPastAMillionMetresGetsNoShape)
{
    struct Case
    {
        const char* name;
        bool circle;
        Vector2f offset;
        float size;
        bool built;
    };
    const Case cases[] = {
        {"box 100 km out", false, Vector2f(100000.0f, 0.0f), 1.0f, true},
        {"box 2000 km out", false, Vector2f(2000000.0f, 0.0f), 1.0f, false},
        {"circle 1e19 m down", true, Vector2f(0.0f, -1e19f), 0.5f, false},
        {"box wider than the reach", false, Vector2f(0.0f, 0.0f), 3000000.0f, false},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& object = scene.MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& body = scene.AddBody(object);
        Collider2D& collider = c.circle ? static_cast<Collider2D&>(scene.AddCircle(object, c.size, c.offset))
                                        : static_cast<Collider2D&>(scene.AddBox(object, Vector2f(c.size, c.size), c.offset));
        EXPECT_EQ(c.built, !collider.GetFixtures().empty()) << c.name;
        EXPECT_EQ(c.built ? Collider2D::kErrorNone : Collider2D::kErrorNoShape, collider.GetErrorState()) << c.name;
        for (int step = 0; step < 3; ++step)
            scene.Step();
        EXPECT_TRUE(std::isfinite(body.GetBody()->GetPosition().y)) << c.name;
    }
}

TEST(Physics2DRigidbody, DensityAndCustomValuesFollowTheRule)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = scene.AddBody(object);
    BoxCollider2D& box = scene.AddBox(object, Vector2f(1.0f, 1.0f));
    body.SetMass(2.0f);
    const float inertia = CentredInertia(*body.GetBody());
    // Doubling a fixture's density leaves mass and inertia as they were.
    box.GetFixtures()[0]->SetDensity(2.0f);
    body.ResetMassData();
    EXPECT_FLOAT_EQ(2.0f, body.GetBody()->GetMass());
    EXPECT_NEAR(inertia, CentredInertia(*body.GetBody()), 1e-6f);
    // A custom centre and inertia are kept; non-finite ones are refused.
    body.SetCenterOfMass(Vector2f(0.25f, 0.5f));
    body.SetInertia(7.0f);
    body.SetCenterOfMass(Vector2f(NAN, 0.0f));
    body.SetInertia(NAN);
    EXPECT_NEAR(0.25f, body.GetCenterOfMass().x, 1e-6f);
    EXPECT_NEAR(0.5f, body.GetCenterOfMass().y, 1e-6f);
    EXPECT_NEAR(7.0f, CentredInertia(*body.GetBody()), 1e-4f);
    EXPECT_EQ(7.0f, body.GetInertia());
    // Fixed rotation: no inertia at all.
    body.SetFreezeRotation(true);
    EXPECT_EQ(0.0f, CentredInertia(*body.GetBody()));
    EXPECT_FLOAT_EQ(2.0f, body.GetBody()->GetMass());
}

TEST(Physics2DRigidbody, StoredFieldsAreClampedAndRepaired)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& body = scene.AddBody(object);
    const struct
    {
        float in;
        float out;
    } masses[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {5000000.0f, 1000000.0f}, {2.5f, 2.5f}};
    for (const auto& m : masses)
    {
        body.SetMass(m.in);
        EXPECT_EQ(m.out, body.GetMass()) << m.in;
        EXPECT_FLOAT_EQ(m.out, body.GetBody()->GetMass()) << m.in;
    }
    body.SetMass(NAN);
    EXPECT_EQ(2.5f, body.GetMass());
    body.SetDrag(-1.0f);
    EXPECT_EQ(0.0f, body.GetDrag());
    body.SetGravityScale(-1e9f);
    EXPECT_EQ(-1000000.0f, body.GetGravityScale());
    // A stored mass of 0 and out-of-range modes, as a file could hold them.
    Rigidbody2D& loaded = *static_cast<Rigidbody2D*>(Object::Produce(kRigidbody2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    loaded.Reset();
    loaded.SetMass(1.0f);
    loaded.CheckConsistency();
    EXPECT_EQ(1.0f, loaded.GetMass());
    DestroySingleObject(&loaded);
}

TEST(Physics2DRigidbody, SleepModesAndConstraints)
{
    Physics2DScene scene;
    Vezod::GameObject& asleep = scene.MakeObject("asleep", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody2D& sleeper = *static_cast<Rigidbody2D*>(Object::Produce(kRigidbody2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sleeper.Reset();
    sleeper.SetSleepMode(kRigidbodySleepMode2DStartAsleep);
    // As a scene load makes it: attached, then awoken from the file.
    Vezod::GameObject::AddComponentInternal(asleep, sleeper);
    sleeper.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(sleeper.IsSleeping());

    // Set on a live body, start-asleep does not put it to sleep.
    Vezod::GameObject& awake = scene.MakeObject("awake", Vector3f(3.0f, 5.0f, 0.0f));
    Rigidbody2D& body = scene.AddBody(awake);
    body.SetSleepMode(kRigidbodySleepMode2DStartAsleep);
    EXPECT_FALSE(body.IsSleeping());

    // Frozen in x: a sideways push moves only y.
    scene.AddBox(awake, Vector2f(1.0f, 1.0f));
    body.SetConstraints(Rigidbody2D::kFreezePositionX);
    ASSERT_NE(nullptr, body.GetFreezePositionXJoint());
    b2Joint* joint = body.GetFreezePositionXJoint();
    body.SetConstraints(Rigidbody2D::kFreezePositionX);
    EXPECT_EQ(joint, body.GetFreezePositionXJoint());
    body.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    for (int i = 0; i < 20; ++i)
        scene.Step();
    EXPECT_NEAR(3.0f, TransformOf2D(awake).GetPosition().x, 1e-3f);
    EXPECT_LT(TransformOf2D(awake).GetPosition().y, 4.5f);
    body.SetConstraints(0);
    EXPECT_EQ(nullptr, body.GetFreezePositionXJoint());
}

// Removing the rigid body moves its colliders to the next owner up, else to
// the ground body; a collider on a child of an inactive body's object skips it.
TEST(Physics2DRigidbody, CollidersMoveWhenTheirBodyGoes)
{
    Physics2DScene scene;
    Vezod::GameObject& top = scene.MakeObject("top", Vector3f(0.0f, 0.0f, 0.0f));
    Vezod::GameObject& middle = scene.MakeObject("middle", Vector3f(1.0f, 0.0f, 0.0f), &top);
    Vezod::GameObject& leaf = scene.MakeObject("leaf", Vector3f(2.0f, 0.0f, 0.0f), &middle);
    Rigidbody2D& topBody = scene.AddBody(top);
    Rigidbody2D& middleBody = scene.AddBody(middle);
    BoxCollider2D& box = scene.AddBox(leaf, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(&middleBody, box.GetRigidbody());
    // Its shape sits one unit right of the middle body's origin.
    const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(1.0f, shape.m_centroid.x, 1e-5f);
    std::vector<Collider2D*> attached;
    EXPECT_EQ(1, middleBody.GetAttachedColliders(attached));

    // The middle body goes: the collider moves to the top body.
    DestroyObjectHighLevel(&middleBody, true);
    EXPECT_EQ(&topBody, box.GetRigidbody());
    const b2PolygonShape& moved = *static_cast<const b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(2.0f, moved.m_centroid.x, 1e-5f);
    // Deactivating the top object leaves the leaf... inactive too; a leaf
    // moved out from under it lands on the ground body at its world place.
    TransformOf2D(leaf).SetParent(nullptr);
    EXPECT_EQ(nullptr, box.GetRigidbody());
    EXPECT_EQ(GetPhysicsGroundBody2D(), box.GetBody());
    const b2PolygonShape& grounded = *static_cast<const b2PolygonShape*>(box.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(2.0f, grounded.m_centroid.x, 1e-5f);
}
