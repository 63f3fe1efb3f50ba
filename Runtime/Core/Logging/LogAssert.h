// The central log call and console printing.
#pragma once

#include <cstdarg>

enum LogType
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    // Plain console output that is no log message (printf_console).
    LogType_Debug = 5
};

// Mode words used by call sites.
enum LogMode
{
    kError = 1,
    kAssert = 2,
    kLog = 4,
    kWarning = 0x200,
};

struct CppLogEntry;
typedef void (*LogEntryCallback)(const CppLogEntry& entry);
// Handlers see the message as a format and its arguments; the entry handler may veto printing.
typedef bool (*LogEntryHandler)(LogType type, const char* format, va_list args);

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogEntryCallback entryCallback = nullptr);

void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_consolev(LogType type, const char* format, va_list args);

void SetLogEntryHandler(LogEntryHandler handler);
void AddCleanLogEntryHandler(LogEntryHandler handler);
void RemoveCleanLogEntryHandler(LogEntryHandler handler);

#define ErrorString(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kError)
#define WarningString(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kWarning)
#define LogString(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kLog)
