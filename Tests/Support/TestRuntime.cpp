#include "Tests/Support/TestRuntime.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

void InitializeTestRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
}
