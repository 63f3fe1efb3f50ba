// The edge collider's, the constant force's, the joints' and the effectors' stored forms under
// hostile bytes: the written form of a set-up object, mutated by a seeded
// generator (flipped bits, hostile words such as NaN, infinities and huge
// counts, truncation), read in both byte orders with the streamed reader and
// repaired by the consistency check; the repaired values then drive live
// components through a few fixed steps. Nothing may read out of bounds (the
// binary runs under AddressSanitizer too) or reach a library assertion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
// The bytes come in by value, so the caller's written form stays whole for the next round. The
// generator comes in by reference and moves on with each draw, so every call gives a different
// mutation while the whole run repeats for the same seed.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& random)
{
    static const uint32_t kHostileWords[] = {0x7FC00000u, 0xFF800000u, 0x7F800000u, 0x7F7FFFFFu, 0x7FFFFFFFu,
                                             0x80000000u, 0xFFFFFFFFu, 0x00000000u, 0x000003E8u, 0x0000012Cu};
    // One to four edits, applied one on top of another.
    const int edits = 1 + static_cast<int>(random() % 4);
    // A truncation can leave no bytes at all. The loop must stop then, since each edit takes a
    // remainder by the size and a size of 0 would divide by zero.
    for (int e = 0; e < edits && !bytes.empty(); ++e)
    {
        switch (random() % 3)
        {
        case 0: bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 1:
            // Under four bytes, the size divided by 4 is 0 and could not be used as a divisor
            // below. The edit is then spent without effect.
            if (bytes.size() >= 4)
            {
                // Picks a whole four-byte slot, so the copy cannot pass the end. With 10 bytes
                // there are two slots, at 0 and 4, and the last write ends at byte 8.
                const size_t at = (random() % (bytes.size() / 4)) * 4;
                const uint32_t word = kHostileWords[random() % (sizeof(kHostileWords) / sizeof(kHostileWords[0]))];
                // The word goes in with the machine's own byte order, whatever order the stream
                // has. A stream of the other order reads it with its bytes swapped, which adds
                // further odd values.
                std::memcpy(&bytes[at], &word, 4);
            }
            break;
        // The new size is between 0 and one less than the old, so at least one byte is dropped.
        // Later edits then work on the shorter data.
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    return bytes;
}

// Makes an object outside any scene and resets it before use. The cast is unchecked, so the class
// ID must belong to T or to a class derived from it. The caller owns the result and hands it to
// DestroySingleObject.
template<class T>
T& Made(int classID)
{
    T& object = *static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object.Reset();
    return object;
}

// The class name and T must name the same class, because the cast from the added component is
// unchecked.
template<class T>
T& Attach(Vezod::GameObject& object, const char* className)
{
    std::string error;
    return *static_cast<T*>(AddComponent(object, className, &error));
}

// One NaN or infinite component is enough to fail the whole vector.
bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
// Writes each object in both byte orders, reads 150 mutations of each into a
// fresh object of its class, repairs it and hands it to the check, which
// names what is out of range and drives the live components with it; the
// scene then steps. Stops after three failing rounds.
template<class Check>
void HostileRounds(const std::vector<Object*>& written, std::mt19937& random, Physics2DScene& scene, Check check)
{
    // Counted across all objects and both byte orders, so after the third failure the remaining
    // objects run no rounds either.
    int failures = 0;
    for (Object* object : written)
    {
        for (const bool bigEndian : {false, true})
        {
            // Written once for each byte order; each round then mutates its own copy of these
            // bytes.
            const std::vector<uint8_t> bytes = WriteStored(*object, bigEndian);
            for (int round = 0; round < 150 && failures < 3; ++round)
            {
                // The class is known here by its ID alone, so the object is handled through its
                // base and the check finds out the real type.
                Object& read = Made<Object>(object->GetClassID());
                ReadStored(read, Mutate(bytes, random), bigEndian);
                // The repair must stand between the read and the check: the ranges the check tests
                // are promised for repaired values, not for raw ones.
                read.CheckConsistency();
                // An empty string means that nothing was out of range.
                const std::string bad = check(read);
                // Stepping inside the loop puts this round's values to work in the solver before
                // the next round overwrites them.
                scene.Step();
                if (!bad.empty())
                {
                    ++failures;
                    ADD_FAILURE() << "class " << object->GetClassID() << " round " << round << ": " << bad;
                }
                // Each round's object goes before the next is made. The message is a string of its
                // own, so nothing still needs the object.
                DestroySingleObject(&read);
            }
        }
    }
}
}  // namespace

// Two sets of objects take part. The live ones sit in a scene and receive the values; the loose
// ones exist to be written out as the starting bytes. HostileRounds links them through the lambda,
// which copies each repaired value into the live component of the same class.
TEST(Physics2DStoredFormFuzz, HostileEdgesForcesAndJointsReadInBoundsAndDriveLiveComponents)
{
    // The truncated reads log that the data is corrupt, as they should.
    LogCapture log;
    Physics2DScene scene;
    // The chassis carries the constant force and all five live joints, so every joint and force
    // value that is read acts on this one body.
    Vezod::GameObject& chassis = scene.MakeObject("chassis", Vector3f(0.0f, 2.0f, 0.0f));
    scene.AddBody(chassis);
    scene.AddBox(chassis, Vector2f(1.0f, 0.5f));
    Vezod::GameObject& wheelObject = scene.MakeObject("wheel", Vector3f(0.5f, 1.5f, 0.0f));
    Rigidbody2D& wheelBody = scene.AddBody(wheelObject);
    scene.AddCircle(wheelObject, 0.25f);
    Vezod::GameObject& ground = scene.MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
    EdgeCollider2D& liveEdge = scene.AddEdge(ground, {Vector2f(-5, 0), Vector2f(5, 0)});
    ConstantForce2D& liveForce = Attach<ConstantForce2D>(chassis, "ConstantForce2D");
    HingeJoint2D& liveHinge = Attach<HingeJoint2D>(chassis, "HingeJoint2D");
    SliderJoint2D& liveSlider = Attach<SliderJoint2D>(chassis, "SliderJoint2D");
    DistanceJoint2D& liveDistance = Attach<DistanceJoint2D>(chassis, "DistanceJoint2D");
    SpringJoint2D& liveSpring = Attach<SpringJoint2D>(chassis, "SpringJoint2D");
    WheelJoint2D& liveWheel = Attach<WheelJoint2D>(chassis, "WheelJoint2D");
    // The wheel joint is the only one given a connected body here, so the rounds cover joints with
    // and without a second body.
    liveWheel.SetConnectedBody(&wheelBody);

    // The written forms: a few points, set joints and forces.
    EdgeCollider2D& edge = Made<EdgeCollider2D>(kEdgeCollider2DClassID);
    const Vector2f points[] = {Vector2f(-3, 0), Vector2f(0, -1), Vector2f(3, 0), Vector2f(4, 2)};
    // Four points give the stored array a real count and contents for the mutations to hit.
    edge.SetPoints(points, 4);
    ConstantForce2D& force = Made<ConstantForce2D>(kConstantForce2DClassID);
    force.SetForce(Vector2f(1.0f, 2.0f));
    force.SetTorque(30.0f);
    // The five joints are written just as Reset left them; the edge and the force are the ones
    // given values of their own.
    HingeJoint2D& hinge = Made<HingeJoint2D>(kHingeJoint2DClassID);
    SliderJoint2D& slider = Made<SliderJoint2D>(kSliderJoint2DClassID);
    DistanceJoint2D& distance = Made<DistanceJoint2D>(kDistanceJoint2DClassID);
    SpringJoint2D& spring = Made<SpringJoint2D>(kSpringJoint2DClassID);
    WheelJoint2D& wheel = Made<WheelJoint2D>(kWheelJoint2DClassID);
    const std::vector<Object*> written = {&edge, &force, &hinge, &slider, &distance, &spring, &wheel};

    // The fixed seed repeats the same mutations each run, so a reported round can be reproduced.
    // One generator serves all the rounds, so reordering the written list changes the data each
    // class gets.
    std::mt19937 random(2112u);
    // Returns the names of the groups found out of range. The values go to the live components
    // even when a group is bad, so the step still runs with them.
    HostileRounds(written, random, scene, [&](Object& read) {
        std::string bad;
        if (EdgeCollider2D* e = dynamic_cast<EdgeCollider2D*>(&read))
        {
            // The stored points reach the weld and the chain as they are.
            const EdgeCollider2D::Points& p = e->GetPoints();
            // A longer list is still read and repaired, but it is not handed to the live edge.
            if (p.size() <= 2000)
                liveEdge.SetPoints(p.data(), p.size());
        }
        else if (ConstantForce2D* f = dynamic_cast<ConstantForce2D*>(&read))
        {
            // All five numbers must be finite after the repair, since they are applied to the
            // chassis in the step that follows.
            if (!Finite(f->GetForce()) || !Finite(f->GetRelativeForce()) || !std::isfinite(f->GetTorque()))
                bad += "force ";
            liveForce.SetForce(f->GetForce());
            liveForce.SetRelativeForce(f->GetRelativeForce());
            liveForce.SetTorque(f->GetTorque());
        }
        else if (AnchoredJoint2D* j = dynamic_cast<AnchoredJoint2D*>(&read))
        {
            // This branch takes all five joint classes through their shared base. The anchors are
            // handled here once, and the inner chain deals with what each class adds.
            if (!Finite(j->GetAnchor()) || !Finite(j->GetConnectedAnchor()))
                bad += "anchor ";
            // The live joint is picked by class ID, with the wheel as the last resort, so a new
            // joint class needs an arm of its own or its anchors would land on the wheel. The
            // casts give all arms of the conditional one common type.
            AnchoredJoint2D* live = j->GetClassID() == kHingeJoint2DClassID    ? static_cast<AnchoredJoint2D*>(&liveHinge)
                                    : j->GetClassID() == kSliderJoint2DClassID ? static_cast<AnchoredJoint2D*>(&liveSlider)
                                    : j->GetClassID() == kDistanceJoint2DClassID ? static_cast<AnchoredJoint2D*>(&liveDistance)
                                    : j->GetClassID() == kSpringJoint2DClassID   ? static_cast<AnchoredJoint2D*>(&liveSpring)
                                                                                  : static_cast<AnchoredJoint2D*>(&liveWheel);
            live->SetAnchor(j->GetAnchor());
            live->SetConnectedAnchor(j->GetConnectedAnchor());
            if (HingeJoint2D* h = dynamic_cast<HingeJoint2D*>(j))
            {
                liveHinge.SetMotor(h->GetMotor());
                liveHinge.SetLimits(h->GetLimits());
            }
            else if (SliderJoint2D* s = dynamic_cast<SliderJoint2D*>(j))
            {
                // The slider's own values are not range-checked here; they are tested by driving
                // the live joint.
                liveSlider.SetAngle(s->GetAngle());
                liveSlider.SetMotor(s->GetMotor());
                liveSlider.SetLimits(s->GetLimits());
            }
            else if (DistanceJoint2D* d = dynamic_cast<DistanceJoint2D*>(j))
            {
                // Written as a negated range so that NaN is caught: it fails both comparisons and
                // is reported. Testing for below 0.005 or above 1000000 would let it through.
                if (!(d->GetDistance() >= 0.005f && d->GetDistance() <= 1000000.0f))
                    bad += "distance ";
                liveDistance.SetMaxDistanceOnly(d->GetMaxDistanceOnly());
                liveDistance.SetDistance(d->GetDistance());
            }
            else if (SpringJoint2D* sp = dynamic_cast<SpringJoint2D*>(j))
            {
                // The spring's distance, frequency and damping are passed on without a range
                // check.
                liveSpring.SetDistance(sp->GetDistance());
                liveSpring.SetFrequency(sp->GetFrequency());
                liveSpring.SetDampingRatio(sp->GetDampingRatio());
            }
            else if (WheelJoint2D* w = dynamic_cast<WheelJoint2D*>(j))
            {
                const JointSuspension2D& suspension = w->GetSuspension();
                // The damping ratio has to lie in 0 to 1, while the angle merely has to be finite.
                if (!(suspension.m_DampingRatio >= 0.0f && suspension.m_DampingRatio <= 1.0f) || !std::isfinite(suspension.m_Angle))
                    bad += "suspension ";
                liveWheel.SetSuspension(suspension);
                liveWheel.SetMotor(w->GetMotor());
            }
        }
        return bad;
    });
    // The written objects must outlive all the rounds, because HostileRounds serialises them as it
    // goes.
    for (Object* object : written)
        DestroySingleObject(object);
    // Whatever the data, the world still steps with finite poses.
    for (int step = 0; step < 5; ++step)
        scene.Step();
    // The chassis is the body to look at, since a bad force or joint value would show in its pose.
    const Vector3f position = TransformOf2D(chassis).GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
}

namespace
{
// Both ends belong to the range, and NaN is outside it because each comparison with NaN is false.
bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}
}  // namespace

