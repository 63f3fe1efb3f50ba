// vezod-print-managers: prints the settings managers of a "mainData" file.
//
//   vezod-print-managers FILE
//
// Exits 0 when the file was read, 1 when it could not be, 2 for a bad command line.
#include <cstdio>
#include <string>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Tools/ManagerPrinter/ManagerPrinter.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-')
    {
        fprintf(stderr, "usage: vezod-print-managers FILE\n");
        return 2;
    }
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();

    std::string text, error;
    if (!DescribeGlobalManagersInFile(argv[1], text, error))
    {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fputs(text.c_str(), stdout);
    return 0;
}
