// Cloth beside its anchors in the same run: one frame of a 32 × 32 cloth fixed
// on one edge at 120 Hz (two iterations per 1/60 s frame) in our cloth scene
// against a btSoftBody patch with the same particles, edges and iterations;
// the skinning hand-off (set-up and read-back of 10,000 skinned vertices)
// against a memcpy of the same records.
#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kSide = 32;
constexpr float kSpacing = 0.05f;
// At 120 Hz this frame is two solver iterations, the number the soft body is given outright.
constexpr float kFrame = 1.0f / 60.0f;

void BM_Cloth_Anchor_BtSoftBody(benchmark::State& state)
{
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Soft bodies take gravity from this info record, not from the world's setting, so both are
    // filled in.
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = btVector3(0, -9.81f, 0);
    info.m_sparsesdf.Initialize();
    // 32 particles a side have 31 gaps between them, so the patch measures 1.55.
    const float size = (kSide - 1) * kSpacing;
    // Fixed on the far edge (corners 2 and 3 and the edge between them).
    btSoftBody* body = btSoftBodyHelpers::CreatePatch(info, btVector3(0, 0, 0), btVector3(size, 0, 0), btVector3(0, 0, size),
                                                      btVector3(size, 0, size), kSide, kSide, 4 + 8, true);
    // The corner flags pin just two particles; zero mass makes the whole last row, indices 992 to
    // 1023, immovable.
    for (int x = 0; x < kSide; ++x)
        body->setMass((kSide - 1) * kSide + x, 0.0f);
    body->m_cfg.piterations = 2;
    body->m_cfg.collisions = 0;
    world.addSoftBody(body);
    // With zero substeps allowed, Bullet takes one step of exactly the given length instead of
    // accumulating time towards a fixed step.
    for (auto _ : state)
        world.stepSimulation(kFrame, 0, kFrame);
    // The world does not own the body, so it has to be taken out before it is deleted here.
    world.removeSoftBody(body);
    delete body;
    state.counters["particles"] = kSide * kSide;
}

