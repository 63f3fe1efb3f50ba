// Native stack walks and managed method names for the crash handler.
//
// Everything here runs inside a signal handler on a thread that may have
// crashed in the allocator, so nothing may allocate or take a lock that
// thread could hold. glibc's backtrace walks through the signal frame with the
// unwinder it loads on first use; priming it at start keeps that load (which
// allocates) out of the handler. The managed names come straight from the
// runtime's jit-info table (lock-free) instead of mono_pmip, which formats into
// a new string.
#include "External/MonoVezod/MonoVezod.h"

#include <execinfo.h>
#include <ucontext.h>

#include <cstring>

extern "C" {

void mono_vezod_prime_backtrace(void)
{
    void* frames[4];
    backtrace(frames, 4);
}

int mono_backtrace_from_context(void* context, void** array, int count)
{
    if (array == nullptr || count <= 0)
        return 0;
    int total = backtrace(array, count);
    if (total <= 0 || context == nullptr)
        return total > 0 ? total : 0;
    // The walk starts in the handler; the faulting frame is the one at the
    // context's instruction pointer. Without it (a frame the unwinder could not
    // pass) the whole walk is kept.
    const ucontext_t* machine = static_cast<const ucontext_t*>(context);
    void* faulting = reinterpret_cast<void*>(machine->uc_mcontext.gregs[REG_RIP]);
    for (int i = 0; i < total; ++i)
    {
        if (array[i] == faulting)
        {
            memmove(array, array + i, static_cast<size_t>(total - i) * sizeof(void*));
            return total - i;
        }
    }
    return total;
}

int mono_vezod_describe_managed_frame(void* ip, char* out, size_t out_size)
{
    if (out == nullptr || out_size == 0 || mono_thread_internal_current() == nullptr)
        return 0;
    MonoDomain* domain = mono_get_root_domain();
    if (domain == nullptr)
        return 0;
    MonoJitInfo* info = mono_jit_info_table_find(domain, ip);
    if (info == nullptr)
        return 0;
    MonoMethod* method = mono_jit_info_get_method(info);
    if (method == nullptr)
        return 0;
    MonoClass* klass = mono_method_get_class(method);
    const char* nameSpace = klass != nullptr ? mono_class_get_namespace(klass) : "";
    const char* className = klass != nullptr ? mono_class_get_name(klass) : "";
    // Copied piece by piece: snprintf is not guaranteed to stay off the heap.
    size_t used = 0;
    auto append = [&](const char* text) {
        for (; *text != '\0' && used + 1 < out_size; ++text)
            out[used++] = *text;
    };
    append(nameSpace);
    if (nameSpace[0] != '\0')
        append(".");
    append(className);
    append(":");
    append(mono_method_get_name(method));
    out[used] = '\0';
    return 1;
}

}  // extern "C"
