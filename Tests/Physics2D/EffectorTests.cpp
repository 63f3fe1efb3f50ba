// The 2D effectors on scenes of the shared builder: the area and point forces
// with their draws, fall-off and drag against closed forms, the surface
// impulse, the platform's one-way arcs, the collider mask in the contact
// filter, and the records of contacts when effectors come, go and change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
constexpr float kDt = 0.02f;

template<class T>
T& AddEffector(Vezod::GameObject& object, const char* className)
{
    std::string error;
    T* effector = static_cast<T*>(AddComponent(object, className, &error));
    EXPECT_NE(nullptr, effector) << error;
    return *effector;
}

// A weightless body of mass 1 with a small circle, at rest.
Rigidbody2D& Floater(Physics2DScene& scene, const char* name, const Vector3f& at, float radius = 0.05f)
{
    Vezod::GameObject& object = scene.MakeObject(name, at);
    Rigidbody2D& body = scene.AddBody(object);
    scene.AddCircle(object, radius);
    body.SetGravityScale(0.0f);
    body.SetDrag(0.0f);
    body.SetAngularDrag(0.0f);
    body.SetMass(1.0f);
    return body;
}

b2Vec2 Velocity(const Rigidbody2D& body)
{
    return body.GetBody()->GetLinearVelocity();
}

enum class ZoneBody
{
    None,
    Dynamic,
    Kinematic
};

// A trigger box used by an effector of the given class, on a static object (no
// rigid body), a weightless dynamic body or a kinematic body.
template<class T>
T& EffectorZone(Physics2DScene& scene, const char* className, const Vector3f& at, const Vector2f& size, float angle = 0.0f,
                ZoneBody zoneBody = ZoneBody::None)
{
    Vezod::GameObject& object = scene.MakeObject("Zone", at, nullptr, angle);
    if (zoneBody != ZoneBody::None)
    {
        Rigidbody2D& body = scene.AddBody(object);
        body.SetGravityScale(0.0f);
        body.SetIsKinematic(zoneBody == ZoneBody::Kinematic);
    }
    BoxCollider2D& box = scene.AddBox(object, size, Vector2f(0.0f, 0.0f), true);
    box.SetUsedByEffector(true);
    return AddEffector<T>(object, className);
}
}  // namespace

// The generator's first draw, the strength it gives within [magnitude,
// magnitude + variation], and the angle in the effector's frame.
TEST(Physics2DEffectors, AreaForceDrawsOncePerStepAndTurnsWithTheEffector)
{
    Rand reference(0);
    const float first = reference.GetFloat();
    EXPECT_NEAR(0.58414f, first, 1e-5f);
    EXPECT_EQ(4900118u, Rand(0).Get() & 0x7FFFFFu);

    struct Case
    {
        float zoneAngle;
        bool global;
        float expectX;  // the direction of the force
        float expectY;
    };
    const Case cases[] = {{0.0f, false, 1.0f, 0.0f}, {90.0f, false, 0.0f, 1.0f}, {90.0f, true, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        AreaEffector2D& area = EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f), c.zoneAngle);
        area.SetForceVariation(5.0f);
        area.SetUseGlobalAngle(c.global);
        Rigidbody2D& body = Floater(scene, "Pushed", Vector3f(0.0f, 0.0f, 0.0f));
        scene.Step();  // the contact begins
        ASSERT_EQ(1u, area.GetContacts().size());
        EXPECT_NEAR(0.0f, Velocity(body).Length(), 1e-6f);
        scene.Step();
        // m 1, dt 0.02: the first draw's strength for one step.
        const float strength = 10.0f + 5.0f * first;
        EXPECT_NEAR(c.expectX * strength * kDt, Velocity(body).x, 1e-4f) << c.zoneAngle << " " << c.global;
        EXPECT_NEAR(c.expectY * strength * kDt, Velocity(body).y, 1e-4f) << c.zoneAngle << " " << c.global;
        // The next steps stay within the bounds of the variation.
        for (int i = 0; i < 10; ++i)
        {
            const float before = Velocity(body).Length();
            scene.Step();
            const float gain = (Velocity(body).Length() - before) / kDt;
            EXPECT_GE(gain, 10.0f - 1e-3f);
            EXPECT_LE(gain, 15.0f + 1e-3f);
        }
    }
}

