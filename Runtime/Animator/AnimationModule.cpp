// The animation module: registers the legacy animation classes, the
// controller and avatar assets and the Animator with the class registry and
// publishes its IAnimation, skin-matrix hook and the legacy networking's
// access to the components' states.
#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/Animator/AnimationModuleInterfaces.h"
#include "Runtime/Core/Startup/ModuleManager.h"

void RegisterClass_Animation();
void RegisterClass_AnimationClip();
void RegisterClass_Motion();
void RegisterClass_Avatar();
void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
void RegisterClass_AnimatorOverrideController();
void RegisterClass_Animator();
// The internal calls' exporters (generated from the signature tables), called
// in the module's order.
void ExportRuntimeAnimatorControllerBindings();
void ExportAnimatorBindings();
void ExportAnimatorUtilityBindings();
void ExportAnimatorControllerParameterBindings();
void ExportAnimationsBindings();
void ExportAvatarBuilderBindings();
void ExportAvatarBindings();
void ExportAnimatorOverrideControllerBindings();
void ExportAnimationPlayableBindings();
void ExportAnimationMixerPlayableBindings();
void ExportAnimationClipPlayableBindings();
void ExportAnimatorControllerPlayableBindings();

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
    RegisterClass_Animator();
}

void RegisterModuleICalls_Animation()
{
    ExportRuntimeAnimatorControllerBindings();
    ExportAnimatorBindings();
    ExportAnimatorUtilityBindings();
    ExportAnimatorControllerParameterBindings();
    ExportAnimationsBindings();
    ExportAvatarBuilderBindings();
    ExportAvatarBindings();
    ExportAnimatorOverrideControllerBindings();
    ExportAnimationPlayableBindings();
    ExportAnimationMixerPlayableBindings();
    ExportAnimationClipPlayableBindings();
    ExportAnimatorControllerPlayableBindings();
}

// The muscle-clip names must exist before any clip is read or bound, and the
// renames of older avatar and controller fields before any avatar or
// controller is read, whichever of the module and the classes initialises
// first (both ask for them; asking twice changes nothing). The human trait
// names come with the Animator's class hooks.
void InitializeModule_Animation()
{
    kinetra::animation::InitializeMuscleClipTables();
    kinetra::animation::AvatarConstant::InitializeClass();
    kinetra::animation::ControllerConstant::InitializeClass();
    // Before the classes are initialised: renderers register their custom
    // bindings through IAnimation then.
    InitializeAnimationModuleInterfaces();
    InitializeAnimationStateNetworkProvider();
}

void CleanupModule_Animation()
{
    CleanupAnimationStateNetworkProvider();
    CleanupAnimationModuleInterfaces();
}

void RegisterModule_Animation()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Animation, &RegisterModuleICalls_Animation, &InitializeModule_Animation,
                                   &CleanupModule_Animation);
}

StaticModuleRegistration s_AnimationModuleRegistration(kModuleAnimation, &RegisterModule_Animation);
}  // namespace
