// Scene queries beside their anchors in the same run, on 1,000 mixed static
// shapes (boxes, spheres, capsules) placed the same way in our scene and in a
// plain Bullet collision world:
// - 10,000 closest-hit rays against btCollisionWorld::rayTest;
// - 10,000 sphere overlaps (all colliders) against contactTest;
// - 10,000 capsule sweeps (closest hit) against convexSweepTest;
// - one BatchIntersect of 10,000 short segments against 10,000 single rays
//   through the raycast interface;
// - one character controller move against one capsule sweep;
// - cooking a grid mesh of 10,000 triangles into a triangle mesh against
//   building a btBvhTriangleMeshShape over the same triangles.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
// Builds one set of random shapes in both the engine's scene and a Bullet collision world, then
// runs the same stored queries through each. Worlds(), Walker() and TheGrid() create their data on
// the first call and keep it for the whole process, and the benchmarks ask for it before their
// timing loops. Each iteration repeats a whole batch of queries, except the controller pair, which
// does one move or sweep, and the cooking pair, which builds one mesh. The controller's floor and
// body are added to the shared scene, far away from the random shapes.
constexpr int kShapes = 1000;
constexpr int kQueries = 10000;

struct Lcg
{
    // A fixed seed, so shapes and queries come out the same on every run and timings can be
    // compared.
    uint32_t state = 2024;
    float Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low 8 bits are
        // dropped and the other 24 fit a float exactly, so the result lies in [0, 1): the largest
        // is (2^24 - 1) / 2^24, never 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

// The same shapes in both worlds, and the same queries for both.
struct QueryWorlds
{
    PhysicsScene scene;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    // Declared after the dispatcher, broadphase and configuration it points to, so it is destroyed
    // before them.
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<Vector3f> origins, directions;