// Inverse-squared fall-off with distance scale 1: F/16 at 4 units, F (not 4F)
// at 0.5; a target at the source gets no force.
TEST(Physics2DEffectors, PointForceFallsOffWithoutAmplifying)
{
    Physics2DScene scene;
    PointEffector2D& point = EffectorZone<PointEffector2D>(scene, "PointEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(10.0f, 10.0f));
    point.SetForceMode(kEffectorForceModeInverseSquared);
    Rigidbody2D& far = Floater(scene, "Far", Vector3f(4.0f, 0.0f, 0.0f));
    Rigidbody2D& near = Floater(scene, "Near", Vector3f(0.0f, 0.5f, 0.0f));
    Rigidbody2D& centre = Floater(scene, "Centre", Vector3f(0.0f, 0.0f, 0.0f));
    scene.Step();
    ASSERT_EQ(3u, point.GetContacts().size());
    scene.Step();
    // Strength -10 pulls towards the source.
    EXPECT_NEAR(-10.0f / 16.0f * kDt, Velocity(far).x, 1e-5f);
    EXPECT_NEAR(0.0f, Velocity(far).y, 1e-6f);
    EXPECT_NEAR(-10.0f * kDt, Velocity(near).y, 1e-5f);
    EXPECT_NEAR(0.0f, Velocity(centre).Length(), 1e-6f);

    // A mode stored unchecked by a setter counts as inverse squared.
    point.SetForceMode(7);
    const float before = Velocity(far).x;
    scene.Step();
    EXPECT_NEAR(-10.0f / 16.0f * kDt, Velocity(far).x - before, 1e-4f);
}

// Drag 1 at dt 0.02 divides the velocity by 1.02 once per record; a static
// collider gets nothing, a kinematic body the drag but not the force.
TEST(Physics2DEffectors, DragSlowsEveryRecordedBodyThatMoves)
{
    Physics2DScene scene;
    AreaEffector2D& area = EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(20.0f, 20.0f), 0.0f, ZoneBody::Dynamic);
    area.SetForceMagnitude(0.0f);
    area.SetDrag(1.0f);
    area.SetAngularDrag(1.0f);
    Rigidbody2D& dynamic = Floater(scene, "Dynamic", Vector3f(-5.0f, 0.0f, 0.0f));
    Rigidbody2D& kinematic = Floater(scene, "Kinematic", Vector3f(5.0f, 0.0f, 0.0f));
    kinematic.SetIsKinematic(true);
    scene.Step();
    ASSERT_EQ(2u, area.GetContacts().size());
    dynamic.GetBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    dynamic.GetBody()->SetAngularVelocity(2.0f);
    kinematic.GetBody()->SetLinearVelocity(b2Vec2(0.0f, 1.0f));
    scene.Step();
    EXPECT_NEAR(1.0f / 1.02f, Velocity(dynamic).x, 1e-5f);
    EXPECT_NEAR(2.0f / 1.02f, dynamic.GetBody()->GetAngularVelocity(), 1e-5f);
    EXPECT_NEAR(1.0f / 1.02f, Velocity(kinematic).y, 1e-5f);

    // Pushing with strength: the kinematic body's velocity only drags.
    area.SetForceMagnitude(100.0f);
    area.SetDrag(0.0f);
    const b2Vec2 kinematicBefore = Velocity(kinematic);
    scene.Step();
    EXPECT_EQ(kinematicBefore.x, Velocity(kinematic).x);
    EXPECT_GT(Velocity(dynamic).x, 1.0f);
}

