// Our layer over the system Mono (Debian's 6.8, SGen).
//
// The scripting host was written against a runtime build with a few additions
// (the mono_vezod_* and vezod_mono_* calls) and against older embedding calls
// that 6.8 no longer exports. This header declares both, implemented here on
// the stock embedding API, plus the few exported 6.8 functions that ship
// without a header. Include it only from .cpp files and from the host's
// Mono-internal headers: it pulls in the Mono headers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-dl-fallback.h>

#include "External/MonoVezod/MonoVezodThreadStates.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Exported by 6.8 without a header.

void mono_set_defaults(int verbose_level, uint32_t opts);
uint32_t mono_parse_default_optimizations(const char* p);
char* mono_pmip(void* ip);
// Non-null only for a generic method definition.
void* mono_method_get_generic_container(MonoMethod* method);
// The first generic-parameter row owned by a type or method definition token, 0 for none.
uint32_t mono_metadata_get_generic_param_row(MonoImage* image, uint32_t token, uint32_t* owner);
// The calling thread's runtime record, null when the thread is not attached.
void* mono_thread_internal_current(void);
// The start of a class's static field storage (offsets of static fields count from it).
void* mono_vtable_get_static_field_data(MonoVTable* vtable);

// ---------------------------------------------------------------------------
// Where the system runtime keeps its assemblies and configuration. The runtime
// root holds "mono/4.5/mscorlib.dll"; the configuration root holds "mono/config".

const char* mono_vezod_system_assembly_root(void);
const char* mono_vezod_system_config_root(void);

// ---------------------------------------------------------------------------
// The runtime build's additions.

int mono_vezod_class_is_abstract(MonoClass* klass);
int mono_vezod_class_is_interface(MonoClass* klass);
// A generic method definition (open in its own parameters).
int vezod_mono_method_is_generic(MonoMethod* method);
// A method of a closed generic class, or a closed instance of a generic method.
int vezod_mono_method_is_inflated(MonoMethod* method);

// The host name is kept for the runtime's diagnostics only; socket security has
// no counterpart in the desktop profile, so the flag is only remembered.
void mono_vezod_set_embeddinghostname(const char* name);
const char* mono_vezod_get_embeddinghostname(void);
void mono_vezod_socket_security_enabled_set(int enabled);

// The reachability walk behind the collection of unreferenced assets. It reports
// in batches of at most max_count every object of filter (or a subclass) that is
// reachable through reference fields and reference arrays from the roots given.
// Each visited object is pinned by a handle until the walk ends, so the walk's
// own bookkeeping stays valid when a collection moves objects meanwhile.
typedef void (*mono_vezod_register_object_callback)(MonoObject** objects, int count, void* user_data);
void* mono_vezod_liveness_calculation_begin(MonoClass* filter, int max_count, mono_vezod_register_object_callback callback,
                                            void* user_data);
void mono_vezod_liveness_calculation_from_root(MonoObject* root, void* state);
// Roots in the static fields of every class of the loaded assemblies whose
// static storage exists; no class constructor runs for the walk.
void mono_vezod_liveness_calculation_from_statics(void* state);
void mono_vezod_liveness_calculation_end(void* state);

// ---------------------------------------------------------------------------
// Calls the host used that 6.8 lacks, with what replaces each.

// Class and method kinds: the type code 21 (GENERICINST) for closed generics,
// generic-parameter rows of the definition for open ones.
int mono_class_is_generic(MonoClass* klass);
int mono_class_is_inflated(MonoClass* klass);

// The per-class user-data word. 6.8 keeps no such word in its classes, so it
// lives in a side table keyed by class; the offset is -1 (none).
int mono_class_get_userdata_offset(void);
void* mono_class_get_userdata(MonoClass* klass);
void mono_class_set_userdata(MonoClass* klass, void* userdata);

// Security and verification belong to a profile 6.8 does not have: remembered only.
void mono_security_set_mode(int mode);
void mono_verifier_set_mode(int mode);
int mono_vezod_security_get_mode(void);
int mono_vezod_verifier_get_mode(void);

// Becomes mono_runtime_set_main_args; a null basedir is all the host passes.
void mono_set_commandline_arguments(int argc, const char* argv[], const char* basedir);

// 6.8 has no legacy policy: an exception that escapes a thread the scripts
// started ends the process. The policy is remembered, and the hook of
// mono_vezod_set_unhandled_exception_reporter sees the exception first, so the
// cause reaches the log.
void mono_runtime_unhandled_exception_policy_set(int policy);
int mono_vezod_unhandled_exception_policy_get(void);
typedef void (*mono_vezod_unhandled_exception_reporter)(MonoObject* exception);
void mono_vezod_set_unhandled_exception_reporter(mono_vezod_unhandled_exception_reporter reporter);

// Shutdown steps that 6.8 folds into mono_jit_cleanup: nothing to do here.
void mono_threads_set_shutting_down(void);
void mono_thread_pool_cleanup(void);
void mono_thread_suspend_all_other_threads(void);

// Replaces mono_assembly_name_parse + mono_assembly_loaded: the assembly of that
// display name when the runtime has it loaded, else null.
MonoAssembly* mono_vezod_assembly_loaded(const char* name);

// Replaces mono_loader_get_last_error + mono_loader_error_prepare_exception for a
// method whose signature did not load: a System.TypeLoadException naming it.
MonoException* mono_vezod_signature_load_exception(MonoMethod* method);

// The plug-in finder of the runtime build: given a platform call's library name,
// the path of the game's plug-in of that name, or null. Stock 6.8 has no such
// hook; the native-library fallback asks the finder before its own folder.
typedef const char* (*vezod_mono_find_plugin_callback)(const char* name);
void mono_set_find_plugin_callback(vezod_mono_find_plugin_callback callback);
vezod_mono_find_plugin_callback mono_vezod_get_find_plugin_callback(void);

// The calling thread's managed thread, or null when it is not attached
// (stock mono_thread_current aborts on such a thread).
MonoThread* mono_vezod_thread_current(void);

// Internal calls are registered raw: the bindings read and write managed
// objects, and the plain registration runs every call in the GC-safe state in
// which a collection on another thread may move them.
void mono_vezod_add_internal_call(const char* name, const void* method);

// ---------------------------------------------------------------------------
// Crash reporting. Both are meant for a signal handler: they take no lock that
// the crashed thread may hold and allocate nothing.

// The return addresses of the faulting thread, the frame that faulted first
// (context is the handler's ucontext_t). 0 when nothing could be walked.
int mono_backtrace_from_context(void* context, void** array, int count);
// Writes "Namespace.Class:Method" of the managed method at ip into out and
// answers 1; answers 0 (out untouched) when ip is no managed code or the calling
// thread is not attached.
int mono_vezod_describe_managed_frame(void* ip, char* out, size_t out_size);
// Makes the first backtrace in a signal handler safe (loads the unwinder now).
void mono_vezod_prime_backtrace(void);

#ifdef __cplusplus
}
#endif
