/*
 * Turns a managed exception into plain strings and a single log entry. The logging path fills one
 * StackTraceInfo: the script manager's utility method supplies message and raw trace,
 * PostprocessStacktrace rewrites a copy of that trace, and the copy is then parsed for a script
 * location. SimpleGetExceptionString is a separate route that needs no manager, only an attached
 * thread, and invokes ToString directly. The managed calls made here pass an exception slot, so a
 * second exception raised while reporting the first comes back as a value to test.
 */
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"

#include <cstdlib>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Mode bits of an exception log entry.
constexpr int kExceptionLogMode = 0x20104;
}  // namespace

void scripting_stack_trace_info_for(MonoException* exception, StackTraceInfo& info)
{
    // Both start null because the conversion below also runs when there is no manager or no
    // utility method. In the call, the exception is passed as the object itself, while these two
    // go by address since the method writes them.
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingMethodMono extract = manager != nullptr ? manager->GetCommonClasses().extractStringFromExceptionInternal : ScriptingMethodMono::Null;
    if (!extract.IsNull())
    {
        // The out slots live on this stack, which the collector scans.
        void* arguments[3] = {exception, &message, &stackTrace};
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(extract.method, nullptr, arguments, &thrown);
        // Returning here leaves the record untouched, so LogException, which passes a fresh one,
        // still logs an entry, with just its prefix as the message and line -1.
        if (thrown != nullptr)
        {
            std::string text = "Couldn't extract exception string from exception (another exception of class '";
            text += mono_class_get_name(mono_object_get_class(thrown));
            text += "' was thrown while processing the stack trace)";
            ErrorString(text.c_str());
            return;
        }
    }
    info.message = MonoStringToCpp(message);
    info.stackTrace = MonoStringToCpp(stackTrace);
    info.strippedStackTrace.clear();
    if (!info.stackTrace.empty())
    {
        // PostprocessStacktrace may return without writing its output, for instance when the
        // managed method throws. Seeding it with the raw trace means there is still a trace to
        // parse and log in that case.
        info.strippedStackTrace = info.stackTrace;
        PostprocessStacktrace(info.stackTrace.c_str(), info.strippedStackTrace);
        // Locals keep the record's file and line as they were when no location is found.
        int line = -1;
        std::string path;
        if (ExceptionToLineAndPath(info.strippedStackTrace, line, path))
        {
            info.file = path;
            info.line = line;
        }
    }
    info.errorNum = 0;
}

bool ExtractLineAndPath(const std::string& text, unsigned long& position, int& line, std::string& path)
{
    static const char kMarker[] = "(at ";
    size_t marker = text.find(kMarker, position);
    if (marker == std::string::npos)
        return false;
    // sizeof counts the terminating zero, so one is taken off to skip exactly the four marker
    // characters.
    size_t start = marker + sizeof(kMarker) - 1;
    size_t colon = text.find(':', start);
    if (colon == std::string::npos)
        return false;
    path = text.substr(start, colon - start);
    line = atoi(text.c_str() + colon + 1);
    position = colon;
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    return true;
}

bool ExceptionToLineAndPath(const std::string& text, int& line, std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    // The parser ends every path at its first colon, so no drive-letter path can
    // reach here and the first location is always the one reported.
    unsigned long position = 0;
    return ExtractLineAndPath(text, position, line, path);
}

std::string SimpleGetExceptionString(MonoException* exception)
{
    if (exception == nullptr)
        return std::string();
    // Asked first: even reading an object's class aborts on an unattached thread.
    if (scripting_thread_current() == nullptr)
    {
        LogThreadNotAttached();
        return std::string();
    }
    MonoObject* object = reinterpret_cast<MonoObject*>(exception);
    if (mono_object_get_class(object) == nullptr)
        return std::string();
    // Looked up on the base exception class, which gives the virtual slot; the lookup on the
    // object then selects the override of its actual class.
    MonoMethod* toString = mono_class_get_method_from_name(mono_get_exception_class(), "ToString", 0);
    if (toString == nullptr)
        return std::string();
    // Through the virtual method and an exception slot: the runtime's own
    // object-to-string call aborts when it has to run a class constructor first.
    MonoMethod* method = mono_object_get_virtual_method(object, toString);
    MonoObject* thrown = nullptr;
    MonoObject* text = mono_runtime_invoke(method, object, nullptr, &thrown);
    if (thrown != nullptr)
        return std::string();
    return MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

namespace Scripting
{
void LogException(MonoException* exception, int instanceID, const std::string& prefix)
{
    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    // Only the message gets the prefix; both traces are logged as extracted.
    if (!prefix.empty())
        info.message = prefix + info.message;
    DebugStringToFilePostprocessedStacktrace(info.message.c_str(), info.strippedStackTrace.c_str(), info.stackTrace.c_str(),
                                             info.errorNum, info.file.c_str(), info.line, kExceptionLogMode, instanceID, 0, nullptr);
}

std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field)
{
    MonoType* type = mono_field_get_type(field);
    MonoClass* typeClass = mono_class_from_mono_type(type);
    // The runtime allocates this name for the caller, so it is released with mono_free, and only
    // after Format has built its own copy. The field and class names belong to the runtime's
    // metadata and are not freed.
    char* typeName = mono_type_get_name(mono_class_get_type(typeClass));
    std::string text = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName != nullptr ? typeName : "",
                              mono_field_get_name(field), mono_class_get_name(mono_field_get_parent(field)));
    mono_free(typeName);
    return text;
}
}  // namespace Scripting