// The flag's mesh: a kSide × kSide grid, fixed on its far (last) row.
Mesh& FlagMesh(int side, float spacing)
{
    // The caller owns the mesh and destroys it. Vertices run row by row, vertex (x, z) at z * side
    // + x, and MakeCloth relies on that order to find the row it fixes.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            positions.push_back(Vector3f(x * spacing, 0.0f, z * spacing));
    std::vector<uint32_t> indices;
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x)
        {
            // On a 32-wide grid the first quad is a = 0, b = 1, c = 32, d = 33, giving triangles
            // (0, 32, 1) and (1, 32, 33). Their edges both turn about +y, the normal
            // SkinnedRecords writes.
            const uint32_t a = z * side + x, b = a + 1, c = a + side, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

Vezod::Cloth& MakeCloth(PhysicsScene& scene, Mesh& mesh, int side)
{
    Vezod::GameObject& object = scene.MakeObject("flag", Vector3f(0, 0, 0));
    std::string error;
    // The renderer gets its mesh before the cloth is added, since the coefficient count is read
    // from the cloth straight afterwards.
    static_cast<SkinnedMeshRenderer*>(AddComponent(object, "SkinnedMeshRenderer", &error))->SetMesh(&mesh);
    Vezod::Cloth& cloth = *static_cast<Vezod::Cloth*>(AddComponent(object, "Cloth", &error));
    std::vector<ClothConstrainCoefficients> coefficients(cloth.GetCoefficients().size());
    // The row is fixed only if there is one coefficient per grid vertex. With any other count the
    // loop does nothing, which keeps the index inside the vector but leaves the cloth unpinned.
    for (int x = 0; x < side && side * side == static_cast<int>(coefficients.size()); ++x)
        coefficients[(side - 1) * side + x].maxDistance = 0.0f;
    cloth.SetCoefficients(coefficients.data());
    cloth.Create();
    cloth.SetSolverFrequency(120);
    // Leaves only the real particles, to match the soft body, which has one per grid point.
    cloth.SetUseVirtualParticles(false);
    cloth.SetEnabledFading(true, 0.0f);
    cloth.LateUpdate();
    return cloth;
}

// The records the renderer hands over: position and normal, stride 24.
std::vector<float> SkinnedRecords(const Mesh& mesh)
{
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    std::vector<float> records;
    // Six floats make the 24-byte record; the grid is flat, so a constant up normal fits each
    // vertex.
    for (const Vector3f& p : positions)
        records.insert(records.end(), {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f});
    return records;
}

void BM_Cloth_OurClothScene(benchmark::State& state)
{
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    PhysicsScene scene;
    Mesh& mesh = FlagMesh(kSide, kSpacing);
    Vezod::Cloth& cloth = MakeCloth(scene, mesh, kSide);
    std::vector<float> records = SkinnedRecords(mesh);
    // Handed over once, outside the timing, because the skinned pose never changes here; only
    // positions are passed.
    cloth.SetUpSkinnedBuffers(records.data(), nullptr, nullptr, 24);
    for (auto _ : state)
    {
        physx::PxScene* clothScene = GetClothingScene();
        clothScene->simulate(kFrame);
        // Blocks until the step is finished, so the whole solve is timed and the scene is ready
        // for the next simulate call.
        clothScene->fetchResults(true);
    }
    state.counters["particles"] = cloth.GetParticleCount();
    // Reports the iterations the solver really ran, to be compared with the soft body's two.
    state.counters["iterations"] = cloth.GetPxCloth()->getLastIterationCount();
    // The counters above are read first, as the cloth goes with its object. The mesh is destroyed
    // last, after the renderer that uses it.
    scene.Destroy(cloth.GetGameObject());
    SkinnedClothUpdate();
    DestroySingleObject(&mesh);
    SetIsWorldPlaying(wasPlaying);
}

// 100 × 100 vertices: the hand-off of 10,000 skinned records.
constexpr int kHandOffSide = 100;

void BM_HandOff_Anchor_Memcpy(benchmark::State& state)
{
    // Holds 10,000 records of six floats, 240,000 bytes per copy. The second vector takes its size
    // from the first, so their order in this declaration matters.
    std::vector<float> from(static_cast<size_t>(kHandOffSide) * kHandOffSide * 6, 1.0f), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = kHandOffSide * kHandOffSide;
}

void BM_HandOff_SetUpAndReadBack(benchmark::State& state)
{
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    PhysicsScene scene;
    Mesh& mesh = FlagMesh(kHandOffSide, 0.01f);
    Vezod::Cloth& cloth = MakeCloth(scene, mesh, kHandOffSide);
    std::vector<float> records = SkinnedRecords(mesh);
    // One hand-off runs before timing, so any first-call work stays out of the loop. The normals
    // start three floats into each record and share its stride.
    cloth.SetUpSkinnedBuffers(records.data(), records.data() + 3, nullptr, 24);
    for (auto _ : state)
    {
        // No simulation runs between the two calls, so the loop measures the hand-off without
        // solver time.
        cloth.SetUpSkinnedBuffers(records.data(), records.data() + 3, nullptr, 24);
        cloth.ReadBackSkinnedBuffers();
    }
    state.counters["vertices"] = cloth.GetMeshVertexCount();
    scene.Destroy(cloth.GetGameObject());
    SkinnedClothUpdate();
    DestroySingleObject(&mesh);
    // Puts back the saved state rather than a fixed value, so later benchmarks see the play mode
    // they would have had.
    SetIsWorldPlaying(wasPlaying);
}
}  // namespace

BENCHMARK(BM_Cloth_Anchor_BtSoftBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cloth_OurClothScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOff_Anchor_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOff_SetUpAndReadBack)->Unit(benchmark::kMicrosecond);
