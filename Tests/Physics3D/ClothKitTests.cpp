// Our position-based cloth in a scene of its own: free fall, the fabric's
// edge lengths and shearing, collision spheres and capsules (moving, swept,
// weighing colliding particles), motion constraints, tethers, the iteration
// cap, sleep and the inertia of a turning frame.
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

namespace
{
// A cloth of the given particles and triangles, every phase at the given
// stiffness and the rest of its settings neutral: no gravity, damping,
// friction or tethers.
struct LooseCloth
{
    LooseCloth(ClothScene& world, const Grid& grid, float stiffness, float frequency, const physx::PxVec3& gravity = physx::PxVec3(0, -1, 0))
        : scene(world)
    {
        fabric = Cook(grid, gravity);
        cloth = gPhysicsSDK->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
        cloth->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, true);
        for (const physx::PxClothFabricPhaseType::Enum phase : {physx::PxClothFabricPhaseType::eVERTICAL, physx::PxClothFabricPhaseType::eHORIZONTAL,
                                                                physx::PxClothFabricPhaseType::eBENDING, physx::PxClothFabricPhaseType::eSHEARING})
            cloth->setStretchConfig(phase, physx::PxClothStretchConfig{stiffness, 1, 1, 1});
        cloth->setTetherConfig(physx::PxClothTetherConfig(0.0f, 1.0f));
        cloth->setSolverFrequency(frequency);
        world.scene->addActor(*cloth);
    }
    ~LooseCloth()
    {
        scene.scene->removeActor(*cloth);
        cloth->release();
        fabric->release();
    }
    physx::PxVec3 Particle(size_t i) const
    {
        physx::PxClothParticleData* data = cloth->lockParticleData(physx::PxClothParticleDataFlag::eREADABLE);
        const physx::PxVec3 p = data->particles[i].pos;
        data->unlock();
        return p;
    }
    ClothScene& scene;
    physx::PxClothFabric* fabric = nullptr;
    physx::PxCloth* cloth = nullptr;
};

// A grid of n × n particles in the x-y plane hanging down from its top row
// (fixed), spacing s.
Grid HangingGrid(int n, float s)
{
    Grid grid = MakeGrid(n, s);
    for (int row = 0; row < n; ++row)
        for (int x = 0; x < n; ++x)
        {
            grid.particles[size_t(row) * n + x].pos = physx::PxVec3(x * s, -row * s, 0.0f);
            grid.particles[size_t(row) * n + x].invWeight = row == 0 ? 0.0f : 1.0f;
        }
    return grid;
}
}  // namespace

// The fabric's shearing phase: both diagonals of every quad. A cloth hanging
// from its top row and pulled sideways as hard as down keeps its quads square
// with the shearing phase stiff and leans over (a parallelogram, every edge
// keeping its length) without it.
TEST(ClothKit, TheShearingPhaseKeepsTheQuadsSquare)
{
    ClothScene world;
    const int n = 6;
    const Grid grid = HangingGrid(n, 0.1f);
    {
        physx::PxClothFabric* fabric = Cook(grid);
        ASSERT_EQ(4u, fabric->getNbPhases());
        EXPECT_EQ(physx::PxClothFabricPhaseType::eSHEARING, fabric->getPhaseType(3));
        EXPECT_EQ(2u * (n - 1) * (n - 1), fabric->getNbPhaseConstraints(3));
        // The quads' sides stretch: n (n - 1) vertical and as many horizontal.
        EXPECT_EQ(physx::PxU32(n * (n - 1)), fabric->getNbPhaseConstraints(0));
        EXPECT_EQ(physx::PxU32(n * (n - 1)), fabric->getNbPhaseConstraints(1));
        fabric->release();
    }
    float lean[2];
    for (const bool shearing : {true, false})
    {
        LooseCloth loose(world, grid, 1.0f, 600.0f);
        loose.cloth->setStretchConfig(physx::PxClothFabricPhaseType::eBENDING, physx::PxClothStretchConfig{0, 1, 1, 1});
        if (!shearing)
            loose.cloth->setStretchConfig(physx::PxClothFabricPhaseType::eSHEARING, physx::PxClothStretchConfig{0, 1, 1, 1});
        loose.cloth->setExternalAcceleration(physx::PxVec3(9.81f, -9.81f, 0));
        loose.cloth->setDampingCoefficient(physx::PxVec3(0.2f));
        for (int i = 0; i < 180; ++i)
            world.Step(1.0f / 60.0f);
        // The bottom row's mean sideways shift.
        float shift = 0.0f;
        for (int x = 0; x < n; ++x)
            shift += loose.Particle(size_t(n - 1) * n + x).x - x * 0.1f;
        lean[shearing ? 0 : 1] = shift / n;
    }
    // Without shearing the rows slide over each other to about 45 degrees.
    EXPECT_GT(lean[1], 0.5f * 0.5f * 0.70710677f) << lean[0];
    EXPECT_LT(lean[0], 0.3f * lean[1]) << lean[1];
}

