// The console: the player log file that every console print goes to, and the
// redirection of standard output and standard error into it, so that everything
// the process prints (including third-party libraries) ends up in one file.
//
// The file is chosen and opened lazily by the first print once the player
// settings exist: "Player.log" in the user log folder ($XDG_STATE_HOME/Vezod,
// by default ~/.local/state/Vezod, created when missing), or the path in
// "VEZOD_LOG_FILE"; the option "logfile" names a file before anything is logged.
#pragma once

#include <cstdio>
#include <string>

// What the player settings say about the console; the player's entry registers
// the query. Until it does (and while the settings do not exist yet)
// console output goes to standard output and the choice is made again on the
// next print.
enum PlayerLogSetting
{
    kPlayerSettingsMissing = -1,
    kPlayerLogToStandardOutput = 0,  // usePlayerLog false
    kPlayerLogToFile = 1             // usePlayerLog true
};
typedef PlayerLogSetting (*PlayerLogSettingQuery)();
void RegisterPlayerLogSettingQuery(PlayerLogSettingQuery query);

// The console stream, opening it on first use; null when no file can be used
// (then the print is lost and the next print tries again).
FILE* OpenConsole();
// The chosen console file path; empty until one was chosen.
const char* GetConsoleLogPath();
void ClearConsoleLogPath();

// Makes path the console file, with standard output and standard error written
// into it; an empty path makes standard output the console. A file that cannot
// be opened makes standard output the console too, and standard error says so.
void LogOutputToSpecificFile(const char* path);
// The console stream once one is chosen, else null; never opens one.
FILE* GetOpenConsole();
// For messages that end the process: the text goes to the console and also to
// the standard error the process was started with, unless that is the console's
// own file.
void WriteToConsoleAndStandardError(const char* text);
// For a process about to end at once, possibly while another thread is stuck
// in the middle of anything: flushes the console and the standard streams
// (skipping one another thread holds for more than about a second), then writes
// the text to the console and the original standard error with plain writes,
// taking no lock the stuck thread might hold.
void FlushConsoleAndWriteLastLine(const char* text);
// Undoes the redirection of standard output (the console file stays).
void ResetStdout();
// Appends the default cleaned-log handler, which writes to stream.
void InitializeCleanedLogFile(FILE* stream);
// The program entry calls this after the command line was stored (SetupArgv,
// which also applies "-stackTraceLogType"): applies "-logfile" and
// "-cleanedLogFile".
void InitializeConsoleFromCommandLine();

// Prints text through printf_console, one line per print, lines cut at
// maxLineLength characters (-1: 1023).
void DebugTextLineByLine(const char* text, int maxLineLength = -1);
// Opens the console file in the desktop's default viewer (no shell involved).
void DeveloperConsole_OpenConsoleFile();

// The user log folder the console file goes to by default ($XDG_STATE_HOME/Vezod,
// else ~/.local/state/Vezod), created when missing; empty when neither variable
// gives one.
std::string GetUserLogFolder();

// The variable's value; empty when it is unset or empty.
std::string GetStringFromEnv(const char* name);
std::string GetCustomLogFile();
std::string GetCleanedLogFile();
