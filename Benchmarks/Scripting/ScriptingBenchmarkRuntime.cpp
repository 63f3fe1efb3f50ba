#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"

namespace
{
bool QuietBenchmarkStart(LogType, const char*, va_list)
{
    return false;
}
}  // namespace

MonoManager* StartScriptingBenchmarkRuntime(const char* benchmarkAssembly)
{
    std::string folder = VEZOD_SCRIPTING_BENCHMARK_FOLDER;
    FileSystem::Start();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    SetApplicationPath(folder + "/Bundle");
    File::SetCurrentDirectory(folder + "/Data");
    SetLogEntryHandler(QuietBenchmarkStart);
    InitializeMonoFromMain({folder + "/Data/Managed"}, folder + "/Data/Managed/etc", 0, nullptr);
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"VezodEngine.dll", "", benchmarkAssembly});
    manager->ReloadAssembly();
    SetLogEntryHandler(nullptr);
    return manager;
}
