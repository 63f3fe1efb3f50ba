// The cloth component on a skinned mesh renderer: welding, the setters'
// checks, the shared random generator, the collision shapes from colliders,
// fading, and the exchange of skinned buffers (driven here with buffers of
// the test's own, as the renderer's cloth pass hands them over).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A flag of n × n vertices, spacing s, hanging in the x-y plane from its top row.
Mesh& MakeFlagMesh(int n, float s)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            positions.push_back(Vector3f(x * s, -y * s, 0.0f));
    std::vector<uint32_t> indices;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

// The 24 vertices of a unit cube (four per face) on its 8 corners, with one
// degenerate triangle added.
Mesh& MakeCubeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& face : faces)
    {
        const uint32_t base = static_cast<uint32_t>(positions.size());
        for (int corner : face)
            positions.push_back(Vector3f(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f));
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    indices.insert(indices.end(), {0, 0, 1});
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

struct Flag
{
    Vezod::GameObject* object = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    Vezod::Cloth* cloth = nullptr;
};

Flag MakeClothObject(PhysicsScene& scene, Mesh& mesh, const Vector3f& position = Vector3f(0, 5, 0))
{
    Flag flag;
    flag.object = &scene.MakeObject("flag", position);
    std::string error;
    flag.renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*flag.object, "SkinnedMeshRenderer", &error));
    flag.renderer->SetMesh(&mesh);
    flag.cloth = static_cast<Vezod::Cloth*>(AddComponent(*flag.object, "Cloth", &error));
    return flag;
}

// The renderer's interleaved skinned records: position then normal, stride 24.
struct SkinnedBuffer
{
    std::vector<float> data;
    explicit SkinnedBuffer(const Mesh& mesh)
    {
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.ExtractVertexArray(positions.data());
        for (const Vector3f& p : positions)
            data.insert(data.end(), {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f});
    }
    void* positions() { return data.data(); }
    void* normals() { return data.data() + 3; }
    Vector3f At(size_t i) const { return Vector3f(data[6 * i], data[6 * i + 1], data[6 * i + 2]); }
};

void StepClothScene(float dt)
{
    physx::PxScene* scene = GetClothingScene();
    scene->simulate(dt);
    scene->fetchResults(true);
}

class ClothComponent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override { SetIsWorldPlaying(m_WasPlaying); }
    bool m_WasPlaying = false;
};
}  // namespace

TEST(ClothRandom, TheFirstDrawsOfTheSeededGenerator)
{
    Vezod::Cloth::ResetRandom();
    EXPECT_EQ(0xDBFFF5AAu, Vezod::Cloth::DrawRandom());
    EXPECT_EQ(0x8BE31B0Au, Vezod::Cloth::DrawRandom());
    EXPECT_EQ(0xACD72A7Au, Vezod::Cloth::DrawRandom());
    Vezod::Cloth::ResetRandom();
}

TEST_F(ClothComponent, ACubeOf24VerticesWeldsInto8ParticlesWithoutItsDegenerateTriangle)
{
    PhysicsScene scene;
    Mesh& cube = MakeCubeMesh();
    Flag flag = MakeClothObject(scene, cube);
    ASSERT_NE(nullptr, flag.cloth->GetPxCloth());
    EXPECT_EQ(8u, flag.cloth->GetParticleCount());
    EXPECT_EQ(24u, flag.cloth->GetMeshVertexCount());
    ASSERT_EQ(24u, flag.cloth->GetVertexRemap().size());
    // The first face's four vertices are corners 0, 1, 3, 2: particles 0 to 3.
    EXPECT_EQ(0, flag.cloth->GetVertexRemap()[0]);
    EXPECT_EQ(2, flag.cloth->GetVertexRemap()[2]);
    EXPECT_EQ(36u, flag.cloth->GetTriangles().size());
    EXPECT_EQ(flag.renderer->GetCloth(), flag.cloth);
    EXPECT_EQ(8u, flag.cloth->GetCoefficients().size());
    EXPECT_EQ(12u, flag.cloth->GetPxCloth()->getNbVirtualParticles());
    scene.Destroy(*flag.object);
}

