// How a thread stands with the runtime's collector, and the calls that change it.
//
// The system runtime suspends threads for a collection in its "hybrid" way:
// a thread in the running state (managed code, and the native code of a raw
// internal call) is asked to stop and must reach a safepoint itself, while a
// thread in the GC-safe state is stopped from outside by a signal and its
// stack is scanned conservatively. Native code therefore may read and write
// managed objects in either state, but
//   - in the running state it must neither block nor run long: a collection
//     started by any other thread waits for it, and waits for ever when the
//     thread waits in turn for that other thread;
//   - in the GC-safe state it must not call the runtime functions that expect
//     the running state without switching to it themselves (they take the
//     runtime's cooperative locks and abort the process on contention:
//     "Cannot transition thread ... from STATE_BLOCKING with DO_BLOCKING").
//
// The engine keeps every thread GC-safe while it runs engine code: the main
// thread is there once the runtime has started, and a thread the engine
// attaches goes there right after attaching. Only managed code and raw
// internal calls run in the running state.
//
// The runtime functions of RunningStateFunctions.txt beside this file expect the
// running state without switching to it: every call to them from the engine is
// routed through a wrapper of this layer at link time (the linker's --wrap),
// which switches for the length of the call. Tools/check-thread-states.py finds
// the runtime functions the engine imports that would need the same.
#pragma once

#include <mono/metadata/threads.h>

#ifdef __cplusplus
extern "C" {
#endif

// Exported by 6.8 without a header.
void* mono_thread_info_current_unchecked(void);
void mono_thread_info_detach(void);
void* mono_threads_enter_gc_safe_region(void** stackpointer);
void mono_threads_exit_gc_safe_region(void* cookie, void** stackpointer);
void* mono_threads_enter_gc_unsafe_region(void** stackpointer);
void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackpointer);

// True when the calling thread is registered with the runtime (attached, or the
// thread that started it), whatever its state.
int mono_vezod_thread_is_registered(void);

// Enter the GC-safe state for code that may block or run long. A no-op, giving
// a null cookie, on a thread that is not registered or is GC-safe already, so
// regions nest.
void* mono_vezod_enter_blocking_region(void);
void mono_vezod_leave_blocking_region(void* cookie);

// Enter the running state for a call into the runtime that expects it. A no-op
// on a thread that is not registered or is running already.
void* mono_vezod_enter_running_region(void);
void mono_vezod_leave_running_region(void* cookie);

// Attaches the calling thread to the domain and leaves it GC-safe.
MonoThread* mono_vezod_thread_attach_gc_safe(MonoDomain* domain);
// Detaches the calling thread and takes it off the runtime's thread list, so
// the collector never waits for it again (a thread detached with
// mono_thread_detach alone stays on that list in the running state).
void mono_vezod_thread_detach_fully(MonoThread* thread);

#ifdef __cplusplus
}

// The running region as a scope, for the wrappers. (The blocking region's
// scope is the engine's ScopedBlockingRegion, Runtime/Core/Threads.)
class MonoVezodRunningRegion
{
public:
    MonoVezodRunningRegion() : m_Cookie(mono_vezod_enter_running_region()) {}
    ~MonoVezodRunningRegion() { mono_vezod_leave_running_region(m_Cookie); }
    MonoVezodRunningRegion(const MonoVezodRunningRegion&) = delete;
    MonoVezodRunningRegion& operator=(const MonoVezodRunningRegion&) = delete;

private:
    void* m_Cookie;
};
#endif
