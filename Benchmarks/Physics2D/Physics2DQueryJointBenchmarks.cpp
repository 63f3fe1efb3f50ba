// The 2D queries and joints beside their anchors: 10,000 rays through a world
// of 1,000 colliders against the plain world's ray cast with a callback that
// keeps every hit, and a chain of 100 hinged links, steps per second, against
// the same chain of revolute joints in a plain Box2D world.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
constexpr int kColliders = 1000;
constexpr int kRays = 10000;
constexpr int kLinks = 100;
constexpr int kChainSteps = 600;

// A 40 x 25 grid of boxes and circles, 1 unit apart.
b2Vec2 ColliderAt(int i)
{
    // Forty columns by 25 rows: i = 41 is column 1, row 1, at (-19, -11.5), and the last one, i =
    // 999, lands at (19, 11.5).
    return b2Vec2(-20.0f + (i % 40) * 1.0f, -12.5f + (i / 40) * 1.0f);
}

// Rays across the grid from its edges, in a fixed pseudo-random spread.
void RayAt(int i, b2Vec2& start, b2Vec2& end)
{
    // The unsigned multiply wraps by definition, so ray i is the same on both sides and in each
    // run. The low 16 bits pick the start height and the high 16 the end height: i = 1 gives
    // 0x9E3779B1, so a = 0.475, b = 0.618, and the ray climbs from y = -0.64 to y = 3.07.
    const unsigned h = static_cast<unsigned>(i) * 2654435761u;
    const float a = (h & 0xFFFF) / 65535.0f, b = ((h >> 16) & 0xFFFF) / 65535.0f;
    // Both ends lie beyond the shapes, which span x = -20.3 to 19.3, so no ray starts inside one.
    // Ray 0 hashes to zero and runs flat along y = -13, under the lowest row, and hits nothing.
    start.Set(-22.0f, -13.0f + 26.0f * a);
    end.Set(22.0f, -13.0f + 26.0f * b);
}

struct KeepEveryHit : b2RayCastCallback
{
    std::vector<b2Fixture*> hits;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override
    {
        hits.push_back(fixture);
        // Returning 1 leaves the ray at full length so the cast goes on to the remaining fixtures;
        // returning the fraction would clip it to the nearest hit and 0 would end it. Hits
        // therefore arrive in tree order, not by distance.
        return 1.0f;
    }
};

