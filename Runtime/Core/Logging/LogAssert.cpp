#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogTextBuffer.h"
#include "Runtime/Core/Logging/Stacktrace.h"
#include "Runtime/Core/Threads/BlockingRegion.h"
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

// The cleaned-log handlers: an immutable list, replaced as a whole when a handler
// is added or removed. A log call takes a reference to the current list under the
// lock and runs the handlers after releasing it, so a handler may log from another
// thread, or add and remove handlers, without waiting on itself. Whoever drops the
// last reference frees the list.
//
// The lists come from the system heap and the lock lives in static storage that is
// never destroyed: the log must work before the memory manager exists, while it
// reports that it is out of memory (logging allocates nothing), after it is torn
// down and while static destructors run.
struct CleanHandlerList
{
    std::atomic<int> references;
    int count;
    // The count handlers follow the header.
    LogEntryHandler* Handlers() { return reinterpret_cast<LogEntryHandler*>(this + 1); }
};
static_assert(sizeof(CleanHandlerList) % alignof(LogEntryHandler) == 0, "handlers follow the header aligned");

CleanHandlerList* s_CleanHandlers = nullptr;

struct CleanHandlerLockTag;
Mutex& CleanHandlerLock()
{
    return ImmortalMutex<CleanHandlerLockTag>();
}

// A list of count entries with one reference (the registry's); null for an empty
// list or when the system heap is exhausted (the change is then lost).
CleanHandlerList* NewCleanHandlerList(int count)
{
    if (count <= 0)
        return nullptr;
    size_t size = sizeof(CleanHandlerList) + sizeof(LogEntryHandler) * static_cast<size_t>(count);
    CleanHandlerList* list = static_cast<CleanHandlerList*>(malloc(size));
    if (list == nullptr)
        return nullptr;
    new (&list->references) std::atomic<int>(1);
    list->count = count;
    return list;
}

void ReleaseCleanHandlerList(CleanHandlerList* list)
{
    if (list != nullptr && list->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        free(list);
}

CleanHandlerList* AcquireCleanHandlers()
{
    AutoLock lock(CleanHandlerLock());
    CleanHandlerList* list = s_CleanHandlers;
    if (list != nullptr)
        list->references.fetch_add(1, std::memory_order_relaxed);
    return list;
}

// Installs the list and drops the registry's reference to the old one.
void ReplaceCleanHandlers(CleanHandlerList* list)
{
    CleanHandlerList* old;
    {
        AutoLock lock(CleanHandlerLock());
        old = s_CleanHandlers;
        s_CleanHandlers = list;
    }
    ReleaseCleanHandlerList(old);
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
    // A long line into a pipe nobody drains yet blocks.
    ScopedBlockingRegion blocking;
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

// Add and remove build the new list under the lock, so two threads changing the
// list at once both see their change kept.
void AddCleanLogEntryHandler(LogEntryHandler handler)
{
    CleanHandlerList* old;
    {
        AutoLock lock(CleanHandlerLock());
        old = s_CleanHandlers;
        int count = old != nullptr ? old->count : 0;
        CleanHandlerList* list = NewCleanHandlerList(count + 1);
        if (list == nullptr)
            return;
        for (int i = 0; i < count; ++i)
            list->Handlers()[i] = old->Handlers()[i];
        list->Handlers()[count] = handler;
        s_CleanHandlers = list;
    }
    ReleaseCleanHandlerList(old);
}

void RemoveCleanLogEntryHandler(LogEntryHandler handler)
{
    CleanHandlerList* old;
    {
        AutoLock lock(CleanHandlerLock());
        old = s_CleanHandlers;
        if (old == nullptr)
            return;
        int kept = 0;
        for (int i = 0; i < old->count; ++i)
            kept += old->Handlers()[i] != handler ? 1 : 0;
        if (kept == old->count)
            return;
        CleanHandlerList* list = NewCleanHandlerList(kept);
        if (kept > 0 && list == nullptr)
            return;
        kept = 0;
        for (int i = 0; i < old->count; ++i)
            if (old->Handlers()[i] != handler)
                list->Handlers()[kept++] = old->Handlers()[i];
        s_CleanHandlers = list;
    }
    ReleaseCleanHandlerList(old);
}

void CleanLogHandler(LogType type, const char* format, ...)
{
    CleanHandlerList* list = AcquireCleanHandlers();
    if (list == nullptr)
        return;
    for (int i = 0; i < list->count; ++i)
    {
        va_list args;
        va_start(args, format);
        list->Handlers()[i](type, format, args);
        va_end(args);
    }
    ReleaseCleanHandlerList(list);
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
    ReplaceCleanHandlers(nullptr);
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
