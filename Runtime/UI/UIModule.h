// The module "UI": the canvas renderer, canvas group and canvas classes and
// their internal calls (the module manager calls these).
#pragma once

struct ClassRegistrationContext;

void RegisterModule_UI();
void RegisterModuleClasses_UI(ClassRegistrationContext& context);
void RegisterModuleICalls_UI();
void InitializeModule_UI();
void CleanupModule_UI();
