// The animation module: registers the legacy animation classes and the
// controller and avatar assets with the class registry and publishes its
// IAnimation and skin-matrix hook. The Animator component is not built yet:
// the registry's placeholder stands for it.
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Core/Startup/ModuleManager.h"

void RegisterClass_Animation();
void RegisterClass_AnimationClip();
void RegisterClass_Motion();
void RegisterClass_Avatar();
void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
void RegisterClass_AnimatorOverrideController();
void InitializeAnimationModuleInterfaces();
void CleanupAnimationModuleInterfaces();

namespace
{
void RegisterModuleClasses_Animation(ClassRegistrationContext&)
{
    RegisterClass_Animation();
    RegisterClass_AnimationClip();
    RegisterClass_Motion();
    RegisterClass_Avatar();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_AnimatorOverrideController();
}

// The scripting calls of Animation and AnimationState come with their bindings.
void RegisterModuleICalls_Animation() {}

// The muscle-clip names must exist before any clip is read or bound, and the
// renames of older avatar and controller fields before any avatar or
// controller is read; the human trait names before any script or tool asks
// for them (the Animator's class hooks, which would otherwise build them, do
// not exist yet).
void InitializeModule_Animation()
{
    kinetra::animation::InitializeMuscleClipTables();
    HumanTrait::InitializeClass();
    kinetra::animation::AvatarConstant::InitializeClass();
    kinetra::animation::ControllerConstant::InitializeClass();
    // Before the classes are initialised: renderers register their custom
    // bindings through IAnimation then.
    InitializeAnimationModuleInterfaces();
}

void CleanupModule_Animation()
{
    CleanupAnimationModuleInterfaces();
    HumanTrait::CleanupClass();
}

void RegisterModule_Animation()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Animation, &RegisterModuleICalls_Animation, &InitializeModule_Animation,
                                   &CleanupModule_Animation);
}

StaticModuleRegistration s_AnimationModuleRegistration(kModuleAnimation, &RegisterModule_Animation);
}  // namespace
