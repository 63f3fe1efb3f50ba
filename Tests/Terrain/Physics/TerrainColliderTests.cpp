// Terrain colliders: the height field's surface (rays against the cell
// triangles in double, and against Bullet's own terrain shape of the same
// samples), a body resting on it, the tree grid's numbers, tree shapes copied
// from prefab colliders into the grid's static actors, the pose, data and
// trigger rules, the terrain-physics module, and hostile input. The terrain's
// drawing is not linked: a stand-in terrain manager builds the heightmaps'
// height fields from the samples each test gives.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kFieldSize = 129;

// Hills and a ripple, within the 16-bit range.
int16_t HillSample(int row, int column)
{
    return static_cast<int16_t>(9000.0 + 7000.0 * std::sin(row * 0.11) * std::cos(column * 0.07) + 300.0 * ((row * 7 + column * 13) % 11));
}

std::vector<int16_t> HillSamples(int rows, int columns)
{
    std::vector<int16_t> samples;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            samples.push_back(HillSample(r, c));
    return samples;
}

// The oracle: the surface height at a point of the field's frame, on the cell
// triangle the diagonal from (row, column + 1) to (row + 1, column) picks.
double SurfaceHeight(const std::vector<int16_t>& samples, int columns, const Vector3f& scale, double x, double z)
{
    const double gx = x / scale.x, gz = z / scale.z;
    const int r = static_cast<int>(std::floor(gx)), c = static_cast<int>(std::floor(gz));
    const double fx = gx - r, fz = gz - c;
    auto h = [&](int row, int column) { return double(samples[size_t(row) * columns + column]); };
    const double height = fx + fz <= 1.0 ? h(r, c) + fx * (h(r + 1, c) - h(r, c)) + fz * (h(r, c + 1) - h(r, c))
                                         : h(r + 1, c + 1) + (1.0 - fx) * (h(r, c + 1) - h(r + 1, c + 1)) + (1.0 - fz) * (h(r + 1, c) - h(r + 1, c + 1));
    return height * (double(scale.y) / 32766.0);
}

class TerrainColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePhysicsModule();
        SetITerrainManager(&m_Terrains);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        m_Terrains.Clear();
        SetITerrainManager(nullptr);
        CleanupPhysicsModule();
    }

    TerrainData& MakeTerrainData(int rows, int columns, const Vector3f& scale, std::vector<int16_t> samples)
    {
        return m_Terrains.MakeTerrainData(rows, columns, scale, std::move(samples));
    }
    TerrainData& HillData(const Vector3f& scale = Vector3f(1.0f, 20.0f, 1.0f))
    {
        return MakeTerrainData(kFieldSize, kFieldSize, scale, HillSamples(kFieldSize, kFieldSize));
    }
    TerrainCollider& MakeTerrain(TerrainData& data, const Vector3f& position)
    {
        Vezod::GameObject& object = m_Scene.MakeObject("Terrain", position);
        std::string error;
        TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(object, "TerrainCollider", &error));
        EXPECT_NE(nullptr, collider) << error;
        collider->SetTerrainData(&data);
        return *collider;
    }
    // A prefab far from the terrain (its own colliders live there).
    Vezod::GameObject& Prefab(const char* name)
    {
        Vezod::GameObject& prefab = m_Scene.MakeObject(name, Vector3f(5000.0f + 100.0f * m_Objects.size(), 5000.0f, 5000.0f));
        m_Objects.push_back(&prefab);
        return prefab;
    }
    bool RayDown(const Vector3f& from, RaycastHit& hit)
    {
        return GetPhysicsManager().Raycast(Ray(from, Vector3f(0.0f, -1.0f, 0.0f)), 1000.0f, hit, -1, 0);
    }

    PhysicsScene m_Scene;
    StandInTerrainSystem m_Terrains;
    std::vector<Vezod::GameObject*> m_Objects;
    bool m_WasPlaying = false;
};

