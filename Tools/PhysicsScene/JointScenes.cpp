/*
 * Runs small 3D scenes built around one joint each and prints how the joint behaves, next to the
 * expected value where a formula gives one. Every scene function owns its PhysicsScene, places
 * bodies, adds and configures the joint, then steps a fixed number of times, printing samples, and
 * returns the scene's hash after the last step. Four of them also read the settings back from the
 * PhysX joint before stepping, which shows what the component's units and flags became on the way.
 * The order matters there: the read-back follows the setters, so it shows the final configuration.
 * The two oscillating scenes collect one sample a step and measure their period from its zero
 * crossings.
 */
#include "Tools/PhysicsScene/JointScenes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr double kPi = 3.14159265358979;

// T cannot be deduced, so each call gives the type and the class name, and the two must agree: the
// static_cast does not check. The component belongs to the body's game object, and the reference
// is good only as long as the component lives.
template<class T>
T& AddJoint(Rigidbody& body, const char* className)
{
    std::string error;
    return *static_cast<T*>(AddComponent(body.GetGameObject(), className, &error));
}

// Takes half extents, so 0.02 makes a cube with edges of 0.04. The angular drag is zeroed because
// any drag would damp the swings and falsify the measured periods.
Rigidbody& MakeBox(PhysicsScene& scene, const char* name, const Vector3f& position, const Vector3f& halfExtents)
{
    Rigidbody& body = scene.MakeBody(name, position);
    scene.AttachBox(body, halfExtents);
    body.SetAngularDrag(0.0f);
    return body;
}

// The messages the step delivered, then cleared.
void PrintMessages()
{
    // Null means there is no log to print. Clearing it at the end keeps a message from being
    // printed again after the next step.
    std::vector<std::string>* log = GetPhysicsMessageLog();
    if (log == nullptr)
        return;
    for (const std::string& line : *log)
        std::printf("    %s\n", line.c_str());
    log->clear();
}

// PhysX keeps these angles in radians, so a limit of 40 degrees shows as 0.69813170 in size.
void PrintPair(const char* label, const physx::PxJointAngularLimitPair& pair)
{
    std::printf("  %s: lower %.8f upper %.8f restitution %g bounce %g stiffness %g damping %g contact %.8g\n", label, pair.lower, pair.upper,
                pair.restitution, pair.bounceThreshold, pair.stiffness, pair.damping, pair.contactDistance);
}

// Also radians: a swing limit of 30 degrees shows as 0.52359878.
void PrintCone(const physx::PxJointLimitCone& cone)
{
    std::printf("  swing cone: y %.8f z %.8f restitution %g bounce %g stiffness %g damping %g contact %.8g\n", cone.yAngle, cone.zAngle,
                cone.restitution, cone.bounceThreshold, cone.stiffness, cone.damping, cone.contactDistance);
}

// Zero crossings of a sampled signal going up, as times.
std::vector<double> UpCrossings(const std::vector<double>& samples, double dt)
{
    std::vector<double> times;
    // Starting at 1 keeps i - 1 in range and leaves an empty or single-sample signal without
    // crossings.
    for (size_t i = 1; i < samples.size(); ++i)
    {
        // The crossing is placed on the straight line between two samples. With dt 0.005, -0.3 at
        // index 4 and 0.1 at index 5 give 0.005 * (4 + 0.3 / 0.4) = 0.02375 s. The left sample is
        // strictly negative and the right one is not, so the divisor is never zero and a sample of
        // exactly 0 counts once. Index 0 is taken as time 0, although callers sample after a step;
        // the shift cancels in the differences they use.
        if (samples[i - 1] < 0.0 && samples[i] >= 0.0)
            times.push_back(dt * (static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i])));
    }
    return times;
}
}  // namespace

