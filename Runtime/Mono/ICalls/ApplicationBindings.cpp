// The managed Application class's internal calls: asking the player to quit at
// the end of the frame, and taking the request back.
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Player/Loop/PlayerManagerAccess.h"

namespace
{
void Application_CUSTOM_Quit()
{
    PlayerManagers::SetShouldQuit(true);
}

void Application_CUSTOM_CancelQuit()
{
    PlayerManagers::SetShouldQuit(false);
}

void ExportVezodEngineApplicationBindings()
{
    RegisterInternalCall("VezodEngine.Application::Quit", reinterpret_cast<const void*>(&Application_CUSTOM_Quit));
    RegisterInternalCall("VezodEngine.Application::CancelQuit", reinterpret_cast<const void*>(&Application_CUSTOM_CancelQuit));
}

MonoBindingsRegistration s_ApplicationBindings(kExportVezodEngineApplicationBindings, &ExportVezodEngineApplicationBindings);
}  // namespace