TEST_F(TerrainColliderTest, RaysMeetTheCellTrianglesOfTheHeightmap)
{
    const Vector3f origin(10.0f, -3.0f, -5.0f);
    const Vector3f scale(0.5f, 20.0f, 0.75f);
    TerrainData& data = HillData(scale);
    TerrainCollider& collider = MakeTerrain(data, origin);
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_TRUE(collider.IsInHeightmapList());
    const std::vector<int16_t> samples = HillSamples(kFieldSize, kFieldSize);
    // Straight down onto points all over the field, cell corners and diagonals included.
    int checked = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
        {
            const double x = (i * 3.17 + (j % 3) * 0.25) * scale.x, z = (j * 3.05 + (i % 4) * 0.5) * scale.z;
            if (x >= 128 * scale.x || z >= 128 * scale.z)
                continue;
            RaycastHit hit;
            ASSERT_TRUE(RayDown(Vector3f(origin.x + float(x), 50.0f, origin.z + float(z)), hit)) << x << ", " << z;
            EXPECT_EQ(&collider, hit.collider);
            const double expected = origin.y + SurfaceHeight(samples, kFieldSize, scale, x, z);
            EXPECT_NEAR(expected, hit.point.y, 2e-5 * 50.0) << x << ", " << z;
            EXPECT_GT(hit.normal.y, 0.0f);
            // Texture coordinates span the terrain's extent.
            const Vector2f uv = CalculateRaycastTexcoord(hit.collider, Vector2f(hit.barycentric[0], hit.barycentric[1]), hit.point, hit.triangleIndex, 0);
            EXPECT_NEAR(x / (128.0 * scale.x), uv.x, 1e-5);
            EXPECT_NEAR(z / (128.0 * scale.z), uv.y, 1e-5);
            ++checked;
        }
    EXPECT_GT(checked, 1500);
    // Outside the field nothing is met.
    RaycastHit miss;
    EXPECT_FALSE(RayDown(Vector3f(origin.x - 0.1f, 50.0f, origin.z + 3.0f), miss));
    EXPECT_FALSE(RayDown(Vector3f(origin.x + 3.0f, 50.0f, origin.z + 128.0f * scale.z + 0.1f), miss));
}

// Slanted rays against Bullet's own terrain shape of the same samples (the
// surface the simulation collides with): same points, and the same misses.
TEST_F(TerrainColliderTest, SlantedRaysAgreeWithBulletsTerrainShape)
{
    const Vector3f origin(-20.0f, 1.0f, 4.0f);
    const Vector3f scale(1.0f, 30.0f, 1.0f);
    TerrainCollider& collider = MakeTerrain(HillData(scale), origin);
    ASSERT_NE(nullptr, collider.GetShape());
    const std::vector<int16_t> samples = HillSamples(kFieldSize, kFieldSize);
    std::vector<short> transposed(samples.size());
    int16_t low = samples[0], high = samples[0];
    for (int r = 0; r < kFieldSize; ++r)
        for (int c = 0; c < kFieldSize; ++c)
        {
            const int16_t h = samples[size_t(r) * kFieldSize + c];
            transposed[size_t(c) * kFieldSize + r] = h;
            low = std::min(low, h);
            high = std::max(high, h);
        }
    const float hs = scale.y / 32766.0f;
    btHeightfieldTerrainShape shape(kFieldSize, kFieldSize, transposed.data(), hs, low * hs, high * hs, 1, false);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(origin.x + 64.0f, origin.y + 0.5f * (low + high) * hs, origin.z + 64.0f)));
    int hits = 0;
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f from(origin.x + float((i * 37) % 140) - 6.0f, 45.0f, origin.z + float((i * 53) % 140) - 6.0f);
        Vector3f direction(std::sin(i * 0.7f) * 0.8f, -1.0f, std::cos(i * 1.3f) * 0.8f);
        direction = direction / Magnitude(direction);
        const Vector3f to = from + direction * 200.0f;
        btCollisionWorld::ClosestRayResultCallback bullet(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), bullet.m_rayFromWorld),
                                        btTransform(btQuaternion::getIdentity(), bullet.m_rayToWorld), &object, &shape, object.getWorldTransform(),
                                        bullet);
        RaycastHit hit;
        const bool ours = GetPhysicsManager().Raycast(Ray(from, direction), 200.0f, hit, -1, 0);
        ASSERT_EQ(bullet.hasHit(), ours) << i;
        if (!ours)
            continue;
        ++hits;
        EXPECT_NEAR(bullet.m_hitPointWorld.x(), hit.point.x, 2e-3) << i;
        EXPECT_NEAR(bullet.m_hitPointWorld.y(), hit.point.y, 2e-3) << i;
        EXPECT_NEAR(bullet.m_hitPointWorld.z(), hit.point.z, 2e-3) << i;
    }
    EXPECT_GT(hits, 100);
}

TEST_F(TerrainColliderTest, ABodyComesToRestOnTheSurface)
{
    const Vector3f origin(0.0f, 0.0f, 0.0f);
    const Vector3f scale(1.0f, 10.0f, 1.0f);
    MakeTerrain(HillData(scale), origin);
    Rigidbody& ball = m_Scene.MakeBody("Ball", Vector3f(40.0f, 30.0f, 52.0f));
    m_Scene.AddSphereCollider(ball.GetGameObject(), 0.5f);
    m_Objects.push_back(&ball.GetGameObject());
    ball.SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 200; ++i)
        m_Scene.RunFrame();
    const Vector3f at = ball.GetPosition();
    // The ball may have rolled downhill; wherever it stopped it touches the surface.
    const double below = SurfaceHeight(HillSamples(kFieldSize, kFieldSize), kFieldSize, scale, at.x, at.z);
    EXPECT_GT(at.y, below);
    EXPECT_LT(at.y, below + 0.5 / std::cos(0.6) + 0.05);
    EXPECT_LT(Magnitude(ball.GetVelocity()), 1.0f);
}

