// The colliders: the geometry each makes from its dimensions and the world
// scale, where its shape sits (a body up the hierarchy or a static actor of its
// own), the filter words, bounds, ray tests and the settings' checks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

physx::PxBoxGeometry BoxOf(const Collider& collider)
{
    physx::PxBoxGeometry box;
    EXPECT_TRUE(collider.GetShape()->getBoxGeometry(box));
    return box;
}

physx::PxCapsuleGeometry CapsuleOf(const Collider& collider)
{
    physx::PxCapsuleGeometry capsule;
    EXPECT_TRUE(collider.GetShape()->getCapsuleGeometry(capsule));
    return capsule;
}

// A box of version 1, which stored half the size.
struct StoredBoxVersion1
{
    Vector3f extents = Vector3f(0.5f, 0.5f, 0.5f);
    Vector3f center = Vector3f(1.0f, 2.0f, 3.0f);
    static const char* GetTypeString() { return "BoxCollider"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
        transfer.Transfer(center, "m_Center");
    }
};
}  // namespace

// The geometry rules, with their clamps, on the dimensions and scales of the
// cases worth checking.
TEST(ColliderGeometry, DimensionsAndScaleMakeTheKitsGeometry)
{
    PhysicsScene scene;
    Vezod::GameObject& flat = scene.MakeObject("flat", Vector3f(0, 0, 0));
    const physx::PxBoxGeometry box = BoxOf(scene.AddBoxCollider(flat, Vector3f(0, 2, 4)));
    EXPECT_EQ(1.1920929e-7f, box.halfExtents.x);
    EXPECT_EQ(1.0f, box.halfExtents.y);
    EXPECT_EQ(2.0f, box.halfExtents.z);

    Vezod::GameObject& stretched = scene.MakeObject("stretched", Vector3f(0, 0, 0));
    TransformOfObject(stretched).SetLocalScale(Vector3f(1, 3, -2));
    SphereCollider& sphere = scene.AddSphereCollider(stretched, 0.5f);
    physx::PxSphereGeometry ball;
    ASSERT_TRUE(sphere.GetShape()->getSphereGeometry(ball));
    EXPECT_FLOAT_EQ(1.5f, ball.radius);

    struct Case
    {
        float radius, height;
        int direction;
        Vector3f scale;
        float expectedRadius, expectedHalfHeight;
    };
    const Case capsules[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 5e-6f},  // no cylinder left: the minimum length
        {0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 1.0f},
        {0.5f, 1.0f, 0, Vector3f(2, 1, 1), 0.5f, 0.5f},  // the axis's scale lengthens, the others widen
        {0.5f, 2.0f, 2, Vector3f(3, 1, 1), 1.5f, 5e-6f},
    };
    for (const Case& c : capsules)
    {
        Vezod::GameObject& object = scene.MakeObject("capsule", Vector3f(0, 0, 0));
        TransformOfObject(object).SetLocalScale(c.scale);
        const physx::PxCapsuleGeometry capsule = CapsuleOf(scene.AddCapsuleCollider(object, c.radius, c.height, c.direction));
        EXPECT_FLOAT_EQ(c.expectedRadius, capsule.radius) << c.direction;
        EXPECT_FLOAT_EQ(c.expectedHalfHeight, capsule.halfHeight) << c.direction;
    }
}

