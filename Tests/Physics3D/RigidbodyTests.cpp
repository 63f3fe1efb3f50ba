// The rigid body: its settings with and without an actor, its stored form, mass
// distribution against exact formulas and GLM, kinematic bodies, and the kit's
// refusal of non-finite input.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// NaN fails every ordered comparison, so where a clamp puts it depends on how its comparisons are
// written. The mass test pins it to the lower bound.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A body outside any scene; the classes are registered first, so that a test
// using only loose bodies runs on its own as well as after a scene's test.
Rigidbody* ProduceLooseBody()
{
    EnsurePhysicsEngine();
    // Produce hands back a base pointer, so the class ID and the cast must name the same class. No
    // scene looks after the result: the test that asked for it destroys it with
    // DestroySingleObject.
    Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(kRigidbodyClassID, 0, kMemBaseObject, kCreateObjectDefault));
    body->Reset();
    return body;
}
}  // namespace

// One table runs through a body with an actor and one without, so both must store the same value
// and SetMass cannot leave the limits to the actor.
TEST(RigidbodySettings, MassIsClampedWithOrWithoutAnActor)
{
    PhysicsScene scene;
    Rigidbody& live = scene.MakeBody("live", Vector3f(0, 0, 0));
    Rigidbody* loose = ProduceLooseBody();
    const struct
    {
        // The limits are 1e-7 and 1e9. 0 and -1 rise to 1e-7, 2e9 and infinity drop to 1e9, NaN
        // lands on 1e-7, and 3.5 lies between and stays.
        float set, stored;
    } cases[] = {{0.0f, 1e-7f}, {-1.0f, 1e-7f}, {2e9f, 1e9f}, {kNaN, 1e-7f}, {kInfinity, 1e9f}, {3.5f, 3.5f}};
    for (Rigidbody* body : {&live, loose})
    {
        for (const auto& row : cases)
        {
            body->SetMass(row.set);
            // This comparison scales with the values. A fixed tolerance such as 1e-6 would take 0
            // for 1e-7 and miss a clamp that did nothing.
            EXPECT_FLOAT_EQ(row.stored, body->GetMass()) << row.set;
        }
    }
    DestroySingleObject(loose);
}

// Before the first awake there is no actor: setters store, getters answer the
// stored values, and the first actor takes them.
TEST(RigidbodySettings, BeforeTheFirstAwakeSettersStoreAndGettersAnswer)
{
    // The values set below differ from the 0.05 angular drag and 6 iterations that a fresh body
    // shows at the end of the test, so a setter that dropped its value without an actor would be
    // noticed.
    Rigidbody* body = ProduceLooseBody();
    EXPECT_EQ(nullptr, body->GetActor());
    body->SetDrag(2.5f);
    body->SetAngularDrag(0.5f);
    body->SetUseGravity(false);
    body->SetSolverIterationCount(12);
    body->SetSleepThreshold(0.25f);
    body->SetMaxAngularVelocity(30.0f);
    body->SetCenterOfMass(Vector3f(0.0f, 1.0f, 0.0f));
    body->SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    body->SetConstraints(kFreezePositionZ);
    // With no actor to pass them to, both calls must still be harmless, and the body must report
    // itself asleep afterwards.
    body->WakeUp();
    body->Sleep();
    EXPECT_FLOAT_EQ(2.5f, body->GetDrag());
    EXPECT_FLOAT_EQ(0.5f, body->GetAngularDrag());
    EXPECT_FALSE(body->GetUseGravity());
    EXPECT_EQ(12, body->GetSolverIterationCount());
    EXPECT_FLOAT_EQ(0.25f, body->GetSleepThreshold());
    EXPECT_FLOAT_EQ(30.0f, body->GetMaxAngularVelocity());
    EXPECT_FLOAT_EQ(1.0f, body->GetCenterOfMass().y);
    EXPECT_FLOAT_EQ(3.0f, body->GetInertiaTensor().y);
    EXPECT_EQ(kFreezePositionZ, body->GetConstraints());
    EXPECT_TRUE(body->IsSleeping());
    DestroySingleObject(body);

    PhysicsScene scene;
    Vezod::GameObject& object = scene.MakeObject("late", Vector3f(0, 2, 0));
    // This is a different body, so none of the values above apply. It shows what awaking gives: an
    // actor in the global scene, placed at the object's height of 2, with default settings.
    Rigidbody& awake = scene.AddBody(object);
    // An assertion rather than an expectation, because the next line dereferences the actor.
    ASSERT_NE(nullptr, awake.GetActor());
    EXPECT_EQ(gPhysicsScene, awake.GetActor()->getScene());
    EXPECT_FLOAT_EQ(2.0f, awake.GetPosition().y);
    EXPECT_FLOAT_EQ(0.05f, awake.GetAngularDrag());
    EXPECT_EQ(6, awake.GetSolverIterationCount());  // the manager's count
}

