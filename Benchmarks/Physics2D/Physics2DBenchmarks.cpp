// 2D physics beside its anchors: the fixed step of 1,000 boxes falling into a
// pile against the same scene in a plain Box2D world (the same bodies,
// fixtures and mass data, so both run the same trajectory step for step), and
// the rebuild of a 200-point polygon collider and of finely sampled circles
// against GLU's tessellation of the same path alone.
#include <benchmark/benchmark.h>

#include <GL/glu.h>
#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
constexpr int kBoxes = 1000;
constexpr int kSteps = 600;

b2Vec2 BoxStart(int i)
{
    // 25 columns, staggered so the pile topples and settles.
    const int column = i % 25, row = i / 25;
    return b2Vec2(-12.0f + column * 1.0f + (row % 2) * 0.3f, 1.0f + row * 1.1f);
}

void BM_Pile_Anchor_PlainBox2D(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDefinition;
    b2Body* ground = world.CreateBody(&groundDefinition);
    b2PolygonShape floor;
    const b2Vec2 floorCorners[4] = {{-20.0f, -1.0f}, {20.0f, -1.0f}, {20.0f, 0.0f}, {-20.0f, 0.0f}};
    floor.Set(floorCorners, 4);
    b2FixtureDef floorFixture;
    floorFixture.shape = &floor;
    floorFixture.friction = 0.4f;
    floorFixture.density = 1.0f;
    ground->CreateFixture(&floorFixture);
    for (int i = 0; i < kBoxes; ++i)
    {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position = BoxStart(i);
        definition.angularDamping = 0.05f;
        b2Body* body = world.CreateBody(&definition);
        b2PolygonShape shape;
        const b2Vec2 corners[4] = {{-0.4f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}};
        shape.Set(corners, 4);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.friction = 0.4f;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
        b2MassData data;
        shape.ComputeMass(&data, 1.0f);
        const float centred = data.I - data.mass * b2Dot(data.center, data.center);
        data.I = centred / data.mass + b2Dot(data.center, data.center);
        data.mass = 1.0f;
        body->SetMassData(&data);
    }
    for (auto _ : state)
        world.Step(0.02f, 8, 3);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pile_Anchor_PlainBox2D)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

void BM_Pile_Physics2D(benchmark::State& state)
{
    Physics2DScene scene;
    SetPhysics2DMessageRecording(false);
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0.0f, -0.5f, 0.0f));
    scene.AddBox(floor, Vector2f(40.0f, 1.0f));
    for (int i = 0; i < kBoxes; ++i)
    {
        const b2Vec2 start = BoxStart(i);
        Vezod::GameObject& object = scene.MakeObject("box", Vector3f(start.x, start.y, 0.0f));
        scene.AddBody(object);
        scene.AddBox(object, Vector2f(0.8f, 0.8f));
    }
    for (auto _ : state)
        scene.Step();
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SetPhysics2DMessageRecording(true);
}
BENCHMARK(BM_Pile_Physics2D)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// A wavy 200-point outline (concave, no self-crossing).
std::vector<Vector2f> WavyOutline()
{
    std::vector<Vector2f> path;
    for (int k = 0; k < 200; ++k)
    {
        const float a = 6.2831855f * k / 200.0f;
        const float r = 5.0f + 1.2f * std::sin(7.0f * a);
        path.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    return path;
}

void GLAPIENTRY CountVertex(void*, void* user)
{
    ++*static_cast<int*>(user);
}
void GLAPIENTRY NoBegin(GLenum, void*) {}
void GLAPIENTRY NoEnd(void*) {}
void GLAPIENTRY NoEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY Combine(GLdouble[3], void* data[4], GLfloat[4], void** out, void*)
{
    *out = data[0];
}

// GLU's tessellation of one path alone, as the anchor of a rebuild.
void GLUTessellation(benchmark::State& state, const std::vector<Vector2f>& path)
{
    // Paused and resumed as the rebuild's measure is, so both carry the same overhead.
    std::vector<GLdouble> coordinates;
    for (const Vector2f& p : path)
        coordinates.insert(coordinates.end(), {p.x, p.y, 0.0});
    for (auto _ : state)
    {
        int vertices = 0;
        GLUtesselator* tess = gluNewTess();
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessNormal(tess, 0.0, 0.0, 1.0);
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&NoBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&CountVertex));
        gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&NoEnd));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&NoEdgeFlag));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Combine));
        gluTessBeginPolygon(tess, &vertices);
        gluTessBeginContour(tess);
        for (size_t i = 0; i < path.size(); ++i)
            gluTessVertex(tess, &coordinates[i * 3], &coordinates[i * 3]);
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        benchmark::DoNotOptimize(vertices);
        state.PauseTiming();
        state.ResumeTiming();
    }
}

// The rebuild of a collider of one path.
void PolygonRebuild(benchmark::State& state, const std::vector<Vector2f>& path)
{
    Physics2DScene scene;
    Vezod::GameObject& object = scene.MakeObject("outline", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& collider = scene.AddPolygon(object, {path});
    for (auto _ : state)
    {
        collider.RefreshPoly();
        benchmark::DoNotOptimize(collider.GetShapeCount());
        // The world pairs up moved proxies at its next step; rebuilding many
        // times between steps would measure the library's growing move buffer.
        state.PauseTiming();
        GetPhysicsWorld2D()->Step(0.0f, 1, 1);
        state.ResumeTiming();
    }
    state.counters["pieces"] = collider.GetShapeCount();
}

// A circle of radius 50 with state.range(0) points, 1 cm apart or more (the
// collider keeps every one).
std::vector<Vector2f> Circle(int points)
{
    std::vector<Vector2f> path;
    for (int k = 0; k < points; ++k)
    {
        const double a = 6.283185307179586 * k / points;
        path.push_back(Vector2f(float(50.0 * std::cos(a)), float(50.0 * std::sin(a))));
    }
    return path;
}

void BM_PolygonRebuild_Anchor_GLUTessellation(benchmark::State& state)
{
    GLUTessellation(state, WavyOutline());
}
BENCHMARK(BM_PolygonRebuild_Anchor_GLUTessellation)->Unit(benchmark::kMicrosecond);

void BM_PolygonRebuild_Physics2D(benchmark::State& state)
{
    PolygonRebuild(state, WavyOutline());
}
BENCHMARK(BM_PolygonRebuild_Physics2D)->Unit(benchmark::kMicrosecond);

// A finely sampled circle: one convex path, which the collider splits without
// GLU's sweep.
void BM_CircleRebuild_Anchor_GLUTessellation(benchmark::State& state)
{
    GLUTessellation(state, Circle(int(state.range(0))));
}
BENCHMARK(BM_CircleRebuild_Anchor_GLUTessellation)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

void BM_CircleRebuild_Physics2D(benchmark::State& state)
{
    PolygonRebuild(state, Circle(int(state.range(0))));
}
BENCHMARK(BM_CircleRebuild_Physics2D)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);
}  // namespace
