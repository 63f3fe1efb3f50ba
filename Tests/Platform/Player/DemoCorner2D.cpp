#include "Tests/Platform/Player/DemoCorner2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace democorner
{
namespace
{
// The demo's fixed step and the 2D world's defaults: gravity, the solver's
// iterations, the shapes' skin, the default material (friction 0.4, no
// bounce) and a new body's angular drag.
constexpr float kStep = 0.02f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kPolygonRadius = 0.01f;
constexpr float kFriction = 0.4f;
constexpr float kAngularDrag = 0.05f;
constexpr float kDegrees = 0.0174532924f;

// The corner's static colliders and their effectors, as the description has
// them: the conveyor's polygon ground (speed 2), the one-way platform (arc
// 180), the fan's trigger (angle 90, magnitude 20) and the magnet's (magnitude
// -15, constant at any distance). All of them sit on the world's static body.
constexpr float kGroundX = 200.0f;
constexpr float kConveyorSpeed = 2.0f, kConveyorForceScale = 0.1f;
constexpr float kPlatformX = 205.0f, kPlatformY = 2.0f, kPlatformWidth = 3.0f, kPlatformHeight = 0.2f, kPlatformArc = 180.0f;
constexpr float kFanX = 204.0f, kFanY = 0.5f, kFanWidth = 1.5f, kFanHeight = 5.0f, kFanAngle = 90.0f, kFanMagnitude = 20.0f;
constexpr float kMagnetX = 205.8f, kMagnetY = 2.6f, kMagnetRadius = 1.8f, kMagnetMagnitude = -15.0f;

enum class Kind
{
    Conveyor,
    Platform,
    Fan,
    Magnet
};

// One touching contact as an effector holds it: its own fixture and the other.
struct Record
{
    b2Contact* contact;
    bool effectorIsA;
};

struct Effector
{
    explicit Effector(Kind kind_) : kind(kind_) {}

    Kind kind;
    b2Fixture* fixture = nullptr;
    std::vector<Record> records;
};

// The world manifold's normal turned to point from the effector's collider to
// the other one; false for a contact without points.
bool NormalFromEffector(const Record& record, b2Vec2& normal, b2WorldManifold& world)
{
    const b2Manifold* manifold = record.contact->GetManifold();
    if (manifold->pointCount == 0)
        return false;
    const b2Fixture* a = record.contact->GetFixtureA();
    const b2Fixture* b = record.contact->GetFixtureB();
    world.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius, b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    normal = record.effectorIsA ? world.normal : -world.normal;
    return true;
}

b2Body* OtherBody(const Record& record)
{
    return (record.effectorIsA ? record.contact->GetFixtureB() : record.contact->GetFixtureA())->GetBody();
}

// A force at a point: dynamic bodies only, woken first.
void Push(b2Body* body, const b2Vec2& force, const b2Vec2& point)
{
    if (body->GetType() != b2_dynamicBody)
        return;
    body->ApplyForce(force, point, true);
}

// The contact listener of the player's 2D world as far as the corner needs
// it: contacts go to the effector of either side's collider, a contact the
// one-way platform switched off stays off while it touches, and trigger
// overlaps are looked at again once the bodies have moved, so that a body
// pushed into a trigger by a step is in the effector's hands for the next one.
class Corner : public b2ContactListener
{
public:
    Corner() : m_World(b2Vec2(0.0f, -9.81f)) { m_World.SetContactListener(this); }

    b2World& World() { return m_World; }
    std::vector<Effector>& Effectors() { return m_Effectors; }

    void BeginContact(b2Contact* contact) override
    {
        if (IsTrigger(contact))
        {
            // Already begun by the overlap pass after the last step.
            if (!m_TouchingTriggers.insert(contact).second)
                return;
        }
        Begin(contact);
    }

    void EndContact(b2Contact* contact) override
    {
        if (IsTrigger(contact))
        {
            // Already ended by the overlap pass.
            if (m_TouchingTriggers.erase(contact) == 0)
                return;
        }
        m_KeptOff.erase(contact);
        contact->SetEnabled(true);
        for (Effector& effector : m_Effectors)
            effector.records.erase(std::remove_if(effector.records.begin(), effector.records.end(),
                                                  [&](const Record& record) { return record.contact == contact; }),
                                   effector.records.end());
    }

    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        if (m_KeptOff.count(contact) != 0)
            contact->SetEnabled(false);
    }

    // One fixed step: the effectors act on what they hold, the world steps,
    // then every trigger contact is tested again at the new poses.
    void Step()
    {
        for (Effector& effector : m_Effectors)
            Act(effector);
        m_World.Step(kStep, kVelocityIterations, kPositionIterations);
        for (b2Contact* contact = m_World.GetContactList(); contact != nullptr; contact = contact->GetNext())
        {
            if (!contact->IsEnabled() || !IsTrigger(contact))
                continue;
            const b2Fixture* a = contact->GetFixtureA();
            const b2Fixture* b = contact->GetFixtureB();
            const bool overlap = b2TestOverlap(a->GetShape(), contact->GetChildIndexA(), b->GetShape(), contact->GetChildIndexB(),
                                               a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
            const bool touching = m_TouchingTriggers.count(contact) != 0;
            if (overlap && !touching)
                BeginContact(contact);
            else if (!overlap && touching)
                EndContact(contact);
        }
    }

private:
    static bool IsTrigger(const b2Contact* contact) { return contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor(); }

    Effector* EffectorOf(const b2Fixture* fixture)
    {
        for (Effector& effector : m_Effectors)
            if (effector.fixture == fixture)
                return &effector;
        return nullptr;
    }

    void Begin(b2Contact* contact)
    {
        for (bool sideA : {true, false})
        {
            Effector* effector = EffectorOf(sideA ? contact->GetFixtureA() : contact->GetFixtureB());
            if (effector == nullptr)
                continue;
            const Record record{contact, sideA};
            if (effector->kind == Kind::Platform)
                Decide(record);
            else
                effector->records.push_back(record);
        }
    }

    // The one-way platform: a contact whose normal (from the platform) lies
    // outside the arc around the platform's up axis is switched off until it
    // stops touching; one within 0.005 of the arc's edge is a side contact
    // and loses its friction and bounce.
    void Decide(const Record& record)
    {
        b2Vec2 n;
        b2WorldManifold world;
        if (!NormalFromEffector(record, n, world))
            return;
        // The platform is not turned: its up axis is +y.
        const float d = n.y;
        const float h = std::cos(kPlatformArc * 0.5f * kDegrees);
        if (h > d)
        {
            record.contact->SetEnabled(false);
            m_KeptOff.insert(record.contact);
            return;
        }
        if (d - std::min(0.0f, h) <= 0.005f)
        {
            record.contact->SetFriction(0.0f);
            record.contact->SetRestitution(0.0f);
        }
    }

    void Act(Effector& effector)
    {
        switch (effector.kind)
        {
        case Kind::Platform:
            return;
        case Kind::Conveyor:
            // Each touching body's velocity along the surface is driven a tenth
            // of the way to the belt's speed, by an impulse at its centre.
            for (const Record& record : effector.records)
            {
                b2Vec2 n;
                b2WorldManifold world;
                if (!NormalFromEffector(record, n, world))
                    continue;
                b2Body* body = OtherBody(record);
                if (body->GetType() != b2_dynamicBody)
                    continue;
                const b2Vec2 u = body->GetLinearVelocity();
                const float m = body->GetMass();
                const b2Vec2 impulse(kConveyorForceScale * m * (n.y * (kConveyorSpeed - u.x)), kConveyorForceScale * m * (n.x * (u.y - kConveyorSpeed)));
                body->ApplyLinearImpulse(impulse, body->GetWorldCenter(), true);
            }
            return;
        case Kind::Fan:
        {
            // One force for everything inside, at each body's centre of mass.
            const float angle = kFanAngle * kDegrees;
            const b2Vec2 force(kFanMagnitude * std::cos(angle), kFanMagnitude * std::sin(angle));
            for (const Record& record : effector.records)
                Push(OtherBody(record), force, OtherBody(record)->GetWorldCenter());
            return;
        }
        case Kind::Magnet:
        {
            // Towards the magnet's position, the same strength at any distance.
            const b2Vec2 source(kMagnetX, kMagnetY);
            for (const Record& record : effector.records)
            {
                b2Body* body = OtherBody(record);
                const b2Vec2 target = body->GetWorldCenter();
                b2Vec2 d = target - source;
                const float distance = d.Length();
                if (distance >= 1.1920929e-07f)
                    d.Set(d.x / distance, d.y / distance);
                Push(body, kMagnetMagnitude * d, target);
            }
            return;
        }
        }
    }

    b2World m_World;
    std::vector<Effector> m_Effectors;
    std::set<b2Contact*> m_TouchingTriggers;
    std::set<b2Contact*> m_KeptOff;
};

b2Fixture* AddFixture(b2Body* body, const b2Shape& shape, bool trigger)
{
    b2FixtureDef definition;
    definition.shape = &shape;
    definition.friction = kFriction;
    definition.restitution = 0.0f;
    definition.density = 1.0f;
    definition.isSensor = trigger;
    return body->CreateFixture(&definition);
}

// A box of the given size around (x, y) on the static body: the four corners
// in world space, from the bottom left counter-clockwise.
b2PolygonShape StaticBox(float x, float y, float width, float height)
{
    const b2Vec2 corners[4] = {b2Vec2(x - width / 2, y - height / 2), b2Vec2(x + width / 2, y - height / 2), b2Vec2(x + width / 2, y + height / 2),
                               b2Vec2(x - width / 2, y + height / 2)};
    b2PolygonShape shape;
    shape.Set(corners, 4);
    shape.m_radius = kPolygonRadius;
    return shape;
}

// A body's mass is the one its description gives; its shape only places the
// centre of mass and shapes the inertia, scaled to that mass.
void SetMass(b2Body* body, const b2Shape& shape, float mass)
{
    b2MassData own;
    shape.ComputeMass(&own, 1.0f);
    const float centred = own.I - own.mass * b2Dot(own.center, own.center);
    b2MassData data;
    data.mass = mass;
    data.center = own.center;
    data.I = centred * mass / own.mass + mass * b2Dot(own.center, own.center);
    body->SetMassData(&data);
}
}  // namespace

const std::vector<Body>& Bodies()
{
    static const std::vector<Body> bodies = {
        {"Coin", 200.0, 1.5, 0.25, 0.0, 1.0, 1.0, 0.5, {255, 204, 51}},
        {"Parcel", 197.5, 0.35, 0.0, 0.5, 1.0, 1.0, 0.5, {204, 102, 51}},
        {"Ballast", 204.4, -0.5, 0.0, 0.4, 1.0, 2.0, 0.4, {51, 102, 255}},
    };
    return bodies;
}

std::vector<Pose> Run(int steps, Without without)
{
    Corner corner;
    b2World& world = corner.World();
    b2BodyDef groundDefinition;
    b2Body* ground = world.CreateBody(&groundDefinition);

    std::vector<Effector>& effectors = corner.Effectors();
    effectors.emplace_back(Kind::Conveyor);
    effectors.emplace_back(Kind::Platform);
    effectors.emplace_back(Kind::Fan);
    effectors.emplace_back(Kind::Magnet);
    const Without left[4] = {Without::Conveyor, Without::OneWay, Without::Fan, Without::Magnet};

    const b2Vec2 groundPoints[5] = {b2Vec2(kGroundX - 3, 0), b2Vec2(kGroundX + 3, 0), b2Vec2(kGroundX + 3, -1), b2Vec2(kGroundX, -1.5f), b2Vec2(kGroundX - 3, -1)};
    b2PolygonShape groundShape;
    groundShape.Set(groundPoints, 5);
    groundShape.m_radius = kPolygonRadius;
    effectors[0].fixture = AddFixture(ground, groundShape, false);

    std::vector<b2Body*> bodies;
    for (const Body& description : Bodies())
    {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(float(description.x), float(description.y));
        definition.angularDamping = kAngularDrag;
        definition.gravityScale = float(description.gravityScale);
        b2Body* body = world.CreateBody(&definition);
        if (description.circleRadius > 0)
        {
            b2CircleShape circle;
            circle.m_radius = float(description.circleRadius);
            AddFixture(body, circle, false);
            SetMass(body, circle, float(description.mass));
        }
        else
        {
            const float half = float(description.boxSide) / 2;
            const b2Vec2 corners[4] = {b2Vec2(-half, -half), b2Vec2(half, -half), b2Vec2(half, half), b2Vec2(-half, half)};
            b2PolygonShape box;
            box.Set(corners, 4);
            box.m_radius = kPolygonRadius;
            AddFixture(body, box, false);
            SetMass(body, box, float(description.mass));
        }
        bodies.push_back(body);
    }

    const b2PolygonShape platform = StaticBox(kPlatformX, kPlatformY, kPlatformWidth, kPlatformHeight);
    effectors[1].fixture = AddFixture(ground, platform, false);
    const b2PolygonShape fan = StaticBox(kFanX, kFanY, kFanWidth, kFanHeight);
    effectors[2].fixture = AddFixture(ground, fan, true);
    b2CircleShape magnet;
    magnet.m_p.Set(kMagnetX, kMagnetY);
    magnet.m_radius = kMagnetRadius;
    effectors[3].fixture = AddFixture(ground, magnet, true);

    // An effector left out keeps its collider, which then acts as a plain one.
    for (int i = 3; i >= 0; --i)
    {
        if (left[i] == without)
            effectors.erase(effectors.begin() + i);
    }
    for (int step = 0; step < steps; ++step)
        corner.Step();

    std::vector<Pose> poses;
    for (b2Body* body : bodies)
        poses.push_back(Pose{body->GetPosition().x, body->GetPosition().y, body->GetAngle()});
    return poses;
}
}  // namespace democorner