// Negative, NaN and zero dimensions or scales never reach the kit as
// degenerate geometry: negatives count by size, the rest takes the minimum.
TEST(ColliderGeometry, BadDimensionsAreClampedToTheMinimum)
{
    PhysicsScene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vezod::GameObject& box = scene.MakeObject("box", Vector3f(0, 0, 0));
    const physx::PxBoxGeometry extents = BoxOf(scene.AddBoxCollider(box, Vector3f(-2, nan, 0)));
    EXPECT_EQ(1.0f, extents.halfExtents.x);
    EXPECT_EQ(1.1920929e-7f, extents.halfExtents.y);
    EXPECT_EQ(1.1920929e-7f, extents.halfExtents.z);

    const struct
    {
        float radius;
        Vector3f scale;
        float expected;
    } spheres[] = {{nan, Vector3f(1, 1, 1), 1e-5f}, {-1.0f, Vector3f(1, 1, 1), 1.0f}, {0.5f, Vector3f(0, 0, 0), 1e-5f}};
    for (const auto& c : spheres)
    {
        Vezod::GameObject& object = scene.MakeObject("sphere", Vector3f(0, 0, 0));
        TransformOfObject(object).SetLocalScale(c.scale);
        physx::PxSphereGeometry ball;
        ASSERT_TRUE(scene.AddSphereCollider(object, c.radius).GetShape()->getSphereGeometry(ball)) << c.radius;
        EXPECT_EQ(c.expected, ball.radius) << c.radius;
    }
    Vezod::GameObject& pill = scene.MakeObject("capsule", Vector3f(0, 0, 0));
    const physx::PxCapsuleGeometry capsule = CapsuleOf(scene.AddCapsuleCollider(pill, nan, nan, 1));
    EXPECT_EQ(1e-5f, capsule.radius);
    EXPECT_EQ(5e-6f, capsule.halfHeight);
}

// Directions outside the three axes are clamped rather than indexing past the
// scale; the capsule turns its x axis onto the direction.
TEST(ColliderGeometry, CapsuleDirectionsAreClampedAndTurnTheShape)
{
    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("capsule", Vector3f(0, 0, 0));
    CapsuleCollider& capsule = scene.AddCapsuleCollider(object, 0.5f, 3.0f, 1);
    const struct
    {
        int set, stored;
        physx::PxQuat rotation;
    } cases[] = {
        {3, 2, physx::PxQuat(0, 0.70710677f, 0, 0.70710677f)},
        {-1, 0, physx::PxQuat(0, 0, 0, 1)},
        {1, 1, physx::PxQuat(0, 0, -0.70710677f, 0.70710677f)},
    };
    for (const auto& c : cases)
    {
        capsule.SetDirection(c.set);
        EXPECT_EQ(c.stored, capsule.GetDirection()) << c.set;
        const physx::PxTransform pose = capsule.GetShape()->getActor()->getGlobalPose() * capsule.GetShape()->getLocalPose();
        EXPECT_NEAR(c.rotation.x, pose.q.x, 1e-6f) << c.set;
        EXPECT_NEAR(c.rotation.y, pose.q.y, 1e-6f) << c.set;
        EXPECT_NEAR(c.rotation.z, pose.q.z, 1e-6f) << c.set;
        EXPECT_NEAR(c.rotation.w, pose.q.w, 1e-6f) << c.set;
    }
    // A radius change refits the radius and the cylinder together.
    capsule.SetRadius(1.0f);
    EXPECT_FLOAT_EQ(1.0f, CapsuleOf(capsule).radius);
    EXPECT_FLOAT_EQ(0.5f, CapsuleOf(capsule).halfHeight);
}

