/*
 * Starts the managed runtime once per process and keeps one standard script manager that the
 * lookups share. LoadTestScripts is the root of it: it starts the runtime, makes the manager and
 * reloads its assemblies. GameClass, GameMethod and the invoke helpers go through it, so whichever
 * of them runs first does the loading. Internal calls are queued as their statics are constructed
 * and reach the runtime at the end of the start.
 */
#include "Tests/Mono/MonoTestSupport.h"

#include <fstream>
#include <sstream>

#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Mono/MonoTestClasses.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct PendingCall
{
    // Only the pointer is kept, so the text must live until the runtime start; a string literal
    // does.
    const char* name;
    const void* function;
};

std::vector<PendingCall>& PendingCalls()
{
    // Made on first use, so a static TestInternalCall in another source file can queue its call
    // whatever the order of static initialization.
    static std::vector<PendingCall>* calls = new std::vector<PendingCall>();
    return *calls;
}

bool s_Started = false;
}  // namespace

TestInternalCall::TestInternalCall(const char* name, const void* function)
{
    PendingCalls().push_back({name, function});
}

std::string MonoTestFolder(const char* name)
{
    return std::string(VEZOD_MONO_TEST_FIXTURES) + "/" + name;
}

std::string MonoTestScriptsSource(const char* relativePath)
{
    return std::string(VEZOD_MONO_TEST_SCRIPTS) + "/" + relativePath;
}

void StartMonoForTests(const std::string& dataFolder)
{
    if (s_Started)
        return;
    // Set before the work, so a start that fails further down is not tried again.
    s_Started = true;
    FileSystem::Start();
    RegisterMonoTestClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    // Numbered before the classes register their handlers, and the table built
    // after, as the engine's start does: script caches then hold the message
    // slots, and messages reach scripts.
    Vezod::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    ManagerContextInitializeClasses();
    SetApplicationPath(MonoTestFolder("Bundle"));
    File::SetCurrentDirectory(dataFolder);
    bool started = InitializeMonoFromMain({dataFolder + "/Managed"}, dataFolder + "/Managed/etc", 0, nullptr);
    // A failure returns from this function only: the internal calls stay unregistered and the
    // caller goes on.
    ASSERT_TRUE(started);
    // Takes the calls queued so far; one queued after the start stays in the list.
    for (const PendingCall& call : PendingCalls())
        RegisterInternalCall(call.name, call.function);
}

MonoManager* MakeMonoManager(const std::vector<std::string>& names)
{
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames(names);
    return manager;
}

std::vector<std::string> StandardAssemblyNames()
{
    return {"VezodEngine.dll", "", "Assembly-CSharp.dll", "Second.dll"};
}

const TestReload& LoadTestScripts()
{
    static TestReload s_Reload;
    // The manager pointer is also the "loaded" flag. It is set before the reload, so a nested call
    // would return at once with result still -1.
    if (s_Reload.manager != nullptr)
        return s_Reload;
    StartMonoForTests();
    // Begins after the runtime start, so the start's own output is not part of the record.
    LogCapture capture;
    s_Reload.manager = MakeMonoManager(StandardAssemblyNames());
    s_Reload.result = s_Reload.manager->ReloadAssembly();
    s_Reload.console = capture.Console();
    s_Reload.errors = capture.Errors();
    return s_Reload;
}

void RestoreTestScriptManager()
{
    MonoManager* manager = LoadTestScripts().manager;
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    manager->RebuildClassIDToScriptingClass();
    manager->RebuildCommonMonoClasses();
}

MonoClass* GameClass(const char* name, const char* nameSpace)
{
    return LoadTestScripts().manager->GetMonoClassWithAssemblyName(name, nameSpace, "Assembly-CSharp.dll");
}

ScriptingMethodMono GameMethod(const char* className, const char* methodName, const char* nameSpace)
{
    // A class that is not found arrives as null, for which GetMethod gives a null method.
    return Scripting::GetMethod(GameClass(className, nameSpace), methodName);
}

std::string InvokeGameString(const char* className, const char* methodName, ScriptingArguments& arguments)
{
    ScriptingInvocation invocation(GameMethod(className, methodName));
    invocation.arguments = arguments;
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // Checked before the result, so that a throw is not taken for a returned null.
    if (exception != nullptr)
        return "<exception>";
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : "<null>";
}

int InvokeGameInt(const char* className, const char* methodName, ScriptingArguments& arguments)
{
    ScriptingInvocation invocation(GameMethod(className, methodName));
    invocation.arguments = arguments;
    MonoException* exception = nullptr;
    return invocation.Invoke<int>(&exception);
}

int LineOfMarker(const char* relativeSource, const char* marker)
{
    std::ifstream source(MonoTestScriptsSource(relativeSource));
    std::string wanted = std::string("// marker:") + marker;
    std::string line;
    for (int number = 1; std::getline(source, line); ++number)
    {
        // The marker must end the line: "Fail(); // marker:Throw" matches "Throw", while "//
        // marker:ThrowLate" or a trailing space does not.
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return number;
    }
    // Also the answer when the source cannot be opened, since the loop then reads no line.
    return -1;
}
