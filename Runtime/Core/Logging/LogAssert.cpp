#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogTextBuffer.h"
#include "Runtime/Core/Logging/Stacktrace.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// Handlers and hooks are plain pointers set during start-up or by the main
// thread, read by any thread that logs.
std::atomic<LogEntryHandler> s_EntryHandler{nullptr};
std::atomic<LogCallback> s_LogCallback{nullptr};
std::atomic<bool> s_LogCallbackThreadSafe{false};
std::atomic<LogPreprocessor> s_Preprocessor{nullptr};
std::atomic<LogToConsoleFunc> s_LogToConsole{nullptr};
std::atomic<RemoveLogFunc> s_RemoveLog{nullptr};
std::atomic<ShowLogWithModeFunc> s_ShowLogWithMode{nullptr};
std::atomic<int> s_StackTraceLogType{kStackTraceLogNone};

// A fixed array keeps the handler list free of heap allocations, so logging works
// while the memory manager reports that it is out of memory.
constexpr int kMaxCleanHandlers = 32;
LogEntryHandler s_CleanHandlers[kMaxCleanHandlers];
int s_CleanHandlerCount = 0;

// The handler list changes while other threads may log (tests install capture
// handlers). The lock is only held around the list, never while the log waits on
// anything else, and a handler that logs is cut off by the recursion guard.
Mutex& CleanHandlerLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

FILE* s_CleanedLogFile = nullptr;

// Whether this thread is inside the log call. thread_local in the executable's
// static TLS: no allocation, valid from the first instruction of every thread.
thread_local bool s_InsideLog = false;

void PrintConsole(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsole(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(type, format, args);
    va_end(args);
}

// message, then a line feed and the stack trace when there is one. Without a
// stack trace the message itself is used, so plain messages are never copied.
const char* WithStackTrace(const char* message, const char* stackTrace, LogTextBuffer& buffer)
{
    if (!stackTrace || !*stackTrace)
        return message;
    buffer.Append(message);
    buffer.Append("\n", 1);
    buffer.Append(stackTrace);
    return buffer.CStr();
}

void AppendTrace(void* user, const char* text, size_t length)
{
    static_cast<LogTextBuffer*>(user)->Append(text, length);
}

void CallLogCallback(const char* message, const char* stackTrace, LogType type)
{
    LogCallback callback = s_LogCallback.load();
    if (callback && (s_LogCallbackThreadSafe.load() || CurrentThread::IsMainThread()))
        callback(message, stackTrace, type);
}

void PrintConsoleLine(const char* text, int errorNum, const char* file, int line, int mode)
{
    LogType printer = ConsoleLogTypeFromMode(mode);
    bool severalLines = strchr(text, '\n') != nullptr;
    if (severalLines)
    {
        if (errorNum != 0)
            PrintConsole(printer, "%s \n(Error: %i Filename: %s Line: %i)\n\n", text, errorNum, file, line);
        else
            PrintConsole(printer, "%s \n(Filename: %s Line: %i)\n\n", text, file, line);
    }
    else
    {
        if (errorNum != 0)
            PrintConsole(printer, "%s (Error: %i Filename: %s Line: %i)\n", text, errorNum, file, line);
        else
            PrintConsole(printer, "%s (Filename: %s Line: %i)\n", text, file, line);
    }
}

void PrintWithType(LogType type, const char* format, va_list args)
{
    printf_consolev(type, format, args);
}
}

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000) return LogType_Exception;
    if (mode & 0x102951) return LogType_Error;
    if (mode & 0x200002) return LogType_Assert;
    if (mode & 0x1280) return LogType_Warning;
    return LogType_Log;
}

LogType ConsoleLogTypeFromMode(int mode)
{
    if (mode & 0x404) return LogType_Log;
    if (mode & 0x280) return LogType_Warning;
    if (mode & 0x200002) return LogType_Assert;
    return LogType_Error;
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID, int identifier, LogEntryCallback entryCallback)
{
    // Dropped here already (the second stage checks again) so that a message logged
    // from inside a log call costs no stack walk.
    if (s_InsideLog)
        return;
    if (!message)
        message = "";
    if (!file)
        file = "";

    if (s_StackTraceLogType.load() == kStackTraceLogFull)
    {
        LogTextBuffer trace;
        WalkStacktrace(0, kMaxStacktraceFrames, AppendTrace, &trace);
        DebugStringToFilePostprocessedStacktrace(message, trace.CStr(), trace.CStr(), errorNum, file, line, mode,
                                                 instanceID, identifier, entryCallback);
        return;
    }

    LogPreprocessor preprocessor = s_Preprocessor.load();
    if (preprocessor)
    {
        // The preprocessor supplies the managed stack traces (script-only mode has no
        // effect of its own) and may point the message at script source.
        std::string scriptTrace;
        std::string consoleTrace;
        std::string fileText(file);
        int lineCopy = line;
        preprocessor(message, scriptTrace, consoleTrace, errorNum, fileText, &lineCopy, mode, instanceID);
        DebugStringToFilePostprocessedStacktrace(message, scriptTrace.c_str(), consoleTrace.c_str(), errorNum,
                                                 fileText.c_str(), lineCopy, mode, instanceID, identifier, entryCallback);
        return;
    }

    DebugStringToFilePostprocessedStacktrace(message, "", "", errorNum, file, line, mode, instanceID, identifier, entryCallback);
}

