// The scripted engine start of ToolRuntime.h, in a file of its own: binaries
// that start only the engine services need not bring the managed runtime.
#include "Tools/DataFolderBuilder/ToolRuntime.h"

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
template<class T>
T* MakeManager(int classID, ManagerContext::Slot slot)
{
    // Produces the manager, gives it default values, wakes it and enters it in its context slot,
    // in that order, so that code finding it through the context meets a finished manager.
    T* manager = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(slot, manager);
    return manager;
}
}  // namespace

MonoManager* StartScriptedEngineForTools(const std::string& dataFolder, std::string& error, void (*beforeLoad)())
{
    static MonoManager* s_Manager = nullptr;
    // Set only after a complete start, so a call after a failed one runs the whole sequence again
    // instead of returning null at once.
    if (s_Manager != nullptr)
        return s_Manager;
    StartEngineServicesForTools(false);
    ManagerContextInitializeClasses();
    // Both steps use dataFolder before the runtime starts. The folder change affects the whole
    // process, so relative paths used later by the caller resolve against dataFolder.
    SetApplicationPath(dataFolder);
    File::SetCurrentDirectory(dataFolder);
    if (!InitializeMonoFromMain({dataFolder + "/Managed"}, dataFolder + "/Managed/etc", 0, nullptr))
    {
        error = "the managed runtime did not start";
        return nullptr;
    }
    if (beforeLoad != nullptr)
        beforeLoad();
    MakeManager<TagManager>(kTagManagerClassID, ManagerContext::kTagManager)->RegisterDefaultTagsAndLayerMasks();
    MakeManager<DelayedCallManager>(kDelayedCallManagerClassID, ManagerContext::kDelayedCallManager);
    MakeManager<TimeManager>(kTimeManagerClassID, ManagerContext::kTimeManager);
    MakeManager<InputManager>(kInputManagerClassID, ManagerContext::kInputManager);
    // Made by hand rather than through MakeManager, because it enters its context slot only once
    // its assemblies have loaded.
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"VezodEngine.dll", "", "Assembly-CSharp.dll"});
    const int result = manager->ReloadAssembly();
    if (result != MonoManager::kEverythingLoaded)
    {
        // The numeric result of the load goes into the message, as it is the one detail that tells
        // the failures apart.
        error = "the assemblies of " + dataFolder + " did not load (" + std::to_string(result) + ")";
        return nullptr;
    }
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    s_Manager = manager;
    return manager;
}
