// The text module's entry points (the module manager calls them).
#pragma once

struct ClassRegistrationContext;

void RegisterModule_TextRendering();
void RegisterModuleClasses_TextRendering(ClassRegistrationContext& context);
void RegisterModuleICalls_TextRendering();
void InitializeModule_TextRendering();
void CleanupModule_TextRendering();
// Installs the text interface and the module's hooks, and removes them again.
void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