// A ball landing on the terrain away from its first column is reported like
// any other touch, to both sides.
TEST_F(TerrainColliderTest, ABallLandingAnywhereOnTheTerrainIsReported)
{
    MakeTerrain(HillData(Vector3f(1.0f, 10.0f, 1.0f)), Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody& ball = m_Scene.MakeBody("Ball", Vector3f(40.0f, 30.0f, 52.0f));
    m_Scene.AddSphereCollider(ball.GetGameObject(), 0.5f);
    m_Objects.push_back(&ball.GetGameObject());
    m_Scene.HandleMessages(ball.GetGameObject(), 2);
    std::vector<std::string> log;
    SetPhysicsMessageLog(&log);
    for (int i = 0; i < 200; ++i)
        m_Scene.RunFrame();
    SetPhysicsMessageLog(nullptr);
    auto count = [&](const std::string& prefix) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_GE(count("OnCollisionEnter to Ball: other Terrain"), 1) << log.size();
}

TEST(TreeGrid, CellsPerSideAndCellsOfPositions)
{
    const struct
    {
        size_t trees;
        int cells;
    } sides[] = {{0, 0}, {1, 1}, {64, 1}, {65, 2}, {256, 2}, {257, 3}, {4096, 8}, {4097, 9}, {kMaxTreeColliderInstances, 64}};
    for (const auto& side : sides)
        EXPECT_EQ(side.cells, TreeColliderCellsPerSide(side.trees)) << side.trees;
    const struct
    {
        int cellsPerSide;
        Vector3f position;
        int cell;
    } cells[] = {
        {2, Vector3f(1.0f, 0.3f, 1.0f), 3},     // 2 × 2 + 2 = 6, clamped to the last cell
        {2, Vector3f(0.49f, 0.0f, 0.51f), 2},   // row 1, column 0
        {2, Vector3f(0.51f, 0.0f, 0.49f), 1},
        {1, Vector3f(0.99f, 7.0f, 0.99f), 0},
        {3, Vector3f(-0.5f, 0.0f, 0.5f), 2},    // column -1 from row 1: cell 2
        {3, Vector3f(-5.0f, 0.0f, -5.0f), 0},
        {3, Vector3f(1e30f, 0.0f, 1e30f), 8},
        {4, Vector3f(-1e30f, 0.0f, 0.6f), 3},   // column brought to -5: 4 × 2 − 5
        {2, Vector3f(NAN, 0.0f, 0.5f), -1},
        {2, Vector3f(0.5f, 0.0f, INFINITY), -1},
    };
    for (const auto& cell : cells)
        EXPECT_EQ(cell.cell, TreeColliderCellIndex(cell.cellsPerSide, cell.position)) << cell.position.x << ", " << cell.position.z;
}

TEST_F(TerrainColliderTest, TreesCopyThePrefabsPrimitiveCollidersIntoGridCells)
{
    const Vector3f origin(-30.0f, 2.0f, 10.0f);
    TerrainData& data = HillData();
    // A capsule on layer 9; a box with a sphere on a child; a mesh collider
    // alone (warned about); a prefab that does not resolve.
    Vezod::GameObject& pine = Prefab("Pine");
    pine.SetLayer(9);
    m_Scene.AddCapsuleCollider(pine, 0.5f, 2.0f, 1, Vector3f(0.0f, 1.0f, 0.0f));
    Vezod::GameObject& bush = Prefab("Bush");
    m_Scene.AddBoxCollider(bush, Vector3f(1.0f, 2.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f));
    Vezod::GameObject& crown = m_Scene.MakeObject("Crown", TransformOfObject(bush).GetPosition() + Vector3f(0.0f, 3.0f, 0.0f), &bush);
    m_Scene.AddSphereCollider(crown, 0.75f);
    Vezod::GameObject& rock = Prefab("Rock");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(rock, "MeshCollider", &error)) << error;
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetTreePrototypes().resize(4);
    trees.GetTreePrototypes()[0].prefab = &pine;
    trees.GetTreePrototypes()[1].prefab = &bush;
    trees.GetTreePrototypes()[2].prefab = &rock;
    // 70 trees: a 2 × 2 grid. The first pine stands at (0.25, 0, 0.25) with
    // width 2 and height 3; the rest spread over the first three quarters.
    for (int i = 0; i < 70; ++i)
    {
        TreeInstance tree;
        const float x = 0.25f + 0.01f * (i % 50), z = 0.25f + 0.004f * i;
        // Standing on the surface (heights are normalised by the terrain's 20).
        tree.position = Vector3f(x, float(SurfaceHeight(HillSamples(kFieldSize, kFieldSize), kFieldSize, Vector3f(1, 20, 1), x * 128, z * 128) / 20.0), z);
        tree.index = i % 4;
        tree.widthScale = i == 0 ? 2.0f : 1.0f;
        tree.heightScale = i == 0 ? 3.0f : 1.0f;
        trees.GetInstances().push_back(tree);
    }
    LogCapture log;
    TerrainCollider& collider = MakeTerrain(data, origin);
    ASSERT_NE(nullptr, collider.GetShape());
    const std::vector<physx::PxRigidStatic*>& cells = collider.GetTreeColliderActors();
    ASSERT_EQ(4u, cells.size());
    int used = 0;
    for (physx::PxRigidStatic* cell : cells)
        used += cell != nullptr;
    EXPECT_GE(used, 2);
    EXPECT_TRUE(log.Contains("TerrainCollider: MeshCollider is not supported on terrain at the moment."));

    // The first pine: a capsule of radius 1 and cylinder 2 × 3 − 2 × 1 = 4 on
    // the pine's layer, reporting the terrain collider.
    const int firstCell = TreeColliderCellIndex(2, trees.GetInstances()[0].position);
    ASSERT_NE(nullptr, cells[size_t(firstCell)]);
    physx::PxShape* shapes[256];
    const physx::PxU32 count = cells[size_t(firstCell)]->getShapes(shapes, 256);
    ASSERT_GT(count, 0u);
    physx::PxCapsuleGeometry capsule;
    ASSERT_TRUE(shapes[0]->getCapsuleGeometry(capsule));
    EXPECT_FLOAT_EQ(1.0f, capsule.radius);
    EXPECT_FLOAT_EQ(2.0f, capsule.halfHeight);
    EXPECT_EQ(9u, shapes[0]->getSimulationFilterData().word0 & 0xFFu);
    EXPECT_EQ(9u, shapes[0]->getQueryFilterData().word0 & 0xFFu);
    EXPECT_EQ(collider.GetShape()->getSimulationFilterData().word1, shapes[0]->getSimulationFilterData().word1);
    EXPECT_EQ(&collider, shapes[0]->userData);
    // A ray down onto it meets the capsule's top: the centre is 3 up (1 × 3)
    // from the tree's foot on the surface (the capsule's turn onto y is a float
    // rotation, slightly off unit, which the ray test must not feel).
    const Vector3f foot = origin + Scale(trees.GetInstances()[0].position, Vector3f(128.0f, 20.0f, 128.0f));
    RaycastHit hit;
    ASSERT_TRUE(RayDown(foot + Vector3f(0.0f, 100.0f, 0.0f), hit));
    EXPECT_EQ(&collider, hit.collider);
    EXPECT_NEAR(foot.y + 3.0f + 2.0f + 1.0f, hit.point.y, 1e-4);
    // A bush keeps its child sphere above its box: 2 shapes per bush.
    int spheres = 0, boxes = 0;
    for (physx::PxRigidStatic* cell : cells)
    {
        if (cell == nullptr)
            continue;
        const physx::PxU32 n = cell->getShapes(shapes, 256);
        for (physx::PxU32 k = 0; k < n; ++k)
        {
            physx::PxSphereGeometry sphere;
            physx::PxBoxGeometry box;
            spheres += shapes[k]->getSphereGeometry(sphere) && std::fabs(sphere.radius - 0.75f) < 1e-6f;
            boxes += shapes[k]->getBoxGeometry(box);
        }
    }
    EXPECT_EQ(18, spheres);  // indices 1, 5, ..., 69
    EXPECT_EQ(18, boxes);

    // Not playing: the height field only.
    SetIsWorldPlaying(false);
    collider.Create(nullptr);
    EXPECT_NE(nullptr, collider.GetShape());
    EXPECT_TRUE(collider.GetTreeColliderActors().empty());
}

