// Collection, heap sizes and the reachability walk over the managed heap.
//
// GC handles themselves (scripting_gchandle_new and friends) are declared by
// the object model (Runtime/Objects/ScriptingWrapperInterface.h), which keeps
// one per wrapper; the host implements them (Host/ScriptingWrapperHost.cpp).
#pragma once

#include <cstdint>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

int scripting_gc_maxgeneration();
void scripting_gc_collect(int generation);
int64_t scripting_gc_get_used_size();
int64_t scripting_gc_get_heap_size();

// Reports, in batches of at most count, every reachable object of filterClass
// (or a subclass) found from the roots passed in; ended by ..._end.
typedef void (*ScriptingLivenessCallback)(MonoObject** objects, int count, void* userData);
void* scripting_liveness_calculation_begin(MonoClass* filterClass, int count, ScriptingLivenessCallback callback, void* userData);
void scripting_liveness_calculation_from_root(MonoObject* root, void* state);
void scripting_liveness_calculation_from_statics(void* state);
void scripting_liveness_calculation_end(void* state);