// Zones on a static object or a kinematic body act on kinematic bodies too:
// the library pairs no two bodies that are not dynamic, and the pair is still
// recorded, dragged every step while inside, and forgotten when the body
// leaves or goes.
TEST(Physics2DEffectors, StaticAndKinematicZonesDragKinematicBodies)
{
    struct Case
    {
        const char* name;
        ZoneBody zone;
        bool point;
    };
    const Case cases[] = {{"area zone, static", ZoneBody::None, false},
                          {"area zone, kinematic", ZoneBody::Kinematic, false},
                          {"point zone, static", ZoneBody::None, true},
                          {"point zone, kinematic", ZoneBody::Kinematic, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const bool destroyInside : {false, true})
        {
            Physics2DScene scene;
            Effector2D* effector = nullptr;
            if (c.point)
            {
                PointEffector2D& point =
                    EffectorZone<PointEffector2D>(scene, "PointEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f), 0.0f, c.zone);
                point.SetDrag(1.0f);
                effector = &point;
            }
            else
            {
                AreaEffector2D& area =
                    EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f), 0.0f, c.zone);
                area.SetDrag(1.0f);
                effector = &area;
            }
            Rigidbody2D& body = Floater(scene, "Kinematic", Vector3f(-1.5f, 0.0f, 0.0f));
            body.SetIsKinematic(true);
            scene.Step();
            ASSERT_EQ(1u, effector->GetContacts().size());
            body.GetBody()->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
            // The force is the dynamic bodies'; the drag divides the velocity
            // by 1 + drag x dt once a step.
            float expected = 2.0f;
            for (int step = 0; step < 5; ++step)
            {
                scene.Step();
                expected /= 1.02f;
                EXPECT_NEAR(expected, Velocity(body).x, 1e-5f) << "step " << step;
                EXPECT_EQ(0.0f, Velocity(body).y);
            }
            if (destroyInside)
            {
                scene.Destroy(body.GetGameObject());
                EXPECT_TRUE(effector->GetContacts().empty());
                scene.Step();
                continue;
            }
            // Out of the zone: the record goes and the speed stays.
            TransformOf2D(body.GetGameObject()).SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
            scene.Step();
            EXPECT_TRUE(effector->GetContacts().empty());
            const float left = Velocity(body).x;
            scene.Step();
            EXPECT_EQ(left, Velocity(body).x);
        }
    }
}

// Disabling stops the forces at once while the records stay current;
// enabling acts again on the contacts still touching.
TEST(Physics2DEffectors, ADisabledEffectorKeepsItsRecordsButActsOnNothing)
{
    Physics2DScene scene;
    AreaEffector2D& area = EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f));
    Rigidbody2D& body = Floater(scene, "Pushed", Vector3f(0.0f, 0.0f, 0.0f));
    area.SetEnabled(false);
    scene.Step();
    scene.Step();
    EXPECT_EQ(1u, area.GetContacts().size());
    EXPECT_EQ(0.0f, Velocity(body).x);
    area.SetEnabled(true);
    scene.Step();
    EXPECT_NEAR(10.0f * kDt, Velocity(body).x, 1e-4f);
    // The body leaves: its record goes with the contact.
    TransformOf2D(body.GetGameObject()).SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    scene.Step();
    scene.Step();
    EXPECT_TRUE(area.GetContacts().empty());
}