void BM_Raycasts_Anchor_PlainBox2D(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDefinition;
    b2Body* ground = world.CreateBody(&groundDefinition);
    for (int i = 0; i < kColliders; ++i)
    {
        const b2Vec2 at = ColliderAt(i);
        // The shapes are declared outside the branches because the fixture definition only points
        // at one; it must live until CreateFixture clones it.
        b2FixtureDef fixture;
        b2PolygonShape box;
        b2CircleShape circle;
        // A row holds an even 40, so parity follows the column: whole columns of boxes alternate
        // with whole columns of circles. LinkCentre-style offsets are not needed, as each shape
        // carries its own position on the one static body.
        if (i % 2 == 0)
        {
            box.SetAsBox(0.3f, 0.3f, at, 0.0f);
            fixture.shape = &box;
        }
        else
        {
            circle.m_p = at;
            circle.m_radius = 0.3f;
            fixture.shape = &circle;
        }
        ground->CreateFixture(&fixture);
    }
    world.Step(0.02f, 8, 3);
    size_t hits = 0;
    for (auto _ : state)
    {
        // clear() keeps the vector's capacity from ray to ray, but a new callback per iteration
        // starts with none, so a little regrowth is timed.
        KeepEveryHit callback;
        for (int i = 0; i < kRays; ++i)
        {
            b2Vec2 start, end;
            RayAt(i, start, end);
            callback.hits.clear();
            world.RayCast(&callback, start, end);
            hits += callback.hits.size();
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRays, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Raycasts_Anchor_PlainBox2D)->Unit(benchmark::kMillisecond);

void BM_Raycasts_Physics2D(benchmark::State& state)
{
    Physics2DScene scene;
    for (int i = 0; i < kColliders; ++i)
    {
        const b2Vec2 at = ColliderAt(i);
        Vezod::GameObject& object = scene.MakeObject("collider", Vector3f(at.x, at.y, 0.0f));
        if (i % 2 == 0)
            scene.AddBox(object, Vector2f(0.6f, 0.6f));
        else
            scene.AddCircle(object, 0.3f);
    }
    // Stepped once before timing, as the plain world is; nothing steps inside the loop, so the
    // rays meet an unchanging scene.
    scene.Step();
    Physics2DManager& manager = scene.Manager();
    size_t hits = 0;
    dynamic_array<RaycastHit2D> results(kMemTempAlloc);
    for (auto _ : state)
    {
        for (int i = 0; i < kRays; ++i)
        {
            b2Vec2 start, end;
            RayAt(i, start, end);
            results.clear();
            // The mask -1 has every bit set and the depth bounds are infinite, so neither is meant
            // to narrow the hits compared with the anchor's callback.
            hits += manager.LinecastAll(Vector2f(start.x, start.y), Vector2f(end.x, end.y), -1, -INFINITY, INFINITY, false, results);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRays, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Raycasts_Physics2D)->Unit(benchmark::kMillisecond);

// Links of 0.8 x 0.2 hanging sideways from the world at the origin, each
// hinged to the one before at its end.
b2Vec2 LinkCentre(int i)
{
    // Link i covers x = i + 0.1 to i + 0.9, which leaves a 0.2 gap between neighbours with the
    // hinge at its middle, x = i.
    return b2Vec2(0.5f + i * 1.0f, 0.0f);
}

void BM_HingeChain_Anchor_PlainBox2D(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDefinition;
    // The static ground stands in as the link before the first, so link 0 hinges to the world
    // without a special case.
    b2Body* previous = world.CreateBody(&groundDefinition);
    for (int i = 0; i < kLinks; ++i)
    {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position = LinkCentre(i);
        definition.angularDamping = 0.05f;
        b2Body* body = world.CreateBody(&definition);
        b2PolygonShape shape;
        shape.SetAsBox(0.4f, 0.1f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        // The mass rule of the 2D bodies: mass 1, the shape's inertia scaled.
        b2MassData data;
        shape.ComputeMass(&data, 1.0f);
        // Divide before the mass is overwritten, or the scaling is lost. For this box the mass is
        // 0.16 and the inertia 0.00907, which gives 0.0567 at mass 1.
        data.I = data.I / data.mass;
        data.mass = 1.0f;
        // Must follow CreateFixture, which recomputes the body's mass from its fixtures when the
        // density is above zero.
        body->SetMassData(&data);
        b2RevoluteJointDef joint;
        // Initialize turns the world pivot into local anchors from where the bodies stand now. For
        // i = 3 the pivot x = 3 lies between centres 2.5 and 3.5, giving 0.5 and -0.5, the anchors
        // the engine's chain sets by hand.
        joint.Initialize(previous, body, b2Vec2(i * 1.0f, 0.0f));
        world.CreateJoint(&joint);
        previous = body;
    }
    for (auto _ : state)
        world.Step(0.02f, 8, 3);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The chain swings down as it runs, so steps differ in cost; a fixed count makes both chains cover
// the same 12 simulated seconds.
BENCHMARK(BM_HingeChain_Anchor_PlainBox2D)->Iterations(kChainSteps)->Unit(benchmark::kMillisecond);

void BM_HingeChain_Physics2D(benchmark::State& state)
{
    Physics2DScene scene;
    SetPhysics2DMessageRecording(false);
    Rigidbody2D* previous = nullptr;
    for (int i = 0; i < kLinks; ++i)
    {
        const b2Vec2 at = LinkCentre(i);
        Vezod::GameObject& object = scene.MakeObject("link", Vector3f(at.x, at.y, 0.0f));
        Rigidbody2D& body = scene.AddBody(object);
        scene.AddBox(object, Vector2f(0.8f, 0.2f));
        std::string error;
        HingeJoint2D& hinge = *static_cast<HingeJoint2D*>(AddComponent(object, "HingeJoint2D", &error));
        // Hinged at the link's left end to the one before, or the world.
        hinge.SetAnchor(Vector2f(-0.5f, 0.0f));
        // The connected anchor is the right-hand pivot in the previous link's own space; with no
        // previous link it is the world origin.
        hinge.SetConnectedAnchor(previous != nullptr ? Vector2f(0.5f, 0.0f) : Vector2f(0.0f, 0.0f));
        if (previous != nullptr)
            hinge.SetConnectedBody(previous);
        previous = &body;
    }
    for (auto _ : state)
        scene.Step();
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The switch outlives this function, so it is turned back on for whatever runs next.
    SetPhysics2DMessageRecording(true);
}
BENCHMARK(BM_HingeChain_Physics2D)->Iterations(kChainSteps)->Unit(benchmark::kMillisecond);
}  // namespace
