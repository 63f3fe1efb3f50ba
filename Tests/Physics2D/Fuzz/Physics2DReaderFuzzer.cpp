// Reads arbitrary bytes as the stored fields of one of ten 2D physics classes
// (the settings, the rigid body, the material, the box, circle and polygon
// colliders, and the area, point, platform and surface effectors) through the
// classes' own transfers on the real object model: with the streamed reader in
// either byte order, or with the tolerant reader under the class's own tree.
// The object read is live in a small scene, so its values then reach the 2D
// world through its load-time checks and awake, and the world steps.
//
// Whatever the bytes, the reads stay inside them (an allocation of exactly
// their size), nothing aborts inside the physics library, every body's pose
// stays finite, and an object read once writes and reads back to the same
// bytes.
//
// Input: a header byte (its value modulo 10 chooses the class; bit 4 the byte
// order; bit 5 cuts the record at the input's end; bit 6 the tolerant reader),
// then bytes laid over the class's own stored fields, which start after the
// component base's fields (the owner reference and the enabled flag, which
// the loader resolves and which are not the class's own); an input longer
// than the fields runs past them. Each class's own record in both byte orders
// goes to VEZOD_FUZZ_SEED_DIR as a seed when it is set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

using EngineFuzz::Check;

namespace
{
constexpr int kClassCount = 10;

struct Scene
{
    Physics2DScene* scene = nullptr;
    std::vector<Vezod::GameObject*> bodies;
    Object* objects[kClassCount] = {};
    // Each class's stored record as made, in both byte orders, and where its
    // own fields start.
    std::vector<uint8_t> defaults[kClassCount][2];
    size_t base[kClassCount] = {};
};
Scene s_Scene;

template<class T>
T& Attach(Vezod::GameObject& object, const char* className)
{
    std::string error;
    T* component = static_cast<T*>(AddComponent(object, className, &error));
    if (component == nullptr)
        EngineFuzz::Fail("a 2D component could not be added");
    return *component;
}

void BuildScene()
{
    Scene& s = s_Scene;
    s.scene = new Physics2DScene();
    Physics2DScene& scene = *s.scene;
    PhysicsMaterial2D& material = *static_cast<PhysicsMaterial2D*>(
        Object::Produce(kPhysicsMaterial2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material.Reset();
    material.SetFriction(0.3f);
    material.SetBounciness(0.2f);

    Vezod::GameObject& crate = scene.MakeObject("crate", Vector3f(0.0f, 2.0f, 0.0f));
    Rigidbody2D& body = scene.AddBody(crate);
    BoxCollider2D& box = scene.AddBox(crate, Vector2f(1.0f, 0.5f));
    box.SetMaterial(&material);
    Vezod::GameObject& ball = scene.MakeObject("ball", Vector3f(1.0f, 3.0f, 0.0f));
    scene.AddBody(ball);
    CircleCollider2D& circle = scene.AddCircle(ball, 0.25f);
    Vezod::GameObject& ground = scene.MakeObject("ground", Vector3f(0.0f, 0.0f, 0.0f));
    PolygonCollider2D& polygon = scene.AddPolygon(ground, {{Vector2f(-5, -1), Vector2f(5, -1), Vector2f(5, 0), Vector2f(0, 0.5f), Vector2f(-5, 0)}});

    Vezod::GameObject& zone = scene.MakeObject("zone", Vector3f(0.0f, 1.0f, 0.0f));
    scene.AddBox(zone, Vector2f(4.0f, 4.0f), Vector2f(0.0f, 0.0f), true).SetUsedByEffector(true);
    AreaEffector2D& area = Attach<AreaEffector2D>(zone, "AreaEffector2D");
    Vezod::GameObject& well = scene.MakeObject("well", Vector3f(2.0f, 1.0f, 0.0f));
    scene.AddCircle(well, 2.0f, Vector2f(0.0f, 0.0f), true).SetUsedByEffector(true);
    PointEffector2D& point = Attach<PointEffector2D>(well, "PointEffector2D");
    Vezod::GameObject& ledge = scene.MakeObject("ledge", Vector3f(0.0f, 1.5f, 0.0f));
    scene.AddBox(ledge, Vector2f(3.0f, 0.2f)).SetUsedByEffector(true);
    PlatformEffector2D& platform = Attach<PlatformEffector2D>(ledge, "PlatformEffector2D");
    Vezod::GameObject& belt = scene.MakeObject("belt", Vector3f(0.0f, -0.5f, 0.0f));
    scene.AddBox(belt, Vector2f(10.0f, 0.5f)).SetUsedByEffector(true);
    SurfaceEffector2D& surface = Attach<SurfaceEffector2D>(belt, "SurfaceEffector2D");

    s.bodies = {&crate, &ball};
    Object* objects[kClassCount] = {&scene.Settings(), &body, &material, &box, &circle, &polygon, &area, &point, &platform, &surface};
    for (int which = 0; which < kClassCount; ++which)
    {
        s.objects[which] = objects[which];
        s.defaults[which][0] = WriteStreamed<false>(*objects[which]);
        s.defaults[which][1] = WriteStreamed<true>(*objects[which]);
        s.base[which] = EngineFuzz::ComponentBaseBytes(*objects[which]);
        Check(s.base[which] <= s.defaults[which][0].size(), "the base fields outgrow the record");
    }
    for (int step = 0; step < 3; ++step)
        scene.Step();
}

void StartRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    BuildScene();
}

// What loading does after the read: the repairs, then the awake that hands
// the values to the world.
void Load(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

void StepAndCheck()
{
    Scene& s = s_Scene;
    // A step costs what the iteration counts ask, and stored settings may ask
    // for billions (any count of at least 1 is a valid setting): the steps
    // here take at most 64 of each, so an input runs in bounded time.
    Physics2DSettings& settings = s.scene->Settings();
    if (settings.GetVelocityIterations() > 64)
        settings.SetVelocityIterations(64);
    if (settings.GetPositionIterations() > 64)
        settings.SetPositionIterations(64);
    for (int step = 0; step < 2; ++step)
        s.scene->Step();
    for (Vezod::GameObject* body : s.bodies)
    {
        const Vector3f position = TransformOf2D(*body).GetPosition();
        Check(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z), "a body's pose is not finite");
    }
}

template<bool kSwap>
void ReadOne(int which, const uint8_t* data, size_t size, bool cut, bool tolerant)
{
    Object& object = *s_Scene.objects[which];
    const std::vector<uint8_t> record = EngineFuzz::Overlay(s_Scene.defaults[which][kSwap ? 1 : 0], s_Scene.base[which], data, size, cut);
    bool whole = true;
    if (tolerant)
        EngineFuzz::ReadTolerant(object, record, kSwap);
    else
        whole = !ReadStreamed<kSwap>(object, record).outOfBounds;
    Load(object);
    if (whole)
        EngineFuzz::CheckWritesBackWhole<kSwap>(object);
    StepAndCheck();
    // The next input starts from the object as made.
    Check(!ReadStreamed<kSwap>(object, s_Scene.defaults[which][kSwap ? 1 : 0]).outOfBounds, "an object's own record reads out of bounds");
    Load(object);
}

void WriteSeeds(const char* folder)
{
    for (int which = 0; which < kClassCount; ++which)
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which) + "-" + std::to_string(swap), static_cast<uint8_t>(which | (swap << 4)),
                                  s_Scene.defaults[which][swap], s_Scene.base[which]);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzPhysics2DReaders");
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const int which = (header & 15) % kClassCount;
    const bool cut = (header & 32) != 0, tolerant = (header & 64) != 0;
    if ((header & 16) != 0)
        ReadOne<true>(which, data + 1, size - 1, cut, tolerant);
    else
        ReadOne<false>(which, data + 1, size - 1, cut, tolerant);
    return 0;
}

// The engine's own allocators keep freed blocks for reuse without telling the
// address checker, so the poison it lays on an array's length cookie (written
// by a new[] in the instrumented 2D code) would outlive the array and flag the
// block's next, unrelated user. The cookies are left unpoisoned; the arrays
// themselves are still checked.
extern "C" const char* __asan_default_options()
{
    return "poison_array_cookie=0";
}
