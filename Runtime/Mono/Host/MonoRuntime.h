// Starting and stopping the managed runtime, and the process-wide pieces that
// belong to the runtime: the assembly search folders, the crash signal
// handlers, the native-library fallback of platform calls, the platform-code
// test and the stack-trace post-processing.
//
// The runtime is the system's Mono (runtime version "v4.0.30319"), started once
// per process with one root domain that is never unloaded: starting it again
// after a stop is not possible.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Objects/LabelAllocator.h"

struct stat;

typedef std::vector<std::string, LabelAllocator<std::string, kMemMonoId> > MonoPathList;

class MonoPathContainer
{
public:
    // Null outside the span from the runtime's start to its stop.
    static MonoPathList* GetMonoPaths();
    static void SetMonoPaths(const std::vector<std::string>& paths);
    static void StoreGlobalMonoPaths(const std::vector<std::string>& paths);
    static void AppendMonoPath(const std::string& folder);
    static void StaticInitialize();
    static void StaticDestroy();

    static MonoPathList* g_MonoPaths;
};

// Starts the runtime with the game's assembly folders (searched for its
// assemblies) and the configuration folder (printed; the runtime reads the
// system Mono's own configuration, which matches its corlib). argv may be null.
// True when the root domain exists.
bool InitializeMonoFromMain(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                            const char** argv);
void CleanupMono();
// True from a successful start until the stop.
bool IsMonoRunning();

// Crash handling: SIGSEGV, SIGBUS, SIGFPE and SIGILL that the runtime does not
// handle itself print "Receiving unhandled NULL exception" and the native stack
// and abort the process.
void SetupSignalHandlers();
void SetupSignalHandler(int signal);
void PrintStackTraceOSX(void* context);

// The native-library fallback of platform calls: a relative library name is
// looked for only in the native library folder (the bundle's plug-in folder);
// absolute names and names that could leave that folder are refused.
void* mono_fallback_dlopen(const char* name, int flags, char** error, void* userData);
void* mono_fallback_lookup_symbol(void* handle, const char* name, char** error, void* userData);
void* mono_fallback_close(void* handle, void* userData);
// The folder the fallback searches: the application path joined with
// "Contents/Plugins" unless set otherwise.
std::string GetMonoNativeLibsPath();
const char* GetNativeLibsDir();
void SetNativeLibsDir(const std::string& folder);
// The engine's native plug-in finder, asked before the folder; installed into
// the runtime when the script manager is made. Null until the player sets one.
typedef const char* (*NativePluginFinder)(const char* name);
void SetNativePluginFinder(NativePluginFinder finder);
NativePluginFinder GetNativePluginFinder();

// The platform-code test handed to the runtime.
bool isPlatformCodeCallback(const char* assemblyPath);
bool IsPlatformPath(const std::string& path);
bool SameFileSystemEntry(const struct stat& a, const struct stat& b);
void SetSecurityMode();

// Lets the engine assembly rewrite a stack trace; out is left unchanged when it
// cannot (no manager or method, or the method threw).
void PostprocessStacktrace(const char* text, std::string& out);
std::string MdbFile(const std::string& assemblyPath);
std::string PdbFile(const std::string& assemblyPath);
void MonoPrintfRedirect(const char* format, va_list args);
void ClearLogCallback();
