// Runtime settings, threads and internal-call registration on stock 6.8.
#include "External/MonoVezod/MonoVezod.h"

#include <mono/metadata/environment.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef VEZOD_MONO_SYSTEM_ASSEMBLY_ROOT
// Either root can be replaced by defining the macro in the build. Give it without a trailing
// slash: the walk over statics appends "/mono/" and compares the result with image file names as a
// plain prefix, so "/usr/lib/" would give "/usr/lib//mono/" and stop matching the framework
// assemblies.
#define VEZOD_MONO_SYSTEM_ASSEMBLY_ROOT "/usr/lib"
#endif
#ifndef VEZOD_MONO_SYSTEM_CONFIG_ROOT
#define VEZOD_MONO_SYSTEM_CONFIG_ROOT "/etc"
#endif

namespace
{
std::atomic<int> s_SecurityMode{0};
std::atomic<int> s_VerifierMode{0};
std::atomic<int> s_SocketSecurity{0};
std::atomic<int> s_UnhandledExceptionPolicy{1};
std::atomic<vezod_mono_find_plugin_callback> s_FindPluginCallback{nullptr};
std::atomic<mono_vezod_unhandled_exception_reporter> s_UnhandledExceptionReporter{nullptr};
// Holds at most 63 characters and the terminator; a longer name is cut. Unlike the settings above
// it is a plain buffer, so a write must not overlap a read on another thread.
char s_EmbeddingHostName[64];

// The runtime keeps the argument array it is given; it must outlive the runtime.
std::vector<std::string>* s_MainArgStrings = nullptr;
// Points into the strings above, so those must not be changed or moved while this array is in use.
std::vector<char*>* s_MainArgs = nullptr;

void UnhandledExceptionHook(MonoObject* exception, void*)
{
    // Loaded once, so that a reporter cleared on another thread between the test and the call
    // cannot turn into a call through null.
    mono_vezod_unhandled_exception_reporter reporter = s_UnhandledExceptionReporter.load();
    if (reporter != nullptr)
        reporter(exception);
    mono_print_unhandled_exception(exception);
    // A hook must not return (the runtime asserts); this is what the runtime
    // itself does without one.
    exit(mono_environment_exitcode_get());
}
}  // namespace

extern "C" {

const char* mono_vezod_system_assembly_root(void)
{
    return VEZOD_MONO_SYSTEM_ASSEMBLY_ROOT;
}

const char* mono_vezod_system_config_root(void)
{
    return VEZOD_MONO_SYSTEM_CONFIG_ROOT;
}

void mono_vezod_set_embeddinghostname(const char* name)
{
    snprintf(s_EmbeddingHostName, sizeof(s_EmbeddingHostName), "%s", name != nullptr ? name : "");
}

const char* mono_vezod_get_embeddinghostname(void)
{
    return s_EmbeddingHostName;
}

void mono_vezod_socket_security_enabled_set(int enabled)
{
    s_SocketSecurity = enabled;
}

void mono_security_set_mode(int mode)
{
    s_SecurityMode = mode;
}

void mono_verifier_set_mode(int mode)
{
    s_VerifierMode = mode;
}

int mono_vezod_security_get_mode(void)
{
    return s_SecurityMode;
}

int mono_vezod_verifier_get_mode(void)
{
    return s_VerifierMode;
}

void mono_set_commandline_arguments(int argc, const char* argv[], const char*)
{
    if (s_MainArgStrings == nullptr)
    {
        s_MainArgStrings = new std::vector<std::string>();
        s_MainArgs = new std::vector<char*>();
    }
    s_MainArgStrings->clear();
    // A null entry becomes an empty string, which keeps the number of strings equal to argc.
    for (int i = 0; i < argc; ++i)
        s_MainArgStrings->push_back(argv[i] != nullptr ? argv[i] : "");
    // Pointers are taken only once every string is in place: growing the vector moves its strings,
    // and a short string keeps its characters inside the object itself. With argc 2 the array ends
    // up as two pointers and a null, while the count passed on stays 2.
    s_MainArgs->clear();
    for (std::string& argument : *s_MainArgStrings)
        s_MainArgs->push_back(&argument[0]);
    s_MainArgs->push_back(nullptr);
    mono_runtime_set_main_args(argc, s_MainArgs->data());
}

void mono_runtime_unhandled_exception_policy_set(int policy)
{
    s_UnhandledExceptionPolicy = policy;
    // Every policy value installs the same hook, and a reporter is reached only after this call
    // has been made. The two may be set in either order, because the hook looks the reporter up
    // when an exception arrives.
    mono_install_unhandled_exception_hook(UnhandledExceptionHook, nullptr);
}

int mono_vezod_unhandled_exception_policy_get(void)
{
    return s_UnhandledExceptionPolicy;
}

void mono_vezod_set_unhandled_exception_reporter(mono_vezod_unhandled_exception_reporter reporter)
{
    s_UnhandledExceptionReporter = reporter;
}

void mono_threads_set_shutting_down(void) {}

void mono_thread_pool_cleanup(void) {}

void mono_thread_suspend_all_other_threads(void) {}

void mono_set_find_plugin_callback(vezod_mono_find_plugin_callback callback)
{
    s_FindPluginCallback = callback;
}

vezod_mono_find_plugin_callback mono_vezod_get_find_plugin_callback(void)
{
    return s_FindPluginCallback;
}

MonoThread* mono_vezod_thread_current(void)
{
    if (mono_thread_internal_current() == nullptr)
        return nullptr;
    return mono_thread_current();
}

void mono_vezod_add_internal_call(const char* name, const void* method)
{
    // A raw call stays in the GC-unsafe state throughout, so under cooperative suspension a method
    // that blocks for long holds up collections started by other threads.
    mono_dangerous_add_raw_internal_call(name, method);
}

}  // extern "C"
