// The 2D physics module: its four callbacks in the module manager's lists and
// the manager behind IPhysics2D. The classes register in the module's fixed
// order.
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"

// These are declared here rather than through a header, so a new class needs both a declaration in
// this list and a call in RegisterModuleClasses_Physics2D. A declaration without the call still
// builds, but leaves the class unregistered.
void RegisterClass_Physics2DSettings();
void RegisterClass_Rigidbody2D();
void RegisterClass_PhysicsMaterial2D();
void RegisterClass_Collider2D();
void RegisterClass_CircleCollider2D();
void RegisterClass_PolygonCollider2D();
void RegisterClass_BoxCollider2D();
void RegisterClass_EdgeCollider2D();
void RegisterClass_PhysicsUpdateBehaviour2D();
void RegisterClass_ConstantForce2D();
void RegisterClass_Joint2D();
void RegisterClass_AnchoredJoint2D();
void RegisterClass_SpringJoint2D();
void RegisterClass_DistanceJoint2D();
void RegisterClass_HingeJoint2D();
void RegisterClass_SliderJoint2D();
void RegisterClass_WheelJoint2D();
void RegisterClass_Effector2D();
void RegisterClass_AreaEffector2D();
void RegisterClass_PointEffector2D();
void RegisterClass_PlatformEffector2D();
void RegisterClass_SurfaceEffector2D();

// The context parameter is unnamed because nothing here reads it; it is there for the signature of
// the callback passed to AddModule.
void RegisterModuleClasses_Physics2D(ClassRegistrationContext&)
{
    RegisterClass_Physics2DSettings();
    RegisterClass_Rigidbody2D();
    RegisterClass_PhysicsMaterial2D();
    RegisterClass_Collider2D();
    RegisterClass_CircleCollider2D();
    RegisterClass_PolygonCollider2D();
    RegisterClass_BoxCollider2D();
    RegisterClass_EdgeCollider2D();
    RegisterClass_PhysicsUpdateBehaviour2D();
    RegisterClass_ConstantForce2D();
    RegisterClass_Joint2D();
    RegisterClass_AnchoredJoint2D();
    RegisterClass_SpringJoint2D();
    RegisterClass_DistanceJoint2D();
    RegisterClass_HingeJoint2D();
    RegisterClass_SliderJoint2D();
    RegisterClass_WheelJoint2D();
    RegisterClass_Effector2D();
    RegisterClass_AreaEffector2D();
    RegisterClass_PointEffector2D();
    RegisterClass_PlatformEffector2D();
    RegisterClass_SurfaceEffector2D();
}

void ExportPhysics2DBindings();

// The module's internal calls: one table, run by the module's callback.
void RegisterModuleICalls_Physics2D()
{
    ExportPhysics2DBindings();
}

void InitializeModule_Physics2D()
{
    // Raw storage and placement new keep the manager under the kMemPhysics2D label, so it must be
    // torn down by an explicit destructor call and VEZOD_FREE with that label, never by delete.
    void* memory = VEZOD_MALLOC_ALIGNED(kMemPhysics2D, sizeof(Physics2DManager), 16);
    SetIPhysics2D(new (memory) Physics2DManager());
    // The shared state is a separate object and may be null here; the manager is then reachable
    // only through GetIPhysics2D.
    if (g_Physics2DState != nullptr)
        g_Physics2DState->manager = GetIPhysics2D();
}

void CleanupModule_Physics2D()
{
    // With no manager set, only the pointer resets below run.
    if (IPhysics2D* physics = GetIPhysics2D())
    {
        // The destructor is virtual, so this call through the interface runs ~Physics2DManager.
        // Both pointers are cleared only afterwards, so GetIPhysics2D still answers the manager
        // while it runs.
        physics->~IPhysics2D();
        VEZOD_FREE(kMemPhysics2D, physics);
    }
    SetIPhysics2D(nullptr);
    if (g_Physics2DState != nullptr)
        g_Physics2DState->manager = nullptr;
}

void RegisterModule_Physics2D()
{
    // The four callbacks go in by position: classes, internal calls, initialize, cleanup.
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Physics2D, &RegisterModuleICalls_Physics2D, &InitializeModule_Physics2D,
                                   &CleanupModule_Physics2D);
}

namespace
{
// Constructed during static initialization, before main makes any call of its own, so it receives
// only a function pointer and no manager exists yet.
StaticModuleRegistration s_Physics2DModuleRegistration(kModulePhysics2D, &RegisterModule_Physics2D);
}  // namespace
