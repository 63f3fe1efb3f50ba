// Our position-based cloth in a scene of its own: free fall, the fabric's
// edge lengths, collision spheres and capsules, motion constraints, tethers,
// the iteration cap and sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A square grid of n × n particles, spacing s, in the x-z plane, and its triangles.
struct Grid
{
    std::vector<physx::PxClothParticle> particles;
    std::vector<uint16_t> triangles;
};

Grid MakeGrid(int n, float s, float y = 0.0f)
{
    Grid grid;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            grid.particles.emplace_back(physx::PxVec3(x * s, y, z * s), 1.0f);
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
        {
            const uint16_t a = static_cast<uint16_t>(z * n + x), b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + n),
                           d = static_cast<uint16_t>(c + 1);
            grid.triangles.insert(grid.triangles.end(), {a, c, b, b, c, d});
        }
    return grid;
}

physx::PxClothFabric* Cook(const Grid& grid, const physx::PxVec3& gravity = physx::PxVec3(0, -1, 0))
{
    physx::PxClothMeshDesc desc;
    desc.points.data = &grid.particles[0].pos;
    desc.points.stride = sizeof(physx::PxClothParticle);
    desc.points.count = static_cast<physx::PxU32>(grid.particles.size());
    desc.invMasses.data = &grid.particles[0].invWeight;
    desc.invMasses.stride = sizeof(physx::PxClothParticle);
    desc.invMasses.count = desc.points.count;
    desc.triangles.data = grid.triangles.data();
    desc.triangles.stride = 6;
    desc.triangles.count = static_cast<physx::PxU32>(grid.triangles.size() / 3);
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    return physx::PxClothFabricCreate(*gPhysicsSDK, desc, gravity, true);
}

struct ClothScene
{
    physx::PxScene* scene = nullptr;
    ClothScene()
    {
        EnsurePhysicsEngine();
        physx::PxSceneDesc desc(gPhysicsSDK->getTolerancesScale());
        desc.cpuDispatcher = gPhysicsScene->getTaskManager()->getCpuDispatcher();
        desc.filterShader = gPhysicsScene->getSceneDesc().filterShader;
        scene = gPhysicsSDK->createScene(desc);
        scene->setGravity(physx::PxVec3(0, -9.81f, 0));
    }
    ~ClothScene() { scene->release(); }
    void Step(float dt)
    {
        scene->simulate(dt);
        scene->fetchResults(true);
    }
};

float EdgeError(const physx::PxCloth& cloth, const Grid& grid, float s)
{
    physx::PxClothParticleData* data = const_cast<physx::PxCloth&>(cloth).lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
    float worst = 0.0f;
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(grid.particles.size()))));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
            worst = std::max(worst, std::fabs((data->particles[z * n + x + 1].pos - data->particles[z * n + x].pos).magnitude() - s) / s);
    data->unlock();
    return worst;
}
}  // namespace

TEST(ClothKit, AFreeClothFallsFreely)
{
    ClothScene world;
    Grid grid = MakeGrid(4, 0.1f, 5.0f);
    physx::PxClothFabric* fabric = Cook(grid);
    ASSERT_NE(nullptr, fabric);
    physx::PxCloth* cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
    ASSERT_NE(nullptr, cloth);
    cloth->setSolverFrequency(60.0f);
    world.scene->addActor(*cloth);
    EXPECT_EQ(1u, world.scene->getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH));
    EXPECT_EQ(0u, world.scene->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 30; ++i)
        world.Step(dt);
    // Verlet with one iteration per frame: y = y0 - g dt² n(n+1)/2.
    const double n = 30, expected = 5.0 - 9.81 * dt * dt * n * (n + 1) / 2.0;
    physx::PxClothParticleData* data = cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
    for (size_t i = 0; i < grid.particles.size(); ++i)
        EXPECT_NEAR(expected, data->particles[i].pos.y, 1e-3);
    // A second lock while locked is refused.
    EXPECT_EQ(nullptr, cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE));
    data->unlock();
    EXPECT_EQ(1u, cloth->getLastIterationCount());
    world.scene->removeActor(*cloth);
    cloth->release();
    fabric->release();
}

TEST(ClothKit, AHangingClothKeepsItsEdgesAndTheIterationCountIsCapped)
{
    ClothScene world;
    Grid grid = MakeGrid(8, 0.1f);
    for (int x = 0; x < 8; ++x)
        grid.particles[x].invWeight = 0.0f;  // the first row is fixed
    physx::PxClothFabric* fabric = Cook(grid);
    ASSERT_NE(nullptr, fabric);
    EXPECT_EQ(64u, fabric->getNbTethers());
    physx::PxCloth* cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
    cloth->setSolverFrequency(240.0f);
    cloth->setDampingCoefficient(physx::PxVec3(0.1f));
    world.scene->addActor(*cloth);
    for (int i = 0; i < 120; ++i)
        world.Step(1.0f / 60.0f);
    EXPECT_EQ(4u, cloth->getLastIterationCount());
    EXPECT_LT(EdgeError(*cloth, grid, 0.1f), 0.05f);
    // The fixed row stays; the rest hangs below it.
    physx::PxClothParticleData* data = cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
    EXPECT_EQ(0.0f, data->particles[3].pos.y);
    EXPECT_LT(data->particles[60].pos.y, -0.5f);
    data->unlock();
    physx::PxBounds3 bounds = cloth->getWorldBounds(1.0f);
    EXPECT_NEAR(0.0f, bounds.maximum.y, 1e-6f);
    EXPECT_LT(bounds.minimum.y, -0.5f);

    // A huge frequency is capped at 1,000 iterations per step.
    cloth->setSolverFrequency(4294967295.0f);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(1000u, cloth->getLastIterationCount());
    world.scene->removeActor(*cloth);
    cloth->release();
    fabric->release();
}