TEST_F(TerrainColliderTest, MovingMovesTheFieldAndTreesRotatingTurnsNothing)
{
    TerrainData& data = HillData();
    Vezod::GameObject& post = Prefab("Post");
    m_Scene.AddBoxCollider(post, Vector3f(0.2f, 4.0f, 0.2f), Vector3f(0.0f, 2.0f, 0.0f));
    data.GetTreeDatabase().GetTreePrototypes().resize(1);
    data.GetTreeDatabase().GetTreePrototypes()[0].prefab = &post;
    TreeInstance tree;
    const double ground = SurfaceHeight(HillSamples(kFieldSize, kFieldSize), kFieldSize, Vector3f(1.0f, 20.0f, 1.0f), 64.0, 64.0);
    tree.position = Vector3f(0.5f, float(ground / 20.0), 0.5f);
    tree.widthScale = 1.0f;
    tree.heightScale = 1.0f;
    data.GetTreeDatabase().GetInstances().push_back(tree);
    TerrainCollider& collider = MakeTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    Transform& transform = TransformOfObject(collider.GetGameObject());
    RaycastHit before;
    ASSERT_TRUE(RayDown(Vector3f(64.0f, 100.0f, 64.0f), before));
    EXPECT_NEAR(ground + 4.0, before.point.y, 1e-4);  // the post's top

    transform.SetPosition(Vector3f(5.0f, 1.0f, -2.0f));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.7f));
    EXPECT_EQ(physx::PxQuat(), collider.GetShape()->getActor()->getGlobalPose().q);
    RaycastHit moved;
    ASSERT_TRUE(RayDown(Vector3f(69.0f, 100.0f, 62.0f), moved));
    EXPECT_NEAR(ground + 5.0, moved.point.y, 1e-4);
    RaycastHit field;
    ASSERT_TRUE(RayDown(Vector3f(5.0f + 10.25f, 100.0f, -2.0f + 20.5f), field));
    EXPECT_NEAR(1.0 + SurfaceHeight(HillSamples(kFieldSize, kFieldSize), kFieldSize, Vector3f(1.0f, 20.0f, 1.0f), 10.25, 20.5), field.point.y, 1e-3);
}