TEST(RigidbodySettings, StoredFormTakesTwentyFourBytesAndRoundTrips)
{
    Rigidbody* body = ProduceLooseBody();
    body->SetMass(2.0f);
    body->SetDrag(0.5f);
    body->SetIsKinematic(true);
    body->SetInterpolation(kExtrapolate);
    // One position bit and one rotation bit are combined, so the whole mask has to survive the
    // round trip and not just a single flag.
    body->SetConstraints(kFreezePositionX | kFreezeRotationY);
    body->SetCollisionDetectionMode(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner scope ends the writer's life before the bytes are measured and read back, and
        // CompleteWriting has to succeed first.
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        body->VirtualRedirectTransfer(transfer);
        EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    Rigidbody* empty = ProduceLooseBody();
    dynamic_array<uint8_t> componentOnly(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(componentOnly);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        // The qualified name switches off virtual dispatch, so just the Component part of the body
        // is written. Subtracting its size leaves the Rigidbody's own fields, and the check does
        // not depend on how much the base class stores.
        static_cast<Vezod::Component*>(empty)->Vezod::Component::VirtualRedirectTransfer(transfer);
        EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    EXPECT_EQ(componentOnly.size() + 24, bytes.size());
    Rigidbody* copy = ProduceLooseBody();
    {
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> transfer;
        // The reader gets the exact length written, so a read that wants more bytes than the write
        // produced shows up as out of bounds.
        transfer.Init(kNoTransferInstructionFlags, copy->GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
        copy->VirtualRedirectTransfer(transfer);
        EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
        transfer.GetCachedReader().End();
    }
    EXPECT_FLOAT_EQ(2.0f, copy->GetMass());
    EXPECT_FLOAT_EQ(0.5f, copy->GetDrag());
    EXPECT_TRUE(copy->GetIsKinematic());
    EXPECT_EQ(kExtrapolate, copy->GetInterpolation());
    EXPECT_EQ(kFreezePositionX | kFreezeRotationY, copy->GetConstraints());
    EXPECT_EQ(2, copy->GetCollisionDetectionMode());
    DestroySingleObject(body);
    DestroySingleObject(empty);
    DestroySingleObject(copy);
}

// Exact mass properties at density 1.
TEST(RigidbodyMass, PrimitiveMassPropertiesAreExact)
{
    // The expected values are worked out in double, so that their own rounding stays far below the
    // tolerance allowed to the float results.
    const double pi = 3.14159265358979323846;
    const struct
    {
        const char* name;
        physx::PxBoxGeometry box;
        physx::PxSphereGeometry sphere;
        physx::PxCapsuleGeometry capsule;
        // Selects the geometry that counts: 0 the box, 1 the sphere, 2 the capsule. The other two
        // members of a row are default-built fillers and are not read.
        int kind;
        // Half extents 0.5, 1 and 2 give the box a mass of 8, ixx = 8/3 * 5 = 13.33 and iyy = 8/3
        // * 4.25 = 11.33. The capsule lies along x, so its caps add plain sphere inertia to ixx,
        // while iyy also carries their distance from the centre: 0.4 + 1 + 0.75 per unit of cap
        // mass.
        double mass, ixx, iyy;
    } cases[] = {
        {"box", physx::PxBoxGeometry(0.5f, 1.0f, 2.0f), {}, {}, 0, 8.0 * 0.5 * 1 * 2, 8.0 / 3.0 * (1 + 4), 8.0 / 3.0 * (0.25 + 4)},
        {"sphere", {}, physx::PxSphereGeometry(2.0f), {}, 1, 4.0 / 3.0 * pi * 8, 0.4 * 4.0 / 3.0 * pi * 8 * 4, 0.4 * 4.0 / 3.0 * pi * 8 * 4},
        // r = 1, half height 1: a cylinder of length 2 and a unit sphere.
        {"capsule", {}, {}, physx::PxCapsuleGeometry(1.0f, 1.0f), 2, 2 * pi + 4.0 / 3.0 * pi, 2 * pi * 0.5 + 4.0 / 3.0 * pi * 0.4,
         2 * pi * (4.0 / 12.0 + 0.25) + 4.0 / 3.0 * pi * (0.4 + 1 + 0.75)},
    };
    for (const auto& row : cases)
    {
        // The conditional needs one common type for its branches, hence the casts to the base. The
        // reference binds to the geometry inside the table row, without a copy.
        const physx::PxGeometry& geometry = row.kind == 0 ? static_cast<const physx::PxGeometry&>(row.box)
                                          : row.kind == 1 ? static_cast<const physx::PxGeometry&>(row.sphere)
                                                          : static_cast<const physx::PxGeometry&>(row.capsule);
        const physx::PxMassProperties properties = physx::PxMassProperties::ofGeometry(geometry);
        // The tolerance is relative, one millionth of the expected value: 8e-6 for the box's mass
        // of 8. A fixed one would be too strict for the large results or too loose for the small.
        EXPECT_NEAR(row.mass, properties.mass, 1e-6 * row.mass) << row.name;
        EXPECT_NEAR(row.ixx, properties.inertia[0][0], 1e-6 * row.ixx) << row.name;
        EXPECT_NEAR(row.iyy, properties.inertia[1][1], 1e-6 * row.iyy) << row.name;
    }
}

// Two boxes, one turned: the centre of mass, and the principal frame against a
// tensor built with GLM.
TEST(RigidbodyMass, CompoundBodiesGetTheirPrincipalFrame)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("compound", Vector3f(0, 5, 0));
    // The mass is set before there are shapes. Attaching them must share out this total by volume
    // and not replace it, which the check for 6 below confirms.
    body.SetMass(6.0f);
    scene.AttachBox(body, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1.0f, 0.0f, 0.0f));
    // Turning the second box by 0.6 radians about z gives the tensor an xy term. Without it the
    // body's own axes would already be principal and the rotation would go untested.
    const glm::dquat turn = glm::angleAxis(0.6, glm::normalize(glm::dvec3(0.0, 0.0, 1.0)));
    scene.AttachShape(body, physx::PxBoxGeometry(1.0f, 0.5f, 0.5f),
                      physx::PxTransform(physx::PxVec3(1.0f, 0.0f, 0.0f), physx::PxQuat(float(turn.x), float(turn.y), float(turn.z), float(turn.w))));

    // Volumes 1 and 2: density 2; masses 2 and 4; centre at (1/3, 0, 0).
    const Vector3f centre = body.GetCenterOfMass();
    // (2 * -1 + 4 * 1) / 6 = 1/3. The second box turns about its own centre, so its angle has no
    // effect here.
    EXPECT_NEAR(1.0 / 3.0, centre.x, 1e-6);
    EXPECT_NEAR(0.0, centre.y, 1e-6);
    EXPECT_FLOAT_EQ(6.0f, body.GetMass());

    // Inertia of a solid box about its own centre, from half extents. The first box, with mass 2
    // and halves of 0.5, gets 2/3 * 0.5 = 1/3 on each axis.
    auto boxTensor = [](double m, glm::dvec3 h) {
        return glm::dmat3(m / 3.0 * (h.y * h.y + h.z * h.z), 0, 0, 0, m / 3.0 * (h.x * h.x + h.z * h.z), 0, 0, 0, m / 3.0 * (h.x * h.x + h.y * h.y));
    };
    // The parallel axis theorem: moves a tensor from a part's centre to a point at distance d. For
    // the first box d = (-4/3, 0, 0), which adds nothing to xx and 2 * 16/9 = 3.56 to yy and zz.
    // The sign of d cancels out.
    auto shift = [](double m, glm::dvec3 d) {
        return m * (glm::dot(d, d) * glm::dmat3(1.0) - glm::outerProduct(d, d));
    };
    const glm::dvec3 c(1.0 / 3.0, 0, 0);
    const glm::dmat3 r = glm::mat3_cast(turn);
    // Both parts are expressed in body axes about the common centre before they are added. Only
    // the second box's own tensor needs the turn, as R * I * transpose(R); the offsets are in body
    // axes already.
    const glm::dmat3 tensor = boxTensor(2.0, glm::dvec3(0.5)) + shift(2.0, glm::dvec3(-1, 0, 0) - c) +
                              r * boxTensor(4.0, glm::dvec3(1.0, 0.5, 0.5)) * glm::transpose(r) + shift(4.0, glm::dvec3(1, 0, 0) - c);
    // The principal frame diagonalises the tensor to the diagonal the body holds.
    const Quaternionf q = body.GetInertiaTensorRotation();
    // GLM's constructor takes w first, whereas the PxQuat above takes it last. Swapping the order
    // would give a valid-looking but wrong rotation.
    const glm::dmat3 axes = glm::mat3_cast(glm::dquat(q.w, q.x, q.y, q.z));
    const glm::dmat3 diagonal = glm::transpose(axes) * tensor * axes;
    const Vector3f inertia = body.GetInertiaTensor();
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Column i of the axes is paired with inertia[i], so the test holds whatever order or
            // sign the principal axes come in. Off the diagonal the expected value is 0, which is
            // why the tolerance is absolute.
            const double expected = i == j ? static_cast<double>(inertia[i]) : 0.0;
            EXPECT_NEAR(expected, diagonal[j][i], 1e-5) << i << "," << j;
        }
    }
}

