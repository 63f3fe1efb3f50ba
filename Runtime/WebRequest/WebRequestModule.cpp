// The module "VezodWebRequest": no classes; the internal calls of the request and
// handler classes; the manager's start-up and cleanup, which also install the curl
// downloads behind WWW::Create.
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/Generated/ExportDownloadHandlerBindings.h"
#include "Runtime/WebRequest/Generated/ExportUploadHandlerBindings.h"
#include "Runtime/WebRequest/Generated/ExportWebRequestBindings.h"

void RegisterModuleClasses_VezodWebRequest(ClassRegistrationContext&)
{
}

void RegisterModuleICalls_VezodWebRequest()
{
    ExportUploadHandlerBindings();
    ExportDownloadHandlerBindings();
    ExportWebRequestBindings();
}

void InitializeModule_VezodWebRequest()
{
    InitializeVezodWebRequestModule();
}

void CleanupModule_VezodWebRequest()
{
    CleanupVezodWebRequestModule();
}

void RegisterModule_VezodWebRequest()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_VezodWebRequest, &RegisterModuleICalls_VezodWebRequest,
                                   &InitializeModule_VezodWebRequest, &CleanupModule_VezodWebRequest);
}

namespace
{
StaticModuleRegistration s_VezodWebRequestModuleRegistration(kModuleVezodWebRequest, &RegisterModule_VezodWebRequest);
}  // namespace