// Measures the period from the bob's x. It starts at +0.052, so it crosses zero upwards after
// three quarters of a period, near 1.50 s, and again near 3.51 s; the 5 s run thus holds two
// crossings and yields one period. At 3 degrees the small-angle formula is only about 0.02 %
// short.
uint64_t SceneJointPendulum()
{
    // A small box 1 m below a hinge about z, let go 3 degrees out.
    const double dt = 0.005, length = 1.0, start = 3.0 * kPi / 180.0;
    PhysicsScene scene(200, static_cast<float>(dt));
    Rigidbody& bob = MakeBox(scene, "bob", Vector3f(static_cast<float>(length * std::sin(start)), static_cast<float>(-length * std::cos(start)), 0),
                             Vector3f(0.02f, 0.02f, 0.02f));
    Vezod::HingeJoint& hinge = AddJoint<Vezod::HingeJoint>(bob, "HingeJoint");
    // The anchor is in the body's own frame and is the exact opposite of its unrotated position,
    // which puts the hinge at the world's origin with an arm of 1 m.
    hinge.SetAnchor(Vector3f(static_cast<float>(-length * std::sin(start)), static_cast<float>(length * std::cos(start)), 0));
    hinge.SetAxis(Vector3f(0, 0, 1));
    std::vector<double> x;
    for (int step = 1; step <= 1000; ++step)
    {
        scene.Step();
        x.push_back(bob.GetPosition().x);
        if (step % 20 == 0)
            std::printf("  step %4d angle %8.4f velocity %9.4f x %9.6f\n", step, hinge.GetAngle(), hinge.GetVelocity(), bob.GetPosition().x);
    }
    const std::vector<double> crossings = UpCrossings(x, dt);
    // About 2.00607 s. The 9.81 has to agree with the scene's gravity, which this function does
    // not set.
    const double expected = 2.0 * kPi * std::sqrt(length / 9.81);
    for (size_t i = 1; i < crossings.size(); ++i)
        std::printf("  period %.5f s against 2 pi sqrt(L/g) = %.5f s (%.3f %%)\n", crossings[i] - crossings[i - 1], expected,
                    100.0 * (crossings[i] - crossings[i - 1] - expected) / expected);
    return scene.Hash();
}

// At full motor speed the 40 degrees to the stop take 0.33 s, about 34 steps, so the 80 steps show
// both the drive and the rest against the limit.
uint64_t SceneJointDoor()
{
    // A door 1 m wide on a vertical hinge at its edge, limited to ±40 degrees,
    // driven by a motor of 120 degrees/s with a force limit of 50.
    PhysicsScene scene(100, 0.01f);
    // Without gravity only the motor and the limit act on the door.
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Rigidbody& door = MakeBox(scene, "door", Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1.0f, 0.05f));
    Vezod::HingeJoint& hinge = AddJoint<Vezod::HingeJoint>(door, "HingeJoint");
    hinge.SetAxis(Vector3f(0, 1, 0));
    // The door's centre is at x 0.5, so this edge and the hinge lie at x 0.
    hinge.SetAnchor(Vector3f(-0.5f, 0, 0));
    JointLimits limits;
    limits.min = -40.0f;
    limits.max = 40.0f;
    limits.bounciness = 0.0f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    JointMotor motor;
    motor.targetVelocity = 120.0f;
    motor.force = 50.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    // The static_cast relies on a HingeJoint being a revolute joint in PhysX. The drive velocity
    // is in radians too: 120 degrees/s has the size 2.0944.
    physx::PxRevoluteJoint& revolute = *static_cast<physx::PxRevoluteJoint*>(hinge.GetPxJoint());
    PrintPair("limit as sent", revolute.getLimit());
    std::printf("  drive velocity %.8f force limit %g flags %u\n", revolute.getDriveVelocity(), revolute.getDriveForceLimit(),
                static_cast<unsigned>(revolute.getRevoluteJointFlags()));
    for (int step = 1; step <= 80; ++step)
    {
        scene.Step();
        if (step % 4 == 0)
            std::printf("  step %3d angle %8.4f velocity %9.4f\n", step, hinge.GetAngle(), hinge.GetVelocity());
    }
    return scene.Hash();
}