TEST(ColliderGeometry, ABoxOfVersionOneStoredHalfItsSize)
{
    EnsurePhysicsEngine();
    BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(kBoxColliderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    box->Reset();
    StoredBoxVersion1 stored;
    ReadVersionOne(stored, *box);
    EXPECT_EQ(Vector3f(1, 1, 1), box->GetSize());
    EXPECT_EQ(Vector3f(1, 2, 3), box->GetCenter());
    DestroySingleObject(box);
}

// Shapes go to the nearest active body up the hierarchy, in the body's
// unscaled frame, and move when that body goes.
TEST(ColliderAttachment, ShapesSitOnTheNearestBodyOrAStaticActorOfTheirOwn)
{
    PhysicsScene scene;
    Vezod::GameObject& grandparent = scene.MakeObject("grandparent", Vector3f(0, 0, 0));
    Rigidbody& outer = scene.AddBody(grandparent);
    Vezod::GameObject& parent = scene.MakeObject("parent", Vector3f(1, 0, 0), &grandparent);
    Rigidbody& inner = scene.AddBody(parent);
    // Two units above the parent, then the parent doubles in size.
    Vezod::GameObject& child = scene.MakeObject("child", Vector3f(1, 2, 0), &parent);
    TransformOfObject(parent).SetLocalScale(Vector3f(2, 2, 2));
    BoxCollider& box = scene.AddBoxCollider(child, Vector3f(1, 1, 1));
    ASSERT_NE(nullptr, box.GetShape());
    EXPECT_EQ(&inner, box.GetRigidbody());
    // The parent's scale is in the geometry, not in the pose.
    const physx::PxVec3 local = box.GetShape()->getLocalPose().p;
    EXPECT_FLOAT_EQ(0.0f, local.x);
    EXPECT_FLOAT_EQ(4.0f, local.y);
    EXPECT_FLOAT_EQ(1.0f, BoxOf(box).halfExtents.x);
    EXPECT_EQ(2u, box.GetShape()->getSimulationFilterData().word2);

    // The inner body torn down: the collider moves up to the outer body.
    DestroyObjectHighLevel(&inner, true);
    ASSERT_NE(nullptr, box.GetShape());
    EXPECT_EQ(&outer, box.GetRigidbody());
    EXPECT_FLOAT_EQ(1.0f, box.GetShape()->getLocalPose().p.x);
    EXPECT_FLOAT_EQ(4.0f, box.GetShape()->getLocalPose().p.y);

    Vezod::GameObject& lone = scene.MakeObject("lone", Vector3f(0, 0, 0));
    Rigidbody& body = scene.AddBody(lone);
    SphereCollider& sphere = scene.AddSphereCollider(lone, 0.5f);
    EXPECT_EQ(&body, sphere.GetRigidbody());
    DestroyObjectHighLevel(&body, true);
    ASSERT_NE(nullptr, sphere.GetShape());
    EXPECT_EQ(nullptr, sphere.GetRigidbody());
    EXPECT_EQ(physx::PxActorType::eRIGID_STATIC, sphere.GetShape()->getActor()->getType());
    EXPECT_EQ(1u, sphere.GetShape()->getSimulationFilterData().word2);
}

TEST(ColliderAttachment, FilterWordsCarryTheLayerHandleAndBodyModes)
{
    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("body", Vector3f(0, 0, 0));
    object.SetLayer(9);
    Rigidbody& body = scene.AddBody(object);
    body.SetCollisionDetectionMode(2);
    body.SetDetectCollisions(false);
    BoxCollider& box = scene.AddBoxCollider(object, Vector3f(1, 1, 1));
    const physx::PxFilterData simulation = box.GetShape()->getSimulationFilterData();
    const physx::PxFilterData query = box.GetShape()->getQueryFilterData();
    EXPECT_EQ(9u, simulation.word0 & 0xFF);
    EXPECT_EQ(0x1Eu, simulation.word2);
    EXPECT_EQ(&box, Collider::WordsToPointer(simulation.word1, simulation.word3));
    EXPECT_EQ(0u, simulation.word3);
    EXPECT_EQ(simulation.word0, query.word0);
    EXPECT_EQ(simulation.word1, query.word1);
    EXPECT_EQ(0u, query.word2);
    // A new layer reaches both sets; a handler for the stay message asks for
    // every contact report.
    object.SetLayer(4);
    box.SetupLayer();
    EXPECT_EQ(4u, box.GetShape()->getQueryFilterData().word0 & 0xFF);
    scene.HandleMessages(object, 1);
    EXPECT_EQ(0x21C04u, box.GetShape()->getSimulationFilterData().word0);
    scene.HandleMessages(object, 2);
    EXPECT_EQ(0x21404u, box.GetShape()->getSimulationFilterData().word0);
}

TEST(ColliderSettings, ContactOffsetAndMaterialChecks)
{
    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("box", Vector3f(0, 0, 0));
    BoxCollider& box = scene.AddBoxCollider(object, Vector3f(1, 1, 1));
    {
        LogCapture capture;
        box.SetContactOffset(0.0f);
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_EQ("Contact offset must be greater than zero", capture.Errors()[0]);
    }
    EXPECT_FLOAT_EQ(0.01f, box.GetContactOffset());
    box.SetContactOffset(0.05f);
    EXPECT_FLOAT_EQ(0.05f, box.GetShape()->getContactOffset());
    // Without a shape the offset is not stored, also not for later.
    box.SetEnabled(false);
    box.SetContactOffset(0.2f);
    box.SetEnabled(true);
    EXPECT_FLOAT_EQ(0.05f, box.GetContactOffset());
    EXPECT_FLOAT_EQ(0.05f, box.GetShape()->getContactOffset());
}

// Bounds, the closest point and the ray test against analytic answers, with
// and without a shape.
TEST(ColliderQueries, BoundsClosestPointsAndRaysMatchTheGeometry)
{
    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("shapes", Vector3f(0, 1, 0));
    BoxCollider& box = scene.AddBoxCollider(object, Vector3f(2, 2, 2));
    const ColliderBounds bounds = box.GetBounds();
    EXPECT_EQ(Vector3f(0, 1, 0), bounds.center);
    EXPECT_EQ(Vector3f(1, 1, 1), bounds.extents);
    Vector3f closest;
    float sqrDistance = 0.0f;
    box.ClosestPointOnBounds(Vector3f(3, 1, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(1, 1, 0), closest);
    EXPECT_FLOAT_EQ(4.0f, sqrDistance);

    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(10, 0, 0));
    SphereCollider& sphere = scene.AddSphereCollider(ball, 1.0f);
    Vezod::GameObject& pill = scene.MakeObject("pill", Vector3f(-10, 0, 0));
    CapsuleCollider& capsule = scene.AddCapsuleCollider(pill, 0.5f, 3.0f, 1);
    struct Case
    {
        const Collider* collider;
        Vector3f origin, direction;
        float maxDistance;
        bool hit;
        float distance;
        Vector3f normal;
    };
    const Case cases[] = {
        {&box, Vector3f(-5, 1, 0), Vector3f(1, 0, 0), kUnbounded, true, 4.0f, Vector3f(-1, 0, 0)},
        {&box, Vector3f(0, 1, 0), Vector3f(1, 0, 0), kUnbounded, false, 0.0f, Vector3f()},  // starts inside
        {&box, Vector3f(-5, 1, 0), Vector3f(1, 0, 0), 3.0f, false, 0.0f, Vector3f()},      // too short
        {&sphere, Vector3f(10, 5, 0), Vector3f(0, -1, 0), 100.0f, true, 4.0f, Vector3f(0, 1, 0)},
        {&capsule, Vector3f(-10, 5, 0), Vector3f(0, -1, 0), 100.0f, true, 3.5f, Vector3f(0, 1, 0)},  // the cap
        {&capsule, Vector3f(-13, 0.5f, 0), Vector3f(1, 0, 0), 100.0f, true, 2.5f, Vector3f(-1, 0, 0)},  // the side
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        EXPECT_EQ(c.hit, c.collider->Raycast(c.origin, c.direction, c.maxDistance, hit)) << FormatVector(c.origin);
        if (!c.hit)
            continue;
        EXPECT_NEAR(c.distance, hit.distance, 1e-5f) << FormatVector(c.origin);
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-5f);
        EXPECT_EQ(c.collider, hit.collider);
        EXPECT_EQ(0xFFFFFFFFu, hit.triangleIndex);
    }

    // Without a shape: a point box at the object and no hits.
    box.SetEnabled(false);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetBounds().extents);
    box.ClosestPointOnBounds(Vector3f(3, 1, 0), closest, sqrDistance);
    EXPECT_EQ(Vector3f(0, 1, 0), closest);
    EXPECT_FLOAT_EQ(9.0f, sqrDistance);
    RaycastHit hit;
    EXPECT_FALSE(box.Raycast(Vector3f(-5, 1, 0), Vector3f(1, 0, 0), kUnbounded, hit));
}
