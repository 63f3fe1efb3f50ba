/*
 * Starts the scripted engine once and calls static methods of the probe scripts through Mono.
 * StartDirectorScripting must succeed first; until then the class lookup gives null, which the
 * callers turn into an error text or an empty result. Managed strings and exceptions are copied
 * into std::string before they are returned.
 */
#include "Tools/DirectorGraph/DirectorScripting.h"

#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"
#include "Tools/DirectorGraph/DirectorScene.h"

namespace
{
// Stays null after a failed start, so a later call tries again; once set, further calls succeed
// without looking at their data folder.
MonoManager* s_Manager = nullptr;

std::string DescribeManagedException(MonoObject* exception)
{
    // No exception gives an empty text, which is how CallDirectorProbe reports success.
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
    // Has to come before the engine starts, which registers the classes.
    RegisterTestDirectorPlayer();
    s_Manager = StartScriptedEngineForTools(dataFolder, error);
    return s_Manager != nullptr;
}

MonoClass* DirectorProbeClass(const char* name)
{
    return s_Manager != nullptr ? s_Manager->GetMonoClassWithAssemblyName(name, "DirectorProbes", "Assembly-CSharp.dll") : nullptr;
}

MonoObject* CallDirectorProbe(const char* method, std::vector<void*> arguments, std::string* exception)
{
    MonoClass* calls = DirectorProbeClass("Calls");
    // Looked up by name and argument count alone, so overloads with equal counts are not told
    // apart.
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
    // Mono allocated the buffer, so it is freed with mono_free, after the copy.
    mono_free(utf8);
    return copy;
}

std::string TakeDirectorJournal()
{
    MonoClass* journal = DirectorProbeClass("Journal");
    MonoMethod* take = journal != nullptr ? mono_class_get_method_from_name(journal, "Take", 0) : nullptr;
    // A missing class or method gives the same empty text as an empty journal.
    return take != nullptr ? ManagedText(mono_runtime_invoke(take, nullptr, nullptr, nullptr)) : "";
}