// The reduced mass is 1 * 3 / 4 = 0.75 kg, so the period is 2 pi sqrt(0.75 / 40) = 0.860 s. The 4
// s run holds five upward crossings, the first after a quarter period, and so prints four periods.
uint64_t SceneJointSpringPair()
{
    // Two bodies of 1 and 3 kg held together by a spring of 40 N/m, without
    // gravity, pulled 0.4 m apart: they swing with the period 2 pi sqrt(mu/k)
    // of their reduced mass mu.
    const double dt = 0.005, m1 = 1.0, m2 = 3.0, k = 40.0;
    PhysicsScene scene(200, static_cast<float>(dt));
    scene.Manager().SetGravity(Vector3f(0, 0, 0));
    Rigidbody& light = MakeBox(scene, "light", Vector3f(0, 0, 0), Vector3f(0.05f, 0.05f, 0.05f));
    Rigidbody& heavy = MakeBox(scene, "heavy", Vector3f(1, 0, 0), Vector3f(0.05f, 0.05f, 0.05f));
    light.SetMass(static_cast<float>(m1));
    heavy.SetMass(static_cast<float>(m2));
    Vezod::SpringJoint& spring = AddJoint<Vezod::SpringJoint>(light, "SpringJoint");
    // The anchors at the two bodies' centres, 1 m apart at rest.
    spring.SetAutoConfigureConnectedAnchor(false);
    spring.SetConnectedAnchor(Vector3f(0, 0, 0));
    spring.SetConnectedBody(&heavy);
    spring.SetSpring(static_cast<float>(k));
    spring.SetDamper(0.0f);
    // Equal minimum and maximum leave no slack: the spring pulls above 1 m and pushes below it, as
    // a harmonic swing needs.
    spring.SetMinDistance(1.0f);
    spring.SetMaxDistance(1.0f);
    // The gap becomes 1.4 m. The light body moves 0.3 and the heavy one 0.1, inversely to their
    // masses, so the centre of mass stays at 0.75: (-0.3 + 3 * 1.1) / 4.
    light.SetPosition(Vector3f(-0.3f, 0, 0));
    heavy.SetPosition(Vector3f(1.1f, 0, 0));
    physx::PxDistanceJoint& distance = *static_cast<physx::PxDistanceJoint*>(spring.GetPxJoint());
    std::printf("  as sent: min %g max %g stiffness %g damping %g flags %u\n", distance.getMinDistance(), distance.getMaxDistance(),
                distance.getStiffness(), distance.getDamping(), static_cast<unsigned>(distance.getDistanceJointFlags()));
    std::vector<double> stretch;
    for (int step = 1; step <= 800; ++step)
    {
        scene.Step();
        const double gap = heavy.GetPosition().x - light.GetPosition().x;
        // Rest length minus gap, negative while the spring is stretched: it starts near -0.4 and
        // crosses upwards as the bodies close in.
        stretch.push_back(1.0 - gap);
        if (step % 20 == 0)
            std::printf("  step %3d gap %9.6f light %9.6f heavy %9.6f\n", step, gap, light.GetPosition().x, heavy.GetPosition().x);
    }
    const std::vector<double> crossings = UpCrossings(stretch, dt);
    const double expected = 2.0 * kPi * std::sqrt(m1 * m2 / (m1 + m2) / k);
    for (size_t i = 1; i < crossings.size(); ++i)
        std::printf("  period %.5f s against 2 pi sqrt(mu/k) = %.5f s\n", crossings[i] - crossings[i - 1], expected);
    return scene.Hash();
}

