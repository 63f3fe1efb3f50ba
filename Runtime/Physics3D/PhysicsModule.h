// The 3D physics module's entry points (the module manager calls them).
#pragma once

struct ClassRegistrationContext;

void RegisterModule_Physics();
void RegisterModuleClasses_Physics(ClassRegistrationContext& context);
void RegisterModuleICalls_Physics();
void InitializeModule_Physics();
void CleanupModule_Physics();
// Registers the module's IPhysics, and unregisters and frees it again.
void InitializePhysicsModule();
void CleanupPhysicsModule();