TEST(RigidbodyMass, TriggersOnlyAndKinematicBodiesGetPlaceholders)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("triggers", Vector3f(0, 0, 0));
    // The shape has the trigger flag and no simulation flag, so it must not contribute mass.
    // Counted as solid, this box would move the centre to x = 3 and give an inertia of 4/3 * 2 =
    // 2.67 about it, where 0 and 1 are expected.
    physx::PxShape* trigger = gPhysicsSDK->createShape(physx::PxBoxGeometry(1, 1, 1), *PhysicsManager::GetDefaultPxMaterial(), false,
                                                       physx::PxShapeFlag::eTRIGGER_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE);
    trigger->setLocalPose(physx::PxTransform(physx::PxVec3(3, 0, 0)));
    body.GetActor()->attachShape(*trigger);
    // Attaching took a reference of its own. Releasing the creator's reference leaves the shape's
    // lifetime to the actor.
    trigger->release();
    body.SetMass(4.0f);
    EXPECT_FLOAT_EQ(4.0f, body.GetMass());
    EXPECT_EQ(0.0f, body.GetCenterOfMass().x);
    EXPECT_FLOAT_EQ(1.0f, body.GetInertiaTensor().z);

    Rigidbody& kinematic = scene.MakeBody("kinematic", Vector3f(0, 3, 0));
    scene.AttachBox(kinematic, Vector3f(1, 1, 1), Vector3f(0, 1, 0));
    // Read while the body is still dynamic, when its one box puts the centre at y = 1. Neither the
    // switch to kinematic nor the new mass may disturb it.
    const Vector3f centre = kinematic.GetCenterOfMass();
    kinematic.SetIsKinematic(true);
    kinematic.SetMass(9.0f);
    EXPECT_FLOAT_EQ(9.0f, kinematic.GetMass());
    EXPECT_FLOAT_EQ(centre.y, kinematic.GetCenterOfMass().y);

    // An explicit centre stays when shapes come.
    Rigidbody& explicitCentre = scene.MakeBody("explicit", Vector3f(5, 3, 0));
    explicitCentre.SetCenterOfMass(Vector3f(0.0f, -2.0f, 0.0f));
    // An automatic centre would move to y = 1 with this box, so finding -2 afterwards shows that
    // the explicit one won.
    scene.AttachBox(explicitCentre, Vector3f(1, 1, 1), Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(-2.0f, explicitCentre.GetCenterOfMass().y);
    LogCapture capture;
    // One zero component is enough for the whole tensor to be refused, with a single error.
    explicitCentre.SetInertiaTensor(Vector3f(1.0f, 0.0f, 1.0f));
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Inertia tensor must be larger then zero in all coordinates.", capture.Errors()[0]);
    // The centre set by hand has already ended the automatic distribution, and the refused tensor
    // does not bring it back.
    EXPECT_FALSE(explicitCentre.HasAutomaticMassDistribution());
}