// A body the solve carries into a trigger is in the effector's hands after
// that step (the trigger's overlap is looked at again with the new poses), so
// the force acts from the next step on; leaving, the record goes after the
// step that carried it out. A record begun that way ends with its contact
// however the contact goes: the body removed, or moved far off between steps.
TEST(Physics2DEffectors, TriggersEnteredByTheSolveAreActedOnFromTheNextStep)
{
    enum class Then
    {
        Leave,
        Destroy,
        Teleport
    };
    for (Then then : {Then::Leave, Then::Destroy, Then::Teleport})
    {
        Physics2DScene scene;
        AreaEffector2D& area = EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f));
        // The circle (radius 0.05) 0.015 short of the zone's skin (0.01 round
        // its box), moving 0.02 a step.
        Rigidbody2D& body = Floater(scene, "Arriving", Vector3f(-2.075f, 0.0f, 0.0f));
        body.GetBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
        scene.Step();
        ASSERT_EQ(1u, area.GetContacts().size());
        EXPECT_NEAR(1.0f, Velocity(body).x, 1e-6f);
        if (then != Then::Leave)
        {
            // Before the next step, as a script hearing the trigger might.
            if (then == Then::Destroy)
                scene.Destroy(body.GetGameObject());
            else
                TransformOf2D(body.GetGameObject()).SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
            for (int i = 0; i < 3; ++i)
                scene.Step();
            EXPECT_TRUE(area.GetContacts().empty());
            continue;
        }
        scene.Step();
        EXPECT_NEAR(1.0f + 10.0f * kDt, Velocity(body).x, 1e-5f);
        // Near the far side, then out through it in one step.
        TransformOf2D(body.GetGameObject()).SetPosition(Vector3f(1.9f, 0.0f, 0.0f));
        body.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
        scene.Step();
        EXPECT_TRUE(area.GetContacts().empty());
        const float after = Velocity(body).x;
        scene.Step();
        EXPECT_EQ(after, Velocity(body).x);
    }
}