TEST_F(ClothComponent, CreationFailuresAndTheSettersChecks)
{
    PhysicsScene scene;
    {
        LogCapture capture;
        Vezod::GameObject& bare = scene.MakeObject("bare", Vector3f(0, 0, 0));
        std::string error;
        Vezod::Cloth* lonely = static_cast<Vezod::Cloth*>(Object::Produce(kClothClassID, 0, kMemBaseObject, kCreateObjectDefault));
        lonely->Reset();
        Vezod::GameObject::AddComponentInternal(bare, *lonely);
        lonely->Create();
        EXPECT_TRUE(capture.Contains("Cannot initialize Cloth: Missing SkinnedMeshRenderer component"));
        EXPECT_EQ(nullptr, lonely->GetPxCloth());
    }
    Mesh& mesh = MakeFlagMesh(4, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    ASSERT_NE(nullptr, flag.cloth->GetPxCloth());
    {
        // Every particle fixed: a plain log message and no cloth.
        std::vector<ClothConstrainCoefficients> fixed(16);
        for (ClothConstrainCoefficients& c : fixed)
            c.maxDistance = 0.0f;
        flag.cloth->SetCoefficients(fixed.data());
        LogCapture capture;
        flag.cloth->Create();
        EXPECT_TRUE(capture.Contains("All cloth particles are fixed so the Cloth component is not initialized"));
        EXPECT_TRUE(capture.Errors().empty());
        EXPECT_EQ(nullptr, flag.cloth->GetPxCloth());
        // One free particle: a cloth with fixed particles, so tethers act.
        fixed[5].maxDistance = 1.0f;
        flag.cloth->SetCoefficients(fixed.data());
        flag.cloth->Create();
        ASSERT_NE(nullptr, flag.cloth->GetPxCloth());
        EXPECT_TRUE(flag.cloth->HasFixedParticles());
        EXPECT_EQ(1.0f, flag.cloth->GetPxCloth()->getTetherConfig().stiffness);
    }
    struct Check
    {
        const char* name;
        void (*set)(Vezod::Cloth&);
        float (*get)(const Vezod::Cloth&);
        float stored;
        const char* message;
    };
    const Check checks[] = {
        {"stretch 1.5", [](Vezod::Cloth& c) { c.SetStretchingStiffness(1.5f); }, [](const Vezod::Cloth& c) { return c.GetStretchingStiffness(); }, 1.0f,
         "value must be smaller than or equal to 1"},
        {"stretch 0", [](Vezod::Cloth& c) { c.SetStretchingStiffness(0.0f); }, [](const Vezod::Cloth& c) { return c.GetStretchingStiffness(); }, 0.0f,
         "value must be greater than 0"},
        {"bending -1", [](Vezod::Cloth& c) { c.SetBendingStiffness(-1.0f); }, [](const Vezod::Cloth& c) { return c.GetBendingStiffness(); }, 0.0f,
         "value must be greater than or equal to 0"},
        {"damping 2", [](Vezod::Cloth& c) { c.SetDamping(2.0f); }, [](const Vezod::Cloth& c) { return c.GetDamping(); }, 1.0f,
         "value must be smaller than or equal to 1"},
        {"frequency 0", [](Vezod::Cloth& c) { c.SetSolverFrequency(0); }, [](const Vezod::Cloth& c) { return static_cast<float>(c.GetSolverFrequency()); },
         1.0f, "value must be greater than or equal to 1"},
        {"sleep -1", [](Vezod::Cloth& c) { c.SetSleepThreshold(-1.0f); }, [](const Vezod::Cloth& c) { return c.GetSleepThreshold(); }, 0.0f,
         "value must be greater than or equal to 0"},
    };
    for (const Check& check : checks)
    {
        LogCapture capture;
        check.set(*flag.cloth);
        EXPECT_EQ(check.stored, check.get(*flag.cloth)) << check.name;
        EXPECT_TRUE(capture.Contains(check.message)) << check.name;
    }
    EXPECT_EQ(0.0f, flag.cloth->GetPxCloth()->getStretchConfig(physx::PxClothFabricPhaseType::eVERTICAL).stiffness);
    EXPECT_EQ(1.0f, flag.cloth->GetPxCloth()->getSolverFrequency());
    // A huge stored frequency is capped per step by the kit.
    flag.cloth->SetSolverFrequency(0xFFFFFFFFu);
    StepClothScene(0.02f);
    EXPECT_EQ(1000u, flag.cloth->GetPxCloth()->getLastIterationCount());
    scene.Destroy(*flag.object);
}

TEST_F(ClothComponent, SphereAndCapsuleCollidersBecomeSpheresAndCapsules)
{
    PhysicsScene scene;
    Mesh& mesh = MakeFlagMesh(4, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    SphereCollider& a = scene.AddSphereCollider(scene.MakeObject("a", Vector3f(0, 4, 1)), 0.25f);
    SphereCollider& b = scene.AddSphereCollider(scene.MakeObject("b", Vector3f(1, 4, 1)), 0.5f);
    CapsuleCollider& capsule = scene.AddCapsuleCollider(scene.MakeObject("c", Vector3f(0, 3, 0)), 0.2f, 1.0f, 0);
    ClothSphereColliderPair pairs[3];
    pairs[0].first = &a;
    pairs[1].first = &a;
    pairs[1].second = &b;
    pairs[2].first = &b;
    pairs[2].second = &b;
    flag.cloth->GetSphereColliders().assign(pairs, pairs + 3);
    flag.cloth->SetupColliders();
    ASSERT_EQ(2u, flag.cloth->GetCollisionSpheres().size());
    EXPECT_EQ(1u, flag.cloth->GetPxCloth()->getNbCollisionCapsules());
    // In the root bone's unscaled frame: a sits 1 below and 1 in front of the flag.
    EXPECT_NEAR(-1.0f, flag.cloth->GetCollisionSpheres()[0].y, 1e-5f);
    EXPECT_NEAR(1.0f, flag.cloth->GetCollisionSpheres()[0].z, 1e-5f);
    EXPECT_NEAR(0.5f, flag.cloth->GetCollisionSpheres()[1].w, 1e-6f);
    flag.cloth->GetCapsuleColliders().push_back(PPtr<CapsuleCollider>(&capsule));
    flag.cloth->SetupColliders();
    ASSERT_EQ(4u, flag.cloth->GetCollisionSpheres().size());
    EXPECT_EQ(2u, flag.cloth->GetPxCloth()->getNbCollisionCapsules());
    // The capsule's two end spheres lie along its x axis, half the cylinder apart.
    EXPECT_NEAR(0.3f, flag.cloth->GetCollisionSpheres()[2].x, 1e-5f);
    EXPECT_NEAR(-0.3f, flag.cloth->GetCollisionSpheres()[3].x, 1e-5f);

    // A destroyed sphere collider: the next set-up of the buffers repeats the
    // collider set-up, so no capsule names a sphere that is gone.
    scene.Destroy(b.GetGameObject());
    SkinnedBuffer buffer(mesh);
    flag.cloth->SetUpSkinnedBuffers(buffer.positions(), buffer.normals(), nullptr, 24);
    EXPECT_EQ(3u, flag.cloth->GetCollisionSpheres().size());
    EXPECT_EQ(1u, flag.cloth->GetPxCloth()->getNbCollisionCapsules());
    scene.Destroy(*flag.object);
}

// A flag fixed on its top edge: the skinned buffer is taken on, the cloth
// falls and swings below its fixed row, and the read-back writes it back.
TEST_F(ClothComponent, AFlagFixedOnOneEdgeHangsAndIsReadBack)
{
    PhysicsScene scene;
    const int n = 6;
    Mesh& mesh = MakeFlagMesh(n, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    std::vector<ClothConstrainCoefficients> coefficients(n * n);
    for (int x = 0; x < n; ++x)
        coefficients[x].maxDistance = 0.0f;
    flag.cloth->SetCoefficients(coefficients.data());
    flag.cloth->Create();
    ASSERT_NE(nullptr, flag.cloth->GetPxCloth());
    // The flag is turned to lie flat first: it then falls about its top edge.
    SkinnedBuffer buffer(mesh);
    for (int i = 0; i < n * n; ++i)
    {
        const float y = buffer.data[6 * i + 1];
        buffer.data[6 * i + 1] = 0.0f;
        buffer.data[6 * i + 2] = -y;
    }
    // Faded in at once: the output is the simulation alone.
    flag.cloth->SetEnabledFading(true, 0.0f);
    flag.cloth->LateUpdate();
    EXPECT_EQ(1.0f, flag.cloth->GetCurrentFade());
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 120; ++frame)
    {
        flag.cloth->SetUpSkinnedBuffers(buffer.positions(), buffer.normals(), nullptr, 24);
        StepClothScene(dt);
        flag.cloth->ReadBackSkinnedBuffers();
    }
    // The fixed row stays where the skinning put it; the free rows hang below.
    EXPECT_EQ(0.0f, buffer.At(2).y);
    float lowest = 0.0f;
    for (int i = 0; i < n * n; ++i)
        lowest = std::min(lowest, buffer.At(i).y);
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(lowest, -0.55f);
    // The bounds follow the particles, in the world (the flag stands at y = 5).
    EXPECT_NEAR(5.0f + lowest / 2.0f, flag.cloth->GetWorldBoundsCenter().y, 0.05f);
    // The particle normals were written into the records.
    const Vector3f normal(buffer.data[3], buffer.data[4], buffer.data[5]);
    EXPECT_NEAR(1.0f, Magnitude(normal), 1e-4f);
    scene.Destroy(*flag.object);
}

// While the world is not playing every set-up teleports onto the skinned
// positions, so the read-back returns them unchanged.
TEST_F(ClothComponent, NotPlayingShowsTheSkinnedMesh)
{
    PhysicsScene scene;
    Mesh& mesh = MakeFlagMesh(4, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    SetIsWorldPlaying(false);
    SkinnedBuffer buffer(mesh);
    const std::vector<float> before = buffer.data;
    flag.cloth->SetUpSkinnedBuffers(buffer.positions(), buffer.normals(), nullptr, 24);
    StepClothScene(0.02f);
    flag.cloth->ReadBackSkinnedBuffers();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(before[6 * i + 1], buffer.At(i).y, 1e-6f) << i;
    SetIsWorldPlaying(true);
    scene.Destroy(*flag.object);
}

TEST_F(ClothComponent, FadingOutDisablesTheComponentAtZero)
{
    PhysicsScene scene;
    Mesh& mesh = MakeFlagMesh(3, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    flag.cloth->SetEnabled(false);
    EXPECT_EQ(1, flag.cloth->GetSuspendCount());
    EXPECT_TRUE(flag.cloth->GetPxCloth()->isSleeping());
    flag.cloth->SetEnabled(true);
    EXPECT_FALSE(flag.cloth->GetPxCloth()->isSleeping());
    EXPECT_EQ(0.0f, flag.cloth->GetCurrentFade());
    // A fade-in over 0.1 s at 50 frames per second: 0.2 per frame.
    scene.RunFrame();
    flag.cloth->LateUpdate();
    EXPECT_NEAR(0.2f, flag.cloth->GetCurrentFade(), 1e-5f);
    for (int i = 0; i < 5; ++i)
    {
        scene.RunFrame();
        flag.cloth->LateUpdate();
    }
    EXPECT_EQ(1.0f, flag.cloth->GetCurrentFade());
    // Out over 2 s: down by dt / 2 each frame.
    flag.cloth->SetEnabledFading(false, 2.0f);
    scene.RunFrame();
    flag.cloth->LateUpdate();
    EXPECT_NEAR(0.99f, flag.cloth->GetCurrentFade(), 1e-5f);
    EXPECT_TRUE(flag.cloth->GetEnabled());
    // Out at once: disabled at the next late update.
    flag.cloth->SetEnabledFading(false, 0.0f);
    scene.RunFrame();
    flag.cloth->LateUpdate();
    EXPECT_EQ(0.0f, flag.cloth->GetCurrentFade());
    EXPECT_FALSE(flag.cloth->GetEnabled());
    EXPECT_EQ(nullptr, flag.renderer->GetCloth());
    scene.Destroy(*flag.object);
}

// The last cloth gone, the frame step releases the cloth scene.
TEST_F(ClothComponent, TheClothSceneGoesWithTheLastCloth)
{
    PhysicsScene scene;
    Mesh& mesh = MakeFlagMesh(3, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    ASSERT_NE(nullptr, gClothingScene);
    scene.Destroy(*flag.object);
    SkinnedClothUpdate();
    EXPECT_EQ(nullptr, gClothingScene);
}

// A new mesh with another vertex count re-creates the cloth at the next set-up,
// before its buffers are used, and the old coefficients are dropped.
TEST_F(ClothComponent, ANewMeshRebuildsTheClothAtTheNextSetUp)
{
    PhysicsScene scene;
    Mesh& small = MakeFlagMesh(3, 0.1f);
    Mesh& large = MakeFlagMesh(5, 0.1f);
    Flag flag = MakeClothObject(scene, small);
    ASSERT_EQ(9u, flag.cloth->GetParticleCount());
    std::vector<ClothConstrainCoefficients> coefficients(9);
    coefficients[0].maxDistance = 0.0f;
    flag.cloth->SetCoefficients(coefficients.data());
    flag.renderer->SetMesh(&large);
    SkinnedBuffer buffer(large);
    flag.cloth->SetUpSkinnedBuffers(buffer.positions(), buffer.normals(), nullptr, 24);
    EXPECT_EQ(25u, flag.cloth->GetParticleCount());
    ASSERT_EQ(25u, flag.cloth->GetCoefficients().size());
    EXPECT_EQ(Vezod::Cloth::kUnlimited, flag.cloth->GetCoefficients()[0].maxDistance);
    EXPECT_TRUE(flag.cloth->HasStoredBuffers());
    scene.Destroy(*flag.object);
}

// The frame step forgets the buffers of earlier frames: a cloth its renderer
// did not hand over this frame is not read back into them.
TEST_F(ClothComponent, AClothNotSetUpThisFrameIsNotReadBack)
{
    PhysicsScene scene;
    Mesh& mesh = MakeFlagMesh(4, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    SkinnedBuffer buffer(mesh);
    flag.cloth->SetUpSkinnedBuffers(buffer.positions(), buffer.normals(), nullptr, 24);
    ASSERT_TRUE(flag.cloth->HasStoredBuffers());
    // No renderer is visible, so none hands its buffers over in this step.
    const std::vector<float> before = buffer.data;
    SkinnedClothUpdate();
    EXPECT_FALSE(flag.cloth->HasStoredBuffers());
    EXPECT_EQ(before, buffer.data);
    scene.Destroy(*flag.object);
}


// Destroying the component alone takes its cloth out of the cloth scene and
// off the renderer.
TEST_F(ClothComponent, DestroyingTheComponentReleasesItsCloth)
{
    PhysicsScene scene;
    Mesh& mesh = MakeFlagMesh(3, 0.1f);
    Flag flag = MakeClothObject(scene, mesh);
    ASSERT_NE(nullptr, gClothingScene);
    EXPECT_EQ(1u, gClothingScene->getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH));
    DestroyObjectHighLevel(flag.cloth, false);
    EXPECT_EQ(0u, gClothingScene->getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH));
    EXPECT_EQ(nullptr, flag.renderer->GetCloth());
    SkinnedClothUpdate();
    EXPECT_EQ(nullptr, gClothingScene);
    scene.Destroy(*flag.object);
}

// A flag whose fixed top row is carried sideways (across its plane) at 3 m/s:
// with a world velocity scale the free rows feel a drag against the motion
// (v |v| times the scale) and trail behind the top row; without it they hang
// straight below it once the start of the motion has passed.
TEST_F(ClothComponent, AFlagCarriedSidewaysTrailsWithTheWorldVelocityScale)
{
    const int n = 6;
    const float s = 0.1f, speed = 3.0f;
    float trail[2];
    for (const float scale : {0.0f, 1.0f})
    {
        PhysicsScene scene;
        Mesh& mesh = MakeFlagMesh(n, s);
        Flag flag = MakeClothObject(scene, mesh);
        std::vector<ClothConstrainCoefficients> coefficients(n * n);
        for (int x = 0; x < n; ++x)
            coefficients[x].maxDistance = 0.0f;
        flag.cloth->SetCoefficients(coefficients.data());
        flag.cloth->SetDamping(0.05f);
        flag.cloth->SetWorldVelocityScale(scale);
        flag.cloth->Create();
        ASSERT_NE(nullptr, flag.cloth->GetPxCloth());
        flag.cloth->SetEnabledFading(true, 0.0f);
        SkinnedBuffer buffer(mesh);
        const std::vector<float> rest = buffer.data;
        float sum = 0.0f;
        int samples = 0;
        Vector3f position(0, 5, 0);
        for (int frame = 0; frame < 150; ++frame)
        {
            scene.RunFrame();
            const float dt = scene.Time().GetDeltaTime();
            position.z += speed * dt;
            TransformOfObject(*flag.object).SetPosition(position);
            flag.cloth->LateUpdate();
            // The skinning puts the mesh where it stands in the root's frame.
            buffer.data = rest;
            flag.cloth->SetUpSkinnedBuffers(buffer.positions(), buffer.normals(), nullptr, 24);
            StepClothScene(dt);
            flag.cloth->ReadBackSkinnedBuffers();
            if (frame >= 90)
            {
                // The bottom row against the top row, along the motion.
                for (int x = 0; x < n; ++x)
                    sum += buffer.At(size_t(n - 1) * n + x).z - buffer.At(x).z;
                ++samples;
            }
        }
        trail[scale > 0.0f ? 1 : 0] = sum / float(samples * n);
        scene.Destroy(*flag.object);
    }
    EXPECT_NEAR(0.0f, trail[0], 0.03f);
    // A drag of v² = 9 m/s² against g: atan(9 / 9.81), 42.5 degrees behind
    // over 0.5 m (a drag of 3 m/s², v rather than v |v|, would be 17 degrees).
    EXPECT_NEAR(-0.5f * std::sin(std::atan(9.0f / 9.81f)), trail[1], 0.03f) << trail[0];
}
