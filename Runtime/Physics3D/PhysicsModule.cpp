// The 3D physics module: its four callbacks in the module manager's lists. The
// classes register in the module's fixed order; classes whose code is not in
// this player yet are left to the registry, which enters them as known but not
// producible.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Physics3D/PhysicsModule.h"

void RegisterClass_Rigidbody();
void RegisterClass_PhysicsManager();
void RegisterClass_Collider();

void RegisterModuleClasses_Physics(ClassRegistrationContext&)
{
    // Rigidbody, PhysicsManager, Collider, then the joints, colliders, material,
    // constant force, controller, wheel and cloth as they are built.
    RegisterClass_Rigidbody();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
}

// Every internal call of the module, from one table; calls not built yet raise
// when a script reaches them.
void RegisterModuleICalls_Physics()
{
    ExportDynamicsBindings();
}

// The IPhysics interface registers here once it exists; until then module
// initialisation and cleanup have nothing to register.
void InitializeModule_Physics() {}
void CleanupModule_Physics() {}

void RegisterModule_Physics()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Physics, &RegisterModuleICalls_Physics, &InitializeModule_Physics,
                                   &CleanupModule_Physics);
}

namespace
{
StaticModuleRegistration s_PhysicsModuleRegistration(kModulePhysics, &RegisterModule_Physics);
}  // namespace
