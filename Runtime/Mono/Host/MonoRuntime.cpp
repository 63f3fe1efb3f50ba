#include "Runtime/Mono/Host/MonoRuntime.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/Stacktrace.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/ScriptingWrapperHost.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ObjectDescription.h"

#include <signal.h>

namespace
{
// The runtime version of the system Mono's only profile; the 2.0 profile the
// engine was written for is not installed, and asking for it only warns and
// falls back to this one.
const char kRuntimeVersion[] = "v4.0.30319";
const char kRootDomainName[] = "Vezod Root Domain";
const char kEmbeddingHostName[] = "Vezod";

bool s_MonoRunning = false;

bool DescribeManagedFrame(void* address, char* out, size_t outSize)
{
    return mono_vezod_describe_managed_frame(address, out, outSize) != 0;
}

// An exception that escapes a thread the scripts started ends the process (the
// runtime has no policy that keeps it running); the log gets it first.
void ReportUnhandledException(MonoObject* exception)
{
    Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, "Unhandled exception on a script thread: ");
}

void ResetSignalToDefault(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}
}  // namespace

// ---------------------------------------------------------------------------
// The assembly search folders

MonoPathList* MonoPathContainer::g_MonoPaths = nullptr;

MonoPathList* MonoPathContainer::GetMonoPaths()
{
    return g_MonoPaths;
}

void MonoPathContainer::SetMonoPaths(const std::vector<std::string>& paths)
{
    if (g_MonoPaths != nullptr)
        g_MonoPaths->assign(paths.begin(), paths.end());
}

void MonoPathContainer::StoreGlobalMonoPaths(const std::vector<std::string>& paths)
{
    SetMonoPaths(paths);
}

void MonoPathContainer::AppendMonoPath(const std::string& folder)
{
    if (g_MonoPaths != nullptr)
        g_MonoPaths->push_back(folder);
}

void MonoPathContainer::StaticInitialize()
{
    if (g_MonoPaths == nullptr)
        g_MonoPaths = VEZOD_NEW(MonoPathList, kMemMono)();
}

void MonoPathContainer::StaticDestroy()
{
    if (g_MonoPaths != nullptr)
        VEZOD_DELETE(g_MonoPaths, kMemMono);
    g_MonoPaths = nullptr;
}

// ---------------------------------------------------------------------------
// Start and stop

bool InitializeMonoFromMain(const std::vector<std::string>& assemblyFolders, const std::string& configFolder, int argc,
                            const char** argv)
{
    MonoPathContainer::StaticInitialize();
    GiveDebuggerChanceToAttachIfRequired();

    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        printf_console("Mono path[%d] = '%s'\n", static_cast<int>(i), assemblyFolders[i].c_str());
    printf_console("Mono config path = '%s'\n", configFolder.c_str());

    // The runtime's own root and configuration are the system Mono's: its corlib
    // and configuration belong together, and the game's folders hold neither.
    mono_set_dirs(mono_vezod_system_assembly_root(), mono_vezod_system_config_root());

    std::string searchPath;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
    {
        std::string folder = assemblyFolders[i];
        ConvertSeparatorsToPlatform(folder);
        if (i > 0)
            searchPath += ":";
        searchPath += folder;
    }
    mono_set_assemblies_path(searchPath.c_str());
    MonoPathContainer::SetMonoPaths(assemblyFolders);
    mono_config_parse(nullptr);

    // Symbol files are read for every assembly loaded after this, so managed
    // traces carry "(at file:line)".
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    SetupSignalHandlers();
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));

    const char* emptyArgument[] = {""};
    if (argv == nullptr)
        mono_set_commandline_arguments(1, emptyArgument, nullptr);
    else
        mono_set_commandline_arguments(argc, argv, nullptr);

    MonoDomain* domain = mono_jit_init_version(kRootDomainName, kRuntimeVersion);
    if (domain == nullptr)
    {
        ErrorString("The managed runtime could not create its root domain");
        return false;
    }

    // The runtime leaves this thread GC-safe, where the engine's native code
    // runs; the engine's waits now tell the runtime about themselves.
    mono_thread_set_main(mono_thread_current());
    InstallScriptingBlockingRegionHost();
    mono_vezod_set_embeddinghostname(kEmbeddingHostName);
    mono_vezod_set_unhandled_exception_reporter(ReportUnhandledException);
    mono_runtime_unhandled_exception_policy_set(0);

    InitializeScriptingLayout();
    InstallScriptingWrapperHost();
    SetManagedFrameDescriber(DescribeManagedFrame);
    s_MonoRunning = true;

    RegisterAllInternalCalls();
    return true;
}

void CleanupMono()
{
    RegisterLogPreprocessor(nullptr);
    if (s_MonoRunning)
    {
        mono_threads_set_shutting_down();
        mono_runtime_set_shutting_down();
        mono_thread_pool_cleanup();
        mono_thread_suspend_all_other_threads();
        SetManagedFrameDescriber(nullptr);
        UninstallScriptingBlockingRegionHost();
        mono_jit_cleanup(mono_get_root_domain());
        UninstallScriptingWrapperHost();
        s_MonoRunning = false;
    }
    ResetSignalToDefault(SIGSEGV);
    ResetSignalToDefault(SIGABRT);
    MonoPathContainer::StaticDestroy();
}

bool IsMonoRunning()
{
    return s_MonoRunning;
}