// A frame that starts turning evenly about y: with inertia scale s the
// particles feel s of each inertial acceleration of the turn. In the frame's
// coordinates, the start of the turn leaves a particle with the velocity
// -s ω × x, and then x'' = -s (ω × (ω × x) + 2 ω × x'): the oracle integrates
// that (fourth-order Runge-Kutta in fine steps) and the free particles follow
// it. Scale 1 keeps them still in the world, 0 turns them with the frame.
TEST(ClothKit, ATurningFrameGivesTheScaledCentrifugalAndCoriolisAccelerations)
{
    const float omega = 3.0f, dt = 1.0f / 120.0f;
    const int steps = 72;
    Grid grid;
    grid.particles = {physx::PxClothParticle(physx::PxVec3(1, 0, 0), 1.0f), physx::PxClothParticle(physx::PxVec3(0, 0, 0.5f), 1.0f),
                      physx::PxClothParticle(physx::PxVec3(-0.7f, 0, -0.7f), 1.0f)};
    grid.triangles = {0, 1, 2};
    for (const float scale : {0.5f, 0.25f, 1.0f, 0.0f})
    {
        ClothScene world;
        LooseCloth loose(world, grid, 0.0f, 1200.0f);
        loose.cloth->setInertiaScale(scale);
        for (int step = 1; step <= steps; ++step)
        {
            const float angle = omega * dt * step;
            loose.cloth->setTargetPose(physx::PxTransform(physx::PxVec3(0, 0, 0), physx::PxQuat(0, std::sin(0.5f * angle), 0, std::cos(0.5f * angle))));
            world.Step(dt);
        }
        for (size_t i = 0; i < grid.particles.size(); ++i)
        {
            // The oracle in the frame's coordinates (ω along +y).
            const double w[3] = {0.0, omega, 0.0};
            auto cross = [](const double* a, const double* b, double* out) {
                out[0] = a[1] * b[2] - a[2] * b[1];
                out[1] = a[2] * b[0] - a[0] * b[2];
                out[2] = a[0] * b[1] - a[1] * b[0];
            };
            double state[6] = {grid.particles[i].pos.x, grid.particles[i].pos.y, grid.particles[i].pos.z, 0, 0, 0};
            double spun[3];
            cross(w, state, spun);
            for (int k = 0; k < 3; ++k)
                state[3 + k] = -scale * spun[k];
            auto derivative = [&](const double* y, double* out) {
                double wx[3], wwx[3], wv[3];
                cross(w, y, wx);
                cross(w, wx, wwx);
                cross(w, y + 3, wv);
                for (int k = 0; k < 3; ++k)
                {
                    out[k] = y[3 + k];
                    out[3 + k] = -scale * (wwx[k] + 2.0 * wv[k]);
                }
            };
            const int fine = 20000;
            const double hh = double(steps) * dt / fine;
            for (int n = 0; n < fine; ++n)
            {
                double k1[6], k2[6], k3[6], k4[6], y[6];
                derivative(state, k1);
                for (int k = 0; k < 6; ++k)
                    y[k] = state[k] + 0.5 * hh * k1[k];
                derivative(y, k2);
                for (int k = 0; k < 6; ++k)
                    y[k] = state[k] + 0.5 * hh * k2[k];
                derivative(y, k3);
                for (int k = 0; k < 6; ++k)
                    y[k] = state[k] + hh * k3[k];
                derivative(y, k4);
                for (int k = 0; k < 6; ++k)
                    state[k] += hh / 6.0 * (k1[k] + 2.0 * k2[k] + 2.0 * k3[k] + k4[k]);
            }
            const physx::PxVec3 p = loose.Particle(i);
            EXPECT_NEAR(state[0], p.x, 0.03) << "scale " << scale << ", particle " << i;
            EXPECT_NEAR(state[2], p.z, 0.03) << "scale " << scale << ", particle " << i;
        }
    }
}

