// The runtime manager's registration among the ordered static initialisers:
// it exists from start-up, whether or not a scene has realtime GI. The
// processor count is read once, here.
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

namespace
{
void InitializeEnlightenRuntimeManager(void*)
{
    int processors = systeminfo::GetProcessorCount();
    EnlightenRuntimeManager::InitializeClass(&processors);
}
}  // namespace

static RegisterRuntimeInitializeAndCleanup gInitEnlightenRuntimeManager(InitializeEnlightenRuntimeManager, nullptr, 0);
