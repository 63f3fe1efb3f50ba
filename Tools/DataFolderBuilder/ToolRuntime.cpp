/*
 * Starts the basic engine services once per process for tools, and the persistent manager on the
 * first call that asks for it.
 */
#include "Tools/DataFolderBuilder/ToolRuntime.h"

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"

void StartEngineServicesForTools(bool withPersistentManager)
{
    static bool s_Started = false;
    if (!s_Started)
    {
        s_Started = true;
        if (!FileSystemIsMounted())
            FileSystem::Start();
        InitializeAsyncReadManager();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    // Outside the once-only block, so a first call without the persistent manager can be followed
    // by one with it.
    if (withPersistentManager && GetPersistentManagerPtr() == nullptr)
        InitPathNamePersistentManager();
}