// A default surface under a resting box of mass 2: the impulse 0.1 x 2 x 1
// gives the box an x velocity of 0.1 before the world step.
TEST(Physics2DEffectors, SurfaceDrivesAlongItsNormal)
{
    Physics2DScene scene;
    Vezod::GameObject& belt = scene.MakeObject("Belt", Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider2D& beltBox = scene.AddBox(belt, Vector2f(10.0f, 1.0f));
    beltBox.SetUsedByEffector(true);
    SurfaceEffector2D& surface = AddEffector<SurfaceEffector2D>(belt, "SurfaceEffector2D");
    Vezod::GameObject& crate = scene.MakeObject("Crate", Vector3f(0.0f, 0.49f, 0.0f));
    Rigidbody2D& body = scene.AddBody(crate);
    scene.AddBox(crate, Vector2f(1.0f, 1.0f));
    body.SetMass(2.0f);
    surface.SetEnabled(false);
    for (int i = 0; i < 20; ++i)
        scene.Step();
    ASSERT_EQ(1u, surface.GetContacts().size());
    body.GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    surface.SetEnabled(true);
    surface.ContactUpdateCallback(kDt);
    EXPECT_NEAR(0.1f, Velocity(body).x, 1e-5f);
    EXPECT_NEAR(0.0f, Velocity(body).y, 1e-5f);
    // With the full scale it reaches the speed in one step.
    surface.SetForceScale(1.0f);
    surface.ContactUpdateCallback(kDt);
    EXPECT_NEAR(1.0f, Velocity(body).x, 1e-5f);

    // Friction off: the current contact's friction is 0 at once; on again,
    // the mixed value comes back.
    b2Contact* contact = surface.GetContacts()[0].contact;
    const float mixed = contact->GetFriction();
    ASSERT_GT(mixed, 0.0f);
    surface.SetUseFriction(false);
    EXPECT_EQ(0.0f, contact->GetFriction());
    surface.SetUseFriction(true);
    EXPECT_FLOAT_EQ(mixed, contact->GetFriction());
    // Carried along over the steps that follow.
    for (int i = 0; i < 50; ++i)
        scene.Step();
    EXPECT_GT(TransformOf2D(crate).GetPosition().x, 0.3f);
}

// The one-way arcs: which approaches the platform stops.
TEST(Physics2DEffectors, PlatformArcsSwitchOffContactsFromOutside)
{
    struct Case
    {
        const char* name;
        float arc;
        float platformAngle;
        Vector3f start;
        b2Vec2 velocity;
        bool expectStopped;
    };
    const Case cases[] = {
        {"default, from above", 180.0f, 0.0f, Vector3f(0.0f, 2.0f, 0.0f), b2Vec2(0.0f, -5.0f), true},
        {"default, from below", 180.0f, 0.0f, Vector3f(0.0f, -2.0f, 0.0f), b2Vec2(0.0f, 5.0f), false},
        {"default turned over, from above", 180.0f, 180.0f, Vector3f(0.0f, 2.0f, 0.0f), b2Vec2(0.0f, -5.0f), false},
        {"default turned over, from below", 180.0f, 180.0f, Vector3f(0.0f, -2.0f, 0.0f), b2Vec2(0.0f, 5.0f), true},
        {"360, from below", 360.0f, 0.0f, Vector3f(0.0f, -2.0f, 0.0f), b2Vec2(0.0f, 5.0f), true},
        {"0, from above", 0.0f, 0.0f, Vector3f(0.0f, 2.0f, 0.0f), b2Vec2(0.0f, -5.0f), true},
        {"0, from the side", 0.0f, 0.0f, Vector3f(-4.0f, 0.0f, 0.0f), b2Vec2(5.0f, 0.0f), false},
        {"180, from the side", 180.0f, 0.0f, Vector3f(-4.0f, 0.0f, 0.0f), b2Vec2(5.0f, 0.0f), true},
    };
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        Vezod::GameObject& platform = scene.MakeObject("Platform", Vector3f(0.0f, 0.0f, 0.0f), nullptr, c.platformAngle);
        scene.AddBox(platform, Vector2f(4.0f, 0.5f)).SetUsedByEffector(true);
        AddEffector<PlatformEffector2D>(platform, "PlatformEffector2D").SetSurfaceArc(c.arc);
        Vezod::GameObject& mover = scene.MakeObject("Mover", c.start);
        Rigidbody2D& body = scene.AddBody(mover);
        scene.AddBox(mover, Vector2f(0.5f, 0.5f));
        body.SetGravityScale(0.0f);
        body.GetBody()->SetLinearVelocity(c.velocity);
        body.GetBody()->SetBullet(false);
        for (int i = 0; i < 60; ++i)
            scene.Step();
        const Vector3f end = TransformOf2D(mover).GetPosition();
        // Stopped: still on the side it came from.
        const float travelled = c.velocity.x != 0.0f ? (end.x - c.start.x) * (c.velocity.x > 0 ? 1.0f : -1.0f)
                                                     : (end.y - c.start.y) * (c.velocity.y > 0 ? 1.0f : -1.0f);
        if (c.expectStopped)
            EXPECT_LT(travelled, 3.0f) << c.name;
        else
            EXPECT_GT(travelled, 4.0f) << c.name;
    }
}

// The collider mask decides in place of the layer matrix; a static other
// collider never meets a masked effector collider; a change re-filters.
TEST(Physics2DEffectors, TheColliderMaskFiltersPairsAtOnce)
{
    Physics2DScene scene;
    AreaEffector2D& area = EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f), 0.0f, ZoneBody::Dynamic);
    area.SetForceMagnitude(0.0f);
    Vezod::GameObject& wall = scene.MakeObject("Wall", Vector3f(1.0f, 0.0f, 0.0f));
    Collider2D* wallBox = &scene.AddBox(wall, Vector2f(0.5f, 0.5f));
    Collider2D* zoneBox = static_cast<Collider2D*>(area.GetGameObject().QueryComponentImplementation(kCollider2DClassID));
    Rigidbody2D& body = Floater(scene, "Pushed", Vector3f(-1.0f, 0.0f, 0.0f));
    body.GetGameObject().SetLayer(8);
    scene.Step();
    EXPECT_EQ(1u, area.GetContacts().size());
    EXPECT_FALSE(scene.Manager().IsTouching(wallBox, zoneBox));
    // Layer 8 leaves the mask: the pair loses its contact at the next step.
    area.SetColliderMask(~(1 << 8));
    scene.Step();
    EXPECT_TRUE(area.GetContacts().empty());
    // Admitted again: the pair is found in the step's solve and begins in
    // the step after.
    area.SetColliderMask(-1);
    scene.Step();
    scene.Step();
    EXPECT_EQ(1u, area.GetContacts().size());
    // Without the mask the layer matrix decides again, and the static wall
    // meets the zone like any other collider.
    scene.Settings().IgnoreLayerCollision(0, 8, true);
    area.SetUseColliderMask(false);
    scene.Step();
    scene.Step();
    ASSERT_EQ(1u, area.GetContacts().size());
    EXPECT_EQ(wallBox, area.GetContacts()[0].otherCollider);
    EXPECT_TRUE(scene.Manager().IsTouching(wallBox, zoneBox));
    scene.Settings().IgnoreLayerCollision(0, 8, false);
}