// The four effectors' stored forms: set values survive a write and a read in
// both byte orders; hostile bytes read in bounds, repair into the ranges, and
// the repaired values drive live effectors over a body for a few steps.
TEST(Physics2DStoredFormFuzz, HostileEffectorsReadInBoundsAndRepairIntoTheirRanges)
{
    // Catches the messages that the truncated reads log.
    LogCapture log;
    Physics2DScene scene;
    // Each of the four effectors gets a collider flagged for its use. The ball starts at the
    // origin, inside the 4 by 4 zone that reaches 2 each way. The floor's top is at -2.5 and the
    // ledge's underside at 2.9. The well, radius 2 around x = 3, begins at x = 1, outside the
    // ball's 0.3.
    Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0.0f, 0.0f, 0.0f));
    scene.AddBox(zone, Vector2f(4.0f, 4.0f), Vector2f(0.0f, 0.0f), true).SetUsedByEffector(true);
    AreaEffector2D& liveArea = Attach<AreaEffector2D>(zone, "AreaEffector2D");
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0.0f, -3.0f, 0.0f));
    scene.AddBox(floor, Vector2f(10.0f, 1.0f)).SetUsedByEffector(true);
    SurfaceEffector2D& liveSurface = Attach<SurfaceEffector2D>(floor, "SurfaceEffector2D");
    Vezod::GameObject& ledge = scene.MakeObject("ledge", Vector3f(0.0f, 3.0f, 0.0f));
    scene.AddBox(ledge, Vector2f(4.0f, 0.2f)).SetUsedByEffector(true);
    PlatformEffector2D& livePlatform = Attach<PlatformEffector2D>(ledge, "PlatformEffector2D");
    Vezod::GameObject& well = scene.MakeObject("well", Vector3f(3.0f, 0.0f, 0.0f));
    scene.AddCircle(well, 2.0f, Vector2f(0.0f, 0.0f), true).SetUsedByEffector(true);
    PointEffector2D& livePoint = Attach<PointEffector2D>(well, "PointEffector2D");
    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(0.0f, 0.0f, 0.0f));
    scene.AddBody(ball);
    scene.AddCircle(ball, 0.3f);

    // The values set on these four include angles, flags, small choices and a mask, so the round
    // trip covers several stored types.
    AreaEffector2D& area = Made<AreaEffector2D>(kAreaEffector2DClassID);
    area.SetForceAngle(45.0f);
    area.SetForceVariation(3.0f);
    area.SetUseGlobalAngle(true);
    area.SetForceTarget(1);
    PointEffector2D& point = Made<PointEffector2D>(kPointEffector2DClassID);
    point.SetDistanceScale(2.0f);
    point.SetForceMode(1);
    PlatformEffector2D& platform = Made<PlatformEffector2D>(kPlatformEffector2DClassID);
    platform.SetSurfaceArc(120.0f);
    platform.SetUseSideBounce(true);
    SurfaceEffector2D& surface = Made<SurfaceEffector2D>(kSurfaceEffector2DClassID);
    surface.SetSpeed(-3.0f);
    surface.SetUseFriction(false);
    surface.SetColliderMask(0x20);
    const std::vector<Object*> written = {&area, &point, &platform, &surface};

    // The set values come back whole.
    for (const bool bigEndian : {false, true})
    {
        // Every value is read into a fresh object, so a match cannot come from the object that was
        // written.
        AreaEffector2D& areaBack = Made<AreaEffector2D>(kAreaEffector2DClassID);
        // No repair is called between the read and the comparisons, so the values are judged as
        // they were stored.
        ReadStored(areaBack, WriteStored(area, bigEndian), bigEndian);
        EXPECT_EQ(45.0f, areaBack.GetForceAngle());
        EXPECT_EQ(3.0f, areaBack.GetForceVariation());
        EXPECT_TRUE(areaBack.GetUseGlobalAngle());
        EXPECT_EQ(1, areaBack.GetForceTarget());
        PointEffector2D& pointBack = Made<PointEffector2D>(kPointEffector2DClassID);
        ReadStored(pointBack, WriteStored(point, bigEndian), bigEndian);
        EXPECT_EQ(2.0f, pointBack.GetDistanceScale());
        EXPECT_EQ(1, pointBack.GetForceMode());
        PlatformEffector2D& platformBack = Made<PlatformEffector2D>(kPlatformEffector2DClassID);
        ReadStored(platformBack, WriteStored(platform, bigEndian), bigEndian);
        EXPECT_EQ(120.0f, platformBack.GetSurfaceArc());
        EXPECT_TRUE(platformBack.GetUseSideBounce());
        SurfaceEffector2D& surfaceBack = Made<SurfaceEffector2D>(kSurfaceEffector2DClassID);
        ReadStored(surfaceBack, WriteStored(surface, bigEndian), bigEndian);
        EXPECT_EQ(-3.0f, surfaceBack.GetSpeed());
        EXPECT_FALSE(surfaceBack.GetUseFriction());
        EXPECT_EQ(0x20, surfaceBack.GetColliderMask());
        // The list type is spelled out because the four pointers have different types, and a bare
        // braced list would have no single type to deduce.
        for (Object* back : std::initializer_list<Object*>{&areaBack, &pointBack, &platformBack, &surfaceBack})
            DestroySingleObject(back);
    }

    std::mt19937 random(3313u);
    // Works like the check of the joints: it names bad groups, then drives the live effector of
    // the same class with whatever was read.
    HostileRounds(written, random, scene, [&](Object& read) {
        std::string bad;
        if (AreaEffector2D* a = dynamic_cast<AreaEffector2D*>(&read))
        {
            // The angle must stay just short of a full turn either way. Magnitude and variation
            // may be negative, but drag may not.
            if (!InRange(a->GetForceAngle(), -359.9999f, 359.9999f) || !InRange(a->GetForceMagnitude(), -1e6f, 1e6f) ||
                !InRange(a->GetForceVariation(), -1e6f, 1e6f) || !InRange(a->GetDrag(), 0.0f, 1e6f) || a->GetForceTarget() > 1)
                bad += "area ";
            liveArea.SetForceAngle(a->GetForceAngle());
            liveArea.SetForceMagnitude(a->GetForceMagnitude());
            liveArea.SetForceVariation(a->GetForceVariation());
            liveArea.SetDrag(a->GetDrag());
            // The angular drag and the collider mask are driven without a range check.
            liveArea.SetAngularDrag(a->GetAngularDrag());
            liveArea.SetForceTarget(a->GetForceTarget());
            liveArea.SetColliderMask(a->GetColliderMask());
        }
        else if (PointEffector2D* p = dynamic_cast<PointEffector2D*>(&read))
        {
            // The floor of 0.0001 keeps a distance scale of 0 out. The mode has three valid
            // values, 0 to 2; source and target have two each.
            if (!InRange(p->GetDistanceScale(), 0.0001f, 1e6f) || p->GetForceMode() > 2 || p->GetForceSource() > 1 || p->GetForceTarget() > 1)
                bad += "point ";
            livePoint.SetForceMagnitude(p->GetForceMagnitude());
            livePoint.SetDistanceScale(p->GetDistanceScale());
            livePoint.SetForceMode(p->GetForceMode());
            livePoint.SetForceSource(p->GetForceSource());
            livePoint.SetForceTarget(p->GetForceTarget());
        }
        else if (PlatformEffector2D* pl = dynamic_cast<PlatformEffector2D*>(&read))
        {
            // Both 0 and a full 360 are valid arcs.
            if (!InRange(pl->GetSurfaceArc(), 0.0f, 360.0f))
                bad += "platform ";
            livePlatform.SetSurfaceArc(pl->GetSurfaceArc());
            livePlatform.SetUseOneWay(pl->GetUseOneWay());
        }
        else if (SurfaceEffector2D* s = dynamic_cast<SurfaceEffector2D*>(&read))
        {
            // The speed may be negative, as in the written object's -3, while the force scale is a
            // share from 0 to 1.
            if (!InRange(s->GetForceScale(), 0.0f, 1.0f) || !InRange(s->GetSpeed(), -1e6f, 1e6f))
                bad += "surface ";
            liveSurface.SetSpeed(s->GetSpeed());
            liveSurface.SetSpeedVariation(s->GetSpeedVariation());
            liveSurface.SetForceScale(s->GetForceScale());
            liveSurface.SetUseContactForce(s->GetUseContactForce());
        }
        return bad;
    });
    for (Object* object : written)
        DestroySingleObject(object);
    // The ball is the scene's one body, so a bad force from an effector would end up in its pose.
    const Vector3f position = TransformOf2D(ball).GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
}
