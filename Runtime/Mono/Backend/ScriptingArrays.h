// Managed arrays: lengths, element addresses, creation and reference slots.
//
// The accessors check neither null nor bounds: bindings check their arguments
// first and raise a managed exception. Reference slots are pointer-sized, and
// every store of a reference into an array goes through the collector's write
// barrier (the collector is generational and would otherwise miss an old array
// that points at a new object).
#pragma once

#include <cstdint>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

// 0 for a null array.
uintptr_t mono_array_length_safe(MonoArray* array);
uintptr_t mono_array_length_safe_wrapper(MonoArray* array);
// The array must not be null.
uintptr_t scripting_array_length(MonoArray* array);
uintptr_t scripting_array_length_safe(MonoArray* array);

// array + offset of element 0 + index x elementSize.
char* scripting_array_element_ptr(MonoArray* array, intptr_t index, int elementSize);
MonoClass* scripting_array_class_get(MonoClass* elementClass, int rank);
// A zeroed one-dimensional array of count elements; elementSize is not consulted.
MonoArray* scripting_array_new(MonoClass* elementClass, int elementSize, uintptr_t count);
MonoArray* scripting_array_new_2d(MonoClass* elementClass, int elementSize, uintptr_t size0, uintptr_t size1);
MonoArray* scripting_array_new_3d(MonoClass* elementClass, int elementSize, uintptr_t size0, uintptr_t size1, uintptr_t size2);
MonoArray* mono_array_new_2d(uintptr_t size0, uintptr_t size1, MonoClass* elementClass);
MonoArray* mono_array_new_3d(uintptr_t size0, uintptr_t size1, uintptr_t size2, MonoClass* elementClass);
// Bytes per element of an array class / of a value of the class inside an array.
int scripting_array_element_size(MonoClass* arrayClass);
int scripting_class_array_element_size(MonoClass* klass);
MonoArray* scripting_cast_object_to_array(MonoObject* object);

namespace Scripting
{
void SetScriptingArrayObjectElementImpl(MonoArray* array, intptr_t index, MonoObject* object);
void SetScriptingArrayStringElementImpl(MonoArray* array, intptr_t index, MonoString* text);
void SetScriptingArrayTypeElementImpl(MonoArray* array, intptr_t index, MonoObject* type);
MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, intptr_t index);
MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, intptr_t index);
MonoString** GetScriptingArrayStringStartImpl(MonoArray* array);
MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array);
MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, intptr_t index);
MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, intptr_t index);
MonoObject* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, intptr_t index);

// A value-type element in place (no bounds check).
template<class T>
T& GetScriptingArrayElement(MonoArray* array, intptr_t index)
{
    return *reinterpret_cast<T*>(scripting_array_element_ptr(array, index, static_cast<int>(sizeof(T))));
}
}  // namespace Scripting