// A second effector on the collider's object takes over the cache; the first
// keeps no record of a contact that ends and acts on nothing freed.
TEST(Physics2DEffectors, ASecondEffectorLeavesNoStaleRecords)
{
    Physics2DScene scene;
    AreaEffector2D& first = EffectorZone<AreaEffector2D>(scene, "AreaEffector2D", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 4.0f));
    Rigidbody2D& body = Floater(scene, "Pushed", Vector3f(0.0f, 0.0f, 0.0f));
    scene.Step();
    ASSERT_EQ(1u, first.GetContacts().size());
    // Effectors conflict with each other, so only stored data can bring a
    // second one; put it on the object as a loaded scene would.
    PointEffector2D& second = *static_cast<PointEffector2D*>(Object::Produce(kPointEffector2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    second.Reset();
    first.GetGameObject().AddComponentInternal(&second);
    scene.Destroy(body.GetGameObject());
    EXPECT_TRUE(first.GetContacts().empty());
    EXPECT_TRUE(second.GetContacts().empty());
    for (int i = 0; i < 3; ++i)
        scene.Step();
}

// Setters clamp; values that are not numbers are refused; a loaded one is
// repaired to the default.
TEST(Physics2DEffectors, SettersAndRepairsKeepTheRanges)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("Settings", Vector3f(0.0f, 0.0f, 0.0f));
    AreaEffector2D& area = AddEffector<AreaEffector2D>(object, "AreaEffector2D");
    area.SetForceAngle(361.0f);
    EXPECT_EQ(359.9999f, area.GetForceAngle());
    area.SetDrag(-1.0f);
    EXPECT_EQ(0.0f, area.GetDrag());
    Vezod::GameObject& other = scene.MakeObject("Point", Vector3f(0.0f, 0.0f, 0.0f));
    PointEffector2D& point = AddEffector<PointEffector2D>(other, "PointEffector2D");
    point.SetDistanceScale(0.0f);
    EXPECT_EQ(0.0001f, point.GetDistanceScale());
    point.SetForceMode(7);
    point.CheckConsistency();
    EXPECT_EQ(kEffectorForceModeInverseSquared, point.GetForceMode());
    Vezod::GameObject& third = scene.MakeObject("Platform", Vector3f(0.0f, 0.0f, 0.0f));
    PlatformEffector2D& platform = AddEffector<PlatformEffector2D>(third, "PlatformEffector2D");
    platform.SetSurfaceArc(NAN);
    EXPECT_EQ(180.0f, platform.GetSurfaceArc());
    platform.SetSurfaceArc(400.0f);
    EXPECT_EQ(360.0f, platform.GetSurfaceArc());
    EXPECT_TRUE(platform.DesignedForNonTrigger());
    EXPECT_FALSE(platform.DesignedForTrigger());
    EXPECT_TRUE(platform.RequiresCollider());
}
