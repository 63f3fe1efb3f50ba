#include "Tools/DirectorGraph/DirectorScripting.h"

#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tools/DirectorGraph/DirectorScene.h"

namespace
{
MonoManager* s_Manager = nullptr;

template<class T>
T* MakeManager(int classID, ManagerContext::Slot slot)
{
    T* manager = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(slot, manager);
    return manager;
}

std::string DescribeManagedException(MonoObject* exception)
{
    if (exception == nullptr)
        return "";
    MonoProperty* messageProperty = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* message = mono_property_get_value(messageProperty, exception, nullptr, nullptr);
    return std::string(mono_class_get_name(mono_object_get_class(exception))) + ":" + ManagedText(message);
}
}  // namespace

bool StartDirectorScripting(const std::string& dataFolder, std::string& error)
{
    if (s_Manager != nullptr)
        return true;
    FileSystem::Start();
    RegisterTestDirectorPlayer();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    File::SetCurrentDirectory(dataFolder);
    if (!InitializeMonoFromMain({dataFolder + "/Managed"}, dataFolder + "/Managed/etc", 0, nullptr))
    {
        error = "the managed runtime did not start";
        return false;
    }
    MakeManager<TagManager>(kTagManagerClassID, ManagerContext::kTagManager)->RegisterDefaultTagsAndLayerMasks();
    MakeManager<DelayedCallManager>(kDelayedCallManagerClassID, ManagerContext::kDelayedCallManager);
    MakeManager<TimeManager>(kTimeManagerClassID, ManagerContext::kTimeManager);
    MakeManager<InputManager>(kInputManagerClassID, ManagerContext::kInputManager);
    s_Manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_Manager->SetAssemblyNames({"VezodEngine.dll", "", "Assembly-CSharp.dll"});
    if (s_Manager->ReloadAssembly() != 0)
    {
        error = "the assemblies of " + dataFolder + " did not load";
        return false;
    }
    SetManagerPtrInContext(ManagerContext::kMonoManager, s_Manager);
    return true;
}

MonoClass* DirectorProbeClass(const char* name)
{
    return s_Manager != nullptr ? s_Manager->GetMonoClassWithAssemblyName(name, "DirectorProbes", "Assembly-CSharp.dll") : nullptr;
}

MonoObject* CallDirectorProbe(const char* method, std::vector<void*> arguments, std::string* exception)
{
    MonoClass* calls = DirectorProbeClass("Calls");
    MonoMethod* target = calls != nullptr ? mono_class_get_method_from_name(calls, method, static_cast<int>(arguments.size())) : nullptr;
    if (target == nullptr)
    {
        if (exception != nullptr)
            *exception = std::string("no method ") + method;
        return nullptr;
    }
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, arguments.data(), &thrown);
    if (exception != nullptr)
        *exception = DescribeManagedException(thrown);
    return thrown != nullptr ? nullptr : result;
}

std::string ManagedText(MonoObject* text)
{
    if (text == nullptr)
        return "";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
    std::string copy = utf8;
    mono_free(utf8);
    return copy;
}

std::string TakeDirectorJournal()
{
    MonoClass* journal = DirectorProbeClass("Journal");
    MonoMethod* take = journal != nullptr ? mono_class_get_method_from_name(journal, "Take", 0) : nullptr;
    return take != nullptr ? ManagedText(mono_runtime_invoke(take, nullptr, nullptr, nullptr)) : "";
}
