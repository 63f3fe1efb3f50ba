/*
 * Passes collection, heap-size and liveness requests straight to the Mono runtime, adding no
 * checks and keeping no state.
 */
#include "Runtime/Mono/Backend/ScriptingGC.h"

#include "Runtime/Mono/MonoIncludes.h"

int scripting_gc_maxgeneration()
{
    return mono_gc_max_generation();
}

void scripting_gc_collect(int generation)
{
    mono_gc_collect(generation);
}

int64_t scripting_gc_get_used_size()
{
    return mono_gc_get_used_size();
}

int64_t scripting_gc_get_heap_size()
{
    return mono_gc_get_heap_size();
}

// The returned pointer is the state of the walk: pass it to the from_root and from_statics calls,
// then to scripting_liveness_calculation_end last.
void* scripting_liveness_calculation_begin(MonoClass* filterClass, int count, ScriptingLivenessCallback callback, void* userData)
{
    return mono_vezod_liveness_calculation_begin(filterClass, count, callback, userData);
}

void scripting_liveness_calculation_from_root(MonoObject* root, void* state)
{
    mono_vezod_liveness_calculation_from_root(root, state);
}

void scripting_liveness_calculation_from_statics(void* state)
{
    mono_vezod_liveness_calculation_from_statics(state);
}

void scripting_liveness_calculation_end(void* state)
{
    mono_vezod_liveness_calculation_end(state);
}
