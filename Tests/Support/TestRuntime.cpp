#include "Tests/Support/TestRuntime.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"

void InitializeTestRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    // The ordered static initialisers, as the player's runtime start-up runs them.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}