// A kinematic body moved by the physics-loop animation (bit 16) follows its
// target with the step's velocity; a script's change teleports it.
TEST(RigidbodyKinematic, KinematicBodiesFollowTheirTransform)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("kinematic", Vector3f(0, 1, 0));
    body.SetIsKinematic(true);
    Transform& transform = *static_cast<Transform*>(body.GetGameObject().QueryComponentTransform());
    for (int step = 1; step <= 5; ++step)
    {
        // Moving without notification leaves the message below as the body's only news of the
        // change. SetPosition would announce it as a script's change, which teleports.
        transform.SetPositionWithoutNotification(Vector3f(0.1f * step, 1.0f, 0.0f));
        MessageData data;
        data.SetInt(1 | 16);
        body.GetGameObject().SendMessageAny(kTransformChanged, data);
        scene.Step();
        EXPECT_NEAR(0.1f * step, body.GetPosition().x, 1e-6) << step;
        EXPECT_FLOAT_EQ(1.0f, body.GetPosition().y) << step;
        // Covering 0.1 in a step of 0.02 is a speed of 5. Dividing by the step magnifies position
        // rounding fifty times, hence the wider tolerance.
        EXPECT_NEAR(0.1f / 0.02f, body.GetVelocity().x, 1e-3) << step;
        // The write-back leaves the Transform where the animation put it.
        EXPECT_FLOAT_EQ(0.1f * step, transform.GetPosition().x) << step;
    }
    // The body stands at 0.5. Following its target to 3 would show a velocity of 2.5 / 0.02 = 125,
    // so the zero below tells a teleport from a move.
    transform.SetPosition(Vector3f(3.0f, 1.0f, 0.0f));
    scene.Step();
    EXPECT_FLOAT_EQ(3.0f, body.GetPosition().x);
    EXPECT_NEAR(0.0f, body.GetVelocity().x, 1e-6);
    // Setting the same value again changes nothing; turning it off wakes the body.
    body.SetIsKinematic(true);
    body.SetIsKinematic(false);
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_FALSE(body.IsSleeping());
    scene.Step();
    EXPECT_LT(body.GetPosition().y, 1.0f);
}