uint64_t SceneJointRagdoll()
{
    // A forearm on a character joint at the elbow of a fixed upper arm: it
    // falls into its swing cone of 30 degrees and hangs there.
    PhysicsScene scene(100, 0.01f);
    Rigidbody& upper = MakeBox(scene, "upper", Vector3f(0, 0, 0), Vector3f(0.15f, 0.05f, 0.05f));
    // Kinematic, so neither gravity nor the pull of the forearm moves the upper arm.
    upper.SetIsKinematic(true);
    Rigidbody& fore = MakeBox(scene, "forearm", Vector3f(0.4f, 0, 0), Vector3f(0.25f, 0.04f, 0.04f));
    Vezod::CharacterJoint& elbow = AddJoint<Vezod::CharacterJoint>(fore, "CharacterJoint");
    // 0.4 - 0.25 puts the elbow at x 0.15, the end face of the upper arm.
    elbow.SetAnchor(Vector3f(-0.25f, 0, 0));
    elbow.SetConnectedBody(&upper);
    SoftJointLimit swing;
    swing.limit = 30.0f;
    // Equal limits make the cone round, so the fall stops at 30 degrees whichever swing axis it
    // loads.
    elbow.SetSwing1Limit(swing);
    elbow.SetSwing2Limit(swing);
    physx::PxD6Joint& d6 = *static_cast<physx::PxD6Joint*>(elbow.GetPxJoint());
    PrintPair("twist as sent", d6.getTwistLimit());
    PrintCone(d6.getSwingLimit());
    for (int step = 1; step <= 100; ++step)
    {
        scene.Step();
        if (step % 5 == 0)
        {
            const Vector3f p = fore.GetPosition();
            // The angle of the forearm's centre below the horizontal, seen from the elbow at x
            // 0.15. Level gives 0; at the cone's edge the centre is near (0.3665, -0.125) and
            // gives 30.
            const double drop = std::atan2(-p.y, p.x - 0.15) * 180.0 / kPi;
            std::printf("  step %3d forearm (%.4f, %.4f, %.4f) drop %.3f degrees\n", step, p.x, p.y, p.z, drop);
        }
    }
    return scene.Hash();
}

uint64_t SceneJointSixAxis()
{
    // A configurable joint with every motion: x locked, y limited to 0.2 m, z
    // free, twist limited to [-20, 70], swing 1 locked, swing 2 free; an x drive
    // towards 0.1, a slerp drive towards an eighth of a turn, projection on. The
    // target rotation is the world's relative to the body, so -45 degrees about
    // x turns the body 45 degrees, inside its twist limits.
    PhysicsScene scene(100, 0.01f);
    // At 2 m/s² the 0.2 m to the y limit take about 0.45 s, so the body reaches it within the 1 s
    // run.
    scene.Manager().SetGravity(Vector3f(0, -2.0f, 0));
    Rigidbody& body = MakeBox(scene, "six", Vector3f(0, 0, 0), Vector3f(0.2f, 0.2f, 0.2f));
    Vezod::ConfigurableJoint& joint = AddJoint<Vezod::ConfigurableJoint>(body, "ConfigurableJoint");
    // In the order x, y, z, twist, swing 1, swing 2, with 0 locked, 1 limited and 2 free. PhysX
    // uses the same order and numbers, so the line of motions printed below should repeat this
    // array.
    const int motions[6] = {0, 1, 2, 1, 0, 2};
    for (int i = 0; i < 6; ++i)
        joint.SetMotion(i, motions[i]);
    SoftJointLimit linear;
    linear.limit = 0.2f;
    joint.SetLinearLimit(linear);
    SoftJointLimit low, high;
    low.limit = -20.0f;
    high.limit = 70.0f;
    joint.SetHighAngularXLimit(high);
    joint.SetLowAngularXLimit(low);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 50.0f;
    drive.positionDamper = 2.0f;
    drive.maximumForce = 100.0f;
    joint.SetDrive(0, drive);
    joint.SetDrive(5, drive);
    joint.SetRotationDriveMode(1);
    joint.SetTargetPosition(Vector3f(0.1f, 0, 0));
    // sin and cos of 22.5 degrees, half the turn, with x negative for -45 degrees.
    joint.SetTargetRotation(Quaternionf(-0.38268343f, 0, 0, 0.92387953f));
    joint.SetProjectionMode(1);
    joint.SetProjectionDistance(0.05f);
    joint.SetProjectionAngle(5.0f);
    physx::PxD6Joint& d6 = *static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
    std::printf("  motions as sent:");
    for (int axis = 0; axis < 6; ++axis)
        std::printf(" %d", static_cast<int>(d6.getMotion(static_cast<physx::PxD6Axis::Enum>(axis))));
    std::printf("\n  linear limit %g contact %g\n", d6.getLinearLimit().value, d6.getLinearLimit().contactDistance);
    PrintPair("twist as sent", d6.getTwistLimit());
    PrintCone(d6.getSwingLimit());
    const physx::PxD6JointDrive slerp = d6.getDrive(physx::PxD6Drive::eSLERP);
    std::printf("  slerp drive stiffness %g damping %g force limit %g; projection %g / %.8f, flags %u\n", slerp.stiffness, slerp.damping,
                slerp.forceLimit, d6.getProjectionLinearTolerance(), d6.getProjectionAngularTolerance(),
                static_cast<unsigned>(d6.getConstraintFlags()));
    // Along z, the free axis, so nothing in the joint stops the drift of about 0.5 m.
    body.SetVelocity(Vector3f(0, 0, 0.5f));
    for (int step = 1; step <= 100; ++step)
    {
        scene.Step();
        if (step % 5 == 0)
        {
            const physx::PxTransform pose = body.GetActor()->getGlobalPose();
            std::printf("  step %3d position (%.4f, %.4f, %.4f) rotation (%.4f, %.4f, %.4f, %.4f)\n", step, pose.p.x, pose.p.y, pose.p.z, pose.q.x,
                        pose.q.y, pose.q.z, pose.q.w);
        }
    }
    return scene.Hash();
}