    QueryWorlds()
    {
        Lcg random;
        for (int i = 0; i < kShapes; ++i)
        {
            // Drawn once and given to both worlds. Each coordinate falls in [-30, 30), and the
            // size below in [0.5, 2.5).
            const Vector3f position(random.Next() * 60.0f - 30.0f, random.Next() * 60.0f - 30.0f, random.Next() * 60.0f - 30.0f);
            const float size = 0.5f + random.Next() * 2.0f;
            Vezod::GameObject& object = scene.MakeObject("shape", position);
            btCollisionShape* shape = nullptr;
            switch (i % 3)
            {
                case 0:
                    scene.AddBoxCollider(object, Vector3f(size, size, size));
                    // Bullet takes half extents where the collider takes the full size: a size of
                    // 2 becomes 1 on each side of the centre.
                    shape = new btBoxShape(btVector3(size * 0.5f, size * 0.5f, size * 0.5f));
                    break;
                case 1:
                    scene.AddSphereCollider(object, size * 0.5f);
                    shape = new btSphereShape(size * 0.5f);
                    break;
                default:
                    scene.AddCapsuleCollider(object, size * 0.25f, size * 2.0f, 0);
                    // Bullet's capsule height is the distance between the two cap centres, without
                    // the caps. For size 2 the radius is 0.5 and the height 3, so the whole length
                    // is 3 + 2 * 0.5 = 4, the height given to the collider. Both capsules lie
                    // along x.
                    shape = new btCapsuleShapeX(size * 0.25f, size * 1.5f);
                    break;
            }
            // The vector owns the shape; the collision object keeps only a raw pointer to it, so
            // the shape has to outlive the object's use in the world.
            shapes.emplace_back(shape);
            objects.emplace_back(new btCollisionObject());
            objects.back()->setCollisionShape(shape);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
        for (int i = 0; i < kQueries; ++i)
        {
            origins.push_back(Vector3f(random.Next() * 60.0f - 30.0f, random.Next() * 60.0f - 30.0f, random.Next() * 60.0f - 30.0f));
            Vector3f d(random.Next() - 0.5f, random.Next() - 0.5f, random.Next() - 0.5f);
            // Unit length, so multiplying by a distance gives the end point Bullet needs, and the
            // manager can take the same direction with a separate length.
            directions.push_back(d / Magnitude(d));
        }
    }
    // Objects leave the world before the vectors free them; otherwise the world, destroyed later
    // than both vectors, would still hold pointers to freed objects.
    ~QueryWorlds()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
};

QueryWorlds& Worlds()
{
    // Shared by the benchmarks of this file, so the 1,000 shapes are built once and stay in place
    // between runs.
    static QueryWorlds* worlds = new QueryWorlds();
    return *worlds;
}

btVector3 Bt(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
// The distance of both rays and sweeps. With origins inside [-30, 30) no query gets much past 50
// on an axis, so none reaches the walker's floor, which starts at 90.
constexpr float kRayLength = 20.0f;

void BM_Rays_Anchor_BulletRayTest(benchmark::State& state)
{
    QueryWorlds& w = Worlds();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            // The end points are converted inside the timed loop, so this small cost counts
            // towards the anchor.
            const btVector3 from = Bt(w.origins[i]), to = Bt(w.origins[i] + w.directions[i] * kRayLength);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            w.world.rayTest(from, to, result);
            hits += result.hasHit();
        }
        benchmark::DoNotOptimize(hits);
        // Assigned, not added up: the queries are the same in each iteration, so the counter shows
        // the hits of one batch. Comparing it with the other side shows whether both found about
        // the same.
        state.counters["hits"] = hits;
    }
}

void BM_Rays_Raycast(benchmark::State& state)
{
    QueryWorlds& w = Worlds();
    PhysicsManager& manager = w.scene.Manager();
    for (auto _ : state)
    {
        int hits = 0;
        // One result reused for the whole batch; only the return value is counted.
        RaycastHit hit;
        for (int i = 0; i < kQueries; ++i)
            hits += manager.Raycast(Ray(w.origins[i], w.directions[i]), kRayLength, hit, -1, 0);
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}

// Bullet calls this for each contact point, not for each touching object, so one pair can raise
// the count more than once. That is why the anchor reports "contacts" and the engine's side
// "colliders": the two numbers need not match.
struct CountContacts : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override
    {
        ++count;
        return 0;
    }
    int count = 0;
};

void BM_Overlaps_Anchor_BulletContactTest(benchmark::State& state)
{
    QueryWorlds& w = Worlds();
    btSphereShape sphere(1.0f);
    // The probe is never added to the world; contactTest takes it as an argument, so a single
    // object can be moved from origin to origin.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(w.origins[i])));
            CountContacts result;
            w.world.contactTest(&probe, result);
            hits += result.count;
        }
        benchmark::DoNotOptimize(hits);
        state.counters["contacts"] = hits;
    }
}

void BM_Overlaps_OverlapSphere(benchmark::State& state)
{
    QueryWorlds& w = Worlds();
    PhysicsManager& manager = w.scene.Manager();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kQueries; ++i)
            hits += static_cast<int>(manager.OverlapSphere(w.origins[i], 1.0f, -1, 0).size());
        benchmark::DoNotOptimize(hits);
        state.counters["colliders"] = hits;
    }
}

void BM_Sweeps_Anchor_BulletConvexSweepTest(benchmark::State& state)
{
    QueryWorlds& w = Worlds();
    // Radius 0.4 and 1.0 between the cap centres, 1.8 in all, along x: the same capsule the
    // engine's sweep describes by two points half a unit either side of the origin.
    btCapsuleShapeX capsule(0.4f, 1.0f);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            const btVector3 from = Bt(w.origins[i]), to = Bt(w.origins[i] + w.directions[i] * kRayLength);
            btCollisionWorld::ClosestConvexResultCallback result(from, to);
            // Both transforms have the identity rotation, so the capsule only slides and does not
            // turn.
            w.world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    result);
            hits += result.hasHit();
        }
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}