void DebugStringToFilePostprocessedStacktrace(const char* message, const char* scriptStackTrace, const char* consoleStackTrace,
                                              int errorNum, const char* file, int line, int mode,
                                              int instanceID, int identifier, LogEntryCallback entryCallback)
{
    if (!message) message = "";
    if (!file) file = "";
    if (!scriptStackTrace) scriptStackTrace = "";
    if (!consoleStackTrace) consoleStackTrace = "";

    LogType type = LogTypeFromMode(mode);
    if (s_InsideLog)
        return;
    s_InsideLog = true;

    CallLogCallback(message, scriptStackTrace, type);

    LogTextBuffer consoleBuffer;
    const char* consoleText = WithStackTrace(message, consoleStackTrace, consoleBuffer);

    if (errorNum != 0)
        CleanLogHandler(type, "%s (Error: %d)\n\n", message, errorNum);
    else
        CleanLogHandler(type, "%s\n\n", message);

    PrintConsoleLine(consoleText, errorNum, file, line, mode);

    LogToConsoleFunc toConsole = s_LogToConsole.load();
    if (toConsole)
    {
        LogTextBuffer hookBuffer;
        const char* hookText = WithStackTrace(message, scriptStackTrace, hookBuffer);
        toConsole(hookText, errorNum, file, line, mode, instanceID, identifier, entryCallback);
    }

    s_InsideLog = false;
}

// ---- console printing ----

void printf_consolev(LogType type, const char* format, va_list args)
{
    LogEntryHandler handler = s_EntryHandler.load();
    if (handler)
    {
        va_list copy;
        va_copy(copy, args);
        bool print = handler(type, format, copy);
        va_end(copy);
        if (!print)
            return;
    }
    FILE* console = OpenConsole();
    if (!console)
        return;
    vfprintf(console, format, args);
    fflush(console);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(LogType_Debug, format, args);
    va_end(args);
}

void printf_console_log(const char* format, va_list args)
{
    printf_consolev(LogType_Log, format, args);
}

#define VEZOD_CONSOLE_PRINTER(name, type) \
    void name(const char* format, ...)    \
    {                                     \
        va_list args;                     \
        va_start(args, format);           \
        PrintWithType(type, format, args); \
        va_end(args);                     \
    }
VEZOD_CONSOLE_PRINTER(InternalLogConsole, LogType_Log)
VEZOD_CONSOLE_PRINTER(InternalWarningConsole, LogType_Warning)
VEZOD_CONSOLE_PRINTER(InternalAssertConsole, LogType_Assert)
VEZOD_CONSOLE_PRINTER(InternalErrorConsole, LogType_Error)
#undef VEZOD_CONSOLE_PRINTER

// ---- handlers ----

void SetLogEntryHandler(LogEntryHandler handler)
{
    s_EntryHandler.store(handler);
}

void AddCleanLogEntryHandler(LogEntryHandler handler)
{
    AutoLock lock(CleanHandlerLock());
    if (s_CleanHandlerCount < kMaxCleanHandlers)
        s_CleanHandlers[s_CleanHandlerCount++] = handler;
}

void RemoveCleanLogEntryHandler(LogEntryHandler handler)
{
    AutoLock lock(CleanHandlerLock());
    int kept = 0;
    for (int i = 0; i < s_CleanHandlerCount; ++i)
        if (s_CleanHandlers[i] != handler)
            s_CleanHandlers[kept++] = s_CleanHandlers[i];
    s_CleanHandlerCount = kept;
}

void CleanLogHandler(LogType type, const char* format, ...)
{
    AutoLock lock(CleanHandlerLock());
    for (int i = 0; i < s_CleanHandlerCount; ++i)
    {
        va_list args;
        va_start(args, format);
        s_CleanHandlers[i](type, format, args);
        va_end(args);
    }
}

bool DefaultCleanLogHandlerv(LogType /*type*/, const char* format, va_list args)
{
    if (s_CleanedLogFile)
    {
        vfprintf(s_CleanedLogFile, format, args);
        fflush(s_CleanedLogFile);
    }
    return true;
}

void InitializeCleanedLogFile(FILE* stream)
{
    s_CleanedLogFile = stream;
    AddCleanLogEntryHandler(DefaultCleanLogHandlerv);
}

void ReleaseLogHandlers()
{
    {
        AutoLock lock(CleanHandlerLock());
        s_CleanHandlerCount = 0;
    }
    ClearConsoleLogPath();
}

// ---- hooks ----

void RegisterLogCallback(LogCallback callback, bool threadSafe)
{
    s_LogCallbackThreadSafe.store(threadSafe);
    s_LogCallback.store(callback);
}

void RegisterLogPreprocessor(LogPreprocessor preprocessor) { s_Preprocessor.store(preprocessor); }
void RegisterLogToConsole(LogToConsoleFunc function) { s_LogToConsole.store(function); }

void UnregisterLogToConsole(LogToConsoleFunc function)
{
    LogToConsoleFunc expected = function;
    s_LogToConsole.compare_exchange_strong(expected, nullptr);
}

void RegisterRemoveImportErrorFromConsole(RemoveLogFunc function) { s_RemoveLog.store(function); }
void RegisterShowErrorWithMode(ShowLogWithModeFunc function) { s_ShowLogWithMode.store(function); }

void RemoveErrorWithIdentifierFromConsole(int identifier)
{
    if (RemoveLogFunc function = s_RemoveLog.load())
        function(identifier);
}

void ShowErrorWithMode(int mode)
{
    if (ShowLogWithModeFunc function = s_ShowLogWithMode.load())
        function(mode);
}

void SetStackTraceLogType(StackTraceLogType type) { s_StackTraceLogType.store(type); }
StackTraceLogType GetStackTraceLogType() { return static_cast<StackTraceLogType>(s_StackTraceLogType.load()); }

extern "C" void __msl_assertion_failed(const char* condition, const char* file, const char* /*function*/, int line)
{
    DebugStringToFile(condition, 0, file, line, kAssert);
}
