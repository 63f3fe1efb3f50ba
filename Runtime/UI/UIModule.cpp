#include "Runtime/UI/UIModule.h"

#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

void RegisterModuleClasses_UI(ClassRegistrationContext&)
{
    UI::RegisterClass_CanvasRenderer();
    UI::RegisterClass_CanvasGroup();
    UI::RegisterClass_Canvas();
}

void RegisterModuleICalls_UI()
{
    ExportCanvasGroupBindings();
    ExportCanvasRendererBindings();
    ExportUICanvasBindings();
    ExportRectTransformUtilBindings();
}

// The canvas manager lives with the canvas class (its initialisation and
// clean-up): the module itself holds nothing.
void InitializeModule_UI() {}

void CleanupModule_UI() {}

void RegisterModule_UI()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_UI, &RegisterModuleICalls_UI, &InitializeModule_UI, &CleanupModule_UI);
}

namespace
{
StaticModuleRegistration s_UIModuleRegistration(kModuleUI, &RegisterModule_UI);
}  // namespace