TEST(ClothKit, SpheresCapsulesAndMotionConstraintsHoldParticles)
{
    ClothScene world;
    Grid grid = MakeGrid(6, 0.1f, 1.0f);
    physx::PxClothFabric* fabric = Cook(grid);
    physx::PxCloth* cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
    cloth->setSolverFrequency(300.0f);
    world.scene->addActor(*cloth);
    const physx::PxClothCollisionSphere spheres[2] = {{physx::PxVec3(0.25f, 0.5f, 0.25f), 0.3f}, {physx::PxVec3(0.25f, 0.5f, 2.0f), 0.3f}};
    cloth->setCollisionSpheres(spheres, 2);
    cloth->addCollisionCapsule(0, 1);
    EXPECT_EQ(1u, cloth->getNbCollisionCapsules());
    for (int i = 0; i < 90; ++i)
        world.Step(1.0f / 60.0f);
    physx::PxClothParticleData* data = cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
    for (size_t i = 0; i < grid.particles.size(); ++i)
    {
        const physx::PxVec3 p = data->particles[i].pos;
        EXPECT_GE((p - spheres[0].pos).magnitude(), 0.3f - 1e-4f) << i;
        // Nothing inside the capsule between the two spheres either.
        const float t = std::min(1.0f, std::max(0.0f, (p.z - 0.25f) / 1.75f));
        const physx::PxVec3 axis(0.25f, 0.5f, 0.25f + 1.75f * t);
        EXPECT_GE((p - axis).magnitude(), 0.3f - 1e-4f) << i;
    }
    data->unlock();
    // Removing the second sphere drops the capsule that named it.
    cloth->setCollisionSpheres(spheres, 1);
    EXPECT_EQ(0u, cloth->getNbCollisionCapsules());

    // Motion constraints of radius 0 pin every particle to its target.
    std::vector<physx::PxClothParticleMotionConstraint> motion(grid.particles.size());
    for (size_t i = 0; i < motion.size(); ++i)
        motion[i].pos = grid.particles[i].pos;
    cloth->setMotionConstraints(motion.data());
    world.Step(1.0f / 60.0f);
    data = cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
    for (size_t i = 0; i < grid.particles.size(); ++i)
        EXPECT_NEAR(1.0f, data->particles[i].pos.y, 1e-6f);
    data->unlock();
    cloth->setMotionConstraints(nullptr);
    EXPECT_EQ(0u, cloth->getNbMotionConstraints());
    world.scene->removeActor(*cloth);
    cloth->release();
    fabric->release();
}

TEST(ClothKit, ARestingClothSleepsAndBadMeshesAreRefused)
{
    ClothScene world;
    Grid grid = MakeGrid(3, 0.1f);
    physx::PxClothFabric* fabric = Cook(grid);
    physx::PxCloth* cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
    cloth->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, true);
    cloth->setSleepLinearVelocity(0.1f);
    world.scene->addActor(*cloth);
    for (int i = 0; i < 30 && !cloth->isSleeping(); ++i)
        world.Step(1.0f / 60.0f);
    EXPECT_TRUE(cloth->isSleeping());
    cloth->wakeUp();
    EXPECT_FALSE(cloth->isSleeping());
    // The scene is kept while it holds the cloth.
    world.scene->removeActor(*cloth);
    cloth->release();
    fabric->release();

    Grid bad = MakeGrid(3, 0.1f);
    bad.triangles[4] = 40;
    LogCapture capture;
    EXPECT_EQ(nullptr, Cook(bad));
    EXPECT_TRUE(capture.Contains("triangle index 40 out of range"));
}

// A quarter turn of the frame in one step: with inertia 1 the free particles
// keep their world places, with inertia 0 they turn with the frame.
TEST(ClothKit, TheInertiaScaleDecidesHowMuchOfTheFramesTurnTheClothFeels)
{
    struct Case
    {
        float inertia;
        float expectedWorldX, expectedWorldZ;
    };
    // The free particle starts at local (0.1, 0, 0.1); a quarter turn about +y
    // moves local +x to world -z.
    const Case cases[] = {{1.0f, 0.1f, 0.1f}, {0.0f, 0.1f, -0.1f}};
    for (const Case& c : cases)
    {
        ClothScene world;
        Grid grid = MakeGrid(2, 0.1f);
        grid.particles[0].invWeight = 0.0f;
        physx::PxClothFabric* fabric = Cook(grid);
        physx::PxCloth* cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
        cloth->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, true);
        cloth->setStretchConfig(physx::PxClothFabricPhaseType::eVERTICAL, physx::PxClothStretchConfig{0, 0, 1, 1});
        cloth->setStretchConfig(physx::PxClothFabricPhaseType::eHORIZONTAL, physx::PxClothStretchConfig{0, 0, 1, 1});
        cloth->setStretchConfig(physx::PxClothFabricPhaseType::eBENDING, physx::PxClothStretchConfig{0, 0, 1, 1});
        cloth->setTetherConfig(physx::PxClothTetherConfig(0.0f, 1.0f));
        cloth->setInertiaScale(c.inertia);
        world.scene->addActor(*cloth);
        cloth->setTargetPose(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(0.0f, 0.70710677f, 0.0f, 0.70710677f)));
        world.Step(1.0f / 60.0f);
        physx::PxClothParticleData* data = cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
        const physx::PxVec3 free = cloth->getGlobalPose().transform(data->particles[3].pos);
        data->unlock();
        EXPECT_NEAR(c.expectedWorldX, free.x, 1e-5f) << c.inertia;
        EXPECT_NEAR(c.expectedWorldZ, free.z, 1e-5f) << c.inertia;
        world.scene->removeActor(*cloth);
        cloth->release();
        fabric->release();
    }
}
