// Managed exceptions that come back from managed calls: their text, stack
// trace and script location, logged as one exception entry.
#pragma once

#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

struct StackTraceInfo
{
    std::string message;
    // The trace after the engine assembly's post-processing.
    std::string strippedStackTrace;
    std::string stackTrace;
    int errorNum = 0;
    // The script path of the reported frame ('/' separators); empty when none.
    std::string file;
    // -1 when none was found.
    int line = -1;
};

// Asks the engine assembly's stack-trace utility for the exception's message and
// trace and finds the location to report. Without the utility the strings stay
// empty; when the utility throws, an error names that second exception and the
// record is left as it was.
void scripting_stack_trace_info_for(MonoException* exception, StackTraceInfo& info);

// The next "(at path:line)" at or after position: path up to the first ':'
// after the marker, backslashes made '/', line read like atoi (0 without digits).
// The position moves to that colon.
bool ExtractLineAndPath(const std::string& text, unsigned long& position, int& line, std::string& path);
// The first location of the trace; none before the file system is mounted.
bool ExceptionToLineAndPath(const std::string& text, int& line, std::string& path);

// The exception's ToString text; empty when it cannot be had. From a thread
// that is not attached it logs "Thread is not attached to scripting runtime".
std::string SimpleGetExceptionString(MonoException* exception);

namespace Scripting
{
// Logs the exception as one exception entry belonging to the engine object of
// that instance ID (0 for none), with prefix before the message when not empty.
void LogException(MonoException* exception, int instanceID, const std::string& prefix);

// "Unsupported enum type '%s' used for field '%s' in class '%s'".
std::string ErrorMessageForUnsupportedEnumField(MonoClassField* field);
}  // namespace Scripting