void BM_Sweeps_CapsuleCast(benchmark::State& state)
{
    QueryWorlds& w = Worlds();
    PhysicsManager& manager = w.scene.Manager();
    for (auto _ : state)
    {
        int hits = 0;
        RaycastHit hit;
        for (int i = 0; i < kQueries; ++i)
        {
            // The cap centres, not the tips: the radius of 0.4 extends beyond them.
            const Vector3f p1 = w.origins[i] - Vector3f(0.5f, 0, 0), p2 = w.origins[i] + Vector3f(0.5f, 0, 0);
            hits += manager.CapsuleCast(p1, p2, 0.4f, w.directions[i], kRayLength, hit, -1, 0);
        }
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}

// Short segments in one corner of the scene, as a particle system's moves.
dynamic_array<BatchedRaycast> Segments()
{
    QueryWorlds& w = Worlds();
    dynamic_array<BatchedRaycast> rays;
    for (int i = 0; i < kQueries; ++i)
    {
        // Shrinks the origins from [-30, 30) to [-6, 6) and moves them to [4, 16) on each axis: an
        // origin of -30 gives 4, one of 20 gives 14. Adding the unit direction makes every segment
        // about 1 long.
        const Vector3f from = w.origins[i] * 0.2f + Vector3f(10, 10, 10);
        rays.push_back(BatchedRaycast{static_cast<uint32_t>(i), from, from + w.directions[i]});
    }
    return rays;
}

void BM_Batch_Anchor_SingleRaycasts(benchmark::State& state)
{
    // The raycast interface is given no scene, so the shared one has to exist before it is used.
    Worlds();
    const dynamic_array<BatchedRaycast> rays = Segments();
    IRaycast* raycast = GetRaycastInterface();
    for (auto _ : state)
    {
        int hits = 0;
        RaycastHit hit;
        for (const BatchedRaycast& ray : rays)
        {
            // Direction and length are worked out from the end points for each ray inside the
            // timing, as a caller holding only segments would have to do.
            const Vector3f d = ray.to - ray.from;
            hits += raycast->Raycast(Ray(ray.from, d / Magnitude(d)), Magnitude(d), -1, 0, hit);
        }
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}

void BM_Batch_BatchIntersect(benchmark::State& state)
{
    Worlds();
    const dynamic_array<BatchedRaycast> rays = Segments();
    dynamic_array<BatchedRaycastResult> results;
    // One slot per ray, allocated before the timing and reused by each iteration, so the loop
    // measures the queries and not the growth of the array.
    results.resize_initialized(rays.size(), BatchedRaycastResult());
    IRaycast* raycast = GetRaycastInterface();
    for (auto _ : state)
    {
        const uint32_t hits = raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, false, 0);
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}

// A controller on a floor, walking back and forth in an empty corner.
CharacterController& Walker()
{
    // Set on the first call; later calls return the same controller, so the floor and walker are
    // not added twice.
    static CharacterController* controller = nullptr;
    if (controller != nullptr)
        return *controller;
    QueryWorlds& w = Worlds();
    Vezod::GameObject& floor = w.scene.MakeObject("floor", Vector3f(100, -0.5f, 100));
    // Spans 90 to 110 in x and z with its top face at y = 0, out of reach of the random shapes and
    // queries.
    w.scene.AddBoxCollider(floor, Vector3f(20, 1, 20));
    Vezod::GameObject& object = w.scene.MakeObject("walker", Vector3f(100, 1.1f, 100));
    std::string error;
    controller = static_cast<CharacterController*>(AddComponent(object, "CharacterController", &error));
    controller->SetRadius(0.3f);
    return *controller;
}

void BM_Controller_Anchor_CapsuleSweep(benchmark::State& state)
{
    // Called for its effect: the floor and walker are in the scene whichever of the two controller
    // benchmarks runs first.
    Walker();
    PhysicsManager& manager = Worlds().scene.Manager();
    float sign = 1.0f;
    for (auto _ : state)
    {
        RaycastHit hit;
        // Cap centres at 0.4 and 1.8 with radius 0.3 cover y from 0.1 to 2.1. The middle is 1.1,
        // the height the walker is placed at, and the radius is the walker's too.
        benchmark::DoNotOptimize(
            manager.CapsuleCast(Vector3f(100, 0.4f, 100), Vector3f(100, 1.8f, 100), 0.3f, Vector3f(sign, 0, 0), 0.1f, hit, -1, 0));
        sign = -sign;
    }
}

void BM_Controller_Move(benchmark::State& state)
{
    CharacterController& controller = Walker();
    float sign = 1.0f;
    for (auto _ : state)
    {
        // The sideways step changes sign each time, so two moves cancel out. With a constant sign,
        // steps of 0.1 would bring the walker to the floor's edge, 10 units away, after about 100
        // moves. The small downward part keeps pressing it towards the floor.
        benchmark::DoNotOptimize(controller.Move(Vector3f(0.1f * sign, -0.01f, 0)));
        sign = -sign;
    }
}
// A 71 x 71 grid of quads: 10,082 triangles.
struct Grid
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    Mesh* mesh = nullptr;
    Grid()
    {
        // Sets up the shared physics scene before the mesh object is made.
        Worlds();
        // Vertices per side, one more than the quads: 72 * 72 = 5,184 vertices and 71 * 71 * 2 =
        // 10,082 triangles. Indices are 16 bits wide, so a side may not exceed 256.
        constexpr int kSide = 72;
        // Rows of x inside z, so vertex (x, z) has index z * kSide + x; the index loop below
        // depends on this order.
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                vertices.push_back(Vector3f(static_cast<float>(x), std::sin(x * 0.3f) * std::cos(z * 0.2f), static_cast<float>(z)));
        for (int z = 0; z + 1 < kSide; ++z)
            for (int x = 0; x + 1 < kSide; ++x)
            {
                // The quad's corners: a and b on this row, c and d on the next. For x = 2, z = 1
                // they are 74, 75, 146 and 147, giving triangles (74, 146, 75) and (75, 146, 147).
                // Both wind the same way, so their cross products point towards +y.
                const uint16_t a = static_cast<uint16_t>(z * kSide + x), b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + kSide),
                               d = static_cast<uint16_t>(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    }
};

Grid& TheGrid()
{
    static Grid* grid = new Grid();
    return *grid;
}

void BM_Cooking_Anchor_BvhTriangleMeshShape(benchmark::State& state)
{
    Grid& grid = TheGrid();
    for (auto _ : state)
    {
        // The constructor accepts only int indices, so it gets none, and the part it creates is
        // then pointed at the 16-bit ones. Nothing is copied: the grid's vectors must stay
        // unchanged while the shape is in use.
        btTriangleIndexVertexArray array(static_cast<int>(grid.indices.size() / 3), nullptr, 0, static_cast<int>(grid.vertices.size()),
                                         reinterpret_cast<btScalar*>(grid.vertices.data()), sizeof(Vector3f));
        btIndexedMesh& part = array.getIndexedMeshArray()[0];
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(grid.indices.data());
        // The step from one triangle to the next: three 2-byte indices, 6 bytes.
        part.m_triangleIndexStride = 3 * sizeof(uint16_t);
        part.m_indexType = PHY_SHORT;
        // The tree is built in this constructor, which is the work being timed. The shape refers
        // to the array, so it is declared after it and destroyed first.
        btBvhTriangleMeshShape shape(&array, true);
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
    }
    state.counters["triangles"] = static_cast<double>(grid.indices.size() / 3);
}

void BM_Cooking_CreatePxMeshFromVezodMesh(benchmark::State& state)
{
    Grid& grid = TheGrid();
    for (auto _ : state)
    {
        physx::PxTriangleMesh* mesh = static_cast<physx::PxTriangleMesh*>(CreatePxMeshFromVezodMesh(grid.mesh, false, Matrix4x4f::identity, 0));
        benchmark::DoNotOptimize(mesh);
        // Released in each iteration, or the cooked meshes would pile up over the run. The release
        // is part of the timing, as the shape's destruction is in the anchor. A null result means
        // cooking gave no mesh.
        if (mesh != nullptr)
            mesh->release();
    }
    state.counters["triangles"] = static_cast<double>(grid.indices.size() / 3);
}
}  // namespace

BENCHMARK(BM_Rays_Anchor_BulletRayTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rays_Raycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlaps_Anchor_BulletContactTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlaps_OverlapSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweeps_Anchor_BulletConvexSweepTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweeps_CapsuleCast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Batch_Anchor_SingleRaycasts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Batch_BatchIntersect)->Unit(benchmark::kMillisecond);
// Microseconds here, because an iteration is a single sweep or move and not a batch of 10,000.
BENCHMARK(BM_Controller_Anchor_CapsuleSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Controller_Move)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cooking_Anchor_BvhTriangleMeshShape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cooking_CreatePxMeshFromVezodMesh)->Unit(benchmark::kMillisecond);