TEST_F(TerrainColliderTest, DataChangesTriggersAndTheDataGoingAway)
{
    TerrainData& first = HillData();
    TerrainData& second = MakeTerrainData(3, 3, Vector3f(2.0f, 10.0f, 2.0f), std::vector<int16_t>(9, 16383));
    TerrainCollider& collider = MakeTerrain(first, Vector3f(0.0f, 0.0f, 0.0f));
    physx::PxShape* shape = collider.GetShape();
    ASSERT_NE(nullptr, shape);
    collider.SetTerrainData(&first);
    EXPECT_EQ(shape, collider.GetShape());
    collider.SetTerrainData(&second);
    ASSERT_NE(nullptr, collider.GetShape());
    RaycastHit hit;
    ASSERT_TRUE(RayDown(Vector3f(3.0f, 50.0f, 1.0f), hit));
    EXPECT_NEAR(10.0 * 16383.0 / 32766.0, hit.point.y, 1e-4);
    EXPECT_FALSE(RayDown(Vector3f(4.5f, 50.0f, 1.0f), hit));
    EXPECT_EQ(second.GetHeightmap().GetTerrainColliders().front()->GetData(), &collider);
    EXPECT_TRUE(first.GetHeightmap().GetTerrainColliders().empty());

    {
        LogCapture log;
        collider.SetIsTrigger(true);
        EXPECT_TRUE(log.Contains("TerrainColliders can no longer act as triggers since Vezod 5.0"));
        EXPECT_FALSE(collider.GetIsTrigger());
        EXPECT_EQ(0, collider.GetShape()->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE);
    }
    // Other change flags leave the shape; 256 (the data's cleanup) lets go of it.
    MessageData changed;
    changed.SetInt(1);
    collider.GetGameObject().SendMessageAny(kTerrainChanged, changed);
    EXPECT_NE(nullptr, collider.GetShape());
    MessageData destroyed;
    destroyed.SetInt(256);
    collider.GetGameObject().SendMessageAny(kTerrainChanged, destroyed);
    EXPECT_EQ(nullptr, collider.GetShape());
    EXPECT_FALSE(collider.IsInHeightmapList());
    // No data, or no terrain manager: no shape and no word.
    LogCapture quiet;
    collider.SetTerrainData(PPtr<TerrainData>());
    EXPECT_EQ(nullptr, collider.GetShape());
    SetITerrainManager(nullptr);
    collider.SetTerrainData(&first);
    EXPECT_EQ(nullptr, collider.GetShape());
    SetITerrainManager(&m_Terrains);
    EXPECT_TRUE(quiet.Entries().empty());
}

TEST_F(TerrainColliderTest, TheModuleAttachesACollider)
{
    SetupTerrainPhysicsModule();
    ASSERT_NE(nullptr, GetITerrainPhysics());
    TerrainData& data = HillData();
    Vezod::GameObject& terrain = m_Scene.MakeObject("Terrain", Vector3f(0.0f, 0.0f, 0.0f));
    GetITerrainPhysics()->AttachTerrainCollider(terrain, data);
    TerrainCollider* collider = static_cast<TerrainCollider*>(terrain.QueryComponentImplementation(kTerrainColliderClassID));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(&data, collider->GetTerrainData());
    EXPECT_NE(nullptr, collider->GetShape());
    CleanupTerrainPhysicsModule();
    EXPECT_EQ(nullptr, GetITerrainPhysics());
}

