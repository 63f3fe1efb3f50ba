// Thread states towards the collector: the two regions, attaching and
// detaching, and the wrappers of the runtime functions that expect the running
// state (see MonoVezodThreadStates.h).
#include "External/MonoVezod/MonoVezodThreadStates.h"

#include "External/MonoVezod/MonoVezod.h"

// Each switch hands the runtime the address of a local of the switching
// function as the thread's stack mark: the runtime copies the stack between
// that mark and its own frame (the part a collection must still scan while the
// thread goes on below the mark), and that stretch then holds no frame of
// ours. The functions are not instrumented by the address sanitizer, whose
// guard zones around their locals would be copied too and reported.
#define VEZOD_STACK_MARK_FUNCTION __attribute__((noinline, no_sanitize("address")))

extern "C" {

int mono_vezod_thread_is_registered(void)
{
    return mono_thread_info_current_unchecked() != nullptr;
}

VEZOD_STACK_MARK_FUNCTION void* mono_vezod_enter_blocking_region(void)
{
    if (mono_thread_info_current_unchecked() == nullptr)
        return nullptr;
    void* marker = nullptr;
    // The runtime offers no query of the state, and entering the GC-safe state
    // twice aborts. Entering the running state tells it: the cookie is null
    // when the thread was running already (and then nothing changed); else the
    // thread was GC-safe and goes straight back.
    void* probe = mono_threads_enter_gc_unsafe_region(&marker);
    if (probe != nullptr)
    {
        mono_threads_exit_gc_unsafe_region(probe, &marker);
        return nullptr;
    }
    return mono_threads_enter_gc_safe_region(&marker);
}

VEZOD_STACK_MARK_FUNCTION void mono_vezod_leave_blocking_region(void* cookie)
{
    void* marker = nullptr;
    if (cookie != nullptr)
        mono_threads_exit_gc_safe_region(cookie, &marker);
}

VEZOD_STACK_MARK_FUNCTION void* mono_vezod_enter_running_region(void)
{
    if (mono_thread_info_current_unchecked() == nullptr)
        return nullptr;
    void* marker = nullptr;
    // Null, and no change, when the thread runs already.
    return mono_threads_enter_gc_unsafe_region(&marker);
}

VEZOD_STACK_MARK_FUNCTION void mono_vezod_leave_running_region(void* cookie)
{
    void* marker = nullptr;
    if (cookie != nullptr)
        mono_threads_exit_gc_unsafe_region(cookie, &marker);
}

// The wrapped originals (the linker resolves __real_X to X).
MonoThread* __real_mono_thread_attach(MonoDomain* domain);
void __real_mono_thread_detach(MonoThread* thread);

MonoThread* mono_vezod_thread_attach_gc_safe(MonoDomain* domain)
{
    void* running = mono_vezod_enter_running_region();
    MonoThread* thread = __real_mono_thread_attach(domain);
    if (running != nullptr)
    {
        // The thread was registered (and GC-safe) before: back to that.
        mono_vezod_leave_running_region(running);
        return thread;
    }
    // A newly attached thread starts out running; it parks GC-safe until it
    // runs managed code. The cookie is not kept: the state is left for good
    // when the thread detaches.
    mono_vezod_enter_blocking_region();
    return thread;
}

void mono_vezod_thread_detach_fully(MonoThread* thread)
{
    if (mono_thread_info_current_unchecked() == nullptr)
        return;
    // Detaching expects the running state; the thread record goes away with
    // it, so the region is never left.
    mono_vezod_enter_running_region();
    if (thread != nullptr)
        __real_mono_thread_detach(thread);
    mono_thread_info_detach();
}

// ---------------------------------------------------------------------------
// The wrappers, one per line of RunningStateFunctions.txt.

#define VEZOD_DECLARE_REAL(name) decltype(name) __real_##name;
VEZOD_DECLARE_REAL(mono_array_class_get)
VEZOD_DECLARE_REAL(mono_array_element_size)
VEZOD_DECLARE_REAL(mono_array_new_full)
VEZOD_DECLARE_REAL(mono_class_array_element_size)
VEZOD_DECLARE_REAL(mono_class_from_name_case)
VEZOD_DECLARE_REAL(mono_class_get)
VEZOD_DECLARE_REAL(mono_class_get_methods)
VEZOD_DECLARE_REAL(mono_class_get_nested_types)
VEZOD_DECLARE_REAL(mono_class_instance_size)
VEZOD_DECLARE_REAL(mono_class_value_size)
VEZOD_DECLARE_REAL(mono_custom_attrs_from_class)
VEZOD_DECLARE_REAL(mono_custom_attrs_from_field)
VEZOD_DECLARE_REAL(mono_custom_attrs_from_method)
VEZOD_DECLARE_REAL(mono_custom_attrs_has_attr)
VEZOD_DECLARE_REAL(mono_field_get_offset)
VEZOD_DECLARE_REAL(mono_field_static_get_value)
VEZOD_DECLARE_REAL(mono_gc_get_used_size)
VEZOD_DECLARE_REAL(mono_image_close)
VEZOD_DECLARE_REAL(mono_lookup_internal_call)
VEZOD_DECLARE_REAL(mono_object_get_size)
VEZOD_DECLARE_REAL(mono_print_unhandled_exception)
VEZOD_DECLARE_REAL(mono_runtime_invoke_array)
VEZOD_DECLARE_REAL(mono_runtime_set_pending_exception)
VEZOD_DECLARE_REAL(mono_string_from_utf16)
VEZOD_DECLARE_REAL(mono_thread_current)
VEZOD_DECLARE_REAL(mono_thread_set_main)
VEZOD_DECLARE_REAL(mono_type_get_name)
#undef VEZOD_DECLARE_REAL

MonoClass* __wrap_mono_array_class_get(MonoClass* element_class, uint32_t rank)
{
    MonoVezodRunningRegion running;
    return __real_mono_array_class_get(element_class, rank);
}

int32_t __wrap_mono_array_element_size(MonoClass* array_class)
{
    MonoVezodRunningRegion running;
    return __real_mono_array_element_size(array_class);
}

MonoArray* __wrap_mono_array_new_full(MonoDomain* domain, MonoClass* array_class, uintptr_t* lengths, intptr_t* lower_bounds)
{
    MonoVezodRunningRegion running;
    return __real_mono_array_new_full(domain, array_class, lengths, lower_bounds);
}

int32_t __wrap_mono_class_array_element_size(MonoClass* klass)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_array_element_size(klass);
}