// The joint carries the plank alone with 9.81 N, and even both bodies at rest would load it with
// only 5 * 9.81 = 49.05 N, so it takes the impact to pass 50 N. The weight falls about 0.8 m
// between the two faces and lands after roughly 0.4 s, near step 41 of 60.
uint64_t SceneJointBreak()
{
    // A plank of 1 kg hangs on a fixed joint that holds 50 N; a weight of 4 kg
    // dropped onto it from 1 m breaks the joint at the impact.
    PhysicsScene scene(100, 0.01f);
    Rigidbody& plank = MakeBox(scene, "plank", Vector3f(0, 0, 0), Vector3f(0.5f, 0.05f, 0.5f));
    scene.AddBoxCollider(plank.GetGameObject(), Vector3f(1.0f, 0.1f, 1.0f));
    Vezod::FixedJoint& joint = AddJoint<Vezod::FixedJoint>(plank, "FixedJoint");
    joint.SetBreakForce(50.0f);
    Rigidbody& weight = scene.MakeBody("weight", Vector3f(0, 1.0f, 0));
    scene.AddBoxCollider(weight.GetGameObject(), Vector3f(0.3f, 0.3f, 0.3f));
    weight.SetMass(4.0f);
    scene.HandleMessages(weight.GetGameObject(), 2);
    // The component goes away when the joint breaks, which would leave `joint` dangling; the loop
    // therefore looks it up by its id before and after each step.
    const int id = joint.GetInstanceID();
    for (int step = 1; step <= 60; ++step)
    {
        const bool alive = PPtr<Vezod::Joint>(id).GetIfLoaded() != nullptr;
        scene.Step();
        Vezod::Joint* still = PPtr<Vezod::Joint>(id).GetIfLoaded();
        Vector3f force(0, 0, 0), torque(0, 0, 0);
        if (still != nullptr && still->GetPxJoint() != nullptr)
            still->GetCurrentForces(force, torque);
        // Prints every fifth step and also the one in which the joint vanished: alive before the
        // step, null after it. The force then stays at its initial zero.
        if (step % 5 == 0 || (alive && still == nullptr))
            std::printf("  step %2d weight y %.4f plank y %.4f joint %s |F| %.3f\n", step, weight.GetPosition().y, plank.GetPosition().y,
                        still != nullptr ? "holds" : "broken", Magnitude(force));
        PrintMessages();
    }
    return scene.Hash();
}
