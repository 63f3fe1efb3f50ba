#include "Tests/Support/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Support/LogCapture.h"

MonoManager* StartScriptingTestRuntime(const std::string& dataFolder, void (*beforeLoad)())
{
    if (!FileSystemIsMounted())
        FileSystem::Start();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    SetApplicationPath(dataFolder);
    File::SetCurrentDirectory(dataFolder);
    if (!InitializeMonoFromMain({dataFolder + "/Managed"}, dataFolder + "/Managed/etc", 0, nullptr))
    {
        ADD_FAILURE() << "the managed runtime did not start over " << dataFolder;
        return nullptr;
    }
    if (beforeLoad != nullptr)
        beforeLoad();
    LogCapture capture;
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"VezodEngine.dll", "", "Assembly-CSharp.dll"});
    const int result = manager->ReloadAssembly();
    if (result != MonoManager::kEverythingLoaded)
    {
        ADD_FAILURE() << "the script assemblies did not load (" << result << "):\n" << capture.Console();
        return nullptr;
    }
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    return manager;
}
