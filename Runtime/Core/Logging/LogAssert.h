// The central log call and console printing.
//
// Every subsystem reports through DebugStringToFile. The mode word picks the
// LogType the callbacks and the cleaned log see; a second, separate reading of
// the same word picks how the console line prints. The console itself (which
// file, standard output redirection) lives in Console.h.
#pragma once

#include <cstdarg>
#include <string>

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

enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2
};

struct CppLogEntry;
typedef void (*LogEntryCallback)(const CppLogEntry& entry);
// Handlers see the message as a format and its arguments; the entry handler may veto printing.
typedef bool (*LogEntryHandler)(LogType type, const char* format, va_list args);

// The scripts' log callback: (message, stack trace, type).
typedef void (*LogCallback)(const char* message, const char* stackTrace, LogType type);
// May fill both stack traces and rewrite the file and line before the message is logged.
typedef void (*LogPreprocessor)(const char* message, std::string& scriptStackTrace, std::string& consoleStackTrace,
                                int errorNum, std::string& file, int* line, int mode, int instanceID);
// The console hook: (message with the script stack trace, error number, file, line,
// mode, instance ID, identifier, entry callback).
typedef void (*LogToConsoleFunc)(const char* message, int errorNum, const char* file, int line, int mode,
                                 int instanceID, int identifier, LogEntryCallback entryCallback);
typedef void (*RemoveLogFunc)(int identifier);
typedef void (*ShowLogWithModeFunc)(int mode);

// Message and file may be null or empty; no failure is reported to the caller.
// Safe on any thread. A message logged from inside a log call on the same thread
// (from a callback or handler) is dropped.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, int mode,
                       int instanceID = 0, int identifier = 0, LogEntryCallback entryCallback = nullptr);
// The second stage, with the stack traces already prepared (the scripting host
// calls it directly for script exceptions).
void DebugStringToFilePostprocessedStacktrace(const char* message, const char* scriptStackTrace, const char* consoleStackTrace,
                                              int errorNum, const char* file, int line, int mode,
                                              int instanceID = 0, int identifier = 0, LogEntryCallback entryCallback = nullptr);

// The LogType the callbacks and the cleaned log receive for a mode word.
LogType LogTypeFromMode(int mode);
// The LogType the console line prints with (0x404 log, else 0x280 warning, else
// 0x200002 assert, else error).
LogType ConsoleLogTypeFromMode(int mode);

void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_console_log(const char* format, va_list args);
void printf_consolev(LogType type, const char* format, va_list args);
void InternalLogConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalWarningConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalAssertConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalErrorConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetLogEntryHandler(LogEntryHandler handler);
void AddCleanLogEntryHandler(LogEntryHandler handler);
void RemoveCleanLogEntryHandler(LogEntryHandler handler);
// Calls every cleaned-log handler in list order (results ignored).
void CleanLogHandler(LogType type, const char* format, ...);
// Writes to the cleaned log file (InitializeCleanedLogFile) and flushes.
bool DefaultCleanLogHandlerv(LogType type, const char* format, va_list args);
// Engine cleanup: drops the cleaned-log handlers and forgets the console path.
void ReleaseLogHandlers();

void RegisterLogCallback(LogCallback callback, bool threadSafe);
void RegisterLogPreprocessor(LogPreprocessor preprocessor);
void RegisterLogToConsole(LogToConsoleFunc function);
// Clears the hook only when it is function.
void UnregisterLogToConsole(LogToConsoleFunc function);
void RegisterRemoveImportErrorFromConsole(RemoveLogFunc function);
void RegisterShowErrorWithMode(ShowLogWithModeFunc function);
void RemoveErrorWithIdentifierFromConsole(int identifier);
void ShowErrorWithMode(int mode);

void SetStackTraceLogType(StackTraceLogType type);
StackTraceLogType GetStackTraceLogType();

// The exported assertion hook: logs the condition text as an assert.
extern "C" void __msl_assertion_failed(const char* condition, const char* file, const char* function, int line);

#define ErrorString(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kError)
#define WarningString(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kWarning)
#define LogString(message) DebugStringToFile((message), 0, __FILE__, __LINE__, kLog)
