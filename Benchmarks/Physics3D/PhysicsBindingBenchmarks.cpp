// Rigidbody.AddForce called from a script (the binding resolves the body and
// the body checks and queues the force) against an empty internal call of the
// same signature. The managed loops run many calls per runtime invoke.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// Times two managed loops through one path: RunLoop passes the bench class, the body's handle and
// a managed method name to RunManagedCallLoop. World() starts the scripting runtime, the physics
// manager and one Rigidbody on the first call, before the loop runs. Both benchmarks share that
// body, so the difference between them is the work behind the internal call.
constexpr int kCallsPerInvoke = 1000;

void EmptyInternalCall(MonoObject*, Vector3f&, int) {}

struct PhysicsBindingWorld
{
    MonoClass* bench = nullptr;
    uint32_t body = 0;

    // The order matters: the runtime comes first because the manager it returns is needed for the
    // context and the class lookup, and the physics manager is in the context before the Rigidbody
    // is added.
    PhysicsBindingWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchPhysics.dll");
        RegisterInternalCall("Bench.Physics::Empty", reinterpret_cast<const void*>(&EmptyInternalCall));
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        SetIsWorldPlaying(true);
        bench = manager->GetMonoClassWithAssemblyName("Physics", "Bench", "BenchPhysics.dll");
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
        Vezod::GameObject* object = MonoCreateGameObject("Body");
        std::string error;
        Rigidbody* rigidbody = static_cast<Rigidbody*>(AddComponent(*object, "Rigidbody", &error));
        // A strong, unpinned handle: it keeps the wrapper alive between runs, while the collector
        // may still move it, so the handle is stored and not the raw object pointer.
        body = mono_gchandle_new(Scripting::ScriptingWrapperFor(rigidbody), 0);
    }
};

PhysicsBindingWorld& World()
{
    // Built once and deliberately never deleted, so no teardown runs at exit.
    static PhysicsBindingWorld* world = new PhysicsBindingWorld();
    return *world;
}

void RunLoop(benchmark::State& state, const char* name)
{
    PhysicsBindingWorld& world = World();
    RunManagedCallLoop(state, world.bench, world.body, name, kCallsPerInvoke);
}

void BM_AddForceBinding(benchmark::State& state)
{
    RunLoop(state, "AddForceCalls");
}
BENCHMARK(BM_AddForceBinding);

// Anchor: an internal call that does nothing, with the same arguments.
void BM_AddForce_Anchor_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}
BENCHMARK(BM_AddForce_Anchor_EmptyInternalCall);
}  // namespace