TEST(RigidbodyLifecycle, DeactivationKeepsVelocityAndTheExplicitMassFrame)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("mover", Vector3f(0, 10, 0));
    body.SetCenterOfMass(Vector3f(0.0f, 0.5f, 0.0f));
    body.SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    body.SetConstraints(kFreezePositionX);
    // Set directly on the actor, with 1 along the frozen x axis. After the round trip x must be 0,
    // while y keeps its 2; no step runs in between, so gravity has not touched it.
    body.GetActor()->setLinearVelocity(physx::PxVec3(1.0f, 2.0f, 3.0f));
    body.SetMaxAngularVelocity(50.0f);
    body.GetGameObject().Deactivate(Vezod::kNormalDeactivate);
    // Deactivation takes the actor out of the scene but keeps it alive, which is how the velocity
    // can survive. The body leaves its depth list as well and is back in it after Activate.
    ASSERT_NE(nullptr, body.GetActor());
    EXPECT_EQ(nullptr, body.GetActor()->getScene());
    EXPECT_FALSE(body.GetDepthNode().IsInList());
    body.GetGameObject().Activate();
    ASSERT_NE(nullptr, body.GetActor()->getScene());
    EXPECT_FLOAT_EQ(0.5f, body.GetCenterOfMass().y);
    EXPECT_FLOAT_EQ(3.0f, body.GetInertiaTensor().y);
    EXPECT_EQ(0.0f, body.GetVelocity().x);
    EXPECT_FLOAT_EQ(2.0f, body.GetVelocity().y);
    // Not carried over: the kit's default.
    EXPECT_FLOAT_EQ(7.0f, body.GetMaxAngularVelocity());
    EXPECT_TRUE(body.GetDepthNode().IsInList());
}

