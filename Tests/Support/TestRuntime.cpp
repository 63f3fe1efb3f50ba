#include "Tests/Support/TestRuntime.h"

#include "Runtime/Core/Threads/CurrentThread.h"

void InitializeTestRuntime()
{
    CurrentThread::SetMainThread();
}
