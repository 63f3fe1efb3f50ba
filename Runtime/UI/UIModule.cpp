/*
 * Connects the UI classes and their internal calls to the engine's module manager. A static object
 * passes on RegisterModule_UI, which in turn gives the manager four callbacks: classes, internal
 * calls, initialisation and clean-up.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/UI/Generated/ExportCanvasGroupBindings.h"
#include "Runtime/UI/Generated/ExportCanvasRendererBindings.h"
#include "Runtime/UI/Generated/ExportRectTransformUtilBindings.h"
#include "Runtime/UI/Generated/ExportUICanvasBindings.h"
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
// Constructed during static initialisation, when globals of other source files may not exist yet,
// so it receives only the function's address and does not call it here.
StaticModuleRegistration s_UIModuleRegistration(kModuleUI, &RegisterModule_UI);
}  // namespace