MonoClass* __wrap_mono_class_from_name_case(MonoImage* image, const char* name_space, const char* name)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_from_name_case(image, name_space, name);
}

MonoClass* __wrap_mono_class_get(MonoImage* image, uint32_t type_token)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_get(image, type_token);
}

MonoMethod* __wrap_mono_class_get_methods(MonoClass* klass, void** iter)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_get_methods(klass, iter);
}

MonoClass* __wrap_mono_class_get_nested_types(MonoClass* klass, void** iter)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_get_nested_types(klass, iter);
}

int32_t __wrap_mono_class_instance_size(MonoClass* klass)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_instance_size(klass);
}

int32_t __wrap_mono_class_value_size(MonoClass* klass, uint32_t* align)
{
    MonoVezodRunningRegion running;
    return __real_mono_class_value_size(klass, align);
}

MonoCustomAttrInfo* __wrap_mono_custom_attrs_from_class(MonoClass* klass)
{
    MonoVezodRunningRegion running;
    return __real_mono_custom_attrs_from_class(klass);
}

MonoCustomAttrInfo* __wrap_mono_custom_attrs_from_field(MonoClass* klass, MonoClassField* field)
{
    MonoVezodRunningRegion running;
    return __real_mono_custom_attrs_from_field(klass, field);
}

MonoCustomAttrInfo* __wrap_mono_custom_attrs_from_method(MonoMethod* method)
{
    MonoVezodRunningRegion running;
    return __real_mono_custom_attrs_from_method(method);
}

mono_bool __wrap_mono_custom_attrs_has_attr(MonoCustomAttrInfo* info, MonoClass* attribute_class)
{
    MonoVezodRunningRegion running;
    return __real_mono_custom_attrs_has_attr(info, attribute_class);
}

uint32_t __wrap_mono_field_get_offset(MonoClassField* field)
{
    MonoVezodRunningRegion running;
    return __real_mono_field_get_offset(field);
}

void __wrap_mono_field_static_get_value(MonoVTable* vtable, MonoClassField* field, void* value)
{
    MonoVezodRunningRegion running;
    __real_mono_field_static_get_value(vtable, field, value);
}

int64_t __wrap_mono_gc_get_used_size(void)
{
    MonoVezodRunningRegion running;
    return __real_mono_gc_get_used_size();
}

void __wrap_mono_image_close(MonoImage* image)
{
    MonoVezodRunningRegion running;
    __real_mono_image_close(image);
}

void* __wrap_mono_lookup_internal_call(MonoMethod* method)
{
    MonoVezodRunningRegion running;
    return __real_mono_lookup_internal_call(method);
}

unsigned int __wrap_mono_object_get_size(MonoObject* object)
{
    MonoVezodRunningRegion running;
    return __real_mono_object_get_size(object);
}

void __wrap_mono_print_unhandled_exception(MonoObject* exception)
{
    MonoVezodRunningRegion running;
    __real_mono_print_unhandled_exception(exception);
}

MonoObject* __wrap_mono_runtime_invoke_array(MonoMethod* method, void* object, MonoArray* parameters, MonoObject** exception)
{
    MonoVezodRunningRegion running;
    return __real_mono_runtime_invoke_array(method, object, parameters, exception);
}

mono_bool __wrap_mono_runtime_set_pending_exception(MonoException* exception, mono_bool overwrite)
{
    MonoVezodRunningRegion running;
    return __real_mono_runtime_set_pending_exception(exception, overwrite);
}

MonoString* __wrap_mono_string_from_utf16(mono_unichar2* data)
{
    MonoVezodRunningRegion running;
    return __real_mono_string_from_utf16(data);
}

MonoThread* __wrap_mono_thread_attach(MonoDomain* domain)
{
    MonoVezodRunningRegion running;
    return __real_mono_thread_attach(domain);
}

MonoThread* __wrap_mono_thread_current(void)
{
    MonoVezodRunningRegion running;
    return __real_mono_thread_current();
}

void __wrap_mono_thread_detach(MonoThread* thread)
{
    MonoVezodRunningRegion running;
    __real_mono_thread_detach(thread);
}

void __wrap_mono_thread_set_main(MonoThread* thread)
{
    MonoVezodRunningRegion running;
    __real_mono_thread_set_main(thread);
}

char* __wrap_mono_type_get_name(MonoType* type)
{
    MonoVezodRunningRegion running;
    return __real_mono_type_get_name(type);
}

}  // extern "C"
