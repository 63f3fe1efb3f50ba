// Stack-trace post-processing by the engine assembly, and debug-symbol names.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

// Each early return leaves out as the caller set it, and scripting_stack_trace_info_for relies on
// this to keep the raw trace as a fallback.
void PostprocessStacktrace(const char* text, std::string& out)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return;
    ScriptingMethodMono postprocess = manager->GetCommonClasses().postprocessStacktrace;
    if (postprocess.IsNull())
        return;
    MonoString* result = nullptr;
    if (scripting_thread_current() == nullptr)
    {
        LogThreadNotAttached();
    }
    else
    {
        // A value-type argument is passed to the runtime by address, a string as the object
        // itself, hence the different forms in the array.
        mono_bool strip = 1;
        void* arguments[2] = {scripting_string_new(text), &strip};
        MonoObject* thrown = nullptr;
        result = reinterpret_cast<MonoString*>(mono_runtime_invoke(postprocess.method, nullptr, arguments, &thrown));
        // The result means nothing after an exception, so it is dropped before it can overwrite
        // out.
        if (thrown != nullptr)
        {
            printf_console("Failed to postprocess stacktrace\n");
            return;
        }
    }
    out = MonoStringToCpp(result);
}

std::string MdbFile(const std::string& assemblyPath)
{
    return AppendPathNameExtension(assemblyPath, "mdb");
}

std::string PdbFile(const std::string& assemblyPath)
{
    // The pdb name replaces ".dll", so "Game.dll" gives the stem "Game", whereas MdbFile extends
    // the full assembly name. A path without ".dll" is used whole.
    size_t dll = assemblyPath.find(".dll");
    std::string stem = dll == std::string::npos ? assemblyPath : assemblyPath.substr(0, dll);
    return AppendPathNameExtension(stem, "pdb");
}

void MonoPrintfRedirect(const char* format, va_list args)
{
    printf_consolev(LogType_Debug, format, args);
}

void ClearLogCallback()
{
    RegisterLogCallback(nullptr, false);
}