// The kit refuses non-finite and non-unit input through the error callback
// (invalid parameter) and keeps the old state.
TEST(RigidbodyBadInput, TheKitRefusesNonFiniteInputAndKeepsItsState)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("target", Vector3f(0, 3, 0));
    physx::PxRigidDynamic& actor = *body.GetActor();
    actor.setLinearVelocity(physx::PxVec3(1, 2, 3));
    // The baseline for the loop. Together with the velocity of (1, 2, 3) it lets a partly applied
    // call be told from a refused one.
    const physx::PxTransform pose = actor.getGlobalPose();
    const struct
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, and the constants they use
        // need no capture. The two rotation rows, of length 1.02 and 1.005, show that a quaternion
        // half a percent too long is already refused.
        void (*call)(physx::PxRigidDynamic&);
    } cases[] = {
        {"NaN velocity", [](physx::PxRigidDynamic& a) { a.setLinearVelocity(physx::PxVec3(kNaN, 0, 0)); }},
        {"infinite angular velocity", [](physx::PxRigidDynamic& a) { a.setAngularVelocity(physx::PxVec3(0, kInfinity, 0)); }},
        {"NaN pose", [](physx::PxRigidDynamic& a) { a.setGlobalPose(physx::PxTransform(physx::PxVec3(kNaN, 0, 0))); }},
        {"long rotation", [](physx::PxRigidDynamic& a) { a.setGlobalPose(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(0, 0, 0, 1.02f))); }},
        {"slightly long rotation", [](physx::PxRigidDynamic& a) { a.setGlobalPose(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(0, 0, 0, 1.005f))); }},
        {"negative mass", [](physx::PxRigidDynamic& a) { a.setMass(-1.0f); }},
        {"NaN mass", [](physx::PxRigidDynamic& a) { a.setMass(kNaN); }},
        {"NaN inertia", [](physx::PxRigidDynamic& a) { a.setMassSpaceInertiaTensor(physx::PxVec3(1, kNaN, 1)); }},
        {"solver count 0", [](physx::PxRigidDynamic& a) { a.setSolverIterationCounts(0, 1); }},
        {"solver count 1000", [](physx::PxRigidDynamic& a) { a.setSolverIterationCounts(1000, 1); }},
        {"NaN force", [](physx::PxRigidDynamic& a) { a.addForce(physx::PxVec3(kNaN, 0, 0)); }},
        {"infinite damping", [](physx::PxRigidDynamic& a) { a.setLinearDamping(kInfinity); }},
        {"NaN mass frame", [](physx::PxRigidDynamic& a) { a.setCMassLocalPose(physx::PxTransform(physx::PxVec3(0, kNaN, 0))); }},
    };
    // The rows share one actor, so damage done by one would also show in those after it.
    for (const auto& row : cases)
    {
        // A fresh capture for each row keeps the expected count at exactly one error.
        LogCapture capture;
        row.call(actor);
        EXPECT_EQ(1u, capture.Errors().size()) << row.name;
        // Exact equality is intended: a refused call must leave the stored numbers untouched, not
        // merely close.
        EXPECT_EQ(1.0f, actor.getLinearVelocity().x) << row.name;
        EXPECT_EQ(0.0f, actor.getAngularVelocity().y) << row.name;
        EXPECT_EQ(pose.p.y, actor.getGlobalPose().p.y) << row.name;
        EXPECT_FLOAT_EQ(1.0f, actor.getMass()) << row.name;
        EXPECT_EQ(0.0f, actor.getLinearDamping()) << row.name;
        physx::PxU32 positions = 0, velocities = 0;
        actor.getSolverIterationCounts(positions, velocities);
        EXPECT_EQ(6u, positions) << row.name;
    }
    // The body still simulates normally.
    scene.Step();
    // The loop reads back neither inertia, forces nor the mass frame. A NaN that slipped into one
    // of them could surface here, once a step has used it.
    EXPECT_TRUE(std::isfinite(body.GetPosition().y));
}