// Positions and scales that are not finite, prototype indices out of range,
// and more trees than are given colliders: skipped or capped, never a crash.
TEST_F(TerrainColliderTest, HostileTreesAreSkippedOrCapped)
{
    TerrainData& data = HillData();
    Vezod::GameObject& post = Prefab("Post");
    m_Scene.AddBoxCollider(post, Vector3f(0.2f, 4.0f, 0.2f));
    data.GetTreeDatabase().GetTreePrototypes().resize(1);
    data.GetTreeDatabase().GetTreePrototypes()[0].prefab = &post;
    std::vector<TreeInstance>& instances = data.GetTreeDatabase().GetInstances();
    const Vector3f bad[] = {Vector3f(NAN, 0.0f, 0.5f), Vector3f(0.5f, NAN, 0.5f), Vector3f(0.5f, 0.0f, -INFINITY)};
    for (const Vector3f& position : bad)
    {
        TreeInstance tree;
        tree.position = position;
        instances.push_back(tree);
    }
    for (int index : {99, -1, 1})
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.5f);
        tree.index = index;
        instances.push_back(tree);
    }
    for (float scale : {NAN, INFINITY})
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.5f);
        tree.widthScale = scale;
        instances.push_back(tree);
        tree.widthScale = 1.0f;
        tree.heightScale = scale;
        instances.push_back(tree);
    }
    LogCapture quiet;
    TerrainCollider& collider = MakeTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(1u, collider.GetTreeColliderActors().size());
    EXPECT_EQ(nullptr, collider.GetTreeColliderActors()[0]);
    EXPECT_TRUE(quiet.Errors().empty());

    // 2^20 trees: only the first 2^18 count, and those name no prototype.
    instances.assign(size_t(1) << 20, TreeInstance());
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i].position = Vector3f(float(i % 1000) / 1000.0f, 0.0f, float(i / 1000) / 1100.0f);
        instances[i].index = i < kMaxTreeColliderInstances ? 99 : 0;
    }
    LogCapture log;
    collider.Create(nullptr);
    EXPECT_TRUE(log.Contains("TerrainCollider: the terrain has 1048576 trees; only the first 262144 get colliders."));
    ASSERT_EQ(size_t(64 * 64), collider.GetTreeColliderActors().size());
    for (physx::PxRigidStatic* cell : collider.GetTreeColliderActors())
        EXPECT_EQ(nullptr, cell);
}

// Older files name the tree switch "m_CreateTreeColliders".
struct StoredOlderTerrainCollider
{
    bool enabled = true;
    bool createTrees = false;
    static const char* GetTypeString() { return "TerrainCollider"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(createTrees, "m_CreateTreeColliders");
    }
};

TEST_F(TerrainColliderTest, OlderFilesNameTheTreeSwitchDifferently)
{
    Vezod::GameObject& object = m_Scene.MakeObject("Terrain", Vector3f(0.0f, 0.0f, 0.0f));
    std::string error;
    TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(object, "TerrainCollider", &error));
    ASSERT_NE(nullptr, collider) << error;
    EXPECT_TRUE(collider->GetEnableTreeColliders());
    StoredOlderTerrainCollider record;
    ReadVersionOne(record, *collider);
    EXPECT_FALSE(collider->GetEnableTreeColliders());
    EXPECT_FALSE(collider->SupportsTrigger());
}

TEST(HeightFieldLayer, BadDescriptorsAndScalesAreRefused)
{
    EnsurePhysicsEngine();
    InitializePhysicsModule();
    std::vector<physx::PxHeightFieldSample> samples(16);
    physx::PxHeightFieldDesc good;
    good.nbRows = 4;
    good.nbColumns = 4;
    good.samples.data = samples.data();
    good.samples.stride = sizeof(physx::PxHeightFieldSample);
    struct Case
    {
        const char* name;
        void (*spoil)(physx::PxHeightFieldDesc&);
    };
    const Case cases[] = {
        {"one row", [](physx::PxHeightFieldDesc& d) { d.nbRows = 1; }},
        {"no columns", [](physx::PxHeightFieldDesc& d) { d.nbColumns = 0; }},
        {"2^26 samples", [](physx::PxHeightFieldDesc& d) { d.nbRows = d.nbColumns = 8193; }},
        {"huge product", [](physx::PxHeightFieldDesc& d) { d.nbRows = d.nbColumns = 0x80000000u; }},
        {"no samples", [](physx::PxHeightFieldDesc& d) { d.samples.data = nullptr; }},
        {"short stride", [](physx::PxHeightFieldDesc& d) { d.samples.stride = 2; }},
        {"NaN thickness", [](physx::PxHeightFieldDesc& d) { d.thickness = NAN; }},
    };
    {
        LogCapture log;
        for (const Case& c : cases)
        {
            physx::PxHeightFieldDesc desc = good;
            c.spoil(desc);
            EXPECT_EQ(nullptr, GetIPhysics()->CreateNxHeightField(&desc)) << c.name;
        }
        EXPECT_EQ(nullptr, GetIPhysics()->CreateNxHeightField(nullptr));
        EXPECT_FALSE(log.Errors().empty());
    }
    physx::PxHeightField* field = static_cast<physx::PxHeightField*>(GetIPhysics()->CreateNxHeightField(&good));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(4u, field->getNbRows());
    physx::PxMaterial* material = nullptr;
    gPhysicsSDK->getMaterials(&material, 1, 0);
    ASSERT_NE(nullptr, material);
    {
        LogCapture log;
        for (float bad : {0.0f, -1.0f, NAN, INFINITY})
        {
            EXPECT_EQ(nullptr, gPhysicsSDK->createShape(physx::PxHeightFieldGeometry(field, 0, bad, 1.0f, 1.0f), *material)) << bad;
            EXPECT_EQ(nullptr, gPhysicsSDK->createShape(physx::PxHeightFieldGeometry(field, 0, 1.0f, bad, 1.0f), *material)) << bad;
            EXPECT_EQ(nullptr, gPhysicsSDK->createShape(physx::PxHeightFieldGeometry(field, 0, 1.0f, 1.0f, bad), *material)) << bad;
        }
        EXPECT_EQ(nullptr, gPhysicsSDK->createShape(physx::PxHeightFieldGeometry(nullptr, 0, 1.0f, 1.0f, 1.0f), *material));
    }
    // A shape holds the field: released by the module first, the shape still reads it.
    physx::PxShape* shape = gPhysicsSDK->createShape(physx::PxHeightFieldGeometry(field, 0, 1.0f, 1.0f, 1.0f), *material);
    ASSERT_NE(nullptr, shape);
    GetIPhysics()->ReleaseHeightField(field);
    physx::PxHeightFieldGeometry held;
    ASSERT_TRUE(shape->getHeightFieldGeometry(held));
    EXPECT_EQ(4u, held.heightField->getNbColumns());
    shape->release();
    CleanupPhysicsModule();
}

