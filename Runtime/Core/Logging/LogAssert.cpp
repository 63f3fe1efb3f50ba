#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"

namespace
{
LogEntryHandler s_EntryHandler = nullptr;
// A fixed array keeps the handler list free of heap allocations, so logging works
// while the memory manager reports that it is out of memory.
constexpr int kMaxCleanHandlers = 32;
LogEntryHandler s_CleanHandlers[kMaxCleanHandlers];
int s_CleanHandlerCount = 0;

Mutex& HandlerLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000) return LogType_Exception;
    if (mode & 0x102951) return LogType_Error;
    if (mode & 0x200002) return LogType_Assert;
    if (mode & 0x1280) return LogType_Warning;
    return LogType_Log;
}

void CallCleanHandlers(LogType type, const char* format, ...)
{
    AutoLock lock(HandlerLock());
    for (int i = 0; i < s_CleanHandlerCount; ++i)
    {
        va_list args;
        va_start(args, format);
        s_CleanHandlers[i](type, format, args);
        va_end(args);
    }
}

void PrintConsole(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(type, format, args);
    va_end(args);
}
}

void printf_consolev(LogType type, const char* format, va_list args)
{
    if (s_EntryHandler)
    {
        va_list copy;
        va_copy(copy, args);
        bool print = s_EntryHandler(type, format, copy);
        va_end(copy);
        if (!print)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(LogType_Debug, format, args);
    va_end(args);
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int /*instanceID*/, int /*identifier*/, LogEntryCallback /*entryCallback*/)
{
    LogType type = LogTypeFromMode(mode);
    if (errorNum != 0)
        CallCleanHandlers(type, "%s (Error: %d)\n\n", message, errorNum);
    else
        CallCleanHandlers(type, "%s\n\n", message);

    if (errorNum != 0)
        PrintConsole(type, "%s (Error: %i Filename: %s Line: %i)\n", message, errorNum, file ? file : "", line);
    else
        PrintConsole(type, "%s (Filename: %s Line: %i)\n", message, file ? file : "", line);
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    s_EntryHandler = handler;
}

void AddCleanLogEntryHandler(LogEntryHandler handler)
{
    AutoLock lock(HandlerLock());
    if (s_CleanHandlerCount < kMaxCleanHandlers)
        s_CleanHandlers[s_CleanHandlerCount++] = handler;
}

void RemoveCleanLogEntryHandler(LogEntryHandler handler)
{
    AutoLock lock(HandlerLock());
    int kept = 0;
    for (int i = 0; i < s_CleanHandlerCount; ++i)
        if (s_CleanHandlers[i] != handler)
            s_CleanHandlers[kept++] = s_CleanHandlers[i];
    s_CleanHandlerCount = kept;
}
