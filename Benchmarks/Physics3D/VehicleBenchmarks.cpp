// Vehicles beside their anchors in the same run: the suspension rays of 400
// wheels (100 four-wheel cars on a floor) through our suspension-ray caster
// against Bullet's rayTest for the same rays in a plain world of the same
// shapes; the vehicle update of the 100 cars against the same wheels as
// btRaycastVehicle (the models differ: the ratio is reported, not a target).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Benchmarks/Physics3D/PlainBulletWorld.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Vehicles.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
constexpr int kCars = 100;
const float kWheelX = 0.9f, kWheelZ = 1.5f, kWheelY = -0.3f;

Vector3f CarPosition(int i)
{
    return Vector3f(static_cast<float>(i % 10) * 6.0f - 27.0f, 1.05f, static_cast<float>(i / 10) * 8.0f - 36.0f);
}

// The 100 cars of our scene on a floor, settled for a few steps.
struct CarScene
{
    PhysicsScene scene;
    CarScene()
    {
        scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(200, 0.5f, 200));
        for (int c = 0; c < kCars; ++c)
        {
            Vezod::GameObject& root = scene.MakeObject("car", CarPosition(c));
            Rigidbody& body = scene.AddBody(root);
            scene.AddBoxCollider(root, Vector3f(2.0f, 0.5f, 4.0f));
            body.SetMass(1000.0f);
            for (int w = 0; w < 4; ++w)
            {
                const Vector3f local((w & 1) ? kWheelX : -kWheelX, kWheelY, (w & 2) ? -kWheelZ : kWheelZ);
                scene.AddWheelCollider(scene.MakeObject("wheel", CarPosition(c) + local, &root));
            }
        }
        for (int i = 0; i < 10; ++i)
            scene.Step();
    }
};

// The same chassis boxes and floor in a plain Bullet world.
struct PlainCars
{
    PlainBulletWorld plain;
    btBoxShape chassis{btVector3(1.0f, 0.25f, 2.0f)};
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btVehicleRaycaster> raycaster;

    explicit PlainCars(bool withVehicles)
    {
        plain.AddFloor(&plain.floorShape);
        raycaster.reset(new btDefaultVehicleRaycaster(&plain.world));
        for (int c = 0; c < kCars; ++c)
        {
            const Vector3f p = CarPosition(c);
            btVector3 inertia;
            chassis.calculateLocalInertia(1000.0f, inertia);
            btTransform transform;
            transform.setIdentity();
            transform.setOrigin(btVector3(p.x, p.y, p.z));
            plain.bodies.emplace_back(new btRigidBody(1000.0f, nullptr, &chassis, inertia));
            btRigidBody* body = plain.bodies.back().get();
            body->setWorldTransform(transform);
            body->setActivationState(DISABLE_DEACTIVATION);
            plain.world.addRigidBody(body);
            if (!withVehicles)
                continue;
            tuning.m_suspensionStiffness = 35.0f;
            tuning.m_suspensionDamping = 4.5f;
            tuning.m_maxSuspensionTravelCm = 30.0f;
            vehicles.emplace_back(new btRaycastVehicle(tuning, body, raycaster.get()));
            btRaycastVehicle* vehicle = vehicles.back().get();
            vehicle->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w)
            {
                const btVector3 connection((w & 1) ? kWheelX : -kWheelX, kWheelY, (w & 2) ? -kWheelZ : kWheelZ);
                vehicle->addWheel(connection, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.5f, tuning, (w & 2) == 0);
            }
            plain.world.addVehicle(vehicle);
        }
        for (int i = 0; i < 10; ++i)
            plain.world.stepSimulation(0.02f, 0, 0.02f);
    }
    ~PlainCars()
    {
        for (auto& vehicle : vehicles)
            plain.world.removeVehicle(vehicle.get());
    }
};

void BM_SuspensionRays_Anchor_BulletRayTest(benchmark::State& state)
{
    PlainCars cars(false);
    // The rays our cars cast: from each wheel's top down its travel plus radius.
    std::vector<std::pair<btVector3, btVector3>> rays;
    for (int c = 0; c < kCars; ++c)
    {
        for (int w = 0; w < 4; ++w)
        {
            const Vector3f p = CarPosition(c);
            const btVector3 top(p.x + ((w & 1) ? kWheelX : -kWheelX), p.y + kWheelY, p.z + ((w & 2) ? -kWheelZ : kWheelZ));
            rays.emplace_back(top, top - btVector3(0, 0.8f, 0));
        }
    }
    int hits = 0;
    for (auto _ : state)
    {
        for (const auto& ray : rays)
        {
            btCollisionWorld::ClosestRayResultCallback callback(ray.first, ray.second);
            cars.plain.world.rayTest(ray.first, ray.second, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays"] = static_cast<double>(rays.size());
}

void BM_SuspensionRays_OurCaster(benchmark::State& state)
{
    CarScene cars;
    std::vector<physx::PxVehicleWheels*> vehicles;
    for (unsigned i = 0; i < GetRegisteredVehicleCount(); ++i)
        vehicles.push_back(GetRegisteredVehicle(i));
    // What the update does: the scene's query shapes gathered once, then the rays.
    for (auto _ : state)
        CastAllSuspensionRays();
    state.counters["rays"] = static_cast<double>(vehicles.size() * 4);
}

void BM_Vehicles_Anchor_BtRaycastVehicle(benchmark::State& state)
{
    PlainCars cars(true);
    for (auto _ : state)
    {
        for (auto& vehicle : cars.vehicles)
            vehicle->updateVehicle(0.02f);
    }
}

void BM_Vehicles_UpdateVehicles(benchmark::State& state)
{
    CarScene cars;
    for (auto _ : state)
        UpdateVehicles(0.02f);
}
}  // namespace

BENCHMARK(BM_SuspensionRays_Anchor_BulletRayTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuspensionRays_OurCaster)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vehicles_Anchor_BtRaycastVehicle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vehicles_UpdateVehicles)->Unit(benchmark::kMicrosecond);