// A flat field of the layer (heights 0, scales 1) with samples changed by the
// case, on a static actor with the given materials.
struct LayerField
{
    LayerField(int size, void (*change)(std::vector<physx::PxHeightFieldSample>&, int), std::vector<physx::PxMaterial*> materials)
        : scene(100, 0.01f)
    {
        std::vector<physx::PxHeightFieldSample> samples(size_t(size) * size);
        change(samples, size);
        physx::PxHeightFieldDesc desc;
        desc.nbRows = desc.nbColumns = static_cast<physx::PxU32>(size);
        desc.samples.data = samples.data();
        desc.samples.stride = sizeof(physx::PxHeightFieldSample);
        field = gPhysicsSDK->createHeightField(desc);
        actor = gPhysicsSDK->createRigidStatic(physx::PxTransform(physx::PxVec3(0, 0, 0)));
        physx::PxShape* shape = gPhysicsSDK->createShape(physx::PxHeightFieldGeometry(field, 0, 0.01f, 1.0f, 1.0f), materials.data(),
                                                         static_cast<physx::PxU16>(materials.size()));
        shape->setSimulationFilterData(physx::PxFilterData(0, 0, 1, 0));
        actor->attachShape(*shape);
        shape->release();
        gPhysicsScene->addActor(*actor);
    }
    ~LayerField()
    {
        actor->release();
        field->release();
    }
    // The height the ray straight down at (x, z) meets, or -1000 without a hit.
    float RayHeight(float x, float z) const
    {
        physx::PxRaycastBuffer hit;
        if (!gPhysicsScene->raycast(physx::PxVec3(x, 10.0f, z), physx::PxVec3(0, -1, 0), 100.0f, hit) || !hit.hasBlock)
            return -1000.0f;
        return hit.block.position.y;
    }
    // Where a small sphere swept straight down at (x, z) first touches.
    float SweepHeight(float x, float z) const
    {
        physx::PxSweepBuffer hit;
        if (!gPhysicsScene->sweep(physx::PxSphereGeometry(0.01f), physx::PxTransform(physx::PxVec3(x, 10.0f, z)), physx::PxVec3(0, -1, 0),
                                  100.0f, hit) ||
            !hit.hasBlock)
            return -1000.0f;
        return 10.0f - hit.block.distance - 0.01f;
    }
    // A ball dropped at (x, z) from a height of 1: its highest point after
    // its first second, and its height at the end of the second second.
    std::pair<float, float> DropBall(float x, float z)
    {
        Rigidbody& ball = scene.MakeBody("ball", Vector3f(x, 1.0f, z));
        scene.AttachShape(ball, physx::PxSphereGeometry(0.05f), physx::PxTransform(physx::PxVec3(0, 0, 0)));
        float highest = -1000.0f;
        for (int step = 0; step < 200; ++step)
        {
            scene.Step();
            if (step >= 100)
                highest = std::max(highest, ball.GetPosition().y);
        }
        return {highest, ball.GetPosition().y};
    }
    PhysicsScene scene;
    physx::PxHeightField* field = nullptr;
    physx::PxRigidStatic* actor = nullptr;
};