// A sphere set far past a particle between two steps moves there over the
// next step's iterations; when its path jumps across the particle between two
// iterations only swept contact catches it, and the particle is carried on.
TEST(ClothKit, SweptContactCatchesASphereJumpingThroughTheCloth)
{
    Grid grid = MakeGrid(2, 0.01f);
    for (const bool swept : {false, true})
    {
        ClothScene world;
        LooseCloth loose(world, grid, 1.0f, 600.0f);
        loose.cloth->setClothFlag(physx::PxClothFlag::eSWEPT_CONTACT, swept);
        physx::PxClothCollisionSphere sphere{physx::PxVec3(0.005f, -1.1f, 0.005f), 0.05f};
        loose.cloth->setCollisionSpheres(&sphere, 1);
        world.Step(1.0f / 60.0f);
        EXPECT_EQ(10u, loose.cloth->getLastIterationCount());
        // 2 m in ten iterations: at y = -0.9, ..., -0.1, 0.1, ..., 0.9.
        sphere.pos.y = 0.9f;
        loose.cloth->setCollisionSpheres(&sphere, 1);
        world.Step(1.0f / 60.0f);
        for (size_t i = 0; i < grid.particles.size(); ++i)
        {
            if (swept)
            {
                EXPECT_GT(loose.Particle(i).y, 0.5f) << i;
            }
            else
            {
                EXPECT_NEAR(0.0f, loose.Particle(i).y, 1e-6f) << i;
            }
        }
        // A sphere set where it already is stays there: a step with it still
        // in place leaves the particles alone.
        world.Step(1.0f / 60.0f);
        if (!swept)
        {
            EXPECT_NEAR(0.0f, loose.Particle(0).y, 1e-6f);
        }
    }
}

// The collision mass scale: particles resting on a sphere weigh more in the
// fabric's constraints, so the part hanging over its side drags the cloth
// off it more slowly.
TEST(ClothKit, TheCollisionMassScaleWeighsCollidingParticles)
{
    const int n = 9;
    Grid grid = MakeGrid(n, 0.1f);
    float drift[2];
    for (const float massScale : {0.0f, 20.0f})
    {
        ClothScene world;
        LooseCloth loose(world, grid, 1.0f, 300.0f);
        loose.cloth->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, false);
        loose.cloth->setCollisionMassScale(massScale);
        const physx::PxClothCollisionSphere sphere{physx::PxVec3(0.2f, -0.5f, 0.4f), 0.5f};
        loose.cloth->setCollisionSpheres(&sphere, 1);
        for (int i = 0; i < 20; ++i)
            world.Step(1.0f / 60.0f);
        // The particle that started over the sphere's top, (0.2, 0, 0.4).
        drift[massScale > 0.0f ? 1 : 0] = loose.Particle(4 * n + 2).x - 0.2f;
    }
    EXPECT_GT(drift[0], 0.05f) << drift[1];
    EXPECT_LT(drift[1], 0.6f * drift[0]) << drift[0];
}