TEST(RigidbodyBadInput, AScenePassedBadStepsOrReleasedWithActorsRefuses)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("holder", Vector3f(0, 3, 0));
    // NaN needs its own entry, because a test such as dt <= 0 is false for it and would let it
    // through.
    for (float dt : {0.0f, -0.02f, kNaN})
    {
        LogCapture capture;
        gPhysicsScene->simulate(dt, nullptr);
        EXPECT_EQ(1u, capture.Errors().size()) << dt;
        // A refused simulate must still leave fetchResults answering true, so that callers who
        // pair the two calls are not left waiting.
        EXPECT_TRUE(gPhysicsScene->fetchResults(true));
    }
    physx::PxScene* held = gPhysicsScene;
    {
        LogCapture capture;
        held->release();
        EXPECT_EQ(1u, capture.Errors().size());
    }
    // The refusal must leave the scene usable through the same pointer, with its one dynamic actor
    // still inside and still linked back to it.
    EXPECT_EQ(1u, held->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    EXPECT_EQ(held, body.GetActor()->getScene());
}

namespace
{
// Stored layouts of version 1, read by the tolerant reader with their own tree.
struct StoredBodyVersion1
{
    float mass = 3.0f;
    float drag = 0.25f;
    float angularDrag = 0.5f;
    bool useGravity = false;
    bool isKinematic = false;
    uint8_t interpolate = 1;
    bool freezeRotation = true;
    int collisionDetection = 1;
    // Gives the real class's name, so that the stored tree presents itself as a Rigidbody.
    static const char* GetTypeString() { return "Rigidbody"; }

    // Being a template, this single field list serves whichever transfer is passed in, so the
    // description of the layout and the data cannot drift apart in names or order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(drag, "m_Drag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(useGravity, "m_UseGravity");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        // Padding after the single-byte fields is part of the stored layout, so this call must
        // stay between the same two fields.
        transfer.Align();
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
    }
};

struct StoredManagerVersion1
{
    float bounceThreshold = 4.5f;
    bool raycastsHitTriggers = false;
    static const char* GetTypeString() { return "PhysicsManager"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // The spelling belongs to the stored name. Correcting it would describe different data
        // from what version 1 wrote.
        transfer.Transfer(bounceThreshold, "m_BounceTreshold");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
    }
};

}  // namespace

// Version 1 stored "m_FreezeRotation" where version 2 stores the constraints,
// and the manager's "m_RaycastsHitTriggers" and "m_BounceTreshold".
TEST(RigidbodySettings, VersionOneDataIsConverted)
{
    EnsurePhysicsEngine();
    // Both values are needed: true must become the full kFreezeRotation mask and false must become
    // 0, so a conversion that ignored the old flag would fail one of them.
    for (bool freeze : {true, false})
    {
        StoredBodyVersion1 stored;
        stored.freezeRotation = freeze;
        Rigidbody* body = ProduceLooseBody();
        ReadVersionOne(stored, *body);
        EXPECT_EQ(freeze ? kFreezeRotation : 0, body->GetConstraints()) << freeze;
        EXPECT_FLOAT_EQ(3.0f, body->GetMass());
        EXPECT_FLOAT_EQ(0.25f, body->GetDrag());
        EXPECT_FALSE(body->GetUseGravity());
        EXPECT_EQ(kInterpolate, body->GetInterpolation());
        EXPECT_EQ(1, body->GetCollisionDetectionMode());
        DestroySingleObject(body);
    }
    StoredManagerVersion1 stored;
    PhysicsManager& manager = *static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Checked before reading, so that the false found afterwards can only have come from the
    // stored data.
    EXPECT_TRUE(manager.GetQueriesHitTriggers());
    ReadVersionOne(stored, manager);
    EXPECT_FALSE(manager.GetQueriesHitTriggers());
    EXPECT_FLOAT_EQ(4.5f, manager.GetBounceThreshold());
    // Fields the old data lacks keep their defaults.
    EXPECT_FLOAT_EQ(0.01f, manager.GetDefaultContactOffset());
    EXPECT_EQ(32u, manager.GetLayerCollisionMatrix().size());
    DestroySingleObject(&manager);
}