physx::PxMaterial* DefaultMaterial()
{
    physx::PxMaterial* material = nullptr;
    gPhysicsSDK->getMaterials(&material, 1, 0);
    return material;
}

// Sample (1, 1) raised to 100 (1 after the height scale). Cell (1, 1) split
// from (1, 1) to (2, 2) by the sample's flag has height 0.5 at row 1.5,
// column 1.4; split the other way (flag clear), 0.1. Cell (2, 1) below keeps
// its flag clear.
TEST(HeightFieldLayer, EachSamplesFlagPicksItsCellsDiagonal)
{
    EnsurePhysicsEngine();
    for (const bool flagged : {false, true})
    {
        LayerField field(
            4,
            flagged ? +[](std::vector<physx::PxHeightFieldSample>& samples, int size) {
                samples[size_t(size) + 1].height = 100;
                samples[size_t(size) + 1].materialIndex0 = 0x80;
            }
                    : +[](std::vector<physx::PxHeightFieldSample>& samples, int size) { samples[size_t(size) + 1].height = 100; },
            {DefaultMaterial()});
        const float expected = flagged ? 0.5f : 0.1f;
        EXPECT_NEAR(expected * 100.0f, field.field->getHeight(1.5f, 1.4f), 1e-3f) << flagged;
        EXPECT_NEAR(expected, field.RayHeight(1.5f, 1.4f), 1e-4f) << flagged;
        EXPECT_NEAR(expected, field.SweepHeight(1.5f, 1.4f), 0.02f) << flagged;
        // Row 0.6, column 1.5: in cell (0, 1), whose flag is clear either way.
        EXPECT_NEAR(0.5f, field.RayHeight(0.6f, 1.5f), 1e-4f) << flagged;
    }
}

// A triangle whose material index is 127 is a hole: rays and bodies pass.
// Cell (1, 1) has both triangles cut, cell (2, 2) only its first (the one
// with corner (2, 2)); the rest of the field is whole.
TEST(HeightFieldLayer, HolesLetRaysAndBodiesThrough)
{
    EnsurePhysicsEngine();
    LayerField field(
        5,
        [](std::vector<physx::PxHeightFieldSample>& samples, int size) {
            samples[size_t(size) + 1].materialIndex0 = 127;
            samples[size_t(size) + 1].materialIndex1 = 127;
            samples[size_t(size) * 2 + 2].materialIndex0 = 127;
        },
        {DefaultMaterial()});
    EXPECT_EQ(-1000.0f, field.RayHeight(1.5f, 1.5f));
    EXPECT_EQ(-1000.0f, field.RayHeight(2.2f, 2.2f));
    EXPECT_NEAR(0.0f, field.RayHeight(2.8f, 2.8f), 1e-5f);
    EXPECT_NEAR(0.0f, field.RayHeight(3.5f, 3.5f), 1e-5f);
    EXPECT_EQ(-1000.0f, field.SweepHeight(1.5f, 1.5f));
    EXPECT_NEAR(0.0f, field.SweepHeight(2.8f, 2.8f), 0.02f);
    EXPECT_LT(field.DropBall(1.5f, 1.5f).second, -1.0f);
    EXPECT_NEAR(0.05f, field.DropBall(3.5f, 3.5f).second, 0.01f);
}

// Each triangle takes the shape's material its sample's index names: the
// second triangle of cell (3, 3) uses material 1, which bounces; everything
// else material 0, which does not. A ball bounces on that triangle only.
TEST(HeightFieldLayer, EachTriangleHasTheMaterialItsIndexNames)
{
    EnsurePhysicsEngine();
    physx::PxMaterial* bouncy = gPhysicsSDK->createMaterial(0.5f, 0.5f, 1.0f);
    bouncy->setRestitutionCombineMode(physx::PxCombineMode::eMAX);
    physx::PxMaterial* dull = gPhysicsSDK->createMaterial(0.5f, 0.5f, 0.0f);
    dull->setRestitutionCombineMode(physx::PxCombineMode::eMIN);
    {
        LayerField field(
            6, [](std::vector<physx::PxHeightFieldSample>& samples, int size) { samples[size_t(size) * 3 + 3].materialIndex1 = 1; },
            {dull, bouncy});
        EXPECT_GT(field.DropBall(3.7f, 3.7f).first, 0.5f);
        EXPECT_LT(field.DropBall(3.3f, 3.3f).first, 0.1f);
        EXPECT_LT(field.DropBall(4.7f, 4.7f).first, 0.1f);
    }
    // A field of one bouncy material bounces the ball in every column (the
    // points on its triangles name the field's shape, not the triangle).
    {
        LayerField field(6, [](std::vector<physx::PxHeightFieldSample>&, int) {}, {bouncy});
        for (const float column : {0.3f, 2.3f, 4.6f})
            EXPECT_GT(field.DropBall(2.5f, column).first, 0.5f) << column;
    }
    bouncy->release();
    dull->release();
}
}  // namespace
