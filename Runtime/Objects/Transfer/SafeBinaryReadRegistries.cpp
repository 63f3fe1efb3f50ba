// The life of the tolerant reader's process-wide registries. Both are made on
// first use (so a reader works before start-up ran too) and freed at shutdown.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

namespace
{
void CreateRegistries(void*)
{
    GetGlobalAllowNameConversions();
}

void DestroyRegistries(void*)
{
    CleanupGlobalAllowNameConversions();
    SafeBinaryRead::CleanupConverterTable();
}

RegisterRuntimeInitializeAndCleanup s_SafeBinaryReadRegistries(CreateRegistries, DestroyRegistries);
}