// The actor's pose is the one set whatever its mass frame, through frames at
// the origin, off it, turned, and back at the origin again, each set after
// the last; in a step of free flight, spinning, the centre of mass (the
// frame's origin) moves by the velocity alone while the actor turns round it.
TEST(RigidbodyMass, TheActorPoseStaysWhereItWasSetWhateverTheMassFrame)
{
    PhysicsScene scene;
    Rigidbody& body = scene.MakeBody("flyer", Vector3f(0, 5, 0));
    // Without gravity, and with no linear drag by default, the velocity stays constant, and the
    // centre of mass must move by exactly velocity times the step.
    body.SetUseGravity(false);
    physx::PxRigidDynamic& actor = *body.GetActor();
    // A turn of 45 degrees about y, as sine and cosine of 22.5 degrees. It turns the principal
    // axes only and must not show in the actor's pose.
    const physx::PxQuat turned(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    const physx::PxTransform frames[] = {
        physx::PxTransform(physx::PxVec3(0, 0, 0)),
        physx::PxTransform(physx::PxVec3(1.0f, 0.0f, 0.0f)),
        physx::PxTransform(physx::PxVec3(0.0f, -0.5f, 2.0f), turned),
        physx::PxTransform(physx::PxVec3(0, 0, 0)),
    };
    const physx::PxTransform start(physx::PxVec3(3.0f, 4.0f, -2.0f), physx::PxQuat(0.0f, 0.0f, 0.25881905f, 0.96592583f));
    const physx::PxVec3 velocity(1.0f, 0.0f, -2.0f);
    int index = 0;
    for (const physx::PxTransform& frame : frames)
    {
        // The frame goes in before the pose, so the pose has to be converted using the new frame.
        // Pose and velocities are set again each round because the previous step changed them.
        actor.setCMassLocalPose(frame);
        actor.setGlobalPose(start);
        actor.setLinearVelocity(velocity);
        actor.setAngularVelocity(physx::PxVec3(0.0f, 3.0f, 1.0f));
        auto expectNear = [&](const physx::PxVec3& expected, const physx::PxVec3& actual, const char* what) {
            EXPECT_NEAR(expected.x, actual.x, 1e-5f) << index << what;
            EXPECT_NEAR(expected.y, actual.y, 1e-5f) << index << what;
            EXPECT_NEAR(expected.z, actual.z, 1e-5f) << index << what;
        };
        const physx::PxTransform set = actor.getGlobalPose();
        expectNear(start.p, set.p, " position as set");
        // Same rotation up to the quaternion's sign.
        const float dot = set.q.x * start.q.x + set.q.y * start.q.y + set.q.z * start.q.z + set.q.w * start.q.w;
        EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f) << index;
        scene.Step();
        const physx::PxTransform stepped = actor.getGlobalPose();
        // With the frame at (1, 0, 0), the start's 30 degrees about z put the centre at (3.866,
        // 4.5, -2). One step of 0.02 takes it to (3.886, 4.5, -2.04), whatever the spin.
        expectNear(start.transform(frame.p) + velocity * 0.02f, stepped.transform(frame.p), " centre of mass");
        // Turning round a centre off the origin moves the origin further.
        if (!(frame.p == physx::PxVec3()))
        {
            // For the same frame the spin (0, 3, 1) carries the origin about 2.78 * 0.02 = 0.056
            // beyond the plain motion, well over the limit. A body wrongly turning round its
            // origin would show almost nothing.
            EXPECT_GT((stepped.p - start.p - velocity * 0.02f).magnitude(), 0.01f) << index;
        }
        ++index;
    }
}
